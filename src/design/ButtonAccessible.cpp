#include "design/ButtonAccessible.h"

#include "design/Accessibility.h"
#include "design/ButtonText.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>
#include <QSet>

namespace zered::ButtonAccessible {

namespace {

// The buttons of a set, with what tells whether each is the current one.
QHash<const QObject*, std::function<bool()>>& selectables()
{
    static QHash<const QObject*, std::function<bool()>> registry;
    return registry;
}

// The buttons read by a reader of ours now. Kept to the end: Qt drops its readers at exit, after
// the statics may have gone.
QSet<const QObject*>& served()
{
    static auto* buttons = new QSet<const QObject*>;
    return *buttons;
}

// The part of `widget` that the areas around it leave on screen, in screen coordinates; empty
// when none does.
QRect shownOnScreen(const QWidget* widget)
{
    if (!widget->isVisible())
        return {};
    QRect shown = widget->rect();
    const QWidget* w = widget;
    for (; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        shown.translate(w->pos());
        shown &= w->parentWidget()->rect();
    }
    return shown.isEmpty() ? QRect() : QRect(w->mapToGlobal(shown.topLeft()), shown.size());
}

// Qt's reading of a button (role, name, states, actions), with a checkable one's Toggle and
// Press both a click, and its place the part of it that shows.
class ButtonReader final : public QAccessibleWidget
{
public:
    explicit ButtonReader(QAbstractButton* button)
        : QAccessibleWidget(button)
        , button_(button)
    {
        served().insert(button_);
    }
    ~ButtonReader() override { served().remove(button_); }

    QAccessible::Role role() const override
    {
        if (!button()->isCheckable())
            return QAccessible::Button;
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QString text(QAccessible::Text t) const override
    {
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty())
            out = ButtonText::shown(button()->text());
        return out;
    }

    QRect rect() const override { return shownOnScreen(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        if (const auto it = selectables().constFind(object()); it != selectables().cend()) {
            s.selectable = true;
            s.selected = (*it)();
        }
        // Scrolled out of sight, as the Vault grid's cards are.
        if (rect().isEmpty())
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == toggleAction() || action == pressAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
    void doAction(const QString& action) override
    {
        if (action != toggleAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        // A row of a note being replaced is hidden until it goes: what the pointer cannot reach
        // is not clicked either.
        if (button()->isEnabled() && button()->isVisible())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    const QObject* button_;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || (!button->isCheckable() && !selectables().contains(button)))
        return nullptr;
    return new ButtonReader(button);
}

// Makes `button` read this way: a view Qt made of it before (as soon as a button reports a change,
// its name set in its constructor) goes, and the next question makes ours.
void adopt(QAbstractButton* button)
{
    static const bool installed = [] {
        Accessibility::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
    if (made && !served().contains(button))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void setCheckable(QAbstractButton* button)
{
    button->setCheckable(true);
    adopt(button);
}

void setSelectable(QAbstractButton* button, std::function<bool()> isSelected)
{
    selectables().insert(button, std::move(isSelected));
    QObject::connect(button, &QObject::destroyed, [button] { selectables().remove(button); });
    adopt(button);
}

void selectionChanged(QAbstractButton* button)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace zered::ButtonAccessible
