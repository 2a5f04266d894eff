#include "design/ActivitySpinner.h"

#include <QPainter>

#include <cmath>

namespace zered {

namespace {
constexpr int spokes = 8;
}

ActivitySpinner::ActivitySpinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(1000 / spokes);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % spokes;
        update();
    });
}

void ActivitySpinner::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ActivitySpinner::showEvent(QShowEvent*)
{
    timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent*)
{
    timer_.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen(color_);
    pen.setWidthF(qMax(1.5, d * 0.11));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the phase is the brightest; the ones behind it fade out.
        const int age = (phase_ - i + spokes) % spokes;
        QColor c = color_;
        c.setAlphaF(color_.alphaF() * float(1.0 - 0.8 * age / (spokes - 1.0)));
        pen.setColor(c);
        p.setPen(pen);
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(dir * d * 0.25, dir * d * 0.45);
    }
}

} // namespace zered
