#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

namespace zered {

// Places its children left to right at their ideal sizes and starts a new line when the next
// child would cross the offered width; the same spacing separates children on a line and
// consecutive lines. Children on a line share its top edge. The first child of a line never
// wraps, so a child wider than the line stands alone and overflows. Nothing is cached between
// passes.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    struct Placement
    {
        // The offered width, not the widest line's; without an offer, the one line's width.
        QSize size;
        QList<QPoint> positions; // top-leading corner of each child, in order
    };
    // No width: unbounded, every child on one line.
    static Placement computeLayout(const QList<QSize>& childSizes, std::optional<int> width,
                                   int spacing);

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int flowSpacing() const { return spacing_; }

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
};

} // namespace zered
