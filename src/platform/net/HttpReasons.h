#pragma once

// How the request helper words and classifies its failures and how much of an answer it lets Qt
// read ahead, shared by its whole-answer and streaming forms so that both behave alike.

#include "platform/net/HttpClient.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <chrono>

namespace zered::http {

// At most this much of an answer waits in Qt's hands for the helper to take it (the reply's read
// buffer). Unbounded, Qt reads what the server sends as fast as it comes; when that outpaces the
// GUI thread, Qt folds its deliveries together and holds back readyRead while its buffer grows
// without end, so that the size cap, checked as the answer is taken, is never reached. Bounded,
// Qt stops reading the connection until the helper has taken what it holds: the server sends no
// faster than the answer is taken, whatever its speed, and the cap holds.
constexpr qint64 readAheadBytes = 4 * 1024 * 1024;
// Bounds the reply's read-ahead to readAheadBytes, for each request it sends (Qt hands the bound
// only to a request already started).
void boundReadAhead(QNetworkReply& reply);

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
