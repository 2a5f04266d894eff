#pragma once

// The ways a user acts on a control: the mouse, or a screen reader's actions over the
// accessibility bus. Each must lead to the same change; and what a screen reader hears. Header
// only.
#include <QAbstractButton>
#include <QAccessible>
#include <QStringList>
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

// Every text a screen reader can read in a node and below it: names, values and text contents.
inline QStringList textsHeard(QAccessibleInterface* node)
{
    QStringList out;
    if (!node)
        return out;
    out << node->text(QAccessible::Name) << node->text(QAccessible::Value);
    if (QAccessibleTextInterface* text = node->textInterface())
        out << text->text(0, text->characterCount());
    for (int i = 0; i < node->childCount(); ++i)
        out << textsHeard(node->child(i));
    out.removeAll(QString());
    return out;
}

} // namespace zered::testsupport
