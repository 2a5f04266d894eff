#pragma once

// A request whose answer is read line by line while it arrives (the chat engine's streamed
// replies): HttpClient's request, with the same rails, for a caller that cannot wait for the
// whole body. An idle time-out (Qt's transfer time-out: nothing moving for that long), an overall
// deadline (a server trickling its answer cannot hold the reader for ever), a cap on the body's
// size checked while it arrives, redirects followed within the request's own origin only,
// addresses that are not absolute http(s) URLs refused before anything is sent, and the
// QNetworkReply released with deleteLater().
//
// Usage, inside a coroutine:
//
//     StreamingReply reply(network, std::move(request));
//     const int status = co_await reply.head();      // 0: failed before an answer came
//     while (const auto line = co_await reply.nextLine()) { ... }
//     if (reply.failed()) ... reply.errorString() ...
//
// Every outcome, a refused address included, comes on a later turn of the event loop.

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <coroutine>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zered {

class StreamingReply : public QObject
{
public:
    // Sends the request at once on the manager.
    StreamingReply(QNetworkAccessManager& network, HttpRequest request, QObject* parent = nullptr);
    // Stops an exchange still running.
    ~StreamingReply() override;

    // The answer's HTTP status once its head has arrived, or 0 when the exchange failed first.
    QCoro::Task<int> head();
    // The next line of the body without its LF or CR LF (the last one may have neither); nothing
    // once the body has ended or the exchange failed.
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // Stops the exchange: nothing more is read (an error answer ends at its head).
    void abort();

    bool failed() const { return failed_; }
    // Why it failed, fit to show: never holds the address or what was sent.
    const QString& errorString() const { return errorString_; }

private:
    // Suspends the reader until progress() is next called.
    struct Wait
    {
        StreamingReply* reply;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) noexcept { reply->reader_ = reader; }
        void await_resume() const noexcept {}
    };
    // Something changed (head, body, end or failure): the waiting reader goes on, on a later
    // turn of the event loop, never inside the network reply's own signals.
    void progress();
    void fail(QString why);
    void onReadyRead();
    void onFinished();
    std::optional<QByteArray> takeLine();

    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    qint64 maxBodyBytes_;
    qint64 received_ = 0;
    QByteArray buffer_;
    qsizetype lineStart_ = 0;   // the next line starts here in buffer_
    qsizetype searched_ = 0;    // no line break in buffer_ before this
    int status_ = 0;
    bool headArrived_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool stopping_ = false;     // abort() or one of the rails stopped the reply
    QString errorString_;
    std::coroutine_handle<> reader_;
    bool wakeQueued_ = false;
};

} // namespace zered
