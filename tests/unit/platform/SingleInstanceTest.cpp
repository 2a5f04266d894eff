#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using namespace zered;

namespace {
// The later launch runs as a real second process: a copy of this binary started with these
// arguments. Its exit code says what listenOrSend answered (0: handed over, 1: became primary).
constexpr const char* kSecondInstance = "--second-instance";

int runSecondInstance(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    return instance.listenOrSend(QByteArray(argv[3])) ? 1 : 0;
}
} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private:
    QProcess* launchSecond(const QString& name, const QByteArray& message)
    {
        auto* process = new QProcess(this);
        process->start(QCoreApplication::applicationFilePath(),
                       {QLatin1String(kSecondInstance), name, QString::fromLatin1(message)});
        return process;
    }

private Q_SLOTS:
    void secondLaunchHandsItsRequestToTheFirst_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("reopen") << QByteArray("reopen");
        QTest::newRow("toggle") << QByteArray("toggle");
    }

    void secondLaunchHandsItsRequestToTheFirst()
    {
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("zered-instance"));
        SingleInstance first(name);
        QVERIFY(first.listenOrSend("reopen"));
        QSignalSpy received(&first, &SingleInstance::messageReceived);

        QProcess* second = launchSecond(name, message);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.at(0).at(0).toByteArray(), message);
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0); // it did not become a second primary
    }

    // A socket left behind by a Zered that crashed must not keep the next one from starting.
    void staleSocketFileIsReplaced()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("zered-instance"));
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        SingleInstance first(name);
        QVERIFY(first.listenOrSend("reopen"));
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        QProcess* second = launchSecond(name, "reopen");
        QVERIFY(received.wait(5000));
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitCode(), 0);
    }

    void aloneItBecomesPrimary()
    {
        QTemporaryDir dir;
        QProcess* only = launchSecond(dir.filePath(QStringLiteral("zered-instance")), "reopen");
        QVERIFY(only->waitForFinished(5000));
        QCOMPARE(only->exitCode(), 1);
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kSecondInstance) == 0)
        return runSecondInstance(argc, argv);
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SingleInstanceTest.moc"
