#include "mainwindow/AuthViewModel.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseManager.h"
#include "conversation/ConversationStore.h"
#include "mainwindow/AppleNonce.h"
#include "model/Error.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/apple/BrowserAppleIdentityProvider.h"
#include "platform/supabase/AuthClient.h"
#include "platform/supabase/SupabaseClient.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace zered {

namespace {
// The session's standing, or nothing when the server has not said within `wait`; the check goes
// on meanwhile.
QCoro::Task<std::optional<AuthClient::Standing>> standingWithin(AuthClient& auth,
                                                                std::chrono::milliseconds wait)
{
    struct Outcome
    {
        QPromise<void> settled;
        std::optional<AuthClient::Standing> standing;
        QPointer<QTimer> timer;
        void settle()
        {
            // Nothing is left waiting once the start has its answer.
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
            if (!settled.future().isFinished())
                settled.finish();
        }
    };
    const auto outcome = std::make_shared<Outcome>();
    outcome->settled.start();
    outcome->timer = new QTimer(&auth);
    outcome->timer->setSingleShot(true);
    QObject::connect(outcome->timer, &QTimer::timeout, outcome->timer,
                     [outcome] { outcome->settle(); });
    outcome->timer->start(wait);
    [](QPointer<AuthClient> auth, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        const AuthClient::Standing standing = co_await auth->verifySession();
        outcome->standing = standing;
        outcome->settle();
    }(&auth, outcome);
    const QFuture<void> settled = outcome->settled.future();
    co_await settled;
    co_return outcome->standing;
}
} // namespace

AuthViewModel::AuthViewModel(AuthClient* auth, PromptHistoryStore* history,
                             AppleIdentityProvider* apple, RandomSource random, QObject* parent)
    : QObject(parent)
    , auth_(auth)
    , history_(history)
    , apple_(apple)
    , random_(std::move(random))
{
    if (auth_)
        connect(auth_, &AuthClient::sessionEnded, this, &AuthViewModel::followServerEndedSession);
    QTimer::singleShot(0, this, [this] { checkSession(); });
}

AuthViewModel* AuthViewModel::create(QObject* parent)
{
    AppleIdentityProvider* apple = &BrowserAppleIdentityProvider::shared();
    if (!AppConfig::current().hasBackend())
        return new AuthViewModel(nullptr, nullptr, apple, secureRandomBytes, parent);
    auto* model =
        new AuthViewModel(&SupabaseManager::shared().client().auth(), &PromptHistoryStore::shared(),
                          apple, secureRandomBytes, parent);
    model->setAccountRemoval(
        {&SupabaseManager::shared().client(), &Settings::shared(), &ConversationStore::shared()});
    return model;
}

AuthClient& AuthViewModel::requireAuth() const
{
    if (!auth_)
        throw Error(Error::Kind::Config,
                    QStringLiteral("No backend is configured: set ZERED_SUPABASE_URL and "
                                   "ZERED_SUPABASE_ANON_KEY (README, Configuration)."));
    return *auth_;
}

QCoro::Task<void> AuthViewModel::loadHistory(QUuid userId)
{
    if (history_)
        co_await history_->load(userId);
}

quint64 AuthViewModel::beginOperation()
{
    setLoading(true);
    setErrorMessage(std::nullopt);
    return busyGeneration_;
}

void AuthViewModel::endBusy(quint64 operation)
{
    if (operation == busyGeneration_)
        setLoading(false);
}

QCoro::Task<void> AuthViewModel::endOperation(std::optional<QUuid> signedIn, quint64 operation)
{
    QPointer<AuthViewModel> self(this);
    if (signedIn) {
        setAuthenticatedUserId(*signedIn);
        setAuthenticated(true);
        // A slow history read can outlast the user: once they have signed out, its end no
        // longer ends the busy state of whatever the sign-in screen started since.
        co_await loadHistory(*signedIn);
        if (!self)
            co_return;
    }
    endBusy(operation);
}

void AuthViewModel::clearHistory()
{
    if (!history_)
        return;
    history_->setCurrentUserId(std::nullopt);
    history_->setHistory({});
}

void AuthViewModel::followEndedSession()
{
    if (auth_ && auth_->currentSession())
        return;
    setAuthenticated(false);
    setAuthenticatedUserId(std::nullopt);
}

void AuthViewModel::followServerEndedSession()
{
    // Only the loss of the session held now counts (the start's own check tells its outcome
    // itself).
    if (!isAuthenticated_ || (auth_ && auth_->currentSession()))
        return;
    ++busyGeneration_;
    setLoading(false);
    clearHistory();
    // Set first: the sign-in screen that comes shows it from its first frame.
    setErrorMessage(sessionEndedMessage);
    setAuthenticated(false);
    setAuthenticatedUserId(std::nullopt);
}

QCoro::Task<void> AuthViewModel::checkSession()
{
    QPointer<AuthViewModel> self(this);
    std::optional<QUuid> found;
    bool ended = false;
    if (auth_) {
        // The stored session is only as good as the server says: one it has ended (a sign-out
        // carried out late, or made elsewhere) ends here too. A server that cannot be reached
        // leaves it as it is (an offline start stays signed in); one slow to say is not waited
        // for past startCheckWait_, and its word, when it comes, is followed (sessionEnded).
        const std::optional<AuthClient::Standing> standing =
            co_await standingWithin(*auth_, startCheckWait_);
        if (!self)
            co_return;
        ended = standing == AuthClient::Standing::Ended;
        if (const std::optional<Session>& session = auth_->currentSession(); session && !ended)
            found = session->user.id;
    }
    if (!found) {
        if (ended)
            setErrorMessage(sessionEndedMessage);
        setAuthenticated(false);
        setAuthenticatedUserId(std::nullopt);
        setCheckingSession(false);
        co_return;
    }
    setAuthenticated(true);
    setAuthenticatedUserId(*found);
    // The window comes as soon as the session is known: the history loads behind it (the
    // dashboard tells it is loading), however slow its read, and the other reads need not wait.
    loadHistory(*found);
    if (self)
        setCheckingSession(false);
}

QCoro::Task<std::optional<QUuid>> AuthViewModel::currentUserId()
{
    if (!auth_)
        co_return std::nullopt;
    try {
        const Session session = co_await auth_->session();
        co_return QUuid(session.user.id);
    } catch (const Error&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> AuthViewModel::currentUserEmail()
{
    if (!auth_)
        co_return std::nullopt;
    try {
        const Session session = co_await auth_->session();
        co_return std::optional<QString>(session.user.email);
    } catch (const Error&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> AuthViewModel::signUp(QString email, QString password)
{
    QPointer<AuthViewModel> self(this);
    // One sign-in at a time: the browser's answer would otherwise sign in over this one.
    cancelAppleSignIn();
    const quint64 operation = beginOperation();
    std::optional<QUuid> signedIn;
    try {
        const AuthResponse response = co_await requireAuth().signUp(email, password);
        if (!self)
            co_return;
        if (response.session)
            signedIn = response.session->user.id;
        else
            setErrorMessage(confirmEmailMessage);
    } catch (const Error& error) {
        if (!self)
            co_return;
        setErrorMessage(error.description());
    }
    co_await endOperation(signedIn, operation);
}

QCoro::Task<void> AuthViewModel::signIn(QString email, QString password)
{
    QPointer<AuthViewModel> self(this);
    cancelAppleSignIn();
    const quint64 operation = beginOperation();
    std::optional<QUuid> signedIn;
    try {
        const Session session = co_await requireAuth().signIn(email, password);
        signedIn = session.user.id;
    } catch (const Error& error) {
        if (!self)
            co_return;
        setErrorMessage(error.description());
    }
    if (!self)
        co_return;
    co_await endOperation(signedIn, operation);
}

QCoro::Task<std::pair<QString, QString>> AuthViewModel::performAppleSignIn()
{
    const QString raw = randomNonceString(32, random_);
    const QString hashed = sha256Hex(raw);
    if (!apple_)
        throw Error(Error::Kind::Config, QStringLiteral("Sign in with Apple is not available."));
    const QStringList scopes{QStringLiteral("name"), QStringLiteral("email")};
    const QString token = co_await apple_->authorize(hashed, scopes);
    co_return std::pair<QString, QString>(token, raw);
}

QCoro::Task<void> AuthViewModel::signInWithApple()
{
    QPointer<AuthViewModel> self(this);
    // A flow already waiting gives way to this one (the provider ends it as a cancel).
    const quint64 flow = ++appleFlows_;
    setErrorMessage(std::nullopt);
    setWaitingForBrowser(true);
    const auto ended = [&] {
        if (!self)
            return true;
        if (flow == appleFlows_)
            return false;
        zlog(QStringLiteral("[AuthViewModel] A cancelled Sign in with Apple answered: ignored"));
        return true;
    };
    std::optional<quint64> operation;
    std::optional<QUuid> signedIn;
    QString email;
    try {
        // Checked before the browser opens: without a backend the token could not be used.
        AuthClient& auth = requireAuth();
        const std::pair<QString, QString> authorization = co_await performAppleSignIn();
        if (ended())
            co_return;
        setWaitingForBrowser(false);
        operation = beginOperation();
        const QString provider = QStringLiteral("apple");
        const Session session =
            co_await auth.signInWithIdToken(provider, authorization.first, authorization.second);
        signedIn = session.user.id;
        email = session.user.email.value_or(QString());
    } catch (const Error& error) {
        if (!self)
            co_return;
        // Ended here (cancelled or replaced): the provider's cancel is that end, not news.
        if (!operation && flow != appleFlows_) {
            if (error.kind() != Error::Kind::Cancelled)
                ended();
            co_return;
        }
        setWaitingForBrowser(false);
        // A cancel (the user's, or a newer flow's) shows nothing.
        if (error.kind() != Error::Kind::Cancelled) {
            setErrorMessage(appleFailureMessage);
            zlog(QStringLiteral("[AuthViewModel] Apple Sign-In error: ") + error.description());
        }
    }
    if (!self || !operation)
        co_return;
    co_await endOperation(signedIn, *operation);
    // Whoever answers the browser's page decides the account: the window says which it is.
    if (self && signedIn && authenticatedUserId_ == signedIn) {
        appleSignInEmail_ = email;
        Q_EMIT appleSignInEmailChanged();
    }
}

void AuthViewModel::cancelAppleSignIn()
{
    if (!isWaitingForBrowser_)
        return;
    ++appleFlows_;
    setWaitingForBrowser(false);
    if (apple_)
        apple_->cancel();
}

QCoro::Task<void> AuthViewModel::signOut()
{
    QPointer<AuthViewModel> self(this);
    // The sign-in screen that follows must take the next Login at once: whatever was still busy
    // (the history read of the sign-in that brought this user) worked for a user who is leaving.
    ++busyGeneration_;
    setLoading(false);
    // A failure the leaving user met (a refused deletion, a reset e-mail not sent) is theirs: the
    // sign-in screen that follows shows only what the sign-out itself runs into.
    setErrorMessage(std::nullopt);
    clearHistory();
    // Returns once the local session has ended: the sign-in screen never waits for the server.
    try {
        co_await requireAuth().signOut(SignOutScope::Global);
    } catch (const Error& error) {
        if (!self)
            co_return;
        setErrorMessage(error.description());
    }
    if (self)
        followEndedSession();
}

QCoro::Task<bool> AuthViewModel::resetPassword(QString email)
{
    QPointer<AuthViewModel> self(this);
    const quint64 operation = beginOperation();
    const SignInTicket asked = signInTicket();
    bool sent = false;
    try {
        co_await requireAuth().resetPasswordForEmail(email);
        sent = true;
    } catch (const Error& error) {
        if (!self)
            co_return false;
        // The failure is told on the screen it was asked from, not on the next user's.
        if (holds(asked, QStringLiteral("AuthViewModel"),
                  QStringLiteral("A reset e-mail's failure")))
            setErrorMessage(error.description());
    }
    if (self)
        endBusy(operation);
    co_return sent;
}

QCoro::Task<bool> AuthViewModel::deleteAccount()
{
    QPointer<AuthViewModel> self(this);
    const quint64 operation = beginOperation();
    const SignInTicket asked = signInTicket();
    const std::optional<QUuid> userId = asked.user;
    const AccountRemoval removal = removal_;
    const QString where = QStringLiteral("AuthViewModel");
    try {
        if (!removal.db || !userId)
            throw Error(Error::Kind::Config,
                        QStringLiteral("Account deletion needs a signed-in user and a backend."));
        requireAuth();
        // The backend removes the user, their rows and their stored files in one call.
        QCoro::Task<QJsonValue> deletion = removal.db->rpc(QStringLiteral("delete_own_account"));
        co_await std::move(deletion);
    } catch (const Error& error) {
        if (!self)
            co_return false;
        if (holds(asked, where, QStringLiteral("An account deletion's refusal")))
            setErrorMessage(error.description());
        endBusy(operation);
        co_return false;
    }
    // The user is gone from the server whoever is here now; what this machine kept of them
    // goes too. Nobody else's is touched: the keys are the deleted user's own.
    const auto removeTraces = [&removal, &userId] {
        if (removal.settings)
            removal.settings->remove(onboardingFlagKey(*userId));
        if (removal.conversations)
            QDir(removal.conversations->folderFor(*userId)).removeRecursively();
    };
    if (!self) {
        removeTraces();
        co_return true;
    }
    // Signed out meanwhile (and maybe somebody else signed in): their session is not this
    // user's to end, nor their history to clear.
    if (!holds(asked, where, QStringLiteral("An account deletion"))) {
        removeTraces();
        endBusy(operation);
        co_return true;
    }
    clearHistory();
    // The user is gone: only the local session is waited for. The server, which may refuse to
    // end a session it no longer knows, is told meanwhile.
    try {
        co_await requireAuth().signOut(SignOutScope::Global);
    } catch (const Error&) {
    }
    removeTraces();
    if (!self)
        co_return true;
    followEndedSession();
    endBusy(operation);
    co_return true;
}

void AuthViewModel::setAuthenticated(bool value)
{
    if (isAuthenticated_ == value)
        return;
    isAuthenticated_ = value;
    Q_EMIT isAuthenticatedChanged(value);
}

void AuthViewModel::setLoading(bool value)
{
    if (isLoading_ == value)
        return;
    isLoading_ = value;
    Q_EMIT isLoadingChanged(value);
}

void AuthViewModel::setErrorMessage(std::optional<QString> value)
{
    if (errorMessage_ == value)
        return;
    errorMessage_ = std::move(value);
    Q_EMIT errorMessageChanged();
}

void AuthViewModel::setCheckingSession(bool value)
{
    if (isCheckingSession_ == value)
        return;
    isCheckingSession_ = value;
    Q_EMIT isCheckingSessionChanged(value);
}

void AuthViewModel::setWaitingForBrowser(bool value)
{
    if (isWaitingForBrowser_ == value)
        return;
    isWaitingForBrowser_ = value;
    Q_EMIT isWaitingForBrowserChanged(value);
}

void AuthViewModel::setAuthenticatedUserId(std::optional<QUuid> value)
{
    if (authenticatedUserId_ == value)
        return;
    authenticatedUserId_ = value;
    ++signIns_;
    if (appleSignInEmail_) {
        appleSignInEmail_.reset();
        Q_EMIT appleSignInEmailChanged();
    }
    Q_EMIT authenticatedUserIdChanged(value);
}

} // namespace zered
