#include "conversation/WrappingText.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zered {

WrappingText::WrappingText(const QFont& font, const QColor& color, Qt::Alignment alignment,
                           QWidget* parent)
    : QWidget(parent)
    , color_(color)
    , alignment_(alignment)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

qreal WrappingText::layOut(QTextLayout& layout, qreal width, bool wrap) const
{
    QString shown = text_;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment_ & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappingText::heightForWidth(int width) const
{
    if (text_.isEmpty())
        return int(std::ceil(QFontMetricsF(font()).height()));
    QTextLayout layout;
    return int(std::ceil(layOut(layout, std::max(1, width))));
}

int WrappingText::lineCount() const
{
    QTextLayout layout;
    layOut(layout, std::max(1, width()));
    return layout.lineCount();
}

QSize WrappingText::sizeHint() const
{
    // Measured by the same layout that draws: font metrics round differently, and a hint a hair
    // too narrow would wrap the last letter onto a line of its own.
    QTextLayout layout;
    layOut(layout, 100000, false);
    const int width = int(std::ceil(layout.maximumWidth()));
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.maxWidth())), int(std::ceil(metrics.height()))};
}

void WrappingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color_);
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&p, QPointF(0, 0));
}

} // namespace zered
