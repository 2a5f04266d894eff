#include "mainwindow/SidebarNavigationLink.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/Tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace zered {

namespace {
constexpr Spring kHoverSpring{0.2, 0.8};
// The page switch that makes an entry active moves with the main window's page spring.
constexpr Spring kActiveSpring{0.3, 0.8};
constexpr qreal kIconSize = 16;
constexpr int kSpacing = 12;
constexpr QMargins kPadding{12, 10, 12, 10};

QFont titleFont(bool highlighted)
{
    return Fonts::instrumentSans(14, highlighted ? QFont::DemiBold : QFont::Medium);
}
} // namespace

SidebarNavigationLink::SidebarNavigationLink(const QString& title, const QString& icon,
                                             bool isActive, std::function<void()> action,
                                             QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , isActive_(isActive)
    , action_(std::move(action))
    , hover_(new Tween(0, this))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    active_ = new Tween(isActive ? 1 : 0, this);
    connect(hover_, &Tween::changed, this, qOverload<>(&QWidget::update));
    connect(active_, &Tween::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void SidebarNavigationLink::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void SidebarNavigationLink::setActive(bool active)
{
    if (active == isActive_)
        return;
    isActive_ = active;
    active_->moveTo(active ? 1 : 0,
                    isVisible() ? std::optional<Spring>(kActiveSpring) : std::nullopt);
}

void SidebarNavigationLink::setHovered(bool hovered)
{
    if (hovered == isHovered_)
        return;
    isHovered_ = hovered;
    hover_->moveTo(hovered ? 1 : 0, kHoverSpring);
}

void SidebarNavigationLink::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void SidebarNavigationLink::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

double SidebarNavigationLink::emphasis() const
{
    return std::clamp(std::max(active_->value(), hover_->value()), 0.0, 1.0);
}

QColor SidebarNavigationLink::fillColor() const
{
    // Active takes precedence over hovered.
    const double active = std::clamp(active_->value(), 0.0, 1.0);
    const double hovered = std::clamp(hover_->value(), 0.0, 1.0);
    const double opacity = active * 0.08 + (1 - active) * hovered * 0.04;
    return Color::withOpacity(Color::zeredTextPrimary(), opacity);
}

QColor SidebarNavigationLink::foregroundColor() const
{
    return Color::mix(Color::zeredTextSecondary(), Color::charcoal(), emphasis());
}

QSize SidebarNavigationLink::sizeHint() const
{
    const QFontMetricsF metrics(titleFont(true));
    const qreal box = Symbols::boxSize(kIconSize);
    const qreal width = box + kSpacing + metrics.horizontalAdvance(text());
    const qreal height = std::max(box, metrics.height());
    return {int(std::ceil(width)) + kPadding.left() + kPadding.right(),
            int(std::ceil(height)) + kPadding.top() + kPadding.bottom()};
}

QSize SidebarNavigationLink::minimumSizeHint() const
{
    return {kPadding.left() + kPadding.right(), sizeHint().height()};
}

void SidebarNavigationLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Glass::roundedRect(QRectF(rect()), 12), fillColor());

    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(kPadding));
    const QColor color = foregroundColor();
    const qreal box = Symbols::boxSize(kIconSize);
    const QPixmap glyph =
        Symbols::glyph(icon_, color, kIconSize, Symbols::Weight::medium, devicePixelRatioF());
    p.drawPixmap(QPointF(content.left(), content.center().y() - box / 2), glyph);

    p.setFont(titleFont(emphasis() >= 0.5));
    p.setPen(color);
    const QRectF textRect(content.left() + box + kSpacing, content.top(),
                          content.width() - box - kSpacing, content.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace zered
