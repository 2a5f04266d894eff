// Where the keyboard is around modal layers: what lies over a sheet (a toast) is in its Tab
// round while it shows, and when a layer over a sheet goes, the keyboard is back where it was in
// the sheet, however focus was moved while the layer was up, and Escape closes the sheet; a
// control of the sheet that stops taking the keyboard hands it to its neighbour in the sheet.
#include "design/FocusTrap.h"
#include "design/ModalLayer.h"
#include "design/Motion.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace zered;

namespace {

QPushButton* button(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(name, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    if (parent->layout())
        parent->layout()->addWidget(b);
    return b;
}

// A window with a page control, and a sheet over it that has the keyboard on "Change".
struct Screen
{
    QWidget window;
    QPushButton* page = nullptr;
    ModalLayer* sheet = nullptr;
    QPushButton* editTitle = nullptr;
    QPushButton* change = nullptr;
    QPushButton* close = nullptr;

    Screen()
    {
        window.resize(700, 500);
        new QVBoxLayout(&window);
        page = button(QStringLiteral("Page"), &window);
        sheet = new ModalLayer(&window);
        sheet->setCardSize(QSizeF(400, 300));
        new QVBoxLayout(sheet->card());
        editTitle = button(QStringLiteral("Edit title"), sheet->card());
        change = button(QStringLiteral("Change"), sheet->card());
        close = button(QStringLiteral("Close"), sheet->card());
    }
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        sheet->show();
        change->setFocus(Qt::TabFocusReason);
        return change->hasFocus();
    }
    // The names Tab reaches from where focus is, one press at a time.
    QStringList tabThrough(int presses)
    {
        QStringList names;
        for (int i = 0; i < presses; ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from ? from : &window, Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            const auto* pushed = qobject_cast<QPushButton*>(to);
            names << (pushed ? pushed->text() : to ? to->accessibleName() : QStringLiteral("-"));
        }
        return names;
    }
};

// A toast as the main window raises it over a sheet: a message and a close button.
QWidget* toastOver(Screen& screen, QWidget** closeButton)
{
    auto* toast = new QWidget(&screen.window);
    toast->setGeometry(20, 20, 300, 40);
    new QVBoxLayout(toast);
    *closeButton = button(QStringLiteral("Close toast"), toast);
    toast->show();
    toast->raise();
    return toast;
}

} // namespace

class FocusTrapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    // The toast's close button is a stop of the sheet's round while the toast shows over it, and
    // leaves it when the toast goes; focus on it when it goes is back in the sheet, where Escape
    // closes it. A toast under the sheet stays out of reach.
    void whatLiesOverTheSheetIsInItsRound_data()
    {
        QTest::addColumn<QString>("goes"); // how the toast goes: "hidden" or "deleted"
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("deleted") << "deleted";
    }
    void whatLiesOverTheSheetIsInItsRound()
    {
        QFETCH(QString, goes);
        Screen screen;
        QVERIFY(screen.show());
        QSignalSpy dismissed(screen.sheet, &ModalLayer::dismissRequested);
        QWidget* closeToast = nullptr;
        QWidget* toast = toastOver(screen, &closeToast);

        QCOMPARE(screen.tabThrough(4),
                 (QStringList{"Close", "Close toast", "Edit title", "Change"}));
        QCOMPARE(screen.tabThrough(2), (QStringList{"Close", "Close toast"}));
        QVERIFY(screen.sheet->findChild<FocusTrap*>()->reaches(closeToast));

        QTest::keyClick(closeToast, Qt::Key_Space);
        if (goes == QLatin1String("hidden"))
            toast->hide();
        else
            delete toast;
        const auto inSheet = [&screen] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == screen.sheet || screen.sheet->isAncestorOf(focus));
        };
        QTRY_VERIFY(inSheet());
        QCOMPARE(screen.tabThrough(4),
                 (QStringList{"Edit title", "Change", "Close", "Edit title"}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);

        // Under the sheet, a toast is covered like the page.
        toast = toastOver(screen, &closeToast);
        screen.sheet->raise();
        QCOMPARE(screen.tabThrough(3), (QStringList{"Change", "Close", "Edit title"}));
        QVERIFY(!screen.sheet->findChild<FocusTrap*>()->reaches(closeToast));
    }

    // A layer comes over the sheet and takes the keyboard; while it is up its focused control
    // hides (Qt moves focus on to the next control of the window, under the sheet). When the
    // layer goes, or lets go as it starts to leave, the keyboard is on "Change" again, Tab goes on
    // from there and Escape closes the sheet. When "Change" went meanwhile, the keyboard is in
    // the sheet all the same.
    void theKeyboardComesBackToTheSheet_data()
    {
        QTest::addColumn<bool>("letGo");         // the layer lets go before it hides
        QTest::addColumn<bool>("changeRemains"); // "Change" is still there when the layer goes
        QTest::newRow("hidden") << false << true;
        QTest::newRow("let go, then hidden") << true << true;
        QTest::newRow("hidden, Change gone") << false << false;
        QTest::newRow("let go, Change gone") << true << false;
    }
    void theKeyboardComesBackToTheSheet()
    {
        QFETCH(bool, letGo);
        QFETCH(bool, changeRemains);
        Screen screen;
        QVERIFY(screen.show());
        QSignalSpy dismissed(screen.sheet, &ModalLayer::dismissRequested);
        auto* layer = new QWidget(&screen.window);
        layer->setGeometry(screen.window.rect());
        auto* trap = new FocusTrap(layer);
        new QVBoxLayout(layer);
        auto* answer = button(QStringLiteral("Deny"), layer);
        layer->show();
        QVERIFY(!screen.change->hasFocus());
        QCOMPARE(screen.tabThrough(1), QStringList{"Deny"});

        // The keys stay with the layer while it is up, not with what Qt moved focus on to.
        answer->hide();
        QCOMPARE(QApplication::focusWidget(), layer);
        if (!changeRemains)
            delete screen.change;
        if (letGo) {
            // Still on screen, it no longer holds the keyboard.
            trap->letGo();
            QCOMPARE(FocusTrap::holding(&screen.window), screen.sheet->findChild<FocusTrap*>());
        }
        layer->hide();
        QVERIFY(QApplication::focusWidget());
        if (changeRemains) {
            QCOMPARE(QApplication::focusWidget(), screen.change);
            QCOMPARE(screen.tabThrough(1), QStringList{"Close"});
        } else {
            QVERIFY(screen.sheet->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == screen.sheet);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
        delete layer;
    }

    // The sheet's focused control stops taking the keyboard (a Save that disables itself while
    // it saves, one that hides): Qt would move focus on to the next control of the window, under
    // the sheet. It goes to the sheet's nearest control instead, so that Escape still closes the
    // sheet and Space presses nothing under it.
    void aControlThatStopsTakingTheKeyboardHandsItToItsNeighbour_data()
    {
        QTest::addColumn<bool>("disabled"); // else hidden
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last, disabled") << true << "Close"
                                        << "Change";
        QTest::newRow("last, hidden") << false << "Close"
                                      << "Change";
        QTest::newRow("middle, disabled") << true << "Change"
                                          << "Close";
        QTest::newRow("first, hidden") << false << "Edit title"
                                       << "Change";
    }
    void aControlThatStopsTakingTheKeyboardHandsItToItsNeighbour()
    {
        QFETCH(bool, disabled);
        QFETCH(QString, focused);
        QFETCH(QString, expected);
        Screen screen;
        QVERIFY(screen.show());
        // After the sheet in the window's focus order: where Qt sends the keyboard next.
        button(QStringLiteral("Sidebar"), &screen.window);
        QSignalSpy dismissed(screen.sheet, &ModalLayer::dismissRequested);
        QPushButton* going = nullptr;
        for (QPushButton* b : {screen.editTitle, screen.change, screen.close})
            if (b->text() == focused)
                going = b;
        going->setFocus(Qt::TabFocusReason);
        QVERIFY(going->hasFocus());
        if (disabled)
            going->setEnabled(false);
        else
            going->hide();
        const auto* now = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY(now);
        QCOMPARE(now->text(), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
    }
};

QTEST_MAIN(FocusTrapTest)
#include "FocusTrapTest.moc"
