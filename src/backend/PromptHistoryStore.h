#pragma once

#include "backend/PromptHistoryItem.h"
#include "platform/supabase/JsonRows.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

namespace zered {

class SupabaseClient;

// The signed-in user's prompt history, newest first, mirrored to the table "prompt_history".
// The list in memory is what every screen shows; the table is what survives a restart.
class PromptHistoryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString columns =
        QStringLiteral("id,user_id,original_intent,generated_prompt,timestamp,is_saved_as_template,"
                       "used_template_title,input_precision,output_precision,documents_used");

    explicit PromptHistoryStore(SupabaseClient& db, Clock now = {}, QObject* parent = nullptr);
    static PromptHistoryStore& shared();

    const QList<PromptHistoryItem>& history() const { return history_; }
    // The sign-in model empties the list at sign-out.
    void setHistory(QList<PromptHistoryItem> history);
    bool isLoading() const { return isLoading_; }
    // Why the last load of the current user failed; none once a load succeeds or the user
    // changes. Screens tell a failed load from an empty history by it.
    const std::optional<QString>& loadError() const { return loadError_; }
    // Set when the list came from a load whose read stopped short of the history's end (it
    // then holds the newest entries read); it changes with the list, and goes with the user.
    const std::optional<ShortRead>& shortRead() const { return shortRead_; }

    const std::optional<QUuid>& currentUserId() const { return currentUserId_; }
    // A different user (or none) never sees the previous user's entries: the list is emptied.
    void setCurrentUserId(std::optional<QUuid> userId);

    // Sum of the words of every generated prompt.
    qsizetype totalWords() const;
    // Consecutive local days with a prompt, counted back from the newest; 0 when that day is
    // neither today nor yesterday.
    int currentStreak() const;

    // Loads the user's whole history. Never throws; a failure is logged and keeps the list.
    QCoro::Task<void> load(QUuid userId);
    // Records a finished prompt at once and writes it to the table in the background.
    void add(const QString& originalIntent, const QString& generatedPrompt,
             const std::optional<QString>& usedTemplateTitle,
             const QList<DocumentReference>& documentsUsed);
    void markAsTemplate(const QUuid& id);

    // Entries whose insert has not been confirmed yet (in flight or owed). A failed insert is
    // sent again after retryDelay, then twice as long each time, up to maxRetries times, and once
    // more at each later load of its user; one the table refuses for good (a 4xx other than 408,
    // 409 and 429) is dropped with its log line.
    qsizetype unsavedCount() const { return pending_.size(); }
    static constexpr int maxRetries = 5;
    void setRetryDelay(std::chrono::milliseconds first) { retryDelay_ = first; }

    // Row forms of "prompt_history", exposed for the tests of their exact shape.
    static QJsonObject insertRow(const PromptHistoryItem& item, const QUuid& userId);
    static std::optional<PromptHistoryItem> fromRow(const QJsonObject& row,
                                                    QString* error = nullptr);
    static std::optional<PromptHistoryItem> fromRow(const JsonRow& row, QString* error = nullptr);

Q_SIGNALS:
    void historyChanged();
    void isLoadingChanged(bool loading);
    void loadErrorChanged();
    // The mark of entry `id` as saved as a template was refused or found not made (the entry
    // shows unmarked again), or its outcome is not known (`unconfirmed`): told where the user
    // looks.
    void markNotSaved(const QUuid& id, const QString& reason, bool unconfirmed);

private:
    struct PendingInsert
    {
        QUuid userId;
        PromptHistoryItem item;
        bool inFlight = false;
    };

    QCoro::Task<void> persist(QUuid entryId);
    QCoro::Task<void> sendMark(QUuid id);
    void setLoading(bool loading);
    void setLoadError(std::optional<QString> error);
    // Rows of the table into entries; one unreadable row fails them all.
    static QList<PromptHistoryItem> decodeRows(const JsonRows& rows);
    PendingInsert* pendingFor(const QUuid& entryId);

    SupabaseClient& db_;
    Clock now_;
    QList<PromptHistoryItem> history_;
    bool isLoading_ = false;
    std::optional<QString> loadError_;
    std::optional<ShortRead> shortRead_;
    std::optional<QUuid> currentUserId_;
    quint64 loadGeneration_ = 0;
    QList<PendingInsert> pending_;
    std::chrono::milliseconds retryDelay_{2000};
};

} // namespace zered
