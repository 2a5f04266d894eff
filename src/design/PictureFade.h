#pragma once

#include <QGraphicsOpacityEffect>
#include <QPixmap>
#include <QPoint>

#include <functional>

class QWidget;

namespace zered {

// A fade of a whole widget (a screen, a page) that draws the widget once into a picture, at the
// first frame it shows in, and shows that picture at the fade's strength on every later frame
// instead of drawing the widget again. A widget whose pieces change meanwhile (a list arriving,
// a piece shown, moved or resized) is drawn again at its next frame; one that only repaints (a
// spinner turning) stands still until the fade is over, so it suits what does not animate by
// itself. At full strength the widget is drawn directly.
class PictureFade : public QGraphicsOpacityEffect
{
public:
    // `pictureTaken` runs once, when the first picture is made, so a fade can go on from there
    // rather than jump by the time the picture took.
    explicit PictureFade(QWidget* widget, std::function<void()> pictureTaken = {});

    // How many times the widget has been drawn into a picture.
    int picturesTaken() const { return picturesTaken_; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropPicture();

    QWidget* widget_;
    std::function<void()> pictureTaken_;
    QPixmap picture_;
    QPoint origin_;
    int picturesTaken_ = 0;
};

} // namespace zered
