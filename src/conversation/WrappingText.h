#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTextLayout;

namespace zered {

// Plain text that wraps at word boundaries and, for a word longer than its line, anywhere: a long
// key name or reason stays inside its column instead of widening it. Height follows width.
class WrappingText : public QWidget
{
    Q_OBJECT
public:
    WrappingText(const QFont& font, const QColor& color, Qt::Alignment alignment,
                 QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Lines the text takes at the widget's width.
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Its natural one-line width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width` (wrapping or only at line breaks); returns the height it takes.
    qreal layOut(QTextLayout& layout, qreal width, bool wrap = true) const;

    QString text_;
    QColor color_;
    Qt::Alignment alignment_;
};

} // namespace zered
