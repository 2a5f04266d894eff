#include "onboarding/OnboardingRequests.h"

#include "backend/JsonPost.h"
#include "model/Error.h"
#include "model/UnicodeText.h"
#include "model/Uuids.h"
#include "platform/Log.h"
#include "platform/PdfText.h"
#include "platform/SignInTicket.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace zered {

namespace OnboardingRequests {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// A transport failure, a time-out or a server-side failure may pass; anything else will not.
bool worthRetrying(const Error& error)
{
    return error.kind() == Error::Kind::Network || error.kind() == Error::Kind::Timeout ||
           error.httpStatus() >= 500;
}

QCoro::Task<bool> signedInAs(SupabaseClient& client, QUuid userId)
{
    try {
        const Session session = co_await client.auth().session();
        co_return session.user.id == userId;
    } catch (const Error&) {
        co_return false;
    }
}

} // namespace

// ---- warm-up ------------------------------------------------------------------------------

QJsonObject warmUpBody(const QUuid& conversationId)
{
    QJsonObject body;
    body.insert(QLatin1String("message"), QStringLiteral("__warmup__"));
    body.insert(QLatin1String("userId"), QStringLiteral("warmup"));
    body.insert(QLatin1String("conversationId"), Uuids::lower(conversationId));
    body.insert(QLatin1String("warmup"), true);
    return body;
}

QCoro::Task<void> warmUp(QNetworkAccessManager& network, QUrl webhookUrl)
{
    if (!webhookUrl.isValid() || webhookUrl.isRelative())
        co_return;
    const QByteArray body =
        QJsonDocument(warmUpBody(QUuid::createUuid())).toJson(QJsonDocument::Compact);
    const Headers none;
    // The reply only proves the workflow is awake: nothing in it matters.
    const JsonPostResult ignored =
        co_await postJson(network, webhookUrl, body, none, warmUpTimeout);
    Q_UNUSED(ignored)
}

} // namespace OnboardingRequests

// ---- profile ------------------------------------------------------------------------------

QJsonObject ProfileUpsert::toJson() const
{
    QJsonObject row;
    row.insert(QLatin1String("id"), SupabaseJson::uuid(id));
    if (userRole)
        row.insert(QLatin1String("user_role"), zered::toRaw(*userRole));
    QJsonArray tools;
    for (AITool tool : preferredTools)
        tools.append(zered::toRaw(tool));
    row.insert(QLatin1String("preferred_tools"), tools);
    if (branch)
        row.insert(QLatin1String("user_branch"), zered::toRaw(*branch));
    if (clientCount)
        row.insert(QLatin1String("client_count"), zered::toRaw(*clientCount));
    if (builderType)
        row.insert(QLatin1String("builder_type"), zered::toRaw(*builderType));
    row.insert(QLatin1String("updated_at"), SupabaseJson::date(updatedAt));
    return row;
}

namespace OnboardingRequests {

QString profileSavedLine(const std::optional<UserRole>& role, const QList<AITool>& tools)
{
    QStringList quoted;
    for (AITool tool : tools)
        quoted.append(QLatin1Char('"') + zered::toRaw(tool) + QLatin1Char('"'));
    return QStringLiteral("[Onboarding] Profile saved — role: ") +
           (role ? zered::toRaw(*role) : QStringLiteral("nil")) + QStringLiteral(", tools: [") +
           quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QCoro::Task<void> saveProfile(SupabaseClient& client, ProfileUpsert record,
                              QList<std::chrono::milliseconds> retryDelays)
{
    const QString savedLine = profileSavedLine(record.userRole, record.preferredTools);
    const QJsonObject row = record.toJson();
    const SignInTicket asked = signInNow();
    for (qsizetype attempt = 0;; ++attempt) {
        QString failure;
        bool retry = false;
        try {
            PostgrestQuery query = client.from(QStringLiteral("user_profiles"));
            query.upsert(row, QString(), Returning::Representation);
            co_await query.execute();
            zlog(savedLine);
            co_return;
        } catch (const Error& error) {
            failure = error.description();
            retry = worthRetrying(error);
        }
        zlog(profileErrorPrefix + failure);
        if (!retry || attempt >= retryDelays.size())
            co_return;
        co_await QCoro::sleepFor(retryDelays.at(attempt));
        // A row written now would carry answers to another account's session, or none at all.
        if (!stillSignedIn(asked, QStringLiteral("Onboarding"), QStringLiteral("A profile retry")))
            co_return;
        const bool sameUser = co_await signedInAs(client, record.id);
        if (!sameUser)
            co_return;
    }
}

// ---- analysis -----------------------------------------------------------------------------

QCoro::Task<ExtractedContext> analyzeDocument(QNetworkAccessManager& network, QUrl functionUrl,
                                              QString anonKey, QString path)
{
    const QString fileName = QFileInfo(path).fileName();
    QFuture<QString> extraction = pdfTextAsync(path, analysisTextLimit);
    const QString text = co_await extraction;
    if (text.isEmpty())
        co_return fallbackContext(fileName);

    QJsonObject request;
    request.insert(QLatin1String("pdfText"), unicode::leftCharacters(text, analysisTextLimit));
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The function is called with the project's public key only: no user token goes with it.
    const Headers headers{{QByteArrayLiteral("apikey"), anonKey.toUtf8()}};
    const JsonPostResult reply =
        co_await postJson(network, functionUrl, body, headers, analysisTimeout);
    if (reply.transportError) {
        zlog(analysisErrorPrefix + *reply.transportError);
        co_return fallbackContext(fileName);
    }
    const AnalysisReading reading = readAnalysisReply(reply.body, fileName);
    if (reading.error)
        zlog(analysisErrorPrefix + *reading.error);
    const ExtractedContext context = reading.context;
    co_return context;
}

} // namespace OnboardingRequests

} // namespace zered
