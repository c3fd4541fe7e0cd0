/*
 * Checks how raw frame times become the step the game runs on. ComputeDelta is called directly
 * where the arithmetic is the point, and Advance where the stored delta, its inverse and the
 * running times are. The clock keeps its state in static members and reads its options from
 * console variables, so both outlive a test; the fixture therefore resets them before a test body
 * runs.
 */
#include "app/clock/game_clock.h"

#include "core/kernel/message_bus.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vk2;

namespace {

// Sets clock variables for one test and puts every one back afterwards.
class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::StartConsole();
        for (const char* name : kVars) {
            CVar* v = test::RequireCVar(name);
            ASSERT_NE(v, nullptr);
            v->SetString(v->DefaultText());
        }
        GameClock::Reset();
        GameClock::resumeClamp = 0;
    }
    void TearDown() override
    {
        for (const char* name : kVars) {
            // GoogleTest runs TearDown even when an ASSERT in SetUp failed, so a variable may be
            // missing here and is skipped.
            if (CVar* v = FindCVar(name))
                v->SetString(v->DefaultText());
        }
        GameClock::resumeClamp = 0;
    }
    static void Set(const char* name, const char* value) { FindCVar(name)->SetString(value); }

    // A test that sets another variable must add it here, or its value leaks into later tests. Set
    // also relies on SetUp having found the name, as it does not check for null.
    static constexpr const char* kVars[] = {"timer_fixedstep",  "timer_avoidFrameClamp", "timer_fixedvalue",
                                            "timer_timeScale",  "timer_uiPause",         "timer_sysPause",
                                            "lowViolence"};
};

}  // namespace

TEST_F(Clock, LongFramesAreClampedUnlessAsked)
{
    EXPECT_FLOAT_EQ(GameClock::ComputeDelta(0.5f), 0.1f);
    EXPECT_FLOAT_EQ(GameClock::ComputeDelta(0.05f), 0.05f);
    Set("timer_avoidFrameClamp", "1");
    EXPECT_FLOAT_EQ(GameClock::ComputeDelta(0.5f), 0.5f);
}

// The resume message lifts the fixed step of 0.04 for three frames. These use their measured time,
// still clamped, so 0.5 becomes 0.1, and the fourth frame is back at 0.04.
TEST_F(Clock, FixedStepExceptThreeFramesAfterResume)
{
    Set("timer_fixedstep", "1");
    GameClock::Advance(1.0f, 0.016f);
    EXPECT_FLOAT_EQ(GameClock::delta, 0.04f);
    GetMessageBus()->Broadcast(BusMessage{kMsgResume, 0, 0});
    const float frames[] = {0.016f, 0.5f, 0.07f, 0.016f};
    const float expected[] = {0.016f, 0.1f, 0.07f, 0.04f};
    for (int i = 0; i < 4; ++i) {
        GameClock::Advance(2.0f + i, frames[i]);
        EXPECT_FLOAT_EQ(GameClock::delta, expected[i]) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(GameClock::realTime, 5.0f);
    EXPECT_FLOAT_EQ(GameClock::realDelta, 0.016f);
}

TEST_F(Clock, ScaleAndFactorMultiply)
{
    Set("timer_timeScale", "0.5");
    GameClock::timeFactor = 0.2f;
    EXPECT_FLOAT_EQ(GameClock::ComputeDelta(0.05f), 0.005f);
    GameClock::Advance(0.0f, 0.05f);
    // The step is 0.05 * 0.5 * 0.2 = 0.005, and its inverse is 200.
    EXPECT_FLOAT_EQ(GameClock::invDelta, 200.0f);
    GameClock::Reset();
    EXPECT_EQ(GameClock::timeFactor, 1.0f);
    EXPECT_EQ(GameClock::gameTime, 0.0f);
}

TEST_F(Clock, PausesStopGameTime)
{
    GameClock::Advance(0.0f, 0.05f);
    const float before = GameClock::gameTime;
    for (const char* pause : {"timer_uiPause", "timer_sysPause"}) {
        Set(pause, "1");
        GameClock::Advance(1.0f, 0.05f);
        EXPECT_EQ(GameClock::delta, 0.0f) << pause;
        // A paused step is zero, so the inverse is defined as 0 instead of a division by zero.
        EXPECT_EQ(GameClock::invDelta, 0.0f) << pause;
        EXPECT_EQ(GameClock::gameTime, before) << pause;
        Set(pause, "0");
    }
    GameClock::Advance(2.0f, 0.05f);
    EXPECT_FLOAT_EQ(GameClock::gameTime, before + 0.05f);
}

TEST_F(Clock, LowViolence)
{
    EXPECT_FALSE(IsLowViolence());
    Set("lowViolence", "1");
    EXPECT_TRUE(IsLowViolence());
}
