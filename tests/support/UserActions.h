#pragma once

// The ways a user acts on a control: the mouse, or a screen reader's actions over the
// accessibility bus. Each must lead to the same change; and what a screen reader hears. Header
// only.
#include <QAbstractButton>
#include <QAccessible>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

// How many times, from `node` down, `words` are read (in a name, a description, or a value or
// text that is not the name again): a line that tells an outcome says its words once.
inline int timesRead(QAccessibleInterface* node, const QString& words)
{
    if (!node)
        return 0;
    const QString name = node->text(QAccessible::Name);
    int times =
        int(name.contains(words)) + int(node->text(QAccessible::Description).contains(words));
    QString content = node->text(QAccessible::Value);
    if (QAccessibleTextInterface* text = node->textInterface())
        content = text->text(0, text->characterCount());
    if (content != name && content.contains(words))
        ++times;
    for (int i = 0; i < node->childCount(); ++i)
        times += timesRead(node->child(i), words);
    return times;
}

// `line` is read as a notification (which a screen reader announces as it appears) that says
// `words` once.
inline bool heardAsOutcome(QWidget* line, const QString& words)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(line);
    return node && node->role() == QAccessible::Notification &&
           node->text(QAccessible::Name).contains(words) && timesRead(node, words) == 1;
}

// What is wrong with how a screen reader reads `options` as one answer among them: radio buttons
// in a group named `question`, only the one at `chosen` checked (none when -1). Empty when right.
template <typename Option>
QString singleChoiceMisread(const QList<Option*>& options, const QString& question, int chosen)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(options.at(i));
        const QString which = QStringLiteral("option %1: ").arg(i);
        if (!node || node->role() != QAccessible::RadioButton)
            return which + QStringLiteral("not a radio button");
        if (!node->state().checkable || bool(node->state().checked) != (i == chosen))
            return which + QStringLiteral("checked wrong");
        if (!node->parent() || node->parent()->role() != QAccessible::Grouping ||
            node->parent()->text(QAccessible::Name) != question)
            return which + QStringLiteral("not in a group named \"%1\" but \"%2\"")
                               .arg(question, node->parent()
                                                  ? node->parent()->text(QAccessible::Name)
                                                  : QString());
    }
    return {};
}

} // namespace zered::testsupport
