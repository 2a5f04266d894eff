#include "E2eSupport.h"

#include "platform/SingleInstance.h"

#include <QSignalSpy>

using namespace e2e;

namespace {
const QString kPanel = QStringLiteral("Zered prompt bar");

// Whether the window with the keyboard focus is this title's, of this process.
bool focusIsOn(const QString& title, qint64 pid)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname"),
             QStringLiteral("getwindowpid")});
    p.waitForFinished(5000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    return lines.size() >= 2 && lines[0].trimmed().startsWith(title) &&
           lines[1].trimmed().toLongLong() == pid;
}
} // namespace

class HotKeyE2ETest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (!haveDisplay())
            QSKIP("needs an X server (run under scripts/with-desktop)");
    }

    void altSpaceShowsAndHidesThePanel()
    {
        Session session;
        QProcess zered;
        session.start(zered);
        QByteArray out;
        QVERIFY2(waitForLine(zered, out, "✅ Registered Alt + Space global shortcut"),
                 out.constData());
        QVERIFY(visibleWindows(kPanel, zered.processId()).isEmpty()); // hidden at start

        // The first press after the start shows the bar with the keyboard.
        xdotool({QStringLiteral("key"), QStringLiteral("alt+space")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(kPanel, zered.processId()).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIsOn(kPanel, zered.processId()), 5000);
        xdotool({QStringLiteral("key"), QStringLiteral("alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(kPanel, zered.processId()).isEmpty(), 5000);

        // The desktop-shortcut path: a second launch with --toggle reaches the running one.
        QCOMPARE(session.toggle(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(kPanel, zered.processId()).size(), 1, 5000);
        QCOMPARE(session.toggle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(kPanel, zered.processId()).isEmpty(), 5000);
        QCOMPARE(zered.state(), QProcess::Running);

        zered.terminate();
        zered.waitForFinished(5000);
    }

    void aShortcutHeldElsewhereIsReportedAndToggleStillWorks()
    {
        QProcess holder;
        holder.start(QStringLiteral(GRAB_HOLDER));
        QByteArray held;
        QVERIFY2(waitForLine(holder, held, "grabbed", 15000), held.constData());

        Session session;
        QProcess zered;
        session.start(zered);
        QByteArray out;
        QVERIFY2(waitForLine(zered, out,
                             "❌ Could not register Alt + Space global shortcut: "
                             "Alt+Space is already taken by another program or by "
                             "the desktop."),
                 out.constData());
        QVERIFY(!out.contains("✅"));
        QTest::qWait(500);
        QCOMPARE(zered.state(), QProcess::Running); // the launch went on

        QCOMPARE(session.toggle(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(kPanel, zered.processId()).size(), 1, 5000);

        zered.terminate();
        zered.waitForFinished(5000);
        holder.kill();
        holder.waitForFinished(5000);
    }

    void aLaterLaunchHandsOverWithoutBuildingTheApplication_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("zered --toggle")
            << QStringList{QStringLiteral("--toggle")} << QByteArray("toggle");
        QTest::newRow("zered") << QStringList{} << QByteArray("reopen");
    }

    // Handed over before the application is built: it needs no display at all. (Built first, the
    // application would end the launch at once without one.)
    void aLaterLaunchHandsOverWithoutBuildingTheApplication()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, request);
        Session session;
        // The running Zered, as its socket answers.
        zered::SingleInstance running(session.runtime.filePath(QStringLiteral("zered-instance")));
        QVERIFY(running.listenOrSend("reopen"));
        QSignalSpy received(&running, &zered::SingleInstance::messageReceived);

        QProcess later;
        QProcessEnvironment env = session.environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(ZERED_BINARY), arguments);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.at(0).at(0).toByteArray(), request);
        QVERIFY(later.waitForFinished(5000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(HotKeyE2ETest)
#include "HotKeyE2ETest.moc"
