#include "platform/OnboardingFlag.h"

#include "model/Uuids.h"
#include "platform/Settings.h"

namespace zered {

QString onboardingFlagKey(const QUuid& userId)
{
    return QStringLiteral("hasCompletedOnboarding_") + Uuids::upper(userId);
}

bool hasCompletedOnboarding(const Settings& settings, const QUuid& userId)
{
    return settings.boolValue(onboardingFlagKey(userId));
}

void markOnboardingCompleted(Settings& settings, const QUuid& userId)
{
    settings.setValue(onboardingFlagKey(userId), true);
}

} // namespace zered
