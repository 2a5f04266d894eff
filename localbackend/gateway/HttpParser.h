#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace zered::localbackend {

// The head of an HTTP/1.x request, checked strictly: what is ambiguous to one reader and not to
// another (a bare LF, a folded line, two lengths, a length next to a transfer coding) is where
// requests get smuggled, so it is refused rather than guessed at.
struct RequestHead
{
    QByteArray method;
    QByteArray target;    // origin form: "/path?query", still percent-encoded
    int minorVersion = 1; // HTTP/1.0 or HTTP/1.1
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<qint64> contentLength;
    bool chunked = false;

    QByteArray header(const QByteArray& name) const;
    bool keepAlive() const;
    bool expectsContinue() const;
    bool isWebSocketUpgrade() const;
};

struct HeadResult
{
    enum class Kind { NeedMore, Error, Complete };
    Kind kind = Kind::NeedMore;
    int status = 0;         // for Error: 400, 413, 431, 501 or 505
    QByteArray reason;      // for Error: a short text for the answer
    qsizetype consumed = 0; // for Complete: bytes of the head, final blank line included
    RequestHead head;
};

// Reads a head from the start of data (bytes not yet taken from the connection). A head longer
// than maxBytes is refused with 431 without waiting for its end.
HeadResult parseRequestHead(const QByteArray& data, qsizetype maxBytes);

// Reads a body of known length or in chunks, taking no byte past its end (the next request may
// follow on the same connection) and refusing it with 413 as soon as it is known to exceed limit.
class BodyDecoder
{
public:
    BodyDecoder(const RequestHead& head, qint64 limit);

    // Takes what it can from data; returns the number of bytes taken.
    qsizetype feed(const char* data, qsizetype size);
    bool done() const { return state_ == State::Done; }
    bool failed() const { return state_ == State::Failed; }
    int status() const { return status_; }
    QByteArray reason() const { return reason_; }
    QByteArray takeBody() { return std::move(body_); }

private:
    enum class State { Data, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done, Failed };
    qsizetype fail(int status, const char* reason, qsizetype consumed);

    State state_;
    qint64 limit_;
    qint64 remaining_ = 0; // of the body (length) or of the current chunk
    QByteArray line_;      // a chunk-size or trailer line being read
    qsizetype trailerBytes_ = 0;
    QByteArray body_;
    int status_ = 0;
    QByteArray reason_;
};

} // namespace zered::localbackend
