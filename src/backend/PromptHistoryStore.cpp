#include "backend/PromptHistoryStore.h"

#include "backend/PromptPrecision.h"
#include "backend/RowReadBack.h"
#include "backend/SupabaseManager.h"
#include "model/Dates.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"
#include "platform/Log.h"
#include "platform/Workers.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace zered {

namespace {

const QString table = QStringLiteral("prompt_history");

// Histories at least this long are decoded off the GUI thread.
constexpr qsizetype offThreadRows = 500;

struct Decoded
{
    QList<PromptHistoryItem> items;
    std::optional<Error> error;
};

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

template <class Value>
bool isAbsent(const Value& v)
{
    return v.isUndefined() || v.isNull();
}

QJsonObject markBody()
{
    QJsonObject body;
    body.insert(QLatin1String("is_saved_as_template"), true);
    return body;
}

} // namespace

PromptHistoryStore::PromptHistoryStore(SupabaseClient& db, Clock now, QObject* parent)
    : QObject(parent)
    , db_(db)
    , now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{}

PromptHistoryStore& PromptHistoryStore::shared()
{
    static auto* instance = new PromptHistoryStore(SupabaseManager::shared().client());
    return *instance;
}

void PromptHistoryStore::setHistory(QList<PromptHistoryItem> history)
{
    history_ = std::move(history);
    Q_EMIT historyChanged();
}

void PromptHistoryStore::setCurrentUserId(std::optional<QUuid> userId)
{
    if (currentUserId_ == userId)
        return;
    currentUserId_ = userId;
    setLoadError(std::nullopt);
    shortRead_.reset();
    if (!history_.isEmpty()) {
        history_.clear();
        Q_EMIT historyChanged();
    }
}

void PromptHistoryStore::setLoadError(std::optional<QString> error)
{
    if (loadError_ == error)
        return;
    loadError_ = std::move(error);
    Q_EMIT loadErrorChanged();
}

QList<PromptHistoryItem> PromptHistoryStore::decodeRows(const JsonRows& rows)
{
    return readEachRow<PromptHistoryItem>(rows, [](const JsonRow& row, qsizetype) {
        QString why;
        std::optional<PromptHistoryItem> item = fromRow(row, &why);
        if (!item) {
            throw Error(Error::Kind::Decoding,
                        QString::fromUtf8("The data couldn’t be read because it isn’t in the "
                                          "correct format. (%1)")
                            .arg(why));
        }
        return item;
    });
}

void PromptHistoryStore::setLoading(bool loading)
{
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged(isLoading_);
}

qsizetype PromptHistoryStore::totalWords() const
{
    qsizetype total = 0;
    for (const PromptHistoryItem& item : history_)
        total += promptWordCount(item.generatedPrompt);
    return total;
}

int PromptHistoryStore::currentStreak() const
{
    std::vector<qint64> instants;
    instants.reserve(size_t(history_.size()));
    for (const PromptHistoryItem& item : history_)
        instants.push_back(item.timestamp.toMSecsSinceEpoch());
    return zered::currentStreak(std::move(instants), now_());
}

QJsonObject PromptHistoryStore::insertRow(const PromptHistoryItem& item, const QUuid& userId)
{
    QJsonObject row;
    row.insert(QLatin1String("id"), SupabaseJson::uuid(item.id));
    row.insert(QLatin1String("user_id"), SupabaseJson::uuid(userId));
    row.insert(QLatin1String("original_intent"), item.originalIntent);
    row.insert(QLatin1String("generated_prompt"), item.generatedPrompt.toString());
    row.insert(QLatin1String("timestamp"), SupabaseJson::date(item.timestamp));
    row.insert(QLatin1String("is_saved_as_template"), item.isSavedAsTemplate);
    if (item.usedTemplateTitle)
        row.insert(QLatin1String("used_template_title"), *item.usedTemplateTitle);
    row.insert(QLatin1String("input_precision"), item.inputPrecision);
    row.insert(QLatin1String("output_precision"), item.outputPrecision);
    QJsonArray documents;
    for (const DocumentReference& ref : item.documentsUsed)
        documents.append(ref.toJson());
    row.insert(QLatin1String("documents_used"), documents);
    return row;
}

namespace {

// The readers of a row's values, alike for Qt's JSON and for an answer's own rows.
std::optional<QUuid> uuid(const QJsonValue& value)
{
    return SupabaseJson::uuid(value);
}

std::optional<QUuid> uuid(const JsonField& value)
{
    if (!value.isString())
        return std::nullopt;
    return SupabaseJson::uuid(QJsonValue(value.toString()));
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    return SupabaseJson::date(value);
}

std::optional<QDateTime> date(const JsonField& value)
{
    if (!value.isString())
        return std::nullopt;
    return Dates::parseBackend(value.toString());
}

PackedText packed(const QJsonValue& text)
{
    return PackedText(text.toString());
}

// Straight from the answer's bytes into the packed text.
PackedText packed(const JsonField& text)
{
    return PackedText::fromUtf8(text.toUtf8());
}

template <class Row>
std::optional<PromptHistoryItem> readRow(const Row& row, QString* error)
{
    PromptHistoryItem item;
    const auto id = uuid(row.value(QLatin1String("id")));
    const auto userId = uuid(row.value(QLatin1String("user_id")));
    if (!id || !userId) {
        fail(error, QStringLiteral("id and user_id: expected UUID strings"));
        return std::nullopt;
    }
    item.id = *id;

    const auto intent = row.value(QLatin1String("original_intent"));
    const auto prompt = row.value(QLatin1String("generated_prompt"));
    if (!intent.isString() || !prompt.isString()) {
        fail(error, QStringLiteral("original_intent and generated_prompt: expected strings"));
        return std::nullopt;
    }
    item.originalIntent = intent.toString();
    item.generatedPrompt = packed(prompt);

    const auto timestamp = date(row.value(QLatin1String("timestamp")));
    if (!timestamp) {
        fail(error, QStringLiteral("timestamp: expected a timestamp"));
        return std::nullopt;
    }
    item.timestamp = *timestamp;

    const auto saved = row.value(QLatin1String("is_saved_as_template"));
    if (!saved.isBool()) {
        fail(error, QStringLiteral("is_saved_as_template: expected a boolean"));
        return std::nullopt;
    }
    item.isSavedAsTemplate = saved.toBool();

    const auto title = row.value(QLatin1String("used_template_title"));
    if (!isAbsent(title)) {
        if (!title.isString()) {
            fail(error, QStringLiteral("used_template_title: expected a string"));
            return std::nullopt;
        }
        item.usedTemplateTitle = title.toString();
    }

    const auto input = row.value(QLatin1String("input_precision"));
    const auto output = row.value(QLatin1String("output_precision"));
    if (!input.isDouble() || !output.isDouble()) {
        fail(error, QStringLiteral("input_precision and output_precision: expected numbers"));
        return std::nullopt;
    }
    // Stored scores are shown as stored, never recomputed.
    item.inputPrecision = input.toDouble();
    item.outputPrecision = output.toDouble();

    const auto documents = row.value(QLatin1String("documents_used"));
    if (!isAbsent(documents)) {
        if (!documents.isArray()) {
            fail(error, QStringLiteral("documents_used: expected an array"));
            return std::nullopt;
        }
        json::ElementError bad;
        auto refs = json::readRecords<DocumentReference>(documents.toArray(), {}, &bad);
        if (!refs) {
            fail(error, QStringLiteral("documents_used: ") + bad.why);
            return std::nullopt;
        }
        item.documentsUsed = std::move(*refs);
    }
    return item;
}

} // namespace

std::optional<PromptHistoryItem> PromptHistoryStore::fromRow(const QJsonObject& row, QString* error)
{
    return readRow(row, error);
}

std::optional<PromptHistoryItem> PromptHistoryStore::fromRow(const JsonRow& row, QString* error)
{
    return readRow(row, error);
}

PromptHistoryStore::PendingInsert* PromptHistoryStore::pendingFor(const QUuid& entryId)
{
    for (PendingInsert& p : pending_) {
        if (p.item.id == entryId)
            return &p;
    }
    return nullptr;
}

QCoro::Task<void> PromptHistoryStore::load(QUuid userId)
{
    setCurrentUserId(userId);
    const quint64 generation = ++loadGeneration_;
    setLoading(true);
    QPointer<PromptHistoryStore> self(this);

    // Entries whose insert is still owed go out again, in the background: the list is read
    // without waiting for them, and holds them (below) until they are stored.
    for (const PendingInsert& p : pending_) {
        if (p.userId == userId && !p.inFlight)
            persist(p.item.id);
    }

    try {
        const PostgrestQuery query =
            db_.from(table)
                .select(columns)
                .eq(QString::fromLatin1("user_id"), userId)
                .order(QString::fromLatin1("timestamp"), Order::Descending);
        JsonRows reply = co_await query.executeAllRows();
        if (!self)
            co_return;
        const std::optional<ShortRead> shortRead = reply.shortRead();
        QList<PromptHistoryItem> items;
        if (reply.size() >= offThreadRows) {
            // A long history takes long enough to decode that the screens would stall meanwhile,
            // and its rows as long to let go of: they go to the worker, only the entries return.
            auto decode = [reply = std::exchange(reply, JsonRows())]() mutable {
                Decoded out;
                try {
                    out.items = decodeRows(reply);
                } catch (const Error& error) {
                    out.error = error;
                }
                // The answers are let go of here, and what they held goes back.
                reply = JsonRows();
                Workers::releaseFreeMemory();
                return out;
            };
            auto work = QtConcurrent::run(Workers::pool(), std::move(decode));
            Decoded out = co_await work;
            if (!self)
                co_return;
            if (out.error)
                throw *out.error;
            items = std::move(out.items);
        } else {
            items = decodeRows(reply);
        }
        // A newer load, or another user, owns the list now.
        if (generation == loadGeneration_ && currentUserId_ == userId) {
            // Entries the table does not hold yet stay in the list until their insert succeeds.
            for (const PendingInsert& p : pending_) {
                if (p.userId != userId)
                    continue;
                const bool stored = std::any_of(items.cbegin(), items.cend(),
                                                [&](const auto& i) { return i.id == p.item.id; });
                if (stored)
                    continue;
                const auto at = std::find_if(items.begin(), items.end(), [&](const auto& i) {
                    return i.timestamp < p.item.timestamp;
                });
                items.insert(at, p.item);
            }
            history_ = std::move(items);
            shortRead_ = shortRead;
            setLoadError(std::nullopt);
            Q_EMIT historyChanged();
        }
    } catch (const Error& error) {
        if (!self)
            co_return;
        zlog(QString::fromLatin1("[PromptHistoryStore] Failed to load: ") + error.description());
        if (generation == loadGeneration_ && currentUserId_ == userId)
            setLoadError(error.description());
    }
    if (generation == loadGeneration_)
        setLoading(false);
}

void PromptHistoryStore::add(const QString& originalIntent, const QString& generatedPrompt,
                             const std::optional<QString>& usedTemplateTitle,
                             const QList<DocumentReference>& documentsUsed)
{
    if (!currentUserId_) {
        zlog(
            QStringLiteral("[PromptHistoryStore] add() called without a signed-in user — skipped"));
        return;
    }
    PromptHistoryItem item;
    item.id = QUuid::createUuid();
    item.originalIntent = originalIntent;
    item.generatedPrompt = generatedPrompt;
    item.timestamp = now_();
    item.isSavedAsTemplate = false;
    item.usedTemplateTitle = usedTemplateTitle;
    item.documentsUsed = documentsUsed;
    item.inputPrecision = inputPrecisionScore(originalIntent);
    item.outputPrecision = outputPrecisionScore(generatedPrompt);

    history_.prepend(item);
    Q_EMIT historyChanged();

    pending_.append(PendingInsert{*currentUserId_, item, false});
    persist(item.id);
}

namespace {
// The table will never take this row as it is (bad row, refused access): sending it again
// cannot help. Time-outs, throttling and the server's own failures pass.
bool refusedForGood(const Error& error)
{
    const int status = error.httpStatus();
    return status >= 400 && status < 500 && status != 408 && status != 409 && status != 429;
}
} // namespace

QCoro::Task<void> PromptHistoryStore::persist(QUuid entryId)
{
    PendingInsert* pending = pendingFor(entryId);
    if (!pending || pending->inFlight)
        co_return;
    pending->inFlight = true;
    QPointer<PromptHistoryStore> self(this);

    std::chrono::milliseconds delay = retryDelay_;
    for (int attempt = 0;; ++attempt) {
        // Sent as its own user only: after a sign-out or a change of user it waits for that
        // user's next load.
        if (currentUserId_ != pending->userId) {
            pending->inFlight = false;
            co_return;
        }
        const QJsonObject row = insertRow(pending->item, pending->userId);
        SupabaseClient& db = db_;
        std::optional<Error> failure;
        try {
            const PostgrestQuery query = db.from(table).insert(row);
            co_await query.execute();
        } catch (const Error& error) {
            failure = error;
        }
        // Refused for good although its status alone would have it tried again.
        bool refused = false;
        if (failure && failure->httpStatus() == 409) {
            // A conflict is an earlier attempt that reached the table only when the row with
            // this id is there; another key's conflict refuses the row. Unreadable, it is tried
            // again.
            QCoro::Task<RowReadBack> reading =
                readRowBack(db, table, entryId, QString::fromLatin1("id"));
            const RowReadBack back = co_await std::move(reading);
            const Settled settled = back.settle(
                QString::fromLatin1("PromptHistoryStore"), QString::fromLatin1("insert"), table,
                entryId, *failure, [](const QJsonObject& stored) { return !stored.isEmpty(); });
            if (settled == Settled::Done)
                failure.reset();
            refused = settled == Settled::NotDone;
        }
        if (!self)
            co_return;
        pending = pendingFor(entryId);
        if (!pending)
            co_return;
        if (!failure) {
            // Marked as a template while the insert was on its way: the update may have found
            // no row.
            const bool markAgain = pending->item.isSavedAsTemplate &&
                                   !row.value(QLatin1String("is_saved_as_template")).toBool();
            pending_.removeIf([&](const PendingInsert& p) { return p.item.id == entryId; });
            if (markAgain)
                sendMark(entryId);
            co_return;
        }
        zlog(QString::fromLatin1("[PromptHistoryStore] Failed to persist: ") +
             failure->description());
        if (refused || refusedForGood(*failure)) {
            // The entry stays on screen until the next load, which no longer brings it back.
            pending_.removeIf([&](const PendingInsert& p) { return p.item.id == entryId; });
            co_return;
        }
        if (attempt >= maxRetries) {
            // Owed still: the next load of its user tries again.
            pending->inFlight = false;
            co_return;
        }
        co_await QCoro::sleepFor(delay);
        delay *= 2;
        if (!self)
            co_return;
        pending = pendingFor(entryId);
        if (!pending)
            co_return;
    }
}

void PromptHistoryStore::markAsTemplate(const QUuid& id)
{
    const auto it = std::find_if(history_.begin(), history_.end(),
                                 [&](const PromptHistoryItem& item) { return item.id == id; });
    if (it == history_.end())
        return;
    it->isSavedAsTemplate = true;
    Q_EMIT historyChanged();
    if (PendingInsert* pending = pendingFor(id))
        pending->item.isSavedAsTemplate = true;
    sendMark(id);
}

QCoro::Task<void> PromptHistoryStore::sendMark(QUuid id)
{
    const QPointer<PromptHistoryStore> self(this);
    SupabaseClient& db = db_;
    std::optional<Error> failure;
    try {
        const PostgrestQuery query =
            db.from(table).update(markBody()).eq(QString::fromLatin1("id"), id);
        co_await query.execute();
        co_return;
    } catch (const Error& error) {
        failure = error;
    }
    bool unconfirmed = false;
    if (answerLost(*failure)) {
        // The table may have taken the mark before the answer went missing: the row says.
        const QString column = QString::fromLatin1("is_saved_as_template");
        const RowReadBack back = co_await readRowBack(db, table, id, column);
        const Settled settled = back.settle(
            QString::fromLatin1("PromptHistoryStore"), QString::fromLatin1("update"), table, id,
            *failure, [&](const QJsonObject& row) { return row.value(column).toBool(); });
        if (settled == Settled::Done)
            co_return;
        // No row: its insert is still owed, and carries the mark.
        if (settled == Settled::NotDone && !back.row)
            co_return;
        unconfirmed = settled == Settled::Unknown;
        if (unconfirmed)
            failure = unconfirmedError();
    }
    zlog(QString::fromLatin1("[PromptHistoryStore] Failed to mark as template: ") +
         failure->description());
    if (!self || pendingFor(id))
        co_return;
    const auto it = std::find_if(history_.begin(), history_.end(),
                                 [&](const PromptHistoryItem& item) { return item.id == id; });
    if (it == history_.end())
        co_return;
    // Not marked: the list shows what the table holds. Not confirmed: the next load says.
    if (!unconfirmed) {
        it->isSavedAsTemplate = false;
        Q_EMIT historyChanged();
    }
    Q_EMIT markNotSaved(id, failure->description(), unconfirmed);
}

} // namespace zered
