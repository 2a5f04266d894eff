#include "design/FocusTrap.h"

#include "design/Accessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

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

// A text editor that types the tab character keeps its Tab.
bool keepsTab(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

} // namespace

FocusTrap::FocusTrap(QWidget* layer)
    : QObject(layer)
    , layer_(layer)
{
    layer->installEventFilter(this);
    // What the layer covers leaves the accessibility tree while it is up, as it leaves the
    // pointer's and the keyboard's reach: a screen reader reads and presses the layer alone.
    // A layer that gives its own field the keyboard before it shows (a sheet focusing its first
    // field as it is built) finds focus inside when it shows: where it came from is kept here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!before_ && old && now && layer_->isAncestorOf(now) && old != layer_ &&
            !layer_->isAncestorOf(old) && old->window() == layer_->window())
            setBefore(old);
    });
    if (QWidget* covered = layer->parentWidget())
        Accessibility::hideCoveredSiblings(covered, [](const QWidget* w) {
            return w->findChild<FocusTrap*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
        });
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

void FocusTrap::setBefore(QWidget* widget)
{
    before_ = widget;
    beforeName_ = spokenName(widget);
    beforeKind_ = widget->metaObject();
}

QWidget* FocusTrap::returnTarget() const
{
    const auto usable = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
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
            spokenName(w) == beforeName_)
            return w;
    return nullptr;
}

FocusTrap* FocusTrap::holding(const QWidget* window)
{
    const QList<FocusTrap*>& traps = engagedTraps();
    for (auto it = traps.rbegin(); it != traps.rend(); ++it)
        if ((*it)->layer_->window() == window && (*it)->layer_->isVisible())
            return *it;
    return nullptr;
}

QList<QWidget*> FocusTrap::tabChain() const
{
    QList<QWidget*> chain;
    for (QWidget* w = layer_->nextInFocusChain(); w && w != layer_; w = w->nextInFocusChain())
        if (layer_->isAncestorOf(w) && isTabStop(w))
            chain.append(w);
    return chain;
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
        layer_->setFocus(Qt::OtherFocusReason);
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

void FocusTrap::engage()
{
    if (engaged_)
        return;
    engaged_ = true;
    engagedTraps().removeAll(this);
    engagedTraps().append(this);
    Accessibility::coveredSiblingsChanged(layer_->parentWidget());
    QWidget* focus = QApplication::focusWidget();
    if (focus && layer_->isAncestorOf(focus))
        return;
    if (focus && focus->window() == layer_->window())
        setBefore(focus);
    // Keys go to the layer rather than to whatever had focus underneath.
    if (layer_->window()->isActiveWindow() || !focus)
        layer_->setFocus(Qt::OtherFocusReason);
}

void FocusTrap::release()
{
    if (!engaged_)
        return;
    engaged_ = false;
    engagedTraps().removeAll(this);
    Accessibility::coveredSiblingsChanged(layer_->parentWidget());
    QWidget* focus = QApplication::focusWidget();
    const bool focusWasInside = !focus || focus == layer_ || layer_->isAncestorOf(focus);
    if (focusWasInside && !holding(layer_->window()))
        if (QWidget* target = returnTarget())
            target->setFocus(Qt::OtherFocusReason);
    before_.clear();
    beforeName_.clear();
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == layer_) {
        if (event->type() == QEvent::Show)
            engage();
        else if (event->type() == QEvent::Hide)
            release();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zered
