#include "design/FadingText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zered {

FadingText::FadingText(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , font_(font)
    , color_(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fade_ = new Tween(
        1, [this](qreal) { update(); }, this);
}

void FadingText::setText(const QString& text, std::optional<Curve> curve)
{
    if (text == text_)
        return;
    previous_ = text_;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    if (curve) {
        fade_->setNow(0);
        fade_->animateTo(1, *curve);
    } else {
        fade_->setNow(1);
    }
}

QSize FadingText::sizeHint() const
{
    QFontMetricsF fm(font_);
    const qreal w = std::max(fm.horizontalAdvance(text_),
                             fade_->value() < 1 ? fm.horizontalAdvance(previous_) : 0.0);
    return {int(std::ceil(w)), int(std::ceil(fm.height()))};
}

int FadingText::ascent() const
{
    return int(std::ceil(QFontMetricsF(font_).ascent()));
}

void FadingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_);
    const qreal t = fade_->value();
    if (t < 1) {
        p.setOpacity(1 - t);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, previous_);
    }
    p.setOpacity(t);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
}

} // namespace zered
