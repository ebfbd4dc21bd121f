#pragma once

// Prints "loaded <ns>" (CLOCK_REALTIME, the clock of `date +%s%N`) once, when the first page
// load of the process has finished; measure.sh reads it.

#include <time.h>

#include <cstdio>

namespace velmora {

inline void PrintLoadStamp(bool ok) {
    static bool printed = false;
    if (printed) return;
    printed = true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("loaded %lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                ok ? "ok" : "failed");
    std::fflush(stdout);
}

}  // namespace velmora
