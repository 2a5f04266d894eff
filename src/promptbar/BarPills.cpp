#include "promptbar/BarPills.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "promptbar/BarColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>

namespace zered {

namespace {
const Shadow& tooltipShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.35 * 255)), 10, QPointF(0, 3)};
    return s;
}

double uniform(double low, double high)
{
    return low + QRandomGenerator::global()->generateDouble() * (high - low);
}
} // namespace

FloatingTooltip::FloatingTooltip(const QString& label, const std::optional<QString>& shortcut,
                                 QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 8, 13, 8);
    row->setSpacing(6);
    row->setSizeConstraint(QLayout::SetFixedSize);
    label_ = Labels::text(label, Fonts::instrumentSans(12, QFont::Medium), Qt::white, this);
    label_->setObjectName(QStringLiteral("tooltipLabel"));
    row->addWidget(label_);
    badge_ = Labels::text(QString(), Fonts::instrumentSans(11, QFont::DemiBold), Color::zeredPink(),
                          this);
    badge_->setObjectName(QStringLiteral("tooltipShortcut"));
    badge_->setContentsMargins(6, 2, 6, 2);
    row->addWidget(badge_);
    setContent(label, shortcut);
}

void FloatingTooltip::setContent(const QString& label, const std::optional<QString>& shortcut)
{
    label_->setText(label);
    badge_->setText(shortcut.value_or(QString()));
    badge_->setVisible(shortcut.has_value());
    setAccessibleName(label);
    adjustSize();
    update();
}

QString FloatingTooltip::label() const
{
    return label_->text();
}

QRectF FloatingTooltip::capsuleRect() const
{
    return QRectF(rect());
}

QPainterPath FloatingTooltip::shadowShape() const
{
    return Glass::capsule(capsuleRect());
}

Shadow FloatingTooltip::castShadow() const
{
    return tooltipShadow();
}

std::optional<QString> FloatingTooltip::shortcut() const
{
    if (badge_->isHidden())
        return std::nullopt;
    return badge_->text();
}

void FloatingTooltip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = shadowShape();
    Glass::fillOutline(p, capsule, Color::zeredInk());
    Glass::paintInnerBorder(p, capsule, BarColors::pink22());
    if (badge_->isVisible()) {
        const QPainterPath badge = Glass::roundedRect(QRectF(badge_->geometry()), 5);
        p.fillPath(badge, Color::withOpacity(Color::zeredPink(), 0.14));
        Glass::paintInnerBorder(p, badge, Color::withOpacity(Color::zeredPink(), 0.25));
    }
}

// ---------------------------------------------------------------------------------------------

WaveformPillView::WaveformPillView(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    ticker_.setInterval(tickMs);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &WaveformPillView::tick);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    reseed();
}

QColor WaveformPillView::barColor(int index)
{
    const double t = index / 13.0;
    return QColor::fromRgbF(float(0.337 + 0.585 * t), float(0.494 - 0.125 * t),
                            float(0.988 - 0.619 * t), 1.0f);
}

void WaveformPillView::reseed()
{
    bars_.clear();
    for (int i = 0; i < barCount; ++i)
        bars_.append(uniform(0.1, 0.9));
    previous_ = bars_;
    sinceTick_.restart();
}

void WaveformPillView::tick()
{
    // A new level starts from the height drawn now, so the bars move without jumps.
    const double t = std::clamp(sinceTick_.elapsed() / double(tickMs), 0.0, 1.0);
    const double eased = Motion::easeInOut(t);
    for (int i = 0; i < barCount; ++i) {
        previous_[i] = previous_.at(i) + (bars_.at(i) - previous_.at(i)) * eased;
        bars_[i] = uniform(0.1, 1.0);
    }
    sinceTick_.restart();
    update();
}

void WaveformPillView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    reseed();
    ticker_.start();
    frame_.start();
}

void WaveformPillView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    ticker_.stop();
    frame_.stop();
}

void WaveformPillView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = std::clamp(sinceTick_.elapsed() / double(tickMs), 0.0, 1.0);
    const double eased = Motion::easeInOut(t);
    const double total = barCount * 3 + (barCount - 1) * 3;
    double x = (width() - total) / 2.0;
    for (int i = 0; i < barCount; ++i) {
        const double level = previous_.at(i) + (bars_.at(i) - previous_.at(i)) * eased;
        const double h = barHeight(level);
        const QRectF bar(x, (height() - h) / 2.0, 3, h);
        p.fillPath(Glass::roundedRect(bar, 2), barColor(i));
        x += 6;
    }
}

} // namespace zered
