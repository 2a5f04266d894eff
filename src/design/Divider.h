#pragma once

#include "design/Color.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace zered {

// A 1-pixel line between rows (horizontal) or between columns (vertical). Its margins stay empty:
// a row's leading inset or the room above and below a rule. A horizontal line takes the width its
// layout gives; a vertical one is as long as its height, which the caller fixes.
class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(QWidget* parent, const QColor& color = Color::separator(),
                     Qt::Orientation orientation = Qt::Horizontal);

    // Room around the line; the widget grows across the line by the margins on either side.
    void setMargins(const QMargins& margins);
    // An opaque colour painted under a translucent line, so it reads the same on any background.
    void setBacking(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void fixThickness();

    QColor color_;
    QColor backing_;
    Qt::Orientation orientation_;
};

} // namespace zered
