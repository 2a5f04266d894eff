#include "design/Transition.h"

#include "design/Compositor.h"
#include "design/PacedAnimation.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zered {

TransitionEffect::TransitionEffect(QObject* parent)
    : QGraphicsEffect(parent)
{}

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
    explicit Driver(QWidget* widget)
        : QObject(widget)
        , widget_(widget)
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
        const QPointF offset =
            look_.moveFromBottom ? QPointF(0, displacement_ * widget_->height()) : QPointF();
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
    if (!spring || !Motion::isEnabled() || !Glass::blends(widget))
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

} // namespace Transition

} // namespace zered
