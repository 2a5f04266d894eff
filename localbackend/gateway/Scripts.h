#pragma once

#include "Http.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

namespace zered::localbackend {

// Answers scripted ahead of time through /admin/, in place of the stand-in's own: the next
// replies of the prompt workflow, of its secure-value callback and of the "analyze-document"
// function. Tests use them to reach the failures and odd replies the hosted services can give.
// Each scripted reply is used once; the webhook-calls reset clears them all.
//
//   POST /admin/prompt-replies   {"user_id": "…" (optional), "replies": [reply, …]}
//   POST /admin/callback-replies {"user_id": "…" (optional), "replies": [reply, …]}
//   POST /admin/analyze-replies  {"contains": "…" (optional), "replies": [reply, …]}
//   reply: {"status": 200, "body": <JSON> | "text": "…", "delay_ms": 0}
//
// A prompt or callback reply with a user id answers only that user's requests; an analysis
// reply with "contains" only a text that contains it. Without "body" and "text" the reply is
// empty. A delayed reply holds up only its own request.
class Scripts
{
public:
    // Handles the two paths above; nothing for any other path.
    std::optional<Reply> admin(const Request& request, const QString& path);
    std::optional<Reply> nextPrompt(const QString& userId);
    std::optional<Reply> nextCallback(const QString& userId);
    std::optional<Reply> nextAnalysis(const QString& pdfText);
    void clear();

    static constexpr int kMaxDelayMs = 120000;

private:
    std::optional<Reply> nextFor(QHash<QString, QList<Reply>>& queues, const QString& userId);

    struct Analysis
    {
        QString contains;
        Reply reply;
    };

    QMutex mutex_;                           // requests run on several workers at once
    QHash<QString, QList<Reply>> prompts_;   // by lower-case user id; "" for anyone
    QHash<QString, QList<Reply>> callbacks_; // the same, for secure-value callbacks
    QList<Analysis> analyses_;
};

} // namespace zered::localbackend
