#include "design/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <optional>
#include <utility>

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
    std::optional<ShownValue> shown;
    // An outcome line: its name says it all, so only the controls in it are read beside it.
    bool readAsOne = false;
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

// The widgets set aside with setUnread, each with the connection that forgets it when it goes.
QHash<const QObject*, QMetaObject::Connection>& unreadWidgets()
{
    static QHash<const QObject*, QMetaObject::Connection> unread;
    return unread;
}

// The children Qt's own view of a widget lists (QAccessibleWidget). A modal parent with a layer
// shown keeps what the pointer reaches: the topmost shown layer and whatever is shown stacked
// over it (a toast raised above a sheet). A layer under another is covered like the rest.
QList<QWidget*> listedChildren(const QWidget* widget)
{
    QList<QWidget*> out;
    for (QObject* o : widget->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<QFocusFrame*>(w) || qobject_cast<QMenu*>(w) ||
            w->objectName() == QLatin1String("qt_rubberband") || unreadWidgets().contains(w))
            continue;
        out.append(w);
    }
    const Traits* traits = traitsOf(widget);
    if (traits && traits->readAsOne)
        out.removeIf([](const QWidget* w) {
            return w->focusPolicy() == Qt::NoFocus && !qobject_cast<const QAbstractButton*>(w);
        });
    if (!traits || !traits->isLayer)
        return out;
    // Children come in stacking order, the topmost last.
    qsizetype top = out.size() - 1;
    while (top >= 0 && (out.at(top)->isHidden() || !traits->isLayer(out.at(top))))
        --top;
    if (top < 0)
        return out;
    QList<QWidget*> reached;
    for (qsizetype i = top; i < out.size(); ++i)
        if (!out.at(i)->isHidden())
            reached.append(out.at(i));
    return reached;
}

QString strippedMnemonic(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface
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

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return shown() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && shown())
            return shown()->text(shownAt(slider()->value()));
        // A line's tooltip shows its words in full where they are cut short: said once.
        if (t == QAccessible::Description && readAsOne()) {
            const QString said = widget()->accessibleDescription();
            return said == widget()->accessibleName() ? QString() : said;
        }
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
        if (isCovered(widget()))
            return;
        if (action != pressAction() || !pressable())
            return QAccessibleWidget::doAction(action);
        if (!widget()->isEnabled() || !widget()->isVisible())
            return;
        pressNow(widget());
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (!isCovered(widget()))
            QAccessibleWidget::setText(t, text);
    }

    // --- a slider's shown value ----------------------------------------------------------------

    QVariant currentValue() const override { return shownAt(slider()->value()); }
    QVariant minimumValue() const override { return shownAt(slider()->minimum()); }
    QVariant maximumValue() const override { return shownAt(slider()->maximum()); }
    QVariant minimumStepSize() const override
    {
        const int from = slider()->minimum();
        return std::abs(shownAt(from + slider()->singleStep()) - shownAt(from));
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (!isCovered(widget()) && widget()->isEnabled())
            slider()->setValue(shown()->positionOf(value.toDouble()));
    }

private:
    bool readAsOne() const
    {
        const Traits* t = traitsOf(widget());
        return t && t->readAsOne;
    }
    bool pressable() const
    {
        const Traits* t = traitsOf(widget());
        if (t && t->inert)
            return false;
        return (t && t->pressable) || qobject_cast<const QAbstractButton*>(widget());
    }
    const ShownValue* shown() const
    {
        const Traits* t = traitsOf(widget());
        return t && t->shown ? &*t->shown : nullptr;
    }
    QAbstractSlider* slider() const { return static_cast<QAbstractSlider*>(widget()); }
    double shownAt(int position) const { return shown()->valueAt(position); }
};

// The view Qt (or another factory of ours) makes of a control, answered as it is, except that a
// control under a shown layer refuses to act. A screen reader may hold a control it met before
// the layer came and act on it by reference: the pointer cannot reach it, so neither can that.
class ReachGuard final : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public QAccessibleValueInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit ReachGuard(QAccessibleInterface* own)
        : own_(own)
        , ownId_(QAccessible::uniqueId(own))
        , object_(own->object())
    {}
    ~ReachGuard() override
    {
        // The own view was kept by Qt under an id of its own, which nobody else was given: it
        // goes with this one. When Qt drops every view at exit, it may have gone first.
        if (QAccessible::accessibleInterface(ownId_) == own_)
            QAccessible::deleteAccessibleInterface(ownId_);
    }

    bool isValid() const override { return object_ && own_->isValid(); }
    QObject* object() const override { return object_; }
    QWindow* window() const override { return own_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return own_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return own_->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return own_->childAt(x, y); }
    QAccessibleInterface* parent() const override { return own_->parent(); }
    QAccessibleInterface* child(int index) const override { return own_->child(index); }
    int childCount() const override { return own_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return own_->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return own_->text(t); }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (reachable())
            own_->setText(t, text);
    }
    QRect rect() const override { return own_->rect(); }
    QAccessible::Role role() const override { return own_->role(); }
    QAccessible::State state() const override { return own_->state(); }
    QColor foregroundColor() const override { return own_->foregroundColor(); }
    QColor backgroundColor() const override { return own_->backgroundColor(); }
    void virtual_hook(int id, void* data) override { own_->virtual_hook(id, data); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ActionInterface:
            return own_->actionInterface() ? static_cast<QAccessibleActionInterface*>(this)
                                           : nullptr;
        case QAccessible::ValueInterface:
            return own_->valueInterface() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return own_->editableTextInterface()
                       ? static_cast<QAccessibleEditableTextInterface*>(this)
                       : nullptr;
        default:
            return own_->interface_cast(type);
        }
    }

    QStringList actionNames() const override { return own_->actionInterface()->actionNames(); }
    QString localizedActionName(const QString& name) const override
    {
        return own_->actionInterface()->localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return own_->actionInterface()->localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return own_->actionInterface()->keyBindingsForAction(name);
    }
    void doAction(const QString& name) override
    {
        if (reachable())
            own_->actionInterface()->doAction(name);
    }

    QVariant currentValue() const override { return own_->valueInterface()->currentValue(); }
    QVariant maximumValue() const override { return own_->valueInterface()->maximumValue(); }
    QVariant minimumValue() const override { return own_->valueInterface()->minimumValue(); }
    QVariant minimumStepSize() const override { return own_->valueInterface()->minimumStepSize(); }
    void setCurrentValue(const QVariant& value) override
    {
        if (reachable())
            own_->valueInterface()->setCurrentValue(value);
    }

    void deleteText(int start, int end) override
    {
        if (reachable())
            own_->editableTextInterface()->deleteText(start, end);
    }
    void insertText(int offset, const QString& text) override
    {
        if (reachable())
            own_->editableTextInterface()->insertText(offset, text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (reachable())
            own_->editableTextInterface()->replaceText(start, end, text);
    }

private:
    bool reachable() const
    {
        const auto* widget = qobject_cast<const QWidget*>(object_.data());
        return widget && !isCovered(widget);
    }

    QAccessibleInterface* own_;
    QAccessible::Id ownId_;
    QPointer<QObject> object_;
};

// The widget whose own view is being made beneath the guard.
QObject*& guarding()
{
    static QObject* object = nullptr;
    return object;
}

QAccessibleInterface* guarded(QWidget* widget)
{
    // A list of painted items answers for its items itself.
    if (qobject_cast<QAbstractItemView*>(widget))
        return nullptr;
    QObject* const outer = std::exchange(guarding(), widget);
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(widget);
    guarding() = outer;
    return own ? new ReachGuard(own) : nullptr;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || object == guarding())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return traitsOf(widget) ? new ControlAccessible(widget) : guarded(widget);
}

bool& factoryOnTop()
{
    static bool onTop = false;
    return onTop;
}

// Factories are asked newest first: the guard's is asked before Qt's own, installed with the
// application after the program's start-up functions ran, and before every other of ours.
void putFactoryOnTop()
{
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
    factoryOnTop() = true;
}

void ensureFactoryOnTop()
{
    if (!factoryOnTop())
        putFactoryOnTop();
}

// Puts the factory in place as the first widget is made, once the application has installed
// Qt's own: a view is made as soon as a widget reports a change, during its construction.
class FactoryPlacer : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType()) {
            ensureFactoryOnTop();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The windows a modal window blocks (an alert over the window it asks about): neither the
// pointer nor the keys reach them. Qt tells each window as it is blocked and unblocked, and keeps
// no public record of it.
class ModalWatcher : public QObject
{
public:
    static ModalWatcher& instance()
    {
        static auto* watcher = new ModalWatcher;
        return *watcher;
    }
    bool blocks(const QWindow* window) const { return blocked_.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked && watched->isWindowType()) {
            blocked_.insert(watched);
            connect(watched, &QObject::destroyed, this, &ModalWatcher::forget,
                    Qt::UniqueConnection);
        } else if (event->type() == QEvent::WindowUnblocked && watched->isWindowType()) {
            blocked_.remove(watched);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void forget(QObject* window) { blocked_.remove(window); }

    QSet<const QObject*> blocked_;
};

void placeAtStart()
{
    static FactoryPlacer placer;
    QCoreApplication::instance()->installEventFilter(&placer);
    // Before any window shows, so that none is blocked unseen.
    QCoreApplication::instance()->installEventFilter(&ModalWatcher::instance());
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
    ensureFactoryOnTop();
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

Q_COREAPP_STARTUP_FUNCTION(placeAtStart)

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

void setRole(QWidget* widget, QAccessible::Role role)
{
    adopt(widget).role = role;
}

void setSingleChoice(QWidget* group, const QString& question, const QList<QWidget*>& options)
{
    setRole(group, QAccessible::Grouping);
    group->setAccessibleName(QString(question).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    for (QWidget* option : options) {
        Traits& traits = adopt(option);
        traits.role = QAccessible::RadioButton;
        traits.states |= checkable;
        if (!qobject_cast<QAbstractButton*>(option))
            setPressable(option, QAccessible::RadioButton);
    }
}

void setOutcomeLine(QWidget* line)
{
    Traits& traits = adopt(line);
    traits.role = QAccessible::Notification;
    traits.inert = true;
    traits.readAsOne = true;
}

void setOutcomeText(QWidget* line, const QString& text)
{
    if (line->accessibleName() == text)
        return;
    line->setAccessibleName(text);
    // Shown already, the line now tells another outcome: it is announced as if it came anew.
    // Hidden, it is announced when it shows (Qt tells every widget that shows).
    if (line->isVisible() && !text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(line, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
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

ShownValue ShownValue::over(const SliderRange& range, std::function<QString(double)> text)
{
    return {[range](int position) { return range.valueAt(position); },
            [range](double value) { return range.positionOf(value); }, std::move(text)};
}

void setShownValue(QAbstractSlider* slider, ShownValue shown)
{
    Traits& traits = adopt(slider);
    traits.role = QAccessible::Slider;
    traits.shown = std::move(shown);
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

bool isCovered(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const QWindow* window = widget->window()->windowHandle();
        window && ModalWatcher::instance().blocks(window))
        return true;
    // An open popup (a menu) is the top layer of all: what the pointer cannot reach while it is
    // up, the keyboard and a reader's press cannot either.
    if (const QWidget* popup = QApplication::activePopupWidget();
        popup && widget->window() != popup)
        return true;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent || !traitsOf(parent) || !traitsOf(parent)->isLayer)
            continue;
        if (!listedChildren(parent).contains(const_cast<QWidget*>(w)))
            return true;
    }
    return false;
}

void setUnread(QWidget* widget, bool unread)
{
    QWidget* parent = widget->parentWidget();
    if (!parent || unreadWidgets().contains(widget) == unread)
        return;
    // Only our own view of the parent leaves children out.
    adopt(parent);
    if (unread)
        unreadWidgets().insert(widget, QObject::connect(widget, &QObject::destroyed, [widget] {
                                   unreadWidgets().remove(widget);
                               }));
    else
        QObject::disconnect(unreadWidgets().take(widget));
    coveredSiblingsChanged(parent);
}

void installFactory(QAccessible::InterfaceFactory made)
{
    QAccessible::installFactory(made);
    putFactoryOnTop();
}

} // namespace zered::Accessibility
