#include "design/FrostedGlass.h"

#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/GlassCaching.h"
#include "design/Transition.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace zered::Glass {

namespace {
// The ultra-thin material in its light appearance, as the main window's floating controls wear
// it whatever the desktop theme: a light frosting over what lies behind inside the same window.
void paintLightMaterial(QPainter& p, const QPainterPath& shape)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Inside an opaque window nothing is blurred behind the piece, so the frosting is denser
    // than the platform's: what scrolls underneath stays a soft shape, never legible text.
    p.fillPath(shape, Color::white(0.62));
    QLinearGradient sheen(shape.boundingRect().topLeft(), shape.boundingRect().bottomLeft());
    sheen.setColorAt(0, Color::white(0.35));
    sheen.setColorAt(0.6, Color::white(0.0));
    p.fillPath(shape, sheen);
    p.restore();
}

// Counts the changes of a backdrop that can alter what it shows under a frosted piece: anything
// in it moved, resized, shown, hidden, added, removed or restyled, or a transition frame of one
// of its pieces.
class BackdropWatch : public QObject
{
public:
    explicit BackdropWatch(QWidget* backdrop)
        : QObject(backdrop)
    {
        watch(backdrop);
    }

    static BackdropWatch* of(QWidget* backdrop)
    {
        static QHash<const QWidget*, BackdropWatch*> watches;
        BackdropWatch*& watch = watches[backdrop];
        if (!watch) {
            watch = new BackdropWatch(backdrop);
            QObject::connect(backdrop, &QObject::destroyed,
                             [backdrop] { watches.remove(backdrop); });
        }
        return watch;
    }

    quint64 generation() const { return generation_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            ++generation_;
            break;
        case QEvent::ChildRemoved:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
            ++generation_;
            break;
        default:
            if (event->type() == Transition::frameEventType())
                ++generation_;
            break;
        }
        return false;
    }

private:
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    quint64 generation_ = 0;
};

// What a frosted piece last took of its backdrop.
struct FrostedBackdrop
{
    QPointer<QWidget> piece;
    QPointer<QWidget> backdrop;
    QRect seen;
    qreal dpr = 1;
    qreal backdropOpacity = 1;
    quint64 generation = 0;
    QImage blurred;
};

QHash<const QWidget*, FrostedBackdrop>& frostedBackdrops()
{
    static QHash<const QWidget*, FrostedBackdrop> taken;
    static const bool followed = [] {
        // Once everything is at rest, what a piece kept may be out of date (a text under it
        // changed while a sheet slid in): the pieces paint again from a fresh view.
        QObject::connect(&AnimationActivity::shared(), &AnimationActivity::settled, [] {
            QList<QPointer<QWidget>> pieces;
            for (FrostedBackdrop& frost : taken) {
                if (frost.blurred.isNull())
                    continue;
                frost.blurred = QImage();
                pieces.append(frost.piece);
            }
            for (const QPointer<QWidget>& piece : pieces)
                if (piece)
                    piece->update();
        });
        return true;
    }();
    Q_UNUSED(followed);
    return taken;
}

qreal ownOpacity(const QWidget* widget)
{
    // QWidget::render draws the backdrop through its own effect.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return effect->isEnabled() ? effect->opacity() : 1.0;
    return 1.0;
}

QImage renderFrosted(QWidget* backdrop, const QRect& seen, qreal dpr)
{
    QImage image(seen.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    backdrop->render(&image, QPoint(), QRegion(seen), QWidget::DrawChildren);
    // Down to an eighth and back: a wide, soft blur for little work.
    const QSize small = (QSizeF(image.size()) / 8).toSize().expandedTo(QSize(1, 1));
    QImage blurred = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.setDevicePixelRatio(dpr);
    return blurred;
}

// The blurred view of the backdrop under the piece. While anything moves, a piece is painted
// again with every frame of it (a sheet sliding over it, its own highlight, the page fading
// in under it) though its backdrop mostly stays as it was: the view is taken once and kept
// until the backdrop changes or everything comes to rest.
QImage frostedBackdrop(const QWidget* piece, QWidget* backdrop, const QRect& seen, qreal dpr)
{
    auto& taken = frostedBackdrops();
    if (!cachingEnabled())
        return renderFrosted(backdrop, seen, dpr);
    auto it = taken.find(piece);
    if (!AnimationActivity::shared().isAnyRunning()) {
        if (it != taken.end())
            it->blurred = QImage();
        return renderFrosted(backdrop, seen, dpr);
    }
    const quint64 generation = BackdropWatch::of(backdrop)->generation();
    const qreal opacity = ownOpacity(backdrop);
    if (it != taken.end() && !it->blurred.isNull() && it->backdrop == backdrop &&
        it->seen == seen && it->dpr == dpr && it->generation == generation &&
        it->backdropOpacity == opacity)
        return it->blurred;
    if (it == taken.end()) {
        it = taken.insert(piece, {});
        QObject::connect(piece, &QObject::destroyed, [piece] { frostedBackdrops().remove(piece); });
    }
    *it =
        FrostedBackdrop{const_cast<QWidget*>(piece),       backdrop, seen, dpr, opacity, generation,
                        renderFrosted(backdrop, seen, dpr)};
    return it->blurred;
}
} // namespace

void paintFrostedGlass(QPainter& p, const QWidget* piece, QWidget* backdrop,
                       const QPainterPath& shape)
{
    if (backdrop && piece->window() == backdrop->window() && backdrop->isVisible()) {
        const QRect area(piece->mapTo(piece->window(), QPoint()), piece->size());
        const QRect source(backdrop->mapFrom(backdrop->window(), area.topLeft()), area.size());
        const QRect seen = source.intersected(backdrop->rect());
        if (!seen.isEmpty()) {
            const QImage blurred =
                frostedBackdrop(piece, backdrop, seen, piece->devicePixelRatioF());
            p.save();
            p.setClipPath(shape, Qt::IntersectClip);
            p.drawImage(QPointF(seen.topLeft() - source.topLeft()), blurred);
            p.restore();
        }
    }
    paintLightMaterial(p, shape);
}

} // namespace zered::Glass
