#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace zered {

// Text in one font and colour. Lines break at line breaks and, with wrapping on, wherever the
// width asks; with a line limit the last shown line ends in an ellipsis; an unwrapped text too
// wide for its room shrinks down to its minimum scale and is then cut with an ellipsis.
// Pieces painted without a widget of their own (cards in an item view) lay their text out with
// TextView::Lines, the same wrapping.
class TextView : public QWidget
{
    Q_OBJECT
public:
    // Where wrapped lines stand and how a text past the line limit ends.
    enum class LineRule {
        // The view's: each line takes the font's line spacing rounded up to whole pixels; the
        // text past the limit runs on into the last line, cut with an ellipsis.
        wholePixelRows,
        // Lines stand at the font's exact line spacing; the last line shows the rest of its own
        // paragraph, cut with an ellipsis. Only as much of the text as the lines can hold is laid
        // out, so a 20 KB text costs what a short one does.
        exactSpacing,
    };

    // Plain text wrapped to a width, at most `maximumLines` lines (0: no limit), the last one
    // ending in an ellipsis when text is left over.
    class Lines
    {
    public:
        Lines() = default;
        Lines(const QString& text, const QFont& font, qreal width, int maximumLines = 0,
              LineRule rule = LineRule::exactSpacing);

        // The height the lines take (none for an empty text with exact spacing).
        qreal height() const { return height_; }
        int lineCount() const { return int(lines_.size()); }
        bool isElided() const { return elided_; }
        // The lines as drawn, without the spaces they end with (the last one with its ellipsis
        // when elided).
        const QStringList& lines() const { return lines_; }

        // Draws the lines from the top-left corner, leading-aligned.
        void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;

        // Only the height, without preparing the drawn lines.
        static qreal measure(const QString& text, const QFont& font, qreal width,
                             int maximumLines = 0, LineRule rule = LineRule::exactSpacing);

    private:
        void layOut(const QString& text, qreal width, int maximumLines, bool keepLines);

        QFont font_;
        LineRule rule_ = LineRule::exactSpacing;
        QStringList lines_;
        qreal lineSpacing_ = 0;
        qreal height_ = 0;
        bool elided_ = false;
    };

    TextView(const QString& text, const QFont& font, const QColor& color,
             QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QFont textFont() const { return font_; }
    void setTextFont(const QFont& font);
    void setAlignment(Qt::Alignment alignment);
    void setWrap(bool wrap);
    void setMaxLines(int lines);
    void setMinimumScale(qreal scale);
    // A line struck through the text in this colour.
    void setStrike(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    // The lines the text takes at a width (after the line limit).
    int lineCount(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Laid
    {
        QStringList lines;
        QFont font;
    };
    Laid layoutFor(int width) const;
    int lineHeight(const QFont& font) const;
    void changed();

    QString text_;
    QFont font_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wrap_ = true;
    int maxLines_ = 0;
    qreal minimumScale_ = 1;
    QColor strike_;
};

} // namespace zered
