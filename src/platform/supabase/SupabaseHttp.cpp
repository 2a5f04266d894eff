#include "platform/supabase/SupabaseHttp.h"

#include "model/JsonDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zered {

SupabaseHttp::SupabaseHttp(QNetworkAccessManager& network)
    : client_(network)
{}

QCoro::Task<HttpResponse> SupabaseHttp::sendRaw(HttpRequest request)
{
    HttpOutcome result = co_await client_.send(std::move(request));
    if (!result.ok())
        throw result.error();
    co_return std::move(result.response);
}

QCoro::Task<HttpResponse> SupabaseHttp::send(HttpRequest request, HttpService service)
{
    const QByteArray authorization = request.header("Authorization");
    HttpResponse response = co_await sendRaw(std::move(request));
    if (response.status == 401 && !authorization.isEmpty() && onUnauthorized_)
        onUnauthorized_(authorization);
    if (response.status >= 400)
        throw errorFor(response, service);
    co_return response;
}

Error SupabaseHttp::errorFor(const HttpResponse& response, HttpService service)
{
    QString message;
    QString code;
    const std::optional<QJsonObject> reply = json::parseObject(response.body);
    if (reply) {
        const QJsonObject& o = *reply;
        for (const char* key : {"msg", "error_description", "message"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty()) {
                message = v.toString();
                break;
            }
        }
        for (const char* key : {"error_code", "code", "error"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty()) {
                code = v.toString();
                break;
            }
        }
        if (message.isEmpty() && o.value(QLatin1String("error")).isString())
            message = o.value(QLatin1String("error")).toString();
    }
    if (message.isEmpty()) {
        const QString text = QString::fromUtf8(response.body).trimmed();
        message = !text.isEmpty() && text.size() <= 300 && !reply
                      ? text
                      : QStringLiteral("The server answered with status %1.").arg(response.status);
    }

    Error::Kind kind = Error::Kind::Http;
    if (service == HttpService::Rest && response.status == 406 && code == QLatin1String("PGRST116"))
        kind = Error::Kind::NotFound;
    else if (response.status == 401 || response.status == 403)
        kind = Error::Kind::Auth;
    else if (service == HttpService::Auth && response.status < 500)
        kind = Error::Kind::Auth;
    return Error(kind, message, response.status, code);
}

QJsonValue SupabaseHttp::decodeJson(const QByteArray& body)
{
    qsizetype first = 0;
    while (first < body.size() && QChar::isSpace(uchar(body[first])))
        ++first;
    if (first == body.size())
        return QJsonValue(QJsonValue::Null);
    const auto invalid = [] {
        return Error(Error::Kind::Decoding,
                     QStringLiteral("The server's reply is not valid JSON."));
    };
    QJsonParseError parseError;
    const char opening = body[first];
    if (opening == '[' || opening == '{') {
        // Rows and objects are read in place: a large answer is never copied.
        const auto doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw invalid();
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // A top-level scalar ("42", "null") is short; wrapped, the document reader takes it.
    const auto doc = QJsonDocument::fromJson("[" + body + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw invalid();
    return doc.array().at(0);
}

} // namespace zered
