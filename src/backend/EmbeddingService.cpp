#include "backend/EmbeddingService.h"

#include "backend/SupabaseManager.h"
#include "model/JsonDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace zered {

std::optional<EmbeddingService::EmbeddingResponse>
EmbeddingService::EmbeddingResponse::fromJson(const QByteArray& body)
{
    const std::optional<QJsonObject> object = json::parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(QLatin1String("embedding"));
    if (!value.isArray())
        return std::nullopt;
    EmbeddingResponse response;
    const QJsonArray array = value.toArray();
    response.embedding.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isDouble())
            return std::nullopt;
        const double number = element.toDouble();
        if (std::fabs(number) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        response.embedding.append(float(number));
    }
    return response;
}

QCoro::Task<std::optional<QList<float>>> EmbeddingService::generateEmbedding(QString text)
{
    co_return co_await generateEmbedding(std::move(text), SupabaseManager::shared().client());
}

QCoro::Task<std::optional<QList<float>>> EmbeddingService::generateEmbedding(QString text,
                                                                             SupabaseClient& client)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;

    QUrl url = client.projectUrl();
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) +
                QString::fromUtf8("/functions/v1/generate-embedding"));
    if (!url.isValid() || url.isRelative())
        co_return std::nullopt;

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(30);
    request.setHeader("Content-Type", "application/json");
    try {
        if (const auto token = co_await client.auth().accessToken())
            request.setHeader("Authorization", "Bearer " + token->toUtf8());
    } catch (const Error&) {
        // Signed out or the session could not be read: the function decides what it accepts.
    }
    QJsonObject body;
    body.insert(QLatin1String("text"), trimmed);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    HttpResponse response;
    try {
        response = co_await client.http().sendRaw(std::move(request));
    } catch (const Error&) {
        co_return std::nullopt;
    }
    if (response.status != 200)
        co_return std::nullopt;
    if (auto decoded = EmbeddingResponse::fromJson(response.body))
        co_return std::move(decoded->embedding);
    co_return std::nullopt;
}

} // namespace zered
