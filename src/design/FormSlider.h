#pragma once

#include <QSlider>

namespace zered {

// A slider on a form that scrolls. A wheel turned over it on the way down the form scrolls the
// form: the slider takes the wheel only once the keyboard has brought the user to it (Tab), not
// after a click, which the pointer gives on its way as well.
class FormSlider : public QSlider
{
    Q_OBJECT
public:
    explicit FormSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool reachedByKeyboard_ = false;
};

} // namespace zered
