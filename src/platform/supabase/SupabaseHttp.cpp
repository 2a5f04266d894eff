#include "platform/supabase/SupabaseHttp.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>
#include <memory>

namespace zered {

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

SupabaseHttp::SupabaseHttp(QNetworkAccessManager& network) : network_(network) {}

QCoro::Task<HttpResponse> SupabaseHttp::sendRaw(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setTransferTimeout(int(request.timeout.count()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);

    // The body must outlive the reply: owned by it.
    std::unique_ptr<QNetworkReply> reply;
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE")) {
        reply.reset(network_.sendCustomRequest(req, request.method));
    } else {
        reply.reset(network_.sendCustomRequest(req, request.method, request.body));
    }

    co_await reply.get();

    const auto error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid()) {
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            throw Error(Error::Kind::Timeout, QStringLiteral("The request timed out."));
        throw Error(Error::Kind::Network, reply->errorString());
    }

    HttpResponse response;
    response.status = statusAttr.toInt();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    response.body = reply->readAll();
    // A reply cut off mid-body is a transport failure, not the server's answer.
    if (error != QNetworkReply::NoError && response.status < 400) {
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            throw Error(Error::Kind::Timeout, QStringLiteral("The request timed out."));
        throw Error(Error::Kind::Network, reply->errorString());
    }
    co_return response;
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
