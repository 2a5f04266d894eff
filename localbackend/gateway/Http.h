#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace zered::localbackend {

// One HTTP exchange, independent of the server library so the handlers stay plain functions.
struct Request
{
    QByteArray method;   // "GET", "POST", …
    QString path;        // decoded path, no query
    QByteArray rawQuery; // as sent, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    QByteArray header(const QByteArray& name) const;
    // Query pairs in order, percent-decoded ('+' is a space, as form encoding has it).
    QList<QPair<QString, QString>> queryItems() const;
    QString queryValue(const QString& name) const;
    QByteArray bearer() const; // token of "Authorization: Bearer …", or empty
};

struct Reply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0; // sent this much later; other requests are answered meanwhile
    // No answer at all: the connection is closed instead (a scripted fault, see Scripts).
    bool dropConnection = false;

    // A body sent over time instead of `body` (chunked): each part goes `afterMs` after the one
    // before it (the first after the head), with `before` run just ahead of it.
    struct Part
    {
        int afterMs = 0;
        QByteArray bytes;
        std::function<void()> before;
    };
    QList<Part> parts;

    static Reply json(int status, const QJsonValue& value);
    static Reply raw(int status, const QByteArray& body, const QByteArray& contentType);
    static Reply empty(int status);
    Reply& withHeader(const QByteArray& name, const QByteArray& value);
};

QByteArray toJson(const QJsonValue& value);
QString percentDecode(const QByteArray& text, bool plusIsSpace);

// False when the text holds a control character (CR, LF, NUL, …; a tab is allowed): written
// into a header it would end the header, or the head, where the client did not mean to.
bool headerValueIsSafe(const QByteArray& value);
// The text with every control character written as \xNN, so that a line of the log stays one
// line whatever a client sent.
QByteArray logSafe(const QByteArray& text);
QByteArray logSafe(const QString& text);

} // namespace zered::localbackend
