#pragma once

#include "platform/supabase/Session.h"
#include "platform/supabase/SupabaseHttp.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>

namespace zered {

class SessionStore;

enum class SignOutScope { Global, Local, Others };

// The auth service (/auth/v1): sign-up, the sign-ins, refresh, sign-out, password reset and the
// current session, kept in a SessionStore between launches.
class AuthClient : public QObject
{
    Q_OBJECT
public:
    // A session expiring within this many seconds is refreshed before use.
    static constexpr qint64 refreshMarginSeconds = 90;

    AuthClient(QUrl projectUrl, QString anonKey, SupabaseHttp& http, SessionStore& store,
               QObject* parent = nullptr);

    // Reads the stored session once; later calls do nothing. session() calls it on its own.
    QCoro::Task<void> restoreSession();

    // The current session, refreshed first when it expires within 90 s. Throws
    // Error(Auth, "Auth session missing.") when nobody is signed in.
    QCoro::Task<Session> session();
    // What is held in memory now, without restoring or refreshing.
    const std::optional<Session>& currentSession() const { return session_; }

    QCoro::Task<AuthResponse> signUp(QString email, QString password, QJsonObject data = {});
    QCoro::Task<Session> signIn(QString email, QString password);
    // OpenID Connect id token (provider "apple", …) with the raw nonce that was hashed for it.
    QCoro::Task<Session> signInWithIdToken(QString provider, QString idToken,
                                           std::optional<QString> nonce = std::nullopt,
                                           std::optional<QString> accessToken = std::nullopt);
    // Global and Local: ends the local session and returns; the server is told meanwhile, within
    // serverSignOutDeadline(), and a failure there is only logged (the server forgets the token
    // when it expires). Its answer touches no state. A global sign-out ends every session of
    // its user when the server acts on it, so sign-up and the sign-ins wait until the server
    // has answered it or its deadline has passed (the request is then abandoned, its connection
    // closed). Others: waits for the server and throws when it refuses.
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::Global);
    static constexpr std::chrono::seconds defaultServerSignOutDeadline{5};
    std::chrono::milliseconds serverSignOutDeadline() const { return serverSignOutDeadline_; }
    void setServerSignOutDeadline(std::chrono::milliseconds deadline)
    {
        serverSignOutDeadline_ = deadline;
    }
    // A sign-out is still on its way to the server.
    bool isServerSignOutPending() const { return !serverSignOuts_.isEmpty(); }
    QCoro::Task<void> resetPasswordForEmail(QString email, std::optional<QUrl> redirectTo = {});
    // One refresh at a time: concurrent callers share the refresh in flight (refresh tokens
    // rotate, so a second request would use a spent token).
    QCoro::Task<Session> refreshSession();
    // The user as the server knows it now (GET /user with the session's token).
    QCoro::Task<User> user();

    // The bearer token for a request: the session's access token (fresh), or std::nullopt when
    // signed out.
    QCoro::Task<std::optional<QString>> accessToken();

    QString storageKey() const { return storageKey_; }

Q_SIGNALS:
    // The session was set, refreshed or removed.
    void sessionChanged();

private:
    QUrl endpoint(const QString& path) const;
    HttpRequest request(QByteArray method, const QString& path) const;
    // With `onlyForGeneration`, the answer is dropped (Error "Auth session missing.") when the
    // session was replaced or ended while the request was on its way.
    QCoro::Task<Session> postToken(QString grantType, QJsonObject body,
                                   std::optional<quint64> onlyForGeneration = std::nullopt);
    QCoro::Task<void> setSession(Session session);
    QCoro::Task<void> removeSession();
    QCoro::Task<Session> runRefresh(QString refreshToken);
    HttpRequest logoutRequest(const Session& ended, SignOutScope scope) const;
    // Before a new session is asked for: the sign-outs still on their way are answered or
    // abandoned.
    QCoro::Task<void> settleServerSignOuts();
    void autoRefreshTick();

    QUrl projectUrl_;
    QString anonKey_;
    SupabaseHttp& http_;
    SessionStore& store_;
    QString storageKey_;
    std::optional<Session> session_;
    bool restored_ = false;
    std::optional<QFuture<void>> restoring_;
    std::optional<QFuture<Session>> refreshing_;
    // One per sign-out whose server request has not ended yet.
    QList<QFuture<void>> serverSignOuts_;
    std::chrono::milliseconds serverSignOutDeadline_ = defaultServerSignOutDeadline;
    quint64 generation_ = 0; // bumped by every set or removal of the session
    QTimer autoRefresh_;
};

} // namespace zered
