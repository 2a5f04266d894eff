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
    // closed); the server may still act on one it received, so the next session is checked
    // later (setLateSignOutChecks()). Others: waits for the server and throws when it refuses.
    QCoro::Task<void> signOut(SignOutScope scope = SignOutScope::Global);
    static constexpr std::chrono::seconds defaultServerSignOutDeadline{5};
    std::chrono::milliseconds serverSignOutDeadline() const { return serverSignOutDeadline_; }
    void setServerSignOutDeadline(std::chrono::milliseconds deadline)
    {
        serverSignOutDeadline_ = deadline;
    }
    // A sign-out is still on its way to the server.
    bool isServerSignOutPending() const { return !serverSignOuts_.isEmpty(); }

    // What the server says of the session held here.
    enum class Standing {
        Live,    // it stands
        Ended,   // the server has ended it: it is removed here and sessionEnded() was emitted
        Unknown, // no clear answer (no network, a time-out, a server error): it is kept
        None,    // nobody is signed in here
    };
    // Asks the server whether the session held here still stands: its refresh when one is due,
    // else the user its token stands for (GET /user); a token refused there is refreshed, and a
    // refused refresh means the session has ended. Callers meanwhile share the check in flight.
    QCoro::Task<Standing> verifySession();
    // A global sign-out that the server received but did not answer may still be carried out,
    // and would end the sessions of its user begun since. After such a sign-out, the next
    // sign-in's session is checked this long after it began, once per delay.
    static inline const QList<std::chrono::milliseconds> defaultLateSignOutChecks{
        std::chrono::seconds(30), std::chrono::minutes(2)};
    void setLateSignOutChecks(QList<std::chrono::milliseconds> delays)
    {
        lateSignOutChecks_ = std::move(delays);
    }
    // A request that carried this Authorization header was refused (401): when it was the
    // session's own token, the session is checked (verifySession()).
    void tokenRefused(const QByteArray& authorization);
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
    // The server has ended the session held here (it refused its refresh token, so that it
    // cannot go on): it has been removed. A sign-out made here does not emit it.
    void sessionEnded();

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
    QCoro::Task<Standing> runVerification();
    // A sign-in or sign-up began a session: checked later when a sign-out may still land.
    void beganSession();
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
    quint64 signIns_ = 0;    // bumped by every sign-in, sign-up and sign-out, not by a refresh
    quint64 endings_ = 0;    // sessions the server ended
    // A global sign-out the server received but did not answer: it may still be carried out.
    bool signOutUnconfirmed_ = false;
    QList<std::chrono::milliseconds> lateSignOutChecks_ = defaultLateSignOutChecks;
    std::optional<QFuture<Standing>> verifying_;
    QTimer autoRefresh_;
};

} // namespace zered
