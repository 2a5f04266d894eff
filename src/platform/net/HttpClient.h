#pragma once

// The one way this program speaks HTTP. Every caller (the backend client, the prompt workflow,
// the webhooks, the update feed) goes through HttpClient::send(), which gives every request the
// same safety rails:
//
//   - an idle time-out (`timeout`: no byte up or down for that long) and an overall deadline
//     (`deadline`: the whole exchange, so a server that trickles its answer cannot hold a caller
//     for ever);
//   - a cap on the answer's size (`maxBodyBytes`), checked while it arrives;
//   - redirects followed only within the request's own origin (scheme, host and port): a
//     redirect elsewhere would re-send the body and the credentials to a stranger;
//   - a request that is not safe to repeat (a POST or PATCH, unless marked `repeatable`) is
//     sent once: when the connection drops before the answer, Qt would send it again on its
//     own, and the server may act on both (a new document indexed twice, a secret delivered
//     twice); it fails as ConnectionLost instead, and the caller decides;
//   - addresses that are not absolute http(s) URLs refused before anything is sent;
//   - the QNetworkReply released with deleteLater() once Qt is done with it (never inside its
//     own finished() emission, never through a smart pointer);
//   - one mapping of every failure to HttpFailure, with a reason fit for a log line.
//
// Usage, inside a coroutine:
//
//     HttpRequest request;
//     request.method = "POST";
//     request.url = url;
//     request.setHeader("Content-Type", "application/json");
//     request.body = json;
//     const HttpOutcome result = co_await HttpClient::shared().send(std::move(request));
//     if (!result.ok())
//         zlog("[Tag] failed: " + result.reason);      // or: throw result.error();
//     else if (result.response.status >= 400) ...       // an HTTP answer is not a failure here
//
// send() never throws, and its result always comes on a later turn of the event loop.
// HttpOutcome::error() turns a failure into the system's zered::Error.
//
// stream() is the same request for a caller that reads the answer while it arrives (the chat
// engine's streamed replies): the same rails, the head first, then the body line by line; see
// StreamingReply.

#include "model/Error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace zered {

class StreamingReply;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Idle time-out: the request fails when nothing moves for this long.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // The whole exchange, first byte sent to last byte read.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
    // Larger answers are abandoned while they arrive.
    qint64 maxBodyBytes = 64 * 1024 * 1024;
    // Whether the request may go out again when the connection drops before its answer. Unset:
    // by its method (GET, HEAD, PUT, DELETE and OPTIONS may; anything else may have been acted
    // on already).
    std::optional<bool> repeatable;
    bool mayRepeat() const;

    // Replaces a header of the same name (case-insensitive) or adds it.
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

enum class HttpFailure {
    None,
    InvalidUrl,       // not an absolute http(s) URL: nothing was sent
    TimedOut,         // the idle time-out ran out
    DeadlineExceeded, // the overall deadline ran out
    ConnectionLost,   // the server closed the connection before the answer was complete
    TooLarge,         // the answer grew past maxBodyBytes
    RedirectRefused,  // a redirect to another origin
    Network,          // any other transport failure (refused, DNS, TLS, too many redirects)
};

struct HttpOutcome
{
    HttpFailure failure = HttpFailure::None;
    QString reason;        // why it failed, for a log line; never holds credentials
    HttpResponse response; // the answer; status 0 when no HTTP answer came

    // An HTTP answer arrived whole (whatever its status).
    bool ok() const { return failure == HttpFailure::None; }
    bool timedOut() const
    {
        return failure == HttpFailure::TimedOut || failure == HttpFailure::DeadlineExceeded;
    }
    // Timeout for the two time limits, Config for an unusable address, Network otherwise; an
    // answer over the size cap carries tooLargeCode, so a reader can ask for less, and a
    // connection that closed before the answer carries connectionLostCode: the server may have
    // acted on the request.
    Error error() const;
    static inline const QString tooLargeCode = QStringLiteral("response_too_large");
    static inline const QString connectionLostCode = QStringLiteral("connection_lost");
};

class HttpClient
{
public:
    // With a network manager of its own.
    HttpClient();
    // Over the caller's manager, which must outlive every request sent through this client.
    explicit HttpClient(QNetworkAccessManager& network);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client (GUI thread), for callers that have no manager of their own.
    static HttpClient& shared();

    QCoro::Task<HttpOutcome> send(HttpRequest request);
    // Sends the request at once; the answer is read from the reply while it arrives. Destroying
    // the reply stops the exchange.
    std::unique_ptr<StreamingReply> stream(HttpRequest request);

    // Same scheme, host and port.
    static bool sameOrigin(const QUrl& a, const QUrl& b);
    static bool isUsableUrl(const QUrl& url);

private:
    // One exchange with the server; `rewindTo` is set when the answer redirects a body that
    // only this client may send again (see send()).
    QCoro::Task<HttpOutcome> exchange(HttpRequest request, std::optional<QUrl>* rewindTo);

    std::unique_ptr<QNetworkAccessManager> owned_;
    QNetworkAccessManager* network_;
};

} // namespace zered
