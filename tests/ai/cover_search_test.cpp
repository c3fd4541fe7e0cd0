// Cover and firing-position searches over a hand-built graph, with rays the
// test decides and a scripted walker.
#include <gtest/gtest.h>

#include "core/console/cvar.h"

#include <cmath>
#include <functional>

#include "ai/cover_search.h"
#include "entity/base_entity.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "world_graph_fixture.h"

namespace vk2::ai::test {
namespace {

// A ray is blocked by what `g_blocker` returns for it: null for a clear ray,
// else the entity hit (g_world for the static world).
BaseEntity* const g_world = reinterpret_cast<BaseEntity*>(0x1);
inline std::function<BaseEntity*(const Vec3&, const Vec3&)> g_blocker;
inline PhysicsObject* g_bodies[3];

void BlockerRays(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t) {
    BaseEntity* hitEntity = g_blocker ? g_blocker(from, to) : nullptr;
    if (!hitEntity) return;
    RayHit hit{};
    hit.point = from;
    hit.distance = 0.5f;
    if (hitEntity != g_world) {
        for (PhysicsObject* body : g_bodies)
            if (body && body->m_owner == hitEntity) hit.object = body;
    }
    cb.Report(&hit);
}

class CoverSearchTest : public WorldGraphTest {
protected:
    void SetUp() override {
        WorldGraphTest::SetUp();
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        static const TraceQueryHooks hooks{&BlockerRays, nullptr, nullptr};
        SetTraceQueryHooks(&hooks);
        g_blocker = nullptr;
        for (int i = 0; i < 3; ++i) {
            bodies[i].m_owner = &entities[i];
            g_bodies[i] = &bodies[i];
        }
        monster.self = &entities[0];
        monster.eyeOffset = {0, 1, 0};
        LastCoverNode() = 0;
        plat::SeedRandom(7);
    }
    void TearDown() override {
        g_blocker = nullptr;
        for (PhysicsObject*& body : g_bodies) body = nullptr;
        for (PhysicsObject& body : bodies) body.m_owner = nullptr;
        DestroyWorldGraph();
        WorldGraphTest::TearDown();
    }
    // The fixture's graph becomes the level's.
    void Publish() { *CreateWorldGraph() = graph; }
    // Rays from the threat's eye are blocked when they end at a node's eye
    // whose x is in `hidden`.
    void HideAt(std::vector<float> hidden) {
        g_blocker = [hidden](const Vec3& from, const Vec3& to) -> BaseEntity* {
            if (from.x > -50.0f) return nullptr;  // not from the threat
            for (float x : hidden)
                if (std::fabs(to.x - x) < 1e-3f) return g_world;
            return nullptr;
        };
    }
    const Vec3 threat{-100, 0, 0};
    const Vec3 threatEye{-100, 1, 0};
    BaseEntity entities[3];  // the monster, a target, another monster
    PhysicsObject bodies[3];
    CoverSearcher monster;
};

TEST_F(CoverSearchTest, InTheOpenNothingIsFound) {
    Build({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}}, {{0, 1}, {1, 2}, {2, 3}});
    Publish();
    const CoverSpot spot = FindCoverNode(monster, threat, threatEye, 0, 16);
    EXPECT_FALSE(spot.found);
    EXPECT_EQ(spot.node, -1);
    EXPECT_EQ(spot.point.LengthSq(), 0.0f);
    // Without a graph, or with an invalid one, nothing either.
    GetWorldGraph()->valid = false;
    HideAt({4});
    EXPECT_FALSE(FindCoverNode(monster, threat, threatEye, 0, 16).found);
    DestroyWorldGraph();
    EXPECT_FALSE(FindCoverNode(monster, threat, threatEye, 0, 16).found);
}

TEST_F(CoverSearchTest, DistanceRingCases) {
    Build({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {9, 0, 0}, {12, 0, 0}, {16, 0, 0}, {17, 0, 0}},
          {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
    Publish();
    struct Case {
        float min, max;
        std::vector<float> hidden;
        int expected;  // node, -1 none
    };
    const Case cases[] = {
        {10, 16, {4, 8, 9, 12, 16, 17}, 3},  // min clamped to 8; 8 itself is out (strict)
        {0, 16, {16, 17}, -1},               // max is strict
        {4, 16, {4, 16}, -1},                // both bounds strict
        {4, 16, {4, 12, 16}, 4},
        {0, 16, {0}, -1},                    // the start node at the monster's own spot: distance 0 is not > 0
    };
    for (const Case& c : cases) {
        HideAt(c.hidden);
        const CoverSpot spot = FindCoverNode(monster, threat, threatEye, c.min, c.max);
        EXPECT_EQ(spot.found, c.expected != -1) << c.min << " " << c.max;
        EXPECT_EQ(spot.node, c.expected) << c.min << " " << c.max;
    }
}

TEST_F(CoverSearchTest, TheStartNodeMayWin) {
    Build({{0, 0, 0}, {4, 0, 0}}, {{0, 1}});
    Publish();
    monster.position = {1, 0, 0};
    LastCoverNode() = 5;
    HideAt({0, 4});
    const CoverSpot spot = FindCoverNode(monster, threat, threatEye, 0, 16);
    EXPECT_EQ(spot.node, 0);
    EXPECT_EQ(LastCoverNode(), 0u);
}

TEST_F(CoverSearchTest, NodesMuchNearerTheThreatAreNotExpanded) {
    // Node 1 lies towards the threat: 1.5 x 2^2 < 4^2, so it is never opened.
    Build({{0, 0, 0}, {-4, 0, 0}, {4, 0, 0}}, {{0, 1}, {0, 2}});
    Publish();
    const Vec3 near{-6, 0, 0};
    g_blocker = [](const Vec3& from, const Vec3& to) -> BaseEntity* {
        return from.x < -5.0f && std::fabs(to.x + 4) < 1e-3f ? g_world : nullptr;
    };
    EXPECT_FALSE(FindCoverNode(monster, near, near + Vec3{0, 1, 0}, 0, 16).found);
    // The fire-position walk has no such filter.
    g_blocker = nullptr;
    const CoverSpot fire = FindFirePositionNode(monster, &entities[1], near, 1, 3);
    EXPECT_EQ(fire.node, 1);
}

TEST_F(CoverSearchTest, LastCoverNodeRotatesTheLinkOrder) {
    // Three neighbours at the same distance: the first expanded is found.
    Build({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {-4, 0, 0}}, {{0, 1}, {0, 2}, {0, 3}});
    Publish();
    g_blocker = [](const Vec3& from, const Vec3&) -> BaseEntity* { return from.z > 50.0f ? g_world : nullptr; };
    std::vector<int> found;
    for (int i = 0; i < 3; ++i) {
        const CoverSpot spot = FindCoverNode(monster, {0, 0, 100}, {0, 1, 100}, 0, 16);
        found.push_back(spot.node);
        EXPECT_EQ(LastCoverNode(), uint32_t(spot.node));
    }
    // The node's links are 1, 2, 3: starts at link (last mod 3).
    EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
}

TEST_F(CoverSearchTest, LineOfFireAndBlockedRays) {
    BaseEntity* target = &entities[1];
    BaseEntity* other = &entities[2];
    const Vec3 from{0, 1, 0}, aim{10, 1, 0};
    g_blocker = nullptr;
    EXPECT_TRUE(HasLineOfFire(monster, from, target, aim));
    EXPECT_FALSE(IsRayBlocked(monster, aim, from));
    g_blocker = [&](const Vec3&, const Vec3&) { return target; };
    EXPECT_TRUE(HasLineOfFire(monster, from, target, aim));  // the target itself first
    EXPECT_TRUE(IsRayBlocked(monster, aim, from));
    g_blocker = [&](const Vec3&, const Vec3&) { return other; };
    EXPECT_FALSE(HasLineOfFire(monster, from, target, aim));  // another monster first
    g_blocker = [&](const Vec3&, const Vec3&) { return monster.self; };
    EXPECT_FALSE(IsRayBlocked(monster, aim, from));  // the monster itself is passed through
    EXPECT_TRUE(HasLineOfFire(monster, from, target, aim));
}

TEST_F(CoverSearchTest, SideStepDistances) {
    BaseEntity threatEntity;
    threatEntity.SetPosition({0, 0, 20});
    BaseEntity* target = &entities[1];
    target->SetPosition({0, 0, 20});
    const Vec3 spotEye = monster.EyeAt(monster.position);
    const auto horizontal = [&](const CoverSpot& s) { return std::hypot(s.point.x, s.point.z); };
    // Cover: every probe hidden, the spot itself not.
    g_blocker = [&](const Vec3& from, const Vec3& to) -> BaseEntity* {
        return from.z > 10.0f && (to - spotEye).Length() > 0.01f ? g_world : nullptr;
    };
    for (int seed = 0; seed < 4; ++seed) {
        plat::SeedRandom(uint32_t(seed));
        const CoverSpot one = FindSideStepCover(&threatEntity, monster, 1.5f);
        ASSERT_TRUE(one.found);
        EXPECT_NEAR(horizontal(one), 1.8f, 1e-4f);
        EXPECT_EQ(one.node, -1);
        EXPECT_NEAR(std::fabs(one.point.x), 1.8f, 1e-4f);  // across the threat's direction (+z)
        EXPECT_NEAR(one.point.y, 0.1f, 1e-6f);
        EXPECT_NEAR(horizontal(FindSideStepCover(&threatEntity, monster, 0)), 0.9f, 1e-4f);
    }
    // The spot itself hidden with min 0: the spot (raised by 0.1).
    g_blocker = [](const Vec3&, const Vec3&) -> BaseEntity* { return g_world; };
    const CoverSpot here = FindSideStepCover(&threatEntity, monster, 0);
    EXPECT_NEAR(horizontal(here), 0.0f, 1e-6f);
    // Fire: the spot blocked, the probes clear.
    g_blocker = [&](const Vec3& from, const Vec3&) -> BaseEntity* {
        return (from - spotEye).Length() < 0.01f ? g_world : nullptr;
    };
    EXPECT_NEAR(horizontal(FindSideStepFirePosition(monster, target, {0, 0, 20}, 0)), 1.25f, 1e-4f);
    EXPECT_NEAR(horizontal(FindSideStepFirePosition(monster, target, {0, 0, 20}, 1.5f)), 2.5f, 1e-4f);
}

TEST_F(CoverSearchTest, AnUnreachableProbeClosesItsSide) {
    BaseEntity threatEntity;
    threatEntity.SetPosition({0, 1, 20});
    g_blocker = [](const Vec3& from, const Vec3&) -> BaseEntity* {
        return from.y > 0.5f ? g_world : nullptr;  // every eye ray hidden, the reach rays clear
    };
    walker.walk = [](const Vec3& start, WalkResult& r, const Vec3&) {
        r.kind = WalkKind::kNoGround;
        r.end = start;
    };
    const int before = walker.walks;
    EXPECT_FALSE(FindSideStepCover(&threatEntity, monster, 0.5f).found);
    EXPECT_EQ(walker.walks - before, 2);  // one walk per side, then both are finished
    walker.walk = nullptr;
    EXPECT_TRUE(IsPointReachable(monster, {2, 0, 0}));
    g_blocker = [](const Vec3&, const Vec3&) -> BaseEntity* { return g_world; };
    EXPECT_FALSE(IsPointReachable(monster, {2, 0, 0}));
}

}  // namespace
}  // namespace vk2::ai::test
