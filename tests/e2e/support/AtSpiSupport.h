#pragma once

// What the tests that read a program over AT-SPI from outside the process (pyatspi) need of the
// machine.

#include <QGuiApplication>
#include <QProcess>
#include <QString>

namespace e2e {

// Why such a test cannot run here, or nothing when it can.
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

} // namespace e2e
