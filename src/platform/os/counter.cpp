/*
 * Gives time as whole nanoseconds; dividing a difference of readings by the frequency yields
 * elapsed seconds.
 */
#include "platform/os/counter.h"

#include <ctime>

namespace vk2::plat {

uint64_t ReadPerformanceCounter()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency()
{
    return 1000000000ull;
}

}  // namespace vk2::plat
