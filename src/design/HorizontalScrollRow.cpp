#include "design/HorizontalScrollRow.h"

#include "design/ControlFeedback.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace zered {

HorizontalScrollRow::HorizontalScrollRow(int spacing, QMargins margins, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* content = new ShadowCanvas;
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(margins);
    row_->setSpacing(spacing);
    row_->addStretch(1);
    setWidget(content);
    ScrollStyle::makeQuiet(this);
    ControlFeedback::keepTabOrder(this);
}

void HorizontalScrollRow::addWidget(QWidget* widget)
{
    // Before the trailing stretch, which keeps the pieces at the leading edge.
    row_->insertWidget(row_->count() - 1, widget);
    if (fitsPieces_)
        fitToRow(widget);
    // Shown now, not on the layout's later turn: the row's height is asked for at once.
    widget->show();
    updateGeometry();
}

QList<QWidget*> HorizontalScrollRow::pieces() const
{
    QList<QWidget*> out;
    for (int i = 0; i < row_->count(); ++i) {
        if (QWidget* w = row_->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

void HorizontalScrollRow::clear()
{
    while (row_->count() > 1) {
        QLayoutItem* item = row_->takeAt(0);
        // Later: the click that empties the row may come from a button inside a piece.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    updateGeometry();
}

void HorizontalScrollRow::setFitsPieces(bool fits)
{
    fitsPieces_ = fits;
    for (QWidget* piece : pieces())
        fits ? fitToRow(piece) : piece->setMaximumWidth(QWIDGETSIZE_MAX);
}

void HorizontalScrollRow::fitToRow(QWidget* piece) const
{
    const QMargins margins = row_->contentsMargins();
    piece->setMaximumWidth(std::max(0, viewport()->width() - margins.left() - margins.right()));
}

void HorizontalScrollRow::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (fitsPieces_)
        for (QWidget* piece : pieces())
            fitToRow(piece);
}

QSize HorizontalScrollRow::sizeHint() const
{
    return {widget()->sizeHint().width(), widget()->sizeHint().height()};
}

QSize HorizontalScrollRow::minimumSizeHint() const
{
    return {0, widget()->sizeHint().height()};
}

void HorizontalScrollRow::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() == 0) {
        // Nothing to scroll: the page around it scrolls instead.
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - step / 2);
    event->accept();
}

} // namespace zered
