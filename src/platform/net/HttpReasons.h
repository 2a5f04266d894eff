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
// The kind of a transport failure Qt reports (an error status is an answer, not one of these).
HttpFailure transportFailure(QNetworkReply::NetworkError error);
// Qt's words for a failed reply, with the address cut to its origin: its path can be a webhook's
// secret.
QString transportReason(const QNetworkReply& reply, const QUrl& url);

} // namespace zered::http
