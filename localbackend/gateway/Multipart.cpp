#include "Multipart.h"

namespace zered::localbackend {

namespace {

QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() > 1 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The value of one parameter of a header ("boundary", "name", "filename"), read parameter by
// parameter so that "filename=" is never taken for "name=".
std::optional<QByteArray> parameter(const QByteArray& header, const QByteArray& key)
{
    const QList<QByteArray> parts = header.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq > 0 && parts[i].left(eq).trimmed().toLower() == key)
            return unquoted(parts[i].mid(eq + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& contentType,
                                                   const QByteArray& body)
{
    const auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    QList<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return std::nullopt;
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;
        MultipartPart part;
        part.content = body.mid(headersEnd + 4, next - headersEnd - 4);
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray field = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (field == "content-type") {
                part.contentType = value;
            } else if (field == "content-disposition") {
                part.name = parameter(value, "name").value_or(QByteArray());
                part.filename = parameter(value, "filename");
            }
        }
        parts.append(part);
        pos = next + 2;
    }
    return std::nullopt;
}

} // namespace zered::localbackend
