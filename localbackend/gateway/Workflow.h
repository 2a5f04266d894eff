#pragma once

#include "Context.h"

#include <QHash>
#include <QJsonArray>
#include <QMutex>

namespace zered::localbackend {

// Stand-in for the hosted workflow's webhooks, plus the local-only admin endpoint through which
// a developer (or a test) files a permission request as the workflow would and reads what the
// webhooks received.
class Workflow
{
public:
    explicit Workflow(Context& context)
        : context_(context)
    {}

    Reply webhook(const Request& request, const QString& token);
    Reply admin(const Request& request, const QString& path);

    static constexpr int kShortIntentWords = 8;
    // The chat engine's replies come in parts this far apart.
    static constexpr int kChatPartMs = 300;
    // Calls are kept for tests to see what arrived, within bounds: long texts are cut and a
    // record stops growing past kMaxRecordBytes.
    static constexpr int kKeptCalls = 500;
    static constexpr int kMaxKeptText = 4096;
    static constexpr qsizetype kMaxRecordBytes = 16 * 1024;
    static constexpr int kMaxPending = 256;

private:
    Reply prompt(const QJsonObject& body, bool hasImage);
    Reply summary(const QString& intent, const QString& answers, const QJsonArray& documents,
                  const QJsonArray& templates, bool hasImage, bool french);
    Reply chat(const QJsonObject& body);
    Reply chatReply(const QString& conversationId, int clarity, const QJsonObject& answer);
    void record(const QString& kind, const QJsonObject& body);
    void reportPhases(const QString& conversationId);
    // A phase, or none, on the conversation's row as the hosted workflow writes it.
    void writePhase(const QString& conversationId, const char* phase);

    struct Pending
    {
        QString intent;
        QJsonArray documents;
        QJsonArray templates;
        bool hasImage = false;
        QJsonArray documentIds = {}; // chat: every mentioned document
        bool french = false;         // chat: the answers do not say the language again
    };

    Context& context_;
    QMutex mutex_; // requests arrive on several workers at once
    QJsonArray calls_;
    QHash<QString, Pending> pending_; // conversations waiting for their answers
    QList<QString> pendingOrder_;     // oldest first, to forget the oldest past kMaxPending
};

} // namespace zered::localbackend
