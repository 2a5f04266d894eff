#include "platform/Workers.h"

#include <QThread>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zered::Workers {

QThreadPool* pool()
{
    static QThreadPool* const workers = [] {
        // Never deleted: work still queued at exit must find its pool, and the process ends anyway.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        p->setObjectName(QStringLiteral("Workers"));
        return p;
    }();
    return workers;
}

void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace zered::Workers
