#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace zered {

// A row of pieces that scrolls sideways when they do not fit, without a scroll bar: the wheel
// (either direction) and a horizontal swipe move it. Its height is that of its content.
class HorizontalScrollRow : public QScrollArea
{
    Q_OBJECT
public:
    // Spacing between the pieces; margins around them (room for their shadows).
    explicit HorizontalScrollRow(int spacing, QMargins margins = {}, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }
    void addWidget(QWidget* widget);
    // The pieces, in order.
    QList<QWidget*> pieces() const;
    // Removes every piece (deleted once the event loop runs).
    void clear();
    // No piece is given more width than the row shows (a long tag): one wider shortens its words
    // to fit, where it can, and keeps its far end (a remove button) in reach. For a row whose
    // width its parent sets, not one that takes its pieces' width.
    void setFitsPieces(bool fits);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToRow(QWidget* piece) const;

    QHBoxLayout* row_;
    bool fitsPieces_ = false;
};

} // namespace zered
