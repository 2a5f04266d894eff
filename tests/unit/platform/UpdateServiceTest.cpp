#include "platform/update/UpdateService.h"
#include "platform/Settings.h"
#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdaterController.h"

#include <QApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

namespace {

QByteArray appcast(const QList<std::pair<QString, QString>>& versionAndLink)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Zered</title>)";
    for (const auto& [version, link] : versionAndLink) {
        xml += "<item><title>Version " + version.toUtf8() + "</title>";
        if (!link.isEmpty())
            xml += "<link>" + link.toUtf8() + "</link>";
        xml += "<enclosure url=\"https://downloads.example.test/zered-" + version.toUtf8() +
               ".tar.gz\" sparkle:version=\"" + version.toUtf8() + "\" length=\"1\"/></item>";
    }
    return xml + "</channel></rss>";
}

struct RecordingDriver final : UpdateUserDriver
{
    QStringList calls;
    std::optional<UpdateItem> offered;
    void showUpToDate(const QString& v) override { calls << QStringLiteral("up to date ") + v; }
    void showUpdateFound(const UpdateItem& item, const QString&) override
    {
        calls << QStringLiteral("found ") + item.displayVersion;
        offered = item;
    }
    void showError(const QString&) override { calls << QStringLiteral("error"); }
};

} // namespace

class UpdateServiceTest : public QObject
{
    Q_OBJECT

    QHttpServer server_;
    QTcpServer* listener_ = nullptr;
    QByteArray feed_;
    int status_ = 200;

    QUrl feedUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(listener_->serverPort()));
    }

    struct Fixture
    {
        QTemporaryDir dir;
        Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat)};
        RecordingDriver driver;
    };

private Q_SLOTS:
    void initTestCase()
    {
        server_.route(QStringLiteral("/appcast.xml"), [this] {
            return QHttpServerResponse("application/rss+xml", feed_,
                                       QHttpServerResponder::StatusCode(status_));
        });
        listener_ = new QTcpServer(this);
        QVERIFY(listener_->listen(QHostAddress::LocalHost));
        server_.bind(listener_);
    }

    void feedPicksTheNewestUsableRelease()
    {
        const QByteArray xml = appcast(
            {{QStringLiteral("0.9.0"), QString()},
             {QStringLiteral("1.2.0"), QStringLiteral("https://zered.example.test/releases/1.2")},
             {QStringLiteral("1.10.0"), QStringLiteral("https://zered.example.test/releases/1.10")},
             {QStringLiteral("not a version"), QString()}});
        const auto items = UpdateFeed::parse(xml);
        QVERIFY(items);
        QCOMPARE(items->size(), 3); // the item without a version is skipped
        const auto newest = UpdateFeed::newest(*items, QStringLiteral("1.2.0"));
        QVERIFY(newest);
        QCOMPARE(newest->version, QStringLiteral("1.10.0")); // numeric, not textual, order
        QCOMPARE(newest->pageToOpen(),
                 QUrl(QStringLiteral("https://zered.example.test/releases/1.10")));
        QVERIFY(!UpdateFeed::newest(*items, QStringLiteral("1.10.0")));

        QString error;
        QVERIFY(!UpdateFeed::parse("<html><body>502</body></html>", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!UpdateFeed::parse("<rss><channel><item>", &error));
    }

    void onlyWebPagesAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://zered.example.test/r/2" << true;
        QTest::newRow("http") << "http://zered.example.test/r/2" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("custom scheme") << "steam://run/10" << false;
        QTest::newRow("no host") << "https:///path" << false;
    }

    void onlyWebPagesAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(UpdateFeed::isSafeToOpen(QUrl(url)), safe);
    }

    void canCheckArrivesOnALaterTurnAndNeedsAFeed()
    {
        Fixture f;
        UpdateService service(std::make_unique<UpdaterController>(
            f.settings, feedUrl(), QStringLiteral("1.0.0"), f.driver));
        QVERIFY(!service.canCheckForUpdates());
        QTRY_VERIFY(service.canCheckForUpdates());

        UpdateService noFeed(std::make_unique<UpdaterController>(
            f.settings, QUrl(), QStringLiteral("1.0.0"), f.driver));
        QTest::qWait(20);
        QVERIFY(!noFeed.canCheckForUpdates());
        noFeed.updaterController().checkForUpdates(); // nothing to check: nothing happens
        QVERIFY(f.driver.calls.isEmpty());
    }

    void automaticFlagIsReadOnceAndEveryAssignmentWritten()
    {
        Fixture f;
        const QString key = QLatin1String(UpdaterController::kAutomaticChecksKey);
        f.settings.setValue(key, false);
        QSignalSpy writes(&f.settings, &Settings::changed);
        UpdateService service(std::make_unique<UpdaterController>(
            f.settings, feedUrl(), QStringLiteral("1.0.0"), f.driver));
        QVERIFY(!service.automaticallyChecksForUpdates());
        QCOMPARE(writes.size(), 0); // creating the service writes nothing

        service.setAutomaticallyChecksForUpdates(true);
        service.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(writes.size(), 2);
        QVERIFY(f.settings.boolValue(key));
    }

    void checkNowReportsTheOutcome_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        const QByteArray releases =
            appcast({{QStringLiteral("1.0.0"), QString()}, {QStringLiteral("1.1.0"), QString()}});
        QTest::newRow("newer release") << releases << 200 << "found 1.1.0";
        QTest::newRow("same version")
            << appcast({{QStringLiteral("1.0.0"), QString()}}) << 200 << "up to date 1.0.0";
        QTest::newRow("server error") << releases << 500 << "error";
        QTest::newRow("not a feed") << QByteArray("hello") << 200 << "error";
    }

    void checkNowReportsTheOutcome()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        QFETCH(QString, expected);
        feed_ = feed;
        status_ = status;
        Fixture f;
        UpdateService service(std::make_unique<UpdaterController>(
            f.settings, feedUrl(), QStringLiteral("1.0.0"), f.driver));
        QTRY_VERIFY(service.canCheckForUpdates());
        QSignalSpy flags(&service, &UpdateService::canCheckForUpdatesChanged);
        service.updaterController().checkForUpdates();
        QTRY_COMPARE(f.driver.calls, QStringList{expected});
        QTRY_VERIFY(service.canCheckForUpdates());
        // While the check ran the command was greyed out (however quickly it came back).
        QVERIFY(!flags.isEmpty());
        QCOMPARE(flags.first().first().toBool(), false);
        if (f.driver.offered)
            QCOMPARE(f.driver.offered->pageToOpen().host(),
                     QStringLiteral("downloads.example.test"));
    }

    // The background check's offer is still open when the user asks for a check: the same offer
    // is raised, not a second dialog like it; an outcome of another kind takes its place.
    void oneUpdateDialogAtATime()
    {
        feed_ = appcast({{QStringLiteral("1.1.0"), QString()}});
        status_ = 200;
        Fixture f;
        DialogUpdateUserDriver dialogs;
        UpdaterController controller(f.settings, feedUrl(), QStringLiteral("1.0.0"), dialogs);
        QSignalSpy done(&controller, &UpdaterController::checkFinished);
        const auto shownBoxes = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                n += qobject_cast<QMessageBox*>(w) && w->isVisible();
            return n;
        };
        controller.checkForUpdatesInBackground();
        QTRY_COMPARE(done.size(), 1);
        QPointer<QMessageBox> offer = dialogs.shownDialog();
        QVERIFY(offer);
        controller.checkForUpdates();
        QTRY_COMPARE(done.size(), 2);
        QCOMPARE(shownBoxes(), 1);
        QCOMPARE(dialogs.shownDialog(), offer.data());

        feed_ = appcast({{QStringLiteral("1.0.0"), QString()}});
        controller.checkForUpdates();
        QTRY_COMPARE(done.size(), 3);
        QTRY_VERIFY(!offer);
        QCOMPARE(shownBoxes(), 1);
        QCOMPARE(dialogs.shownDialog()->text(), QStringLiteral("You’re up to date!"));
        dialogs.shownDialog()->close();
    }

    void backgroundCheckStaysQuietWithoutNews()
    {
        feed_ = appcast({{QStringLiteral("1.0.0"), QString()}});
        status_ = 200;
        Fixture f;
        UpdaterController controller(f.settings, feedUrl(), QStringLiteral("1.0.0"), f.driver);
        QSignalSpy done(&controller, &UpdaterController::checkFinished);
        controller.checkForUpdatesInBackground();
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(f.driver.calls.isEmpty());
        status_ = 500;
        controller.checkForUpdatesInBackground();
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(f.driver.calls.isEmpty());
    }
};

QTEST_MAIN(UpdateServiceTest)
#include "UpdateServiceTest.moc"
