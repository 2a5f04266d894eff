#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QWebSocket;
class QTcpSocket;

namespace zered::testsupport {

// A loopback stand-in for the hosted backend. HTTP requests are recorded (method, path, raw
// query, headers, body) and answered from replies scripted per method and path; the realtime
// side speaks Phoenix v1 on /realtime/v1/websocket, answers joins, heartbeats and leaves, and
// lets a test push a change or drop the connection.
class RecordingBackend : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path;                                     // decoded path
        QString rawQuery;                                 // exactly as sent (percent-encoded)
        QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        QUrlQuery query() const { return QUrlQuery(rawQuery); }
        // A query value, percent-decoded.
        QString queryValue(const QString& key) const;
        QJsonValue json() const;
    };

    // One piece of a body sent over time.
    struct Part
    {
        int afterMs = 0; // after the head, or after the part before; `held`: at releaseHeld()
        QByteArray bytes;
    };
    static constexpr int held = -1;

    struct Reply
    {
        int status = 200;
        QByteArray body = {};
        QByteArray contentType = "application/json";
        bool hold = false; // not answered until releaseHeld() (time-out and race tests)
        // When set, the body is these parts (chunked transfer; `body` unused): the head goes at
        // once, each part at its time. With `cutAfterParts` the connection is closed after the
        // last part, before the body is complete.
        QList<Part> parts = {};
        bool cutAfterParts = false;
        // Where each row of a list body begins and ends, and (see setPagesLists) the row's
        // short values, which filters are matched against.
        QList<std::pair<qsizetype, qsizetype>> rows = {};
        QList<QJsonObject> rowValues = {};
        // The connection is closed once the request is in, without a word of answer: the
        // server may or may not have acted on it.
        bool drop = false;
    };

    explicit RecordingBackend(QObject* parent = nullptr);
    ~RecordingBackend() override;

    // 127.0.0.1 on a free port; false when nothing could be bound.
    bool start();
    QUrl url() const;
    void stop();

    // Replies to one method and path are used in the order scripted, one per request; the last
    // one keeps answering (also replies scripted later continue where the requests are).
    // Unscripted requests get 404.
    void script(const QByteArray& method, const QString& path, Reply reply);
    void script(const QByteArray& method, const QString& path, int status, const QJsonValue& json);
    // Drops the replies scripted so far for the method and path: the next scripted comes first.
    void unscript(const QByteArray& method, const QString& path);

    // A GET with `limit` is answered as the backend answers a paged read: the rows of the
    // scripted list that pass its "or"/"and" filter (comparisons, is.null; texts compared as
    // texts), from `offset`, at most `limit` of them, in the list's order (off: the whole list,
    // whatever the request asks). Set before scripting the lists: their rows are read once, when
    // they are scripted. Either way a list asked for with "Prefer: count=exact" comes with a
    // Content-Range that counts the rows the request matched.
    void setPagesLists(bool pages) { pagesLists_ = pages; }
    // With pages: a read answers at most this many rows, whatever the limit and also without one
    // (0: no cap), as a hosted project's max-rows; and whether a list asked to be counted is
    // counted.
    void setRowCap(int rows) { rowCap_ = rows; }
    void setCountsRows(bool counts) { countsRows_ = counts; }
    // With pages: a server that reads no "or"/"and" filter, and so answers every page from the
    // list's first row on.
    void setIgnoresFilters(bool ignores) { ignoresFilters_ = ignores; }

    const QList<Request>& requests() const { return requests_; }
    // Answers the requests held so far with the status and body of their scripted replies, and
    // sends the held parts of the bodies under way (with whatever parts follow them).
    void releaseHeld();
    QList<Request> requestsTo(const QByteArray& method, const QString& path) const;
    void clear() { requests_.clear(); }

    // --- realtime ---
    struct Join
    {
        QString topic;
        QString ref;
        QJsonObject payload;
        QList<qint64> ids; // ids handed out for its postgres_changes bindings, in order
    };

    QList<QUrl> socketUrls() const { return socketUrls_; }
    int openSockets() const;
    const QList<QJsonObject>& realtimeMessages() const { return messages_; }
    QList<QJsonObject> realtimeMessages(const QString& event) const;
    QList<Join> joins() const { return joins_; }
    std::optional<Join> lastJoin(const QString& topic) const;

    // Join replies for this topic say "error" with the reason.
    void refuseJoins(const QString& topic, const QString& reason)
    {
        refused_.insert(topic, reason);
    }
    void setAnswerHeartbeats(bool answer) { answerHeartbeats_ = answer; }
    // A peer that stopped answering (a half-open socket): leaves get no reply and no close.
    void setAnswerLeaves(bool answer) { answerLeaves_ = answer; }
    // A slow server: join replies wait until releaseJoinReplies(), and whatever the server says
    // on that topic after a held join waits behind it, in order (a leave's reply and close).
    void setDelayJoinReplies(bool delay) { delayJoinReplies_ = delay; }
    void releaseJoinReplies();

    // Sends a postgres_changes message for the topic's latest join, carrying the given ids (all
    // of that join's ids when empty) and data {type, schema, table, record, old_record, …}.
    void pushChange(const QString& topic, const QJsonObject& data, QList<qint64> ids = {});
    void sendRaw(const QJsonObject& message);
    // Closes every realtime connection from the server side.
    void dropRealtime();

    // Waits until `count` messages with this event arrived (or the time runs out).
    bool waitForRealtime(const QString& event, int count = 1, int timeoutMs = 5000) const;
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    class Server;
    friend class Server;
    bool handle(const QHttpServerRequest& request, QTcpSocket* socket);
    void onWebSocket();
    void onRealtimeMessage(QWebSocket* socket, const QString& text);
    void sendTo(QWebSocket* socket, const QJsonObject& message);
    // Sends a frame of the topic now, or queues it behind a held join of that topic.
    void sendOnTopic(QWebSocket* socket, const QString& topic, const QJsonObject& message);
    void sendParts(QTcpSocket* socket, const Reply& reply);
    void sendPartsFrom(const QPointer<QTcpSocket>& connection, const Reply& reply, qsizetype from);

    std::unique_ptr<QAbstractHttpServer> server_;
    quint16 port_ = 0;
    QList<Request> requests_;
    QHash<QString, QList<Reply>> scripted_;
    QHash<QString, int> used_;
    bool pagesLists_ = false;
    int rowCap_ = 0;
    bool countsRows_ = true;
    bool ignoresFilters_ = false;
    struct Held
    {
        std::unique_ptr<QHttpServerResponder> responder;
        Reply reply;
        QUrlQuery query;
        bool counted = false;
        QPointer<QTcpSocket> connection; // gone once the client gave up on the request
    };
    std::vector<Held> held_;
    void answer(QHttpServerResponder& responder, const Reply& reply, const QUrlQuery& query,
                bool counted) const;
    struct HeldParts
    {
        QPointer<QTcpSocket> connection;
        Reply reply;
        qsizetype from;
    };
    QList<HeldParts> heldParts_;

    QList<QWebSocket*> sockets_;
    QList<QUrl> socketUrls_;
    QList<QJsonObject> messages_;
    QList<Join> joins_;
    QHash<QString, QWebSocket*> topicSocket_;
    QHash<QString, QString> refused_;
    bool answerHeartbeats_ = true;
    bool answerLeaves_ = true;
    bool delayJoinReplies_ = false;
    QHash<QString, QList<std::pair<QPointer<QWebSocket>, QJsonObject>>> heldFrames_; // by topic
    qint64 nextId_ = 1000;
};

} // namespace zered::testsupport

namespace zered::testsupport {

namespace detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error,
                        bool* done)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until the task ends; rethrows what it threw. A task that never ends stops
// the test program (its frame still points at this stack).
template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        detail::driveVoid(std::move(task), &error, &done);
        if (!QTest::qWaitFor([&]() { return done; }, timeoutMs))
            qFatal("awaitTask: the task did not finish in time");
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        detail::drive<T>(std::move(task), &result, &error, &done);
        if (!QTest::qWaitFor([&]() { return done; }, timeoutMs))
            qFatal("awaitTask: the task did not finish in time");
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace zered::testsupport

namespace zered::testsupport {

// The auth service's token answer for a user; expiresIn is counted from now.
inline QJsonObject sessionJson(const QUuid& userId, const QString& access, const QString& refresh,
                               qint64 expiresIn = 3600,
                               const QString& email = QStringLiteral("ada@example.com"))
{
    return QJsonObject{
        {QStringLiteral("access_token"), access},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), double(expiresIn)},
        {QStringLiteral("expires_at"), double(QDateTime::currentSecsSinceEpoch() + expiresIn)},
        {QStringLiteral("refresh_token"), refresh},
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("id"), userId.toString(QUuid::WithoutBraces)},
                     {QStringLiteral("email"), email}}},
    };
}

} // namespace zered::testsupport
