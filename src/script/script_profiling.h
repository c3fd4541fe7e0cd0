#pragma once
// The script natives' use of the kernel profiler and the processor clock.

#include <cstdint>

namespace vk2 {

// Measures the named profiler section for its lifetime. The name must live
// for the whole run (profiler nodes keep the pointer).
class ProfiledScope {
public:
    explicit ProfiledScope(const char* name);
    ~ProfiledScope();
    ProfiledScope(const ProfiledScope&) = delete;
    ProfiledScope& operator=(const ProfiledScope&) = delete;
};

// The processor's time-stamp counter.
uint64_t ReadCpuTicks();
// Ticks to milliseconds with the rate measured at start-up.
double CpuTicksToMs(uint64_t ticks);

}  // namespace vk2
