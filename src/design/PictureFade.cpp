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
    // The pieces' own events tell when the picture no longer shows them: they arrive at the
    // pieces, which the widget's own filter would not see.
    qApp->installEventFilter(this);
}

void PictureFade::draw(QPainter* painter)
{
    if (opacity() >= 1.0) {
        drawSource(painter);
        return;
    }
    if (opacity() <= 0.0)
        return;
    if (picture_.isNull()) {
        picture_ = sourcePixmap(Qt::LogicalCoordinates, &origin_, NoPad);
        ++picturesTaken_;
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
    picture_ = QPixmap();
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
            picture_ = QPixmap();
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace zered
