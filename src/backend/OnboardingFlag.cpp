#include "backend/OnboardingFlag.h"

#include "platform/Settings.h"

namespace zered {

QString onboardingFlagKey(const QUuid& userId)
{
    return QStringLiteral("hasCompletedOnboarding_") + userId.toString(QUuid::WithoutBraces).toUpper();
}

bool hasCompletedOnboarding(const Settings& settings, const QUuid& userId)
{
    return settings.boolValue(onboardingFlagKey(userId), false);
}

void setHasCompletedOnboarding(Settings& settings, const QUuid& userId, bool completed)
{
    settings.setValue(onboardingFlagKey(userId), completed);
}

} // namespace zered
