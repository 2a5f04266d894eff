#include "design/ControlFeedback.h"

#include "design/Color.h"
#include "design/FocusTrap.h"
#include "design/Glass.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/Transition.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace zered {

namespace {

const char* const kRadius = "zeredFocusRadius";
const char* const kFrame = "zeredFocusFrame";
const char* const kOwnLook = "zeredOwnFocusLook";
const char* const kNoPress = "zeredNoPressedLook";
const char* const kHooked = "zeredPressHooked";
const char* const kFloating = "zeredFloatingOver";

// The ring, from the outline out: a gap, the dark line of a focused field, the accent band.
constexpr qreal kGap = 1.5;
constexpr qreal kLine = 1.5;
constexpr qreal kBand = 2.5;
constexpr int kMargin = 6;

// `area` is the frame's whole rectangle, or the current item of a list.
QPainterPath outlineOf(const QWidget* frame, const QRect& area)
{
    const auto* caster = dynamic_cast<const ShadowCaster*>(frame);
    if (caster && area == frame->rect()) {
        const QPainterPath shape = caster->shadowShape();
        if (!shape.isEmpty())
            return shape;
    }
    const QRectF r(QPointF(), area.size());
    const QVariant radius = frame->property(kRadius);
    const qreal value = radius.isValid() ? radius.toReal() : std::min(8.0, r.height() / 2);
    return value < 0 ? Glass::capsule(r) : Glass::roundedRect(r, value);
}

QPainterPath grown(const QPainterPath& shape, qreal by)
{
    QPainterPathStroker stroker;
    stroker.setWidth(2 * by);
    stroker.setJoinStyle(Qt::RoundJoin);
    return (stroker.createStroke(shape) + shape).simplified();
}

class FocusRingView : public QWidget
{
public:
    FocusRingView()
    {
        setObjectName(QStringLiteral("zeredFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // A style sheet of the screen that fills every widget must not fill the ring over the
        // control it surrounds.
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        hide();
    }

    QWidget* target() const { return isVisible() ? target_.data() : nullptr; }

    void follow(QWidget* target, QWidget* frame)
    {
        const bool moved = target != target_ || frame != frame_;
        target_ = target;
        frame_ = frame;
        if (!moved)
            return place();
        // In a list the ring goes around the current item and follows it.
        disconnect(current_);
        auto* items = qobject_cast<QAbstractItemView*>(frame);
        if (items && items->selectionModel())
            current_ = connect(items->selectionModel(), &QItemSelectionModel::currentChanged, this,
                               [this] {
                                   bringIntoView();
                                   place();
                               });
        if (frame)
            bringIntoView();
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (watched != this)
                place();
            break;
        case QEvent::ZOrderChange:
            if (watched == branch_)
                place();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!frame_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = outlineOf(frame_, area()).translated(kMargin, kMargin);
        const QPainterPath inner = grown(shape, kGap);
        const QPainterPath line = grown(shape, kGap + kLine);
        const QPainterPath band = grown(shape, kGap + kLine + kBand);
        p.fillPath(band - line, Color::zeredAccent());
        p.fillPath(line - inner, Color::withOpacity(Color::zeredTextPrimary(), 0.6));
    }

private:
    // The ring lives in the nearest ancestor with room for it whole, so a control flush with
    // its container's edge is still ringed all round. A scroll area's viewport clips the ring as
    // it clips the control while part of the control is scrolled away; a control shown whole
    // (one at the top of the content, flush with the viewport) is ringed whole over the edge.
    static QWidget* roomFor(QWidget* frame, const QRect& area)
    {
        QWidget* host = frame->parentWidget();
        while (true) {
            const QRect at(frame->mapTo(host, area.topLeft()), area.size());
            const QRect ring = at.marginsAdded(QMargins(kMargin, kMargin, kMargin, kMargin));
            QWidget* up = host->parentWidget();
            const bool viewport = up && qobject_cast<QAbstractScrollArea*>(up) &&
                                  static_cast<QAbstractScrollArea*>(up)->viewport() == host;
            if (host->rect().contains(ring) || host->isWindow() || !up ||
                (viewport && !host->rect().contains(at)))
                return host;
            host = up;
        }
    }

    void watch(const QList<QWidget*>& chain)
    {
        for (QWidget* w : std::as_const(watched_))
            if (w && !chain.contains(w))
                w->removeEventFilter(this);
        for (QWidget* w : chain)
            if (!watched_.contains(w))
                w->installEventFilter(this);
        watched_.clear();
        for (QWidget* w : chain)
            watched_.append(w);
    }

    // What the ring surrounds, in the frame's coordinates.
    QRect area() const
    {
        if (const auto* items = qobject_cast<const QAbstractItemView*>(frame_.data())) {
            const QRect item = items->visualRect(items->currentIndex());
            if (item.isValid())
                return item.translated(items->viewport()->mapTo(items, QPoint()));
        }
        return frame_->rect();
    }

    // Every scroll area around the control shows it whole with its ring, whichever way focus
    // came (a Tab from outside the area, a trap of a layer, an arrow key in a list).
    void bringIntoView()
    {
        const QRect whole = area();
        for (QWidget* w = frame_->parentWidget(); w; w = w->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(w);
            if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(frame_))
                continue;
            const QPoint centre = frame_->mapTo(scroll->widget(), whole.center());
            scroll->ensureVisible(centre.x(), centre.y(), whole.width() / 2 + kMargin,
                                  whole.height() / 2 + kMargin);
            keepClearOfFloating(scroll, whole);
        }
    }

    // A piece floating over the top of the scroll area (the main window's top bar) would hide
    // the control and its ring: scroll it down below the piece when the view has room.
    void keepClearOfFloating(QScrollArea* scroll, const QRect& whole)
    {
        QWidget* window = scroll->window();
        QWidget* viewport = scroll->viewport();
        const QRect view(viewport->mapTo(window, QPoint()), viewport->size());
        const QRect ring = QRect(frame_->mapTo(window, whole.topLeft()), whole.size())
                               .marginsAdded(QMargins(kMargin, kMargin, kMargin, kMargin));
        int clearBelow = view.top();
        for (QWidget* piece : window->findChildren<QWidget*>()) {
            if (!piece->property(kFloating).toBool() || !piece->isVisible() ||
                piece->isAncestorOf(frame_))
                continue;
            const QRect at(piece->mapTo(window, QPoint()), piece->size());
            if (at.intersects(view) && at.left() < ring.right() && at.right() > ring.left())
                clearBelow = std::max(clearBelow, at.bottom() + 1);
        }
        const int room = view.bottom() + 1 - clearBelow;
        if (ring.top() >= clearBelow || ring.height() > room)
            return;
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->value() - (clearBelow - ring.top()));
    }

    void place()
    {
        if (!frame_ || !target_ || !frame_->parentWidget()) {
            watch({});
            hide();
            return;
        }
        const QRect whole = area();
        QWidget* host = roomFor(frame_, whole);
        // From the control up to the host's child that holds it: each of them moving moves it.
        QList<QWidget*> chain;
        QWidget* branch = frame_;
        chain.append(branch);
        while (branch->parentWidget() != host) {
            branch = branch->parentWidget();
            chain.append(branch);
        }
        branch_ = branch;
        watch(chain);
        if (parentWidget() != host)
            setParent(host);
        setGeometry(QRect(frame_->mapTo(host, whole.topLeft()), whole.size())
                        .marginsAdded(QMargins(kMargin, kMargin, kMargin, kMargin)));
        // Just above the branch: over the control's neighbours, under whatever covers it.
        const QObjectList& siblings = host->children();
        QWidget* above = nullptr;
        for (qsizetype i = siblings.indexOf(branch) + 1; i < siblings.size(); ++i) {
            auto* w = qobject_cast<QWidget*>(siblings.at(i));
            if (w && w != this && !w->isWindow()) {
                above = w;
                break;
            }
        }
        if (above)
            stackUnder(above);
        else
            raise();
        setVisible(frame_->isVisibleTo(host));
        update();
    }

    QPointer<QWidget> target_;
    QPointer<QWidget> frame_;
    QPointer<QWidget> branch_;
    QMetaObject::Connection current_;
    QList<QPointer<QWidget>> watched_;
};

struct Dimmed
{
    QPointer<QGraphicsEffect> effect;
    bool owned = false;
};

class Controller : public QObject
{
public:
    static Controller& instance()
    {
        static auto* controller = new Controller;
        return *controller;
    }

    void keepOrder(QWidget* container, QWidget* after)
    {
        ordered_.removeIf([container](const Ordered& o) { return o.container == container; });
        ordered_.append({container, after, after != nullptr});
    }

    QWidget* ringTarget() const { return ring_ ? ring_->target() : nullptr; }
    QWidget* ring() const { return ring_; }

    void refresh()
    {
        QWidget* focus = keyboard_ ? QApplication::focusWidget() : nullptr;
        if (focus && !wearsRing(focus))
            focus = nullptr;
        if (!focus) {
            if (ring_)
                ring_->follow(nullptr, nullptr);
            return;
        }
        auto* frame = qobject_cast<QWidget*>(focus->property(kFrame).value<QObject*>());
        if (!frame)
            frame = boxOf(focus);
        if (!frame)
            frame = focus;
        if (!ring_)
            ring_ = new FocusRingView;
        ring_->follow(focus, frame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            lastInputKey_ = true;
            // Return presses a focused button as Space does (a dialog's default button has it
            // already).
            if (isReturn(key)) {
                auto* button = qobject_cast<QAbstractButton*>(watched);
                auto* push = qobject_cast<QPushButton*>(watched);
                if (button && button->hasFocus() && button->isEnabled() &&
                    !(push && push->autoDefault())) {
                    button->click();
                    return true;
                }
            }
            // Shift+F10 opens the focused control's menu, as the Menu key does (the X11 platform
            // turns that one into a menu request itself).
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier &&
                watched == QApplication::focusWidget()) {
                auto* focus = static_cast<QWidget*>(watched);
                const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at),
                                       key->modifiers());
                QCoreApplication::sendEvent(focus, &menu);
                return true;
            }
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                break;
            if (watched->isWidgetType())
                sortContainers(static_cast<QWidget*>(watched)->window());
            if (!keyboard_) {
                keyboard_ = true;
                // Focus the window placed by itself (on a control when it came to the front)
                // has not been seen: the first Tab shows it there rather than moving on from
                // it. A text field shows its caret, so Tab leaves it as usual.
                QWidget* focus = QApplication::focusWidget();
                if (focus && focus == unseen_ && wearsRing(focus) && !isTextInput(focus)) {
                    const FocusTrap* trap = FocusTrap::holding(focus->window());
                    if (!trap || trap->reaches(focus)) {
                        refresh();
                        return true;
                    }
                }
                // Focus may stay where it is (one control): the ring comes all the same.
                QMetaObject::invokeMethod(this, &Controller::refresh, Qt::QueuedConnection);
            }
            const bool forward =
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (FocusTrap::handleTab(qobject_cast<QWidget*>(watched), forward))
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            lastInputKey_ = false;
            if (keyboard_) {
                keyboard_ = false;
                refresh();
            }
            break;
        case QEvent::FocusIn:
            if (!watched->isWidgetType())
                break;
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::OtherFocusReason:
                // Focus the program moves after a key (the next page's first control) is
                // shown where it lands, as Tab would have shown it; a field shows its caret.
                if (lastInputKey_ && !isTextInput(static_cast<QWidget*>(watched)) &&
                    wearsRing(static_cast<QWidget*>(watched))) {
                    keyboard_ = true;
                    unseen_.clear();
                    break;
                }
                unseen_ = static_cast<QWidget*>(watched);
                break;
            case Qt::ActiveWindowFocusReason:
                unseen_ = static_cast<QWidget*>(watched);
                break;
            default:
                unseen_.clear();
            }
            refresh();
            break;
        case QEvent::FocusOut:
            if (watched->isWidgetType())
                refresh();
            break;
        case QEvent::Polish:
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                hookPress(button);
            // A scroll area holding a page or a card is a container, not a control: Tab goes
            // through the controls inside it (which it scrolls into view), not to it.
            if (qobject_cast<QScrollArea*>(watched))
                static_cast<QWidget*>(watched)->setFocusPolicy(Qt::NoFocus);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isReturn(const QKeyEvent* key)
    {
        return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat();
    }

    static bool isTextInput(const QWidget* w)
    {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
               qobject_cast<const QPlainTextEdit*>(w);
    }

    // A text field laid in a rounded box is drawn as that box: the ring goes around the box.
    static QWidget* boxOf(QWidget* field)
    {
        return isTextInput(field) ? qobject_cast<RoundedBox*>(field->parentWidget()) : nullptr;
    }

    // Done as Tab is pressed, before focus moves: cheap (a few rows of a few controls) and
    // nothing to follow while the rows change.
    void sortContainers(const QWidget* window)
    {
        ordered_.removeIf(
            [](const Ordered& o) { return !o.container || (o.hasAfter && !o.after); });
        for (const Ordered& o : std::as_const(ordered_)) {
            if (o.container->window() != window)
                continue;
            QWidget* previous = o.after ? lastStopIn(o.after) : stopBefore(o.container);
            const QList<QWidget*> inside = o.container->findChildren<QWidget*>();
            for (QWidget* w : inside) {
                if (!previous)
                    break;
                if (!isStop(w))
                    continue;
                QWidget::setTabOrder(previous, w);
                previous = w;
            }
        }
    }

    static bool isStop(const QWidget* w)
    {
        return !w->isWindow() && (w->focusPolicy() & Qt::TabFocus);
    }

    // The last control before the container in the window's order.
    static QWidget* stopBefore(QWidget* container)
    {
        for (QWidget* w = container->previousInFocusChain(); w && w != container;
             w = w->previousInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus && !container->isAncestorOf(w))
                return w;
        return nullptr;
    }

    // The last control of a piece, in the order it is read.
    static QWidget* lastStopIn(QWidget* piece)
    {
        const QList<QWidget*> inside = piece->findChildren<QWidget*>();
        for (auto it = inside.crbegin(); it != inside.crend(); ++it)
            if (isStop(*it))
                return *it;
        return isStop(piece) ? piece : nullptr;
    }

    static bool wearsRing(const QWidget* w)
    {
        return !w->isWindow() && w->parentWidget() && !w->property(kOwnLook).toBool() &&
               (w->focusPolicy() & Qt::TabFocus);
    }

    void hookPress(QAbstractButton* button)
    {
        if (button->property(kHooked).toBool())
            return;
        button->setProperty(kHooked, true);
        connect(button, &QAbstractButton::pressed, this, [this, button] { dim(button); });
        connect(button, &QAbstractButton::released, this, [this, button] { undim(button); });
        connect(button, &QObject::destroyed, this, [this, button] { dimmed_.remove(button); });
    }

    void dim(QAbstractButton* button)
    {
        if (button->property(kNoPress).toBool() || dimmed_.contains(button))
            return;
        Dimmed entry;
        QGraphicsEffect* effect = button->graphicsEffect();
        if (!effect) {
            auto* own = new TransitionEffect;
            own->setState(ControlFeedback::pressedOpacity, QPointF(), 1.0);
            button->setGraphicsEffect(own);
            entry = {own, true};
        } else if (auto* transition = qobject_cast<TransitionEffect*>(effect)) {
            // A button at rest under its own effect (the one that draws its shadow) dims
            // through it; one in the middle of a transition is left alone.
            if (transition->opacity() < 1.0 || !transition->offset().isNull() ||
                transition->scale() != 1.0 || transition->isFrozen())
                return;
            transition->setState(ControlFeedback::pressedOpacity, QPointF(), 1.0);
            entry = {transition, false};
        } else if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(effect);
                   opacity && opacity->opacity() >= 1.0) {
            opacity->setOpacity(ControlFeedback::pressedOpacity);
            entry = {opacity, false};
        } else {
            return;
        }
        dimmed_.insert(button, entry);
        followShadow(button);
    }

    void undim(QAbstractButton* button)
    {
        const Dimmed entry = dimmed_.take(button);
        // Gone or replaced by a transition that started meanwhile: that one decides now.
        if (!entry.effect || button->graphicsEffect() != entry.effect)
            return;
        if (auto* transition = qobject_cast<TransitionEffect*>(entry.effect)) {
            if (transition->opacity() != ControlFeedback::pressedOpacity)
                return;
            if (entry.owned)
                button->setGraphicsEffect(nullptr);
            else
                transition->setState(1.0, transition->offset(), transition->scale());
        } else if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(entry.effect)) {
            if (opacity->opacity() == ControlFeedback::pressedOpacity)
                opacity->setOpacity(1.0);
        }
        followShadow(button);
    }

    // The shadow a host paints for the button follows its opacity.
    static void followShadow(QWidget* button)
    {
        QEvent frame(Transition::frameEventType());
        QCoreApplication::sendEvent(button, &frame);
    }

    bool keyboard_ = false;
    // The last key or button press came from the keyboard.
    bool lastInputKey_ = false;
    // The control that took focus without a key or a click of the user's.
    QPointer<QWidget> unseen_;
    QPointer<FocusRingView> ring_;
    struct Ordered
    {
        QPointer<QWidget> container;
        QPointer<QWidget> after;
        bool hasAfter = false;
    };
    QList<Ordered> ordered_;
    QHash<QAbstractButton*, Dimmed> dimmed_;
};

void installAtStart()
{
    ControlFeedback::install();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAtStart)

namespace ControlFeedback {

void install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(&Controller::instance());
}

void setFocusRadius(QWidget* widget, qreal radius)
{
    widget->setProperty(kRadius, radius);
}

void setFocusFrame(QWidget* widget, QWidget* frame)
{
    widget->setProperty(kFrame, QVariant::fromValue<QObject*>(frame));
}

void setOwnFocusLook(QWidget* widget)
{
    widget->setProperty(kOwnLook, true);
}

bool hasOwnFocusLook(const QWidget* widget)
{
    return widget->property(kOwnLook).toBool();
}

void setNoPressedLook(QAbstractButton* button)
{
    button->setProperty(kNoPress, true);
}

void keepTabOrder(QWidget* container, QWidget* after)
{
    Controller::instance().keepOrder(container, after);
}

void setFloatingOver(QWidget* piece)
{
    piece->setProperty(kFloating, true);
}

bool focusFirstControl(QWidget* container)
{
    if (!container)
        return false;
    // In the window's Tab order, from the container on.
    for (QWidget* w = container->nextInFocusChain(); w && w != container;
         w = w->nextInFocusChain()) {
        if (!container->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() ||
            !w->isVisibleTo(container))
            continue;
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

QWidget* focusRingTarget()
{
    return Controller::instance().ringTarget();
}

QWidget* focusRingView()
{
    return Controller::instance().ring();
}

} // namespace ControlFeedback

} // namespace zered
