#include "E2eSupport.h"

#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QSettings>

using namespace zered;
using namespace e2e;

namespace {
struct Silent final : SoundPlayer
{
    void play(const QString&) override {}
};
} // namespace

class PasteE2ETest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under scripts/with-desktop)");
    }

    void aPasteReachesTheFocusedFieldOfAnotherProgram()
    {
        QProcess target;
        target.start(QStringLiteral(PASTE_TARGET));
        QByteArray out;
        QVERIFY2(waitForLine(target, out, "ready"), out.constData());

        X11ActiveWindow active;
        XTestKeySender keys;
        QtClipboardWriter clipboard;
        Silent silent;
        QVERIFY(keys.isAvailable());
        QVERIFY(active.current() != 0);

        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), true}});
        WindowManager windows(&active);
        auto* content = new QWidget;
        content->setFixedSize(200, 50);
        windows.setupPanel(content);
        // The bar comes up over the text field as Alt+Space brings it: key, with the keyboard
        // focus taken from the field. The paste must hand the focus back before Ctrl+V.
        const quint64 field = active.current();
        windows.panel()->makeKeyAndOrderFront();
        QTRY_VERIFY(windows.panel()->isVisible());
        QCOMPARE(windows.lastOutsideWindow(), field);
        QTRY_VERIFY(active.current() != field);

        AutoPasteService service(settings, clipboard, keys, active, silent, &windows);
        service.copyAndPasteFromPanel(QStringLiteral("Hello from Zered"));
        QVERIFY(!windows.panel()->isVisible());

        QVERIFY2(waitForOutputServingEvents(target, out, "text:Hello from Zered"), out.constData());

        target.kill();
        target.waitForFinished(5000);
    }
};

QTEST_MAIN(PasteE2ETest)
#include "PasteE2ETest.moc"
