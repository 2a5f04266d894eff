#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QColor;
class QPainter;
class QPointF;

namespace zered {

// Plain text wrapped to a width, at most `maximumLines` lines (0: no limit), the last one ending
// in an ellipsis when text is left over. Line breaks in the text start new lines. Only as much of
// the text as the lines can hold is laid out, so a 20 KB text costs what a short one does. For
// painted pieces (cards in an item view) that cannot be widgets.
class TextBlock
{
public:
    TextBlock() = default;
    TextBlock(const QString& text, const QFont& font, qreal width, int maximumLines = 0);

    // The height the lines take: the font's line spacing per line (none for an empty text).
    qreal height() const { return height_; }
    int lineCount() const { return int(lines_.size()); }
    bool isElided() const { return elided_; }
    // The lines as drawn (the last one with its ellipsis when elided).
    const QList<QString>& lines() const { return lines_; }

    // Draws the lines from the top-left corner, leading-aligned.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;

    // Only the height, without preparing the drawn lines.
    static qreal measure(const QString& text, const QFont& font, qreal width, int maximumLines = 0);

private:
    void layOut(const QString& text, qreal width, int maximumLines, bool keepLines);

    QFont font_;
    QList<QString> lines_;
    qreal lineSpacing_ = 0;
    qreal height_ = 0;
    bool elided_ = false;
};

} // namespace zered
