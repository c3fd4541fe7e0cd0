#pragma once
// The frame clock: seconds since InitTimer, quantised to 1/4096 s, and the
// per-frame time step.
#include <cstdint>

namespace vk2 {

struct KernelClock {
    uint64_t lastCounter;       // counter value read by the last UpdateTime
    uint64_t counterFrequency;  // counter ticks per second
    uint64_t totalTicks;        // counter ticks since InitTimer
    float now;                  // seconds since InitTimer, a multiple of 1/4096
    float pendingDelta;         // seconds accumulated since the frame began
    float frameTime;            // `now` when the current frame began
    float frameDelta;           // seconds between the last two frame starts
    uint32_t frameCount;        // frames begun
    double msPerCpuTick;        // per processor time-stamp tick, 0 until measured
    double usPerCpuTick;
};

KernelClock& GetKernelClock();

// Where the clock reads its counter: the platform's monotonic counter unless
// replaced (tests use a counter of their own).
struct CounterSource {
    uint64_t (*read)();
    uint64_t (*frequency)();
};
void SetCounterSource(const CounterSource& source);
// Back to the platform's counter.
void ResetCounterSource();

// Starts the clock and measures the processor clock (runs at static
// initialisation).
void InitTimer();
// Only the first half: zeroes the clock and reads the counter afresh.
void StartFrameClock();
// Advances `now` and `pendingDelta` from the counter; any time, main thread.
void UpdateTime();
// Starts a frame: counts it, sets frameTime and frameDelta, clears pendingDelta.
void BeginFrame();
// Sets the time-stamp tick lengths from a measured processor clock.
void SetCpuClock(double cyclesPerSecond);

}  // namespace vk2
