/*
 * Drives the frame clock from a counter that the tests move by hand, once for each of several
 * frequencies. UpdateTime turns counter steps into the current time and a pending delta, and
 * BeginFrame hands that delta to the frame. The clock is global, so the fixture restarts it on the
 * way in and out.
 */
#include <gtest/gtest.h>

#include "core/kernel/kernel_clock.h"

namespace vk2 {
namespace {

uint64_t g_counter = 0;
uint64_t g_frequency = 1;
uint64_t ReadCounter() { return g_counter; }
uint64_t Frequency() { return g_frequency; }

class KernelClockTest : public ::testing::TestWithParam<uint64_t> {
protected:
    void SetUp() override
    {
        g_frequency = GetParam();
        g_counter = 123456789;  // any start value
        SetCounterSource(CounterSource{ReadCounter, Frequency});
        // Must follow SetCounterSource: the clock takes its starting point from the fake counter,
        // otherwise the first step would span two unrelated counters.
        StartFrameClock();
    }
    void TearDown() override
    {
        ResetCounterSource();
        StartFrameClock();
    }
};

TEST_P(KernelClockTest, NowIsExactAndFrameDeltaSumsEveryUpdate)
{
    const uint64_t f = GetParam();
    KernelClock& clock = GetKernelClock();
    g_counter += f;
    UpdateTime();
    EXPECT_EQ(clock.now, 1.0f);
    g_counter += f / 2;
    UpdateTime();
    EXPECT_EQ(clock.now, 1.5f);
    BeginFrame();
    // The frame receives 1 + 0.5 seconds from two updates, and the pending sum starts again at
    // zero.
    EXPECT_FLOAT_EQ(clock.frameDelta, 1.5f);
    EXPECT_EQ(clock.frameTime, 1.5f);
    EXPECT_EQ(clock.pendingDelta, 0.0f);

    // Loading code updates the clock between frames: the next frame's delta
    // holds every increment.
    g_counter += f / 4;
    UpdateTime();
    g_counter += f / 4;
    UpdateTime();
    g_counter += f;
    UpdateTime();
    BeginFrame();
    EXPECT_FLOAT_EQ(clock.frameDelta, 1.5f);
    EXPECT_EQ(clock.now, 3.0f);
    EXPECT_EQ(clock.frameCount, 2u);
}

TEST_P(KernelClockTest, NowIsQuantisedAndDoesNotDriftOverDays)
{
    const uint64_t f = GetParam();
    KernelClock& clock = GetKernelClock();
    // Ten days of many small steps; the counter also wraps past 2^64.
    g_counter = ~0ull - f / 3;
    StartFrameClock();
    const uint64_t step = f / 7 + 1;
    uint64_t total = 0;
    for (int i = 0; i < 1000; ++i) {
        g_counter += step;
        total += step;
        UpdateTime();
    }
    g_counter += 864000 * f;
    total += 864000 * f;
    UpdateTime();
    // Time in whole 1/4096 seconds, rounded down: 1.5 seconds would be 6144 / 4096. Rounding the
    // total, not each step, is what prevents drift.
    double expected = static_cast<double>(total / f * 4096 + total % f * 4096 / f) / 4096.0;
    EXPECT_EQ(clock.now, static_cast<float>(expected));
    EXPECT_EQ(clock.totalTicks, total);
}

// Frequencies must be multiples of 4, or f / 2 and f / 4 above would lose ticks and the exact
// comparisons fail.
INSTANTIATE_TEST_SUITE_P(Frequencies, KernelClockTest,
                         ::testing::Values(1000000000ull, 3579544ull, 10000000ull));

TEST(KernelClock, CpuTickLengthsFromMeasuredClock)
{
    KernelClock saved = GetKernelClock();
    SetCpuClock(2.0e9);
    // 1000 ms / 2e9 ticks = 5e-7, and a thousand times that in microseconds.
    EXPECT_DOUBLE_EQ(GetKernelClock().msPerCpuTick, 5.0e-7);
    EXPECT_DOUBLE_EQ(GetKernelClock().usPerCpuTick, 5.0e-4);
    SetCpuClock(0.0);  // a failed measurement changes nothing
    EXPECT_DOUBLE_EQ(GetKernelClock().usPerCpuTick, 5.0e-4);
    GetKernelClock() = saved;
}

}  // namespace
}  // namespace vk2
