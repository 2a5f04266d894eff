#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QObject;
class QTimer;

namespace zered {

// Runs `work` once, `delay` from now, on a precise single-shot timer that is a child of `owner`
// named `name`: it goes with its owner (the work never runs then), and a test finds it by its
// name and moves it on instead of waiting for it. The timer deletes itself once it has fired.
QTimer* runOnceAfter(QObject* owner, const QString& name, std::chrono::milliseconds delay,
                     std::function<void()> work);

} // namespace zered
