#pragma once

#include <QAbstractButton>
#include <QSize>

#include <functional>

class QPainter;
class QRectF;

namespace zered {

// A plain button (no bezel) whose background is drawn by a callback and whose content, if any,
// is a layout of labels: menu rows, chips, the send and expand buttons. Reports hover.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, bool hovered, bool pressed)>;
    explicit PaintedButton(QWidget* parent = nullptr);

    void setPainter(Painter painter);
    void setFixedHint(QSize size);
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    Painter painter_;
    QSize hint_;
    bool hovered_ = false;
};

} // namespace zered
