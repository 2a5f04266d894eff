#include "design/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace zered::Accessibility {

namespace {

enum StateBit : int {
    checkable = 1,
    checked = 2,
    selectable = 4,
    selected = 8,
    expandable = 16,
    expanded = 32
};

struct Traits
{
    std::optional<QAccessible::Role> role;
    std::function<void()> press;
    bool pressable = false;
    // A button that does nothing: not even a button's own click is offered.
    bool inert = false;
    int states = 0;
    std::function<bool(const QWidget*)> isLayer;
};

QHash<const QObject*, Traits>& registry()
{
    static QHash<const QObject*, Traits> traits;
    return traits;
}

const Traits* traitsOf(const QObject* object)
{
    const auto it = registry().constFind(object);
    return it == registry().constEnd() ? nullptr : &*it;
}

// The children Qt's own view of a widget lists (QAccessibleWidget), of which a modal parent keeps
// only its shown layers.
QList<QWidget*> listedChildren(const QWidget* widget)
{
    QList<QWidget*> out;
    for (QObject* o : widget->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<QFocusFrame*>(w) || qobject_cast<QMenu*>(w) ||
            w->objectName() == QLatin1String("qt_rubberband"))
            continue;
        out.append(w);
    }
    const Traits* traits = traitsOf(widget);
    if (!traits || !traits->isLayer)
        return out;
    QList<QWidget*> layers;
    for (QWidget* w : std::as_const(out))
        if (!w->isHidden() && traits->isLayer(w))
            layers.append(w);
    return layers.isEmpty() ? out : layers;
}

// Under a shown layer: what the pointer cannot reach, a screen reader cannot press either.
bool isCovered(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent || !traitsOf(parent) || !traitsOf(parent)->isLayer)
            continue;
        if (!listedChildren(parent).contains(const_cast<QWidget*>(w)))
            return true;
    }
    return false;
}

QString strippedMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class ControlAccessible : public QAccessibleWidget
{
public:
    explicit ControlAccessible(QWidget* widget)
        : QAccessibleWidget(widget, roleFor(widget))
    {}

    static QAccessible::Role roleFor(const QWidget* widget)
    {
        if (const Traits* t = traitsOf(widget); t && t->role)
            return *t->role;
        // A window that holds a layer stays the window a screen reader announces.
        if (widget->isWindow())
            return QAccessible::Window;
        return qobject_cast<const QAbstractButton*>(widget) ? QAccessible::Button
                                                            : QAccessible::Client;
    }

    QAccessible::Role role() const override { return roleFor(widget()); }

    QString text(QAccessible::Text t) const override
    {
        QString out = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && out.isEmpty())
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
                out = strippedMnemonic(button->text());
        return out;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const Traits* t = traitsOf(widget());
        const int bits = t ? t->states : 0;
        const auto on = [bits](int bit) { return (bits & bit) != 0; };
        s.checkable = on(checkable);
        s.checked = on(checked);
        s.selectable = on(selectable);
        s.selected = on(selected);
        s.expandable = on(expandable);
        s.expanded = on(expandable) && on(expanded);
        s.collapsed = on(expandable) && !on(expanded);
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()))
            s.pressed = button->isDown();
        return s;
    }

    int childCount() const override { return int(listedChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> kids = listedChildren(widget());
        return index >= 0 && index < kids.size()
                   ? QAccessible::queryAccessibleInterface(kids.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(listedChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QList<QWidget*> kids = listedChildren(widget());
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
            QWidget* w = *it;
            if (w->isVisible() && QRect(w->mapToGlobal(QPoint()), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
        }
        return nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() && pressable())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction() || !pressable())
            return QAccessibleWidget::doAction(action);
        if (!widget()->isEnabled() || !widget()->isVisible() || isCovered(widget()))
            return;
        pressNow(widget());
    }

private:
    bool pressable() const
    {
        const Traits* t = traitsOf(widget());
        if (t && t->inert)
            return false;
        return (t && t->pressable) || qobject_cast<const QAbstractButton*>(widget());
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && traitsOf(widget) ? new ControlAccessible(widget) : nullptr;
}

// Space and Return press a focused pressable widget that is no button (buttons do it themselves).
class KeyPresser : public QObject
{
public:
    static KeyPresser& instance()
    {
        static auto* presser = new KeyPresser;
        return *presser;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter || key->key() == Qt::Key_Select;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (!press || mods != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A key a child left unused reaches its parent too: only the card's own keys count.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus != widget && widget->isAncestorOf(focus))
            return false;
        pressNow(widget);
        return true;
    }
};

// Marks `widget` as ours: a view Qt already made for it (a screen reader asked before) is
// replaced by ours at the next question.
Traits& adopt(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    auto it = registry().find(widget);
    if (it != registry().end())
        return *it;
    it = registry().insert(widget, Traits{});
    QObject::connect(widget, &QObject::destroyed, [widget] { registry().remove(widget); });
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<ControlAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    return *it;
}

void setState(QWidget* widget, int kind, int on, bool value)
{
    Traits& traits = adopt(widget);
    const int before = traits.states;
    traits.states |= kind;
    traits.states = value ? (traits.states | on) : (traits.states & ~on);
    if (before == traits.states || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = on == checked;
    changed.selected = on == selected;
    changed.expanded = on == expanded;
    changed.collapsed = on == expanded;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void pressNow(QWidget* widget)
{
    const Traits* traits = traitsOf(widget);
    if (traits && traits->press)
        traits->press();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
}

void setPressable(QWidget* widget, QAccessible::Role role, std::function<void()> press)
{
    Traits& traits = adopt(widget);
    traits.role = role;
    traits.pressable = true;
    traits.press = std::move(press);
    if (!qobject_cast<QAbstractButton*>(widget))
        widget->installEventFilter(&KeyPresser::instance());
}

void setStaticText(QWidget* widget)
{
    Traits& traits = adopt(widget);
    traits.role = QAccessible::StaticText;
    traits.inert = true;
}

void setChecked(QWidget* widget, bool on)
{
    setState(widget, checkable, checked, on);
}

void setSelected(QWidget* widget, bool on)
{
    setState(widget, selectable, selected, on);
}

void setExpanded(QWidget* widget, bool on)
{
    setState(widget, expandable, expanded, on);
}

QAccessible::State statesOf(QWidget* widget)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(widget);
    return view ? view->state() : QAccessible::State();
}

void hideCoveredSiblings(QWidget* parent, std::function<bool(const QWidget*)> isLayer)
{
    adopt(parent).isLayer = std::move(isLayer);
}

void coveredSiblingsChanged(QWidget* parent)
{
    if (!QAccessible::isActive() || !parent)
        return;
    QAccessibleEvent event(parent, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace zered::Accessibility
