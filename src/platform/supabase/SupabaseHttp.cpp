#include "platform/supabase/SupabaseHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zered {

SupabaseHttp::SupabaseHttp(QNetworkAccessManager& network) : client_(network) {}

QCoro::Task<HttpResponse> SupabaseHttp::sendRaw(HttpRequest request)
{
    HttpOutcome result = co_await client_.send(std::move(request));
    if (!result.ok())
        throw result.error();
    co_return std::move(result.response);
}

QCoro::Task<HttpResponse> SupabaseHttp::send(HttpRequest request, HttpService service)
{
    HttpResponse response = co_await sendRaw(std::move(request));
    if (response.status >= 400)
        throw errorFor(response, service);
    co_return response;
}

Error SupabaseHttp::errorFor(const HttpResponse& response, HttpService service)
{
    QString message;
    QString code;
    const auto doc = QJsonDocument::fromJson(response.body);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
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
        message = !text.isEmpty() && text.size() <= 300 && !doc.isObject()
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
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError parseError;
    // Wrapped so that top-level scalars ("42", "null") decode too.
    const QByteArray wrapped = "[" + body + "]";
    const auto doc = QJsonDocument::fromJson(wrapped, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw Error(Error::Kind::Decoding,
                    QStringLiteral("The server's reply is not valid JSON."));
    return doc.array().at(0);
}

} // namespace zered
