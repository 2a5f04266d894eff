#include "promptbar/PromptRequest.h"

#include <QJsonDocument>
#include <QUuid>

namespace zered {

QByteArray PreparedPromptRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace PromptRequest {

namespace {

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void addCommonFields(QJsonObject& body, const QString& message, const QString& userId,
                     const QString& conversationId)
{
    body.insert(QStringLiteral("message"), message);
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("conversationId"), conversationId);
    body.insert(QStringLiteral("response_mode"), QStringLiteral("normal"));
}

} // namespace

QJsonObject jsonBody(const PromptRequestFields& fields)
{
    QJsonObject body;
    addCommonFields(body, fields.message, fields.userId, fields.conversationId);
    body.insert(QStringLiteral("language"), fields.language);
    body.insert(QStringLiteral("documents"), fields.documents);
    body.insert(QStringLiteral("documentIds"), fields.documentIds);
    if (!fields.templates.isEmpty())
        body.insert(QStringLiteral("templates"), fields.templates);
    if (fields.onboardingMode) {
        body.insert(QStringLiteral("skip_clarification"), true);
        body.insert(QStringLiteral("model"), QLatin1String(onboardingModel));
    }
    return body;
}

QJsonObject skipBody(const QString& userId, const QString& conversationId)
{
    QJsonObject body;
    addCommonFields(body, QLatin1String(skipMessage), userId, conversationId);
    body.insert(QStringLiteral("skip_clarification"), true);
    return body;
}

QList<QPair<QString, QString>> multipartFields(const PromptRequestFields& fields)
{
    QList<QPair<QString, QString>> out{
        {QStringLiteral("message"), fields.message},
        {QStringLiteral("userId"), fields.userId},
        {QStringLiteral("conversationId"), fields.conversationId},
        {QStringLiteral("response_mode"), QStringLiteral("normal")},
        {QStringLiteral("language"), fields.language},
    };
    if (!fields.documents.isEmpty())
        out.append({QStringLiteral("documents"), QString::fromUtf8(compact(fields.documents))});
    if (!fields.documentIds.isEmpty())
        out.append({QStringLiteral("documentIds"), QString::fromUtf8(compact(fields.documentIds))});
    if (!fields.templates.isEmpty())
        out.append({QStringLiteral("templates"), QString::fromUtf8(compact(fields.templates))});
    return out;
}

QString headerSafeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            continue;
        if (u == '"')
            out += QLatin1String("%22");
        else
            out += c;
    }
    return out;
}

QByteArray multipartBody(const QList<QPair<QString, QString>>& fields, const QString& boundary,
                         const PromptImagePart& image)
{
    static const QByteArray crlf = "\r\n";
    const QByteArray dashBoundary = "--" + boundary.toUtf8();
    QByteArray body;
    body.reserve(image.jpegData.size() + 1024);
    for (const auto& [key, value] : fields) {
        body += dashBoundary + crlf;
        body += "Content-Disposition: form-data; name=\"" + key.toUtf8() + "\"" + crlf;
        body += crlf;
        body += value.toUtf8() + crlf;
    }
    const QString name = image.name.isEmpty() ? QStringLiteral("image") : image.name;
    body += dashBoundary + crlf;
    body += "Content-Disposition: form-data; name=\"image\"; filename=\"" +
            headerSafeFileName(name).toUtf8() + ".jpg\"" + crlf;
    body += "Content-Type: image/jpeg" + crlf;
    body += crlf;
    body += image.jpegData + crlf;
    body += dashBoundary + "--" + crlf;
    return body;
}

QString newBoundary()
{
    return QStringLiteral("RudivUD.") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

PreparedPromptRequest build(const QUrl& url, const PromptRequestFields& fields,
                            const std::optional<PromptImagePart>& image, const QString& boundary)
{
    PreparedPromptRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    request.deadlineMs = deadlineMs;
    if (image) {
        request.headers = {
            {"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()},
            {"Accept-Language", "*"},
        };
        request.body = multipartBody(multipartFields(fields), boundary, *image);
    } else {
        request.headers = {{"Content-Type", "application/json"}, {"Accept-Language", "*"}};
        request.body = compact(jsonBody(fields));
    }
    return request;
}

PreparedPromptRequest buildSkip(const QUrl& url, const QString& userId,
                                const QString& conversationId)
{
    PreparedPromptRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    request.deadlineMs = deadlineMs;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = compact(skipBody(userId, conversationId));
    return request;
}

} // namespace PromptRequest

} // namespace zered
