#include "design/FocusTrap.h"

#include "design/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zered {

namespace {

// Newest last.
QList<FocusTrap*>& engagedTraps()
{
    static QList<FocusTrap*> traps;
    return traps;
}

// What a screen reader calls the control: its accessible name, else a button's text.
QString spokenName(const QWidget* w)
{
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return {};
}

bool isTabStop(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled() &&
           !w->focusProxy();
}

// The Tab stops inside `root`, in the window's focus order.
QList<QWidget*> tabStopsWithin(QWidget* root)
{
    QList<QWidget*> stops;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && isTabStop(w))
            stops.append(w);
    return stops;
}

// A text editor that types the tab character keeps its Tab.
bool keepsTab(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

// The control that has the keyboard in the layer's window: while another window has it, the one
// the window gives it back to.
QWidget* heldIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window->focusWidget();
}

// The layers among `parent`'s children are those whose trap holds the keyboard.
void coverSiblings(QWidget* parent)
{
    if (parent)
        Accessibility::hideCoveredSiblings(parent, [](const QWidget* w) {
            const auto* trap = w->findChild<FocusTrap*>(QString(), Qt::FindDirectChildrenOnly);
            return trap && trap->isHolding();
        });
}

} // namespace

FocusTrap::FocusTrap(QWidget* layer)
    : QObject(layer)
    , layer_(layer)
{
    layer->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusTrap::followFocus);
    // What the layer covers leaves the accessibility tree while it holds the keyboard, as it
    // leaves the pointer's and the keyboard's reach: a screen reader reads and presses the layer
    // alone. A layer that let go as it leaves covers nothing any more.
    coverSiblings(layer->parentWidget());
    if (layer->isVisible())
        engage();
}

FocusTrap::~FocusTrap()
{
    // The layer is going away with its trap: only the list is touched here.
    engagedTraps().removeAll(this);
    if (engaged_ && before_ && !QApplication::focusWidget() && before_->isVisible())
        before_->setFocus(Qt::OtherFocusReason);
}

void FocusTrap::setEntry(QWidget* entry)
{
    if (entry_)
        entry_->removeEventFilter(this);
    entry_ = entry;
    if (entry_)
        entry_->installEventFilter(this);
}

void FocusTrap::hold()
{
    if (layer_->isVisible())
        engage();
}

void FocusTrap::letGo()
{
    release();
}

void FocusTrap::followFocus(QWidget* old, QWidget* now)
{
    if (!now) {
        // Focus gone from the window the layer holds (the control that had it went, a toast's
        // close button with its toast): keys would reach nothing, and Escape would not close
        // the layer. Unless another control takes it meanwhile, it goes into the layer, to the
        // control nearest to the one that had it when that one is still there.
        if (engaged_ && holding(layer_->window()) == this) {
            const QPointer<QWidget> gone(reaches(old) ? old : nullptr);
            QTimer::singleShot(0, this, [this, gone] {
                if (!engaged_ || holding(layer_->window()) != this ||
                    QApplication::activeWindow() != layer_->window() || QApplication::focusWidget())
                    return;
                if (QWidget* near = gone ? nearestTo(gone) : nullptr)
                    near->setFocus(Qt::OtherFocusReason);
                else
                    enter();
            });
        }
        return;
    }
    // Nothing under a layer above all takes the keyboard while it is up, not even a sheet that
    // opens under it and gives its own field the keyboard: the field has it when the layer goes.
    if (engaged_ && aboveAll_ && now->window() == layer_->window() &&
        holding(layer_->window()) == this && !reaches(now)) {
        setBefore(now);
        enter();
        return;
    }
    if (!old || old->window() != layer_->window() || now->window() != layer_->window())
        return;
    // A layer that gives its own field the keyboard before it shows (a sheet focusing its first
    // field as it is built) finds focus inside when it shows: where it came from is kept here.
    if (!before_ && layer_->isAncestorOf(now) && old != layer_ && !layer_->isAncestorOf(old))
        setBefore(old);
    // A control that had the keyboard hid or was disabled (a toast's close button, a sheet's
    // button busy saving) and Qt moved focus on to the next control of the window, one the
    // layer covers: it comes back to the layer's control nearest to it.
    if (engaged_ && (!old->isVisible() || !old->isEnabled()) && holding(layer_->window()) == this &&
        !reaches(now)) {
        if (QWidget* near = reaches(old) ? nearestTo(old) : nullptr)
            near->setFocus(Qt::OtherFocusReason);
        else
            enter();
    }
}

QWidget* FocusTrap::nearestTo(QWidget* gone) const
{
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty())
        return nullptr;
    // Step by step along the window's focus order, both ways at once; of two at the same
    // distance the one before wins (the sheet's Cancel beside its busy Save).
    QWidget* before = gone->previousInFocusChain();
    QWidget* after = gone->nextInFocusChain();
    while (before != gone || after != gone) {
        if (before != gone) {
            if (chain.contains(before))
                return before;
            before = before->previousInFocusChain();
        }
        if (after != gone) {
            if (chain.contains(after))
                return after;
            after = after->nextInFocusChain();
        }
    }
    return nullptr;
}

void FocusTrap::setBefore(QWidget* widget)
{
    before_ = widget;
    beforeName_ = spokenName(widget);
    beforeKind_ = widget->metaObject();
}

QWidget* FocusTrap::returnTarget(const FocusTrap* onTop) const
{
    // What the layer now on top (if any) keeps from the keyboard is no place to return to.
    const auto reached = [onTop](const QWidget* w) { return !onTop || onTop->reaches(w); };
    const auto usable = [&](const QWidget* w) {
        return w->isVisible() && w->isEnabled() && reached(w);
    };
    if (before_ && usable(before_))
        return before_;
    // Gone or hidden: a rebuilt screen may hold its replacement (a widget on its way out is
    // hidden before it is deleted).
    if (beforeName_.isEmpty())
        return nullptr;
    // A control just made shows a turn later, once laid out: it takes focus as it shows.
    const auto showing = [](const QWidget* w) {
        return w->isVisible() || (!w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                                  w->parentWidget() && w->parentWidget()->isVisible());
    };
    const QList<QWidget*> candidates = layer_->window()->findChildren<QWidget*>();
    for (QWidget* w : candidates)
        if (w->metaObject() == beforeKind_ && w != layer_ && !layer_->isAncestorOf(w) &&
            showing(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            reached(w) && spokenName(w) == beforeName_)
            return w;
    return nullptr;
}

FocusTrap* FocusTrap::holding(const QWidget* window)
{
    const QList<FocusTrap*>& traps = engagedTraps();
    FocusTrap* newest = nullptr;
    for (auto it = traps.rbegin(); it != traps.rend(); ++it) {
        if ((*it)->layer_->window() != window || !(*it)->layer_->isVisible())
            continue;
        if ((*it)->aboveAll_)
            return *it;
        if (!newest)
            newest = *it;
    }
    return newest;
}

QList<QWidget*> FocusTrap::stackedOver() const
{
    // What is shown beside the layer, stacked over it, lies within the pointer's reach (a toast
    // raised over a sheet): the keyboard's too. Another layer is no part of this one.
    QList<QWidget*> over;
    const QWidget* parent = layer_->parentWidget();
    if (!parent)
        return over;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(layer_) + 1; i > 0 && i < siblings.size(); ++i) {
        if (!siblings.at(i)->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(siblings.at(i));
        if (!w->isWindow() && !w->isHidden() &&
            !w->findChild<FocusTrap*>(QString(), Qt::FindDirectChildrenOnly))
            over.append(w);
    }
    return over;
}

QList<QWidget*> FocusTrap::tabChain() const
{
    QList<QWidget*> chain = tabStopsWithin(layer_);
    for (QWidget* over : stackedOver())
        chain += tabStopsWithin(over);
    return chain;
}

bool FocusTrap::reaches(const QWidget* widget) const
{
    if (!widget)
        return false;
    if (widget == layer_ || layer_->isAncestorOf(widget))
        return true;
    const QList<QWidget*> over = stackedOver();
    return std::any_of(over.cbegin(), over.cend(), [widget](const QWidget* w) {
        return w == widget || w->isAncestorOf(widget);
    });
}

bool FocusTrap::handleTab(QWidget* receiver, bool forward)
{
    if (!receiver)
        return false;
    FocusTrap* trap = holding(receiver->window());
    if (!trap || (trap->layer_->isAncestorOf(receiver) && keepsTab(receiver)))
        return false;
    trap->moveFocus(QApplication::focusWidget(), forward);
    return true;
}

void FocusTrap::moveFocus(QWidget* from, bool forward)
{
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty()) {
        enter();
        return;
    }
    qsizetype at = from ? chain.indexOf(from) : -1;
    if (at < 0)
        at = forward ? 0 : chain.size() - 1;
    else
        at = (at + (forward ? 1 : chain.size() - 1)) % chain.size();
    // (ControlFeedback brings the control into view with its ring.)
    chain.at(at)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void FocusTrap::announce()
{
    if (!engaged_ || holding(layer_->window()) != this)
        return;
    QWidget* before = QApplication::focusWidget();
    enter();
    // Already where the keyboard goes: the reader is told it anew, as a focus that came there.
    QWidget* now = QApplication::focusWidget();
    if (now && now == before && QAccessible::isActive()) {
        QAccessibleEvent event(now, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void FocusTrap::enter()
{
    QWidget* target = entry_ && entry_->isVisible() && entry_->isEnabled() ? entry_.data() : layer_;
    target->setFocus(Qt::OtherFocusReason);
}

void FocusTrap::engage()
{
    if (engaged_)
        return;
    engaged_ = true;
    engagedTraps().removeAll(this);
    engagedTraps().append(this);
    Accessibility::coveredSiblingsChanged(layer_->parentWidget());
    QWidget* held = heldIn(layer_->window());
    if (held && layer_->isAncestorOf(held))
        return;
    // A layer above all keeps the keyboard: this one takes it when that one goes.
    if (holding(layer_->window()) != this)
        return;
    if (held && held != layer_)
        setBefore(held);
    // Keys go to the layer rather than to whatever had focus underneath (in a window that is
    // not active, once it is).
    enter();
}

void FocusTrap::release()
{
    if (!engaged_)
        return;
    engaged_ = false;
    engagedTraps().removeAll(this);
    Accessibility::coveredSiblingsChanged(layer_->parentWidget());
    QWidget* held = heldIn(layer_->window());
    FocusTrap* onTop = holding(layer_->window());
    const bool inside = held && (held == layer_ || layer_->isAncestorOf(held));
    // Focus in the layer, nowhere, or left where what is now on top keeps the keyboard from: it
    // goes back to where it was, else into what is on top.
    const bool lost = !held || inside || (onTop && !onTop->reaches(held));
    if (lost) {
        if (QWidget* target = returnTarget(onTop))
            target->setFocus(Qt::OtherFocusReason);
        else if (onTop)
            onTop->enter();
        else if (inside && layer_->isVisible())
            // Still on screen as it leaves, the layer takes no more keys.
            held->clearFocus();
    }
    before_.clear();
    beforeName_.clear();
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == layer_) {
        if (event->type() == QEvent::ParentChange)
            // (A layer moved over a larger part of its window, the whole of it.)
            coverSiblings(layer_->parentWidget());
        else if (event->type() == QEvent::Show)
            engage();
        else if (event->type() == QEvent::Hide)
            release();
    } else if (watched == entry_ && event->type() == QEvent::Show && engaged_) {
        // The layer took the keyboard before its entry showed.
        QWidget* held = heldIn(layer_->window());
        if (!held || held == layer_)
            enter();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zered
