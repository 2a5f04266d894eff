#include "promptbar/QuestionFlowLayout.h"

#include <QWidget>

namespace zered {

QuestionFlowLayout::QuestionFlowLayout(QWidget* parent, int spacing)
    : QLayout(parent), spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

QuestionFlowLayout::~QuestionFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QuestionFlowLayout::Rows QuestionFlowLayout::rows(const QList<QSize>& sizes,
                                                  std::optional<int> width, int spacing)
{
    const int lineWidth = width.value_or(defaultLineWidth);
    Rows lines(1);
    int x = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const RowItem item{i, sizes.at(i)};
        const int w = item.size.width();
        if (x + w <= lineWidth || lines.last().isEmpty()) {
            lines.last().append(item);
            x += w + spacing;
        } else {
            lines.append({item});
            x = w + spacing;
        }
    }
    lines.removeIf([](const QList<RowItem>& line) { return line.isEmpty(); });
    return lines;
}

int QuestionFlowLayout::height(const Rows& lines, int spacing)
{
    if (lines.isEmpty())
        return 0;
    int total = spacing * int(lines.size() - 1);
    for (const auto& line : lines) {
        int tallest = 0;
        for (const RowItem& item : line)
            tallest = std::max(tallest, item.size.height());
        total += tallest;
    }
    return total;
}

QList<QSize> QuestionFlowLayout::idealSizes() const
{
    QList<QSize> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem* item : items_)
        sizes.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

void QuestionFlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int QuestionFlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* QuestionFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* QuestionFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int QuestionFlowLayout::heightForWidth(int width) const
{
    return height(rows(idealSizes(), width, spacing_), spacing_);
}

QSize QuestionFlowLayout::sizeHint() const
{
    // The offered width, not the widest line: without an offer that is the default line width.
    return {defaultLineWidth, heightForWidth(defaultLineWidth)};
}

QSize QuestionFlowLayout::minimumSize() const
{
    // Lines wrap, so the layout can be as narrow as its parent wishes; its height then follows
    // through heightForWidth.
    return {0, 0};
}

void QuestionFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Rows lines = rows(idealSizes(), rect.width(), spacing_);
    int y = rect.top();
    for (const auto& line : lines) {
        int lineHeight = 0;
        for (const RowItem& item : line)
            lineHeight = std::max(lineHeight, item.size.height());
        int x = rect.left();
        for (const RowItem& item : line) {
            const int top = y + (lineHeight - item.size.height()) / 2;
            items_.at(item.index)->setGeometry(QRect(QPoint(x, top), item.size));
            x += item.size.width() + spacing_;
        }
        y += lineHeight + spacing_;
    }
}

} // namespace zered
