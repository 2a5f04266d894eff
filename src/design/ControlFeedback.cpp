#include "design/ControlFeedback.h"

#include "design/Color.h"
#include "design/FocusTrap.h"
#include "design/Glass.h"
#include "design/Motion.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace zered {

namespace {

const char* const kRadius = "zeredFocusRadius";
const char* const kFrame = "zeredFocusFrame";
const char* const kOwnLook = "zeredOwnFocusLook";
const char* const kNoPress = "zeredNoPressedLook";
const char* const kHooked = "zeredPressHooked";

// The ring, from the outline out: a gap, the dark line of a focused field, the accent band.
constexpr qreal kGap = 1.5;
constexpr qreal kLine = 1.5;
constexpr qreal kBand = 2.5;
constexpr int kMargin = 6;

QPainterPath outlineOf(const QWidget* frame)
{
    if (const auto* caster = dynamic_cast<const ShadowCaster*>(frame)) {
        const QPainterPath shape = caster->shadowShape();
        if (!shape.isEmpty())
            return shape;
    }
    const QRectF r(frame->rect());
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
        target_ = target;
        frame_ = frame;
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
        const QPainterPath shape = outlineOf(frame_).translated(kMargin, kMargin);
        const QPainterPath inner = grown(shape, kGap);
        const QPainterPath line = grown(shape, kGap + kLine);
        const QPainterPath band = grown(shape, kGap + kLine + kBand);
        p.fillPath(band - line, Color::zeredAccent());
        p.fillPath(line - inner, Color::withOpacity(Color::zeredTextPrimary(), 0.6));
    }

private:
    // The ring lives in the nearest ancestor with room for it whole, so a control flush with
    // its container's edge is still ringed all round; a scroll area's viewport clips it as it
    // clips the control.
    static QWidget* roomFor(QWidget* frame)
    {
        QWidget* host = frame->parentWidget();
        while (true) {
            const QRect ring(frame->mapTo(host, QPoint(-kMargin, -kMargin)),
                             frame->size().grownBy(QMargins(kMargin, kMargin, kMargin, kMargin)));
            QWidget* up = host->parentWidget();
            const bool viewport = up && qobject_cast<QAbstractScrollArea*>(up)
                                  && static_cast<QAbstractScrollArea*>(up)->viewport() == host;
            if (host->rect().contains(ring) || host->isWindow() || viewport || !up)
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

    void place()
    {
        if (!frame_ || !target_ || !frame_->parentWidget()) {
            watch({});
            hide();
            return;
        }
        QWidget* host = roomFor(frame_);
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
        setGeometry(QRect(frame_->mapTo(host, QPoint(-kMargin, -kMargin)),
                          frame_->size().grownBy(QMargins(kMargin, kMargin, kMargin, kMargin))));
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
        if (!ring_)
            ring_ = new FocusRingView;
        ring_->follow(focus, frame ? frame : focus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                break;
            if (!keyboard_) {
                keyboard_ = true;
                // Focus may stay where it is (one control): the ring comes all the same.
                QMetaObject::invokeMethod(this, &Controller::refresh, Qt::QueuedConnection);
            }
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (FocusTrap::handleTab(qobject_cast<QWidget*>(watched), forward))
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (keyboard_) {
                keyboard_ = false;
                refresh();
            }
            break;
        case QEvent::FocusIn:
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
    static bool wearsRing(const QWidget* w)
    {
        return !w->isWindow() && w->parentWidget() && !w->property(kOwnLook).toBool()
               && (w->focusPolicy() & Qt::TabFocus);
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
            if (transition->opacity() < 1.0 || !transition->offset().isNull()
                || transition->scale() != 1.0 || transition->isFrozen())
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
    QPointer<FocusRingView> ring_;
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

void setNoPressedLook(QAbstractButton* button)
{
    button->setProperty(kNoPress, true);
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
