#pragma once

// The join a client library sends to follow new rows of a table on the gateway's realtime, for
// the tests and benches that open channels themselves.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace zered::testsupport {

// Joins topic with the access token (empty: the public key's) for inserted rows of the table
// that pass each filter.
inline QString realtimeJoin(const QString& topic, const QString& accessToken, const QString& table,
                            const QStringList& filters)
{
    QJsonArray changes;
    for (const QString& filter : filters)
        changes.append(QJsonObject{
            {"event", "INSERT"}, {"schema", "public"}, {"table", table}, {"filter", filter}});
    QJsonObject payload{{"config", QJsonObject{{"postgres_changes", changes}}}};
    if (!accessToken.isEmpty())
        payload.insert("access_token", accessToken);
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"topic", "realtime:" + topic},
                                                       {"event", "phx_join"},
                                                       {"payload", payload},
                                                       {"ref", topic}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace zered::testsupport
