#pragma once

#include "platform/supabase/AuthClient.h"
#include "platform/supabase/FunctionsClient.h"
#include "platform/supabase/InFlightReads.h"
#include "platform/supabase/JsonRows.h"
#include "platform/supabase/PostgrestQuery.h"
#include "platform/supabase/RealtimeClient.h"
#include "platform/supabase/StorageClient.h"
#include "platform/supabase/SupabaseHttp.h"

#include <QObject>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace zered {

class SessionStore;

// The one client of the hosted backend: tables (PostgREST), auth, storage, realtime and edge
// functions, all authenticated alike. Every request sends "apikey"; "Authorization: Bearer"
// carries the session's access token, or the anonymous key when signed out (a key of the
// "sb_…" kind goes in "apikey" only).
class SupabaseClient : public QObject
{
    Q_OBJECT
public:
    // projectUrl: scheme and host (an absolute URL; anything else throws Error(Config)).
    SupabaseClient(QUrl projectUrl, QString anonKey, std::unique_ptr<SessionStore> sessionStore,
                   QObject* parent = nullptr);
    ~SupabaseClient() override;

    PostgrestQuery from(const QString& table) { return PostgrestQuery(*this, table); }
    // POST /rest/v1/rpc/<function> with the JSON arguments; the decoded reply.
    QCoro::Task<QJsonValue> rpc(QString function, QJsonObject params = {});

    AuthClient& auth() { return *auth_; }
    StorageClient& storage() { return storage_; }
    RealtimeClient& realtime() { return *realtime_; }
    FunctionsClient& functions() { return functions_; }

    const QUrl& projectUrl() const { return projectUrl_; }
    const QString& anonKey() const { return anonKey_; }
    SupabaseHttp& http() { return http_; }
    SessionStore& sessionStore() { return *sessionStore_; }
    // The size cap of each table answer (64 MiB unless changed); a read of more rows than fit
    // under it comes in pages (PostgrestQuery::executeAll).
    void setMaxResponseBytes(qint64 bytes) { maxResponseBytes_ = bytes; }
    qint64 maxResponseBytes() const { return maxResponseBytes_; }
    // Table reads in flight, shared by the callers that ask for the same one (PostgrestQuery).
    InFlightReads<JsonRows>& sharedReads() { return sharedReads_; }

    // A request to <project><path> with "apikey" and the bearer of the current session (fresh).
    QCoro::Task<HttpRequest> authorizedRequest(QByteArray method, QUrl url);
    QUrl url(const QString& path) const;

private:
    QUrl projectUrl_;
    QString anonKey_;
    std::unique_ptr<QNetworkAccessManager> network_;
    SupabaseHttp http_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<AuthClient> auth_;
    StorageClient storage_;
    std::unique_ptr<RealtimeClient> realtime_;
    FunctionsClient functions_;
    InFlightReads<JsonRows> sharedReads_;
    qint64 maxResponseBytes_ = HttpRequest().maxBodyBytes;
};

} // namespace zered
