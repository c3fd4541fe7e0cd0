// Monster navigation: planning a move order, the route's upkeep while the
// goal moves, the timed re-plan over the graph, waypoints, the probe of the
// way ahead (side steps, blocked links), shortcuts, wandering, the idle
// near a waypoint and the route in the save image. The walks are scripted.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ai/monster_world_fixture.h"
#include "ai/world_graph.h"
#include "ai/world_graph_fixture.h"
#include "entity/save_game.h"

namespace vk2::ai::test {
namespace {

// Drives a monster's route code one call at a time, with a scripted walker in place of real
// movement probes. A test lays out a tiny graph, gives a move order or writes a route by hand,
// sets the game clock, calls UpdateRoute, FollowRoute or NavigationStep itself, and then reads the
// goal, the route, the flag bytes and the graph's links. Graph, walker, clock and the simplify
// setting are shared beyond a single test, so the fixture sets up the first three before the test
// body and puts the setting back afterwards.
constexpr int kAggressiveIdle = 145;

class MonsterNavigationTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        graph = CreateWorldGraph();
        SetWorldGraphWalker(&walker);
        GameClock::gameTime = 50.0f;
        GameClock::frameCount = 1;
        m_savedSimplify = cvars::ai_usePathSimplify.GetInt();
        ASSERT_TRUE(MonsterDefs(R"(marker = { class = 'BaseEntity' },)"));
        AnimModel& model = *Models()["monster_model"];
        model.Add({"aggressive_idle", kAggressiveIdle});
    }
    void TearDown() override {
        // The walker is a member of the fixture, so its registration has to end before the fixture
        // does. DestroyWorldGraph may run a second time here, because one test has already
        // destroyed the graph itself.
        cvars::ai_usePathSimplify.SetInt(m_savedSimplify);
        SetWorldGraphWalker(nullptr);
        DestroyWorldGraph();
        MonsterWorldTest::TearDown();
    }

    // Nodes (accepted by every hull) and two-way links walkable by all.
    void BuildGraph(const std::vector<Vec3>& positions, const std::vector<std::pair<int, int>>& oneWay) {
        // The pairs are indices into the positions, and a pair is listed once: {0, 1} gives both
        // 0->1 and 1->0.
        BuildTestGraph(*graph, positions, oneWay);
    }
    int LinkOf(int a, int b) const { return TestGraphLink(*graph, a, b); }

    // A kind 3 order already planned into the given route (goal first).
    void Following(TestMonster* m, std::initializer_list<NavPoint> points, int32_t lastPassed = -1) {
        // The list must not be empty, since its first point becomes the order's goal. The order
        // comes first because starting it marks the route as pending; the hand-written route then
        // replaces whatever planning would have produced.
        MoveOrder order(MoveOrderKind::kPosition);
        order.point = points.begin()->Position();
        ASSERT_TRUE(m->StartMoveOrder(order, 1));
        m->m_route.Clear();
        // Points go in goal first, so the last one added is what Next() returns. The distance is
        // what remains from that point to the goal along the route: with the goal at z -12, a
        // waypoint at z -6 carries 6.
        for (const NavPoint& p : points) m->m_route.AddPoint(p.Position(), p.node, p.distance, p.flags);
        m->m_route.lastPassedNode = lastPassed;
        // With the pending bit left on, the next update would plan a route instead of following
        // this one. The light-frame bit is cleared too, because a blocked way has no effect on
        // such a frame.
        m->m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending);
        m->m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kLightFrame);
    }
    // Walks stop at once against the world, side steps fail.
    void BlockEveryWalk() {
        // The script stays in place for the rest of the test, so routes set later by Following are
        // blocked as well.
        walker.walk = [](const Vec3& start, WalkResult& r, const Vec3&) {
            r.kind = WalkKind::kWorld;
            r.end = start;
            r.travelled = 0.0f;
        };
    }
    // True if at least one bit of the mask is set, so EXPECT_FALSE on two joined flags checks that
    // both are clear.
    static bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

    WorldGraph* graph = nullptr;
    ScriptedWalker walker;
    int m_savedSimplify = 1;
};

TEST_F(MonsterNavigationTest, AKindOneOrderToARemovedTargetFailsAtPlanning) {
    TestMonster* m = Monster({0, 0, 0});
    BaseEntity* target = Named("marker", "t", {3, 0, 0});
    ASSERT_TRUE(m && target);
    BuildGraph({{0, 0, 0}}, {});
    MoveOrder order(MoveOrderKind::kEntity);
    order.target = target->GetHandle();
    order.point = {3, 0, 0};
    // The entity is marked for removal but not yet deleted, as DeleteRemovedEntities is not
    // called. That is already enough for the order to count its target as gone.
    target->Remove();
    EXPECT_FALSE(m->StartMoveOrder(order, 2));
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));

    // The same order to a live target plans a straight walk at once.
    BaseEntity* live = Named("marker", "u", {3, 0, 0});
    order.target = live->GetHandle();
    // Mode 2 plans inside the call, so the result and the route can be checked without an update.
    // Following uses mode 1, which leaves the route pending.
    EXPECT_TRUE(m->StartMoveOrder(order, 2));
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed | MonsterFlagB::kRoutePending));
    ASSERT_EQ(m->m_route.count, 1u);
    EXPECT_EQ(m->m_route.Next().flags, NavPointFlags::kEnd);
    EXPECT_EQ(m->GetGoalEntity(), live);
    EXPECT_EQ(m->GetGoalPosition(), (Vec3{3, 0, 0}));
}

TEST_F(MonsterNavigationTest, AMovingGoalIsReplannedByWalkEveryHalfSecondNearAndByTheGraphEverySecondFar) {
    // The graph has nothing near the goal: a graph route fails and the old
    // route stays; a straight walk gives a one-point route at the goal.
    BuildGraph({{100, 0, 100}, {102, 0, 100}}, {{0, 1}});
    struct Case {
        float distance;
        float interval;
        bool byWalk;
    };
    // The two distances sit on either side of the limit: 11.9 is still near, while exactly 12 is
    // already far.
    for (const Case& c : {Case{11.9f, 0.5f, true}, Case{12.0f, 1.0f, false}}) {
        SCOPED_TRACE(c.distance);
        m_container->Clear();
        TestMonster* m = Monster({0, 0, 0});
        BaseEntity* target = Named("marker", "t", {c.distance, 0, 0});
        ASSERT_TRUE(m && target);
        MoveOrder order(MoveOrderKind::kEntity);
        order.target = target->GetHandle();
        ASSERT_TRUE(m->StartMoveOrder(order, 1));
        m->m_route.Clear();
        // A marker away from both the monster and the goal: as long as Next() still gives this
        // point, the route has not been replaced.
        m->m_route.AddPoint({-5, 0, 5}, -1, 0, NavPointFlags::kEnd);  // elsewhere
        m->m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending);
        m->m_lastRouteUpdateTime = GameClock::gameTime;
        const float start = GameClock::gameTime;

        GameClock::gameTime = start + c.interval - 0.05f;
        m->UpdateRoute();
        EXPECT_FLOAT_EQ(m->m_lastRouteUpdateTime, start);
        EXPECT_EQ(m->m_route.Next().Position(), (Vec3{-5, 0, 5}));

        // The interval is inclusive. The near case starts at 50, does nothing at 50.45 and
        // re-plans at 50.5; the far case then starts at 50.5, does nothing at 51.45 and tries at
        // 51.5.
        GameClock::gameTime = start + c.interval;
        m->UpdateRoute();
        // The time moves on even when the graph finds nothing, so a failed attempt also waits a
        // full interval before the next one.
        EXPECT_FLOAT_EQ(m->m_lastRouteUpdateTime, start + c.interval);
        ASSERT_EQ(m->m_route.count, 1u);
        if (c.byWalk)
            EXPECT_EQ(m->m_route.Next().Position(), (Vec3{c.distance, 0, 0}));
        else
            EXPECT_EQ(m->m_route.Next().Position(), (Vec3{-5, 0, 5}));
        // Failing to refresh a route that still exists is not a failed move; the monster keeps the
        // old way.
        EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));
    }
}

TEST_F(MonsterNavigationTest, AFailedGraphRouteIsRetriedEveryFourTenthsAndGivesUpAfterOneAndAHalfSeconds) {
    BuildGraph({{100, 0, 100}, {102, 0, 100}}, {{0, 1}});
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    MoveOrder order(MoveOrderKind::kPosition);
    order.point = {20, 0, 0};
    const float start = GameClock::gameTime;
    // The goal is 20 away, beyond the 12 of a straight walk, and the graph's nodes are far from
    // both ends. The call still returns true, because a failed first search opens the retry period
    // instead of ending the order.
    EXPECT_TRUE(m->StartMoveOrder(order, 0));  // the re-plan at once: far, by the graph
    EXPECT_TRUE(m->m_memory & MonsterMemory::kGraphRetry);
    EXPECT_FLOAT_EQ(m->m_timePathRebuildNext, start + 0.4f);
    EXPECT_FLOAT_EQ(m->m_timePathRebuildFail, start + 1.5f);

    GameClock::gameTime = start + 0.3f;
    m->UpdateRoute();
    EXPECT_FLOAT_EQ(m->m_timePathRebuildNext, start + 0.4f);  // waiting
    // The due time itself counts: at 50.4 the search runs again, fails, and sets the next try to
    // 50.8. The order stays pending and is not yet failed.
    GameClock::gameTime = start + 0.4f;
    m->UpdateRoute();
    EXPECT_FLOAT_EQ(m->m_timePathRebuildNext, start + 0.8f);
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kRoutePending));
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));
    // The monster waits in AGGRESSIVE_IDLE meanwhile.
    m->NavigationStep();
    EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);

    // At 51.5 the deadline set by the first failure is reached. The retries in between do not push
    // it back.
    GameClock::gameTime = start + 1.5f;
    m->UpdateRoute();
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));
}

TEST_F(MonsterNavigationTest, AnEndWaypointInReachSetsGoalReachedWithoutPoppingIt) {
    BuildGraph({{100, 0, 100}}, {});
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    // Node 4 does not exist in this one-node graph; the number just has to be recognisable when it
    // turns up in lastPassedNode.
    Following(m, {{0.2f, 0, 0, 4, 0, NavPointFlags::kEnd}});
    m->UpdateRoute();
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kGoalReached));
    EXPECT_EQ(m->m_route.count, 1u);

    // A plain last waypoint in reach is popped and the route turns pending.
    Following(m, {{0.2f, 0, 0, 4, 0, 0}});
    m->UpdateRoute();
    EXPECT_EQ(m->m_route.lastPassedNode, 4);
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kGoalReached));
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kRoutePending));
}

TEST_F(MonsterNavigationTest, ABlockedWayBlocksTheLinkPairAndASideStepIsWalkedFirst) {
    BuildGraph({{0, 0, 0}, {0, 0, -6}, {0, 0, -12}}, {{0, 1}, {1, 2}});
    TestMonster* m = Monster({0, 0, -0.5f});
    ASSERT_NE(m, nullptr);

    // Blocked, no side step: the pair between the last passed and the next
    // node is blocked for 4 s and the route re-planned.
    BlockEveryWalk();
    // Node 0 was passed last and node 1 comes next, so the blocked pair is 0->1 and 1->0. The link
    // from 1 to 2 lies beyond the obstacle and must stay open.
    Following(m, {{0, 0, -12, 2, 0, NavPointFlags::kEnd}, {0, 0, -6, 1, 6, 0}}, 0);
    m->UpdateRoute();
    for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 0}}) {
        const WorldGraphLink& l = graph->links[LinkOf(a, b)];
        EXPECT_TRUE(l.flags & WorldLinkFlags::kBlocked) << a << "->" << b;
        EXPECT_FLOAT_EQ(l.blockedUntil, GameClock::gameTime + 4.0f);
    }
    EXPECT_FALSE(graph->links[LinkOf(1, 2)].flags & WorldLinkFlags::kBlocked);

    // On a light frame nothing is blocked.
    graph->links[LinkOf(0, 1)].flags = 0;
    graph->links[LinkOf(1, 0)].flags = 0;
    Following(m, {{0, 0, -12, 2, 0, NavPointFlags::kEnd}, {0, 0, -6, 1, 6, 0}}, 0);
    // Set after Following, which clears this bit.
    m->m_flagsA |= MonsterFlagA::kLightFrame;
    m->FollowRoute();
    EXPECT_FALSE(graph->links[LinkOf(0, 1)].flags & WorldLinkFlags::kBlocked);
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kRoutePending));

    // With a side step it becomes the next waypoint (flag 0x02) and the
    // steering heads for it.
    walker.sideStep = [](const Vec3&, const Vec3&, float, Vec3& out) {
        out = {1.5f, 0, -2};
        return true;
    };
    // The walk is still blocked here; just the side step now succeeds. It is put in front of the
    // two existing points, which makes three.
    Following(m, {{0, 0, -12, 2, 0, NavPointFlags::kEnd}, {0, 0, -6, 1, 6, 0}}, 0);
    m->UpdateRoute();
    ASSERT_EQ(m->m_route.count, 3u);
    EXPECT_EQ(m->m_route.Next().flags, NavPointFlags::kSideStep);
    EXPECT_EQ(m->m_route.Next().node, -1);
    EXPECT_EQ(m->m_route.Next().Position(), (Vec3{1.5f, 0, -2}));
    // The distance to the goal is the leg from the side step at (1.5, -2) to the waypoint at (0,
    // -6), about 4.27, plus that waypoint's own 6, so about 10.27.
    EXPECT_NEAR(m->m_route.Next().distance, 6.0f + std::sqrt(1.5f * 1.5f + 16.0f), 1e-4f);
    EXPECT_FALSE(graph->links[LinkOf(0, 1)].flags & WorldLinkFlags::kBlocked);
    m->NavigationStep();
    EXPECT_EQ(m->GetCurrentActivity(), m->m_goal.activity);
}

TEST_F(MonsterNavigationTest, WithoutAGraphABlockedRouteFailsOnTheNextUpdate) {
    DestroyWorldGraph();
    graph = nullptr;
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    BlockEveryWalk();
    Following(m, {{0, 0, -8, -1, 0, NavPointFlags::kEnd}});
    // The first update finds the way blocked and asks for a new plan; the second tries to plan.
    // With the straight walk blocked and no graph to search there is no retry period, so the move
    // fails at once. Wandering needs the graph too and is refused.
    m->UpdateRoute();
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kRoutePending));
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));
    m->UpdateRoute();
    EXPECT_TRUE(Has(m->m_flagsB, MonsterFlagB::kMoveFailed));
    EXPECT_FALSE(m->StartWanderMove(10.0f, {}));
}

TEST_F(MonsterNavigationTest, ShortcutsSkipWaypointsOnlyWhilePathSimplifyIsOn) {
    BuildGraph({{100, 0, 100}}, {});
    struct Case {
        int simplify;
        uint32_t flags;  // of the next waypoint
        uint32_t count;
    };
    // With the setting on, one update drops one waypoint, from three to two, although the walk to
    // the end is open as well. The setting at 0 or kKeep on the next waypoint leaves all three.
    for (const Case& c : {Case{1, 0, 2}, Case{0, 0, 3}, Case{1, NavPointFlags::kKeep, 3}}) {
        SCOPED_TRACE(testing::Message() << c.simplify << " " << c.flags);
        cvars::ai_usePathSimplify.SetInt(c.simplify);
        m_container->Clear();
        TestMonster* m = Monster({0, 0, 0});
        ASSERT_NE(m, nullptr);
        Following(m, {{0, 0, -6, -1, 0, NavPointFlags::kEnd}, {0, 0, -4, -1, 2, 0}, {0, 0, -2, -1, 4, c.flags}});
        m->UpdateRoute();
        EXPECT_EQ(m->m_route.count, c.count);
        // The wait before the next shortcut starts just in the case that took one.
        EXPECT_EQ(m->m_nextSimplifyTime > GameClock::gameTime, c.simplify != 0 && c.flags == 0);
    }
}

TEST_F(MonsterNavigationTest, AggressiveIdleWithinHalfTheWaypointRadius) {
    BuildGraph({{100, 0, 100}}, {});
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    Following(m, {{0, 0, -10, -1, 0, NavPointFlags::kEnd}, {0, 0, -0.15f, -1, 9.85f, 0}});
    m->NavigationStep();  // 0.15 < 0.2, half the hull radius
    EXPECT_EQ(m->GetCurrentActivity(), kAggressiveIdle);
    // 0.25 is above the limit of 0.2, so the monster goes back to the activity of its order, which
    // defaults to running.
    Following(m, {{0, 0, -10, -1, 0, NavPointFlags::kEnd}, {0, 0, -0.25f, -1, 9.75f, 0}});
    m->NavigationStep();
    EXPECT_EQ(m->GetCurrentActivity(), MonsterActivity::kRun);
    EXPECT_TRUE(m->IsFacingNextWaypoint());  // facing -z
    // The goal now lies at +z while the monster still faces -z, as setting a route does not turn
    // it.
    Following(m, {{0, 0, 10, -1, 0, NavPointFlags::kEnd}});
    EXPECT_FALSE(m->IsFacingNextWaypoint());
}

TEST_F(MonsterNavigationTest, SteeringWithoutMovementPosesTurnsByTheRotationSpeedAndMovesAlongTheDirection) {
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    GameClock::delta = 0.05f;  // 13.5 degrees at 270 per second
    // The wanted heading is 90 degrees and the body gets to 13.5 in this step, so the offset is
    // 13.5 - 90 = -76.5. GetMoveDirection takes the offset out again, which is why the movement
    // already points along +x while the body is still turning.
    m->SteerTowards({1, 0, 0});
    const Vec3 facing = m->GetDirection();
    EXPECT_NEAR(std::atan2(facing.x, -facing.z) * 57.29578f, 13.5f, 1e-3f);
    EXPECT_NEAR(m->m_bodyYawOffset, -76.5f, 1e-3f);
    const Vec3 move = m->GetMoveDirection();
    EXPECT_NEAR(move.x, 1.0f, 1e-4f);
    EXPECT_NEAR(move.z, 0.0f, 1e-4f);
}

// A body held toward its enemy (a facing target) still runs its route: the
// root motion goes toward the waypoint, not where the body faces; an update
// that does not steer moves the body along its facing again.
TEST_F(MonsterNavigationTest, ABodyTurnedToItsEnemyRunsAlongItsRouteAndOnlyWhileSteering) {
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    GameClock::delta = 0.05f;
    m->m_moverBoneVel = {0, 0, -4};  // the run's forward motion
    struct Case {
        Vec3 enemy;
        float weight;
    };
    // Enemy ahead (the body keeps facing it), beside and behind the way.
    for (const Case& c : {Case{{0, 0, -10}, 1.0f}, Case{{0, 0, -10}, 0.8f}, Case{{-10, 0, 0}, 0.8f},
                          Case{{0, 0, 10}, 1.0f}}) {
        SCOPED_TRACE(c.enemy.x * 100 + c.enemy.z);
        // Steering turned the body in the previous case, so position and facing are reset to give
        // every case the same start.
        m->SetPosition({0, 0, 0});
        m->FaceDirection({0, 0, -1});
        Following(m, {{10, 0, 0, -1, 0, NavPointFlags::kEnd}});
        m->m_facingTargets.AddPoint(nullptr, c.enemy, c.weight);
        m->NavigationStep();
        // The bone's velocity is 4 along the body's forward, and the route leads to +x. Whatever
        // heading the facing target gives the body, the result has to be (4, 0, 0): direction from
        // the route, speed from the clip.
        const Vec3 v = m->GetSteeredMoverVelocity();
        EXPECT_NEAR(v.x, 4.0f, 1e-3f);
        EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    }
    // With no order left, Update does not steer. An offset kept from the last case would still
    // push the body toward +x, so the velocity must match the facing again.
    m->StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
    m->Update();
    const Vec3 facing = m->GetDirection();
    const Vec3 v = m->GetSteeredMoverVelocity();
    EXPECT_NEAR(v.x, 4.0f * facing.x, 1e-3f);
    EXPECT_NEAR(v.z, 4.0f * facing.z, 1e-3f);
}

TEST_F(MonsterNavigationTest, AWanderMoveStartsAPlannedKindThreeOrderToTheRouteEnd) {
    BuildGraph({{0, 0, -1}, {0, 0, -5}, {0, 0, -9}}, {{0, 1}, {1, 2}});
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->StartWanderMove(6.0f, {0, 0, -1}));
    EXPECT_EQ(m->m_goal.kind, MoveOrderKind::kPosition);
    ASSERT_FALSE(m->m_route.Empty());
    // The goal is taken from the route that was found, whose end is points[0]. As the route is
    // already there, nothing is pending and the next update can follow it.
    EXPECT_EQ(m->m_goal.point, m->m_route.points[0].Position());
    EXPECT_EQ(m->m_goal.goalNode, m->m_route.points[0].node);
    EXPECT_FALSE(Has(m->m_flagsB, MonsterFlagB::kRoutePending | MonsterFlagB::kMoveFailed));
}

TEST_F(MonsterNavigationTest, TheRouteSurvivesTheSaveImage) {
    TestMonster* a = Monster({0, 0, 0}, "a");
    ASSERT_NE(a, nullptr);
    // The values differ from field to field, so a swapped or dropped one shows up after the load.
    // No graph is built: node numbers are stored as they are.
    Following(a, {{1, 2, 3, 7, 0, NavPointFlags::kEnd}, {4, 5, 6, -1, 3, NavPointFlags::kSideStep}}, 5);
    SaveGame image;
    image.Begin();
    a->SaveRuntime(image);
    image.Finish();
    TestMonster* b = Monster({0, 0, 0}, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(image.CheckHeader());
    b->LoadRuntime(image);
    EXPECT_FALSE(image.Refused());
    ASSERT_EQ(b->m_route.count, 2u);
    EXPECT_EQ(b->m_route.lastPassedNode, 5);
    EXPECT_EQ(b->m_route.points[0].node, 7);
    EXPECT_EQ(b->m_route.Next().Position(), (Vec3{4, 5, 6}));
    EXPECT_EQ(b->m_route.Next().flags, NavPointFlags::kSideStep);
}

TEST_F(MonsterNavigationTest, StaleGoalNodesCountAsNone) {
    BuildGraph({{0, 0, -30}, {0, 0, -34}}, {{0, 1}});
    TestMonster* m = Monster({0, 0, 0});
    ASSERT_NE(m, nullptr);
    MoveOrder order(MoveOrderKind::kPosition);
    order.point = {0, 0, -5};
    // The graph has two nodes, so index 40 is out of range and must not be used to look one up.
    // The goal is 5 away, near enough for a straight walk, and the route's point carries -1
    // instead of the stale number.
    order.goalNode = 40;  // from a graph that is gone
    EXPECT_TRUE(m->StartMoveOrder(order, 2));  // the straight walk
    EXPECT_EQ(m->m_route.count, 1u);
    EXPECT_EQ(m->m_route.Next().node, -1);
}

}  // namespace
}  // namespace vk2::ai::test
