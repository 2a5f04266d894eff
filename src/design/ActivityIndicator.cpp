#include "design/ActivityIndicator.h"

#include <QPainter>
#include <cmath>

namespace zered {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80; // one turn a little under a second
} // namespace

ActivityIndicator::ActivityIndicator(qreal diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void ActivityIndicator::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize ActivityIndicator::sizeHint() const
{
    const int side = int(std::ceil(diameter_));
    return {side, side};
}

void ActivityIndicator::showEvent(QShowEvent*)
{
    timer_.start();
}

void ActivityIndicator::hideEvent(QHideEvent*)
{
    timer_.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = diameter_ / 2;
    const qreal inner = outer * 0.5;
    const qreal thickness = std::max(1.5, diameter_ * 0.09);
    QPen pen(color_, thickness, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is opaque; the ones behind it fade to a quarter.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor c = color_;
        c.setAlphaF(color_.alphaF() * (1.0 - 0.75 * age / (kSpokes - 1)));
        pen.setColor(c);
        p.setPen(pen);
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        const qreal cap = thickness / 2;
        p.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                   QPointF(std::cos(angle) * (outer - cap), std::sin(angle) * (outer - cap)));
    }
}

} // namespace zered
