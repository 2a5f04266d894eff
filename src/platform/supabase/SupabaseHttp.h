#pragma once

#include "model/Error.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <utility>

class QNetworkAccessManager;

namespace zered {

// Which service answered: the error kind of a refusal depends on it (the auth service's 4xx
// are refused credentials, PostgREST's 406 PGRST116 is "no single row").
enum class HttpService { Rest, Auth, Storage, Functions, Other };

// Where the backend client meets the network, through the shared request helper (HttpClient).
// Transport failures and time-outs throw zered::Error (Network / Timeout); statuses of 400 and
// more throw Http / Auth / NotFound with the server's message ("msg", "error_description" or
// "message") and code.
class SupabaseHttp
{
public:
    explicit SupabaseHttp(QNetworkAccessManager& network);

    QCoro::Task<HttpResponse> send(HttpRequest request, HttpService service = HttpService::Other);
    // Told of each answer 401 that send() gets to a request with an Authorization header (the
    // header as sent): whoever holds the session finds out whether it still stands.
    void setOnUnauthorized(std::function<void(const QByteArray& authorization)> handler)
    {
        onUnauthorized_ = std::move(handler);
    }

    // Same as send(), but hands back statuses of 400 and more instead of throwing.
    QCoro::Task<HttpResponse> sendRaw(HttpRequest request);

    static Error errorFor(const HttpResponse& response, HttpService service);
    // Decodes a JSON body; an empty body is a null value; anything else unreadable throws Decoding.
    static QJsonValue decodeJson(const QByteArray& body);

private:
    HttpClient client_;
    std::function<void(const QByteArray&)> onUnauthorized_;
};

} // namespace zered
