#include "Http.h"

#include <QUrl>

namespace zered::localbackend {

QByteArray Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString percentDecode(const QByteArray& text, bool plusIsSpace)
{
    QByteArray copy = text;
    if (plusIsSpace)
        copy.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(copy));
}

QList<QPair<QString, QString>> Request::queryItems() const
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        items.append({percentDecode(key, true), percentDecode(value, true)});
    }
    return items;
}

QString Request::queryValue(const QString& name) const
{
    for (const auto& [key, value] : queryItems()) {
        if (key == name)
            return value;
    }
    return {};
}

QByteArray Request::bearer() const
{
    const QByteArray value = header("authorization").trimmed();
    if (value.size() > 7 && value.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
        return value.mid(7).trimmed();
    return {};
}

QByteArray toJson(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Scalars: wrap and strip so that strings are escaped by Qt.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool headerValueIsSafe(const QByteArray& value)
{
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    }
    return true;
}

QByteArray logSafe(const QByteArray& text)
{
    return logSafe(QString::fromUtf8(text));
}

QByteArray logSafe(const QString& text)
{
    // Besides the C0 controls, C1 controls and the Unicode line separators end lines in some
    // viewers; the backslash is escaped too so that an escape in the log is always ours.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == '\\' || u == 0x2028 || u == 0x2029)
            out += (u < 0x100 ? QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'))
                              : QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')));
        else
            out += ch;
    }
    return out.toUtf8();
}

Reply Reply::json(int status, const QJsonValue& value)
{
    return raw(status, toJson(value), "application/json; charset=utf-8");
}

Reply Reply::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    Reply r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    return r;
}

Reply Reply::empty(int status)
{
    Reply r;
    r.status = status;
    return r;
}

Reply& Reply::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

} // namespace zered::localbackend
