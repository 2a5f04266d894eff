#pragma once

#include "mainwindow/AccountSession.h"
#include "platform/SecureRandom.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <chrono>
#include <optional>
#include <utility>

namespace zered {

class AppleIdentityProvider;
class AuthClient;
class ConversationStore;
class PromptHistoryStore;
class Settings;
class SupabaseClient;

// The one sign-in model of the window: checks the stored session at start-up, signs up and in
// (e-mail and password, or Sign in with Apple), sends password-reset e-mails and signs out. What
// it publishes drives the root view's routes and the sign-in screen's busy and error display.
// Whenever a user becomes signed in, that user's prompt history is loaded; signing out clears it.
// It also deletes the signed-in user's account.
//
// No operation throws: failures end in errorMessage or in the returned value.
class AuthViewModel : public QObject, public AccountSession
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isCheckingSession READ isCheckingSession NOTIFY isCheckingSessionChanged)
    Q_PROPERTY(bool isWaitingForBrowser READ isWaitingForBrowser NOTIFY isWaitingForBrowserChanged)
public:
    static inline const QString appleFailureMessage =
        QStringLiteral("Sign in with Apple failed. Please try again.");
    // A sign-up whose address still has to be confirmed signs nobody in.
    static inline const QString confirmEmailMessage =
        QStringLiteral("Check your e-mail to confirm your account, then log in.");
    // The server has ended the session (a sign-out carried out late, or made elsewhere).
    static inline const QString sessionEndedMessage =
        QStringLiteral("Your session has ended. Please sign in again.");
    // How long the start waits for the server to say whether the stored session stands; without
    // a word by then, the session is taken as it is, and a late word is followed all the same.
    static constexpr std::chrono::milliseconds defaultStartCheckWait{5000};

    // `auth` and `history` are null when no backend is configured: the session check then ends
    // signed out and every operation reports that the backend settings are missing. `apple` may be
    // null too (no Sign in with Apple). The session check starts once the event loop runs.
    AuthViewModel(AuthClient* auth, PromptHistoryStore* history, AppleIdentityProvider* apple,
                  RandomSource random = secureRandomBytes, QObject* parent = nullptr);
    // Wired to the shared backend client, the shared history store and the browser provider;
    // without a configured backend, to none of the backend (the client is not created).
    static AuthViewModel* create(QObject* parent = nullptr);

    // What deleting an account removes besides the session.
    struct AccountRemoval
    {
        SupabaseClient* db = nullptr;               // runs "delete_own_account" on the backend
        Settings* settings = nullptr;               // holds the user's onboarding flag
        ConversationStore* conversations = nullptr; // holds the user's conversation files
    };
    // Without a backend client deleteAccount() fails and changes nothing.
    void setAccountRemoval(const AccountRemoval& removal) { removal_ = removal; }
    // Set before the event loop runs (the session check starts then).
    void setStartCheckWait(std::chrono::milliseconds wait) { startCheckWait_ = wait; }

    bool isAuthenticated() const { return isAuthenticated_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const override { return errorMessage_; }
    bool isCheckingSession() const { return isCheckingSession_; }
    // A Sign in with Apple waits for the user's browser. Meanwhile the screen stays usable:
    // cancelAppleSignIn() ends the wait, and an e-mail sign-in or sign-up ends it too.
    bool isWaitingForBrowser() const { return isWaitingForBrowser_; }
    // The window's sign-in now: changes with every sign-in and sign-out.
    SignInTicket signInTicket() const override { return {authenticatedUserId_, signIns_}; }
    const std::optional<QUuid>& authenticatedUserId() const { return authenticatedUserId_; }
    // The e-mail of the account the last Sign in with Apple signed into (empty when Apple shared
    // none); nothing once the signed-in user changes.
    const std::optional<QString>& appleSignInEmail() const { return appleSignInEmail_; }

    QCoro::Task<void> checkSession();
    // The current session's user id, or nothing; writes no state and logs nothing.
    QCoro::Task<std::optional<QUuid>> currentUserId();
    QCoro::Task<std::optional<QString>> currentUserEmail() override;
    QCoro::Task<void> signUp(QString email, QString password);
    QCoro::Task<void> signIn(QString email, QString password);
    // Waits for the browser (isWaitingForBrowser), then signs in with Apple's token (isLoading).
    QCoro::Task<void> signInWithApple();
    // Ends the Sign in with Apple that waits for the browser, at once and without a word: the
    // browser's answer, should one still come, is not taken.
    void cancelAppleSignIn();
    // (identity token, raw nonce) of one Apple authorization.
    QCoro::Task<std::pair<QString, QString>> performAppleSignIn();
    QCoro::Task<void> signOut() override;
    QCoro::Task<bool> resetPassword(QString email) override;
    // Asks the backend to delete the signed-in user with all their rows and stored files. Once it
    // has: the history is emptied and forgets its user, the session ends (globally), and the
    // user's onboarding flag and conversation files on this machine are removed; answers true.
    // When the backend refuses, errorMessage says why, nothing else changes, and it answers false.
    // An answer that comes after the user left touches nobody's session, screen or listener; a
    // deletion carried out then still removes the deleted user's traces on this machine.
    QCoro::Task<bool> deleteAccount() override;

Q_SIGNALS:
    void isAuthenticatedChanged(bool authenticated);
    void isLoadingChanged(bool loading);
    void errorMessageChanged();
    void isCheckingSessionChanged(bool checking);
    void isWaitingForBrowserChanged(bool waiting);
    void authenticatedUserIdChanged(std::optional<QUuid> userId);
    void appleSignInEmailChanged();

private:
    AuthClient& requireAuth() const;
    QCoro::Task<void> loadHistory(QUuid userId);
    // The start of a busy operation; what it returns ends that busy state, unless a sign-out
    // ended it first.
    quint64 beginOperation();
    void endBusy(quint64 operation);
    // The end of a busy operation: a user it signed in is published (id first) and their history
    // loaded before the busy state ends.
    QCoro::Task<void> endOperation(std::optional<QUuid> signedIn, quint64 operation);
    void clearHistory();
    // The client ends its local session even when the server cannot be told; whatever the
    // outcome, nobody is signed in here once it holds no session.
    void followEndedSession();
    // The server ended the session of the signed-in user: the sign-in screen, saying so.
    void followServerEndedSession();

    void setAuthenticated(bool value);
    void setLoading(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setCheckingSession(bool value);
    void setWaitingForBrowser(bool value);
    void setAuthenticatedUserId(std::optional<QUuid> value);

    AuthClient* auth_;
    PromptHistoryStore* history_;
    AppleIdentityProvider* apple_;
    RandomSource random_;
    AccountRemoval removal_;

    bool isAuthenticated_ = false;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    bool isCheckingSession_ = true;
    bool isWaitingForBrowser_ = false;
    // Bumped by every change of the signed-in user (signInTicket()).
    quint64 signIns_ = 0;
    // Bumped by every Sign in with Apple and by its cancel: a flow that no longer matches it
    // was cancelled or replaced.
    quint64 appleFlows_ = 0;
    std::optional<QUuid> authenticatedUserId_;
    std::optional<QString> appleSignInEmail_;
    // Bumped by a sign-out: the operations begun before it no longer hold the busy state.
    quint64 busyGeneration_ = 0;
    std::chrono::milliseconds startCheckWait_ = defaultStartCheckWait;
};

} // namespace zered
