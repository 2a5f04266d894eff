#pragma once

#include "platform/SecureRandom.h"
#include "platform/apple/AppleIdentityProvider.h"

#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QHttpServerRequest;
class QHttpServerResponse;

namespace zered {

class Error;

// Sign in with Apple through the user's browser. Each authorization listens on 127.0.0.1 (a
// free port), opens Apple's authorization page with that address as redirect_uri, response_type
// "code id_token", response_mode "form_post", the scopes, the hashed nonce and a random state,
// and takes the one callback that brings the same state back (form post or query). The browser
// is told "You can return to Zered" and our window comes forward.
//
// Apple's "user_cancelled_authorize", a newer authorization, and five minutes without an answer
// (the tab was closed) are cancels.
class BrowserAppleIdentityProvider final : public QObject, public AppleIdentityProvider
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    struct Options
    {
        QString clientId;              // ZERED_APPLE_CLIENT_ID
        QUrl authorizeUrl;             // ZERED_APPLE_AUTHORIZE_URL
        QUrl redirectUrl;              // ZERED_APPLE_REDIRECT_URL; empty: the loopback listener
        UrlOpener openUrl;             // empty: the desktop's browser
        std::function<void()> bringToFront;  // empty: the application's main window
        RandomSource random = secureRandomBytes;
        std::chrono::milliseconds timeout = std::chrono::minutes(5);
    };

    explicit BrowserAppleIdentityProvider(Options options, QObject* parent = nullptr);
    ~BrowserAppleIdentityProvider() override;

    // Configured from AppConfig::current().
    static BrowserAppleIdentityProvider& shared();

    QCoro::Task<QString> authorize(QString hashedNonce, QStringList scopes) override;

    // Where the running authorization waits for its callback; empty when none runs.
    QUrl callbackUrl() const;

private:
    struct Flow;
    // Ends the flow once: with the token, or with the error.
    void finish(Flow* flow, const QString* token, const Error* error);
    QHttpServerResponse handleCallback(Flow* flow, const QHttpServerRequest& request);

    Options options_;
    std::unique_ptr<Flow> flow_;                 // the authorization waiting for its callback
    std::vector<std::unique_ptr<Flow>> ending_;  // finished, their servers still answering
};

} // namespace zered
