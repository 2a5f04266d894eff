#pragma once

// The ways a user acts on a control: the mouse, or a screen reader's actions over the
// accessibility bus. Each must lead to the same change. Header only.
#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

namespace zered::testsupport {

// The "how" column of a table whose rows act on a button each way: a checkable one also by
// Toggle, the action a screen reader offers for it.
inline void addWaysToPress(bool checkable = true)
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse click") << QStringLiteral("click");
    if (checkable)
        QTest::newRow("Toggle action") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("Press action") << QAccessibleActionInterface::pressAction();
}

// Clicks `button` at `at` (its centre when null), or runs the accessible action named `how`.
inline void press(QAbstractButton* button, const QString& how, QPoint at = {})
{
    if (how == QLatin1String("click")) {
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        return;
    }
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(button);
    if (!seen || !seen->actionInterface())
        qFatal("press: the button offers no action");
    seen->actionInterface()->doAction(how);
}

// What a screen reader hears of a checkable button.
inline bool heardChecked(QAbstractButton* button)
{
    return QAccessible::queryAccessibleInterface(button)->state().checked;
}

} // namespace zered::testsupport
