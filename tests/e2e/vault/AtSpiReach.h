#pragma once

// Whether this test process can be read from outside over AT-SPI. Header only.
#include <QGuiApplication>
#include <QProcess>
#include <QString>

namespace zered::testsupport {

// Why a screen reader cannot read this process here, or nothing when it can.
inline QString atSpiMissing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral(
            "needs an X server and a session bus (run under scripts/with-desktop)");
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0)
        return QStringLiteral(
            "needs the system's python3 with pyatspi (scripts/setup installs python3-pyatspi)");
    return {};
}

} // namespace zered::testsupport
