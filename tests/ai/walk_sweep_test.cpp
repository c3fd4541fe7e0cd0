// The walk sweep over a real physics world: floors, edges, the end-height
// check, pushable bodies, and the side-step search.
#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/console/cvar.h"

#include "../physics/physics_test_support.h"
#include "ai/walk_sweep.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"

namespace vk2::ai::test {
namespace {

using vk2::test::PhysicsTest;

constexpr int kGroup = 1;  // inside the walk masks 0x902 and 0x943

// An entity that owns the body the test gives it.
class Body : public BaseEntity {
public:
    explicit Body(PhysicsObject* object) {
        m_physicsObject = object;
        object->m_owner = this;
    }
    ~Body() override {
        if (m_physicsObject) m_physicsObject->m_owner = nullptr;
        m_physicsObject = nullptr;
    }
};

class WalkSweepTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        cvars::mover_useRaycasts.SetInt(1);
    }
    void TearDown() override {
        cvars::mover_useRaycasts.SetInt(1);
        PhysicsTest::TearDown();
    }
    // A floor slab whose top is at `top`, covering x0..x1 and z0..z1.
    static PhysicsObject* Floor(float x0, float x1, float z0, float z1, float top = 0.0f) {
        return StaticBox({(x0 + x1) / 2, top - 0.5f, (z0 + z1) / 2}, {(x1 - x0) / 2, 0.5f, (z1 - z0) / 2}, kGroup);
    }
    static WalkResult Walk(const Vec3& from, const Vec3& to, const WalkAgent& agent) {
        WalkResult r;
        WalkSweep(from, r, to, agent);
        return r;
    }
    WalkAgent monster = MakeMonsterWalkAgent(nullptr, 0, 0x902);
};

TEST_F(WalkSweepTest, FlatGroundIsClearAndEndsOnTheGroundBelowTheGoal) {
    Floor(-50, 50, -50, 50);
    const WalkResult r = Walk({0, 0, 0}, {5, 0.5f, 0}, monster);
    EXPECT_EQ(r.kind, WalkKind::kClear);
    EXPECT_NEAR(r.travelled, 5.0f, 1e-4f);
    EXPECT_NEAR(r.end.x, 5.0f, 1e-4f);
    EXPECT_NEAR(r.end.y, 0.0f, 1e-3f);
    // A request shorter than 0.01 is clear at once, where it started.
    const WalkResult none = Walk({1, 7, 1}, {1.005f, 0, 1}, monster);
    EXPECT_EQ(none.kind, WalkKind::kClear);
    EXPECT_EQ(none.end.y, 7.0f);
}

TEST_F(WalkSweepTest, EndingMoreThanTheHullsHeightOffTheGoalIsTheWorld) {
    Floor(-50, 50, -50, 50);
    const float full = GetHullSize(0);  // 1.5
    const WalkResult high = Walk({0, 0, 0}, {4, full + 0.1f, 0}, monster);
    EXPECT_EQ(high.kind, WalkKind::kWorld);
    EXPECT_EQ(high.hitPoint.LengthSq(), 0.0f);
    EXPECT_EQ(Walk({0, 0, 0}, {4, full - 0.1f, 0}, monster).kind, WalkKind::kClear);
    EXPECT_EQ(Walk({0, 0, 0}, {4, -full - 0.1f, 0}, monster).kind, WalkKind::kWorld);
}

TEST_F(WalkSweepTest, TwoBareCornersOnTheFirstStepIsNoGround) {
    // The floor ends at x = 0.2: the first step's front corners (x 0.8) are bare.
    Floor(-50, 0.2f, -50, 50);
    const WalkResult r = Walk({0, 0, 0}, {4, 0, 0}, monster);
    EXPECT_EQ(r.kind, WalkKind::kNoGround);
    EXPECT_EQ(r.travelled, 0.0f);
    EXPECT_NEAR(r.end.x, 0.0f, 1e-5f);
    // With the floor carried on the same walk is clear.
    Floor(0.2f, 50, -50, 50, 0.0f);
    EXPECT_EQ(Walk({0, 0, 0}, {4, 0, 0}, monster).kind, WalkKind::kClear);
}

TEST_F(WalkSweepTest, WithoutCornerRaysEveryWalkHasNoGround) {
    Floor(-50, 50, -50, 50);
    cvars::mover_useRaycasts.SetInt(0);
    const WalkResult r = Walk({0, 0, 0}, {3, 0, 0}, monster);
    EXPECT_EQ(r.kind, WalkKind::kNoGround);
    EXPECT_EQ(r.travelled, 0.0f);
}

TEST_F(WalkSweepTest, ANonFiniteEndStopsAtOnceWithNoGround) {
    Floor(-50, 50, -50, 50);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3& goal : {Vec3{inf, 0, 0}, Vec3{nan, 0, 0}, Vec3{0, 0, -inf}, Vec3{1, nan, 1}}) {
        const WalkResult r = Walk({0, 0, 0}, goal, monster);
        EXPECT_EQ(r.kind, WalkKind::kNoGround);
        EXPECT_EQ(r.travelled, 0.0f);
    }
    EXPECT_EQ(Walk({nan, 0, 0}, {1, 0, 0}, monster).kind, WalkKind::kNoGround);
}

TEST_F(WalkSweepTest, TheBuildWalksThroughALightCrateAMonsterStandsOnIt) {
    Floor(-50, 50, -50, 50);
    // A 20 kg slab 0.2 high round the goal.
    PhysicsObject* crate = DynamicBox({0, 0.1f, 0}, {1.0f, 0.1f, 1.0f}, kGroup, 20.0f);
    Body crateEntity(crate);
    ASSERT_NEAR(crate->GetMass(), 20.0f, 1e-3f);
    const WalkResult build = Walk({-4, 0, 0}, {0, 0, 0}, MakeBuildWalkAgent(0));
    EXPECT_EQ(build.kind, WalkKind::kClear);
    EXPECT_NEAR(build.end.y, 0.0f, 1e-3f);
    const WalkResult mon = Walk({-4, 0, 0}, {0, 0, 0}, monster);
    EXPECT_EQ(mon.kind, WalkKind::kClear);
    EXPECT_NEAR(mon.end.y, 0.2f, 1e-3f);
    // The test route's agent pushes up to 50 x 0.85: the crate as well.
    EXPECT_NEAR(Walk({-4, 0, 0}, {0, 0, 0}, MakeTestRouteWalkAgent(0)).end.y, 0.0f, 1e-3f);
    // The walker itself is never stood on, whatever its mass.
    WalkAgent self = monster;
    self.ignored = &crateEntity;
    EXPECT_NEAR(Walk({-4, 0, 0}, {0, 0, 0}, self).end.y, 0.0f, 1e-3f);
}

TEST(WalkFilterTest, BlocksTheWorldBodilessStaticAndContactlessAlways) {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    BaseEntity loose;
    const WalkFilter everything = WalkFilter::WithLimit(nullptr, FLT_MAX);
    EXPECT_FALSE(everything.IsIgnored(nullptr));
    EXPECT_FALSE(everything.IsIgnored(&loose));  // no physics object
    EXPECT_TRUE(WalkFilter::WithLimit(&loose, 0.0f).IsIgnored(&loose));
    cvars::mover_pushableMassScale.SetFloat(0.5f);
    EXPECT_FLOAT_EQ(WalkFilter(nullptr, 10.0f).Limit(), 5.0f);
    cvars::mover_pushableMassScale.SetFloat(0.85f);
}

TEST_F(WalkSweepTest, SideStepGoesRoundAPitBesideTheLine) {
    // Ground everywhere but a pit left of the line from (0,0,0) to (6,0,0)
    // (the side vector of +x is -z) that catches the body on the line.
    Floor(-50, 50, -50, -1.2f);
    Floor(-50, 50, -0.15f, 50);
    Floor(-50, 1.5f, -1.2f, -0.15f);
    Floor(2.5f, 50, -1.2f, -0.15f);
    const Vec3 from{0, 0, 0}, to{6, 0, 0};
    const WalkResult direct = Walk(from, to, monster);
    ASSERT_EQ(direct.kind, WalkKind::kNoGround);
    Vec3 side;
    ASSERT_TRUE(FindSideStep(to, from, monster, direct.travelled, side, nullptr));
    // The right candidate, one radius off the line and a radius past the stop.
    const float r = GetNavigationHull(0).radius;
    EXPECT_NEAR(side.z, r, 1e-4f);
    EXPECT_NEAR(side.x, direct.travelled + r, 1e-4f);
    WalkResult via;
    EXPECT_TRUE(WalkViaPoint(via, monster, from, side, to, nullptr));
}

TEST_F(WalkSweepTest, SideStepTriesAtMostSixCandidates) {
    // An island: nothing beyond x = 1 on either side.
    Floor(-50, 1.0f, -50, 50);
    const WalkResult direct = Walk({0, 0, 0}, {6, 0, 0}, monster);
    ASSERT_EQ(direct.kind, WalkKind::kNoGround);
    const uint32_t before = WalkSweepCount();
    Vec3 side;
    EXPECT_FALSE(FindSideStep({6, 0, 0}, {0, 0, 0}, monster, direct.travelled, side, nullptr));
    // Three rounds of a left and a right candidate, at most two legs each.
    EXPECT_LE(WalkSweepCount() - before, 12u);
    EXPECT_GE(WalkSweepCount() - before, 6u);
    // A waypoint on the spot is its own side step.
    EXPECT_TRUE(FindSideStep({0, 0, 0.0005f}, {0, 0, 0}, monster, 0.0f, side, nullptr));
    EXPECT_EQ(side.z, 0.0005f);
}

TEST_F(WalkSweepTest, VisualisedStepsAndLegsGoToTheDebugQueue) {
    Floor(-50, 2.0f, -50, 50);
    DebugDraw queue;
    DebugDraw::Set(&queue);
    cvars::ai_visualizeMoves.SetInt(1);
    // Steps of 0.4 to x = 1.2 stand; the next finds no ground under its front.
    const WalkResult r = Walk({0, 0, 0}, {4, 0, 0}, monster);
    cvars::ai_visualizeMoves.SetInt(0);
    EXPECT_EQ(r.kind, WalkKind::kNoGround);
    ASSERT_GE(queue.Count(), 2);
    for (int i = 0; i + 1 < queue.Count(); ++i) {
        EXPECT_EQ(queue.At(i).kind, kDebugBox);
        EXPECT_EQ(queue.At(i).colour, 0xFF00FF00u);
    }
    EXPECT_EQ(queue.At(queue.Count() - 1).colour, 0xFFAA0000u);
    queue.Clear();
    cvars::ai_debugTriangulation.SetInt(1);
    WalkResult via;
    EXPECT_FALSE(WalkViaPoint(via, monster, {0, 0, 0}, {1, 0, 0}, {4, 0, 0}, nullptr));
    cvars::ai_debugTriangulation.SetInt(0);
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0).kind, kDebugLine);
    EXPECT_EQ(queue.At(0).colour, 0xFF00FF00u);
    EXPECT_EQ(queue.At(1).colour, 0xFFAA0000u);
    DebugDraw::Set(nullptr);
}

TEST_F(WalkSweepTest, TheInstalledWalkerServesTheGraph) {
    Floor(-50, 50, -50, 50);
    InstallWalkSweep();
    ASSERT_EQ(GetWorldGraphWalker(), &GetWalkSweepWalker());
    WorldGraph graph;
    NavPath path;
    EXPECT_TRUE(graph.FindDirectRoute({5, 0, 0}, monster, {0, 0, 0}, path, 0.0f, -1, nullptr));
    EXPECT_EQ(path.count, 1u);
    SetWorldGraphWalker(nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
