#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

namespace zered {

// Places its children left to right at their ideal sizes and starts a new line when the next
// child would cross the offered width; the same spacing separates children on a line and
// consecutive lines. The first child of a line never wraps, so a child wider than the line
// stands alone and overflows. Children on a line share its top edge, or are centred on the
// line when asked (chips of different heights). Nothing is cached between passes.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    enum class LineAlignment { Top, Center };

    struct Placement
    {
        // The offered width, not the widest line's; without an offer, the one line's width.
        QSize size;
        QList<QPoint> positions; // top-leading corner of each child, in order
        QList<int> lines;        // the line each child is on, from 0
    };
    // No width: unbounded, every child on one line.
    static Placement computeLayout(const QList<QSize>& childSizes, std::optional<int> width,
                                   int spacing, LineAlignment alignment = LineAlignment::Top);

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    // Chips of different heights: centred on their line, and 300 wide when no width is offered.
    static FlowLayout* forChips(int spacing, QWidget* parent);
    ~FlowLayout() override;

    int flowSpacing() const { return spacing_; }
    void setLineAlignment(LineAlignment alignment);
    // The width lines wrap at when no width is offered, which the size hint then reports; without
    // one, the hint is every child on one line.
    void setNominalWidth(std::optional<int> width);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> childSizes() const;

    QList<QLayoutItem*> children_;
    int spacing_;
    LineAlignment alignment_ = LineAlignment::Top;
    std::optional<int> nominalWidth_;
};

} // namespace zered
