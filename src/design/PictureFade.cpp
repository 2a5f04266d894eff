#include "design/PictureFade.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace zered {

PictureFade::PictureFade(QWidget* widget, std::function<void()> pictureTaken)
    : QGraphicsOpacityEffect(widget), widget_(widget), pictureTaken_(std::move(pictureTaken))
{
}

void PictureFade::draw(QPainter* painter)
{
    if (opacity() >= 1.0) {
        dropPicture();
        drawSource(painter);
        return;
    }
    if (opacity() <= 0.0)
        return;
    if (picture_.isNull()) {
        picture_ = sourcePixmap(Qt::LogicalCoordinates, &origin_, NoPad);
        ++picturesTaken_;
        // The pieces' own events tell when the picture no longer shows them: they arrive at the
        // pieces, which the widget's own filter would not see. Watched only while a picture is
        // held, so an effect left on a widget at rest costs the application's events nothing.
        if (!picture_.isNull())
            qApp->installEventFilter(this);
        if (pictureTaken_)
            std::exchange(pictureTaken_, {})();
    }
    painter->save();
    painter->setOpacity(painter->opacity() * opacity());
    painter->drawPixmap(origin_, picture_);
    painter->restore();
}

void PictureFade::sourceChanged(ChangeFlags)
{
    dropPicture();
}

void PictureFade::dropPicture()
{
    if (picture_.isNull())
        return;
    picture_ = QPixmap();
    qApp->removeEventFilter(this);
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
        if (!picture_.isNull() && watched->isWidgetType()
            && (watched == widget_ || widget_->isAncestorOf(static_cast<QWidget*>(watched)))) {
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
