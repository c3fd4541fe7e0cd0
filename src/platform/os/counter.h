#pragma once
// The monotonic performance counter.
#include <cstdint>

namespace vk2::plat {

// Counter value: nanoseconds of CLOCK_MONOTONIC.
uint64_t ReadPerformanceCounter();
// Counter ticks per second (1e9).
uint64_t PerformanceFrequency();

}  // namespace vk2::plat
