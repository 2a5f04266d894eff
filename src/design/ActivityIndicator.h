#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace zered {

// The platform's indeterminate circular progress indicator: twelve spokes around a centre, the
// brightest one stepping round while the widget is visible. It takes no clicks.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(qreal diameter = 20, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal diameter_;
    QColor color_ = Qt::black;
    int step_ = 0;
    QTimer timer_;
};

} // namespace zered
