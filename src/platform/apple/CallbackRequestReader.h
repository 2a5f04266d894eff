#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QUrlQuery>

namespace zered {

// Reads one HTTP/1.x request of the sign-in callback as its bytes arrive, holding at most a
// bounded head and a bounded body. Whatever is not a small GET or form POST to the callback path
// is refused as soon as that is known (its body is never waited for), with the status to answer.
// Knows nothing of sockets: the listener feeds it what it reads.
class CallbackRequestReader
{
public:
    // A form post of Apple's answer (code, identity token, state, the user's name) is a few KB.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024;

    enum class Status { NeedMore, Complete, Refused };

    explicit CallbackRequestReader(QByteArray path);

    // Takes the next bytes of the connection. Once the status is no longer NeedMore, further
    // bytes are ignored.
    Status feed(QByteArrayView bytes);
    Status status() const { return status_; }
    // Whether the whole head has come (the request may still be refused, or wait for its body).
    bool headRead() const { return headRead_; }
    // How many more bytes are useful at most: what the listener may read next.
    qsizetype wanted() const;

    // Complete: the request.
    const QByteArray& method() const { return method_; }
    const QByteArray& target() const { return target_; }
    const QByteArray& body() const { return body_; }
    // The form fields of a POST ('+' read as a space), the query of a GET.
    QUrlQuery parameters() const;

    // Refused: the HTTP status and its reason phrase.
    int refusalStatus() const { return refusalStatus_; }
    QByteArray refusalReason() const;

private:
    Status refuse(int status);
    Status readHead();

    QByteArray path_;
    Status status_ = Status::NeedMore;
    QByteArray buffer_; // the head until it is read, then the body
    bool headRead_ = false;
    qsizetype bodyLength_ = 0;
    QByteArray method_;
    QByteArray target_;
    QByteArray body_;
    int refusalStatus_ = 0;
};

} // namespace zered
