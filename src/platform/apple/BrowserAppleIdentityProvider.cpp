#include "platform/apple/BrowserAppleIdentityProvider.h"

#include "model/Error.h"
#include "platform/AppConfig.h"

#include "platform/apple/CallbackRequestReader.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
               "<body style=\"font-family:sans-serif;max-width:28em;margin:4em auto;"
               "text-align:center\"><h1>%1</h1><p>%2</p></body></html>")
        .arg(title, text)
        .toUtf8();
}

// Writes the answer and closes once it is out; nothing more is read from the peer.
void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
            const QByteArray& extraHeaders = {})
{
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\n"
                  "Content-Type: text/html; charset=utf-8\r\n"
                  "Content-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\n"
                  "Cache-Control: no-store\r\n"
                  "Connection: close\r\n" +
                  extraHeaders + "\r\n" + body);
    socket->disconnectFromHost();
}

// A folder of this user's alone: theirs, and nobody else may enter it.
bool isPrivateFolder(const QString& folder)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// The page the browser is handed instead of the authorization URL: created afresh, readable by
// this user alone, it sends the browser on to the URL.
QString writeForwardingPage(const QString& folder, const QByteArray& name, const QUrl& target)
{
    if (folder.isEmpty() || !isPrivateFolder(folder))
        return {};
    const QString path =
        QDir(folder).filePath(QString::fromLatin1("zered-apple-sign-in-" + name + ".html"));
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return {};
    const QString escaped = target.toString(QUrl::FullyEncoded).toHtmlEscaped();
    const QByteArray html =
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\">"
            "<meta name=\"referrer\" content=\"no-referrer\">"
            "<meta http-equiv=\"refresh\" content=\"0;url=%1\">"
            "<title>Sign in with Apple</title></head>"
            "<body><p><a href=\"%1\">Continue to Sign in with Apple</a></p></body></html>")
            .arg(escaped)
            .toUtf8();
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (qsizetype done = 0; written && done < html.size();) {
        const ssize_t n = ::write(fd, html.constData() + done, size_t(html.size() - done));
        written = n > 0;
        done += written ? n : 0;
    }
    ::close(fd);
    if (!written) {
        QFile::remove(path);
        return {};
    }
    return path;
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
    ~Flow()
    {
        // Its connections go with the listener: none of them reports back to a flow half gone.
        for (QTcpSocket* socket : listener.findChildren<QTcpSocket*>())
            socket->disconnect();
        removePage();
    }
    void removePage()
    {
        if (!pagePath.isEmpty())
            QFile::remove(pagePath);
        pagePath.clear();
    }

    struct Peer
    {
        QPointer<QTcpSocket> socket;
        std::shared_ptr<CallbackRequestReader> reader;
    };

    QString state;
    QPromise<QString> promise;
    QTcpServer listener; // parent of its connections
    QTimer timeout;
    QString pagePath;        // the forwarding page handed to the browser
    std::vector<Peer> peers; // the connections open now, oldest first
    bool finished = false;
};

BrowserAppleIdentityProvider::BrowserAppleIdentityProvider(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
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
    if (!flow_ || !flow_->listener.isListening())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(flow_->listener.serverPort());
    url.setPath(QLatin1String(kCallbackPath));
    return url;
}

QCoro::Task<QString> BrowserAppleIdentityProvider::authorize(QString hashedNonce,
                                                             QStringList scopes)
{
    QStringList missing;
    if (options_.clientId.isEmpty())
        missing << QStringLiteral("ZERED_APPLE_CLIENT_ID");
    if (!options_.authorizeUrl.isValid() || options_.authorizeUrl.isRelative())
        missing << QStringLiteral("ZERED_APPLE_AUTHORIZE_URL");
    if (!missing.isEmpty())
        throw Error(
            Error::Kind::Config,
            QStringLiteral("Sign in with Apple is not configured: set %1 (README, Configuration).")
                .arg(missing.join(QStringLiteral(" and "))));

    // One caller waits at a time: the earlier one hears that it was cancelled.
    if (flow_) {
        const Error replaced =
            cancelled(QStringLiteral("A newer Sign in with Apple took this one's place."));
        finish(flow_.get(), nullptr, &replaced);
    }

    const std::optional<QByteArray> stateBytes = options_.random(32);
    if (!stateBytes || stateBytes->size() != 32)
        throw Error(Error::Kind::Other, QStringLiteral("No random bytes for the sign-in state."));

    auto flow = std::make_unique<Flow>();
    Flow* f = flow.get();
    f->state = QString::fromLatin1(stateBytes->toHex());
    if (!f->listener.listen(QHostAddress::LocalHost, 0))
        throw Error(Error::Kind::Network,
                    QStringLiteral("Sign in with Apple cannot listen on 127.0.0.1: %1")
                        .arg(f->listener.errorString()));
    connect(&f->listener, &QTcpServer::newConnection, this, [this, f] { acceptConnections(f); });
    f->promise.start();
    f->timeout.setSingleShot(true);
    f->timeout.setInterval(options_.timeout);
    connect(&f->timeout, &QTimer::timeout, this, [this, f] {
        const Error expired =
            cancelled(QStringLiteral("Sign in with Apple got no answer in time."));
        finish(f, nullptr, &expired);
    });
    const QFuture<QString> answered = f->promise.future();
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
    const QString folder = options_.pageFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                               : options_.pageFolder;
    const std::optional<QByteArray> name = options_.random(16);
    f->pagePath = name ? writeForwardingPage(folder, name->toHex(), url) : QString();
    if (f->pagePath.isEmpty()) {
        const Error noPage(
            Error::Kind::Other,
            QStringLiteral("Sign in with Apple could not write its page to a private folder (%1).")
                .arg(folder));
        finish(f, nullptr, &noPage);
    } else if (!options_.openUrl(QUrl::fromLocalFile(f->pagePath))) {
        const Error noBrowser(Error::Kind::Other,
                              QStringLiteral("No browser could be opened for Sign in with Apple."));
        finish(f, nullptr, &noBrowser);
    }
    co_return co_await answered;
}

void BrowserAppleIdentityProvider::cancel()
{
    if (!flow_)
        return;
    const Error cancelledHere = cancelled(QStringLiteral("Sign in with Apple was cancelled."));
    finish(flow_.get(), nullptr, &cancelledHere);
}

void BrowserAppleIdentityProvider::acceptConnections(Flow* flow)
{
    while (QTcpSocket* socket = flow->listener.nextPendingConnection()) {
        // Qt holds no more of a peer's bytes than the reader may take next.
        socket->setReadBufferSize(CallbackRequestReader::kMaxHeadBytes);
        if (int(flow->peers.size()) >= options_.maxConnections) {
            // A browser sends its whole request at once: the oldest place held without a whole
            // head is given to the newcomer, so peers that connect and hold cannot keep the
            // browser's callback out.
            const auto idle =
                std::find_if(flow->peers.begin(), flow->peers.end(), [](const Flow::Peer& p) {
                    return p.reader->status() == CallbackRequestReader::Status::NeedMore &&
                           !p.reader->headRead();
                });
            if (idle == flow->peers.end()) {
                connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
                answer(socket, 503, "Service Unavailable",
                       page(QStringLiteral("Zered"),
                            QStringLiteral("Too many connections; try again.")));
                continue;
            }
            const QPointer<QTcpSocket> oldest = idle->socket;
            flow->peers.erase(idle);
            if (oldest)
                oldest->abort();
        }
        auto reader = std::make_shared<CallbackRequestReader>(QByteArray(kCallbackPath));
        flow->peers.push_back({socket, reader});
        // A peer gets a bounded time to send its request and take the answer, idle or not.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QAbstractSocket::abort);
        deadline->start(options_.requestTimeout);
        connect(socket, &QIODevice::readyRead, socket, [this, flow, socket, reader] {
            while (reader->status() == CallbackRequestReader::Status::NeedMore &&
                   socket->bytesAvailable() > 0) {
                const QByteArray bytes =
                    socket->read(std::min<qint64>(reader->wanted(), socket->bytesAvailable()));
                bytesRead_ += bytes.size();
                reader->feed(bytes);
            }
            switch (reader->status()) {
            case CallbackRequestReader::Status::NeedMore:
                return;
            case CallbackRequestReader::Status::Refused:
                answer(socket, reader->refusalStatus(), reader->refusalReason(),
                       page(QStringLiteral("Zered"),
                            QStringLiteral("Zered cannot take this request.")),
                       reader->refusalStatus() == 405 ? QByteArray("Allow: GET, POST\r\n")
                                                      : QByteArray());
                return;
            case CallbackRequestReader::Status::Complete: {
                const auto [status, body] = handleCallback(flow, reader->parameters());
                answer(socket, status, status == 200 ? QByteArray("OK") : QByteArray("Bad Request"),
                       body);
                return;
            }
            }
        });
        connect(socket, &QAbstractSocket::disconnected, socket, [flow, socket] {
            std::erase_if(flow->peers,
                          [socket](const Flow::Peer& p) { return p.socket == socket; });
            socket->deleteLater();
        });
    }
}

std::pair<int, QByteArray> BrowserAppleIdentityProvider::handleCallback(Flow* flow,
                                                                        const QUrlQuery& parameters)
{
    // Anything without this flow's state is not the answer to our request.
    const QString state = parameters.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (flow->finished || state.isEmpty() || state != flow->state) {
        return {400,
                page(QStringLiteral("Zered"),
                     QStringLiteral("This sign-in answer is not the one Zered is waiting for."))};
    }

    const QString error = parameters.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString token = parameters.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    if (error == cancelledByApple()) {
        const Error e = cancelled(QStringLiteral("The user cancelled Sign in with Apple."));
        finish(flow, nullptr, &e);
    } else if (!error.isEmpty()) {
        const Error e(Error::Kind::Auth, QStringLiteral("Apple answered \"%1\".").arg(error), 0,
                      error);
        finish(flow, nullptr, &e);
    } else if (token.isEmpty()) {
        const Error e(Error::Kind::Auth,
                      QStringLiteral("Unable to retrieve identity token from Apple."));
        finish(flow, nullptr, &e);
    } else {
        finish(flow, &token, nullptr);
    }
    options_.bringToFront();
    return {200, page(QStringLiteral("You can return to Zered"),
                      QStringLiteral("You can close this tab."))};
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
    // No further callbacks: the port closes now. The connections (and this flow, which they
    // refer to) go once the answer to the browser is written.
    flow->listener.close();
    flow->removePage();
    if (flow_.get() == flow)
        ending_.push_back(std::move(flow_));
    QTimer::singleShot(kServerLingerMs, this, [this, flow] {
        std::erase_if(ending_, [flow](const std::unique_ptr<Flow>& f) { return f.get() == flow; });
    });
}

} // namespace zered
