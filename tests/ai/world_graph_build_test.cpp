// The world graph's build from its nodes, its edits (create, delete) and the
// test route, over a scripted walker and rays into a flat ground at y = 0.
#include <gtest/gtest.h>

#include "core/console/cvar.h"

#include <cmath>
#include <functional>
#include <vector>

#include "core/console/cvar_table.h"
#include "world_graph_fixture.h"

namespace vk2::ai::test {
namespace {

// Vertical rays hit the ground at y = 0 where `ground` allows; other rays
// are blocked where `sightBlocked` says.
inline std::function<bool(float x, float z)> g_ground;
inline std::function<bool(const Vec3&, const Vec3&)> g_sightBlocked;
void GroundRays(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t mask) {
    EXPECT_EQ(mask, 0x902u);
    RayHit hit{};
    if (from.x == to.x && from.z == to.z) {
        if (!(from.y >= 0.0f && to.y <= 0.0f) || (g_ground && !g_ground(from.x, from.z))) return;
        hit.point = {from.x, 0.0f, from.z};
    } else {
        if (!g_sightBlocked || !g_sightBlocked(from, to)) return;
        hit.point = from;
    }
    hit.distance = (hit.point - from).Length();
    cb.Report(&hit);
}

class WorldGraphBuildTest : public WorldGraphTest {
protected:
    void SetUp() override {
        WorldGraphTest::SetUp();
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        static const TraceQueryHooks hooks{&GroundRays, nullptr, nullptr};
        SetTraceQueryHooks(&hooks);
        g_ground = nullptr;
        g_sightBlocked = nullptr;
        cvars::wg_hullType.SetInt(0);
        cvars::wg_testRouteType.SetInt(0);
    }
    void TearDown() override {
        g_ground = nullptr;
        g_sightBlocked = nullptr;
        cvars::wg_hullType.SetInt(0);
        cvars::wg_testRouteType.SetInt(0);
        WorldGraphTest::TearDown();
    }
    // Nodes at the points, every hull accepted, no links.
    void Nodes(const std::vector<Vec3>& points, uint32_t hulls = 0x7F) {
        graph.Destroy();
        for (const Vec3& p : points) {
            WorldGraphNode n;
            n.x = p.x;
            n.y = p.y;
            n.z = p.z;
            n.acceptedHulls = hulls;
            graph.nodes.push_back(n);
        }
    }
    std::vector<int> Dests(int node) const {
        std::vector<int> out;
        const WorldGraphNode& n = graph.nodes[size_t(node)];
        for (uint32_t k = 0; k < n.links; ++k) out.push_back(graph.links[size_t(n.firstLink) + k].dest);
        return out;
    }
};

TEST_F(WorldGraphBuildTest, DeletedAndUngroundedNodesGoAndLaterIndicesDrop) {
    Nodes({{0, 1, 0}, {2, 0, 0}, {4, 9.5f, 0}, {6, 20, 0}, {8, 0.5f, 0}});
    graph.nodes[1].type = WorldNodeType::kDeleted;
    // (6, 20, 0) finds no ground within 10 below.
    EXPECT_TRUE(graph.Rebuild());
    ASSERT_EQ(graph.NodeCount(), 3);
    EXPECT_EQ(graph.nodes[1].x, 4.0f);
    EXPECT_EQ(graph.nodes[2].x, 8.0f);
    for (const WorldGraphNode& n : graph.nodes) EXPECT_FLOAT_EQ(n.y, 0.1f);
    EXPECT_TRUE(graph.valid);
    // A node over a hole is dropped too.
    Nodes({{0, 0, 0}, {3, 0, 0}});
    g_ground = [](float x, float) { return x < 1.0f; };
    graph.Rebuild();
    EXPECT_EQ(graph.NodeCount(), 1);
}

TEST_F(WorldGraphBuildTest, OnlyTheNearerOfTwoDestsInOneDirectionIsLinked) {
    // From node 0, node 2 lies 4.8 degrees off node 1's direction, node 3
    // at 90 degrees, node 4 out of reach (12).
    Nodes({{0, 0, 0}, {3, 0, 0}, {6, 0, 0.5f}, {0, 0, 3}, {12.5f, 0, 0}});
    graph.Rebuild();
    std::vector<int> d0 = Dests(0);
    std::sort(d0.begin(), d0.end());
    EXPECT_EQ(d0, (std::vector<int>{1, 3}));
    EXPECT_EQ(LinkOf(0, 2), -1);
    EXPECT_EQ(LinkOf(2, 0), -1);  // its partner died with it
    EXPECT_GE(LinkOf(1, 2), 0);
    EXPECT_GE(LinkOf(2, 1), 0);
    EXPECT_EQ(LinkOf(0, 4), -1);
    // Both directions of a kept pair carry the same moves; ranges are compact.
    int total = 0;
    for (const WorldGraphNode& n : graph.nodes) {
        EXPECT_EQ(n.firstLink, total);
        total += int(n.links);
    }
    EXPECT_EQ(total, int(graph.links.size()));
}

TEST_F(WorldGraphBuildTest, AtMostSixteenLinksPerNode) {
    // Twenty-four nodes round the centre at exactly the same distance (9.01):
    // no direction pruning between equals.
    std::vector<Vec3> points{{0, 0, 0}};
    for (const auto& [a, b] : {std::pair{0.5f, 9.0f}, std::pair{3.0f, 8.5f}, std::pair{5.0f, 7.5f}})
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                points.push_back({sx * a, 0, sz * b});
                points.push_back({sx * b, 0, sz * a});
            }
    Nodes(points);
    graph.Rebuild();
    EXPECT_EQ(graph.nodes[0].links, 16u);
    for (const WorldGraphNode& n : graph.nodes) EXPECT_LE(n.links, 16u);
}

TEST_F(WorldGraphBuildTest, AOneWayLinkDiesWithItsPartner) {
    // Sight from node 1 to node 0 is blocked (both rays), not the other way.
    Nodes({{0, 0, 0}, {4, 0, 0}});
    g_sightBlocked = [](const Vec3& from, const Vec3&) { return from.x > 2.0f; };
    graph.Rebuild();
    EXPECT_TRUE(graph.links.empty());
    EXPECT_EQ(graph.nodes[0].zone, WorldZone::kIsolated);
    // The same for a walk that fails one way only: the other hull's moves
    // and the pair go.
    g_sightBlocked = nullptr;
    walker.walk = [](const Vec3& start, WalkResult& r, const Vec3&) {
        if (start.x > 2.0f) r.kind = WalkKind::kNoGround;
    };
    Nodes({{0, 0, 0}, {4, 0, 0}});
    graph.Rebuild();
    EXPECT_TRUE(graph.links.empty());
}

TEST_F(WorldGraphBuildTest, MovesPerHullAndTheRetryFromAStepHigher) {
    Nodes({{0, 0, 0}, {4, 0, 0}});
    graph.nodes[1].acceptedHulls = 0x7F & ~(1u << 5);  // hull 5 not accepted at one end
    std::vector<float> startHeights;
    walker.walk = [&](const Vec3& start, WalkResult& r, const Vec3&) {
        startHeights.push_back(start.y);
        if (start.y < 0.15f) {  // stopped at once from the node itself
            r.kind = WalkKind::kEntity;
            r.travelled = 0.0f;
        }
    };
    graph.Rebuild();
    ASSERT_EQ(graph.links.size(), 2u);
    for (int h = 0; h < kNavigationHullCount; ++h) EXPECT_EQ(graph.links[0].moves[h], h == 5 ? 0 : 1) << h;
    // Six hulls, two directions, each a stopped sweep and its retry.
    ASSERT_EQ(startHeights.size(), 24u);
    EXPECT_FLOAT_EQ(startHeights[1], 0.1f + GetNavigationHull(0).third);

    Nodes({{0, 0, 0}, {4, 0, 0}});
    walker.walk = [](const Vec3&, WalkResult& r, const Vec3&) {
        r.kind = WalkKind::kWorld;
        r.travelled = 1.0f;  // moved before it stopped: no second try
    };
    const int before = walker.walks;
    graph.Rebuild();
    EXPECT_EQ(walker.walks - before, 14);
    EXPECT_TRUE(graph.links.empty());
}

TEST_F(WorldGraphBuildTest, ZonesOneThreeFour) {
    Nodes({{0, 0, 0}, {4, 0, 0}, {50, 0, 0}, {100, 0, 0}, {104, 0, 0}});
    graph.Rebuild();
    EXPECT_EQ(graph.nodes[0].zone, 3u);
    EXPECT_EQ(graph.nodes[1].zone, 3u);
    EXPECT_EQ(graph.nodes[2].zone, WorldZone::kIsolated);
    EXPECT_EQ(graph.nodes[3].zone, 4u);
    EXPECT_EQ(graph.nodes[4].zone, 4u);
    EXPECT_EQ(graph.maxZoneSize, 2u);
    NavPath path;
    EXPECT_TRUE(graph.FindShortestRoute(0, 1, agent, path));
}

TEST_F(WorldGraphBuildTest, ACreatedNodeHasNoUsableLink) {
    Nodes({{0, 0, 0}, {4, 0, 0}});
    graph.Rebuild();
    ASSERT_TRUE(graph.valid);
    graph.CreateNode({2, 0.1f, 3});
    EXPECT_FALSE(graph.valid);
    const WorldGraphNode& n = graph.nodes[2];
    EXPECT_EQ(n.acceptedHulls, 0u);
    EXPECT_EQ(n.firstLink, -1);
    EXPECT_EQ(n.type, WorldNodeType::kOrdinary);
    graph.Rebuild();
    EXPECT_EQ(graph.nodes[2].links, 0u);
    for (int h = 0; h < kNavigationHullCount; ++h) EXPECT_FALSE(graph.IsNodeUsable(2, h));
    EXPECT_TRUE(graph.IsNodeUsable(0, 0));
}

TEST_F(WorldGraphBuildTest, DeleteTakesTheNearestCrossedBoxWithinFifty) {
    Nodes({{0, 0, 20}, {0, 0, 10}, {0.3f, 0, 5}, {0, 0, 60}});
    graph.Rebuild();
    ASSERT_TRUE(graph.valid);
    graph.DeleteNode({0, 0.1f, 0}, {0, 0, 2});  // the direction's length does not matter
    EXPECT_EQ(graph.nodes[1].type, WorldNodeType::kDeleted);
    EXPECT_FALSE(graph.valid);
    // Its links and their reverse links are closed.
    for (const WorldGraphLink& l : graph.links)
        if (l.src == 1 || l.dest == 1) {
            EXPECT_TRUE(l.flags & WorldLinkFlags::kClosed);
        }
    graph.DeleteNode({0, 0.1f, 0}, {0, 0, 1});
    EXPECT_EQ(graph.nodes[0].type, WorldNodeType::kDeleted);
    // Node 2 is 0.3 off the ray (boxes are +-0.2), node 3 beyond 50.
    graph.DeleteNode({0, 0.1f, 0}, {0, 0, 1});
    EXPECT_EQ(graph.nodes[2].type, WorldNodeType::kOrdinary);
    EXPECT_EQ(graph.nodes[3].type, WorldNodeType::kOrdinary);
    // The boxes stand at the hull position of wg_hullType.
    graph.nodes[3].z = 30;
    graph.nodes[3].offset[2] = 1.0f;
    cvars::wg_hullType.SetInt(2);
    graph.DeleteNode({0, 0.1f, 0}, {0, 0, 1});
    EXPECT_EQ(graph.nodes[3].type, WorldNodeType::kOrdinary);
    graph.DeleteNode({0, 1.1f, 0}, {0, 0, 1});
    EXPECT_EQ(graph.nodes[3].type, WorldNodeType::kDeleted);
    graph.Rebuild();
    EXPECT_EQ(graph.NodeCount(), 1);
}

TEST_F(WorldGraphBuildTest, TestRoutePicksStartThenRoute) {
    // First pick: the start, raised 0.2; the path emptied.
    graph.testPath.AddPoint({9, 9, 9}, 4, 1.0f, 0);
    graph.TestRoute({1, 0, 1});
    EXPECT_FLOAT_EQ(graph.testStart.y, 0.2f);
    EXPECT_EQ(graph.testPath.count, 0u);
    EXPECT_EQ(graph.testPath.lastPassedNode, -1);
    // Second: the straight route to q + 0.2, then the start itself at 10.
    graph.TestRoute({5, 0, 1});
    ASSERT_EQ(graph.testPath.count, 2u);
    EXPECT_FLOAT_EQ(graph.testPath.points[0].Position().y, 0.2f);
    EXPECT_EQ(graph.testPath.points[1].Position().x, 1.0f);
    EXPECT_EQ(graph.testPath.points[1].node, -1);
    EXPECT_EQ(graph.testPath.points[1].distance, 10.0f);
    EXPECT_EQ(graph.testStart.LengthSq(), 0.0f);
    // No route: the second pick becomes the new start.
    walker.walk = [](const Vec3& start, WalkResult& r, const Vec3&) {
        r.kind = WalkKind::kNoGround;
        r.travelled = 0.0f;
        r.end = start;
    };
    graph.TestRoute({1, 0, 1});
    graph.TestRoute({5, 0, 1});
    EXPECT_FLOAT_EQ(graph.testStart.x, 5.0f);
    EXPECT_EQ(graph.testPath.count, 0u);
}

TEST_F(WorldGraphBuildTest, TestRouteTypeOneWandersTwenty) {
    // A chain of nodes 4 apart along +x; the wander follows the pick's direction.
    std::vector<Vec3> chain;
    for (int i = 0; i < 12; ++i) chain.push_back({4.0f * float(i), 0, 0});
    Nodes(chain);
    graph.Rebuild();
    ASSERT_TRUE(graph.valid);
    cvars::wg_testRouteType.SetInt(1);
    graph.TestRoute({0, -0.1f, 0});
    graph.TestRoute({10, 0, 0});
    ASSERT_GE(graph.testPath.count, 3u);
    const NavPoint& goal = graph.testPath.points[0];
    EXPECT_EQ(goal.node, 5);  // 20 along the chain from node 0
    EXPECT_EQ(graph.testPath.points[graph.testPath.count - 1].distance, 10.0f);
}

}  // namespace
}  // namespace vk2::ai::test
