// The simple door: its requests, its four events, the always-think list,
// a door that starts open, its bounds from the hit boxes and its save.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/doors.h"
#include "level/mechanism_fixture.h"
#include "level/mechanism_shared.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

using Names = std::vector<std::string>;

// The frame command that the "open" animation carries at 0.9 of its length. The door answers it
// with OnFullyOpen.
constexpr uint32_t kOpenCommand = 36;

// Shared setup for the door tests. Requests go in through Act or the door's own methods, the ticks
// advance it, and the four outputs end up in one counter whose list Events returns in order of
// arrival.
class DoorTest : public MechanismTest {
protected:
    void SetUp() override {
        MechanismTest::SetUp();
        // Bone 1 slides from x 0 to 2 over OPEN and back over CLOSE; OPEN
        // reports fully open at 0.9 of its length.
        AnimModel& m = MakeModel({{}, {0, {0, 1, 0}, {}}}, "door_model");
        m.Add({.name = "open", .activity = 7, .length = 1.0f, .tracks = {Slide(1, {0, 1, 0}, {2, 1, 0})},
               .commands = {{0.9f, kOpenCommand}}});
        m.Add({.name = "close", .activity = 8, .length = 1.0f, .tracks = {Slide(1, {2, 1, 0}, {0, 1, 0})}});
        // This model's "open" has no frame command and no track, which separates reaching the end
        // of the animation from reporting fully open.
        AnimModel& mute = MakeModel({{}, {0, {0, 1, 0}, {}}}, "mute_door_model");
        mute.Add({.name = "open", .activity = 7, .length = 0.5f});
        ASSERT_TRUE(Defs(R"(
            door = { class = 'SimpleDoor', model = 'door_model', dps = 5 },
            mute_door = { class = 'SimpleDoor', model = 'mute_door_model' },
        )"));
    }
    // Runs PostSpawn by hand and wires the outputs afterwards, so an event fired during PostSpawn
    // would not be recorded. A test that needs to see those, or to load values first, has to spawn
    // the door itself.
    SimpleDoor* Door(const char* def = "door", const char* name = "door") {
        auto* d = SpawnAs<SimpleDoor>(def, name);
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        EXPECT_TRUE(d->PostSpawn());
        for (auto [list, event] : {std::pair{&d->m_startOpening, "OnStartOpening"},
                                   {&d->m_fullyOpen, "OnFullyOpen"},
                                   {&d->m_startClosing, "OnStartClosing"},
                                   {&d->m_fullyClosed, "OnFullyClose"}})
            WireToCounter(*list, event);
        return d;
    }
    bool Act(BaseEntity* e, const char* action) { return e->AcceptEvent(action, nullptr, nullptr, Variant{}); }
    // Without a counter there is nothing recorded yet, which reads as an empty list.
    Names Events() const { return m_counter ? m_counter->actions : Names{}; }
    // The x of the sliding bone: 0 when shut, 2 when fully open.
    static float BoneX(SimpleDoor* d) { return d->GetBoneTransform(1).GetTranslation().x; }
};

TEST_F(DoorTest, SpawnsClosedAndOffBothThinkLists) {
    SimpleDoor* d = Door();
    EXPECT_EQ(d->GetState(), SimpleDoor::kClosed);
    EXPECT_FALSE(d->HasFlag(EntityFlags::kUpdating));
    EXPECT_FALSE(Listed(d));
    EXPECT_FLOAT_EQ(d->m_dps, 5.0f);
    // The door refuses to create physics, and the null object below confirms that nothing was made
    // anyway.
    EXPECT_FALSE(d->CreatePhysics());
    EXPECT_EQ(d->GetPhysicsObject(), nullptr);
    Ticks(5);
    EXPECT_TRUE(Events().empty());
}

TEST_F(DoorTest, OpeningReportsFullyOpenAtItsFrameCommandAndLeavesTheListAtTheEnd) {
    SimpleDoor* d = Door();
    ASSERT_TRUE(Act(d, "Open"));
    // The request puts the door on the list at once, but the state is read after the next tick,
    // when the opening has begun.
    EXPECT_TRUE(Listed(d));
    Tick();
    EXPECT_EQ(d->GetState(), SimpleDoor::kOpening);
    EXPECT_EQ(Events(), Names{"OnStartOpening"});
    // "Open" while opening changes nothing.
    Ticks(4);
    // If the repeated request restarted the animation, the local time would fall back towards 0
    // instead of growing.
    const float before = d->GetLocalTime();
    ASSERT_TRUE(Act(d, "Open"));
    Tick();
    EXPECT_GT(d->GetLocalTime(), before);
    EXPECT_EQ(Events(), Names{"OnStartOpening"});
    ASSERT_TRUE(TickUntil([&] { return Events().size() == 2; }, 2.0f));
    EXPECT_EQ(Events(), (Names{"OnStartOpening", "OnFullyOpen"}));
    // The command sits 0.9 seconds into a one-second animation. The window runs from 0.84 to 1.06
    // because the event can only arrive on a tick.
    EXPECT_NEAR(GameClock::gameTime, 0.9f + 0.05f, 0.11f);
    // OnFullyOpen comes before the state changes: the last tenth of the animation still plays as
    // kOpening, and kOpen follows at its end.
    EXPECT_EQ(d->GetState(), SimpleDoor::kOpening);
    ASSERT_TRUE(TickUntil([&] { return !Listed(d); }, 2.0f));
    EXPECT_EQ(d->GetState(), SimpleDoor::kOpen);
    EXPECT_NEAR(BoneX(d), 2.0f, 1e-3f);
    // Open: "Open" is ignored, the door stays off the list.
    ASSERT_TRUE(Act(d, "Open"));
    EXPECT_FALSE(Listed(d));
    Ticks(10);
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(DoorTest, CloseWhileOpeningReversesAtOnceAndReportsFullyClosed) {
    SimpleDoor* d = Door();
    d->Open();
    // Eight ticks stop short of the 0.9 command, which is why OnFullyOpen is missing from the
    // events below.
    Ticks(8);
    ASSERT_EQ(d->GetState(), SimpleDoor::kOpening);
    ASSERT_TRUE(Act(d, "Close"));
    Tick();
    EXPECT_EQ(d->GetState(), SimpleDoor::kClosing);
    EXPECT_EQ(d->GetCurrentActivity(), kActivityClose);
    EXPECT_LT(d->GetLocalTime(), 0.1f);  // CLOSE from its beginning
    EXPECT_EQ(Events(), (Names{"OnStartOpening", "OnStartClosing"}));
    ASSERT_TRUE(TickUntil([&] { return d->GetState() == SimpleDoor::kClosed; }, 2.0f));
    EXPECT_EQ(Events(), (Names{"OnStartOpening", "OnStartClosing", "OnFullyClose"}));
    // The door reaches kClosed first and is off the list by the following tick, so the list is
    // checked one tick later than the state.
    Tick();
    EXPECT_FALSE(Listed(d));
    EXPECT_NEAR(BoneX(d), 0.0f, 1e-3f);
    // Closed: "Close" does nothing.
    d->Close();
    EXPECT_FALSE(Listed(d));
}

TEST_F(DoorTest, ToggleGoesTheOtherWayFromEveryState) {
    struct Case {
        int ticksAfterOpen;  // -1: never opened
        bool closeFirst;
        int state;           // the state before the toggle
        int after;           // the state one frame after it
    };
    // 5 ticks land in the middle of opening and 40 are past its end. Closing after 40 and waiting
    // 3 more lands in the middle of closing, so the four rows cover the four states.
    const Case cases[] = {
        {-1, false, SimpleDoor::kClosed, SimpleDoor::kOpening},
        {5, false, SimpleDoor::kOpening, SimpleDoor::kClosing},
        {40, false, SimpleDoor::kOpen, SimpleDoor::kClosing},
        {40, true, SimpleDoor::kClosing, SimpleDoor::kOpening},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each door gets its own name. n is already incremented when the messages below print it,
        // so the first case shows as 1.
        SimpleDoor* d = Door("door", ("door" + std::to_string(n++)).c_str());
        if (c.ticksAfterOpen >= 0) {
            d->Open();
            Ticks(c.ticksAfterOpen);
        }
        if (c.closeFirst) {
            d->Close();
            Ticks(3);
        }
        // Checks that the setup really reached the intended state; otherwise the toggle would be
        // tested from the wrong one.
        ASSERT_EQ(d->GetState(), c.state) << n;
        ASSERT_TRUE(Act(d, "Toggle"));
        Tick();
        EXPECT_EQ(d->GetState(), c.after) << n;
        // The old door is removed and given a tick before the next case spawns its own.
        d->Remove();
        Tick();
    }
}

TEST_F(DoorTest, AnOpenAnimationWithoutTheCommandStillOpensButNeverReportsIt) {
    SimpleDoor* d = Door("mute_door");
    d->Open();
    // The end of the animation is what makes the door open, so the state arrives without the
    // command, while OnFullyOpen does not.
    ASSERT_TRUE(TickUntil([&] { return d->GetState() == SimpleDoor::kOpen; }, 2.0f));
    Ticks(3);
    EXPECT_EQ(Events(), Names{"OnStartOpening"});
    EXPECT_FALSE(Listed(d));
}

TEST_F(DoorTest, StartOpenedShowsTheLastOpenFrameWithoutEvents) {
    // Spawned without the Door helper, because startOpened must be loaded before PostSpawn reads
    // it and the outputs must be wired before PostSpawn could fire them.
    auto* d = SpawnAs<SimpleDoor>("door", "door");
    WireToCounter(d->m_startOpening, "OnStartOpening");
    WireToCounter(d->m_fullyOpen, "OnFullyOpen");
    ASSERT_TRUE(LoadNode(d, {{"startOpened", "1"}}));
    EXPECT_TRUE(d->m_startOpened);
    ASSERT_TRUE(d->PostSpawn());
    EXPECT_EQ(d->GetState(), SimpleDoor::kOpen);
    // Already open, yet on the list: the door needs a tick to put its bones in the open pose, and
    // leaves the list once that is done.
    EXPECT_TRUE(Listed(d));
    Tick();
    EXPECT_NEAR(BoneX(d), 2.0f, 0.01f);
    Ticks(3);
    EXPECT_FALSE(Listed(d));
    EXPECT_NEAR(BoneX(d), 2.0f, 0.01f);
    EXPECT_TRUE(Events().empty());
    // It closes from there.
    d->Close();
    ASSERT_TRUE(TickUntil([&] { return d->GetState() == SimpleDoor::kClosed; }, 2.0f));
    EXPECT_NEAR(BoneX(d), 0.0f, 1e-3f);
}

TEST_F(DoorTest, BoundsAreTheHitBoxesCornersAndStayWithoutBoxes) {
    // Two hit boxes: one on the root, one on the sliding bone (open, at
    // 2 2 0: the track adds to its bind position).
    AnimModel& m = *Models().at("door_model");
    // The boxes are set on the shared model before the door is spawned. The root box reaches 0.5
    // each way, and the second one sits 1 along z from the sliding bone.
    m.model.hitBoxCount = 2;
    m.model.hitBoxes[0] = {};
    m.model.hitBoxes[0].bone = 0;
    m.model.hitBoxes[0].halfExtents[0] = m.model.hitBoxes[0].halfExtents[1] = m.model.hitBoxes[0].halfExtents[2] = 0.5f;
    m.model.hitBoxes[1] = {};
    m.model.hitBoxes[1].bone = 1;
    m.model.hitBoxes[1].origin[2] = 1.0f;
    m.model.hitBoxes[1].halfExtents[0] = 0.25f;
    m.model.hitBoxes[1].halfExtents[1] = 0.25f;
    m.model.hitBoxes[1].halfExtents[2] = 0.25f;
    SimpleDoor* d = Door();
    d->SetPosition({10, 0, 0});  // the bounds are in the door's frame
    d->Open();
    ASSERT_TRUE(TickUntil([&] { return d->GetState() == SimpleDoor::kOpen; }, 2.0f));
    Vec3 lo, hi;
    d->GetLocalBounds(lo, hi);
    EXPECT_TRUE(Near(lo, {-0.5f, -0.5f, -0.5f}, 1e-3f)) << lo.x << " " << lo.y << " " << lo.z;
    // The open bone is at 2 2 0, so its box is centred on 2 2 1 and reaches 2.25 2.25 1.25. Its
    // lowest corner is 1.75 1.75 0.75, so the minimum above comes from the root box.
    EXPECT_TRUE(Near(hi, {2.25f, 2.25f, 1.25f}, 1e-3f)) << hi.x << " " << hi.y << " " << hi.z;
    EXPECT_TRUE(d->KinematicMask().Has(1));

    // No hit boxes: the bounds before the animation stay.
    m.model.hitBoxCount = 0;
    SimpleDoor* bare = Door("door", "bare");
    // A different size on each axis, so that swapped or rebuilt bounds would show.
    bare->SetLocalBounds({-1, -2, -3}, {1, 2, 3});
    bare->Open();
    Ticks(5);
    bare->GetLocalBounds(lo, hi);
    EXPECT_TRUE(Near(lo, {-1, -2, -3}));
    EXPECT_TRUE(Near(hi, {1, 2, 3}));
}

TEST_F(DoorTest, ASaveMidwayKeepsTheStateAndTheThread) {
    SimpleDoor* d = Door();
    d->Open();
    Ticks(4);
    // The copy starts as a freshly spawned door that was not asked to open, so the opening state
    // below can only come from the copied runtime data.
    auto* copy = SpawnAs<SimpleDoor>("door", "copy");
    CopyRuntime(d, copy);
    EXPECT_EQ(copy->GetState(), SimpleDoor::kOpening);
    ASSERT_NE(copy->StateMachine().QueueHead(), nullptr);
    EXPECT_EQ(copy->StateMachine().QueueHead()->stateId, SimpleDoor::kStateOpening);
    // The queued state keeps its stage as well as its id, so the copy carries on within the
    // opening instead of entering it from stage 0.
    EXPECT_EQ(copy->StateMachine().QueueHead()->stage, 1);
    EXPECT_FLOAT_EQ(copy->m_dps, 5.0f);
}

}  // namespace
}  // namespace vk2::ai::test
