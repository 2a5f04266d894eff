// The bar after a change of screen size (xrandr), on an X server of its own whose screen can
// change: it comes back wholly on the screen, at the place the user dragged it to when that
// still fits, and what it shows (a tall question card) fits a short screen.

// Before the X headers the desktop's helpers bring, whose macros clash with Qt's names.
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/FloatingRootView.h"

#include "E2eSupport.h"
#include "PrivateDesktop.h"

#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

using namespace zered;
using namespace e2e;

namespace {

bool resizeScreen(const QSize& size)
{
    QProcess::execute(
        QStringLiteral("xrandr"),
        {QStringLiteral("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    return QTest::qWaitFor(
        [&] { return QGuiApplication::primaryScreen()->geometry().size() == size; }, 5000);
}
} // namespace

class BarScreenChangeE2ETest : public QObject
{
    Q_OBJECT

    const QSize large{1600, 1200};
    const QSize small{1024, 768};

private Q_SLOTS:
    void initTestCase()
    {
        if (!privateDesktopError().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no desktop of its own: ") + privateDesktopError()));
    }

    void init() { QVERIFY(resizeScreen(large)); }

    void theBarStaysWhollyOnTheScreen_data()
    {
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<bool>("shownDuringChange");
        QTest::addColumn<bool>("keptWhereDragged");
        QTest::newRow("never dragged, shown") << QPointF() << true << false;
        QTest::newRow("never dragged, hidden") << QPointF() << false << false;
        QTest::newRow("dragged where it still fits") << QPointF(-300, -400) << true << true;
        QTest::newRow("dragged where it no longer fits, shown") << QPointF(500, 0) << true << false;
        QTest::newRow("dragged where it no longer fits, hidden")
            << QPointF(500, 0) << false << false;
    }
    void theBarStaysWhollyOnTheScreen()
    {
        QFETCH(QPointF, drag);
        QFETCH(bool, shownDuringChange);
        QFETCH(bool, keptWhereDragged);
        WindowManager windows;
        auto* content = new QWidget;
        content->setFixedSize(400, 120);
        windows.setupPanel(content);
        windows.applySize(400, 120);
        KeyablePanel* panel = windows.panel();
        windows.moveBy(drag.x(), drag.y());
        const QPointF dragged = windows.bottomCenterPoint();
        panel->orderFront();
        QTRY_VERIFY(panel->isVisible());
        if (!shownDuringChange)
            panel->orderOut();

        QVERIFY(resizeScreen(small));
        if (!shownDuringChange)
            panel->orderFront();
        const QRect screen(QPoint(), small);
        const QPointF expected =
            keptWhereDragged ? dragged : QPointF(screen.width() / 2.0, screen.height() - 60.0);
        QTRY_COMPARE(windows.bottomCenterPoint(), expected);
        QVERIFY2(screen.contains(panel->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(panel->x())
                                                                    .arg(panel->y())
                                                                    .arg(panel->width())
                                                                    .arg(panel->height())));
        // Where the X server has it, not only where the toolkit thinks.
        QTRY_COMPARE(panel->windowHandle()->geometry(), panel->geometry());

        // Larger again: a place that fits stays where it is.
        QVERIFY(resizeScreen(large));
        QTest::qWait(100);
        QCOMPARE(windows.bottomCenterPoint(),
                 keptWhereDragged ? dragged : QPointF(large.width() / 2.0, large.height() - 60.0));
        panel->orderOut();
    }

    // A card of many questions on a screen that becomes 640 x 480: the panel shrinks to the
    // screen with Skip and Continue on it, and takes the card's height back on a large one.
    void aTallCardFitsAShortScreen()
    {
        WindowManager windows;
        auto* root = new FloatingRootView(nullptr, AutoPasteService::shared(),
                                          FloatingRootView::defaultComponents());
        windows.setupPanel(root);
        KeyablePanel* panel = windows.panel();
        QList<InteractiveElement> questions;
        for (int i = 0; i < 12; ++i)
            questions.append({QString::number(i),
                              InteractiveElementType::Text,
                              QStringLiteral("Anything else?"),
                              {},
                              {},
                              {},
                              {},
                              {}});
        root->viewModel().setInteractiveElements(questions);
        panel->orderFront();
        QTRY_VERIFY(panel->isVisible());
        const int tall = root->sizeHint().height();
        QTRY_COMPARE(panel->height(), tall);

        const QSize shortScreen(640, 480);
        QVERIFY(resizeScreen(shortScreen));
        QTRY_VERIFY(panel->height() < tall);
        QTRY_COMPARE(panel->windowHandle()->geometry(), panel->geometry());
        const QRect screen(QPoint(), shortScreen);
        QVERIFY2(screen.contains(panel->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(panel->x())
                                                                    .arg(panel->y())
                                                                    .arg(panel->width())
                                                                    .arg(panel->height())));
        auto* card = qobject_cast<FloatingQuestionCard*>(root->questionCard());
        QVERIFY(card);
        const QWidget* button = card->continueButton();
        QVERIFY(screen.contains(QRect(button->mapToGlobal(QPoint()), button->size())));

        QVERIFY(resizeScreen(large));
        QTRY_COMPARE(panel->height(), tall);
        panel->orderOut();
    }
};

int main(int argc, char* argv[])
{
    PrivateDesktop::Options options;
    options.screen = QSize(1600, 1200);
    options.resizable = true;
    return runOnPrivateDesktop<BarScreenChangeE2ETest>(argc, argv, options);
}

#include "BarScreenChangeE2ETest.moc"
