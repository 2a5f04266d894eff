#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace zered {

// Outcome of one POST made outside the backend client (workflow webhooks, edge functions
// called directly): either a transport failure with its text, or an HTTP status and body.
struct JsonPostResult
{
    std::optional<QString> transportError;
    // The connection closed after the request went out: the server may have acted on it.
    bool connectionLost = false;
    int status = 0;
    QByteArray body;

    bool isHttp() const { return !transportError && status > 0; }
};

// POSTs `body` as "application/json" with the extra headers through the request helper
// (platform/net/HttpClient.h): `timeout` is the idle time-out, the whole exchange may take twice
// as long. Never throws: a failure ends up in transportError ("The request timed out." for
// either time limit).
QCoro::Task<JsonPostResult> postJson(QNetworkAccessManager& network, QUrl url, QByteArray body,
                                     QList<std::pair<QByteArray, QByteArray>> headers,
                                     std::chrono::milliseconds timeout);
// The same through the process-wide client.
QCoro::Task<JsonPostResult> postJson(QUrl url, QByteArray body,
                                     QList<std::pair<QByteArray, QByteArray>> headers,
                                     std::chrono::milliseconds timeout);

} // namespace zered
