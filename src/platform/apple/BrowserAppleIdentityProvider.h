#pragma once

#include "platform/SecureRandom.h"
#include "platform/apple/AppleIdentityProvider.h"

#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class QUrlQuery;

namespace zered {

class Error;

// Sign in with Apple through the user's browser. Each authorization listens on 127.0.0.1 (a
// free port), opens Apple's authorization page with that address as redirect_uri, response_type
// "code id_token", response_mode "form_post", the scopes, the hashed nonce and a random state,
// and takes the one callback that brings the same state back (form post or query). The browser
// is told "You can return to Zered" and our window comes forward.
//
// The state and the nonce's hash never appear on a command line, where any local user could
// read them and answer in our place: the browser is handed a page readable by this user alone
// (in the runtime folder) that forwards to Apple, and the page is removed when the flow ends.
// Any process of the machine can reach the listener: it reads a bounded head and body
// (CallbackRequestReader), refuses anything else at once, takes a bounded number of connections
// (at the cap a newcomer takes the place of the oldest one that has not sent a whole head) and
// drops those that have not sent their request in time.
//
// Apple's "user_cancelled_authorize", cancel(), a newer authorization, and five minutes without an
// answer (the tab was closed) are cancels.
class BrowserAppleIdentityProvider final : public QObject, public AppleIdentityProvider
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    struct Options
    {
        QString clientId;  // ZERED_APPLE_CLIENT_ID
        QUrl authorizeUrl; // ZERED_APPLE_AUTHORIZE_URL
        QUrl redirectUrl;  // ZERED_APPLE_REDIRECT_URL; empty: the loopback listener
        UrlOpener openUrl; // empty: the desktop's browser
        std::function<void()> bringToFront; // empty: the application's main window
        RandomSource random = secureRandomBytes;
        std::chrono::milliseconds timeout = std::chrono::minutes(5);
        QString pageFolder; // empty: the user's runtime folder
        // Open at once; past it, when every place holds a whole head, newcomers are answered 503.
        int maxConnections = 16;
        // A connection has this long to send its request and take the answer.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
    };

    explicit BrowserAppleIdentityProvider(Options options, QObject* parent = nullptr);
    ~BrowserAppleIdentityProvider() override;

    // Configured from AppConfig::current().
    static BrowserAppleIdentityProvider& shared();

    QCoro::Task<QString> authorize(QString hashedNonce, QStringList scopes) override;
    // The loopback listener closes at once: a browser that answers later reaches nobody.
    void cancel() override;

    // Where the running authorization waits for its callback; empty when none runs.
    QUrl callbackUrl() const;
    // All the bytes the listeners have taken from their peers, whatever those sent.
    qint64 bytesRead() const { return bytesRead_; }

private:
    struct Flow;
    // Ends the flow once: with the token, or with the error.
    void finish(Flow* flow, const QString* token, const Error* error);
    void acceptConnections(Flow* flow);
    void readRequest(Flow* flow, QTcpSocket* socket);
    // The status and page to answer a complete request with.
    std::pair<int, QByteArray> handleCallback(Flow* flow, const QUrlQuery& parameters);

    Options options_;
    std::unique_ptr<Flow> flow_;                // the authorization waiting for its callback
    std::vector<std::unique_ptr<Flow>> ending_; // finished, their servers still answering
    qint64 bytesRead_ = 0;
};

} // namespace zered
