#include "design/TextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zered {

TextView::TextView(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color)
{
    setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    changed();
}

void TextView::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    changed();
}

void TextView::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TextView::setTextFont(const QFont& font)
{
    font_ = font;
    changed();
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TextView::setWrap(bool wrap)
{
    wrap_ = wrap;
    changed();
}

void TextView::setMaxLines(int lines)
{
    maxLines_ = lines;
    changed();
}

void TextView::setMinimumScale(qreal scale)
{
    minimumScale_ = scale;
    changed();
}

void TextView::setStrike(const QColor& color)
{
    strike_ = color;
    update();
}

void TextView::changed()
{
    QSizePolicy policy(QSizePolicy::Preferred, wrap_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap_);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int TextView::lineHeight(const QFont& font) const
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

TextView::Laid TextView::layoutFor(int width) const
{
    Laid laid{{}, font_};
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    if (!wrap_) {
        QFontMetricsF fm(laid.font);
        qreal natural = 0;
        for (const QString& p : paragraphs)
            natural = std::max(natural, fm.horizontalAdvance(p));
        if (width > 0 && natural > width && minimumScale_ < 1.0) {
            const qreal scale = std::max(minimumScale_, width / natural);
            laid.font.setPixelSize(std::max(1, int(std::floor(font_.pixelSize() * scale))));
        }
        QFontMetricsF scaled(laid.font);
        for (const QString& p : paragraphs)
            laid.lines << (width > 0 ? scaled.elidedText(p, Qt::ElideRight, width) : p);
    } else {
        for (const QString& p : paragraphs) {
            if (p.isEmpty() || width <= 0) {
                laid.lines << p;
                continue;
            }
            QTextLayout layout(p, laid.font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                laid.lines << p.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
        }
    }
    if (maxLines_ > 0 && laid.lines.size() > maxLines_) {
        QStringList rest = laid.lines.mid(maxLines_ - 1);
        laid.lines = laid.lines.mid(0, maxLines_ - 1);
        QString last;
        for (const QString& piece : rest)
            last += piece.endsWith(QLatin1Char(' ')) || last.isEmpty() ? piece : QLatin1Char(' ') + piece;
        QFontMetricsF fm(laid.font);
        // Force the ellipsis: the cut text may fit the width but more of it follows.
        QString elided = fm.elidedText(last, Qt::ElideRight, width > 0 ? width : 1e6);
        if (elided == last)
            elided = fm.elidedText(last + QStringLiteral("\u2026\u2026\u2026"), Qt::ElideRight,
                                   fm.horizontalAdvance(last));
        laid.lines << elided;
    }
    return laid;
}

int TextView::lineCount(int width) const
{
    return int(layoutFor(width).lines.size());
}

QSize TextView::sizeHint() const
{
    QFontMetricsF fm(font_);
    qreal natural = 0;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (const QString& p : paragraphs)
        natural = std::max(natural, fm.horizontalAdvance(p));
    int lines = int(paragraphs.size());
    if (maxLines_ > 0)
        lines = std::min(lines, maxLines_);
    return {int(std::ceil(natural)), lines * lineHeight(font_)};
}

QSize TextView::minimumSizeHint() const
{
    const QSize natural = sizeHint();
    if (wrap_) {
        QFontMetricsF fm(font_);
        qreal longestWord = 0;
        for (const QString& word : text_.split(QRegularExpression(QStringLiteral("\\s+"))))
            longestWord = std::max(longestWord, fm.horizontalAdvance(word));
        // The height follows the width the layout gives (height for width); one line is the least.
        return {std::min(natural.width(), int(std::ceil(longestWord))), lineHeight(font_)};
    }
    if (maxLines_ > 0 || minimumScale_ < 1.0)
        return {std::min(natural.width(), QFontMetrics(font_).horizontalAdvance(QStringLiteral("W\u2026"))),
                natural.height()};
    return natural;
}

int TextView::heightForWidth(int width) const
{
    return int(layoutFor(width).lines.size()) * lineHeight(font_);
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Laid laid = layoutFor(width());
    p.setFont(laid.font);
    p.setPen(color_);
    const int lh = lineHeight(laid.font);
    const int total = int(laid.lines.size()) * lh;
    int y = 0;
    if (alignment_ & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (alignment_ & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment h = alignment_ & Qt::AlignHorizontal_Mask;
    QFontMetricsF fm(laid.font);
    for (const QString& line : laid.lines) {
        const QString shown = wrap_ ? line.trimmed() : line;
        const QRectF rect(0, y, width(), lh);
        p.drawText(rect, int(h | Qt::AlignVCenter), shown);
        if (strike_.isValid()) {
            const qreal w = fm.horizontalAdvance(shown);
            qreal x = 0;
            if (h & Qt::AlignHCenter)
                x = (width() - w) / 2;
            else if (h & Qt::AlignRight)
                x = width() - w;
            p.fillRect(QRectF(x, rect.center().y(), w, 1), strike_);
        }
        y += lh;
    }
}

} // namespace zered
