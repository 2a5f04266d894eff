#include "design/Entrance.h"

#include "design/ShadowedEffect.h"

#include <algorithm>

namespace zered {

Entrance::Entrance(QWidget* target, qreal rise, qreal fromOpacity, qreal fromScale)
    : QObject(target)
    , target_(target)
    , rise_(rise)
    , fromOpacity_(fromOpacity)
    , fromScale_(fromScale)
{
    tween_ = new Tween(
        0, [this](qreal p) { apply(p); }, this);
    apply(0);
    connect(tween_, &Tween::finished, this, [this] {
        // At rest the widget is drawn directly, unless its effect also paints a shadow.
        if (target_ && tween_->value() >= 1.0) {
            auto* effect = qobject_cast<ShadowedEffect*>(target_->graphicsEffect());
            if (effect && effect->shadow().isNull())
                target_->setGraphicsEffect(nullptr);
            Q_EMIT arrived();
        }
    });
}

void Entrance::apply(qreal progress)
{
    if (!target_)
        return;
    ShadowedEffect::of(target_)->setState(
        fromOpacity_ + (1 - fromOpacity_) * std::clamp(progress, 0.0, 1.0),
        QPointF(0, rise_ * (1 - progress)), fromScale_ + (1 - fromScale_) * progress);
}

void Entrance::run(const Curve& curve)
{
    ran_ = true;
    tween_->animateTo(1.0, curve);
}

void Entrance::setShown(QWidget* widget, bool shown, qreal rise, std::optional<Curve> curve)
{
    // A fade-out under way belongs to an earlier change: it stops here.
    for (Tween* fading :
         widget->findChildren<Tween*>(QStringLiteral("fadeOut"), Qt::FindDirectChildrenOnly))
        delete fading;
    if (shown) {
        const bool wasHidden = widget->isHidden();
        widget->show();
        if (wasHidden && curve && Motion::isEnabled()) {
            auto* entrance = new Entrance(widget, rise);
            QObject::connect(entrance, &Entrance::arrived, entrance, &QObject::deleteLater);
            entrance->run(*curve);
            return;
        }
        const auto entrances = widget->findChildren<Entrance*>(Qt::FindDirectChildrenOnly);
        const bool arriving = std::any_of(entrances.begin(), entrances.end(),
                                          [](const Entrance* e) { return e->isRunning(); });
        auto* effect = qobject_cast<ShadowedEffect*>(widget->graphicsEffect());
        if (effect && !arriving) {
            effect->setOpacity(1);
            effect->setOffset({});
        }
        return;
    }
    if (widget->isHidden())
        return;
    if (!curve || !Motion::isEnabled()) {
        widget->hide();
        return;
    }
    auto* fade = new Tween(
        1, [widget](qreal t) { ShadowedEffect::of(widget)->setOpacity(t); }, widget);
    fade->setObjectName(QStringLiteral("fadeOut"));
    QObject::connect(fade, &Tween::finished, widget, [widget, fade] {
        widget->hide();
        ShadowedEffect::of(widget)->setOpacity(1);
        fade->deleteLater();
    });
    fade->animateTo(0, *curve);
}

} // namespace zered
