#include "platform/supabase/FunctionsClient.h"

#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zered {

QCoro::Task<QByteArray> FunctionsClient::invoke(QString name, QJsonValue body, HttpHeaders headers,
                                                std::chrono::milliseconds timeout) const
{
    SupabaseClient& client = client_;
    const QUrl url = client.url(QStringLiteral("/functions/v1/") +
                                QString::fromLatin1(QUrl::toPercentEncoding(name)));
    HttpRequest req = co_await client.authorizedRequest("POST", url);
    req.timeout = timeout;
    req.setHeader("Content-Type", "application/json");
    if (body.isObject())
        req.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        req.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else if (!body.isUndefined() && !body.isNull())
        req.body = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    for (const auto& [header, value] : headers)
        req.setHeader(header, value);
    const HttpResponse response =
        co_await client.http().send(std::move(req), HttpService::Functions);
    co_return response.body;
}

} // namespace zered
