#pragma once

// What the tests that read a program over AT-SPI from outside the process (pyatspi) need of the
// machine.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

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

// A reader script running beside the test, given this program's name (and `extra`): it answers
// each request line with one JSON line. Its answers are waited for with the event loop running,
// since this process answers the reader's questions.
class AtSpiSession
{
public:
    explicit AtSpiSession(const QString& script, const QStringList& extra = {})
    {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{script, QCoreApplication::applicationName()} + extra);
    }
    ~AtSpiSession()
    {
        if (!finish())
            process_.kill();
    }
    AtSpiSession(const AtSpiSession&) = delete;
    AtSpiSession& operator=(const AtSpiSession&) = delete;

    // The reader's next line; an empty object when it gave none.
    QJsonObject next()
    {
        if (!QTest::qWaitFor(
                [this] {
                    return process_.canReadLine() || process_.state() == QProcess::NotRunning;
                },
                60000))
            qWarning("the AT-SPI reader did not answer");
        if (!process_.canReadLine())
            qWarning().noquote() << "AT-SPI reader:" << process_.readAllStandardError();
        return QJsonDocument::fromJson(process_.readLine()).object();
    }
    void send(const QByteArray& line) { process_.write(line + '\n'); }
    QJsonObject ask(const QJsonObject& request)
    {
        send(QJsonDocument(request).toJson(QJsonDocument::Compact));
        return next();
    }
    // No more requests: whether the reader then ended.
    bool finish()
    {
        process_.closeWriteChannel();
        return QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, 60000);
    }

private:
    QProcess process_;
};

} // namespace e2e
