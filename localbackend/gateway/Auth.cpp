#include "Auth.h"

#include "Jwt.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <variant>

namespace zered::localbackend {

namespace {

std::optional<QJsonObject> jsonBody(const Request& request)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

Reply badJson()
{
    return Auth::error(400, QStringLiteral("bad_json"),
                       QStringLiteral("Could not parse request body as JSON"));
}

QJsonObject parseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Sign-in failures: at most 30 from one address and 10 for one e-mail in 5 minutes.
constexpr LoginLimits::Limit kPerAddress{30, std::chrono::minutes(5)};
constexpr LoginLimits::Limit kPerEmail{10, std::chrono::minutes(5)};

} // namespace

Auth::Auth(Context& context)
    : context_(context)
    , limits_(kPerAddress, kPerEmail)
{}

QString Auth::normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

bool Auth::validEmail(const QString& email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.size() <= 255 && re.match(email).hasMatch();
}

bool Auth::loopbackRedirect(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

Reply Auth::error(int status, const QString& code, const QString& message, const QString& kind)
{
    return Reply::json(status, QJsonObject{{"code", code},
                                           {"error_code", code},
                                           {"msg", message},
                                           {"error", kind},
                                           {"error_description", message}});
}

Reply Auth::dbFailure(const DbError& e)
{
    // Database details stay in the gateway: the caller learns only that the service failed.
    qWarning("[auth] database error %s: %s", e.sqlState.constData(),
             logSafe(e.message).constData());
    if (e.unavailable())
        return error(503, QStringLiteral("service_unavailable"),
                     QStringLiteral("The service is unavailable: try again shortly"),
                     QStringLiteral("server_error"));
    return error(500, QStringLiteral("unexpected_failure"), QStringLiteral("Database error"),
                 QStringLiteral("server_error"));
}

std::optional<Reply> Auth::checkNewPassword(const QString& password)
{
    if (password.size() < kMinPasswordLength)
        return error(422, QStringLiteral("weak_password"),
                     QStringLiteral("Password should be at least 6 characters."));
    if (password.toUtf8().size() > kMaxPasswordBytes)
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Password cannot be longer than 72 characters"));
    if (password.contains(QChar(0)))
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Password contains characters that are not allowed"));
    return std::nullopt;
}

Reply Auth::handle(const Request& request, const QString& path)
{
    // The recovery link is opened from a mail, without the project key.
    if (path == QLatin1String("verify"))
        return verify(request);
    const Authenticated key = context_.authenticate(request, true);
    if (key.failure == AuthFailure::MissingApiKey || key.failure == AuthFailure::BadApiKey)
        return error(401, QStringLiteral("no_authorization"), key.message());
    if (path == QLatin1String("signup") && request.method == "POST")
        return signUp(request);
    if (path == QLatin1String("token") && request.method == "POST")
        return token(request);
    if (path == QLatin1String("logout") && request.method == "POST")
        return logout(request);
    if (path == QLatin1String("recover") && request.method == "POST")
        return recover(request);
    if (path == QLatin1String("user") && request.method == "GET")
        return user(request);
    if (path == QLatin1String("user") && request.method == "PUT")
        return updateUser(request);
    return error(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

std::optional<QJsonObject> Auth::userJson(const QString& userId)
{
    const DbResult r = context_.admin().exec(
        "SELECT json_build_object("
        " 'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email,"
        " 'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,"
        " 'phone', '', 'last_sign_in_at', u.last_sign_in_at,"
        " 'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,"
        " 'identities', coalesce((SELECT json_agg(json_build_object("
        "     'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id,"
        "     'provider', i.provider, 'identity_data', i.identity_data,"
        "     'created_at', i.created_at, 'updated_at', i.updated_at))"
        "   FROM auth.identities i WHERE i.user_id = u.id), '[]'::json),"
        " 'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)::text "
        "FROM auth.users u WHERE u.id = $1::uuid",
        {userId.toUtf8()});
    if (!r.ok() || r.rows.isEmpty())
        return std::nullopt;
    return parseObject(r.value(0, 0));
}

Reply Auth::session(const QString& userId, const QString& existingSession, const QString& method)
{
    Db& db = context_.admin();
    QString sessionId = existingSession;
    if (sessionId.isEmpty()) {
        const DbResult s =
            db.exec("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id",
                    {userId.toUtf8()});
        if (!s.ok())
            return dbFailure(*s.error);
        sessionId = QString::fromUtf8(s.value(0, 0));
        db.exec("UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid",
                {userId.toUtf8()});
    } else {
        db.exec("UPDATE auth.sessions SET updated_at = now() WHERE id = $1::uuid",
                {sessionId.toUtf8()});
    }
    const QByteArray refresh = randomToken(32);
    const DbResult t = db.exec("INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id) "
                               "VALUES ($1, $2::uuid, $3::uuid)",
                               {sha256Hex(refresh), userId.toUtf8(), sessionId.toUtf8()});
    if (!t.ok())
        return dbFailure(*t.error);
    const auto user = userJson(userId);
    if (!user)
        return error(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));

    const qint64 now = Context::now();
    const qint64 expires = now + kAccessTokenSeconds;
    const QJsonObject claims{
        {"aud", "authenticated"},
        {"exp", double(expires)},
        {"iat", double(now)},
        {"iss", context_.baseUrl + QStringLiteral("/auth/v1")},
        {"sub", userId},
        {"email", user->value("email")},
        {"phone", ""},
        {"app_metadata", user->value("app_metadata")},
        {"user_metadata", user->value("user_metadata")},
        {"role", "authenticated"},
        {"aal", "aal1"},
        {"amr", QJsonArray{QJsonObject{{"method", method}, {"timestamp", double(now)}}}},
        {"session_id", sessionId},
        {"is_anonymous", false}};
    return Reply::json(
        200,
        QJsonObject{{"access_token", QString::fromLatin1(Jwt::sign(claims, context_.jwtSecret))},
                    {"token_type", "bearer"},
                    {"expires_in", kAccessTokenSeconds},
                    {"expires_at", double(expires)},
                    {"refresh_token", QString::fromLatin1(refresh)},
                    {"user", *user}});
}

Reply Auth::signUp(const Request& request)
{
    const auto body = jsonBody(request);
    if (!body)
        return badJson();
    const QString email = normalizedEmail(body->value("email").toString());
    const QString password = body->value("password").toString();
    if (!validEmail(email))
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Unable to validate email address: invalid format"));
    if (auto refused = checkNewPassword(password))
        return *refused;
    const QJsonValue data = body->value("data");
    const QByteArray metadata = data.isObject() ? toJson(data) : QByteArray("{}");

    Db& db = context_.admin();
    db.exec("BEGIN");
    // With confirmation asked for, the address stays unconfirmed until the mailed link is opened.
    const DbResult settings = db.exec("SELECT confirm_signups FROM localbackend.auth_settings");
    if (!settings.ok()) {
        db.exec("ROLLBACK");
        return dbFailure(*settings.error);
    }
    const bool confirm = !settings.rows.isEmpty() && settings.value(0, 0) == "t";
    const QByteArray confirmation = confirm ? randomToken(24) : QByteArray();
    const DbResult u = db.exec(
        "INSERT INTO auth.users (email, encrypted_password, email_confirmed_at, raw_app_meta_data,"
        " raw_user_meta_data, confirmation_token_hash, confirmation_sent_at)"
        " VALUES ($1, crypt($2, gen_salt('bf', 10)), CASE WHEN $4 THEN NULL ELSE now() END,"
        " '{\"provider\": \"email\", \"providers\": [\"email\"]}'::jsonb, $3::jsonb,"
        " CASE WHEN $4 THEN $5 END, CASE WHEN $4 THEN now() END) "
        "ON CONFLICT (email) DO NOTHING RETURNING id",
        {email.toUtf8(), password.toUtf8(), metadata,
         confirm ? QByteArray("true") : QByteArray("false"),
         confirm ? Param(sha256Hex(confirmation)) : Param()});
    if (!u.ok()) {
        db.exec("ROLLBACK");
        return dbFailure(*u.error);
    }
    if (u.rows.isEmpty()) {
        db.exec("ROLLBACK");
        return error(422, QStringLiteral("user_already_exists"),
                     QStringLiteral("User already registered"));
    }
    const QString userId = QString::fromUtf8(u.value(0, 0));
    const DbResult i =
        db.exec("INSERT INTO auth.identities (user_id, provider, provider_id, identity_data) "
                "VALUES ($1::text::uuid, 'email', $1::text, json_build_object('sub', $1::text, "
                "'email', $2::text)::jsonb)",
                {userId.toUtf8(), email.toUtf8()});
    if (!i.ok()) {
        db.exec("ROLLBACK");
        return dbFailure(*i.error);
    }
    db.exec("COMMIT");
    if (!confirm)
        return session(userId, {}, QStringLiteral("password"));
    // As the hosted service answers while the address awaits confirmation: the user alone.
    const QString link = context_.baseUrl + QStringLiteral("/auth/v1/verify?type=signup&token=") +
                         QString::fromLatin1(confirmation);
    writeMail(context_.dataDir, email, QStringLiteral("confirmation"),
              QStringLiteral("Confirm Your Signup"),
              QStringLiteral("Follow this link to confirm your account:\r\n") + link);
    const auto user = userJson(userId);
    if (!user)
        return error(500, QStringLiteral("unexpected_failure"),
                     QStringLiteral("The new user could not be read"));
    return Reply::json(200, *user);
}

Reply Auth::token(const Request& request)
{
    const QString grant = request.queryValue(QStringLiteral("grant_type"));
    const auto body = jsonBody(request);
    if (!body)
        return badJson();
    if (grant == QLatin1String("password"))
        return passwordGrant(request, *body);
    if (grant == QLatin1String("refresh_token"))
        return refreshGrant(*body);
    if (grant == QLatin1String("id_token"))
        return idTokenGrant(*body);
    return error(400, QStringLiteral("validation_failed"), QStringLiteral("unsupported_grant_type"),
                 QStringLiteral("unsupported_grant_type"));
}

Reply Auth::passwordGrant(const Request& request, const QJsonObject& body)
{
    const QString email = normalizedEmail(body.value("email").toString());
    const QString password = body.value("password").toString();
    if (password.toUtf8().size() > kMaxPasswordBytes)
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Password cannot be longer than 72 characters"));
    if (const qint64 wait = limits_.retryAfter(request.peer, email))
        return error(429, QStringLiteral("over_request_rate_limit"),
                     QStringLiteral("Request rate limit reached"))
            .withHeader("Retry-After", QByteArray::number(wait));
    // The same bcrypt work whether or not the address has an account (or a password): a fresh
    // salt of the same cost stands in for the missing hash, so the answer time tells nothing.
    const DbResult r = context_.admin().exec(
        "SELECT u.id, crypt($2, coalesce(u.encrypted_password, gen_salt('bf', 10))), "
        "u.encrypted_password, u.email_confirmed_at IS NOT NULL "
        "FROM (SELECT 1) AS one LEFT JOIN auth.users u ON u.email = $1",
        {email.toUtf8(), password.toUtf8()});
    if (!r.ok())
        return dbFailure(*r.error);
    const bool known = !r.isNull(0, 0) && !r.isNull(0, 2);
    if (!constantTimeEquals(r.value(0, 1), r.value(0, 2)) || !known) {
        limits_.failed(request.peer, email);
        return error(400, QStringLiteral("invalid_credentials"),
                     QStringLiteral("Invalid login credentials"), QStringLiteral("invalid_grant"));
    }
    // Said only to whoever knows the password, as the hosted service does.
    if (r.value(0, 3) != "t")
        return error(400, QStringLiteral("email_not_confirmed"),
                     QStringLiteral("Email not confirmed"), QStringLiteral("invalid_grant"));
    return session(QString::fromUtf8(r.value(0, 0)), {}, QStringLiteral("password"));
}

Reply Auth::refreshGrant(const QJsonObject& body)
{
    const QByteArray token = body.value("refresh_token").toString().toUtf8();
    if (token.isEmpty())
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("refresh_token required"), QStringLiteral("invalid_grant"));
    Db& db = context_.admin();
    const DbResult r = db.exec(
        "SELECT id, user_id, session_id, revoked FROM auth.refresh_tokens WHERE token_hash = $1",
        {sha256Hex(token)});
    if (!r.ok())
        return dbFailure(*r.error);
    if (r.rows.isEmpty())
        return error(400, QStringLiteral("refresh_token_not_found"),
                     QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"),
                     QStringLiteral("invalid_grant"));
    const QByteArray sessionId = r.value(0, 2);
    // Rotation: each refresh token works once. Rotating atomically also settles two racing
    // refreshes: only one of them wins the update.
    const DbResult rotated =
        db.exec("UPDATE auth.refresh_tokens SET revoked = true, updated_at = now() "
                "WHERE id = $1 AND NOT revoked RETURNING id",
                {r.value(0, 0)});
    if (!rotated.ok())
        return dbFailure(*rotated.error);
    if (rotated.rows.isEmpty()) {
        // A spent token came back: someone holds a copy. End the whole session.
        db.exec("DELETE FROM auth.sessions WHERE id = $1::uuid", {sessionId});
        return error(400, QStringLiteral("refresh_token_already_used"),
                     QStringLiteral("Invalid Refresh Token: Already Used"),
                     QStringLiteral("invalid_grant"));
    }
    return session(QString::fromUtf8(r.value(0, 1)), QString::fromUtf8(sessionId),
                   QStringLiteral("token_refresh"));
}

Reply Auth::idTokenGrant(const QJsonObject& body)
{
    const QString provider = body.value("provider").toString();
    if (provider != QLatin1String("apple"))
        return error(400, QStringLiteral("provider_disabled"),
                     QStringLiteral("Provider \"%1\" is not enabled").arg(provider));
    const auto verified = Jwt::verify(body.value("id_token").toString().toUtf8(),
                                      context_.identitySecret, Context::now());
    if (!verified.claims ||
        verified.claims->value("iss").toString() != context_.baseUrl + QStringLiteral("/identity"))
        return error(400, QStringLiteral("bad_jwt"),
                     verified.failure == Jwt::Failure::Expired
                         ? QStringLiteral("ID token has expired")
                         : QStringLiteral("Invalid ID token"),
                     QStringLiteral("invalid_grant"));
    const QJsonObject& claims = *verified.claims;
    // The id token carries the SHA-256 of the nonce; the grant must bring the nonce itself.
    const QString hashed = claims.value("nonce").toString();
    const QString nonce = body.value("nonce").toString();
    if (hashed.isEmpty() != nonce.isEmpty())
        return error(
            400, QStringLiteral("validation_failed"),
            QStringLiteral("Passed nonce and nonce in id_token should either both exist or not."),
            QStringLiteral("invalid_grant"));
    if (!hashed.isEmpty() &&
        !constantTimeEquals(sha256Hex(nonce.toUtf8()), hashed.toLower().toLatin1()))
        return error(400, QStringLiteral("validation_failed"), QStringLiteral("Nonces mismatch"),
                     QStringLiteral("invalid_grant"));

    const QString subject = claims.value("sub").toString();
    const QString email = normalizedEmail(claims.value("email").toString());
    if (subject.isEmpty())
        return error(400, QStringLiteral("bad_jwt"), QStringLiteral("Invalid ID token"),
                     QStringLiteral("invalid_grant"));
    // An identity is its issuer's subject: the e-mail in the token never picks an account, so a
    // token naming someone else's address cannot open their account.
    Db& db = context_.admin();
    auto linkedUser = [&]() -> std::variant<QString, Reply> {
        const DbResult found = db.exec(
            "SELECT user_id FROM auth.identities WHERE provider = 'apple' AND provider_id = $1",
            {subject.toUtf8()});
        if (!found.ok())
            return dbFailure(*found.error);
        return QString::fromUtf8(found.value(0, 0));
    };
    auto known = linkedUser();
    if (auto* failed = std::get_if<Reply>(&known))
        return *failed;
    if (const QString& userId = std::get<QString>(known); !userId.isEmpty())
        return session(userId, {}, QStringLiteral("oauth"));

    if (const DbResult begin = db.exec("BEGIN"); !begin.ok())
        return dbFailure(*begin.error);
    const DbResult created = db.exec(
        "INSERT INTO auth.users (email, email_confirmed_at, raw_app_meta_data) VALUES ($1, now(),"
        " '{\"provider\": \"apple\", \"providers\": [\"apple\"]}'::jsonb) "
        "ON CONFLICT (email) DO NOTHING RETURNING id",
        {email.isEmpty() ? Param() : Param(email.toUtf8())});
    if (!created.ok()) {
        db.exec("ROLLBACK");
        return dbFailure(*created.error);
    }
    if (created.rows.isEmpty()) {
        db.exec("ROLLBACK");
        // The address is taken: by another account, or by this identity's own first sign-in
        // running at the same moment.
        known = linkedUser();
        if (auto* userId = std::get_if<QString>(&known); userId && !userId->isEmpty())
            return session(*userId, {}, QStringLiteral("oauth"));
        return error(422, QStringLiteral("email_exists"),
                     QStringLiteral("A user with this email address has already been registered"));
    }
    const QString userId = QString::fromUtf8(created.value(0, 0));
    const DbResult linked =
        db.exec("INSERT INTO auth.identities (user_id, provider, provider_id, identity_data) "
                "VALUES ($1::uuid, 'apple', $2::text, json_build_object('sub', $2::text, 'email', "
                "$3::text)::jsonb)",
                {userId.toUtf8(), subject.toUtf8(), email.toUtf8()});
    if (!linked.ok()) {
        db.exec("ROLLBACK");
        return dbFailure(*linked.error);
    }
    if (const DbResult commit = db.exec("COMMIT"); !commit.ok())
        return dbFailure(*commit.error);
    return session(userId, {}, QStringLiteral("oauth"));
}

std::optional<QJsonObject> Auth::liveSession(const Request& request)
{
    const Authenticated who = context_.authenticateToken(request.bearer());
    if (who.failure != AuthFailure::None || !who.caller.isUser())
        return std::nullopt;
    const DbResult s = context_.admin().exec(
        "SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid",
        {who.caller.claims.value("session_id").toString().toUtf8(), who.caller.userId().toUtf8()});
    if (!s.ok() || s.rows.isEmpty())
        return std::nullopt;
    return who.caller.claims;
}

Reply Auth::logout(const Request& request)
{
    const Authenticated who = context_.authenticateToken(request.bearer());
    if (who.failure != AuthFailure::None || !who.caller.isUser())
        return error(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    const QString scope = request.queryValue(QStringLiteral("scope"));
    const QByteArray user = who.caller.userId().toUtf8();
    const QByteArray sessionId = who.caller.claims.value("session_id").toString().toUtf8();
    if (scope == QLatin1String("local"))
        context_.admin().exec(
            "DELETE FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid",
            {sessionId, user});
    else if (scope == QLatin1String("others"))
        context_.admin().exec(
            "DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id <> $2::uuid",
            {user, sessionId});
    else if (scope.isEmpty() || scope == QLatin1String("global"))
        context_.admin().exec("DELETE FROM auth.sessions WHERE user_id = $1::uuid", {user});
    else
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Unsupported logout scope \"%1\"").arg(scope));
    return Reply::empty(204);
}

void Auth::writeMail(const QString& dataDir, const QString& to, const QString& kind,
                     const QString& subject, const QString& text)
{
    QDir(dataDir).mkpath(QStringLiteral("mail"));
    const QString name =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) +
        QLatin1Char('-') + QString::fromLatin1(randomToken(6)) + QLatin1Char('-') + kind +
        QStringLiteral(".eml"); // mails of one millisecond, apart
    QFile mail(QDir(dataDir).filePath(QStringLiteral("mail/") + name));
    if (!mail.open(QIODevice::WriteOnly))
        return;
    mail.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    mail.write(QStringLiteral(
                   "To: %1\r\nSubject: %2\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n%3\r\n")
                   .arg(to, subject, text)
                   .toUtf8());
}

Reply Auth::recover(const Request& request)
{
    const auto body = jsonBody(request);
    if (!body)
        return badJson();
    const QString email = normalizedEmail(body->value("email").toString());
    if (!validEmail(email))
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Unable to validate email address: invalid format"));
    const QByteArray token = randomToken(24);
    const DbResult r = context_.admin().exec(
        "UPDATE auth.users SET recovery_token_hash = $2, recovery_sent_at = now() "
        "WHERE email = $1 RETURNING id",
        {email.toUtf8(), sha256Hex(token)});
    if (!r.ok())
        return dbFailure(*r.error);
    // The answer is the same whether or not the address has an account.
    if (!r.rows.isEmpty()) {
        const QString link = context_.baseUrl +
                             QStringLiteral("/auth/v1/verify?type=recovery&token=") +
                             QString::fromLatin1(token);
        writeMail(context_.dataDir, email, QStringLiteral("recovery"),
                  QStringLiteral("Reset Your Password"),
                  QStringLiteral("Follow this link to reset the password for your account:\r\n") +
                      link);
    }
    return Reply::json(200, QJsonObject{});
}

Reply Auth::verify(const Request& request)
{
    QString type = request.queryValue(QStringLiteral("type"));
    QString token = request.queryValue(QStringLiteral("token"));
    if (request.method == "POST") {
        const auto body = jsonBody(request);
        if (!body)
            return badJson();
        type = body->value("type").toString();
        token = body->value("token").toString();
    }
    const bool signup = type == QLatin1String("signup");
    if ((!signup && type != QLatin1String("recovery")) || token.isEmpty())
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("Verify requires a recovery or signup token"));
    const DbResult r = context_.admin().exec(
        signup
            ? "UPDATE auth.users SET confirmation_token_hash = NULL, email_confirmed_at = now(), "
              "updated_at = now() "
              "WHERE confirmation_token_hash = $1 AND confirmation_sent_at > now() - interval '1 "
              "day' "
              "RETURNING id"
            : "UPDATE auth.users SET recovery_token_hash = NULL "
              "WHERE recovery_token_hash = $1 AND recovery_sent_at > now() - interval '1 hour' "
              "RETURNING id",
        {sha256Hex(token.toUtf8())});
    if (!r.ok())
        return dbFailure(*r.error);
    if (r.rows.isEmpty())
        return error(403, QStringLiteral("otp_expired"),
                     QStringLiteral("Email link is invalid or has expired"));
    Reply reply = session(QString::fromUtf8(r.value(0, 0)), {}, type);
    const QString redirect = request.queryValue(QStringLiteral("redirect_to"));
    if (request.method != "GET" || reply.status != 200 || redirect.isEmpty() ||
        !loopbackRedirect(redirect))
        return reply;
    const QJsonObject s = QJsonDocument::fromJson(reply.body).object();
    QUrl target(redirect);
    target.setFragment(
        QStringLiteral("access_token=%1&refresh_token=%2&expires_in=%3&token_type=bearer&type=%4")
            .arg(s.value("access_token").toString(), s.value("refresh_token").toString())
            .arg(kAccessTokenSeconds)
            .arg(type));
    return Reply::empty(303).withHeader("Location", target.toEncoded());
}

Reply Auth::user(const Request& request)
{
    const auto claims = liveSession(request);
    if (!claims)
        return error(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    const auto u = userJson(claims->value("sub").toString());
    if (!u)
        return error(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    return Reply::json(200, *u);
}

Reply Auth::updateUser(const Request& request)
{
    const auto claims = liveSession(request);
    if (!claims)
        return error(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    const auto body = jsonBody(request);
    if (!body)
        return badJson();
    const QByteArray userId = claims->value("sub").toString().toUtf8();
    if (body->contains("password")) {
        const QString password = body->value("password").toString();
        if (auto refused = checkNewPassword(password))
            return *refused;
        const DbResult r =
            context_.admin().exec("UPDATE auth.users SET encrypted_password = crypt($2, "
                                  "gen_salt('bf', 10)), updated_at = now() "
                                  "WHERE id = $1::uuid",
                                  {userId, password.toUtf8()});
        if (!r.ok())
            return dbFailure(*r.error);
    }
    if (body->value("data").isObject()) {
        const DbResult r =
            context_.admin().exec("UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data "
                                  "|| $2::jsonb, updated_at = now() "
                                  "WHERE id = $1::uuid",
                                  {userId, toJson(body->value("data"))});
        if (!r.ok())
            return dbFailure(*r.error);
    }
    const auto u = userJson(QString::fromUtf8(userId));
    if (!u)
        return error(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    return Reply::json(200, *u);
}

} // namespace zered::localbackend
