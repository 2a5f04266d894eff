#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// `zered` where there is no display at all: what needs none (its help) is answered, and a start
// is refused in a sentence that says why, never by Qt's abort. A mistyped option is told alike
// with a display or without.
class LauncherE2ETest : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;

    // A session of its own: nothing answers on its runtime folder's socket, and a start writes
    // nothing of the user's.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : env.keys())
            if (key.startsWith(QLatin1String("ZERED_")))
                env.remove(key);
        for (const char* key : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(key));
        env.insert(QStringLiteral("HOME"), home_.path());
        for (const char* key : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(key), home_.filePath(QString::fromLatin1(key)));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        return env;
    }

    struct Run
    {
        QProcess::ExitStatus status;
        int code;
        QByteArray out;
        QByteArray err;
    };

    Run run(const QStringList& arguments, const QProcessEnvironment& env) const
    {
        QProcess zered;
        zered.setProcessEnvironment(env);
        zered.start(QStringLiteral(ZERED_BINARY), arguments);
        if (!zered.waitForFinished(30000))
            zered.kill();
        return {zered.exitStatus(), zered.exitCode(), zered.readAllStandardOutput(),
                zered.readAllStandardError()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }

    void helpNeedsNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("listed");
        QTest::newRow("--help") << "--help" << QByteArray("--toggle");
        QTest::newRow("-h") << "-h" << QByteArray("--toggle");
        // Qt's own options are listed too.
        QTest::newRow("--help-all") << "--help-all" << QByteArray("-platform");
    }

    void helpNeedsNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, listed);
        const Run help = run({option}, environment());
        QVERIFY2(help.status == QProcess::NormalExit, help.err.constData());
        QVERIFY2(help.code == 0, help.err.constData());
        QVERIFY2(help.out.startsWith("Usage: "), help.out.constData());
        QVERIFY2(help.out.contains(listed), help.out.constData());
        QVERIFY2(help.err.isEmpty(), help.err.constData());
    }

    void startWithoutDisplaySaysWhy_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("no DISPLAY") << QStringList{} << QString()
                                    << QByteArray("zered: no X display (DISPLAY is not set).");
        // Nobody runs to take the toggle, so it starts Zered.
        QTest::newRow("--toggle, no DISPLAY")
            << QStringList{QStringLiteral("--toggle")} << QString()
            << QByteArray("zered: no X display (DISPLAY is not set).");
        QTest::newRow("unreachable DISPLAY")
            << QStringList{} << QStringLiteral(":65123")
            << QByteArray("zered: cannot open the X display \":65123\".");
        // Qt's own options are no mistake.
        QTest::newRow("Qt's options, no DISPLAY")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"),
                           QStringLiteral("--platformtheme"), QStringLiteral("gtk3"),
                           QStringLiteral("-reverse")}
            << QString() << QByteArray("zered: no X display (DISPLAY is not set).");
    }

    void startWithoutDisplaySaysWhy()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QByteArray, reason);
        QProcessEnvironment env = environment();
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        const Run start = run(arguments, env);
        QVERIFY2(start.status == QProcess::NormalExit, start.err.constData()); // not an abort
        QCOMPARE(start.code, 1);
        QVERIFY2(start.err.contains(reason), start.err.constData());
        QVERIFY2(start.err.contains("Zered is a desktop application for X11"),
                 start.err.constData());
        QVERIFY2(!start.err.contains("failed to start because no Qt platform plugin"),
                 start.err.constData());
    }

    // A mistyped option is what the user has to mend first, display or not.
    void unknownOptionIsNamed_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("option");
        // One dash or two, the option is named as typed, never letter by letter.
        for (const char* option : {"--bogus", "-bogus"}) {
            const QString typed = QString::fromLatin1(option);
            QTest::addRow("%s, no DISPLAY", option) << QString() << typed;
            QTest::addRow("%s, unreachable DISPLAY", option) << QStringLiteral(":65123") << typed;
            // Where Zered could start: the display this test runs under.
            QTest::addRow("%s, a display", option) << QStringLiteral("session") << typed;
        }
    }

    void unknownOptionIsNamed()
    {
        QFETCH(QString, display);
        QFETCH(QString, option);
        if (display == QLatin1String("session")) {
            display = qEnvironmentVariable("DISPLAY");
            if (display.isEmpty())
                QSKIP("no display here: the e2e label runs under scripts/with-desktop's Xvfb");
        }
        QProcessEnvironment env = environment();
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        const Run start = run({option}, env);
        QVERIFY2(start.status == QProcess::NormalExit, start.err.constData());
        QCOMPARE(start.code, 1);
        QVERIFY2(start.err.contains("zered: Unknown option 'bogus'."), start.err.constData());
        QVERIFY2(start.err.contains("zered --help"), start.err.constData());
        QVERIFY2(!start.err.contains("X display"), start.err.constData());
    }
};

QTEST_GUILESS_MAIN(LauncherE2ETest)
#include "LauncherE2ETest.moc"
