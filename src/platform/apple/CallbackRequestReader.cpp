#include "platform/apple/CallbackRequestReader.h"

#include <algorithm>
#include <optional>

namespace zered {

namespace {
constexpr QByteArrayView kHeadEnd("\r\n\r\n");

bool isDigits(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bare CR, LF or NUL inside a line is how one request is smuggled inside another: refused.
bool isCleanLine(QByteArrayView line)
{
    return !line.contains('\r') && !line.contains('\n') && !line.contains('\0');
}
} // namespace

CallbackRequestReader::CallbackRequestReader(QByteArray path)
    : path_(std::move(path))
{}

qsizetype CallbackRequestReader::wanted() const
{
    if (status_ != Status::NeedMore)
        return 0;
    return headRead_ ? bodyLength_ - body_.size() : kMaxHeadBytes - buffer_.size();
}

CallbackRequestReader::Status CallbackRequestReader::feed(QByteArrayView bytes)
{
    while (status_ == Status::NeedMore && !bytes.isEmpty()) {
        if (headRead_) {
            const qsizetype take = std::min(bytes.size(), bodyLength_ - body_.size());
            body_.append(bytes.first(take));
            bytes = bytes.sliced(take);
            if (body_.size() == bodyLength_)
                status_ = Status::Complete;
            continue;
        }
        const qsizetype take = std::min(bytes.size(), kMaxHeadBytes - buffer_.size());
        // The end of the head may straddle the previous piece.
        const qsizetype from = std::max<qsizetype>(0, buffer_.size() - (kHeadEnd.size() - 1));
        buffer_.append(bytes.first(take));
        bytes = bytes.sliced(take);
        const qsizetype end = buffer_.indexOf(kHeadEnd, from);
        if (end < 0) {
            if (buffer_.size() >= kMaxHeadBytes)
                return refuse(431);
            continue;
        }
        // What followed the head in this piece is the start of the body.
        const QByteArray rest = buffer_.mid(end + kHeadEnd.size());
        buffer_.truncate(end);
        if (readHead() != Status::NeedMore)
            return status_;
        buffer_.clear();
        buffer_.squeeze();
        headRead_ = true;
        body_.append(QByteArrayView(rest).first(std::min(rest.size(), bodyLength_)));
        if (body_.size() == bodyLength_)
            status_ = Status::Complete;
    }
    return status_;
}

CallbackRequestReader::Status CallbackRequestReader::readHead()
{
    const QList<QByteArray> lines = buffer_.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].endsWith('\r'))
            return refuse(400);
    auto text = [&](qsizetype i) {
        QByteArrayView line(lines[i]);
        return line.endsWith('\r') ? line.chopped(1) : line;
    };

    const QList<QByteArray> request = text(0).toByteArray().split(' ');
    if (request.size() != 3 || !isCleanLine(text(0)) ||
        (request[2] != "HTTP/1.1" && request[2] != "HTTP/1.0") || !request[1].startsWith('/'))
        return refuse(400);
    method_ = request[0];
    target_ = request[1];
    if (method_ != "GET" && method_ != "POST")
        return refuse(405);
    const qsizetype queryAt = target_.indexOf('?');
    if (QByteArrayView(target_).first(queryAt < 0 ? target_.size() : queryAt) != path_)
        return refuse(404);

    std::optional<qsizetype> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = text(i);
        const qsizetype colon = line.indexOf(':');
        // No name, a name with blanks, or a folded continuation line.
        if (colon <= 0 || !isCleanLine(line) || line.first(colon).contains(' ') ||
            line.first(colon).contains('\t'))
            return refuse(400);
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name == "transfer-encoding")
            return refuse(411);
        if (name != "content-length")
            continue;
        // A length past the body bound is refused before any of the body is read.
        if (!isDigits(value))
            return refuse(400);
        const qsizetype n = value.size() > 9 ? kMaxBodyBytes + 1 : value.toLongLong();
        if (n > kMaxBodyBytes)
            return refuse(413);
        if (length && *length != n)
            return refuse(400);
        length = n;
    }
    if (method_ == "POST" && !length)
        return refuse(411);
    bodyLength_ = length.value_or(0);
    return status_;
}

CallbackRequestReader::Status CallbackRequestReader::refuse(int status)
{
    refusalStatus_ = status;
    status_ = Status::Refused;
    buffer_.clear();
    body_.clear();
    return status_;
}

QUrlQuery CallbackRequestReader::parameters() const
{
    if (method_ == "POST") {
        // application/x-www-form-urlencoded: '+' stands for a space.
        QByteArray text = body_;
        text.replace('+', ' ');
        return QUrlQuery(QString::fromLatin1(text));
    }
    const qsizetype queryAt = target_.indexOf('?');
    return queryAt < 0 ? QUrlQuery() : QUrlQuery(QString::fromLatin1(target_.sliced(queryAt + 1)));
}

QByteArray CallbackRequestReader::refusalReason() const
{
    switch (refusalStatus_) {
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

} // namespace zered
