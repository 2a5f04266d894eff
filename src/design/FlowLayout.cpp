#include "design/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <limits>

namespace zered {

FlowLayout::Placement FlowLayout::computeLayout(const QList<QSize>& childSizes,
                                                std::optional<int> width, int spacing,
                                                LineAlignment alignment)
{
    const qint64 maxWidth = width ? *width : std::numeric_limits<qint64>::max();
    Placement placement;
    placement.positions.reserve(childSizes.size());
    placement.lines.reserve(childSizes.size());
    QList<int> lineTops;
    QList<int> lineHeights;
    qint64 x = 0;
    int y = 0;
    int lineHeight = 0;
    qint64 lineEnd = 0;
    for (const QSize& child : childSizes) {
        if (x > 0 && x + child.width() > maxWidth) {
            lineTops.append(y);
            lineHeights.append(lineHeight);
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        placement.positions.append(QPoint(int(x), y));
        placement.lines.append(int(lineTops.size()));
        lineEnd = std::max(lineEnd, x + child.width());
        x += child.width() + spacing;
        lineHeight = std::max(lineHeight, child.height());
    }
    lineHeights.append(lineHeight);
    if (alignment == LineAlignment::Center) {
        for (qsizetype i = 0; i < childSizes.size(); ++i)
            placement.positions[i].ry() +=
                (lineHeights.at(placement.lines.at(i)) - childSizes.at(i).height()) / 2;
    }
    // Qt has no unbounded size: without an offer the layout asks for its one line.
    placement.size =
        QSize(width ? *width : int(std::min<qint64>(lineEnd, QWIDGETSIZE_MAX)), y + lineHeight);
    return placement;
}

FlowLayout::FlowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
    , spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout* FlowLayout::forChips(int spacing, QWidget* parent)
{
    auto* flow = new FlowLayout(spacing, parent);
    flow->setLineAlignment(LineAlignment::Center);
    flow->setNominalWidth(300);
    return flow;
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(children_);
}

QList<QSize> FlowLayout::childSizes() const
{
    QList<QSize> sizes;
    sizes.reserve(children_.size());
    for (QLayoutItem* child : children_)
        sizes.append(child->isEmpty() ? QSize(0, 0) : child->sizeHint());
    return sizes;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    children_.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(children_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return children_.value(index, nullptr);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= children_.size())
        return nullptr;
    invalidate();
    return children_.takeAt(index);
}

void FlowLayout::setLineAlignment(LineAlignment alignment)
{
    alignment_ = alignment;
    invalidate();
}

void FlowLayout::setNominalWidth(std::optional<int> width)
{
    nominalWidth_ = width;
    invalidate();
}

int FlowLayout::heightForWidth(int width) const
{
    return computeLayout(childSizes(), width, spacing_).size.height();
}

QSize FlowLayout::sizeHint() const
{
    return computeLayout(childSizes(), nominalWidth_, spacing_).size;
}

QSize FlowLayout::minimumSize() const
{
    // Lines wrap, so any width will do; the height then follows from heightForWidth.
    return {0, 0};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSize> sizes = childSizes();
    const Placement placement = computeLayout(sizes, rect.width(), spacing_, alignment_);
    for (qsizetype i = 0; i < children_.size(); ++i)
        children_.at(i)->setGeometry(
            QRect(rect.topLeft() + placement.positions.at(i), sizes.at(i)));
}

} // namespace zered
