#pragma once

// How the request helper words and classifies its failures, shared by its whole-answer and
// streaming forms so that both report alike.

#include "platform/net/HttpClient.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <chrono>

namespace zered::http {

QString invalidUrlReason();
QString idleTimeoutReason(std::chrono::milliseconds timeout);
QString deadlineReason(std::chrono::milliseconds deadline);
QString tooLargeReason(qint64 limit);
QString redirectRefusedReason(const QUrl& target);
// The body of a request that may not be repeated, as a device Qt reads once (OneShotBody): when
// the connection drops and Qt would send it again, it fails with ContentReSendError instead.
// Null for a request that may be repeated.
QIODevice* bodyFor(const HttpRequest& request, QObject* parent);
// The kind of a transport failure Qt reports (an error status is an answer, not one of these).
HttpFailure transportFailure(QNetworkReply::NetworkError error);
// Qt's words for a failed reply, with the address cut to its origin: its path can be a webhook's
// secret.
QString transportReason(const QNetworkReply& reply, const QUrl& url);

} // namespace zered::http
