// The switch lever (one pull, a reset after a delay when it may be used
// again) and the valve (turned by its user, running back, completed at the
// top), with the pose value's wrap.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/levers.h"
#include "level/mechanism_fixture.h"
#include "level/mechanism_shared.h"

namespace vk2::ai::test {
namespace {

using Names = std::vector<std::string>;

// Drives a lever and a valve frame by frame and checks their flags, the events they fire and the
// values they reach. The fixture gives both classes a small animated model and a set of defs. Each
// lever test spawns through one helper, which wires the lever's events to a shared counter entity,
// so a test can read what has happened so far as a list of names. Frames last 0.05 s, and the
// expected times and values below follow from that step. The pose wrap is tested by itself,
// without the fixture.
class LeverTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        // The clip lengths set the timing the tests expect: the pull takes 1 s and the way back
        // 0.5 s.
        AnimModel& m = MakeModel({{}, {0, {0, 1, 0}, {}}}, "lever_model");
        m.Add({.name = "idle", .activity = kActivityIdle, .length = 1.0f});
        m.Add({.name = "pull", .activity = kActivityOpen, .length = 1.0f});
        m.Add({.name = "back", .activity = kActivityClose, .length = 0.5f});
        // The valve def gives no numbers, so it shows the class defaults. In nan_valve the Lua
        // expression 0/0 gives NaN, and its pose range is empty because both ends are 10. In
        // quick_valve one 0.05 s frame of use adds 5 units. A failed assertion here keeps the test
        // body from running.
        ASSERT_TRUE(Defs(R"(
            lever = { class = 'SwitchLever', model = 'lever_model', physics = { solid_type = 2, static = true } },
            valve = { class = 'Valve', model = 'lever_model', finish_sound = 'vd/tests/short',
                      work_sound = 'vd/tests/loop' },
            nan_valve = { class = 'Valve', increase_speed = 0/0, min_pose_value = 10, max_pose_value = 10 },
            quick_valve = { class = 'Valve', increase_speed = 100, decrease_speed = 50, start_value = 0,
                            max_value = 100, min_pose_value = 0, max_pose_value = 45 },
        )"));
    }
    // The attributes are read as a level node before PostSpawn, so a test can override defaults
    // per lever. An empty map still goes through LoadNode, which is how absent keys get their
    // reading defaults.
    SwitchLever* Lever(const std::map<std::string, std::string>& attributes = {}) {
        auto* l = SpawnAs<SwitchLever>("lever", "lever");
        EXPECT_NE(l, nullptr);
        EXPECT_TRUE(LoadNode(l, attributes));
        EXPECT_TRUE(l->PostSpawn());
        // The first entry spells out std::pair because the loop takes its element type from it;
        // the bare braces after it convert to that type.
        for (auto [list, event] : {std::pair{&l->m_startUsingEvent, "OnBeginUse"},
                                   {&l->m_usedEvent, "OnUsed"},
                                   {&l->m_startResetingEvent, "OnBeginReset"},
                                   {&l->m_resetEvent, "OnReset"}})
            WireToCounter(*list, event);
        return l;
    }
    // True means only that the entity accepted the action. A lever that is already used, or is
    // resetting, also answers true and does nothing.
    bool Use(BaseEntity* e, BaseEntity* activator) { return e->AcceptEvent("Use", activator, nullptr, Variant{}); }
    Names Events() const { return m_counter ? m_counter->actions : Names{}; }
};

TEST_F(LeverTest, IsUsableSeeThroughAndStatic) {
    SwitchLever* l = Lever();
    EXPECT_TRUE(l->HasFlag(EntityFlags::kUsable));
    EXPECT_FALSE(l->HasFlag(EntityFlags::kBlocksSight));
    EXPECT_EQ(l->GetUseableType(), 5);
    // The def's static = true has to reach the physics object, which the check below asks for.
    ASSERT_TRUE(l->CreatePhysics());
    ASSERT_NE(l->GetPhysicsObject(), nullptr);
    EXPECT_TRUE(l->GetPhysicsObject()->IsStaticOrKinematic());
    ASSERT_TRUE(l->AcceptEvent("SetUnusable", nullptr, nullptr, Variant{}));
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUsable));
    ASSERT_TRUE(l->AcceptEvent("SetUsable", nullptr, nullptr, Variant{}));
    EXPECT_TRUE(l->HasFlag(EntityFlags::kUsable));
    // An absent "reset_time" reads 1 from the level file.
    EXPECT_FLOAT_EQ(l->m_resetTime, 1.0f);
    EXPECT_FALSE(l->m_usableManyTimes);

    // This valve gets neither a level node nor a PostSpawn call from the test, and its flags must
    // be right all the same.
    auto* valve = SpawnAs<Valve>("valve", "valve");
    EXPECT_TRUE(valve->HasFlag(EntityFlags::kUsable));
    EXPECT_FALSE(valve->HasFlag(EntityFlags::kBlocksSight));
    EXPECT_EQ(valve->GetUseableType(), 7);
}

TEST_F(LeverTest, OnePullReportsUseAndLeavesTheLeverUsed) {
    SwitchLever* l = Lever();
    BaseEntity* user = Counter();
    EXPECT_FALSE(l->Use(user, nullptr, 0));  // a player's use lasts one frame
    Tick();
    EXPECT_EQ(Events(), Names{"OnBeginUse"});
    EXPECT_EQ(m_counter->lastActivator, user);
    EXPECT_TRUE(l->m_used);
    ASSERT_TRUE(TickUntil([&] { return Events().size() == 2; }, 2.0f));
    EXPECT_EQ(Events(), (Names{"OnBeginUse", "OnUsed"}));
    // 1.05 is one 0.05 s frame from the Tick above plus the 1 s pull; the tolerance allows about
    // two frames either way.
    EXPECT_NEAR(GameClock::gameTime, 1.05f, 0.11f);
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    // Used for good: "Use" does nothing and fires nothing.
    ASSERT_TRUE(Use(l, user));
    // 60 frames are 3 s, longer than the pull, the 1 s default reset time and the 0.5 s way back
    // together (2.5 s), so a second run or an unwanted reset would show in the event count.
    Ticks(60);
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_TRUE(l->m_used);
}

TEST_F(LeverTest, AResettableLeverResetsAfterItsDelayAndIsUsableAgain) {
    SwitchLever* l = Lever({{"usable_many_times", "1"}, {"reset_time", "2"}});
    ASSERT_TRUE(Use(l, Counter()));
    float usedAt = -1.0f, resetStartAt = -1.0f;
    ASSERT_TRUE(TickUntil([&] { return Events().size() == 2; }, 2.0f));
    usedAt = GameClock::gameTime;
    // Used ignores "Use", also while it waits for the reset.
    ASSERT_TRUE(Use(l, Counter()));
    ASSERT_TRUE(TickUntil([&] { return Events().size() == 3; }, 3.0f));
    resetStartAt = GameClock::gameTime;
    EXPECT_EQ(Events().back(), "OnBeginReset");
    // The delay counts from OnUsed, not from the start of the pull.
    EXPECT_NEAR(resetStartAt - usedAt, 2.0f, 0.11f);
    ASSERT_TRUE(Use(l, Counter()));  // during the reset
    ASSERT_TRUE(TickUntil([&] { return Events().size() == 4; }, 2.0f));
    // The exact list also proves that the two ignored "Use" calls added no events.
    EXPECT_EQ(Events(), (Names{"OnBeginUse", "OnUsed", "OnBeginReset", "OnReset"}));
    EXPECT_FALSE(l->m_used);
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    // After the reset the lever must accept a new pull, so a fifth event follows.
    ASSERT_TRUE(Use(l, Counter()));
    Tick();
    EXPECT_EQ(Events().size(), 5u);
    EXPECT_EQ(Events().back(), "OnBeginUse");
}

TEST_F(LeverTest, SetPinFlagSetsAndClearsTheGlowBit) {
    SwitchLever* l = Lever();
    EntityRenderInstance* instance = l->GetRenderInstance();
    ASSERT_NE(instance, nullptr);
    l->SetPinFlag(1);
    EXPECT_EQ(instance->pinWord & (1u << 28), 1u << 28);
    EXPECT_EQ(instance->pinMask & (1u << 28), 1u << 28);
    EXPECT_TRUE(instance->changed);
    // Clearing takes bit 28 out of pinWord, but its bit in pinMask stays set.
    l->SetPinFlag(0);
    EXPECT_EQ(instance->pinWord & (1u << 28), 0u);
    EXPECT_EQ(instance->pinMask & (1u << 28), 1u << 28);
}

TEST(ValvePoseWrap, WrapsByWholeRangesAndGivesTheLowEndForBadInput) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, low, high, expected;
    };
    // Both ends belong to the range, so 180 and -180 stay as they are. 540 loses one range of 360
    // and stops at 180, 200 becomes -160, and 725 loses two ranges and gives 5. An empty or
    // reversed range, a NaN or an infinity gives the low end, even when the low end is itself
    // infinite.
    const Case cases[] = {
        {540, -180, 180, 180},   {200, -180, 180, -160}, {180, -180, 180, 180},    {-180, -180, 180, -180},
        {-540, -180, 180, -180}, {-200, -180, 180, 160}, {0, -180, 180, 0},        {725, 0, 360, 5},
        {5, 10, 10, 10},         {5, 10, 0, 10},         {nan, -180, 180, -180},   {inf, -180, 180, -180},
        {-inf, -180, 180, -180}, {1, -inf, 180, -inf},    {1, -180, nan, -180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapPoseValue(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
    // A huge value ends at once, inside the range.
    const float huge = WrapPoseValue(3.0e38f, -180, 180);
    // Only the bounds are checked. Near 3e38 neighbouring floats lie about 2e31 apart, so taking
    // off 360 at a time would never change the value.
    EXPECT_GE(huge, -180.0f);
    EXPECT_LE(huge, 180.0f);
}

TEST_F(LeverTest, ValveDefaultsNeedTwentyFourSecondsOfTurning) {
    auto* v = SpawnAs<Valve>("valve", "valve");
    WireToCounter(v->m_usedEvent, "OnUsed");
    WireToCounter(v->m_startUsingEvent, "OnBeginUse");
    EXPECT_FLOAT_EQ(v->m_curValue, -180.0f);
    EXPECT_FLOAT_EQ(v->GetPoseValue(), -180.0f);
    BaseEntity* user = Counter();
    SetPlayer(user);
    int frames = 0;
    // The way from -180 to 540 is 720 units, at 30 per second 24 s or 480 frames. The cap of 1000
    // ends the loop if the valve never completes.
    while (!v->m_used && frames < 1000) {
        EXPECT_TRUE(v->Use(user, nullptr, 0));
        Tick();
        ++frames;
    }
    EXPECT_NEAR(frames * 0.05f, 24.0f, 0.051f);
    EXPECT_FLOAT_EQ(v->m_curValue, 540.0f);
    EXPECT_FLOAT_EQ(v->GetPoseValue(), 180.0f);
    // OnBeginUse is wired as well, so this also proves that turning a valve does not fire it.
    EXPECT_EQ(Events(), Names{"OnUsed"});
    EXPECT_EQ(m_counter->lastActivator, user);
    EXPECT_FALSE(v->HasFlag(EntityFlags::kUsable));
    EXPECT_FALSE(v->HasFlag(EntityFlags::kUpdating));
    // Complete: using goes on answering true and changes nothing.
    EXPECT_TRUE(v->Use(user, nullptr, 0));
    EXPECT_FLOAT_EQ(v->m_curValue, 540.0f);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(LeverTest, AReleasedValveRunsBackAfterAPauseAndOnlyWithAPlayer) {
    auto* v = SpawnAs<Valve>("valve", "valve");
    BaseEntity* user = Counter();
    for (int i = 0; i < 200; ++i) {  // 10 s: -180 + 300
        v->Use(user, nullptr, 0);
        Tick();
    }
    ASSERT_NEAR(v->m_curValue, 120.0f, 1e-3f);
    EXPECT_NEAR(v->GetPoseValue(), 120.0f, 1e-3f);
    // Without a player nothing runs back.
    Ticks(20);
    EXPECT_NEAR(v->m_curValue, 120.0f, 1e-3f);
    // With one, a second of rest costs 0.9 s at 30 per second (within a frame).
    v->Use(user, nullptr, 0);
    // The player is set only now, so the 20 frames before it show the valve holding still.
    SetPlayer(user);
    Ticks(20);
    // One more use adds 1.5 (30 per second for 0.05 s). Of the 20 frames, 0.9 s run back at 30 per
    // second, which takes off 27. The tolerance of 1.6 is just over one frame's 1.5.
    EXPECT_NEAR(v->m_curValue, 120.0f + 1.5f - 27.0f, 1.6f);
    // It stops at the start value.
    Ticks(400);
    // 400 frames could take off 600 units where only about 275 are left, so the value must be held
    // at the start.
    EXPECT_FLOAT_EQ(v->m_curValue, -180.0f);
    EXPECT_FALSE(v->m_used);
}

TEST_F(LeverTest, ValveDefKeysAndTheLevelKeysItKeeps) {
    auto* v = SpawnAs<Valve>("quick_valve", "q");
    EXPECT_FLOAT_EQ(v->m_increaseSpeed, 100.0f);
    EXPECT_FLOAT_EQ(v->m_decreaseSpeed, 50.0f);
    EXPECT_FLOAT_EQ(v->m_curValue, 0.0f);
    // The node has no "reset_time", so the check below sees the reading default of 1.
    ASSERT_TRUE(LoadNode(v, {{"usable_many_times", "yes"}}));
    EXPECT_FLOAT_EQ(v->m_resetTime, 1.0f);
    EXPECT_TRUE(v->m_usableManyTimes);
    // 60 units: the pose wraps by 45 into [0, 45].
    for (int i = 0; i < 12; ++i) v->Use(nullptr, nullptr, 0);
    // No Tick runs in the loop, so Use itself advances the value: 12 calls of 5 units each. Taking
    // one range of 45 off gives the pose 15.
    EXPECT_NEAR(v->m_curValue, 60.0f, 1e-3f);
    EXPECT_NEAR(v->GetPoseValue(), 15.0f, 1e-3f);
    auto* copy = SpawnAs<Valve>("quick_valve", "copy");
    // The copy starts at 0 and is never used here, so its 60 can only have come with the runtime
    // state.
    CopyRuntime(v, copy);
    EXPECT_NEAR(copy->m_curValue, 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(copy->m_maxValue, 100.0f);
    EXPECT_TRUE(copy->m_usableManyTimes);
    EXPECT_TRUE(copy->m_playWorkSoundOnDecrease);
}

TEST_F(LeverTest, AValveOfBadNumbersHoldsItsStartAndTheLowPoseEnd) {
    auto* v = SpawnAs<Valve>("nan_valve", "nan");
    EXPECT_TRUE(std::isnan(v->m_increaseSpeed));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(v->Use(nullptr, nullptr, 0));
        Tick();
    }
    // Speed times frame time is NaN here. Had it been added, the value would be NaN and this
    // comparison would fail.
    EXPECT_FLOAT_EQ(v->m_curValue, -180.0f);
    EXPECT_FLOAT_EQ(v->GetPoseValue(), 10.0f);  // an empty pose range: its low end
    EXPECT_FALSE(v->m_used);
}

}  // namespace
}  // namespace vk2::ai::test
