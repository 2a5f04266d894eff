#pragma once

#include <QFuture>
#include <QGraphicsOpacityEffect>
#include <QImage>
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

    // Readies the memory of the first picture on a worker, at the widget's present size, for a fade
    // that begins now: fresh memory costs its first touch, which would otherwise fall on the
    // frame that takes the picture. A picture taken again (the widget changed meanwhile) is drawn
    // into the memory of the one before. Let go when the fade ends or the widget is hidden; kept
    // while the effect waits at full strength for its fade to begin.
    void prepare();
    // Takes the first picture now, in a turn of its own before the fade begins, rather than in
    // the fade's first frame; kept until the fade shows it (or the widget changes meanwhile).
    void takePictureAhead();

    // A clear picture of `pixels` made on a worker: memory touched there rather than by the frame
    // that first draws into it.
    static QFuture<QImage> blankOnWorker(QSize pixels, qreal devicePixelRatio);

    // How many times the widget has been drawn into a picture.
    int picturesTaken() const { return picturesTaken_; }

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takePicture(qreal devicePixelRatio);
    QImage blankPicture(QSize pixels, qreal devicePixelRatio);
    // The picture no longer shows the widget: taken again at the next frame.
    void dropPicture();
    // The picture and the memory readied for it let go.
    void releasePicture();

    QWidget* widget_;
    std::function<void()> pictureTaken_;
    QFuture<QImage> prepared_;
    QImage picture_;
    QPoint origin_;
    int picturesTaken_ = 0;
    bool stale_ = false;
    bool reuse_ = false;
    bool ahead_ = false;
    bool drawingAhead_ = false;
};

} // namespace zered
