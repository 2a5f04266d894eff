#pragma once

// A small blocking HTTP client for the gateway's own tests: they check the wire protocol, so
// they speak it directly rather than through the app's backend client.

#include "../../support/LocalBackendEnv.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

namespace zered::testsupport {

struct HttpResult
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [k, v] : headers) {
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        }
        return {};
    }
};

struct TestUser
{
    QString id; // lower case, as the backend returns it
    QString email;
    QString accessToken;
    QString refreshToken;
};

// One exchange over a plain connection, for what a well-behaved client library never sends.
struct RawReply
{
    int status = 0; // 0: no answer came
    QByteArray head;
    QByteArray body;
    bool closed = false; // the server closed the connection after (or instead of) answering
};

// Reads one answer, or with untilClosed everything until the server closes the connection.
inline RawReply rawExchange(const QUrl& base, const QByteArray& bytes, int waitMs = 10000,
                            bool untilClosed = false)
{
    RawReply out;
    QTcpSocket socket;
    socket.connectToHost(base.host(), quint16(base.port()));
    if (!socket.waitForConnected(waitMs))
        return out;
    socket.write(bytes);
    socket.waitForBytesWritten(waitMs);
    QByteArray data;
    QDeadlineTimer deadline(waitMs);
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            out.closed = socket.state() != QAbstractSocket::ConnectedState;
            if (out.closed)
                break;
            continue;
        }
        data += socket.readAll();
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
            out.head = data.left(headEnd);
            out.status = out.head.mid(9, 3).toInt();
            for (const QByteArray& line : out.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
        if (!untilClosed && headEnd >= 0 && data.size() - headEnd - 4 >= qMax<qint64>(0, length))
            break;
    }
    if (headEnd >= 0)
        out.body = data.mid(headEnd + 4);
    return out;
}

class GatewayClient
{
public:
    explicit GatewayClient(LocalBackendEnv env)
        : env_(std::move(env))
    {}

    const LocalBackendEnv& env() const { return env_; }

    HttpResult send(const QByteArray& method, const QString& url, const QByteArray& body = {},
                    const QList<QPair<QByteArray, QByteArray>>& headers = {}, bool withKey = true)
    {
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(30000);
        if (withKey)
            request.setRawHeader("apikey", env_.anonKey().toUtf8());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (const auto& [k, v] : headers)
            request.setRawHeader(k, v);
        QNetworkReply* reply = nam_.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return result;
    }

    // A request to /rest/v1 as the user (or with the anonymous key alone when user is null).
    HttpResult rest(const QByteArray& method, const QString& pathAndQuery, const TestUser* user,
                    const QByteArray& body = {}, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        if (user)
            headers.append({"Authorization", "Bearer " + user->accessToken.toUtf8()});
        return send(method, env_.supabaseUrl() + QStringLiteral("/rest/v1/") + pathAndQuery, body,
                    headers);
    }

    HttpResult admin(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        return send(method, env_.adminUrl() + QLatin1Char('/') + path, body,
                    {{"Authorization", "Bearer " + env_.serviceKey().toUtf8()}}, false);
    }

    // The user's next request of the method and path faulted (localbackend/gateway/Scripts.h):
    // `fault` holds "fault" ("drop" or "refuse") and, for a refusal, its "reply".
    HttpResult fault(const QString& userId, const QByteArray& method, const QString& path,
                     QJsonObject fault)
    {
        fault.insert(QStringLiteral("user_id"), userId);
        fault.insert(QStringLiteral("method"), QString::fromLatin1(method));
        fault.insert(QStringLiteral("path"), path);
        return admin("POST", QStringLiteral("faults"), json(fault));
    }

    // The link to `path` in the newest mail to the address, or empty when none came.
    QString mailedLink(const QString& email, const QString& path)
    {
        const QJsonArray mails = admin("GET", "mail").array();
        const QRegularExpression link(QStringLiteral("http\\S*") +
                                      QRegularExpression::escape(path) + QStringLiteral("\\S*"));
        for (auto i = mails.size() - 1; i >= 0; --i) {
            const QString content = mails.at(i).toObject().value("content").toString();
            if (!content.startsWith(QStringLiteral("To: ") + email + QStringLiteral("\r\n")))
                continue;
            if (const auto m = link.match(content); m.hasMatch())
                return m.captured();
        }
        return {};
    }

    // The local identity issuer's sign-in page as a browser submits it.
    HttpResult identityForm(const QString& email, const QString& password, QUrlQuery more = {})
    {
        more.addQueryItem("email", email);
        more.addQueryItem("password", QString::fromUtf8(QUrl::toPercentEncoding(password)));
        if (!more.hasQueryItem("redirect_uri"))
            more.addQueryItem("redirect_uri", "http://127.0.0.1:1/callback");
        return send("POST", env_.identityUrl(), more.toString(QUrl::FullyEncoded).toUtf8(),
                    {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    }

    // What a browser does with a confirmation link: opens its page, then submits the password
    // there. The page's answer, or the link's when it opens no page that asks for a password.
    HttpResult followIdentityLink(const QString& link, const QString& password)
    {
        const HttpResult opened = send("GET", link, {}, {}, false);
        if (opened.status != 200 || !opened.body.contains("name=\"password\""))
            return opened;
        QUrlQuery form;
        form.addQueryItem("token",
                          QUrlQuery(QUrl(link)).queryItemValue("token", QUrl::FullyDecoded));
        form.addQueryItem("password", QString::fromUtf8(QUrl::toPercentEncoding(password)));
        return send("POST", QUrl(link).resolved(QUrl("/identity/confirm")).toString(),
                    form.toString(QUrl::FullyEncoded).toUtf8(),
                    {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    }

    // What the owner of the address does once: chooses the identity's password on the issuer's
    // page, follows the link mailed for it and enters the password there.
    bool confirmIdentity(const QString& email, const QString& password)
    {
        if (identityForm(email, password).status != 200)
            return false;
        const QString link = mailedLink(email, QStringLiteral("/identity/confirm?token="));
        return !link.isEmpty() && followIdentityLink(link, password).status == 200;
    }

    static TestUser userFrom(const HttpResult& session)
    {
        const QJsonObject s = session.object();
        return TestUser{s.value("user").toObject().value("id").toString(),
                        s.value("user").toObject().value("email").toString(),
                        s.value("access_token").toString(), s.value("refresh_token").toString()};
    }

    static QString uniqueEmail(const char* tag)
    {
        return QStringLiteral("%1-%2@example.test")
            .arg(QLatin1String(tag), QUuid::createUuid().toString(QUuid::Id128).left(12));
    }

    TestUser signUp(const char* tag = "user")
    {
        const QString email = uniqueEmail(tag);
        const HttpResult r =
            send("POST", env_.supabaseUrl() + QStringLiteral("/auth/v1/signup"),
                 QJsonDocument(QJsonObject{{"email", email}, {"password", "correct horse"}})
                     .toJson(QJsonDocument::Compact));
        if (r.status != 200)
            qWarning("sign-up failed: %d %s", r.status, r.body.constData());
        return userFrom(r);
    }

    static QByteArray json(const QJsonObject& o)
    {
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

private:
    LocalBackendEnv env_;
    QNetworkAccessManager nam_;
};

} // namespace zered::testsupport

// Skips the test case when the fixture did not start a backend (e.g. run outside CTest).
#define REQUIRE_LOCAL_BACKEND(client)                                                              \
    auto loadedEnv_ = zered::testsupport::LocalBackendEnv::load();                                 \
    if (!loadedEnv_)                                                                               \
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");                   \
    zered::testsupport::GatewayClient client(*loadedEnv_)
