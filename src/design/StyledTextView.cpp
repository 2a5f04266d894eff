#include "design/StyledTextView.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zered {

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The last line a limit allows: the rest of its paragraph as far as it fits, and an ellipsis
// whenever more follows (a later line included), never the following lines run into it.
QString elidedLastLine(const QString& rest, const QFontMetricsF& metrics, qreal width)
{
    const auto breakAt = std::find_if(rest.cbegin(), rest.cend(), isLineBreak);
    if (breakAt == rest.cend())
        return metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
    const QString withEllipsis = rest.left(breakAt - rest.cbegin()).simplified() + QChar(0x2026);
    if (metrics.horizontalAdvance(withEllipsis) <= width)
        return withEllipsis;
    return metrics.elidedText(withEllipsis, Qt::ElideRight, width);
}

// A line holds fewer characters than this at any width a view is given; a text shown on a
// few lines is laid out and measured from its start only, so a long prompt behind a three-line
// excerpt costs what its excerpt does.
constexpr int kCharactersPerLine = 1024;

} // namespace

StyledTextView::StyledTextView(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StyledTextView::setRuns(const QList<StyledRun>& runs)
{
    runs_ = runs;
    text_.clear();
    for (const StyledRun& run : runs_)
        text_ += run.text;
    setAccessibleName(text_);
    changed();
}

void StyledTextView::setPlainText(const QString& text)
{
    setRuns({StyledRun{text, StyledRun::Style::Plain}});
}

void StyledTextView::setTextFont(const QFont& font)
{
    font_ = font;
    changed();
}

void StyledTextView::setTextColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    laid_.width = -1;
    update();
}

void StyledTextView::setStrikeOut(bool strikeOut)
{
    if (strikeOut_ == strikeOut)
        return;
    strikeOut_ = strikeOut;
    laid_.width = -1;
    update();
}

void StyledTextView::setLineSpacing(qreal spacing)
{
    lineSpacing_ = spacing;
    changed();
}

void StyledTextView::setMaximumLines(int lines)
{
    maximumLines_ = lines;
    changed();
}

void StyledTextView::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    changed();
}

void StyledTextView::changed()
{
    laid_.width = -1;
    heights_.clear();
    hint_ = QSize();
    updateGeometry();
    update();
}

const StyledTextView::Laid& StyledTextView::laidOut(int width) const
{
    width = std::max(width, 1);
    if (laid_.width != width || !laid_.layout)
        laid_ = layOut(width);
    return laid_;
}

struct StyledTextView::Look
{
    QFont font;
    QColor color;
    bool strikeOut = false;
    qreal lineSpacing = 0;
    int maximumLines = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

StyledTextView::Laid StyledTextView::layOut(int width) const
{
    return layOut(text_, runs_,
                  Look{font_, color_, strikeOut_, lineSpacing_, maximumLines_, alignment_}, width);
}

int StyledTextView::heightFor(const QList<StyledRun>& runs, const QFont& font, qreal lineSpacing,
                              int width)
{
    QString text;
    for (const StyledRun& run : runs)
        text += run.text;
    return int(
        std::ceil(layOut(text, runs, Look{font, Qt::black, false, lineSpacing, 0, Qt::AlignLeft},
                         std::max(width, 1))
                      .height));
}

StyledTextView::Laid StyledTextView::layOut(const QString& text, const QList<StyledRun>& runs,
                                            const Look& look, int width)
{
    Laid laid;
    laid.width = width;
    const QString shown =
        look.maximumLines > 0 ? text.left(qsizetype(look.maximumLines) * kCharactersPerLine) : text;
    laid.layout = std::make_unique<QTextLayout>(shown, look.font);
    QTextOption option(look.alignment & Qt::AlignHorizontal_Mask);
    // Long words break anywhere rather than run out of the block.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);

    // One range for each change of style, not for each run: runs of one style side by side (a
    // line of many short bold runs) would otherwise each cost the layout a range of its own.
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    std::optional<StyledRun::Style> lastStyle;
    for (const StyledRun& run : runs) {
        if (start >= shown.size())
            break;
        const int from = start;
        const int length = int(std::min(run.text.size(), shown.size() - from));
        start += int(run.text.size());
        if (lastStyle == run.style) {
            formats.last().length += length;
            continue;
        }
        lastStyle = run.style;
        QTextCharFormat format;
        format.setForeground(look.color);
        format.setFontStrikeOut(look.strikeOut);
        if (run.style == StyledRun::Style::Bold)
            format.setFontWeight(QFont::Bold);
        else if (run.style == StyledRun::Style::Italic)
            format.setFontItalic(true);
        formats.append({from, length, format});
    }
    laid.layout->setFormats(formats);

    laid.layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (laid.lines > 0)
            y += look.lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++laid.lines;
        if (look.maximumLines > 0 && laid.lines == look.maximumLines) {
            laid.elided = line.textStart() + line.textLength() < text.size();
            break;
        }
    }
    laid.layout->endLayout();
    laid.height = y;
    return laid;
}

int StyledTextView::lineCount(int width) const
{
    return laidOut(width).lines;
}

int StyledTextView::heightForWidth(int width) const
{
    // Layouts ask for the height at several widths in a pass (the scroll area's with and without
    // its bar, the column's own): each width is laid out once, and the layout at the shown width
    // stays for the paint. Laying the text out again at every question made each pass over a
    // long note cost as much as building it.
    width = std::max(width, 1);
    if (laid_.width == width && laid_.layout)
        return int(std::ceil(laid_.height));
    if (const auto it = heights_.constFind(width); it != heights_.cend())
        return *it;
    Laid laid = layOut(width);
    const int height = int(std::ceil(laid.height));
    rememberHeight(width, height);
    // The last width a pass asks for is the one it gives, as a rule: kept for the paint, unless
    // the layout kept is the one the view is shown at. Each layout shapes the text anew.
    if (!laid_.layout || laid_.width != std::max(this->width(), 1))
        laid_ = std::move(laid);
    return height;
}

void StyledTextView::rememberHeight(int width, int height) const
{
    if (heights_.size() >= 8)
        heights_.clear();
    heights_.insert(width, height);
}

QSize StyledTextView::sizeHint() const
{
    // Kept until the text or its look changes, and laid out apart from the text as shown: asked
    // on every layout pass, measuring a long text each time and replacing the layout at the
    // shown width made the next paint or pass lay the whole text out again.
    if (hint_.isValid())
        return hint_;
    // The text's width on one line (as far as the line limit allows, that is the ideal width);
    // the layout narrows it and asks for the height at the width it gives.
    const QFontMetricsF metrics(font_);
    QFont bold = font_;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF boldMetrics(bold);
    qreal width = 0;
    qsizetype left =
        maximumLines_ > 0 ? qsizetype(maximumLines_) * kCharactersPerLine : text_.size();
    for (const StyledRun& run : runs_) {
        if (left <= 0)
            break;
        width += (run.style == StyledRun::Style::Bold ? boldMetrics : metrics)
                     .horizontalAdvance(run.text.left(left));
        left -= run.text.size();
    }
    const int w = std::max(1, int(std::ceil(width)) + 1);
    hint_ = QSize(w, int(std::ceil(layOut(w).height)));
    // The layout asks for the height at the hinted width next.
    rememberHeight(w, hint_.height());
    return hint_;
}

QSize StyledTextView::minimumSizeHint() const
{
    // Any width will do: the height follows from heightForWidth.
    return {0, 0};
}

void StyledTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Laid& laid = laidOut(width());
    const int drawn = laid.elided ? laid.lines - 1 : laid.lines;
    for (int i = 0; i < drawn; ++i)
        laid.layout->lineAt(i).draw(&painter, QPointF(0, 0));
    if (laid.elided) {
        const QTextLine last = laid.layout->lineAt(laid.lines - 1);
        QFont font = font_;
        font.setStrikeOut(strikeOut_);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color_);
        painter.drawText(
            QPointF(0, last.y() + last.ascent()),
            elidedLastLine(text_.mid(last.textStart(), 2 * kCharactersPerLine), metrics, width()));
    }
}

} // namespace zered
