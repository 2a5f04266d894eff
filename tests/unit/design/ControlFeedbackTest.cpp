// What every control shows to a keyboard user and under a held pointer: the focus ring that
// Tab brings (and a click puts away), the dimmed look of a held button, the explicit name of an
// icon-only button, and a modal layer keeping focus among its own controls.
#include "design/ControlFeedback.h"
#include "design/FocusTrap.h"
#include "design/Fonts.h"
#include "design/ModalLayer.h"
#include "design/PillButton.h"
#include "design/Transition.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace zered;

namespace {

// A bare painted button as the views write them: a filled rounded rectangle, nothing else.
class PlainButton : public QAbstractButton
{
public:
    explicit PlainButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(120, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

PillButton* pill(const QString& text, QWidget* parent)
{
    auto* button = new PillButton(parent);
    button->setText(text);
    PillButton::Look look;
    look.font = Fonts::instrumentSans(13);
    look.fill = QColor(0x1C, 0x1C, 0x1E);
    look.textColor = Qt::white;
    button->setLook(look);
    return button;
}

QImage around(QWidget* window, QWidget* control, int margin = 8)
{
    const QRect r(control->mapTo(window, QPoint(-margin, -margin)),
                  control->size().grownBy(QMargins(margin, margin, margin, margin)));
    return window->grab(r).toImage();
}

// Flush with the right and bottom edge of its container: the ring must not be cut there.
struct Screen
{
    Screen()
    {
        window.resize(420, 200);
        window.setStyleSheet(QStringLiteral("background: #F5F2EC"));
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto* row = new QWidget(&window);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        first = new PlainButton(row);
        field = new QLineEdit(row);
        last = pill(QStringLiteral("Add to Vault"), row);
        rowLayout->addWidget(first);
        rowLayout->addWidget(field);
        rowLayout->addWidget(last);
        column->addWidget(row);
        column->addStretch(1);
    }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    PlainButton* first;
    QLineEdit* field;
    PillButton* last;
};

} // namespace

class ControlFeedbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }

    void tabDrawsARingAClickPutsItAway_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("control");
        QTest::newRow("painted button") << 1 << "first";
        QTest::newRow("text field") << 2 << "field";
        QTest::newRow("pill button at the container's edge") << 3 << "last";
    }
    void tabDrawsARingAClickPutsItAway()
    {
        QFETCH(int, tabs);
        QFETCH(QString, control);
        Screen screen;
        screen.show();
        QWidget* target = control == QLatin1String("first")   ? static_cast<QWidget*>(screen.first)
                          : control == QLatin1String("field") ? static_cast<QWidget*>(screen.field)
                                                              : screen.last;
        screen.window.setFocus();
        const QImage before = around(&screen.window, target);

        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTRY_COMPARE(ControlFeedback::focusRingTarget(), target);
        const QImage ringed = around(&screen.window, target);
        QVERIFY(ringed != before);
        // The ring surrounds the control on all four sides.
        QWidget* ring = ControlFeedback::focusRingView();
        const QRect ringRect(ring->mapTo(&screen.window, QPoint()), ring->size());
        const QRect controlRect(target->mapTo(&screen.window, QPoint()), target->size());
        QVERIFY(ringRect.contains(controlRect.adjusted(-4, -4, 4, 4)));
        QVERIFY(ring->isVisible());

        // A pointer press elsewhere: the keyboard is no longer driving, the ring goes.
        QTest::mouseClick(&screen.window, Qt::LeftButton, {}, QPoint(400, 180));
        QTRY_VERIFY(!ControlFeedback::focusRingTarget());
        QVERIFY(!ring->isVisible());
        // (A field keeps its caret, which blinks: only the buttons look exactly as before.)
        if (target != screen.field)
            QCOMPARE(around(&screen.window, target), before);
    }

    // A control shown whole at the top of a scroll area (flush with its viewport's edge) is
    // ringed whole, over the viewport's edge; one scrolled partly away is clipped with it.
    void aControlShownWholeAtAScrollEdgeIsRingedWhole()
    {
        QWidget window;
        window.resize(400, 300);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto* area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        content->resize(340, 600);
        auto* card = new PlainButton(content);
        card->move(0, 0);
        area->setWidget(content);
        column->addWidget(area);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(ControlFeedback::focusRingTarget(), static_cast<QWidget*>(card));
        QWidget* ring = ControlFeedback::focusRingView();
        QVERIFY(ring->parentWidget()->rect().contains(ring->geometry()));

        area->verticalScrollBar()->setValue(10);
        QTRY_COMPARE(ring->parentWidget(), area->viewport());
    }

    void aControlWithItsOwnFocusLookWearsNoRing()
    {
        Screen screen;
        ControlFeedback::setOwnFocusLook(screen.field);
        screen.show();
        screen.window.setFocus();
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), screen.field);
        QCoreApplication::processEvents();
        QVERIFY(!ControlFeedback::focusRingTarget());
    }

    void aHeldButtonIsDimmed_data()
    {
        QTest::addColumn<bool>("pillButton");
        QTest::addColumn<bool>("optedOut");
        QTest::addColumn<bool>("underItsOwnEffect");
        QTest::newRow("pill button") << true << false << false;
        QTest::newRow("painted button") << false << false << false;
        QTest::newRow("button whose effect draws its shadow") << false << false << true;
        QTest::newRow("no pressed highlight") << false << true << false;
    }
    void aHeldButtonIsDimmed()
    {
        QFETCH(bool, pillButton);
        QFETCH(bool, optedOut);
        QFETCH(bool, underItsOwnEffect);
        Screen screen;
        QAbstractButton* button =
            pillButton ? static_cast<QAbstractButton*>(screen.last) : screen.first;
        if (optedOut)
            ControlFeedback::setNoPressedLook(button);
        TransitionEffect* own = nullptr;
        if (underItsOwnEffect) {
            own = new TransitionEffect(button);
            button->setGraphicsEffect(own);
        }
        screen.show();
        const QImage idle = around(&screen.window, button, 0);

        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(button->isDown());
        const QImage held = around(&screen.window, button, 0);
        QCOMPARE(held != idle, !optedOut);

        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(around(&screen.window, button, 0), idle);
        // The button's own effect is left as it was found.
        QCOMPARE(button->graphicsEffect(), static_cast<QGraphicsEffect*>(own));
        if (own)
            QCOMPARE(own->opacity(), 1.0);
    }

    void spaceOnAFocusedButtonDimsItAndClicksIt()
    {
        Screen screen;
        screen.show();
        QSignalSpy clicked(screen.first, &QAbstractButton::clicked);
        screen.window.setFocus();
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), screen.first);
        const QImage idle = around(&screen.window, screen.first, 0);
        QTest::keyPress(screen.first, Qt::Key_Space);
        QVERIFY(around(&screen.window, screen.first, 0) != idle);
        QTest::keyRelease(screen.first, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
    }

    void anExplicitNameSurvivesRestyling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("explicitName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("icon only, named") << ""
                                          << "Edit title"
                                          << "Edit title";
        QTest::newRow("text and a name of its own") << "+"
                                                    << "Add tag"
                                                    << "Add tag";
        QTest::newRow("named by its text") << "Save"
                                           << ""
                                           << "Saved";
    }
    void anExplicitNameSurvivesRestyling()
    {
        QFETCH(QString, text);
        QFETCH(QString, explicitName);
        QFETCH(QString, expected);
        PillButton button;
        button.setText(text);
        if (!explicitName.isEmpty())
            button.setAccessibleName(explicitName);
        PillButton::Look look;
        look.symbol = QStringLiteral("pencil");
        button.setLook(look);
        // A new text and another look, as a button that changes state gets.
        button.setText(text.isEmpty() ? text : text + QLatin1Char('d'));
        look.fill = Qt::black;
        button.setLook(look);
        QCOMPARE(button.accessibleName(), expected);
    }

    // A layer of three controls over a page of two: Tab and Backtab go round the layer's own.
    void aLayerKeepsFocusAmongItsControls_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("startUnderneath");
        QTest::newRow("Tab") << true << false;
        QTest::newRow("Backtab") << false << false;
        QTest::newRow("Tab with focus left underneath") << true << true;
    }
    void aLayerKeepsFocusAmongItsControls()
    {
        QFETCH(bool, forward);
        QFETCH(bool, startUnderneath);
        Screen screen;
        screen.window.resize(600, 500);
        screen.show();
        screen.last->setFocus(Qt::TabFocusReason);

        auto* layer = new ModalLayer(&screen.window);
        layer->setCardSize(QSizeF(300, 200));
        auto* card = new QVBoxLayout(layer->card());
        QList<QWidget*> inside{pill(QStringLiteral("Close"), layer->card()),
                               new QLineEdit(layer->card()),
                               pill(QStringLiteral("Save"), layer->card())};
        for (QWidget* w : inside)
            card->addWidget(w);
        QSignalSpy dismissed(layer, &ModalLayer::dismissRequested);
        layer->show();
        QTRY_VERIFY(layer->hasFocus());
        if (startUnderneath)
            screen.first->setFocus(Qt::MouseFocusReason);

        QList<QWidget*> visited;
        for (int i = 0; i < 2 * inside.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
            visited.append(QApplication::focusWidget());
        }
        QList<QWidget*> expected =
            forward ? inside : QList<QWidget*>{inside[2], inside[1], inside[0]};
        expected += expected;
        QCOMPARE(visited, expected);
        QCOMPARE(ControlFeedback::focusRingTarget(), visited.last());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
        // Gone, the layer gives focus back to the control that had it before it came.
        layer->hide();
        QCOMPARE(QApplication::focusWidget(), screen.last);
        delete layer;
    }

    void theNewerOfTwoLayersHoldsTheKeyboard()
    {
        Screen screen;
        screen.window.resize(600, 500);
        screen.show();
        auto* lower = new ModalLayer(&screen.window);
        PillButton* lowerButton = pill(QStringLiteral("Lower"), lower->card());
        lower->show();
        auto* upper = new QWidget(&screen.window);
        upper->setGeometry(screen.window.rect());
        new FocusTrap(upper);
        PillButton* a = pill(QStringLiteral("Deny"), upper);
        PillButton* b = pill(QStringLiteral("Allow"), upper);
        b->move(100, 0);
        upper->show();
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : &screen.window,
                            Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() == a || QApplication::focusWidget() == b);
        }
        upper->hide();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lowerButton);
    }
};

QTEST_MAIN(ControlFeedbackTest)
#include "ControlFeedbackTest.moc"
