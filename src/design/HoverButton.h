#pragma once

#include <QAbstractButton>

namespace zered {

// A button that knows whether the pointer is over it; subclasses paint it. The plain style of
// the design: no bezel, no pressed highlight. It answers single clicks: the second press of a
// double click does nothing, here or on whatever took this button's place after the first.
class HoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);
    bool isHovered() const { return hovered_; }

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void setHovered(bool hovered);

private:
    bool hovered_ = false;
};

} // namespace zered
