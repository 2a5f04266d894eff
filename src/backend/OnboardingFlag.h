#pragma once

#include <QString>
#include <QUuid>

namespace zered {

class Settings;

// The per-user "onboarding done" flag, kept in the settings of this machine. The key carries the
// user id in its 36-character upper-case form, so the flags of two users never mix.
QString onboardingFlagKey(const QUuid& userId);
// A missing key reads as false.
bool hasCompletedOnboarding(const Settings& settings, const QUuid& userId);
void setHasCompletedOnboarding(Settings& settings, const QUuid& userId, bool completed);

} // namespace zered
