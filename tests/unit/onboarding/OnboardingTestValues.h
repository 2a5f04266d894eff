#pragma once

#include <QString>
#include <QUuid>

// Values the onboarding's unit tests share.
namespace onboardingtest {
inline const QString anonKey =
    QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
inline const QUuid userA =
    QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
} // namespace onboardingtest
