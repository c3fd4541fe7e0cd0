// The elevator: its definition values, Toggle, the travel step with its cut
// last step, "finish", rest off the update list, the published velocity and
// the character riding it, and its debug box.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ai/elevator.h"
#include "ai/monster_world_fixture.h"
#include "app/devtools/debug_draw_queue.h"
#include "entity/save_game.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// These tests run an elevator inside a small game world and read its members after each frame. A
// lift is spawned from a text def, given bounds and a body, and then post-spawned, which checks
// its values. Toggle only picks the other end as target, flips the velocity and puts the lift on
// the update list. The travel itself happens in Think, and the physics step after it moves the
// entity, so positions are read only after both have run. The later tests put a character on the
// platform, which takes over the velocity the lift publishes for each frame.
class ElevatorTest : public MonsterWorldTest {
protected:
    // lift_bare leaves out distance and speed, so the defaults of 1 and 0.1 show. lift_zero has
    // values that are finite but too small, and the divisions in lift_nan yield nan and inf, which
    // no range can repair. Axis 3 is one past the valid 0 to 2.
    static constexpr const char* kLiftDefs = R"(
        lift_bare = { class = 'Elevator', physics = { solid_type = 2 } },
        lift_static = { class = 'Elevator', physics = { solid_type = 2, static = true } },
        lift_zero = { class = 'Elevator', travel_dist = 0, travel_speed = 0, physics = { solid_type = 2 } },
        lift_nan = { class = 'Elevator', travel_dist = 0/0, travel_speed = 1/0, physics = { solid_type = 2 } },
        lift_two = { class = 'Elevator', travel_dist = 2, travel_speed = 1, physics = { solid_type = 2 } },
        lift_model = { class = 'Elevator', model = 'lift_model', travel_dist = 2, travel_speed = 1,
                       physics = { solid_type = 2, mass = 100 } },
        lift_axis3 = { class = 'Elevator', travel_dist = 2, travel_speed = 1, travel_axis = 3, physics = { solid_type = 2 } },
    )";

    void SetUp() override {
        MonsterWorldTest::SetUp();
        MakeModel({{-1, {}, {}}, {0, {}, {}}}, "lift_model").Add({"open", rend::GetActivityId("OPEN")});
        ASSERT_TRUE(CharacterDefs(kLiftDefs));
    }
    // The clock is static and outlives a test, so the step is put back here together with its
    // matching inverse (1 / 0.02 = 50). Otherwise the last frame time of one test would leak into
    // the next.
    void TearDown() override {
        GameClock::delta = 0.02f;
        GameClock::invDelta = 50.0f;
        MonsterWorldTest::TearDown();
    }

    // A lift of the def: a 3 x 0.5 x 3 platform whose top is at the
    // position's height, spawned and post-spawned as a level does.
    Elevator* Lift(const char* def, const Vec3& at = {}, bool finish = false) {
        // gtest's ASSERT macros need a void function, so a failed spawn or cast is only noted here
        // and null is returned. Each caller therefore asserts on the result before using it.
        auto* lift = Elevator::Cast(m_container->SpawnEntityByDefName(def, "lift"));
        EXPECT_NE(lift, nullptr) << def;
        if (!lift) return nullptr;
        lift->SetPosition(at);
        // The bounds reach from -0.5 to 0 in height, so their centre lies 0.25 below the position.
        // The debug box test counts on that.
        lift->SetLocalBounds({-1.5f, -0.5f, -1.5f}, {1.5f, 0.0f, 1.5f});
        // The property goes in before PostSpawn, and the lift is already placed by then: the far
        // end is reckoned from the placed position.
        if (finish) EXPECT_TRUE(lift->SetProperty("finish", "1"));
        EXPECT_TRUE(lift->CreatePhysics());
        lift->PostSpawn();
        return lift;
    }

    static void Toggle(Elevator* lift) { lift->ActionToggle(ActionArgs{}); }
    // A lift without an update slot is not thought at all, so this tells a resting lift from a
    // travelling one.
    static bool OnUpdateList(const BaseEntity* e) { return e->GetUpdateSlot() != kNoEntity; }

    // One game frame: the think pass, then the physics that carries the
    // body and the entity to where the lift asked.
    void Frame(float dt = 0.1f) {
        GameClock::delta = dt;
        // The inverse is 0 for an empty frame instead of a division by zero, which lets a test
        // pass a frame time of 0.
        GameClock::invDelta = dt > 0.0f ? 1.0f / dt : 0.0f;
        GameClock::gameTime += dt;
        ++GameClock::frameCount;
        m_container->Think(dt);
        StepPhysics(1);
    }
};

// A value that is finite but too small is raised to 0.01, one that is not finite becomes the
// default, and a bad axis becomes 0, which is x. A def without an axis gets 1, the vertical. Each
// replacement is logged with the def's name, and a def that merely leaves a key out logs nothing.
TEST_F(ElevatorTest, DefinitionValuesAreCheckedAndReplaced) {
    struct Case {
        const char* def;
        float dist, speed;
        int axis;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"lift_bare", 1.0f, 0.1f, 1, {}},
        {"lift_zero", 0.01f, 0.01f, 1,
         {"Invalid 'travel_dist' value '0.000' for elevator def 'lift_zero'!",
          "Invalid 'travel_speed' value '0.000' for elevator def 'lift_zero'!"}},
        // What is no finite number falls back to the default.
        {"lift_nan", 1.0f, 0.1f, 1,
         {"Invalid 'travel_dist' value 'nan' for elevator def 'lift_nan'!",
          "Invalid 'travel_speed' value 'inf' for elevator def 'lift_nan'!"}},
        {"lift_axis3", 2.0f, 1.0f, 0, {"Invalid 'travel_axis' value for elevator def 'lift_axis3'!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        // The capture starts before the spawn because the errors are logged while the lift is
        // being set up.
        LogCapture log;
        Elevator* lift = Lift(c.def);
        ASSERT_NE(lift, nullptr);
        std::vector<std::string> errors = log.Errors();
        // The sign of the nan from 0/0 depends on the platform, and some print it as "-nan". The
        // sign is dropped so that one expected text fits all.
        for (std::string& e : errors)
            if (e.find("-nan") != std::string::npos) e.replace(e.find("-nan"), 4, "nan");
        EXPECT_EQ(errors, c.errors);
        EXPECT_FLOAT_EQ(lift->m_dist, c.dist);
        EXPECT_FLOAT_EQ(lift->m_speed, c.speed);
        EXPECT_EQ(lift->m_axis, c.axis);
        // At rest at 0, heading toward -axis until a Toggle flips it.
        Vec3 v;
        (c.axis == 0 ? v.x : v.y) = -c.speed;
        EXPECT_EQ(lift->m_velocity, v);
        EXPECT_EQ(lift->m_current, 0.0f);
        EXPECT_EQ(lift->m_target, 0.0f);
        EXPECT_FALSE(OnUpdateList(lift));
        // The body is kinematic, a def's "static" notwithstanding.
        ASSERT_NE(lift->GetPhysicsObject(), nullptr);
        EXPECT_TRUE(lift->GetPhysicsObject()->IsKinematic());
        // Every case spawns at the same point, so the lift is taken out before the next one
        // arrives.
        lift->Remove();
        m_container->DeleteRemovedEntities();
        m_container->DeleteRemovedEntities();
    }
    Elevator* forced = Lift("lift_static", {0, 0, 5});
    ASSERT_NE(forced, nullptr);
    EXPECT_TRUE(forced->GetPhysicsObject()->IsKinematic());
}

// The def's axis was fine; the level key brings in the bad one afterwards. PostSpawn checks the
// member again and this time names the entity, not the def.
TEST_F(ElevatorTest, AnAxisOfThreeIsReportedAgainAfterTheLevelSetItAndTravelsAlongX) {
    Elevator* lift = Lift("lift_bare");
    ASSERT_NE(lift, nullptr);
    ASSERT_TRUE(lift->SetProperty("axis", "3"));
    LogCapture log;
    lift->PostSpawn();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Invalid axis value for elevator 'lift'!"});
    Toggle(lift);
    // 25 frames of 0.5 s make 12.5 s, more than the 10 s that a distance of 1 takes at the default
    // speed of 0.1.
    for (int i = 0; i < 25; ++i) Frame(0.5f);
    EXPECT_NEAR(lift->GetPos().x, 1.0f, 1e-5f);
    EXPECT_NEAR(lift->GetPos().y, 0.0f, 1e-5f);
}

TEST_F(ElevatorTest, SavedValuesThatAreNoFiniteNumbersFallBackToTheDefaults) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    // As a broken save image may leave them.
    lift->m_speed = std::nanf("");
    lift->m_dist = std::numeric_limits<float>::infinity();
    LogCapture log;
    lift->PostSpawn();
    // One error for the speed and one for the distance: each is checked by itself.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_FLOAT_EQ(lift->m_speed, 0.1f);
    EXPECT_FLOAT_EQ(lift->m_dist, 1.0f);
    // A level's small speed is only raised to the least one.
    ASSERT_TRUE(lift->SetProperty("speed", "0.001"));
    lift->PostSpawn();
    EXPECT_FLOAT_EQ(lift->m_speed, 0.01f);
    // PostSpawn also rebuilds the velocity from the corrected speed. With the target at 0 it
    // points down the axis.
    EXPECT_EQ(lift->m_velocity, Vec3(0, -0.01f, 0));
    // Loaded broken while it travels: it stops at once, logged.
    Toggle(lift);
    // The Toggle has to come first: a lift at rest is off the update list, and the frame would
    // never reach the check.
    lift->m_current = std::nanf("");
    LogCapture stop;
    Frame();
    EXPECT_EQ(stop.Errors(), std::vector<std::string>{"Elevator 'lift' has travel values that are not finite; it stops"});
    EXPECT_FALSE(OnUpdateList(lift));
    EXPECT_EQ(lift->m_frameVelocity, Vec3());
}

TEST_F(ElevatorTest, ToggleTravelsTheDistanceAndBackWithTheLastStepCut) {
    Elevator* lift = Lift("lift_two", {0, 1, 0});
    ASSERT_NE(lift, nullptr);
    Toggle(lift);
    // Toggle changes the target from 0 to the distance and turns the velocity round. The lift has
    // not moved yet; that waits for the next frame.
    EXPECT_EQ(lift->m_target, 2.0f);
    EXPECT_EQ(lift->m_velocity, Vec3(0, 1, 0));
    EXPECT_TRUE(OnUpdateList(lift));
    // 0.3 s frames: six full steps of 0.3, then 0.2 is all that is left.
    for (int i = 0; i < 6; ++i) {
        Frame(0.3f);
        EXPECT_NEAR(lift->m_frameVelocity.y, 1.0f, 1e-4f);
    }
    // Six steps have brought it to 1.8. A seventh full step would end at 2.1, so it is cut to the
    // 0.2 that remain.
    Frame(0.3f);
    EXPECT_FLOAT_EQ(lift->m_current, 2.0f);
    EXPECT_NEAR(lift->m_delta.y, 0.2f, 1e-5f);
    // The published velocity is the distance really moved over the frame time, 0.2 / 0.3 or about
    // 0.67, not the nominal speed of 1. A rider given the full speed would go past the platform.
    EXPECT_NEAR(lift->m_frameVelocity.y, 0.2f / 0.3f, 1e-4f);
    EXPECT_NEAR(lift->GetPos().y, 3.0f, 1e-5f);
    // It stays listed on arrival because one more update is needed to clear the velocity. Leaving
    // at once would keep 0.67 published for good.
    EXPECT_TRUE(OnUpdateList(lift));
    // The update after arrival zeroes the velocity and leaves the list.
    Frame(0.3f);
    EXPECT_EQ(lift->m_frameVelocity, Vec3());
    EXPECT_EQ(lift->m_delta, Vec3());
    EXPECT_FALSE(OnUpdateList(lift));
    EXPECT_NEAR(lift->GetPos().y, 3.0f, 1e-5f);
    // At rest nothing runs: the animation time stands.
    const float localTime = lift->m_localTime;
    for (int i = 0; i < 3; ++i) Frame(0.3f);
    EXPECT_EQ(lift->m_localTime, localTime);
    EXPECT_NEAR(lift->GetPos().y, 3.0f, 1e-5f);

    Toggle(lift);
    EXPECT_EQ(lift->m_target, 0.0f);
    EXPECT_EQ(lift->m_velocity, Vec3(0, -1, 0));
    // 30 frames give 9 s for a 2 s trip, so the bounds are checked during the travel, on the cut
    // step and at rest.
    for (int i = 0; i < 30; ++i) {
        Frame(0.3f);
        EXPECT_GE(lift->m_current, 0.0f);
        EXPECT_LE(lift->m_current, 2.0f);
    }
    EXPECT_NEAR(lift->GetPos().y, 1.0f, 1e-5f);
    EXPECT_FALSE(OnUpdateList(lift));
}

TEST_F(ElevatorTest, AnAnimatedLiftTravelsItsDistanceToo) {
    Elevator* lift = Lift("lift_model", {0, 1, 0});
    ASSERT_NE(lift, nullptr);
    // The open sequence is already current before any Toggle. This lift has an animation running
    // while it travels, and the distance must come out the same.
    EXPECT_EQ(lift->GetCurrentActivity(), rend::GetActivityId("OPEN"));
    Toggle(lift);
    // 25 frames of 0.1 s would cover 2.5, enough for the distance of 2; from height 1 it ends at
    // 3.
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_NEAR(lift->GetPos().y, 3.0f, 1e-5f);
}

TEST_F(ElevatorTest, AToggleHalfWayTurnsBackAndTwoInOneFrameCancel) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    Toggle(lift);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_NEAR(lift->GetPos().y, 1.0f, 1e-4f);
    // No frame runs between these two calls, so the second undoes the target and the velocity set
    // by the first and the trip goes on upward.
    Toggle(lift);
    Toggle(lift);
    EXPECT_EQ(lift->m_target, 2.0f);
    EXPECT_EQ(lift->m_velocity, Vec3(0, 1, 0));
    Toggle(lift);
    EXPECT_EQ(lift->m_target, 0.0f);
    Frame();
    // The way back starts from where the lift is, at 1.0, and the first frame takes it down by
    // 0.1.
    EXPECT_NEAR(lift->GetPos().y, 0.9f, 1e-4f);
    EXPECT_NEAR(lift->m_frameVelocity.y, -1.0f, 1e-3f);
    // About nine frames cover the remaining 0.9. The others leave room for the update that clears
    // the velocity and takes the lift off the list.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_NEAR(lift->GetPos().y, 0.0f, 1e-5f);
    EXPECT_FALSE(OnUpdateList(lift));
}

TEST_F(ElevatorTest, ASavedTripGoesOnAfterLoading) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    Toggle(lift);
    for (int i = 0; i < 5; ++i) Frame();
    // The state is written bare, without Begin and Finish, so there is no header to check and the
    // read position is set back to 0 by hand.
    SaveGame save;
    lift->SaveRuntime(save);
    // The copy is not post-spawned here, so a current of 0.5 and an upward velocity can only come
    // from the loaded state.
    auto* copy = Elevator::Cast(m_container->SpawnEntityByDefName("lift_two", "copy"));
    ASSERT_NE(copy, nullptr);
    save.SetReadPos(0);
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_FLOAT_EQ(copy->m_current, lift->m_current);
    EXPECT_EQ(copy->m_target, 2.0f);
    EXPECT_EQ(copy->m_velocity, Vec3(0, 1, 0));
    EXPECT_EQ(copy->m_frameVelocity, lift->m_frameVelocity);
    EXPECT_EQ(copy->m_dist, 2.0f);
}

TEST_F(ElevatorTest, FinishStartsAtTheFarEndAndTheFirstToggleComesBack) {
    Elevator* lift = Lift("lift_two", {4, 0, 0}, true);
    ASSERT_NE(lift, nullptr);
    EXPECT_NEAR(lift->GetPos().y, 2.0f, 1e-6f);
    EXPECT_EQ(lift->m_current, 2.0f);
    EXPECT_EQ(lift->m_target, 2.0f);
    // The velocity points up as if the lift had just arrived. The first Toggle can then turn it
    // round like any other and needs no special case.
    EXPECT_EQ(lift->m_velocity, Vec3(0, 1, 0));
    Toggle(lift);
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_NEAR(lift->GetPos().y, 0.0f, 1e-5f);
    EXPECT_NEAR(lift->GetPos().x, 4.0f, 1e-6f);
}

// With no time passed there is no step and no velocity to derive from it. The lift keeps its place
// on the update list, so the trip goes on with the next frame that has a length.
TEST_F(ElevatorTest, AZeroFrameTimeMovesNothingAndPublishesNoVelocity) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    Toggle(lift);
    Frame(0.0f);
    EXPECT_EQ(lift->m_frameVelocity, Vec3());
    EXPECT_EQ(lift->m_current, 0.0f);
    EXPECT_TRUE(OnUpdateList(lift));
}

TEST_F(ElevatorTest, ACharacterStandingOnItTakesItsFrameVelocity) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    TestCharacter* hero = Hero({0, 0, 0});
    ASSERT_NE(hero, nullptr);
    // Moving without any velocity still looks for ground, and that is how the character learns
    // which lift it stands on.
    hero->MoveCharacter(Vec3{}, 0.1f);
    EXPECT_EQ(hero->m_elevator, lift->GetHandle());
    hero->UpdateElevatorVelocity();
    EXPECT_EQ(hero->m_elevMemory, Vec3());
    Toggle(lift);
    Frame();
    hero->UpdateElevatorVelocity();
    EXPECT_NEAR(hero->m_elevMemory.y, 1.0f, 1e-4f);
    // The comparison is exact because the character takes over the lift's published value and does
    // not work out one of its own.
    EXPECT_EQ(hero->m_elevMemory, lift->m_frameVelocity);
    // At rest again it gives nothing.
    for (int i = 0; i < 25; ++i) Frame();
    hero->UpdateElevatorVelocity();
    EXPECT_EQ(hero->m_elevMemory, Vec3());
    // Something else under its feet is no elevator.
    hero->SetElevator(hero, Vec3{0, 1, 0}, 0);
    EXPECT_EQ(hero->m_elevator, kNoEntity);
}

TEST_F(ElevatorTest, ACharacterRidesItUpAndDown) {
    Elevator* lift = Lift("lift_two");
    ASSERT_NE(lift, nullptr);
    TestCharacter* hero = Hero({0, 0.02f, 0});
    ASSERT_NE(hero, nullptr);
    // The lift thinks first (it was placed first); the character's update
    // follows in the same frame, then the physics.
    auto frame = [&]() {
        // Frame() cannot be used here, since the character has to move between the think pass and
        // the physics step.
        GameClock::delta = 0.05f;
        GameClock::invDelta = 20.0f;
        GameClock::gameTime += 0.05f;
        ++GameClock::frameCount;
        m_container->Think(0.05f);
        hero->MoveCharacter(Vec3{}, 0.05f);
        StepPhysics(1);
    };
    // The hero starts 0.02 above the platform; this frame lets it land before the lift sets off.
    frame();
    ASSERT_TRUE(hero->m_standingOnCollision);
    Toggle(lift);
    // 60 frames of 0.05 s are 3 s, so the loop covers the 2 s trip, the arrival and some rest.
    for (int i = 0; i < 60; ++i) {
        frame();
        EXPECT_TRUE(hero->m_standingOnCollision) << i;
        // The lift moves 0.05 in a frame, so a rider one whole frame behind would miss this
        // tolerance of 0.03.
        EXPECT_NEAR(hero->GetPos().y, lift->GetPos().y, 0.03f) << i;
    }
    EXPECT_NEAR(lift->GetPos().y, 2.0f, 1e-5f);
    EXPECT_NEAR(hero->GetPos().y, 2.0f, 0.03f);
    // At rest it carries nothing: the character stays put.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_NEAR(hero->GetPos().y, 2.0f, 0.03f);
    EXPECT_EQ(hero->m_elevMemory, Vec3());
    Toggle(lift);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(hero->GetPos().y, 0.0f, 0.03f);
    EXPECT_TRUE(hero->m_standingOnCollision);
}

TEST_F(ElevatorTest, DebugInfoDrawsTheFarEndBoxAndALineToIt) {
    Elevator* lift = Lift("lift_two", {1, 0, 0});
    ASSERT_NE(lift, nullptr);
    DebugDraw queue;
    // The test's queue lives on the stack, so the former one is remembered and put back at the
    // end.
    DebugDraw* had = DebugDraw::Get();
    DebugDraw::Set(&queue);
    lift->DrawDebugInfo(false, 0, 0, 1.0f);
    EXPECT_EQ(queue.Count(), 0);
    lift->DrawDebugInfo(true, 0, 0, 1.0f);
    // The box is queued first and the line second. The count is asserted because the entries are
    // read by index below.
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0).kind, kDebugBox);
    EXPECT_EQ(queue.At(0).colour, 0xFFFF00FFu);
    // The box's centre: the bounds' centre moved 2 up.
    EXPECT_NEAR(queue.At(0).shape[6], 1.0f, 1e-5f);
    // The bounds' centre is at -0.25, and the far end lies 2 above: -0.25 + 2 = 1.75.
    EXPECT_NEAR(queue.At(0).shape[7], 1.75f, 1e-5f);
    EXPECT_EQ(queue.At(1).kind, kDebugLine);
    EXPECT_NEAR(queue.At(1).shape[4], 2.0f, 1e-5f);
    DebugDraw::Set(had);
}

}  // namespace
}  // namespace vk2::ai::test
