#pragma once
// The rate of the processor's time-stamp counter.
#include <cstdint>

namespace vk2 {

// What the measurement reads; tests give their own.
struct CpuClockSource {
    bool (*hasTimeStampCounter)();
    uint64_t (*readTimeStamp)();
    uint64_t (*readCounter)();       // the performance counter
    uint64_t (*counterFrequency)();  // its ticks per second, 0 when unknown
    void (*sleepMs)(uint32_t milliseconds);
};

const CpuClockSource& DefaultCpuClockSource();

// Time-stamp ticks per second, measured against the performance counter
// over a short sleep; 0 without a time-stamp counter or a counter frequency.
uint64_t MeasureCpuClock();
uint64_t MeasureCpuClock(const CpuClockSource& source);

// The rate the frame clock's per-tick factors use: the measured clock, or
// when it reads 0 the rate of the stand-in clock that ReadTimeStamp then
// reads, so the factors never divide by zero.
double CpuClockRateOrFallback(uint64_t measured);

}  // namespace vk2
