#include "design/Tween.h"

#include "design/PacedAnimation.h"

#include <algorithm>
#include <cmath>

namespace zered {

int Curve::durationMs() const
{
    if (kind == Kind::Spring)
        return Motion::settleMs(spring);
    return std::max(1, int(std::lround(duration * 1000)));
}

double Curve::at(double progress) const
{
    const double p = std::clamp(progress, 0.0, 1.0);
    switch (kind) {
    case Kind::Linear:
        return p;
    case Kind::EaseOut:
        return Motion::easeOut(p);
    case Kind::EaseInOut:
        return Motion::easeInOut(p);
    case Kind::Spring:
        return p >= 1.0 ? 1.0 : Motion::springValue(spring, p * durationMs() / 1000.0);
    }
    return p;
}

Tween::Tween(qreal initial, std::function<void(qreal)> apply, QObject* parent)
    : QObject(parent)
    , apply_(std::move(apply))
    , value_(initial)
    , target_(initial)
    , animation_(new PacedAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& progress) { step(progress.toReal()); });
    connect(animation_, &QAbstractAnimation::finished, this, [this] {
        step(1.0);
        Q_EMIT finished();
    });
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &Tween::start);
}

Tween::Tween(qreal initial, QObject* parent)
    : Tween(initial, {}, parent)
{}

bool Tween::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running || delay_.isActive();
}

void Tween::setNow(qreal value)
{
    animation_->stop();
    delay_.stop();
    looping_ = false;
    target_ = from_ = value;
    show(value);
}

void Tween::animateTo(qreal target, const Curve& curve)
{
    if (!Motion::isEnabled() || (target == value_ && !isRunning())) {
        setNow(target);
        Q_EMIT finished();
        return;
    }
    animation_->stop();
    delay_.stop();
    looping_ = false;
    curve_ = curve;
    target_ = target;
    if (curve.delay > 0)
        delay_.start(int(std::lround(curve.delay * 1000)));
    else
        start();
}

void Tween::moveTo(qreal target, const std::optional<Curve>& curve)
{
    if (curve) {
        animateTo(target, *curve);
        return;
    }
    setNow(target);
    Q_EMIT finished();
}

void Tween::loop(qreal from, qreal to, const Curve& curve, bool autoreverse)
{
    if (!Motion::isEnabled()) {
        setNow(to);
        return;
    }
    setNow(from);
    looping_ = true;
    autoreverse_ = autoreverse;
    curve_ = curve;
    target_ = to;
    if (curve.delay > 0)
        delay_.start(int(std::lround(curve.delay * 1000)));
    else
        start();
}

void Tween::start()
{
    from_ = value_;
    const int leg = curve_.durationMs();
    animation_->setDuration(looping_ && autoreverse_ ? 2 * leg : leg);
    animation_->setLoopCount(looping_ ? -1 : 1);
    animation_->start();
}

void Tween::step(qreal progress)
{
    double fraction;
    if (looping_ && autoreverse_)
        fraction = curve_.at(progress < 0.5 ? 2 * progress : 2 - 2 * progress);
    else
        fraction = curve_.at(progress);
    show(from_ + (target_ - from_) * fraction);
}

void Tween::show(qreal value)
{
    const bool moved = value != value_;
    value_ = value;
    if (apply_)
        apply_(value_);
    if (moved)
        Q_EMIT changed(value_);
}

} // namespace zered
