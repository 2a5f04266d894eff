#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace zered {

// The platform's small indeterminate spinner: eight spokes fading round the circle, in one
// colour (white on a coloured button, grey on a page). It turns only while it is shown.
class ActivitySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit ActivitySpinner(int diameter = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int diameter_;
    QColor color_ = QColor(0x8E, 0x8E, 0x93);
    int phase_ = 0;
    QTimer timer_;
};

} // namespace zered
