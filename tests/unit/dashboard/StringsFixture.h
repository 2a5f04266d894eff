#pragma once

#include "design/ZeredStrings.h"
#include "platform/Settings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// A language setting of the test's own, in a scratch settings file.
struct StringsFixture
{
    QTemporaryDir dir;
    std::unique_ptr<zered::Settings> settings =
        std::make_unique<zered::Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    zered::ZeredStrings strings{*settings};
};
