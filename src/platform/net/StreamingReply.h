#pragma once

// The streaming form of the request helper: HttpClient::stream() sends the request with the
// rails of HttpClient::send() (idle time-out, overall deadline, a size cap checked while the
// body arrives, redirects within the request's own origin, unusable addresses refused before
// anything is sent, a request that is not safe to repeat sent once, the QNetworkReply released
// with deleteLater(), failures worded and classified alike), and the caller reads the answer
// while it arrives. A 307 or 308 that would send such a body again fails as RedirectRefused.
//
// Usage, inside a coroutine:
//
//     const std::unique_ptr<StreamingReply> reply = client.stream(std::move(request));
//     const int status = co_await reply->head();      // 0: failed before an answer came
//     while (const auto line = co_await reply->nextLine()) { ... }
//     if (reply->failed()) ... reply->error().description() ...
//
// Every outcome, a refused address included, comes on a later turn of the event loop.

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace zered {

class StreamingReply : public QObject
{
public:
    // Stops an exchange still running.
    ~StreamingReply() override;

    // The answer's HTTP status once its head has arrived, or 0 when the exchange failed first.
    QCoro::Task<int> head();
    // The next line of the body without its LF or CR LF (the last one may have neither); nothing
    // once the body has ended or the exchange failed.
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // Stops the exchange: nothing more is read (an error answer ends at its head).
    void abort();

    bool failed() const { return failure_ != HttpFailure::None; }
    HttpFailure failure() const { return failure_; }
    // Why it failed, for a log line: never holds the address's path or what was sent.
    const QString& reason() const { return reason_; }
    // The failure as the system's error, mapped as HttpOutcome::error() maps send()'s.
    Error error() const;

private:
    friend class HttpClient;
    // Sends the request at once on the manager.
    StreamingReply(QNetworkAccessManager& network, HttpRequest request);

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
    void fail(HttpFailure failure, QString why);
    void onReadyRead();
    void onFinished();
    std::optional<QByteArray> takeLine();

    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    qint64 maxBodyBytes_;
    qint64 received_ = 0;
    QByteArray buffer_;
    qsizetype lineStart_ = 0; // the next line starts here in buffer_
    qsizetype searched_ = 0;  // no line break in buffer_ before this
    int status_ = 0;
    bool headArrived_ = false;
    bool ended_ = false;
    HttpFailure failure_ = HttpFailure::None;
    bool stopping_ = false; // abort() or one of the rails stopped the reply
    QString reason_;
    std::coroutine_handle<> reader_;
    bool wakeQueued_ = false;
};

} // namespace zered
