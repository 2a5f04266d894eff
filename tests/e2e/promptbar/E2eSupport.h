#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace e2e {

inline bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// The ids of visible windows with this exact title (xdotool); with a process id, only that
// process's own, as other tests on the same X server may show windows of the same title.
inline QStringList visibleWindows(const QString& title, qint64 pid = 0)
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible")};
    if (pid > 0)
        args << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << QLatin1Char('^') + title + QLatin1Char('$');
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline void xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

#ifdef ZERED_BINARY
// A private session for one zered: its own settings and single-instance socket, no backend.
// (For the tests that run the program.)
struct Session
{
    QTemporaryDir config;
    QTemporaryDir runtime;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        for (const QString& key : env.keys())
            if (key.startsWith(QLatin1String("ZERED_")))
                env.remove(key);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

    void start(QProcess& process, const QStringList& args = {}) const
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(ZERED_BINARY), args);
    }

    int toggle() const
    {
        QProcess p;
        start(p, {QStringLiteral("--toggle")});
        p.waitForFinished(10000);
        return p.exitCode();
    }
};
#endif

inline bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& prefix,
                        int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardOutput();
        for (const QByteArray& line : seen.split('\n'))
            if (line.startsWith(prefix))
                return true;
    }
    return false;
}

// Starts the paste target (`program`, a stand-in editor in a process of its own) and brings it in
// front; its window's id, empty when it did not come up.
inline QString startPasteTarget(QProcess& editor, QByteArray& out, const QString& program)
{
    editor.start(program);
    if (!waitForLine(editor, out, "ready"))
        return {};
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--pid"),
                  QString::number(editor.processId()), QStringLiteral("--name"),
                  QStringLiteral("^paste target$")});
    search.waitForFinished(5000);
    const QString id = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
    if (!id.isEmpty())
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    return id;
}

// Waits for `needle` in the process's output while this process's own events are served (the
// other program may be asking this one for the clipboard).
inline bool waitForOutputServingEvents(QProcess& process, QByteArray& seen,
                                       const QByteArray& needle, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(needle) && clock.elapsed() < timeoutMs) {
        QTest::qWait(50);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(needle);
}

} // namespace e2e
