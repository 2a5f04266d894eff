// What a screen reader and a keyboard user meet in the design's own controls: painted cards
// that press, the states of choices, and modal layers that take what they cover out of reach.
#include "design/Accessibility.h"
#include "design/ControlFeedback.h"
#include "design/ModalLayer.h"
#include "design/Transition.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

using namespace zered;

namespace {

QStringList childNames(QWidget* widget)
{
    QStringList names;
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(widget);
    for (int i = 0; i < seen->childCount(); ++i)
        if (QAccessibleInterface* child = seen->child(i))
            names.append(child->text(QAccessible::Name));
    names.removeAll(QString());
    return names;
}

bool press(QWidget* widget)
{
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(widget)->actionInterface();
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    // A painted card: a named button with a Press action, pressed by Space and Return too.
    void aCardPresses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Press action") << "action";
        QTest::newRow("Space") << "space";
        QTest::newRow("Return") << "return";
    }
    void aCardPresses()
    {
        QFETCH(QString, how);
        QWidget window;
        auto* card = new QWidget(&window);
        card->setAccessibleName(QStringLiteral("Weekly report"));
        card->setFocusPolicy(Qt::TabFocus);
        int presses = 0;
        Accessibility::setPressable(card, QAccessible::Button, [&presses] { ++presses; });
        window.show();
        card->setFocus();
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(seen->role(), QAccessible::Button);
        QCOMPARE(seen->text(QAccessible::Name), QStringLiteral("Weekly report"));
        if (how == QLatin1String("action"))
            QVERIFY(press(card));
        else
            QTest::keyClick(card, how == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        QCOMPARE(presses, 1);
    }

    // Checked, selected and expanded reach the bus, and each change is told.
    void statesAreExposed()
    {
        QWidget chip;
        Accessibility::setChecked(&chip, false);
        QVERIFY(Accessibility::statesOf(&chip).checkable);
        QVERIFY(!Accessibility::statesOf(&chip).checked);
        Accessibility::setChecked(&chip, true);
        QVERIFY(Accessibility::statesOf(&chip).checked);

        QPushButton tab(QStringLiteral("Vault"));
        tab.show();
        Accessibility::setSelected(&tab, true);
        QVERIFY(Accessibility::statesOf(&tab).selectable && Accessibility::statesOf(&tab).selected);
        // Still a button that a screen reader presses.
        QSignalSpy clicked(&tab, &QAbstractButton::clicked);
        QVERIFY(press(&tab));
        QCOMPARE(clicked.count(), 1);

        QPushButton disclosure;
        Accessibility::setExpanded(&disclosure, false);
        QAccessible::State s = Accessibility::statesOf(&disclosure);
        QVERIFY(s.expandable && s.collapsed && !s.expanded);
        Accessibility::setExpanded(&disclosure, true);
        s = Accessibility::statesOf(&disclosure);
        QVERIFY(s.expandable && s.expanded && !s.collapsed);
    }

    // Under a shown layer, nothing of what it covers is in the tree nor can be pressed; when the
    // layer goes, all of it is back.
    void aLayerTakesWhatItCoversOutOfTheTree()
    {
        QWidget window;
        window.resize(400, 400);
        auto* behind = new QPushButton(QStringLiteral("Add to Vault"), &window);
        auto* card = new QWidget(&window);
        card->setAccessibleName(QStringLiteral("Weekly report"));
        int presses = 0;
        Accessibility::setPressable(card, QAccessible::Button, [&presses] { ++presses; });
        window.show();
        QVERIFY(childNames(&window).contains(QStringLiteral("Add to Vault")));

        auto* layer = new ModalLayer(&window);
        layer->setAccessibleName(QStringLiteral("Sheet"));
        layer->show();
        QCOMPARE(childNames(&window), QStringList{"Sheet"});
        QVERIFY(press(card));
        QCOMPARE(presses, 0);

        layer->hide();
        QVERIFY(childNames(&window).contains(QStringLiteral("Add to Vault")));
        QVERIFY(press(card));
        QCOMPARE(presses, 1);
        Q_UNUSED(behind);
    }

    // Whatever kind of control lies under a shown layer, under a layer over the layer it sits
    // in, or in a window an alert blocks, a screen reader that took hold of it before cannot act
    // on it through that reference (the pointer cannot reach it either): no press, no focus, no
    // value, no text. Once what covers it goes, it acts again.
    void coveredControlsRefuseToAct_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("cover");
        const QList<std::pair<const char*, const char*>> acts{{"press a button", "press"},
                                                              {"focus a button", "focus"},
                                                              {"set a slider", "value"},
                                                              {"type into a field", "text"}};
        const QList<std::pair<const char*, const char*>> covers{
            {"under a layer", "layer"},
            {"in a layer under another", "layer over layer"},
            {"under an alert", "alert"}};
        for (const auto& [actName, act] : acts)
            for (const auto& [coverName, cover] : covers)
                QTest::addRow("%s %s", actName, coverName) << act << cover;
    }
    void coveredControlsRefuseToAct()
    {
        QFETCH(QString, act);
        QFETCH(QString, cover);
        QWidget window;
        window.resize(400, 400);
        // The controls lie on the window, or in the card of a layer that was up first.
        ModalLayer* below = nullptr;
        QWidget* holder = &window;
        if (cover == QLatin1String("layer over layer")) {
            below = new ModalLayer(&window);
            holder = below->card();
        }
        auto* column = new QVBoxLayout(holder);
        auto* signOut = new QPushButton(QStringLiteral("Sign out"));
        auto* slider = new QSlider(Qt::Horizontal);
        auto* field = new QLineEdit;
        auto* other = new QPushButton(QStringLiteral("Sidebar"));
        for (QWidget* w : {static_cast<QWidget*>(signOut), static_cast<QWidget*>(slider),
                           static_cast<QWidget*>(field), static_cast<QWidget*>(other)})
            column->addWidget(w);
        window.show();
        other->setFocus();
        QSignalSpy clicked(signOut, &QAbstractButton::clicked);
        QWidget* target = act == QLatin1String("value")  ? static_cast<QWidget*>(slider)
                          : act == QLatin1String("text") ? static_cast<QWidget*>(field)
                                                         : static_cast<QWidget*>(signOut);
        QAccessibleInterface* held = QAccessible::queryAccessibleInterface(target);
        const auto doIt = [&] {
            if (act == QLatin1String("press"))
                held->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            else if (act == QLatin1String("focus"))
                held->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
            else if (act == QLatin1String("value"))
                held->valueInterface()->setCurrentValue(40);
            else
                held->editableTextInterface()->insertText(0, QStringLiteral("x"));
        };
        const auto done = [&] {
            if (act == QLatin1String("press"))
                return clicked.count() == 1;
            if (act == QLatin1String("focus"))
                return window.focusWidget() == signOut;
            if (act == QLatin1String("value"))
                return slider->value() == 40;
            return field->text() == QLatin1String("x");
        };

        QWidget* covering = nullptr;
        if (cover == QLatin1String("alert")) {
            auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Delete account"),
                                          QString(), QMessageBox::Cancel, &window);
            alert->setWindowModality(Qt::WindowModal);
            covering = alert;
        } else {
            covering = new ModalLayer(&window);
        }
        covering->show();
        doIt();
        // (A button's press clicks it a moment later, as a click animates.)
        QTest::qWait(250);
        QVERIFY(!done());

        covering->hide();
        QCOMPARE(QAccessible::queryAccessibleInterface(target), held);
        doIt();
        QTRY_VERIFY(done());
        delete covering;
        Q_UNUSED(below);
    }

    // A notice that blocks nothing (the first launch's word on a taken shortcut) leaves the
    // window under it to the pointer, and so to a screen reader.
    void aNoticeThatBlocksNothingLeavesTheWindowActing()
    {
        QWidget window;
        auto* signOut = new QPushButton(QStringLiteral("Sign out"), &window);
        window.show();
        QSignalSpy clicked(signOut, &QAbstractButton::clicked);
        auto* notice = new QMessageBox(QMessageBox::Information, QStringLiteral("Zered"),
                                       QStringLiteral("The Alt+Space shortcut could not be "
                                                      "registered."),
                                       QMessageBox::Ok, &window);
        notice->setWindowModality(Qt::NonModal);
        notice->show();
        QVERIFY(press(signOut));
        QTRY_COMPARE(clicked.count(), 1);
    }

    // While layers are up, a screen reader reads what the pointer reaches: the topmost shown
    // layer and what is shown stacked over it (a toast raised above a sheet), nothing under it,
    // layers included. What it reads acts; the rest refuses.
    void onlyTheTopLayerAndWhatLiesOverItAreRead_data()
    {
        QTest::addColumn<QStringList>("stack"); // over the page, bottom first
        QTest::addColumn<QStringList>("read");
        QTest::newRow("a sheet") << QStringList{"Sheet"} << QStringList{"Sheet"};
        QTest::newRow("a toast over a sheet")
            << QStringList{"Sheet", "Toast"} << QStringList{"Sheet", "Toast"};
        QTest::newRow("a sheet over a toast")
            << QStringList{"Toast", "Sheet"} << QStringList{"Sheet"};
        QTest::newRow("a card over a sheet") << QStringList{"Sheet", "Card"} << QStringList{"Card"};
        QTest::newRow("a card over a toast over a sheet")
            << QStringList{"Sheet", "Toast", "Card"} << QStringList{"Card"};
        QTest::newRow("a toast over a card over a sheet")
            << QStringList{"Sheet", "Card", "Toast"} << QStringList{"Card", "Toast"};
    }
    void onlyTheTopLayerAndWhatLiesOverItAreRead()
    {
        QFETCH(QStringList, stack);
        QFETCH(QStringList, read);
        QWidget window;
        window.resize(400, 400);
        new QPushButton(QStringLiteral("Add to Vault"), &window);
        window.show();
        // Each piece holds a button that counts its presses.
        QHash<QString, int> presses;
        QHash<QString, QPushButton*> buttons;
        for (const QString& name : stack) {
            QWidget* piece = nullptr;
            QWidget* holder = nullptr;
            if (name == QLatin1String("Toast")) {
                piece = holder = new QWidget(&window);
            } else {
                auto* layer = new ModalLayer(&window);
                piece = layer;
                holder = layer->card();
            }
            piece->setAccessibleName(name);
            auto* button = new QPushButton(QStringLiteral("Close"), holder);
            connect(button, &QAbstractButton::clicked, this, [&presses, name] { ++presses[name]; });
            buttons.insert(name, button);
            piece->show();
            piece->raise();
        }
        QCOMPARE(childNames(&window), read);
        for (const QString& name : stack)
            QVERIFY(press(buttons.value(name)));
        // (A button's press clicks it a moment later, as a click animates.)
        QTest::qWait(250);
        for (const QString& name : stack)
            QVERIFY2(presses.value(name) == (read.contains(name) ? 1 : 0), qPrintable(name));
    }

    // A sheet that focuses its own field as it is built, before it shows, still gives the
    // keyboard back to the control that opened it when it goes; when the screen behind made
    // that control anew meanwhile (a list rebuilt by what the sheet saved), to the new one.
    void focusReturnsToTheOpenerOfASheetThatFocusedItsField_data()
    {
        QTest::addColumn<bool>("openerMadeAnew");
        QTest::newRow("opener kept") << false;
        QTest::newRow("opener made anew") << true;
    }
    void focusReturnsToTheOpenerOfASheetThatFocusedItsField()
    {
        QFETCH(bool, openerMadeAnew);
        QWidget window;
        window.resize(400, 400);
        auto* column = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Sidebar"));
        auto* opener = new QPushButton(QStringLiteral("New folder"));
        column->addWidget(other);
        column->addWidget(opener);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        opener->setFocus(Qt::TabFocusReason);

        auto* layer = new ModalLayer(&window);
        layer->hide();
        auto* field = new QLineEdit(layer->card());
        field->setFocus(Qt::OtherFocusReason);
        layer->show();
        QCOMPARE(QApplication::focusWidget(), field);
        if (openerMadeAnew) {
            delete opener;
            opener = new QPushButton(QStringLiteral("New folder"));
            auto* next = new QPushButton(QStringLiteral("Add to Vault"));
            column->addWidget(opener);
            column->addWidget(next);
            opener->show();
            next->show();
            // Where Qt itself would move the keyboard from the sheet's field.
            QWidget::setTabOrder(field, next);
        }
        layer->hide();
        QCOMPARE(QApplication::focusWidget(), opener);
        delete layer;
    }

    // Return presses a focused button once, as Space does; Shift+F10 opens a control's menu as
    // the Menu key does.
    void keysOfButtonsAndMenus()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Go"));
        auto* pill = new QPushButton(QStringLiteral("Clients"));
        pill->setContextMenuPolicy(Qt::CustomContextMenu);
        column->addWidget(button);
        column->addWidget(pill);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        button->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);

        pill->setFocus(Qt::TabFocusReason);
        QSignalSpy menu(pill, &QWidget::customContextMenuRequested);
        QTest::keyClick(pill, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menu.count(), 1);
    }

    // Focus the program moves after a key shows the ring there; after a click it does not.
    void programFocusAfterAKeyIsRinged_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("after a key") << true;
        QTest::newRow("after a click") << false;
    }
    void programFocusAfterAKeyIsRinged()
    {
        QFETCH(bool, byKey);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* first = new QPushButton(QStringLiteral("Continue"));
        auto* next = new QPushButton(QStringLiteral("Next page"));
        column->addWidget(first);
        column->addWidget(next);
        connect(first, &QAbstractButton::clicked, next,
                [next] { next->setFocus(Qt::OtherFocusReason); });
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::OtherFocusReason);
        if (byKey)
            QTest::keyClick(first, Qt::Key_Space);
        else
            QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), next);
        if (byKey)
            QTRY_COMPARE(ControlFeedback::focusRingTarget(), next);
        else
            QVERIFY(!ControlFeedback::focusRingTarget());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
