#include "design/Motion.h"

#include "design/AnimationActivity.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zered::Motion {

namespace {
constexpr double kPi = 3.14159265358979323846;

double omega(Spring s)
{
    return 2.0 * kPi / std::max(s.response, 0.01);
}

// The timing curve of a cubic Bézier from (0, 0) to (1, 1) whose control points are (x1, 0) and
// (x2, 1), at a progress from 0 to 1: x(t) = progress is solved for t, then y(t) is returned.
double cubicBezier(double x1, double x2, double progress)
{
    const double x = std::clamp(progress, 0.0, 1.0);
    auto bezier = [](double a, double b, double t) {
        const double u = 1.0 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0, high = 1, t = x;
    for (int i = 0; i < 30; ++i) {
        t = (low + high) / 2;
        if (bezier(x1, x2, t) < x)
            low = t;
        else
            high = t;
    }
    return bezier(0.0, 1.0, t);
}
} // namespace

double springValue(Spring s, double t)
{
    const double w = omega(s);
    const double z = std::max(s.dampingFraction, 0.0);
    if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        return 1.0 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    return 1.0 - std::exp(-w * t) * (1.0 + w * t);
}

int settleMs(Spring s)
{
    const double z = std::clamp(s.dampingFraction, 0.05, 1.0);
    const double seconds = std::log(1000.0) / (z * omega(s));
    return int(std::lround(std::clamp(seconds, 0.05, 5.0) * 1000.0));
}

} // namespace zered::Motion

namespace zered {

void PacedAnimation::updateCurrentTime(int currentTime)
{
    if (!pacing_ && state() == Running && currentTime > shownTime_ + maxFrameMs) {
        // Comes back here with the paced time, which the next frame goes on from.
        pacing_ = true;
        setCurrentTime(shownTime_ + maxFrameMs);
        pacing_ = false;
        return;
    }
    shownTime_ = currentTime;
    QVariantAnimation::updateCurrentTime(currentTime);
}

PacedAnimation::~PacedAnimation()
{
    // Deleted while running: QAbstractAnimation's destructor stops it without a virtual call.
    if (state() == Running)
        AnimationActivity::shared().follow(Stopped, Running);
}

void PacedAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (oldState == Stopped && newState == Running)
        shownTime_ = 0;
    QVariantAnimation::updateState(newState, oldState);
    // Followed here, not through stateChanged: a move turned back half-way is stopped and
    // started again with its signals blocked, and a stop missed kept it counted for ever.
    AnimationActivity::shared().follow(newState, oldState);
}

AnimationActivity& AnimationActivity::shared()
{
    static AnimationActivity activity;
    return activity;
}

void AnimationActivity::whenSettled(QObject* context, std::function<void()> work)
{
    if (!isAnyRunning()) {
        work();
        return;
    }
    auto atRest = std::make_shared<QMetaObject::Connection>();
    *atRest = connect(this, &AnimationActivity::settled, context, [atRest, work = std::move(work)] {
        disconnect(*atRest);
        work();
    });
}

void AnimationActivity::follow(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (newState == QAbstractAnimation::Running && oldState != QAbstractAnimation::Running) {
        ++running_;
    } else if (oldState == QAbstractAnimation::Running && newState != QAbstractAnimation::Running
               && running_ > 0 && --running_ == 0 && !settling_) {
        // Told in the next turn, if all is still at rest then: an animation stopped and started
        // again at once (a move turned back half-way) has brought nothing to rest.
        settling_ = true;
        QMetaObject::invokeMethod(
                this,
                [this] {
                    settling_ = false;
                    if (running_ == 0)
                        Q_EMIT settled();
                },
                Qt::QueuedConnection);
    }
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent) : PacedAnimation(parent)
{
    setSpring(spring);
}

void SpringAnimation::setSpring(Spring spring)
{
    spring_ = spring;
    setDuration(Motion::settleMs(spring));
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const double seconds = progress * Motion::settleMs(spring_) / 1000.0;
    const double value = progress >= 1.0 ? 1.0 : Motion::springValue(spring_, seconds);
    return QVariantAnimation::interpolated(from, to, value);
}

} // namespace zered

// ---------------------------------------------------------------------------------------------

#include "design/Glass.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zered::Motion {

double easeInOut(double progress)
{
    return cubicBezier(0.42, 0.58, progress);
}

namespace {
std::vector<Spring>& transactions()
{
    static std::vector<Spring> stack;
    return stack;
}
} // namespace

void withAnimation(Spring spring, const std::function<void()>& change)
{
    transactions().push_back(spring);
    struct Pop
    {
        ~Pop() { transactions().pop_back(); }
    } pop;
    change();
}

std::optional<Spring> currentAnimation()
{
    if (transactions().empty())
        return std::nullopt;
    return transactions().back();
}

} // namespace zered::Motion

namespace zered {

TransitionEffect::TransitionEffect(QObject* parent) : QGraphicsEffect(parent) {}

void TransitionEffect::setState(qreal opacity, QPointF offset, qreal scale)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    offset_ = offset;
    scale_ = scale;
    updateBoundingRect();
    update();
}

void TransitionEffect::setAnchor(QPointF anchor)
{
    anchor_ = anchor;
    updateBoundingRect();
}

QTransform TransitionEffect::transformFor(const QRectF& source) const
{
    const QPointF pivot(source.left() + anchor_.x() * source.width(),
                        source.top() + anchor_.y() * source.height());
    QTransform t;
    t.translate(offset_.x() + pivot.x(), offset_.y() + pivot.y());
    t.scale(scale_, scale_);
    t.translate(-pivot.x(), -pivot.y());
    return t;
}

QRectF TransitionEffect::boundingRectFor(const QRectF& rect) const
{
    return transformFor(rect).mapRect(rect).united(rect);
}

void TransitionEffect::freeze(const QPixmap& picture, const Shadows& shadows)
{
    frozen_ = picture;
    frozenShadows_ = shadows;
    update();
}

void TransitionEffect::thaw()
{
    frozen_ = QPixmap();
    frozenShadows_.clear();
    update();
}

void TransitionEffect::draw(QPainter* painter)
{
    if (opacity_ <= 0.0)
        return;
    if (isFrozen()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * opacity_);
        painter->setTransform(transformFor(sourceBoundingRect(Qt::LogicalCoordinates)), true);
        painter->drawPixmap(QPointF(), frozen_);
        painter->restore();
        return;
    }
    if (opacity_ >= 1.0 && offset_.isNull() && scale_ == 1.0) {
        picture_ = QPixmap();
        drawSource(painter);
        return;
    }
    // The widget is drawn into a picture once and the picture moved and faded from frame to
    // frame. Qt keeps its own share of that picture until something inside the widget is marked
    // for repainting (a piece changed, moved, or animating by itself); once the share is let go
    // the widget is drawn afresh, so what moves inside it keeps moving.
    if (picture_.isNull() || picture_.isDetached()) {
        picture_ = sourcePixmap(Qt::LogicalCoordinates, &pictureOrigin_, NoPad);
        ++picturesTaken_;
    }
    if (picture_.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setTransform(transformFor(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(pictureOrigin_, picture_);
    painter->restore();
}

void TransitionEffect::sourceChanged(ChangeFlags)
{
    picture_ = QPixmap();
}

namespace Transition {

namespace {

bool enabled = true;
const char* const kDriverName = "zeredTransition";

bool hasDisplacement(const TransitionStyle& s)
{
    return s.moveFromBottom || s.scale != 1.0;
}

// One per widget while it moves: presence (1 shown, 0 gone) and displacement (0 at rest,
// 1 at the style's start or end look), both carried from their current values by one spring.
class Driver : public QObject
{
public:
    explicit Driver(QWidget* widget) : QObject(widget), widget_(widget)
    {
        setObjectName(QLatin1String(kDriverName));
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { apply(v.toDouble()); });
        QObject::connect(&animation_, &QVariantAnimation::finished, this, [this] { finish(); });
    }

    void run(bool show, const TransitionStyle& style, Spring spring, std::function<void()> done)
    {
        animation_.stop();
        // What is painted now is where the new run starts.
        presenceFrom_ = presence_;
        displacementFrom_ = displacement_;
        showing_ = show;
        presenceTo_ = show ? 1.0 : 0.0;
        if (hasDisplacement(style))
            look_ = style;
        else if (!hasDisplacement(look_))
            look_ = style;
        fade_ = style.fade;
        displacementTo_ = show ? 0.0 : (hasDisplacement(style) ? 1.0 : displacement_);
        if (!show && done)
            done_ = std::move(done);
        else if (show)
            done_ = {};
        // An entrance from nothing: its first picture is made before the clock starts.
        if (show && !effect_ && widget_->isHidden())
            prepare(widget_);
        // Leaving from rest: the picture (and the room) it has now is what fades.
        const bool freezeNow = !show && !effect_ && widget_->isVisible();
        QPixmap picture;
        TransitionEffect::Shadows shadows;
        if (freezeNow) {
            picture = snapshot(widget_);
            shadows = shadowsWithin(widget_);
        }
        if (!effect_) {
            effect_ = new TransitionEffect;
            widget_->setGraphicsEffect(effect_); // the widget owns it from here
        }
        if (freezeNow) {
            effect_->freeze(picture, shadows);
            holdSize();
        } else if (show) {
            effect_->thaw();
            releaseSize();
        }
        effect_->setAnchor(look_.anchor);
        animation_.setSpring(spring);
        apply(0.0);
        widget_->show();
        animation_.start();
    }

    void startFromGone()
    {
        presence_ = 0.0;
        displacement_ = 1.0;
    }

    bool running() const { return animation_.state() == QAbstractAnimation::Running; }

private:
    void apply(double progress)
    {
        presence_ = presenceFrom_ + (presenceTo_ - presenceFrom_) * progress;
        displacement_ = displacementFrom_ + (displacementTo_ - displacementFrom_) * progress;
        if (!effect_)
            return;
        const QPointF offset = look_.moveFromBottom ? QPointF(0, displacement_ * widget_->height())
                                                    : QPointF();
        const qreal scale = 1.0 + (look_.scale - 1.0) * displacement_;
        effect_->setState(fade_ || presence_ > 0.999 ? presence_ : 1.0, offset, scale);
        QEvent frame(frameEventType());
        QCoreApplication::sendEvent(widget_, &frame);
    }

public:
    void finish()
    {
        animation_.stop();
        // At rest the widget carries no effect and is either fully shown or hidden.
        widget_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
        releaseSize();
        auto done = std::move(done_);
        if (!showing_)
            widget_->hide();
        deleteLater();
        setObjectName(QString()); // a new transition gets a new driver
        QEvent frame(frameEventType());
        QCoreApplication::sendEvent(widget_, &frame);
        if (done)
            done();
    }

private:
    // The leaving picture keeps its room, so nothing around it moves while it fades.
    void holdSize()
    {
        if (sizeHeld_)
            return;
        sizeHeld_ = true;
        minimum_ = widget_->minimumSize();
        maximum_ = widget_->maximumSize();
        widget_->setFixedSize(widget_->size());
    }

    void releaseSize()
    {
        if (!sizeHeld_)
            return;
        sizeHeld_ = false;
        widget_->setMinimumSize(minimum_);
        widget_->setMaximumSize(maximum_);
    }

    // What the widget paints, on nothing: a grab would lay the window's background under it and
    // the glass would stop showing what lies behind.
    static QPixmap snapshot(QWidget* widget)
    {
        const qreal dpr = widget->devicePixelRatioF();
        QPixmap picture((QSizeF(widget->size()) * dpr).toSize());
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }

    static TransitionEffect::Shadows shadowsWithin(QWidget* widget)
    {
        TransitionEffect::Shadows out;
        QList<QWidget*> pieces = widget->findChildren<QWidget*>();
        pieces.prepend(widget);
        for (QWidget* w : std::as_const(pieces)) {
            auto* caster = dynamic_cast<ShadowCaster*>(w);
            if (!caster || !w->isVisibleTo(widget) || w->isWindow())
                continue;
            const Shadow shadow = caster->castShadow();
            if (!shadow.isNull())
                out.append({caster->shadowShape().translated(w->mapTo(widget, QPoint())), shadow});
        }
        return out;
    }

    QWidget* widget_;
    bool sizeHeld_ = false;
    QSize minimum_;
    QSize maximum_;
    QPointer<TransitionEffect> effect_;
    SpringAnimation animation_;
    TransitionStyle look_;
    bool fade_ = true;
    bool showing_ = true;
    double presence_ = 1.0;
    double displacement_ = 0.0;
    double presenceFrom_ = 1.0;
    double presenceTo_ = 1.0;
    double displacementFrom_ = 0.0;
    double displacementTo_ = 0.0;
    std::function<void()> done_;
};

Driver* driverOf(const QWidget* widget)
{
    return widget->findChild<Driver*>(QLatin1String(kDriverName), Qt::FindDirectChildrenOnly);
}

QList<QPointer<QWidget>>& settledScopes()
{
    static QList<QPointer<QWidget>> scopes;
    return scopes;
}

} // namespace

std::optional<Spring> springFor(const QWidget* widget, std::optional<Spring> spring)
{
    if (!spring || !enabled || !Glass::blends(widget))
        return std::nullopt;
    for (const QPointer<QWidget>& scope : std::as_const(settledScopes()))
        if (scope && (scope == widget || scope->isAncestorOf(widget)))
            return std::nullopt;
    return spring;
}

namespace {

void dropDriver(QWidget* widget)
{
    if (Driver* driver = driverOf(widget)) {
        driver->setObjectName(QString());
        driver->deleteLater();
        widget->setGraphicsEffect(nullptr);
    }
}

} // namespace

QEvent::Type frameEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void settleWithin(QWidget* scope)
{
    if (!scope)
        return;
    if (!settledScopes().contains(scope)) {
        settledScopes().append(scope);
        // Until the event loop runs again: the rest of this change applies at once too.
        QTimer::singleShot(0, [guard = QPointer<QWidget>(scope)] {
            settledScopes().removeAll(guard);
            settledScopes().removeAll(nullptr);
        });
    }
    const auto drivers = scope->findChildren<Driver*>(QLatin1String(kDriverName));
    for (Driver* driver : drivers)
        driver->finish();
}

void show(QWidget* widget, const TransitionStyle& style, std::optional<Spring> spring)
{
    if (!widget)
        return;
    Driver* driver = driverOf(widget);
    spring = springFor(widget, spring);
    if (!spring) {
        dropDriver(widget);
        widget->show();
        return;
    }
    if (!driver) {
        if (!widget->isHidden())
            return; // already at rest on screen
        driver = new Driver(widget);
        driver->startFromGone();
    }
    driver->run(true, style, *spring, {});
}

void hide(QWidget* widget, const TransitionStyle& style, std::optional<Spring> spring,
          std::function<void()> done)
{
    if (!widget)
        return;
    Driver* driver = driverOf(widget);
    spring = springFor(widget, spring);
    if (!spring || (!driver && widget->isHidden())) {
        dropDriver(widget);
        widget->hide();
        if (done)
            done();
        return;
    }
    if (!driver)
        driver = new Driver(widget);
    driver->run(false, style, *spring, std::move(done));
}

void setShown(QWidget* widget, bool shown, const TransitionStyle& in, const TransitionStyle& out,
              std::function<void()> doneHiding)
{
    if (shown)
        show(widget, in, Motion::currentAnimation());
    else
        hide(widget, out, Motion::currentAnimation(), std::move(doneHiding));
}

bool isRunning(const QWidget* widget)
{
    const Driver* driver = widget ? driverOf(widget) : nullptr;
    return driver && driver->running();
}

void prepare(QWidget* widget)
{
    if (widget)
        prepare(widget, widget->rect());
}

void prepare(QWidget* widget, const QRect& part, QImage* scratch)
{
    const QRect drawn = widget ? part.intersected(widget->rect()) : QRect();
    if (drawn.isEmpty())
        return;
    widget->ensurePolished();
    if (QLayout* layout = widget->layout())
        layout->activate();
    const qreal dpr = widget->devicePixelRatioF();
    const QSize pixels = (QSizeF(drawn.size()) * dpr).toSize();
    if (scratch && scratch->devicePixelRatio() == dpr && scratch->width() >= pixels.width() &&
        scratch->height() >= pixels.height()) {
        widget->render(scratch, QPoint(), QRegion(drawn), QWidget::DrawChildren);
        return;
    }
    // Otherwise drawn a band at a time into one small picture: fresh memory for a picture as
    // large as a window (a sheet's layer) costs more, page by page, than the drawing it is for.
    constexpr int bandBytes = 256 * 1024;
    const qreal rowBytes = std::ceil(drawn.width() * dpr) * dpr * 4;
    const int band = std::clamp(int(bandBytes / rowBytes), 1, drawn.height());
    QPixmap own((QSizeF(drawn.width(), band) * dpr).toSize());
    own.setDevicePixelRatio(dpr);
    own.fill(Qt::transparent);
    for (int top = drawn.top(); top <= drawn.bottom(); top += band)
        widget->render(
            &own, QPoint(),
            QRegion(drawn.left(), top, drawn.width(), std::min(band, drawn.bottom() + 1 - top)),
            QWidget::DrawChildren);
}

void setEnabled(bool on)
{
    enabled = on;
}

bool isEnabled()
{
    return enabled;
}

namespace {

class InputHold;

// Holds are few and short-lived (a page arriving), so while any exists one filter on the
// application looks at the pointer events and drops those meant for a held widget or any of its
// children, whatever their stacking. Nothing is laid over the held widget: restacking pages would
// have every page under it repainted in the transition's first frame.
class InputHoldFilter : public QObject
{
public:
    static InputHoldFilter& instance()
    {
        static auto* filter = new InputHoldFilter;
        return *filter;
    }

    void add(InputHold* hold)
    {
        // Installing again only moves the filter to the front.
        QCoreApplication::instance()->installEventFilter(this);
        holds_.append(hold);
    }

    void remove(InputHold* hold)
    {
        holds_.removeOne(hold);
        uninstallWhenIdle();
    }

    InputHold* holdOf(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            if (!isHeld(receiver))
                return false;
            if (event->type() != QEvent::Wheel && event->type() != QEvent::ContextMenu)
                swallowed_ |= static_cast<QMouseEvent*>(event)->button();
            event->accept();
            return true;
        case QEvent::MouseButtonRelease: {
            // Only the release of a press that was held goes too: a press that reached the widget
            // before the hold still gets its release, or a button would stay down.
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!(swallowed_ & button))
                return false;
            swallowed_ &= ~Qt::MouseButtons(button);
            uninstallWhenIdle();
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A button pressed on a held widget and let go after the hold ends is still the hold's: its
    // release must not reach a widget that never saw the press.
    void uninstallWhenIdle()
    {
        if (holds_.isEmpty() && !swallowed_)
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool isHeld(QObject* receiver) const
    {
        if (!receiver->isWidgetType())
            return false;
        for (auto* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget()) {
            if (holdOf(w))
                return true;
            if (w->isWindow())
                break;
        }
        return false;
    }

    QList<InputHold*> holds_;
    Qt::MouseButtons swallowed_;
};

// Lives as the held widget's child, so it goes with the widget.
class InputHold : public QObject
{
public:
    InputHold(QWidget* widget, bool untilArrived)
        : QObject(widget)
        , widget_(widget)
        , untilArrived_(untilArrived)
    {
        widget->installEventFilter(this);
        InputHoldFilter::instance().add(this);
    }
    ~InputHold() override { InputHoldFilter::instance().remove(this); }

    QWidget* widget() const { return widget_; }
    void setUntilArrived(bool untilArrived) { untilArrived_ = untilArrived; }

    void release()
    {
        widget_->removeEventFilter(this);
        InputHoldFilter::instance().remove(this);
        released_ = true;
        deleteLater();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (released_)
            return false;
        if (event->type() == QEvent::ParentChange && !widget_->parentWidget())
            release();
        else if (event->type() == frameEventType() && untilArrived_ && !isRunning(widget_))
            release();
        return false;
    }

private:
    QWidget* widget_;
    bool untilArrived_;
    bool released_ = false;
};

InputHold* InputHoldFilter::holdOf(const QWidget* widget) const
{
    for (InputHold* hold : holds_)
        if (hold->widget() == widget)
            return hold;
    return nullptr;
}

InputHold* holdOf(const QWidget* widget)
{
    return widget ? InputHoldFilter::instance().holdOf(widget) : nullptr;
}

// Waits for the window's next frame, then hands the step to the event loop: it runs once the
// frame is drawn, not inside it.
class FrameWaiter : public QObject
{
public:
    FrameWaiter(QWindow* window, QObject* context, std::function<void()> step)
        : QObject(window)
        , context_(context)
        , step_(std::move(step))
    {
        window->installEventFilter(this);
        window->requestUpdate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && !done_) {
            done_ = true;
            watched->removeEventFilter(this);
            if (context_)
                QMetaObject::invokeMethod(context_, std::move(step_), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> step_;
    bool done_ = false;
};

} // namespace

void afterNextFrame(QWidget* widget, QObject* context, std::function<void()> step)
{
    QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    if (window && window->isExposed())
        new FrameWaiter(window, context, std::move(step));
    else
        QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

void holdInput(QWidget* widget)
{
    if (!widget || !widget->parentWidget())
        return;
    if (InputHold* hold = holdOf(widget))
        hold->setUntilArrived(false);
    else
        new InputHold(widget, false);
}

void releaseInput(QWidget* widget)
{
    if (InputHold* hold = holdOf(widget))
        hold->release();
}

bool holdsInput(const QWidget* widget)
{
    return holdOf(widget) != nullptr;
}

void holdInputWhileArriving(QWidget* widget)
{
    if (!widget || !widget->parentWidget() || !isRunning(widget) || holdOf(widget))
        return;
    new InputHold(widget, true);
}

} // namespace Transition

} // namespace zered

namespace zered::Motion {

double easeOut(double progress)
{
    return cubicBezier(0.0, 0.58, progress);
}

} // namespace zered::Motion
