#pragma once

#include <QImage>
#include <QWidget>

namespace zered {

// An emoji in colour at a size, and drawn a fraction of the way to grey (the hovered branch
// card's half-grey emoji).
class EmojiView : public QWidget
{
    Q_OBJECT
public:
    EmojiView(const QString& emoji, qreal size, QWidget* parent = nullptr);
    QString emoji() const { return emoji_; }
    void setGreyscale(qreal amount);
    qreal greyscale() const { return grey_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render(qreal dpr);

    QString emoji_;
    qreal size_;
    qreal grey_ = 0;
    qreal renderedDpr_ = 0;
    QImage colour_;
    QImage grey_image_;
};

} // namespace zered
