#pragma once

#include "design/Shadow.h"

#include <QList>
#include <QObject>
#include <QPair>

class QWidget;

namespace zered {

// Paints the shadows of every ShadowCaster inside its widget, behind the widget's children,
// following pieces that move, fade or scale. In a translucent window without a compositing
// manager nothing is painted: the window is opaque there and cannot show a soft shadow.
class ShadowHost : public QObject
{
    Q_OBJECT
public:
    explicit ShadowHost(QWidget* host);
    // Where a widget that floats outside its own parent's rectangle (a tooltip, a popover) lives:
    // the nearest ancestor that paints shadows, else the top widget under the window.
    static QWidget* floatingHostFor(QWidget* floating);
    // Called first in the host's paintEvent.
    void paint(QPainter& painter) const;
    // Every shadow that would be painted now, in the host's coordinates (tests).
    QList<QPair<QPainterPath, Shadow>> shadows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    QWidget* host_;
};

} // namespace zered
