#pragma once

#include "design/StyledRun.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace zered {

// A block of text drawn as runs (plain, bold, italic) that wraps to its width, with a fixed gap
// between lines and, when asked, a limit on the number of lines (the last one then ends in an
// ellipsis). Its text is always shown as text: nothing in it is read as markup.
class StyledTextView : public QWidget
{
    Q_OBJECT
public:
    explicit StyledTextView(QWidget* parent = nullptr);

    void setRuns(const QList<StyledRun>& runs);
    void setPlainText(const QString& text);
    QString text() const { return text_; }
    QList<StyledRun> runs() const { return runs_; }

    void setTextFont(const QFont& font);
    QFont textFont() const { return font_; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return color_; }
    void setStrikeOut(bool strikeOut);
    bool strikeOut() const { return strikeOut_; }
    void setLineSpacing(qreal spacing);
    void setMaximumLines(int lines); // 0: no limit
    // Where each line sits within the width (left by default).
    void setAlignment(Qt::Alignment alignment);

    // Lines the text takes at a width (after the limit).
    int lineCount(int width) const;
    // The height a view with these runs, font and gap would take at a width, without one: a long
    // note measures the blocks it has not built.
    static int heightFor(const QList<StyledRun>& runs, const QFont& font, qreal lineSpacing,
                         int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Laid
    {
        std::unique_ptr<QTextLayout> layout;
        int width = -1;
        int lines = 0;
        qreal height = 0;
        bool elided = false; // the last line is drawn elided, not from the layout
    };
    struct Look;
    const Laid& laidOut(int width) const;
    Laid layOut(int width) const;
    static Laid layOut(const QString& text, const QList<StyledRun>& runs, const Look& look,
                       int width);
    void changed();
    void rememberHeight(int width, int height) const;

    QString text_;
    QList<StyledRun> runs_;
    QFont font_;
    QColor color_ = Qt::black;
    bool strikeOut_ = false;
    qreal lineSpacing_ = 0;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    mutable Laid laid_;
    mutable QHash<int, int> heights_; // heightForWidth's answers, by width
    mutable QSize hint_;
};

} // namespace zered
