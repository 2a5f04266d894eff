#pragma once

class QPainter;
class QWidget;

namespace zered::Glass {

// Whether translucent windows really blend with what lies behind them (a compositing manager
// owns _NET_WM_CM_S0 on X11). Checked at most once a second; tests can force the answer.
bool isTranslucent();
void setTranslucentOverride(int value); // -1 automatic, 0 opaque, 1 translucent
// Whether what is painted in this widget blends with what lies behind it: always inside an
// opaque window (the main window draws its own backdrop), only with a compositor inside a
// translucent one (the floating panel). A painter on an image follows the compositor.
bool blends(const QWidget* widget);
bool blends(const QPainter& painter);

} // namespace zered::Glass
