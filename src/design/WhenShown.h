#pragma once

#include <functional>

class QWidget;

namespace zered {

// Runs `action` the first time `widget` is shown.
void onFirstShow(QWidget* widget, std::function<void()> action);
// Runs `action` once a shown top-level `window` is first exposed (mapped where it shows);
// never when it has no native window yet.
void onFirstExposed(QWidget* window, std::function<void()> action);
// Runs `shown` each time `widget` is shown (now, when it shows already) and `hidden` each time
// it is hidden: motion that repeats for ever runs only while it can be seen.
void whileShown(QWidget* widget, std::function<void()> shown, std::function<void()> hidden);

} // namespace zered
