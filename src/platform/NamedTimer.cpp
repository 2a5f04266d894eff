#include "platform/NamedTimer.h"

#include <QTimer>

namespace zered {

QTimer* runOnceAfter(QObject* owner, const QString& name, std::chrono::milliseconds delay,
                     std::function<void()> work)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(delay);
    return timer;
}

} // namespace zered
