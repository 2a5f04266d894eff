#include "design/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace zered {

namespace {

constexpr qsizetype firstChunk = 256;
const QChar ellipsis(0x2026);

// QTextLayout breaks lines only at the Unicode line separator.
QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QString withoutTrailingBreak(QString line)
{
    while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
        line.chop(1);
    return line;
}

} // namespace

TextBlock::TextBlock(const QString& text, const QFont& font, qreal width, int maximumLines)
    : font_(font)
{
    layOut(text, width, maximumLines, true);
}

qreal TextBlock::measure(const QString& text, const QFont& font, qreal width, int maximumLines)
{
    TextBlock block;
    block.font_ = font;
    block.layOut(text, width, maximumLines, false);
    return block.height_;
}

void TextBlock::layOut(const QString& text, qreal width, int maximumLines, bool keepLines)
{
    const QFontMetricsF metrics(font_);
    lineSpacing_ = metrics.lineSpacing();
    if (text.isEmpty())
        return;

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype chunkSize = maximumLines > 0 ? std::min(firstChunk, text.size()) : text.size();
    for (;;) {
        // A chunk that ends past the last shown line breaks those lines as the whole text would:
        // each of them ended where its next word did not fit, and that word did not fit either.
        const QString chunk = withLineSeparators(text.left(chunkSize));
        QTextLayout layout(chunk, font_);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        QList<QPair<int, int>> spans;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            spans.append({line.textStart(), line.textLength()});
            if (maximumLines > 0 && spans.size() > maximumLines)
                break;
        }
        layout.endLayout();

        const bool overflows = maximumLines > 0 && spans.size() > maximumLines;
        if (!overflows && chunkSize < text.size()) {
            chunkSize = std::min(text.size(), chunkSize * 4);
            continue;
        }
        if (overflows)
            spans.resize(maximumLines);
        elided_ = overflows;
        height_ = lineSpacing_ * qreal(spans.size());
        if (!keepLines)
            return;
        lines_.clear();
        for (const auto& [start, length] : spans)
            lines_.append(withoutTrailingBreak(chunk.mid(start, length)));
        if (overflows) {
            // The rest of the last line's paragraph, elided to the width; a paragraph that ended
            // on that line still gets the ellipsis, since text follows.
            const int start = spans.constLast().first;
            qsizetype end = chunk.indexOf(QChar::LineSeparator, start);
            if (end < 0)
                end = chunk.size();
            const QString rest = withoutTrailingBreak(chunk.mid(start, end - start));
            QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (shown == rest) {
                shown = rest + ellipsis;
                if (metrics.horizontalAdvance(shown) > width)
                    shown = metrics.elidedText(rest + ellipsis + ellipsis, Qt::ElideRight, width);
            }
            lines_.last() = shown;
        }
        return;
    }
}

void TextBlock::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const
{
    if (lines_.isEmpty())
        return;
    painter.save();
    painter.setFont(font_);
    painter.setPen(color);
    const qreal ascent = QFontMetricsF(font_).ascent();
    qreal y = topLeft.y();
    for (const QString& line : lines_) {
        painter.drawText(QPointF(topLeft.x(), y + ascent), line);
        y += lineSpacing_;
    }
    painter.restore();
}

} // namespace zered
