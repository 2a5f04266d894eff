#include "Identity.h"

#include "Auth.h"
#include "Jwt.h"

#include <QMessageAuthenticationCode>
#include <QUrl>

namespace zered::localbackend {

namespace {

constexpr LoginLimits::Limit kPerAddress{30, std::chrono::minutes(5)};
constexpr LoginLimits::Limit kPerEmail{10, std::chrono::minutes(5)};
// Confirmation mails: a person may ask again a few times with the same password. They are
// counted per address and password, so that claims by others never keep the owner from
// claiming the address with a password of her own.
constexpr LoginLimits::Limit kClaimsPerAddress{30, std::chrono::minutes(10)};
constexpr LoginLimits::Limit kClaimsPerPassword{5, std::chrono::minutes(10)};
// Passwords tried on a confirmation link, per link.
constexpr LoginLimits::Limit kConfirmsPerAddress{30, std::chrono::minutes(5)};
constexpr LoginLimits::Limit kConfirmsPerLink{10, std::chrono::minutes(5)};

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString hidden(const QString& name, const QString& value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(htmlEscape(name), htmlEscape(value));
}

// What a submission that opens nothing is told, whether the address is an identity or not:
// the page never tells which addresses are.
QString unopened(const QString& email)
{
    return QStringLiteral(
               "If %1 is not a local identity yet, we mailed it a link: follow it and "
               "enter this password there, then continue here. If it is one, this is not "
               "its password.")
        .arg(email);
}

Reply html(int status, const QString& page)
{
    // A password page: never cached, never framed by another page.
    return Reply::raw(status, page.toUtf8(), "text/html; charset=utf-8")
        .withHeader("Cache-Control", "no-store")
        .withHeader("X-Frame-Options", "DENY");
}

} // namespace

Identity::Identity(Context& context)
    : context_(context)
    , limits_(kPerAddress, kPerEmail)
    , claims_(kClaimsPerAddress, kClaimsPerPassword)
    , confirms_(kConfirmsPerAddress, kConfirmsPerLink)
{}

Identity::Form Identity::read(const Request& request)
{
    Request source = request;
    if (request.method == "POST")
        source.rawQuery = request.body; // application/x-www-form-urlencoded
    Form form;
    form.clientId = source.queryValue(QStringLiteral("client_id"));
    form.redirect = source.queryValue(QStringLiteral("redirect_uri"));
    form.state = source.queryValue(QStringLiteral("state"));
    form.nonce = source.queryValue(QStringLiteral("nonce"));
    form.mode = source.queryValue(QStringLiteral("response_mode"));
    form.email = Auth::normalizedEmail(source.queryValue(QStringLiteral("email")));
    form.password = source.queryValue(QStringLiteral("password"));
    form.cancel =
        request.method == "POST" && !source.queryValue(QStringLiteral("cancel")).isEmpty();
    return form;
}

Reply Identity::handle(const Request& request, const QString& path)
{
    if (path == QLatin1String("confirm") && (request.method == "GET" || request.method == "POST"))
        return confirm(request);
    if (path != QLatin1String("authorize"))
        return Reply::raw(404, "Not found", "text/plain");
    const Form form = read(request);
    if (!Auth::loopbackRedirect(form.redirect))
        return Reply::raw(400, "redirect_uri must be an http address on this machine\n",
                          "text/plain; charset=utf-8");
    if (request.method != "POST")
        return page(form, 200, {});
    // As Apple answers a person who backs out: the error and the state, nothing signed.
    if (form.cancel)
        return answer(form,
                      {{QStringLiteral("error"), QStringLiteral("user_cancelled_authorize")}});
    if (auto refused = authenticate(request, form))
        return *refused;
    return issue(form);
}

Reply Identity::page(const Form& form, int status, const QString& notice)
{
    const QString page =
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>Local sign-in</title></head>"
            "<body style=\"font-family:sans-serif;max-width:28em;margin:4em auto\">"
            "<h1>Local identity</h1><p>This stands in for the identity provider on this "
            "machine.</p>"
            "<form method=\"post\" action=\"/identity/authorize\">"
            "<p><label>E-mail<br><input type=\"email\" name=\"email\" value=\"%1\" required "
            "autofocus"
            " autocomplete=\"username\"></label></p>"
            "<p><label>Password<br><input type=\"password\" name=\"password\" required"
            " autocomplete=\"current-password\"></label></p>"
            "<p>The first sign-in with an address chooses its password and mails a link to the "
            "address:"
            " the password holds once it is entered again on the page the link opens.</p>"
            "%2%3%4%5%6%7<p><button type=\"submit\">Continue</button> "
            "<button type=\"submit\" name=\"cancel\" value=\"1\" formnovalidate>Cancel</button></p>"
            "</form></body></html>")
            .arg(htmlEscape(form.email),
                 notice.isEmpty()
                     ? QString()
                     : QStringLiteral("<p role=\"alert\">%1</p>").arg(htmlEscape(notice)),
                 hidden(QStringLiteral("client_id"), form.clientId),
                 hidden(QStringLiteral("redirect_uri"), form.redirect),
                 hidden(QStringLiteral("state"), form.state),
                 hidden(QStringLiteral("nonce"), form.nonce),
                 hidden(QStringLiteral("response_mode"), form.mode));
    return html(status, page);
}

std::optional<Reply> Identity::authenticate(const Request& request, const Form& form)
{
    if (!Auth::validEmail(form.email))
        return page(form, 400, QStringLiteral("Enter a valid e-mail address."));
    if (form.password.isEmpty())
        return page(form, 400, QStringLiteral("Enter your password."));
    if (const qint64 wait = limits_.retryAfter(request.peer, form.email))
        return page(form, 429,
                    QStringLiteral("Too many failed attempts. Try again in %1 seconds.").arg(wait))
            .withHeader("Retry-After", QByteArray::number(wait));
    if (form.password.toUtf8().size() > Auth::kMaxPasswordBytes || form.password.contains(QChar(0)))
        return page(form, 400, QStringLiteral("Passwords are limited to 72 bytes."));
    // No identity has a shorter one: refused alike for every address.
    if (form.password.size() < Auth::kMinPasswordLength)
        return page(form, 400, QStringLiteral("Choose a password of at least 6 characters."));

    auto failed = [&](const DbError& e) {
        return page(form, e.unavailable() ? 503 : 500,
                    QStringLiteral("The identity service failed. Try again shortly."));
    };
    Db& db = context_.admin();
    const DbResult known = db.exec(
        "SELECT password_hash = crypt($2, password_hash) FROM localbackend.identity_accounts "
        "WHERE email = $1",
        {form.email.toUtf8(), form.password.toUtf8()});
    if (!known.ok())
        return failed(*known.error);
    if (!known.rows.isEmpty() && known.value(0, 0) == "t")
        return std::nullopt;
    // From here on an identity and an address without one are answered alike. A wrong password
    // counts towards the identity's limit, and towards the claims of that password as a claim
    // would.
    const QString claimKey =
        form.email + QLatin1Char(' ') +
        QString::fromLatin1(QMessageAuthenticationCode::hash(form.password.toUtf8(),
                                                             context_.identitySecret,
                                                             QCryptographicHash::Sha256)
                                .toHex()
                                .left(32));
    if (const qint64 wait = claims_.retryAfter(request.peer, claimKey))
        return page(form, 429,
                    QStringLiteral("This password was tried for this address several times "
                                   "already. Follow a link mailed for it, or try again in "
                                   "%1 seconds.")
                        .arg(wait))
            .withHeader("Retry-After", QByteArray::number(wait));
    claims_.failed(request.peer, claimKey);
    if (!known.rows.isEmpty()) {
        limits_.failed(request.peer, form.email);
        return page(form, 200, unopened(form.email));
    }
    return claim(form);
}

Reply Identity::claim(const Form& form)
{
    // The claim binds nothing: until the link is followed the address has no identity, and a
    // claim by someone who cannot read its mail neither signs in nor keeps the owner out.
    const QByteArray token = randomToken(24);
    const DbResult r = context_.admin().exec(
        "WITH expired AS (DELETE FROM localbackend.identity_claims "
        "                 WHERE sent_at < now() - interval '1 day') "
        "INSERT INTO localbackend.identity_claims (token_hash, email, password_hash) "
        "VALUES ($1, $2, crypt($3, gen_salt('bf', 10)))",
        {sha256Hex(token), form.email.toUtf8(), form.password.toUtf8()});
    if (!r.ok())
        return page(form, r.error->unavailable() ? 503 : 500,
                    QStringLiteral("The identity service failed. Try again shortly."));
    const QString link =
        context_.baseUrl + QStringLiteral("/identity/confirm?token=") + QString::fromLatin1(token);
    Auth::writeMail(
        context_.dataDir, form.email, QStringLiteral("identity"),
        QStringLiteral("Confirm Your Local Identity"),
        QStringLiteral("Follow this link and enter the password you chose to use this "
                       "address as a local identity:\r\n") +
            link +
            QStringLiteral("\r\n\r\nIf you did not ask for it, ignore this mail: nothing "
                           "is bound to your address without the password chosen with it."));
    return page(form, 200, unopened(form.email));
}

Reply Identity::confirm(const Request& request)
{
    auto notice = [](int status, const QString& title, const QString& text,
                     const QString& form = {}) {
        return html(
            status,
            QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                           "<title>Local identity</title></head>"
                           "<body style=\"font-family:sans-serif;max-width:28em;margin:4em auto\">"
                           "<h1>%1</h1><p>%2</p>%3</body></html>")
                .arg(htmlEscape(title), htmlEscape(text), form));
    };
    Request source = request;
    if (request.method == "POST")
        source.rawQuery = request.body; // application/x-www-form-urlencoded
    const QByteArray token = source.queryValue(QStringLiteral("token")).toUtf8();
    // The link opens a page that asks for the password: following a link somebody else asked
    // for binds nothing, and neither does a mail reader that fetches links on its own.
    auto askPassword = [&](int status, const QString& title, const QString& text) {
        return notice(
            status, title, text,
            QStringLiteral("<form method=\"post\" action=\"/identity/confirm\">%1"
                           "<p><label>Password<br><input type=\"password\" name=\"password\" "
                           "required autofocus autocomplete=\"current-password\"></label></p>"
                           "<p><button type=\"submit\">Confirm</button></p></form>")
                .arg(hidden(QStringLiteral("token"), QString::fromUtf8(token))));
    };
    auto invalid = [&] {
        return notice(
            403, QStringLiteral("Not confirmed"),
            QStringLiteral("This link is invalid or has expired. Sign in again to get a new one."));
    };
    auto failed = [&](const DbError& e) {
        return notice(
            e.unavailable() ? 503 : 500, QStringLiteral("Not confirmed"),
            QStringLiteral("The identity service failed. Follow the link again shortly."));
    };
    if (token.isEmpty())
        return invalid();
    const QByteArray tokenHash = sha256Hex(token);
    if (request.method == "GET") {
        const DbResult r = context_.admin().exec(
            "SELECT 1 FROM localbackend.identity_claims WHERE token_hash = $1 "
            "AND sent_at > now() - interval '1 day'",
            {tokenHash});
        if (!r.ok())
            return failed(*r.error);
        if (r.rows.isEmpty())
            return invalid();
        return askPassword(
            200, QStringLiteral("Confirm your local identity"),
            QStringLiteral("Enter the password you chose when you asked for this link."));
    }
    const QString password = source.queryValue(QStringLiteral("password"));
    if (password.isEmpty() || password.toUtf8().size() > Auth::kMaxPasswordBytes ||
        password.contains(QChar(0)))
        return askPassword(
            400, QStringLiteral("Confirm your local identity"),
            QStringLiteral("Enter the password you chose when you asked for this link."));
    if (const qint64 wait = confirms_.retryAfter(request.peer, QString::fromLatin1(tokenHash)))
        return notice(
                   429, QStringLiteral("Not confirmed"),
                   QStringLiteral("Too many wrong passwords. Try again in %1 seconds.").arg(wait))
            .withHeader("Retry-After", QByteArray::number(wait));
    // One statement: the claim is spent only with its own password, the address bound and its
    // other claims dropped at once, so two links followed together bind one password.
    const DbResult r = context_.admin().exec(
        "WITH claim AS (SELECT email, password_hash = crypt($2, password_hash) AS matches "
        "               FROM localbackend.identity_claims "
        "               WHERE token_hash = $1 AND sent_at > now() - interval '1 day'), "
        "spent AS (DELETE FROM localbackend.identity_claims c USING claim "
        "          WHERE c.token_hash = $1 AND claim.matches RETURNING c.email, c.password_hash), "
        "bound AS (INSERT INTO localbackend.identity_accounts (email, password_hash) "
        "          SELECT email, password_hash FROM spent ON CONFLICT (email) DO NOTHING RETURNING "
        "email), "
        "others AS (DELETE FROM localbackend.identity_claims c USING spent "
        "           WHERE c.email = spent.email AND c.token_hash <> $1) "
        "SELECT (SELECT email FROM claim), (SELECT matches FROM claim), (SELECT email FROM spent), "
        "       (SELECT email FROM bound)",
        {tokenHash, password.toUtf8()});
    if (!r.ok())
        return failed(*r.error);
    const QString email = QString::fromUtf8(r.value(0, 0));
    if (email.isEmpty())
        return invalid();
    if (r.value(0, 1) != "t") {
        confirms_.failed(request.peer, QString::fromLatin1(tokenHash));
        return askPassword(
            401, QStringLiteral("Not confirmed"),
            QStringLiteral("This is not the password chosen when this link was asked for. "
                           "If you did not ask for it, nothing is bound: sign in to get "
                           "a link of your own."));
    }
    if (r.value(0, 2).isEmpty())
        return invalid(); // spent by a confirmation running alongside
    if (r.value(0, 3).isEmpty())
        return notice(409, QStringLiteral("Already confirmed"),
                      QStringLiteral("%1 is already a local identity: sign in with its password.")
                          .arg(email));
    return notice(
        200, QStringLiteral("Address confirmed"),
        QStringLiteral("%1 is now a local identity. Go back to the sign-in page and continue "
                       "with your password.")
            .arg(email));
}

Reply Identity::issue(const Form& form) const
{
    const qint64 now = Context::now();
    QJsonObject claims{
        {"iss", context_.baseUrl + QStringLiteral("/identity")},
        {"aud", form.clientId.isEmpty() ? QStringLiteral("local.zered") : form.clientId},
        {"sub",
         QStringLiteral("local.") + QString::fromLatin1(sha256Hex(form.email.toUtf8()).left(32))},
        {"iat", double(now)},
        {"exp", double(now + kTokenSeconds)},
        {"auth_time", double(now)},
        {"email", form.email},
        {"email_verified", true}};
    if (!form.nonce.isEmpty()) {
        claims.insert("nonce", form.nonce);
        claims.insert("nonce_supported", true);
    }
    const QString idToken = QString::fromLatin1(Jwt::sign(claims, context_.identitySecret));
    return answer(form, {{QStringLiteral("id_token"), idToken}});
}

Reply Identity::answer(const Form& form, const QList<std::pair<QString, QString>>& fields) const
{
    if (form.mode == QLatin1String("form_post")) {
        QString inputs;
        for (const auto& [name, value] : fields)
            inputs += hidden(name, value);
        const QString page =
            QStringLiteral("<!doctype html><html><body onload=\"document.forms[0].submit()\">"
                           "<form method=\"post\" "
                           "action=\"%1\">%2%3<noscript><button>Continue</button></noscript>"
                           "</form></body></html>")
                .arg(htmlEscape(form.redirect), inputs,
                     hidden(QStringLiteral("state"), form.state));
        return html(200, page);
    }
    QUrl target(form.redirect);
    QString query = target.query(QUrl::FullyEncoded);
    for (const auto& [name, value] : fields) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    query += QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(form.state));
    target.setQuery(query, QUrl::StrictMode);
    return Reply::empty(302).withHeader("Location", target.toEncoded());
}

} // namespace zered::localbackend
