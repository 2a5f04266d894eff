#pragma once

class QPainter;
class QPainterPath;
class QWidget;

namespace zered::Glass {

// The ultra-thin material in its light appearance, as the main window's floating controls wear
// it whatever the desktop theme, over what `backdrop` (a widget lower in the same window) shows
// under `piece`, blurred as frosted glass blurs it. Without a backdrop, the material alone.
void paintFrostedGlass(QPainter& painter, const QWidget* piece, QWidget* backdrop,
                       const QPainterPath& shape);

} // namespace zered::Glass
