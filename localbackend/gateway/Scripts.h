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
//
// Faults of any other request, for one user's next request of that method and path:
//
//   POST /admin/faults {"user_id": "…", "method": "POST", "path": "/rest/v1/vault_documents",
//                       "fault": "drop" | "refuse" | "replace", "reply": reply}
//
// "drop": the request is carried out, then the connection is closed without a word of answer
// (the client cannot tell whether it was). "refuse": the request is not carried out and is
// answered with `reply` instead (its delay included). "replace": the request is carried out,
// then answered with `reply` instead of its own answer (a 409 for an insert that was stored, as
// when an intermediary sent it twice).
class Scripts
{
public:
    struct Fault
    {
        bool drop = false;
        bool carriedOut = false; // "replace": `reply` answers a request that was carried out
        Reply reply;             // for a refusal or a replacement
    };

    // Handles the paths above; nothing for any other path.
    std::optional<Reply> admin(const Request& request, const QString& path);
    std::optional<Reply> nextPrompt(const QString& userId);
    std::optional<Reply> nextCallback(const QString& userId);
    std::optional<Reply> nextAnalysis(const QString& pdfText);
    std::optional<Fault> nextFault(const QByteArray& method, const QString& path,
                                   const QString& userId);
    void clear();

    static constexpr int kMaxDelayMs = 120000;

private:
    Reply addFault(const Request& request);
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
    // By "METHOD path lower-case-user-id".
    QHash<QString, QList<Fault>> faults_;
};

} // namespace zered::localbackend
