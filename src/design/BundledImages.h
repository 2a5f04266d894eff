#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>

class QPainter;

namespace zered {

// Large bundled pictures that a screen needs the moment it is built (the sign-in screen's
// backdrop): decoded on a worker thread ahead of time, while an earlier screen shows, so that
// building the screen does not hold the window while a picture is decoded.
namespace BundledImages {

// The brand backdrop behind the sign-in screen and the onboarding's welcome page.
QString brandBackdropPath();

// The picture at `path`, decoded now and held by nobody else: QPixmap(path) would also keep it
// in the application's pixmap cache for as long as the process runs.
QPixmap load(const QString& path);
// Starts decoding the picture at `path` (a resource path) on a worker thread; once per path.
void prefetch(const QString& path);
// The picture: the prefetched one (waiting for the worker if it is not done yet), otherwise
// decoded now.
QPixmap pixmap(const QString& path);
// Starts making, on a worker thread, the picture at `path` as `filling` makes it for `size` at
// `devicePixelRatio`: a screen about to be shown at that size takes it rather than decoding and
// scaling the full picture itself.
void prefetchFilling(const QString& path, QSize size, qreal devicePixelRatio);
// The picture made ahead for exactly that size (waiting for the worker if it is not done yet),
// handed over once, as `compact` keeps it; a null image when none was asked for at that size.
QImage takeFilling(const QString& path, QSize size, qreal devicePixelRatio);
// Stops keeping the picture at `path` (decoded or being decoded): a screen that has made its own
// at the size it shows no longer needs the full one. Those who hold a copy keep theirs.
void release(const QString& path);
// Whether the picture at `path` is kept here or being decoded.
bool isKept(const QString& path);
// `picture` scaled to cover `size` (logical pixels at `devicePixelRatio`) and cropped to it,
// centred: a backdrop. Smooth scaling of a large picture costs more than a frame, so a screen
// keeps the result for its size rather than scaling in every paint.
QPixmap filling(const QPixmap& picture, QSize size, qreal devicePixelRatio);
// `picture` in the least room that draws the same pixels: three bytes a pixel when every pixel
// is opaque, as it is, four otherwise.
QImage compact(const QImage& picture);

} // namespace BundledImages

// A bundled picture held at the size it fills on screen (as BundledImages::filling makes it):
// the one made ahead on a worker for that size when there is one, otherwise scaled from the full
// picture, which is kept a second (dragging the window's edge scales from the picture in hand
// rather than decoding it again at each step) and then let go, here and in BundledImages.
class FittedPicture : public QObject
{
public:
    explicit FittedPicture(QString path, QObject* parent = nullptr);

    // Draws the picture filling `size` at `devicePixelRatio` with its top left corner at the
    // painter's origin; the picture is made again only when the size or ratio changes.
    void paint(QPainter& painter, QSize size, qreal devicePixelRatio);

private:
    QString path_;
    // Kept as `compact` makes it: an opaque backdrop the size of the window is a large part of
    // what a screen at rest holds.
    QImage fitted_;
    QPixmap full_;
    QTimer dropFull_;
};

} // namespace zered
