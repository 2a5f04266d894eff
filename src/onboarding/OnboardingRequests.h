#pragma once

// What the onboarding sends: the warm-up of the prompt workflow, the profile row and the first
// document's analysis. None of these needs the onboarding model to stay alive: each takes the
// values it sends, and its collaborators must outlive it (they are process-wide in the app).

#include "onboarding/ExtractedContext.h"
#include "onboarding/OnboardingVocabulary.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace zered {

class SupabaseClient;

// The row upserted into `user_profiles` when the onboarding completes.
struct ProfileUpsert
{
    QUuid id;
    std::optional<UserRole> userRole;
    QList<AITool> preferredTools; // in AITool order
    std::optional<UserBranch> branch;
    std::optional<ClientCount> clientCount;
    std::optional<BuilderType> builderType;
    QDateTime updatedAt;

    // Absent optionals leave their key out.
    QJsonObject toJson() const;
};

namespace OnboardingRequests {

inline constexpr std::chrono::seconds warmUpTimeout{90};
inline constexpr std::chrono::seconds analysisTimeout{60};
inline constexpr qsizetype analysisTextLimit = 6000; // user-perceived characters
inline const QString analysisErrorPrefix = QStringLiteral("[Onboarding] AI analysis error: ");
inline const QString profileErrorPrefix = QStringLiteral("[Onboarding] Profile save error: ");

// {"message": "__warmup__", "userId": "warmup", "conversationId": <lower case>, "warmup": true}
QJsonObject warmUpBody(const QUuid& conversationId);
// Posts one warm-up with a fresh conversation id and drops whatever comes back.
QCoro::Task<void> warmUp(QNetworkAccessManager& network, QUrl webhookUrl);

// "[Onboarding] Profile saved — role: Freelancer, tools: ["Claude", "Cursor"]"
QString profileSavedLine(const std::optional<UserRole>& role, const QList<AITool>& tools);
// Upserts the row and logs the outcome. A transport failure, a time-out or a 5xx is tried again
// after each of `retryDelays` in turn, as long as the same user is still signed in.
QCoro::Task<void> saveProfile(SupabaseClient& client, ProfileUpsert record,
                              QList<std::chrono::milliseconds> retryDelays);

// Reads the PDF's text off the GUI thread, sends its first 6,000 characters to the
// "analyze-document" function with the anonymous key alone, and reads the reply. Never fails:
// every failure gives the fallback context.
QCoro::Task<ExtractedContext> analyzeDocument(QNetworkAccessManager& network, QUrl functionUrl,
                                              QString anonKey, QString path);

} // namespace OnboardingRequests

} // namespace zered
