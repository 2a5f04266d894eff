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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QHBoxLayout* row_;
};

} // namespace zered
