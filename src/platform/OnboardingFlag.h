#pragma once

#include <QString>
#include <QUuid>

namespace zered {

class Settings;

// Whether a user has gone through the onboarding on this machine. Shared by the root view (which
// decides what to show) and the onboarding (which sets it on completion).

// "hasCompletedOnboarding_" followed by the id's canonical upper-case form (36 characters).
QString onboardingFlagKey(const QUuid& userId);
bool hasCompletedOnboarding(const Settings& settings, const QUuid& userId);
// Stores true under the user's key.
void markOnboardingCompleted(Settings& settings, const QUuid& userId);

} // namespace zered
