#include "platform/net/StreamingReply.h"

#include "platform/net/HttpReasons.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zered {

namespace {

// The consumed front of the buffer is dropped once it is this large and outweighs the rest.
constexpr qsizetype kCompactAfter = 64 * 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

StreamingReply::StreamingReply(QNetworkAccessManager& network, HttpRequest request)
    : maxBodyBytes_(request.maxBodyBytes)
{
    deadline_.setSingleShot(true);
    if (!HttpClient::isUsableUrl(request.url)) {
        QTimer::singleShot(0, this,
                           [this] { fail(HttpFailure::InvalidUrl, http::invalidUrlReason()); });
        return;
    }

    QNetworkRequest netRequest(request.url);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    // A redirect elsewhere would hand the body to a stranger. The idle time-out is Qt's own; the
    // overall deadline is ours (below).
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            QNetworkRequest::SameOriginRedirectPolicy);
    netRequest.setTransferTimeout(int(request.timeout.count()));
    if (QIODevice* body = http::bodyFor(request, nullptr)) {
        reply_ = network.sendCustomRequest(netRequest, request.method, body);
        body->setParent(reply_);
    } else {
        reply_ = network.sendCustomRequest(netRequest, request.method, request.body);
    }
    http::boundReadAhead(*reply_);

    const QUrl url = request.url;
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A redirect that Qt follows is not the answer; one it refuses ends in an error.
        if (headArrived_ || !status.isValid() ||
            (isRedirect(status.toInt()) && reply_->hasRawHeader("Location")))
            return;
        status_ = status.toInt();
        headArrived_ = status_ > 0;
        progress();
    });
    connect(reply_, &QNetworkReply::readyRead, this, &StreamingReply::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, [this, url, timeout = request.timeout] {
        if (failed() || ended_)
            return;
        deadline_.stop();
        const QNetworkReply::NetworkError error = reply_->error();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!headArrived_ && status.isValid() && status.toInt() > 0) {
            status_ = status.toInt();
            headArrived_ = true;
        }
        if (stopping_) {
            ended_ = true;
        } else if (error == QNetworkReply::NoError || (headArrived_ && status_ >= 400)) {
            // An error status is the server's answer, whole, even though Qt flags it.
            onReadyRead();
            if (failed())
                return;
            ended_ = headArrived_;
            if (!ended_) {
                fail(HttpFailure::ConnectionLost, QStringLiteral("The server sent no answer."));
                return;
            }
        } else if (error == QNetworkReply::TimeoutError ||
                   error == QNetworkReply::OperationCanceledError) {
            // Qt's transfer time-out reports itself as a cancel; our own stops are flagged.
            fail(HttpFailure::TimedOut, http::idleTimeoutReason(timeout));
            return;
        } else if (error == QNetworkReply::ContentReSendError && isRedirect(status_)) {
            // A body that may not be repeated is not sent again, wherever the server points.
            fail(HttpFailure::RedirectRefused,
                 QStringLiteral("The server redirected the request (HTTP %1); it was not sent "
                                "again.")
                     .arg(status_));
            return;
        } else {
            fail(http::transportFailure(error), http::transportReason(*reply_, url));
            return;
        }
        progress();
    });
    // The manager went away with its replies: nothing more will come.
    connect(reply_, &QObject::destroyed, this, [this] {
        if (!failed() && !ended_)
            fail(HttpFailure::Network, QStringLiteral("The request was cancelled."));
    });
    connect(&deadline_, &QTimer::timeout, this, [this, limit = request.deadline] {
        fail(HttpFailure::DeadlineExceeded, http::deadlineReason(limit));
        stopping_ = true;
        if (reply_)
            reply_->abort();
    });
    deadline_.start(request.deadline);
}

StreamingReply::~StreamingReply()
{
    deadline_.stop();
    if (reply_) {
        reply_->disconnect(this);
        if (!reply_->isFinished())
            reply_->abort();
        reply_->deleteLater();
    }
}

void StreamingReply::progress()
{
    if (!reader_ || wakeQueued_)
        return;
    wakeQueued_ = true;
    // Tied to this object: a reader gone with it is never resumed.
    QTimer::singleShot(0, this, [this] {
        wakeQueued_ = false;
        if (const std::coroutine_handle<> reader = std::exchange(reader_, nullptr))
            reader.resume();
    });
}

Error StreamingReply::error() const
{
    HttpOutcome outcome;
    outcome.failure = failure_;
    outcome.reason = reason_;
    return outcome.error();
}

void StreamingReply::fail(HttpFailure failure, QString why)
{
    if (failed())
        return;
    failure_ = failure;
    reason_ = std::move(why);
    buffer_.clear();
    lineStart_ = searched_ = 0;
    deadline_.stop();
    progress();
}

void StreamingReply::abort()
{
    stopping_ = true;
    deadline_.stop();
    if (reply_ && !reply_->isFinished())
        reply_->abort();
    ended_ = true;
}

void StreamingReply::onReadyRead()
{
    if (!reply_ || failed() || stopping_)
        return;
    if (!headArrived_) {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() > 0) {
            status_ = status.toInt();
            headArrived_ = true;
        }
    }
    const QByteArray data = reply_->readAll();
    if (data.isEmpty())
        return;
    received_ += data.size();
    if (received_ > maxBodyBytes_) {
        fail(HttpFailure::TooLarge, http::tooLargeReason(maxBodyBytes_));
        stopping_ = true;
        reply_->abort();
        return;
    }
    buffer_ += data;
    progress();
}

std::optional<QByteArray> StreamingReply::takeLine()
{
    const qsizetype from = std::max(searched_, lineStart_);
    const qsizetype lf = buffer_.indexOf('\n', from);
    QByteArray line;
    if (lf >= 0) {
        line = buffer_.mid(lineStart_, lf - lineStart_);
        lineStart_ = lf + 1;
    } else {
        searched_ = buffer_.size();
        if (!ended_ || lineStart_ >= buffer_.size())
            return std::nullopt;
        // The last line, without a break of its own.
        line = buffer_.mid(lineStart_);
        lineStart_ = buffer_.size();
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (lineStart_ > kCompactAfter && lineStart_ * 2 > buffer_.size()) {
        buffer_.remove(0, lineStart_);
        searched_ = std::max<qsizetype>(0, searched_ - lineStart_);
        lineStart_ = 0;
    }
    return line;
}

QCoro::Task<int> StreamingReply::head()
{
    while (!headArrived_ && !failed() && !ended_)
        co_await Wait{this};
    // A head that came before the failure is told (a body past the cap can come in the same
    // delivery as the head, before the reader has resumed).
    co_return headArrived_ ? status_ : 0;
}

QCoro::Task<std::optional<QByteArray>> StreamingReply::nextLine()
{
    while (!failed()) {
        if (std::optional<QByteArray> line = takeLine())
            co_return line;
        if (ended_)
            co_return std::nullopt;
        co_await Wait{this};
    }
    co_return std::nullopt;
}

} // namespace zered
