#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

// Tells a `perf record --control=fifo:FIFO` that ZERED_BENCH_PERF_FIFO names when the part of a
// bench worth profiling begins ("enable\n") and ends ("disable\n"); nothing without it.
inline void tellProfiler(const char* command)
{
    static FILE* fifo = [] {
        const QByteArray path = qgetenv("ZERED_BENCH_PERF_FIFO");
        return path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
    }();
    if (fifo) {
        std::fputs(command, fifo);
        std::fflush(fifo);
    }
}
