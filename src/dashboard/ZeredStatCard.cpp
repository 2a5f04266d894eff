#include "dashboard/ZeredStatCard.h"

#include "dashboard/DashboardParts.h"
#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/Tween.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

using namespace DashboardParts;

namespace {

constexpr Spring hoverSpring{0.25, 0.8};
constexpr qreal arrowSize = 11;

} // namespace

ZeredStatCard::ZeredStatCard(const QString& label, const QString& value, const QString& icon,
                             const QColor& accentColor, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent)
    , accent_(accentColor)
    , onTap_(std::move(onTap))
    , hover_(new Tween(0, this))
{
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Space and Return tap a focused card, as they press a button; a screen reader presses it.
        Accessibility::setPressable(this, QAccessible::Button, [this] { onTap_(); });
    }
    connect(hover_, &Tween::changed, this, [this] {
        update();
        repaintShadow(this);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    auto* top = new QHBoxLayout;
    top->addWidget(Labels::symbol(icon, accent_, 18, Symbols::Weight::semibold, this,
                                  {.pixelRatio = 0, .clicks = Labels::Clicks::PassThrough}));
    top->addStretch(1);
    column->addLayout(top);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    value_ = Labels::text(value, Fonts::display(28, QFont::Black, -0.6), Color::zeredTextPrimary(),
                          this, Labels::Clicks::PassThrough);
    figures->addWidget(value_);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(6);
    legend->addWidget(dot(accent_, 6, this), 0, Qt::AlignVCenter);
    label_ = Labels::text(label, Fonts::instrumentSans(12, QFont::Medium),
                          Color::zeredTextSecondary(), this, Labels::Clicks::PassThrough);
    legend->addWidget(label_);
    legend->addStretch(1);
    figures->addLayout(legend);
    column->addLayout(figures);
    column->addStretch(1);
    // The card is read as its label and figure together, once: the labels in it say no more.
    Accessibility::setUnread(value_, true);
    Accessibility::setUnread(label_, true);
    nameAfterFigure();
}

void ZeredStatCard::setLabel(const QString& label)
{
    label_->setText(label);
    nameAfterFigure();
}

void ZeredStatCard::setValue(const QString& value)
{
    value_->setText(value);
    nameAfterFigure();
}

void ZeredStatCard::nameAfterFigure()
{
    setAccessibleName(label_->text() + QStringLiteral(": ") + value_->text());
}

QString ZeredStatCard::label() const
{
    return label_->text();
}

QString ZeredStatCard::value() const
{
    return value_->text();
}

qreal ZeredStatCard::hoverProgress() const
{
    return hover_->value();
}

void ZeredStatCard::setHovered(bool hovered)
{
    // A card without an action ignores the pointer.
    if (!onTap_ || hovered == hovered_)
        return;
    hovered_ = hovered;
    hover_->animateTo(hovered ? 1.0 : 0.0, Curve::springy(hoverSpring));
}

void ZeredStatCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ZeredStatCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ZeredStatCard::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void ZeredStatCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && onTap_)
        onTap_();
}

QPainterPath ZeredStatCard::shadowShape() const
{
    const qreal scale = 1.0 + 0.01 * hoverProgress();
    const QRectF r(rect());
    const QSizeF size = r.size() * scale;
    return Glass::roundedRect(
        QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), 16);
}

Shadow ZeredStatCard::castShadow() const
{
    const qreal t = std::clamp(hoverProgress(), 0.0, 1.0);
    return {Color::mix(Color::withOpacity(Qt::black, 0.04), Color::withOpacity(accent_, 0.18), t),
            12 + 6 * t, QPointF(0, 4)};
}

void ZeredStatCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shadowShape();
    p.fillPath(shape, Qt::white);
    const qreal t = std::clamp(hoverProgress(), 0.0, 1.0);
    Glass::paintInnerBorder(p, shape, Color::mix(Color::zeredLightGray(), accent_, t),
                            1.0 + 0.5 * t);
    if (!onTap_)
        return;
    const QColor arrow = Color::mix(Color::zeredGray(), Color::zeredTextPrimary(), t);
    const QPixmap glyph = Symbols::glyph(QStringLiteral("arrow.up.right"), arrow, arrowSize,
                                         Symbols::Weight::semibold, devicePixelRatioF());
    const qreal box = Symbols::boxSize(arrowSize);
    // On the symbol row: centred on the 18-point symbol's line.
    const qreal symbolBox = Symbols::boxSize(18);
    p.drawPixmap(QPointF(width() - 20 - box, 20 + (symbolBox - box) / 2), glyph);
}

} // namespace zered
