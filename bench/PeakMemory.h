// The benchmark drivers' reading of their own peak resident memory.
#pragma once

#include <sys/resource.h>

inline long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
