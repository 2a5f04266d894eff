#include "onboarding/TutorialArrow.h"

#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Glass.h"
#include "design/PaintedView.h"
#include "design/Shadow.h"
#include "design/ShadowedEffect.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OnboardingStyle.h"

#include <QBoxLayout>
#include <QPainter>

namespace zered {

namespace {
QString chevron(TutorialArrow::Direction direction)
{
    switch (direction) {
    case TutorialArrow::Direction::up:
        return QStringLiteral("chevron.up");
    case TutorialArrow::Direction::down:
        return QStringLiteral("chevron.down");
    case TutorialArrow::Direction::left:
        return QStringLiteral("chevron.left");
    case TutorialArrow::Direction::right:
        return QStringLiteral("chevron.right");
    }
    return {};
}

QPointF unit(TutorialArrow::Direction direction)
{
    switch (direction) {
    case TutorialArrow::Direction::up:
        return {0, -1};
    case TutorialArrow::Direction::down:
        return {0, 1};
    case TutorialArrow::Direction::left:
        return {-1, 0};
    case TutorialArrow::Direction::right:
        return {1, 0};
    }
    return {};
}

constexpr qreal kSwing = 4;
} // namespace

TutorialArrow::TutorialArrow(const QString& label, Direction direction, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , direction_(direction)
{
    setObjectName(QStringLiteral("TutorialArrow"));
    setAccessibleName(QString(label).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setAttribute(Qt::WA_TransparentForMouseEvents);

    bubble_ = new PaintedView(
        [](QPainter& p, const QRectF& r) {
            const QPainterPath shape = Glass::roundedRect(r, 12);
            p.fillPath(shape, Qt::white);
            Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
        },
        this);
    auto* bubbleLayout = vbox(bubble_);
    bubbleLayout->setContentsMargins(16, 10, 16, 10);
    auto* text = new TextView(label, ob::sans(13, QFont::Medium), Color::charcoal(), bubble_);
    text->setAlignment(Qt::AlignHCenter);
    bubbleLayout->addWidget(text);
    ShadowedEffect::of(bubble_)->setShadow(
        Shadow{QColor(0, 0, 0, int(0.04 * 255)), 8, QPointF(0, 3)},
        [](const QRectF& r) { return Glass::roundedRect(r, 12); });

    // The chevron's box leaves room for its swing.
    const qreal box = Symbols::boxSize(12);
    const bool vertical = direction == Direction::up || direction == Direction::down;
    const QSize arrowSize =
        vertical ? QSize(int(box), int(box + kSwing)) : QSize(int(box + kSwing), int(box));
    arrow_ = new PaintedView(
        arrowSize,
        [this](QPainter& p, const QRectF& r) {
            const QPointF away = unit(direction_) * kSwing;
            // At rest the chevron sits at the end of its box nearest the bubble.
            const QPointF rest = r.center() - away / 2;
            Symbols::drawCentered(p, chevron(direction_),
                                  rest + away * (bounce_ ? bounce_->value() : 0.0), 12,
                                  Color::zeredPinkAlias(), QFont::DemiBold);
        },
        this);
    bounce_ = new Tween(
        0, [this](qreal) { arrow_->update(); }, this);

    QBoxLayout* layout = vertical ? vbox(this, 6) : hbox(this, 6);
    const Qt::Alignment centre = vertical ? Qt::AlignHCenter : Qt::AlignVCenter;
    if (direction == Direction::up || direction == Direction::left) {
        layout->addWidget(arrow_, 0, centre);
        layout->addWidget(bubble_, 0, centre);
    } else {
        layout->addWidget(bubble_, 0, centre);
        layout->addWidget(arrow_, 0, centre);
    }

    whileShown(
        this, [this] { bounce_->loop(0, 1, Curve::easeInOut(0.7), true); },
        [this] { bounce_->setNow(0); });
}

} // namespace zered
