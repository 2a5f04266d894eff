#include "platform/apple/BrowserAppleIdentityProvider.h"

#include "model/Error.h"
#include "platform/AppConfig.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFuture>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QPromise>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>
#include <QCoro/QCoroFuture>

namespace zered {

namespace {
constexpr auto kCallbackPath = "/callback";
// The browser's answer is written before the listener goes; a late keep-alive request meets a
// closed port.
constexpr int kServerLingerMs = 3000;

const QString& cancelledByApple()
{
    static const QString code = QStringLiteral("user_cancelled_authorize");
    return code;
}

Error cancelled(const QString& why)
{
    return Error(Error::Kind::Cancelled, why, 0, QStringLiteral("1001"));
}

QByteArray page(const QString& title, const QString& text)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family:sans-serif;max-width:28em;margin:4em auto;"
                          "text-align:center\"><h1>%1</h1><p>%2</p></body></html>")
        .arg(title, text)
        .toUtf8();
}

// Form posts carry application/x-www-form-urlencoded: '+' stands for a space there.
QUrlQuery formParameters(const QByteArray& body)
{
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromLatin1(text));
}

void raiseMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowType() == Qt::Window && w->isVisible()) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
            return;
        }
    }
}
} // namespace

struct BrowserAppleIdentityProvider::Flow
{
    QString state;
    QPromise<QString> promise;
    QTcpServer* listener = nullptr;  // owned by the HTTP server
    QHttpServer* server = nullptr;
    QTimer timeout;
    bool finished = false;
};

BrowserAppleIdentityProvider::BrowserAppleIdentityProvider(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    if (!options_.openUrl)
        options_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!options_.bringToFront)
        options_.bringToFront = raiseMainWindow;
    if (!options_.random)
        options_.random = secureRandomBytes;
}

BrowserAppleIdentityProvider::~BrowserAppleIdentityProvider()
{
    if (flow_) {
        const Error gone = cancelled(QStringLiteral("Sign in with Apple was closed."));
        finish(flow_.get(), nullptr, &gone);
    }
}

BrowserAppleIdentityProvider& BrowserAppleIdentityProvider::shared()
{
    static BrowserAppleIdentityProvider* instance = [] {
        const AppConfig& config = AppConfig::current();
        Options options;
        options.clientId = config.appleClientId;
        options.authorizeUrl = QUrl(config.appleAuthorizeUrl);
        options.redirectUrl = QUrl(config.appleRedirectUrl);
        return new BrowserAppleIdentityProvider(std::move(options));
    }();
    return *instance;
}

QUrl BrowserAppleIdentityProvider::callbackUrl() const
{
    if (!flow_ || !flow_->listener)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(flow_->listener->serverPort());
    url.setPath(QLatin1String(kCallbackPath));
    return url;
}

QCoro::Task<QString> BrowserAppleIdentityProvider::authorize(QString hashedNonce, QStringList scopes)
{
    QStringList missing;
    if (options_.clientId.isEmpty())
        missing << QStringLiteral("ZERED_APPLE_CLIENT_ID");
    if (!options_.authorizeUrl.isValid() || options_.authorizeUrl.isRelative())
        missing << QStringLiteral("ZERED_APPLE_AUTHORIZE_URL");
    if (!missing.isEmpty())
        throw Error(Error::Kind::Config,
                    QStringLiteral("Sign in with Apple is not configured: set %1 (README, Configuration).")
                        .arg(missing.join(QStringLiteral(" and "))));

    // One caller waits at a time: the earlier one hears that it was cancelled.
    if (flow_) {
        const Error replaced = cancelled(QStringLiteral("A newer Sign in with Apple took this one's place."));
        finish(flow_.get(), nullptr, &replaced);
    }

    const std::optional<QByteArray> stateBytes = options_.random(32);
    if (!stateBytes || stateBytes->size() != 32)
        throw Error(Error::Kind::Other, QStringLiteral("No random bytes for the sign-in state."));

    auto flow = std::make_unique<Flow>();
    Flow* f = flow.get();
    f->state = QString::fromLatin1(stateBytes->toHex());
    f->server = new QHttpServer(this);
    f->listener = new QTcpServer(f->server);
    if (!f->listener->listen(QHostAddress::LocalHost, 0)) {
        const QString why = f->listener->errorString();
        delete f->server;
        throw Error(Error::Kind::Network,
                    QStringLiteral("Sign in with Apple cannot listen on 127.0.0.1: %1").arg(why));
    }
    f->server->bind(f->listener);
    f->server->route(QLatin1String(kCallbackPath), [this, f](const QHttpServerRequest& request) {
        return handleCallback(f, request);
    });
    f->promise.start();
    f->timeout.setSingleShot(true);
    f->timeout.setInterval(options_.timeout);
    connect(&f->timeout, &QTimer::timeout, this, [this, f] {
        const Error expired = cancelled(QStringLiteral("Sign in with Apple got no answer in time."));
        finish(f, nullptr, &expired);
    });
    const QFuture<QString> answer = f->promise.future();
    flow_ = std::move(flow);

    QUrlQuery query(options_.authorizeUrl);
    query.addQueryItem(QStringLiteral("client_id"), options_.clientId);
    const QUrl redirect = options_.redirectUrl.isEmpty() ? callbackUrl() : options_.redirectUrl;
    query.addQueryItem(QStringLiteral("redirect_uri"), redirect.toString(QUrl::FullyEncoded));
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code id_token"));
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("form_post"));
    query.addQueryItem(QStringLiteral("scope"), scopes.join(QLatin1Char(' ')));
    query.addQueryItem(QStringLiteral("nonce"), hashedNonce);
    query.addQueryItem(QStringLiteral("state"), f->state);
    QUrl url = options_.authorizeUrl;
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);

    f->timeout.start();
    if (!options_.openUrl(url)) {
        const Error noBrowser(Error::Kind::Other,
                              QStringLiteral("No browser could be opened for Sign in with Apple."));
        finish(f, nullptr, &noBrowser);
    }
    co_return co_await answer;
}

QHttpServerResponse BrowserAppleIdentityProvider::handleCallback(Flow* flow, const QHttpServerRequest& request)
{
    const QUrlQuery parameters = request.method() == QHttpServerRequest::Method::Post
                                     ? formParameters(request.body())
                                     : QUrlQuery(request.url());
    // Anything without this flow's state is not the answer to our request.
    const QString state = parameters.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (flow->finished || state.isEmpty() || state != flow->state) {
        return QHttpServerResponse("text/html; charset=utf-8",
                                   page(QStringLiteral("Zered"),
                                        QStringLiteral("This sign-in answer is not the one Zered is waiting for.")),
                                   QHttpServerResponse::StatusCode::BadRequest);
    }

    const QString error = parameters.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString token = parameters.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    if (error == cancelledByApple()) {
        const Error e = cancelled(QStringLiteral("The user cancelled Sign in with Apple."));
        finish(flow, nullptr, &e);
    } else if (!error.isEmpty()) {
        const Error e(Error::Kind::Auth, QStringLiteral("Apple answered \"%1\".").arg(error), 0, error);
        finish(flow, nullptr, &e);
    } else if (token.isEmpty()) {
        const Error e(Error::Kind::Auth, QStringLiteral("Unable to retrieve identity token from Apple."));
        finish(flow, nullptr, &e);
    } else {
        finish(flow, &token, nullptr);
    }
    options_.bringToFront();
    return QHttpServerResponse("text/html; charset=utf-8",
                               page(QStringLiteral("You can return to Zered"),
                                    QStringLiteral("You can close this tab.")));
}

void BrowserAppleIdentityProvider::finish(Flow* flow, const QString* token, const Error* error)
{
    if (flow->finished)
        return;
    flow->finished = true;
    flow->timeout.stop();
    if (token)
        flow->promise.addResult(*token);
    else
        flow->promise.setException(std::make_exception_ptr(*error));
    flow->promise.finish();
    // No further callbacks: the port closes now. The server (and this flow, which its route
    // refers to) go once the answer to the browser is written.
    flow->listener->close();
    if (flow_.get() == flow)
        ending_.push_back(std::move(flow_));
    QTimer::singleShot(kServerLingerMs, this, [this, flow] {
        delete flow->server;
        std::erase_if(ending_, [flow](const std::unique_ptr<Flow>& f) { return f.get() == flow; });
    });
}

} // namespace zered
