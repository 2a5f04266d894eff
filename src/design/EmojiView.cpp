#include "design/EmojiView.h"

#include "design/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zered {

EmojiView::EmojiView(const QString& emoji, qreal size, QWidget* parent)
    : QWidget(parent)
    , emoji_(emoji)
    , size_(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(emoji);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EmojiView::setGreyscale(qreal amount)
{
    grey_ = std::clamp(amount, 0.0, 1.0);
    update();
}

QSize EmojiView::sizeHint() const
{
    QFontMetricsF fm(Fonts::colorEmoji(size_));
    return {int(std::ceil(std::max(fm.horizontalAdvance(emoji_), size_ * 1.2))),
            int(std::ceil(fm.height()))};
}

void EmojiView::render(qreal dpr)
{
    const QSize logical = sizeHint();
    colour_ = QImage(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    colour_.setDevicePixelRatio(dpr);
    colour_.fill(Qt::transparent);
    {
        QPainter p(&colour_);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(Fonts::colorEmoji(size_));
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(0, 0), logical), Qt::AlignCenter, emoji_);
    }
    grey_image_ = colour_.copy();
    for (int y = 0; y < grey_image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey_image_.scanLine(y));
        for (int x = 0; x < grey_image_.width(); ++x) {
            const QRgb c = line[x];
            const int l = (qRed(c) * 2126 + qGreen(c) * 7152 + qBlue(c) * 722) / 10000;
            line[x] = qRgba(l, l, l, qAlpha(c));
        }
    }
    renderedDpr_ = dpr;
}

void EmojiView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    if (renderedDpr_ != dpr)
        render(dpr);
    const QSizeF logical = QSizeF(colour_.size()) / dpr;
    const QPointF at((width() - logical.width()) / 2, (height() - logical.height()) / 2);
    p.drawImage(at, colour_);
    if (grey_ > 0) {
        p.setOpacity(grey_);
        p.drawImage(at, grey_image_);
    }
}

} // namespace zered
