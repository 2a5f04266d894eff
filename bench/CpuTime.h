#pragma once

#include <sys/resource.h>

// The process's CPU time so far (user + system), in milliseconds: the firm figure on a machine
// that others load.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
