#include "HttpParser.h"

#include "Http.h"

namespace zered::localbackend {

namespace {

constexpr int kMaxHeaders = 100;
constexpr qsizetype kMaxChunkLine = 1024;
constexpr qsizetype kMaxTrailer = 8 * 1024;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

QList<QByteArray> tokens(const QByteArray& value)
{
    QList<QByteArray> out;
    for (const QByteArray& part : value.split(','))
        out.append(part.trimmed().toLower());
    return out;
}

HeadResult error(int status, const char* reason)
{
    HeadResult r;
    r.kind = HeadResult::Kind::Error;
    r.status = status;
    r.reason = reason;
    return r;
}

// "METHOD SP /target SP HTTP/1.x"; the answer for a bad line, or 0.
int parseRequestLine(const QByteArray& line, RequestHead& head, QByteArray& reason)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[0].size() > 20) {
        reason = "Malformed request line";
        return 400;
    }
    head.method = parts[0];
    head.target = parts[1];
    if (!head.target.startsWith('/')) {
        reason = "The request target must be a path";
        return 400;
    }
    for (char ch : head.target) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) {
            reason = "Malformed request target";
            return 400;
        }
    }
    const QByteArray& version = parts[2];
    if (version == "HTTP/1.1" || version == "HTTP/1.0") {
        head.minorVersion = version.back() - '0';
        return 0;
    }
    if (version.size() == 8 && version.startsWith("HTTP/") && version[6] == '.') {
        reason = "HTTP version not supported";
        return 505;
    }
    reason = "Malformed request line";
    return 400;
}

} // namespace

QByteArray RequestHead::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RequestHead::keepAlive() const
{
    const QList<QByteArray> connection = tokens(header("connection"));
    if (connection.contains("close"))
        return false;
    return minorVersion >= 1 || connection.contains("keep-alive");
}

bool RequestHead::expectsContinue() const
{
    return header("expect").trimmed().compare("100-continue", Qt::CaseInsensitive) == 0;
}

bool RequestHead::isWebSocketUpgrade() const
{
    return method == "GET" && tokens(header("upgrade")).contains("websocket") &&
           tokens(header("connection")).contains("upgrade");
}

HeadResult parseRequestHead(const QByteArray& data, qsizetype maxBytes)
{
    // Empty lines before a request are tolerated, as HTTP/1.1 asks.
    qsizetype start = 0;
    while (start + 1 < data.size() && data[start] == '\r' && data[start + 1] == '\n')
        start += 2;
    const qsizetype end = data.indexOf("\r\n\r\n", start);
    if (end < 0 || end + 4 > maxBytes) {
        if (data.size() > maxBytes)
            return error(431, "Request header fields too large");
        // What is already wrong need not wait for the rest: a bare line feed would never be
        // followed by the blank line this reader waits for.
        for (qsizetype i = start; i < data.size(); ++i) {
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
                return error(400, "Bare line feed in the request head");
        }
        const qsizetype firstEnd = data.indexOf("\r\n", start);
        if (firstEnd >= 0) {
            RequestHead probe;
            QByteArray reason;
            if (const int status =
                    parseRequestLine(data.mid(start, firstEnd - start), probe, reason))
                return error(status, reason.constData());
        }
        return {};
    }

    HeadResult out;
    RequestHead& head = out.head;
    const QList<QByteArray> lines = data.mid(start, end - start).split('\n');
    // Every line but the last ends in CR (the split took the LF): a bare LF shows as a line
    // without one, a bare CR as a CR inside.
    QList<QByteArray> clean;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return error(400, "Bare line feed in the request head");
            line.chop(1);
        }
        if (line.contains('\r'))
            return error(400, "Bare carriage return in the request head");
        clean.append(line);
    }
    QByteArray reason;
    if (const int status = parseRequestLine(clean.first(), head, reason))
        return error(status, reason.constData());

    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    for (qsizetype i = 1; i < clean.size(); ++i) {
        const QByteArray& line = clean[i];
        if (line.startsWith(' ') || line.startsWith('\t'))
            return error(400, "Folded header lines are not accepted");
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
        if (!isToken(name))
            return error(400, "Malformed header field");
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!headerValueIsSafe(value))
            return error(400, "Control characters in a header value");
        if (head.headers.size() >= kMaxHeaders)
            return error(431, "Too many header fields");
        head.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            lengths.append(value);
        else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0)
            codings.append(value);
    }

    if (!codings.isEmpty()) {
        if (!lengths.isEmpty() || head.minorVersion == 0)
            return error(400, "Transfer-Encoding is not accepted with Content-Length or HTTP/1.0");
        if (codings.size() != 1 || codings.first().toLower() != "chunked")
            return error(501, "Only the chunked transfer coding is supported");
        head.chunked = true;
    }
    for (const QByteArray& length : lengths) {
        bool digits = !length.isEmpty() && length.size() <= 18;
        for (char c : length)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return error(400, "Malformed Content-Length");
        const qint64 value = length.toLongLong();
        if (head.contentLength && *head.contentLength != value)
            return error(400, "Conflicting Content-Length values");
        head.contentLength = value;
    }
    out.kind = HeadResult::Kind::Complete;
    out.consumed = end + 4;
    return out;
}

BodyDecoder::BodyDecoder(const RequestHead& head, qint64 limit)
    : limit_(limit)
{
    if (head.chunked) {
        state_ = State::ChunkSize;
    } else if (head.contentLength.value_or(0) > limit) {
        state_ = State::Failed;
        status_ = 413;
        reason_ = "Payload too large";
    } else {
        remaining_ = head.contentLength.value_or(0);
        state_ = remaining_ > 0 ? State::Data : State::Done;
    }
}

qsizetype BodyDecoder::fail(int status, const char* reason, qsizetype consumed)
{
    state_ = State::Failed;
    status_ = status;
    reason_ = reason;
    return consumed;
}

qsizetype BodyDecoder::feed(const char* data, qsizetype size)
{
    qsizetype pos = 0;
    // Reads one CRLF-terminated line into line_; true once it is whole (CRLF removed).
    auto readLine = [&](qsizetype max, bool& bad) {
        while (pos < size) {
            const char c = data[pos++];
            if (c == '\n') {
                if (!line_.endsWith('\r')) {
                    bad = true;
                    return false;
                }
                line_.chop(1);
                return true;
            }
            if (line_.endsWith('\r') || line_.size() >= max) {
                bad = true;
                return false;
            }
            line_.append(c);
        }
        return false;
    };

    while (pos < size || state_ == State::Done) {
        switch (state_) {
        case State::Done:
        case State::Failed:
            return pos;
        case State::Data:
        case State::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(remaining_, size - pos));
            body_.append(data + pos, n);
            pos += n;
            remaining_ -= n;
            if (remaining_ == 0)
                state_ = state_ == State::Data ? State::Done : State::ChunkDataEnd;
            break;
        }
        case State::ChunkSize: {
            bool bad = false;
            if (!readLine(kMaxChunkLine, bad))
                return bad ? fail(400, "Malformed chunk", pos) : pos;
            qsizetype digits = 0;
            qint64 chunk = 0;
            while (digits < line_.size() && isxdigit(static_cast<unsigned char>(line_[digits]))) {
                if (digits >= 15)
                    return fail(413, "Payload too large", pos);
                const char c = line_[digits];
                chunk = chunk * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                ++digits;
            }
            const QByteArray extension = line_.mid(digits).trimmed();
            if (digits == 0 || (!extension.isEmpty() && !extension.startsWith(';')))
                return fail(400, "Malformed chunk size", pos);
            line_.clear();
            if (chunk == 0) {
                state_ = State::Trailer;
            } else if (qint64(body_.size()) + chunk > limit_) {
                return fail(413, "Payload too large", pos);
            } else {
                remaining_ = chunk;
                state_ = State::ChunkData;
            }
            break;
        }
        case State::ChunkDataEnd: {
            bool bad = false;
            if (!readLine(2, bad))
                return bad ? fail(400, "Malformed chunk", pos) : pos;
            if (!line_.isEmpty())
                return fail(400, "Malformed chunk", pos);
            state_ = State::ChunkSize;
            break;
        }
        case State::Trailer: {
            bool bad = false;
            const qsizetype before = pos;
            const bool whole = readLine(kMaxTrailer, bad);
            trailerBytes_ += pos - before;
            if (bad || trailerBytes_ > kMaxTrailer)
                return fail(400, "Malformed trailer", pos);
            if (!whole)
                return pos;
            // Trailer fields carry nothing this server uses: an empty line ends the body.
            if (line_.isEmpty())
                state_ = State::Done;
            line_.clear();
            break;
        }
        }
    }
    return pos;
}

} // namespace zered::localbackend
