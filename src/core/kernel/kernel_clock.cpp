/*
 * Turns a raw tick counter into frame times kept in one global KernelClock. StartFrameClock sets
 * the baseline, UpdateTime adds the ticks elapsed since the last read, and BeginFrame hands the
 * time gathered so far to the new frame. No lock guards the clock.
 */
#include "core/kernel/kernel_clock.h"

#include "core/kernel/kernel_hooks.h"
#include "platform/os/counter.h"

namespace vk2 {

namespace {

KernelClock g_clock = {};
CounterSource g_counter = {plat::ReadPerformanceCounter, plat::PerformanceFrequency};

}  // namespace

KernelClock& GetKernelClock()
{
    return g_clock;
}

void SetCounterSource(const CounterSource& source)
{
    // A source lacking either function leaves the current one in place. The clock's baseline is
    // not touched, so StartFrameClock must follow or the next delta mixes two counters.
    if (source.read && source.frequency)
        g_counter = source;
}

void ResetCounterSource()
{
    g_counter = CounterSource{plat::ReadPerformanceCounter, plat::PerformanceFrequency};
}

void StartFrameClock()
{
    g_clock.totalTicks = 0;
    g_clock.now = 0.0f;
    g_clock.frameDelta = 0.0f;
    g_clock.frameCount = 0;
    g_clock.pendingDelta = 0.0f;
    g_clock.frameTime = 0.0f;
    g_clock.lastCounter = g_counter.read();
    g_clock.counterFrequency = g_counter.frequency();
    if (g_clock.counterFrequency == 0)
        g_clock.counterFrequency = 1;
}

void InitTimer()
{
    StartFrameClock();
    if (KernelHooks().measureCpuClock)
        SetCpuClock(KernelHooks().measureCpuClock());
}

void UpdateTime()
{
    uint64_t counter = g_counter.read();
    uint64_t delta = counter - g_clock.lastCounter;
    g_clock.totalTicks += delta;
    g_clock.lastCounter = counter;
    uint64_t frequency = g_clock.counterFrequency ? g_clock.counterFrequency : 1;
    // Split so that totalTicks * 4096 cannot overflow.
    uint64_t steps = (g_clock.totalTicks / frequency) * 4096 +
                     (g_clock.totalTicks % frequency) * 4096 / frequency;
    // At 10,000,000 ticks per second, 25,000,000 ticks give 2 * 4096 + 2048 = 10240 steps, so 2.5
    // seconds.
    g_clock.now = static_cast<float>(steps) * (1.0f / 4096.0f);
    // Added rather than assigned, since several updates may fall within one frame.
    g_clock.pendingDelta += static_cast<float>(static_cast<double>(delta) / static_cast<double>(frequency));
}

void BeginFrame()
{
    g_clock.frameCount += 1;
    g_clock.frameTime = g_clock.now;
    g_clock.frameDelta = g_clock.pendingDelta;
    g_clock.pendingDelta = 0.0f;
}

void SetCpuClock(double cyclesPerSecond)
{
    if (cyclesPerSecond > 0.0) {
        g_clock.msPerCpuTick = 1000.0 / cyclesPerSecond;
        g_clock.usPerCpuTick = 1000000.0 / cyclesPerSecond;
    }
}

}  // namespace vk2
