#include "design/TextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

// Past the limit, the lines from the last shown one on run on into it, cut with an ellipsis that
// shows even where the joined text happens to fit: more of it follows.
void runOnIntoLastLine(QStringList& lines, int maximumLines, const QFont& font, qreal width)
{
    if (maximumLines <= 0 || lines.size() <= maximumLines)
        return;
    const QStringList rest = lines.mid(maximumLines - 1);
    lines = lines.mid(0, maximumLines - 1);
    QString last;
    for (const QString& piece : rest)
        last +=
            piece.endsWith(QLatin1Char(' ')) || last.isEmpty() ? piece : QLatin1Char(' ') + piece;
    const QFontMetricsF fm(font);
    QString elided = fm.elidedText(last, Qt::ElideRight, width > 0 ? width : 1e6);
    if (elided == last)
        elided =
            fm.elidedText(last + QString(3, ellipsis), Qt::ElideRight, fm.horizontalAdvance(last));
    lines << elided;
}

} // namespace

TextView::Lines::Lines(const QString& text, const QFont& font, qreal width, int maximumLines,
                       LineRule rule)
    : font_(font)
    , rule_(rule)
{
    layOut(text, width, maximumLines, true);
}

qreal TextView::Lines::measure(const QString& text, const QFont& font, qreal width,
                               int maximumLines, LineRule rule)
{
    Lines block;
    block.font_ = font;
    block.rule_ = rule;
    block.layOut(text, width, maximumLines, false);
    return block.height_;
}

void TextView::Lines::layOut(const QString& text, qreal width, int maximumLines, bool keepLines)
{
    const QFontMetricsF metrics(font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (rule_ == LineRule::wholePixelRows) {
        lineSpacing_ = std::ceil(metrics.lineSpacing());
        // Every line is laid out: the ones past the limit run on into the last shown one.
        for (const QString& p : text.split(QLatin1Char('\n'))) {
            if (p.isEmpty() || width <= 0) {
                lines_ << p;
                continue;
            }
            QTextLayout layout(p, font_);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines_ << p.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
        }
        elided_ = maximumLines > 0 && lines_.size() > maximumLines;
        runOnIntoLastLine(lines_, maximumLines, font_, width);
        for (QString& line : lines_)
            line = withoutTrailingBreak(line);
        height_ = lineSpacing_ * qreal(lines_.size());
        if (!keepLines)
            lines_.clear();
        return;
    }

    lineSpacing_ = metrics.lineSpacing();
    if (text.isEmpty())
        return;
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

void TextView::Lines::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const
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

TextView::TextView(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(font)
    , color_(color)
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
    if (wrap_)
        return {Lines(text_, font_, width, maxLines_, LineRule::wholePixelRows).lines(), font_};
    Laid laid{{}, font_};
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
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
    runOnIntoLastLine(laid.lines, maxLines_, laid.font, width);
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
        return {std::min(natural.width(),
                         QFontMetrics(font_).horizontalAdvance(QStringLiteral("W\u2026"))),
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
