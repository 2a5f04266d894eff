#include "design/FittedScroll.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace zered {

FittedScroll::FittedScroll(int contentWidth, QWidget* parent)
    : QScrollArea(parent)
    , contentWidth_(contentWidth)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The keyboard reaches a control out of sight (Tab, Shift+Tab from the bar, a click into a
    // half-shown field): it comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now))
            keepVisible(now);
    });
}

int FittedScroll::contentHeight() const
{
    const QWidget* content = widget();
    if (!content)
        return 0;
    int h = content->hasHeightForWidth() ? content->heightForWidth(contentWidth_) : -1;
    if (h < 0 && content->layout())
        h = content->layout()->totalHeightForWidth(contentWidth_);
    if (h < 0)
        h = content->sizeHint().height();
    return std::max(0, h);
}

void FittedScroll::setHeightLimit(int height)
{
    height = std::max(0, height);
    if (height == limit_)
        return;
    limit_ = height;
    updateGeometry();
}

void FittedScroll::setContentWidth(int width)
{
    if (width == contentWidth_)
        return;
    contentWidth_ = width;
    updateGeometry();
}

void FittedScroll::keepVisible(QWidget* child)
{
    if (!child || !widget() || !widget()->isAncestorOf(child))
        return;
    // The content may not have its new size yet (a row just made): lay it out first, so the
    // place scrolled to is the one it will have.
    if (widget()->layout())
        widget()->layout()->activate();
    ensureWidgetVisible(child, 0, 0);
}

QSize FittedScroll::sizeHint() const
{
    return {contentWidth_, std::min(contentHeight(), limit_)};
}

bool FittedScroll::eventFilter(QObject* watched, QEvent* event)
{
    // The content's rows changed: the area's own height follows them.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace zered
