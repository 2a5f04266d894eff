#include "platform/net/HttpClient.h"

#include "platform/net/HttpReasons.h"
#include "platform/net/OneShotBody.h"
#include "platform/net/StreamingReply.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace zered {

namespace {

QByteArray headerIn(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// What the reply's own signals learn while the exchange runs.
struct Progress
{
    HttpFailure failure = HttpFailure::None;
    QString reason;
    QByteArray body;
    bool collectQueued = false;
};

QString seconds(std::chrono::milliseconds ms)
{
    return QString::number(double(ms.count()) / 1000.0, 'g', 4);
}

constexpr qint64 kMebibyte = 1024 * 1024;

// Redirects this client follows itself within one send() (those Qt cannot, see send()).
constexpr int kMaxRedirects = 10;

bool isBodyRedirect(int status)
{
    return status == 307 || status == 308;
}

// At most this much of an answer is copied out of the reply in one turn of the event loop: all
// that Qt may read ahead (see http::readAheadBytes), so that one turn empties the reply and Qt
// reads on, yet never tens of megabytes at once on a GUI thread that was busy meanwhile.
constexpr qint64 sliceBytes = http::readAheadBytes;

// Moves up to `most` bytes of what the reply holds to the end of `body`, read straight into
// place (no copy of its own per chunk). False when the body would pass `cap`; it is then dropped.
bool takeSome(QNetworkReply& reply, QByteArray& body, qint64 cap, qint64 most)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return true;
    const qsizetype at = body.size();
    if (at + available > cap) {
        body = QByteArray();
        return false;
    }
    // Asking for a byte more than it holds lets the reply see that it was emptied: only then
    // does Qt read on (see http::readAheadBytes).
    const qint64 wanted = available < most ? available + 1 : most;
    body.resize(at + wanted);
    const qint64 read = reply.read(body.data() + at, wanted);
    body.resize(at + std::max<qint64>(read, 0));
    if (body.size() > cap) {
        body = QByteArray();
        return false;
    }
    return true;
}
} // namespace

namespace http {

QString invalidUrlReason()
{
    return QStringLiteral("The request's address is not an absolute http(s) URL.");
}

QString idleTimeoutReason(std::chrono::milliseconds timeout)
{
    return QStringLiteral("No answer for %1 s: the request timed out.").arg(seconds(timeout));
}

QString deadlineReason(std::chrono::milliseconds deadline)
{
    return QStringLiteral("The request did not finish within %1 s.").arg(seconds(deadline));
}

QString tooLargeReason(qint64 limit)
{
    return limit % kMebibyte == 0
               ? QStringLiteral("The answer is larger than %1 MiB.").arg(limit / kMebibyte)
               : QStringLiteral("The answer is larger than %1 bytes.").arg(limit);
}

QString redirectRefusedReason(const QUrl& target)
{
    return QStringLiteral("The server redirected the request to another address (%1); it was "
                          "not followed.")
        .arg(target.host().isEmpty() ? target.scheme() : target.host());
}

void boundReadAhead(QNetworkReply& reply)
{
    const auto bound = [reply = &reply] { reply->setReadBufferSize(readAheadBytes); };
    // A request without a body starts within sendCustomRequest(), and takes the bound at once.
    // One with a body (always one Qt can rewind, so never buffered first) starts on the next
    // turn: the call queued here comes right after that, before any answer can arrive. A
    // request that Qt sends anew for a redirect takes it when it goes out; it may have read some
    // of the answer by then, but never more than it could read meanwhile.
    bound();
    QMetaObject::invokeMethod(&reply, bound, Qt::QueuedConnection);
    QObject::connect(&reply, &QNetworkReply::requestSent, &reply, bound);
}

QIODevice* bodyFor(const HttpRequest& request, QObject* parent)
{
    if (request.mayRepeat())
        return nullptr;
    return new OneShotBody(request.body, parent);
}

HttpFailure transportFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpFailure::TimedOut;
    case QNetworkReply::RemoteHostClosedError:
    // Qt would have sent a request that may not be repeated again (see OneShotBody): the
    // connection dropped after it went out.
    case QNetworkReply::ContentReSendError:
        return HttpFailure::ConnectionLost;
    case QNetworkReply::InsecureRedirectError:
        return HttpFailure::RedirectRefused;
    default:
        return HttpFailure::Network;
    }
}

QString transportReason(const QNetworkReply& reply, const QUrl& url)
{
    if (reply.error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("The connection closed before the server answered; the request "
                              "was not sent again, as the server may have acted on it.");
    QString message = reply.errorString();
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                        QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                               .toString();
    for (const QString& form :
         {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            message.replace(form, origin);
    }
    return message;
}

} // namespace http

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return headerIn(headers, name);
}

bool HttpRequest::mayRepeat() const
{
    if (repeatable)
        return *repeatable;
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" ||
           method == "OPTIONS";
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    return headerIn(headers, name);
}

Error HttpOutcome::error() const
{
    switch (failure) {
    case HttpFailure::TimedOut:
    case HttpFailure::DeadlineExceeded:
        return Error(Error::Kind::Timeout, QStringLiteral("The request timed out."));
    case HttpFailure::InvalidUrl:
        return Error(Error::Kind::Config, reason);
    case HttpFailure::TooLarge:
        return Error(Error::Kind::Network, reason, 0, tooLargeCode);
    case HttpFailure::ConnectionLost:
        return Error(Error::Kind::Network, reason, 0, connectionLostCode);
    default:
        return Error(Error::Kind::Network, reason);
    }
}

HttpClient::HttpClient()
    : owned_(std::make_unique<QNetworkAccessManager>())
    , network_(owned_.get())
{}

HttpClient::HttpClient(QNetworkAccessManager& network)
    : network_(&network)
{}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared()
{
    // Never destroyed: requests in flight at exit keep their manager.
    static auto* instance = new HttpClient;
    return *instance;
}

bool HttpClient::sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

bool HttpClient::isUsableUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QCoro::Task<HttpOutcome> HttpClient::send(HttpRequest request)
{
    if (!isUsableUrl(request.url)) {
        HttpOutcome result;
        result.failure = HttpFailure::InvalidUrl;
        result.reason = http::invalidUrlReason();
        // Like every other outcome, on a later turn of the event loop: callers may finish
        // their own bookkeeping after starting a request.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return result;
    }
    // Qt follows a redirect within the reply, but a 307 or 308 asks for the body again, which
    // Qt may not rewind for a request that is not safe to repeat: the server did answer, so it
    // goes again from here, within the same origin and the same overall deadline.
    const std::chrono::milliseconds whole = request.deadline;
    QElapsedTimer clock;
    clock.start();
    for (int redirects = 0;; ++redirects) {
        std::optional<QUrl> rewindTo;
        HttpOutcome result = co_await exchange(request, &rewindTo);
        if (result.failure == HttpFailure::DeadlineExceeded)
            result.reason = http::deadlineReason(whole);
        if (!rewindTo)
            co_return result;
        const auto left = whole - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0)) {
            result.failure = HttpFailure::DeadlineExceeded;
            result.reason = http::deadlineReason(whole);
            co_return result;
        }
        if (redirects == kMaxRedirects) {
            result.failure = HttpFailure::Network;
            result.reason = QStringLiteral("The server redirected the request too often.");
            co_return result;
        }
        request.url = *rewindTo;
        request.deadline = left;
    }
}

QCoro::Task<HttpOutcome> HttpClient::exchange(HttpRequest request, std::optional<QUrl>* rewindTo)
{
    HttpOutcome result;
    QNetworkRequest netRequest(request.url);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    // Redirects are vetted one by one below; the time limits are ours (Qt's transfer time-out
    // counts idle time only, and its reports are indistinguishable from a cancel).
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = nullptr;
    const bool bodyless =
        request.body.isEmpty() &&
        (request.method == "GET" || request.method == "DELETE" || request.method == "HEAD");
    if (bodyless) {
        reply = network_->sendCustomRequest(netRequest, request.method);
    } else if (QIODevice* body = http::bodyFor(request, nullptr)) {
        reply = network_->sendCustomRequest(netRequest, request.method, body);
        body->setParent(reply);
    } else {
        reply = network_->sendCustomRequest(netRequest, request.method, request.body);
    }

    http::boundReadAhead(*reply);

    // Owned by the reply's signals and by this frame alike.
    auto progress = std::make_shared<Progress>();
    const auto stop = [reply, progress](HttpFailure failure, QString reason) {
        if (progress->failure != HttpFailure::None || reply->isFinished())
            return;
        progress->failure = failure;
        progress->reason = std::move(reason);
        reply->abort();
    };

    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    const int idleMs = int(request.timeout.count());
    QObject::connect(idle, &QTimer::timeout, reply, [stop, timeout = request.timeout] {
        stop(HttpFailure::TimedOut, http::idleTimeoutReason(timeout));
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stop, limit = request.deadline] {
        stop(HttpFailure::DeadlineExceeded, http::deadlineReason(limit));
    });
    const auto activity = [idle, idleMs] { idle->start(idleMs); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, progress, stop, cap = request.maxBodyBytes] {
                         bool known = false;
                         const qint64 length =
                             reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                         // A body announced past the cap is not waited for.
                         if (known && length > cap) {
                             stop(HttpFailure::TooLarge, http::tooLargeReason(cap));
                             return;
                         }
                         // Room for the whole announced body at once (a compressed answer
                         // announces less and grows from there).
                         if (known && length > progress->body.capacity())
                             progress->body.reserve(length);
                     });
    // What has come is taken a slice per turn; the rest waits for the next turn.
    auto collect = std::make_shared<std::function<void()>>();
    *collect = [reply, progress, stop, cap = request.maxBodyBytes,
                again = std::weak_ptr<std::function<void()>>(collect)] {
        progress->collectQueued = false;
        if (progress->failure != HttpFailure::None)
            return;
        if (!takeSome(*reply, progress->body, cap, sliceBytes)) {
            stop(HttpFailure::TooLarge, http::tooLargeReason(cap));
            return;
        }
        if (reply->bytesAvailable() > 0 && !progress->collectQueued) {
            progress->collectQueued = true;
            QTimer::singleShot(0, reply, [again] {
                if (const auto next = again.lock())
                    (*next)();
            });
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [collect, activity] {
        activity();
        (*collect)();
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, stop, origin = request.url](const QUrl& target) {
                         const QUrl resolved = origin.resolved(target);
                         if (sameOrigin(origin, resolved)) {
                             Q_EMIT reply->redirectAllowed();
                             return;
                         }
                         stop(HttpFailure::RedirectRefused, http::redirectRefusedReason(resolved));
                     });
    idle->start(idleMs);
    deadline->start(int(request.deadline.count()));

    co_await reply;

    // Resumed inside the reply's finished() emission: read what is needed, release it once read
    // (the rest of the body may take a few turns).
    idle->stop();
    deadline->stop();
    const QPointer<QNetworkReply> alive(reply);
    const auto release = qScopeGuard([alive] {
        if (alive)
            alive->deleteLater();
    });

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (progress->failure != HttpFailure::None) {
        result.failure = progress->failure;
        result.reason = progress->reason;
        co_return result;
    }
    if (status.isValid() && status.toInt() > 0) {
        for (;;) {
            if (!takeSome(*reply, progress->body, request.maxBodyBytes, sliceBytes)) {
                result.failure = HttpFailure::TooLarge;
                result.reason = http::tooLargeReason(request.maxBodyBytes);
                co_return result;
            }
            if (reply->bytesAvailable() <= 0)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!alive) { // its manager went meanwhile
                result.failure = HttpFailure::Network;
                result.reason = QStringLiteral("The request was cancelled.");
                co_return result;
            }
        }
        result.response.status = status.toInt();
        for (const auto& pair : reply->rawHeaderPairs())
            result.response.headers.append({pair.first, pair.second});
        result.response.body = std::move(progress->body);
        // An answer cut off mid-body is a transport failure; a status of 400 or more is the
        // server's answer even though Qt flags it as an error.
        if (error == QNetworkReply::NoError || result.response.status >= 400)
            co_return result;
        const QByteArray location = reply->rawHeader("Location");
        if (error == QNetworkReply::ContentReSendError && isBodyRedirect(result.response.status) &&
            !location.isEmpty()) {
            const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
            result.response = {};
            if (sameOrigin(request.url, target) && isUsableUrl(target)) {
                *rewindTo = target;
                co_return result;
            }
            result.failure = HttpFailure::RedirectRefused;
            result.reason = http::redirectRefusedReason(target);
            co_return result;
        }
        result.response = {}; // a failure never carries part of an answer
    }
    result.failure = http::transportFailure(error);
    result.reason = http::transportReason(*reply, request.url);
    co_return result;
}

std::unique_ptr<StreamingReply> HttpClient::stream(HttpRequest request)
{
    return std::unique_ptr<StreamingReply>(new StreamingReply(*network_, std::move(request)));
}

} // namespace zered
