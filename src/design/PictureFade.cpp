#include "design/PictureFade.h"
#include "platform/Workers.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace zered {

namespace {
QImage blank(QSize pixels, qreal devicePixelRatio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}
} // namespace

PictureFade::PictureFade(QWidget* widget, std::function<void()> pictureTaken)
    : QGraphicsOpacityEffect(widget)
    , widget_(widget)
    , pictureTaken_(std::move(pictureTaken))
{}

void PictureFade::draw(QPainter* painter)
{
    // Taking a picture ahead, outside a paint, comes through here: the widget is drawn as itself.
    if (opacity() >= 1.0 || drawingAhead_) {
        // The picture of a fade that has ended goes; memory readied for one about to begin
        // stays, and so does a picture taken ahead of it.
        if (!picture_.isNull() && !ahead_ && !drawingAhead_)
            releasePicture();
        drawSource(painter);
        return;
    }
    if (opacity() <= 0.0)
        return;
    ahead_ = false;
    if (picture_.isNull() || stale_)
        takePicture(painter->device()->devicePixelRatio());
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->drawImage(origin_, picture_);
    painter->restore();
}

void PictureFade::takePicture(qreal devicePixelRatio)
{
    // As the effect's own picture of the source is made (the widget's rectangle, its children on
    // a clear ground), in memory readied ahead or given back by the picture before where it fits.
    const QRect bounds = widget_->rect();
    origin_ = bounds.topLeft();
    const QSize pixels = bounds.size() * devicePixelRatio;
    if (stale_ && picture_.size() == pixels && picture_.devicePixelRatio() == devicePixelRatio)
        picture_.fill(Qt::transparent);
    else
        picture_ = blankPicture(pixels, devicePixelRatio);
    stale_ = false;
    if (!picture_.isNull())
        widget_->render(&picture_, -origin_, QRegion(), QWidget::DrawChildren);
    ++picturesTaken_;
    // The pieces' own events tell when the picture no longer shows them: they arrive at the
    // pieces, which the widget's own filter would not see. Watched only while a picture is
    // held, so an effect left on a widget at rest costs the application's events nothing.
    if (!picture_.isNull())
        qApp->installEventFilter(this);
    if (pictureTaken_)
        std::exchange(pictureTaken_, {})();
}

void PictureFade::takePictureAhead()
{
    if (!isEnabled())
        return;
    {
        const QScopedValueRollback drawing(drawingAhead_, true);
        takePicture(widget_->devicePixelRatio());
    }
    ahead_ = !picture_.isNull();
}

void PictureFade::prepare()
{
    const qreal devicePixelRatio = widget_->devicePixelRatio();
    const QSize pixels = widget_->size() * devicePixelRatio;
    if (pixels.isEmpty())
        return;
    // Quick clicks ready one picture each: one still waiting for a worker is not made at all.
    prepared_.cancel();
    prepared_ = blankOnWorker(pixels, devicePixelRatio);
    reuse_ = true;
}

QFuture<QImage> PictureFade::blankOnWorker(QSize pixels, qreal devicePixelRatio)
{
    return QtConcurrent::run(
        Workers::pool(), [pixels, devicePixelRatio] { return blank(pixels, devicePixelRatio); });
}

QImage PictureFade::blankPicture(QSize pixels, qreal devicePixelRatio)
{
    // Used only once ready: waiting for it would hold the frame as long as touching it here.
    if (prepared_.isValid() && prepared_.isFinished()) {
        QImage image = prepared_.takeResult();
        prepared_ = {};
        if (image.size() == pixels && image.devicePixelRatio() == devicePixelRatio)
            return image;
    }
    prepared_.cancel();
    prepared_ = {};
    if (pixels.isEmpty())
        return {};
    return blank(pixels, devicePixelRatio);
}

void PictureFade::sourceChanged(ChangeFlags flags)
{
    if (flags & SourceDetached)
        releasePicture();
    else
        dropPicture();
}

void PictureFade::dropPicture()
{
    if (picture_.isNull() || stale_)
        return;
    qApp->removeEventFilter(this);
    // A fade made ready ahead keeps the memory for the next picture until it ends.
    if (reuse_)
        stale_ = true;
    else
        picture_ = QImage();
}

void PictureFade::releasePicture()
{
    ahead_ = false;
    dropPicture();
    picture_ = QImage();
    stale_ = false;
    prepared_.cancel();
    prepared_ = {};
}

bool PictureFade::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
        if (!picture_.isNull() && !stale_ && watched->isWidgetType() &&
            (watched == widget_ || widget_->isAncestorOf(static_cast<QWidget*>(watched)))) {
            // A widget hidden has no fade to go on with.
            if (watched == widget_ && event->type() == QEvent::Hide)
                releasePicture();
            else
                dropPicture();
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace zered
