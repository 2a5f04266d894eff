#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace zered {

// Text in one font and colour. Lines break at "\n" and, with wrapping on, wherever the width
// asks; with a line limit the last shown line ends in an ellipsis; an unwrapped text too wide
// for its room shrinks down to its minimum scale and is then cut with an ellipsis.
class TextView : public QWidget
{
    Q_OBJECT
public:
    TextView(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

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
