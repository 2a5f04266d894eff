#pragma once

#include <QScrollArea>

namespace zered {

// A vertical scroll area as tall as its content, up to a limit: what does not fit scrolls, and
// the control that takes the keyboard inside it is scrolled into view. Its content is laid out
// at a width the owner chooses; no scroll bar ever takes from it.
class FittedScroll : public QScrollArea
{
    Q_OBJECT
public:
    FittedScroll(int contentWidth, QWidget* parent = nullptr);

    // The content's height at the chosen width, whatever the limit.
    int contentHeight() const;
    // At most this high (QWIDGETSIZE_MAX: as tall as the content).
    void setHeightLimit(int height);
    int heightLimit() const { return limit_; }
    void setContentWidth(int width);
    // Scrolls the least that shows all of `child` (a row lit from the keyboard).
    void keepVisible(QWidget* child);

    QSize sizeHint() const override;
    // It keeps the height it asks for: only the content scrolls.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentWidth_;
    int limit_ = QWIDGETSIZE_MAX;
};

} // namespace zered
