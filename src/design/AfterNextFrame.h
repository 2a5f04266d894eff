#pragma once

#include <functional>

class QObject;
class QWidget;

namespace zered {

// Work done in turns, each in a frame of its own: runs `step` once the window showing `widget`
// has drawn its next frame, so that whatever moves on screen (a spinner, a fade) is drawn between
// two turns. Nothing runs when `context` is gone by then. A window not on screen has no frames:
// the step then runs in the next turn of the event loop.
void afterNextFrame(QWidget* widget, QObject* context, std::function<void()> step);

} // namespace zered
