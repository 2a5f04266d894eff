#include "design/ShadowHost.h"

#include "design/Compositor.h"
#include "design/Transition.h"

#include <QChildEvent>
#include <QPainter>
#include <QWidget>

namespace zered {

ShadowHost::ShadowHost(QWidget* host)
    : QObject(host)
    , host_(host)
{
    watch(host);
}

QWidget* ShadowHost::floatingHostFor(QWidget* floating)
{
    for (QWidget* w = floating->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (w->findChild<ShadowHost*>(QString(), Qt::FindDirectChildrenOnly))
            return w;
    QWidget* host = floating;
    while (host->parentWidget() && !host->parentWidget()->isWindow())
        host = host->parentWidget();
    return host->isWindow() ? floating->window() : host;
}

void ShadowHost::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool ShadowHost::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(child);
        break;
    case QEvent::Resize:
    case QEvent::Show:
        // A piece that comes on screen or takes a new size has its shadow blurred on a worker
        // while the rest of the frame is made, rather than in the paint.
        if (auto* caster = dynamic_cast<ShadowCaster*>(watched);
            caster && watched != host_ && static_cast<QWidget*>(watched)->isVisible() &&
            !caster->castShadow().isNull() && Glass::blends(host_))
            Glass::prepareShadow(caster->shadowShape(), caster->castShadow().radius);
        host_->update();
        break;
    case QEvent::Move:
    case QEvent::Hide:
    case QEvent::ChildRemoved:
        if (watched != host_ || event->type() != QEvent::Move)
            host_->update();
        break;
    default:
        // A piece moving, fading or scaling carries its shadow along.
        if (event->type() == Transition::frameEventType())
            host_->update();
        break;
    }
    return false;
}

QList<QPair<QPainterPath, Shadow>> ShadowHost::shadows() const
{
    QList<QPair<QPainterPath, Shadow>> out;
    if (!Glass::blends(host_))
        return out;
    // From a piece up to the host, through the look of every transition on the way; false when
    // a leaving picture above it stands for it (its shadows are kept with that picture).
    auto toHost = [this](QWidget* w, QTransform& transform, qreal& opacity, bool startAbove) {
        for (QWidget* x = w; x && x != host_; x = x->parentWidget()) {
            if (auto* effect = qobject_cast<TransitionEffect*>(x->graphicsEffect())) {
                if (effect->isFrozen() && !(startAbove && x == w))
                    return false;
                transform = transform * effect->transformFor(QRectF(x->rect()));
                opacity *= effect->opacity();
            }
            transform = transform * QTransform::fromTranslate(x->x(), x->y());
        }
        return true;
    };
    auto add = [&out](const QPainterPath& shape, Shadow shadow, const QTransform& transform,
                      qreal opacity) {
        if (shadow.isNull() || opacity <= 0)
            return;
        shadow.color.setAlphaF(shadow.color.alphaF() * float(opacity));
        out.append({transform.map(shape), shadow});
    };
    for (QWidget* w : host_->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(host_) || w->isWindow())
            continue;
        if (auto* caster = dynamic_cast<ShadowCaster*>(w)) {
            QTransform transform;
            qreal opacity = 1.0;
            if (toHost(w, transform, opacity, false))
                add(caster->shadowShape(), caster->castShadow(), transform, opacity);
        }
        auto* effect = qobject_cast<TransitionEffect*>(w->graphicsEffect());
        if (effect && effect->isFrozen()) {
            QTransform transform;
            qreal opacity = 1.0;
            if (toHost(w, transform, opacity, true))
                for (const auto& [shape, shadow] : effect->frozenShadows())
                    add(shape, shadow, transform, opacity);
        }
    }
    return out;
}

void ShadowHost::paint(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [shape, shadow] : shadows())
        Glass::paintShadow(p, shape, shadow);
    p.restore();
}

} // namespace zered
