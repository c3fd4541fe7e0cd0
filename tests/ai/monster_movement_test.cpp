// BaseMonster movement: move orders and their defaults, turning, the rotate
// activities, the open-direction and ground probes, and the scripted orders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../tools/actordata/box_pose.h"
#include "ai/monster_world_fixture.h"
#include "level/tag_point.h"

namespace vk2::ai::test {
namespace {

using MonsterMovementTest = MonsterWorldTest;

float Yaw(BaseEntity* e) {
    const Vec3 d = e->GetDirection();
    return std::atan2(d.x, -d.z) * 57.29578f;
}

float Wrapped(float degrees) { return std::remainder(degrees, 360.0f); }

TEST_F(MonsterMovementTest, AMoveOrderFillsItsDefaultsAndAnActivityTheModelLacksIsReported) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    const float radius = m->GetHullRadius();
    ASSERT_GT(radius, 0.0f);

    MoveOrder toPoint;
    toPoint.InitToPosition({5, 0, 5});
    EXPECT_EQ(toPoint.kind, MoveOrderKind::kPosition);
    m->m_memory = MonsterMemory::kUseGraph | MonsterMemory::kGraphRetry | MonsterMemory::kSeenPlayer;
    m->m_flagsB = MonsterFlagB::kMoveFailed | MonsterFlagB::kGoalReached;
    EXPECT_TRUE(m->StartMoveOrder(toPoint, 1));
    EXPECT_FLOAT_EQ(m->m_goal.distance1, 2.0f * radius);
    EXPECT_FLOAT_EQ(m->m_goal.distance2, radius);
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kRun);
    EXPECT_EQ(m->m_memory, MonsterMemory::kSeenPlayer);
    EXPECT_EQ(m->m_flagsB, MonsterFlagB::kRoutePending);

    // Kind 2 goes where the enemy was last known; a walking activity stays.
    BaseEntity* enemy = Named("target", "enemy", {9, 0, 1});
    m->m_enemy = enemy->GetHandle();
    m->m_enemyLastKnownPos = {8, 0, 2};
    MoveOrder chase(MoveOrderKind::kEnemy);
    chase.activity = MonsterActivity::kWalk;
    chase.distance1 = 3.0f;
    m->StartMoveOrder(chase, 1);
    EXPECT_EQ(m->m_goal.point, (Vec3{8, 0, 2}));
    EXPECT_EQ(m->m_goal.target, enemy->GetHandle());
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kWalk);
    EXPECT_FLOAT_EQ(m->m_goal.distance1, 3.0f);

    LogCapture log;
    MoveOrder scary(MoveOrderKind::kPosition);
    scary.activity = MonsterActivity::kRunScary;
    m->StartMoveOrder(scary, 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string("'m' has not activity '") +
                                             rend::GetActivityName(MonsterActivity::kRunScary) + "'"))
        << log.All();
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kRun);

    // Without a model there is no RUN: the order walks.
    TestMonster* bare = Monster({3, 0, 0}, "bare", "bare_monster");
    ASSERT_NE(bare, nullptr);
    bare->StartMoveOrder(toPoint, 1);
    EXPECT_EQ(bare->m_goal.activity, MonsterActivity::kWalk);
    // A stop order stops there.
    m->StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kNone);
}

TEST_F(MonsterMovementTest, TurningIsLimitedByTheRotationSpeed) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    ASSERT_NEAR(Yaw(m), 0.0f, 1e-4f);
    GameClock::delta = 0.02f;
    m->RotateToYaw(90.0f);
    EXPECT_NEAR(Yaw(m), 5.4f, 1e-3f);
    m->RotateToYaw(-170.0f);  // the short way round: back through 0
    EXPECT_NEAR(Yaw(m), 0.0f, 1e-3f);
    m->RotateToYaw(3.0f);
    EXPECT_NEAR(Yaw(m), 3.0f, 1e-3f);
    EXPECT_EQ(m->GetPos(), (Vec3{0, 0, 0}));
    GameClock::delta = 0.0f;
    m->RotateToYaw(60.0f);
    EXPECT_NEAR(Yaw(m), 3.0f, 1e-3f);
}

TEST_F(MonsterMovementTest, RotateActivitiesTurnBackBeyondAHundredDegreesWhenTheModelCan) {
    ASSERT_TRUE(MonsterDefs(R"(
        front_turner = { class = 'TestMonster', health = 100, model = 'front_model' },
    )"));
    AnimModel& front = MakeModel({{-1, {}, {}}}, "front_model");
    front.Add({"idle", kActivityIdle});
    front.Add({"rot_left", MonsterActivity::kRotLeft});
    front.Add({"rot_right", MonsterActivity::kRotRight});
    TestMonster* m = Monster({0, 0, 0});
    TestMonster* f = Monster({3, 0, 0}, "f", "front_turner");
    ASSERT_TRUE(m && f);

    // The ideal yaw 120 degrees to the left (headings grow to the left).
    struct Case {
        float ideal;
        int withBack, without;
    } cases[] = {
        {120.0f, MonsterActivity::kRotBackLeft, MonsterActivity::kRotLeft},
        {-120.0f, MonsterActivity::kRotBackRight, MonsterActivity::kRotRight},
        {60.0f, MonsterActivity::kRotLeft, MonsterActivity::kRotLeft},
        {-100.0f, MonsterActivity::kRotRight, MonsterActivity::kRotRight},
    };
    for (const Case& c : cases) {
        for (TestMonster* t : {m, f}) {
            t->PlayActivity(kActivityIdle, true);
            t->m_idealYaw = c.ideal;
            EXPECT_TRUE(t->StartTurnToIdealYaw()) << c.ideal;
            EXPECT_EQ(t->GetCurrentActivity(), t == m ? c.withBack : c.without) << c.ideal;
        }
    }
    // A turn already playing is kept for the other size and re-armed.
    m->m_cycled = true;
    m->m_idealYaw = -30.0f;
    EXPECT_TRUE(m->StartTurnToIdealYaw());
    EXPECT_EQ(m->GetCurrentActivity(), MonsterActivity::kRotRight);
    EXPECT_FALSE(m->m_cycled);
    // Four degrees start nothing.
    m->PlayActivity(kActivityIdle, true);
    m->m_idealYaw = 4.0f;
    EXPECT_FALSE(m->StartTurnToIdealYaw());
    EXPECT_EQ(m->GetCurrentActivity(), kActivityIdle);
}

// The rotate clips as actordata writes them turn the mover bone, and the
// monster playing one turns with it: ROT_RIGHT (asked for when its heading
// is above the wanted one) toward smaller headings, ROT_LEFT toward greater,
// the back turns half a turn over their length. A clip that does not turn
// the mover leaves the heading where the last turn put it.
TEST_F(MonsterMovementTest, TheRotateClipsTurnTheMonsterTheWayItsTurnsAskFor) {
    ASSERT_TRUE(MonsterDefs(R"(
        turner = { class = 'TestMonster', health = 100, model = 'turner_model' },
    )"));
    // The figures' first bones: root, body, mover, then the posed ones.
    std::vector<BoneShape> bones(9, BoneShape{0, {}, {}});
    bones[0].parent = -1;
    AnimModel& model = MakeModel(bones, "turner_model");
    model.model.moverBone = actordata::pose_bones::kMover;
    auto clip = [](const char* name, float length) {
        return actordata::ClipAnimation({name, length, {{0, {}}, {0.5f, {}}, {1, {}}}}).tracks;
    };
    model.Add({"rot_left", MonsterActivity::kRotLeft, 0.6f, clip("rot_left", 0.6f)});
    model.Add({"rot_right", MonsterActivity::kRotRight, 0.6f, clip("rot_right", 0.6f)});
    model.Add({"rot_back_left", MonsterActivity::kRotBackLeft, 0.9f, clip("rot_back_left", 0.9f)});
    model.Add({"rot_back_right", MonsterActivity::kRotBackRight, 0.9f, clip("rot_back_right", 0.9f)});
    model.Add({"threat", rend::GetActivityId("THREAT"), 1.0f, clip("threat", 1.0f)});

    struct Case {
        int activity;
        float degreesPerSecond;
    } cases[] = {
        {MonsterActivity::kRotLeft, 150.0f},
        {MonsterActivity::kRotRight, -150.0f},
        {MonsterActivity::kRotBackLeft, 200.0f},
        {MonsterActivity::kRotBackRight, -200.0f},
        {rend::GetActivityId("THREAT"), 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "t" + std::to_string(n++);
        TestMonster* m = Monster({2.0f * static_cast<float>(n), 0, 0}, name.c_str(), "turner");
        ASSERT_NE(m, nullptr);
        Variant activity;
        activity.SetString(rend::GetActivityName(c.activity));
        m->AcceptEvent("SetActivityLooped", m, m, activity);
        ASSERT_EQ(m->GetCurrentActivity(), c.activity);
        Think(m, 10);  // 0.2 s
        EXPECT_NEAR(Yaw(m), c.degreesPerSecond * 0.2f, 2.0f) << rend::GetActivityName(c.activity);
        EXPECT_NEAR(m->GetDirection().y, 0.0f, 1e-4f);
        EXPECT_NEAR(m->GetPos().x, 2.0f * static_cast<float>(n), 1e-4f);
        // Past the end of the clip's cycle it goes on turning.
        Think(m, 40);
        EXPECT_NEAR(std::fabs(Wrapped(Yaw(m))), std::fabs(Wrapped(c.degreesPerSecond * 1.0f)), 8.0f)
            << rend::GetActivityName(c.activity);
        // Then a clip that does not turn holds the heading.
        const float held = Yaw(m);
        activity.SetString("THREAT");
        m->AcceptEvent("SetActivityLooped", m, m, activity);
        Think(m, 20);
        EXPECT_NEAR(Yaw(m), held, 1e-3f) << rend::GetActivityName(c.activity);
    }
}

TEST_F(MonsterMovementTest, TheOpenYawIsTheFirstProbeWithRoomOrTheFreestOne) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 1, 0});
    ASSERT_NE(m, nullptr);
    m->m_distToAware = 10.0f;
    m->m_eyeOffset = 0.5f;
    EXPECT_FLOAT_EQ(m->FindOpenYaw(0.0f), 0.0f);  // nothing in the way
    // A wall a unit ahead: the first probe 60 degrees off is open.
    Block({0, 1.5f, -1.5f}, {0.5f, 2.0f, 0.5f}, "wall");
    EXPECT_FLOAT_EQ(m->FindOpenYaw(0.0f), -60.0f);
    // Walled in at the sides, 1.2 units away: only the back is open.
    Block({-1.5f, 1.5f, 0}, {0.3f, 2.0f, 3.0f}, "wall");
    Block({1.5f, 1.5f, 0}, {0.3f, 2.0f, 3.0f}, "wall");
    Block({0, 1.5f, 1.8f}, {3.0f, 2.0f, 0.1f}, "wall");
    EXPECT_FLOAT_EQ(m->FindOpenYaw(0.0f), -180.0f);
    // Closed all round, nowhere 1.5 free: the probe with the most room
    // (-60, to the left wall 1.25 away across).
    TestMonster* boxed = Monster({20, 1, 0}, "boxed");
    boxed->m_distToAware = 10.0f;
    boxed->m_eyeOffset = 0.5f;
    Block({20, 1.5f, -1.5f}, {0.5f, 2.0f, 0.5f}, "wall");
    Block({18.45f, 1.5f, 0}, {0.3f, 2.0f, 3.0f}, "wall");
    Block({21.4f, 1.5f, 0}, {0.3f, 2.0f, 3.0f}, "wall");
    Block({20, 1.5f, 0.7f}, {3.0f, 2.0f, 0.1f}, "wall");
    EXPECT_FLOAT_EQ(boxed->FindOpenYaw(0.0f), -60.0f);
}

TEST_F(MonsterMovementTest, TheGroundTiltEasesToLevelOnFlatGroundAndWithoutHits) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    GameClock::delta = 0.05f;
    for (bool floor : {false, true}) {
        if (floor) Block({0, -0.5f, 0}, {10, 0.5f, 10});
        m->m_tiltPitch = 20.0f;
        m->m_tiltRoll = -10.0f;
        m->AlignToGround();
        // Factor 8 x 0.05 = 0.4 of the way to 0.
        EXPECT_NEAR(m->m_tiltPitch, 12.0f, 1e-3f) << floor;
        EXPECT_NEAR(m->m_tiltRoll, -6.0f, 1e-3f) << floor;
    }
    // A slope falling away ahead pitches the body (clamped to 45).
    TestMonster* s = Monster({30, 2, 0}, "s");
    ASSERT_NE(s, nullptr);
    Slope({30, 2, 0}, 20.0f);
    s->m_tiltPitch = s->m_tiltRoll = 0.0f;
    GameClock::delta = 1.0f;  // the whole way at once
    s->AlignToGround();
    EXPECT_NEAR(std::fabs(s->m_tiltPitch), 20.0f, 1.0f);
    EXPECT_NEAR(s->m_tiltRoll, 0.0f, 1.0f);
}

TEST_F(MonsterMovementTest, APatrolStartsAtTheNearestPointAndWalksTheNumbersRound) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    Named("tag", "wp1", {10, 0, 0});
    Named("tag", "wp2", {20, 0, 0});
    BaseEntity* wp3 = Named("tag", "wp3", {2, 0, 0});
    Named("tag", "far4", {100, 0, 0});
    {
        LogCapture log;
        m->AcceptEvent("ScriptPatrol", m, m, Variant());
        m->ScriptPatrol("");
        m->ScriptPatrol("nothing");
        EXPECT_EQ(log.Count(LogLevel::ERROR, "ScriptedPatrol: target entity name not specified"), 2);
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "ScriptedPatrol: target entity not found (nothing)")) << log.All();
        EXPECT_EQ(m->m_patrolTarget, kNoEntity);
        EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    }
    m->ScriptPatrol("wp");
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kScriptPatrol);
    EXPECT_EQ(m->GetPatrolTarget(), wp3);
    // wp3 without wp4 wraps to wp1; with wp4 it goes on.
    TagPoint* next = m->GetNextPatrolPoint();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->GetName(), "wp1");
    BaseEntity* wp4 = Named("tag", "wp4", {30, 0, 0});
    EXPECT_EQ(m->GetNextPatrolPoint(), wp4);

    // wp1 with no wp2 ends the patrol; a name without a number has no next.
    TagPoint* lone = TagPoint::Cast(Named("tag", "post1", {1, 0, 0}));
    m->m_patrolTarget = lone->GetHandle();
    EXPECT_EQ(m->GetNextPatrolPoint(), nullptr);
    m->m_patrolTarget = Named("tag", "gate", {1, 0, 1})->GetHandle();
    EXPECT_EQ(m->GetNextPatrolPoint(), nullptr);

    // The patrol holds the point by handle: a removed point is none.
    m->m_patrolTarget = wp3->GetHandle();
    wp3->Remove();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(m->GetPatrolTarget(), nullptr);
    EXPECT_EQ(m->GetNextPatrolPoint(), nullptr);
}

TEST_F(MonsterMovementTest, AScriptedRunGoesToTheActivatorAndAForcedOneBlocksUnforcedChanges) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    BaseEntity* activator = Named("target", "trigger_user", {4, 0, -4});
    BaseEntity* post = Named("tag", "post", {-6, 0, 0});
    {
        LogCapture log;
        m->AcceptEvent("ScriptRunTo", activator, m, Variant());
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "ScriptRunTo: target entity name not specified"));
    }
    Variant name;
    name.SetString("!activator");
    ASSERT_TRUE(m->AcceptEvent("ScriptRunTo", activator, m, name));
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kScriptRunTo);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kEntity);
    EXPECT_EQ(m->m_goal.target, activator->GetHandle());
    EXPECT_EQ(m->m_goal.point, activator->GetPos());
    EXPECT_FALSE(m->IsScripted());  // not forced
    EXPECT_TRUE(m->SetState(MonsterState::kThreat, false));

    name.SetString("post");
    m->AcceptEvent("ScriptRunScaryTo", activator, m, name);
    EXPECT_TRUE(m->IsScripted());
    EXPECT_EQ(m->m_goal.target, post->GetHandle());
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kRunScary);
    EXPECT_FALSE(m->SetState(MonsterState::kThreat, false));
    m->AcceptEvent("ScriptRunTo", activator, m, name);  // unforced: refused
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kRunScary);
    m->AcceptEvent("SetActivity", m, m, Variant());
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kScriptRunTo);
    // A forced change ends the lock.
    EXPECT_TRUE(m->SetState(MonsterState::kIdle, true));
    EXPECT_TRUE(m->SetState(MonsterState::kThreat, false));

    // npc_go's move to a point is forced too.
    m->ScriptMoveToPoint({1, 0, 9});
    EXPECT_TRUE(m->IsScripted());
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    EXPECT_EQ(m->m_goal.point, (Vec3{1, 0, 9}));
}

TEST_F(MonsterMovementTest, RotateToFacesTheTargetAndSetActivityStopsAndPlays) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    Named("tag", "east", {5, 3, 0});
    Variant name;
    name.SetString("east");
    m->AcceptEvent("ScriptRotateTo", m, m, name);
    EXPECT_NEAR(Yaw(m), 90.0f, 1e-3f);
    EXPECT_NEAR(m->GetDirection().y, 0.0f, 1e-5f);

    m->m_goal.InitToPosition({3, 0, 3});
    name.SetString(rend::GetActivityName(MonsterActivity::kWalk));
    m->AcceptEvent("SetActivityLooped", m, m, name);
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kPlayActivity);
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kNone);
    EXPECT_EQ(m->GetCurrentActivity(), MonsterActivity::kWalk);
}

TEST_F(MonsterMovementTest, TheNearestRememberedPositionIsTheMonstersOwnWithoutMemories) {
    ASSERT_TRUE(MonsterDefs());
    TestMonster* m = Monster({1, 0, 1});
    BaseEntity* a = Named("target", "a", {0, 0, 0});
    BaseEntity* b = Named("target", "b", {0, 0, 0});
    ASSERT_TRUE(m && a && b);
    EXPECT_EQ(m->GetNearestRememberedPosition(), (Vec3{1, 0, 1}));
    m->m_targetMemory.Remember({10, 0, 0}, a, true, false);
    m->m_targetMemory.Remember({3, 0, 2}, b, false, true);
    EXPECT_EQ(m->GetNearestRememberedPosition(), (Vec3{3, 0, 2}));
    EXPECT_EQ(m->GetMoveDirection(), m->GetDirection());
}

}  // namespace
}  // namespace vk2::ai::test
