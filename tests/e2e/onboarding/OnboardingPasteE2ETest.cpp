// The guided prompt's delivery on a real X server: copied in any case, but Ctrl+V goes only into
// another program's window in front, never into our own onboarding window.
#include "../promptbar/E2eSupport.h"

#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "promptbar/AutoPasteService.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSettings>

using namespace zered;
using namespace e2e;

namespace {
struct Silent final : SoundPlayer
{
    void play(const QString&) override {}
};
} // namespace

class OnboardingPasteE2ETest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    X11ActiveWindow active;
    XTestKeySender keys;
    QtClipboardWriter clipboard;
    Silent silent;

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under scripts/with-desktop)");
        QVERIFY(keys.isAvailable());
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
        settings->registerDefaults({{QLatin1String(SettingsKey::autoPaste), true}});
    }

    void ourOwnWindowInFrontGetsNoPaste()
    {
        // The onboarding's window, with the focus in a field of its own.
        QLineEdit field;
        field.setWindowTitle(QStringLiteral("onboarding"));
        field.resize(400, 40);
        field.show();
        field.activateWindow();
        field.setFocus();
        QTRY_COMPARE(active.current(), quint64(field.winId()));

        AutoPasteService service(*settings, clipboard, keys, active, silent, nullptr);
        service.copyAndPasteFromOnboarding(QStringLiteral("Guided prompt"));
        QTest::qWait(1000);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Guided prompt"));
        QCOMPARE(field.text(), QString());
    }

    void anotherProgramsFieldGetsThePaste()
    {
        QProcess target;
        target.start(QStringLiteral(PASTE_TARGET));
        QByteArray out;
        QVERIFY2(waitForLine(target, out, "ready"), out.constData());
        QVERIFY(active.current() != 0);
        QVERIFY(!AutoPasteService::isOwnWindow(active.current()));

        AutoPasteService service(*settings, clipboard, keys, active, silent, nullptr);
        service.copyAndPasteFromOnboarding(QStringLiteral("Guided prompt"));
        QVERIFY2(waitForOutputServingEvents(target, out, "text:Guided prompt"), out.constData());
        target.kill();
        target.waitForFinished(5000);
    }
};

QTEST_MAIN(OnboardingPasteE2ETest)
#include "OnboardingPasteE2ETest.moc"
