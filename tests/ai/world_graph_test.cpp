// Route queries over hand-built graphs with a scripted walker.
#include <gtest/gtest.h>

#include <cmath>

#include "world_graph_fixture.h"

namespace vk2::ai::test {
namespace {

// Runs route queries on small graphs laid out in code and compares the returned points, their
// distances and flags. Each test builds its graph through the fixture, scripts what a walk, side
// step or ray reports, and then calls one query of the graph. Paths come back goal first, so index
// 0 is the end of the route, and a point that is not a graph node carries node -1. Game time, the
// frame count and the nearest-node cache live on between queries, so tests that ask twice move the
// clock or clear the cache in between.
BaseEntity* FakeEntity(int i) {
    static char storage[4];
    // The addresses serve as identities with no entity behind them: they may be compared but not
    // dereferenced, and i must stay within 0 to 3.
    return reinterpret_cast<BaseEntity*>(&storage[i]);
}

// Walks longer than this stop after 1 unit against the world.
void StopLongWalks(ScriptedWalker& w, float longest) {
    // ScriptedWalker has already filled in a clear walk to the goal when this runs, so travelled
    // still holds the flat length asked for. A walk of exactly `longest` passes. The limit is
    // captured by value because the lambda outlives this call.
    w.walk = [longest](const Vec3& s, WalkResult& r, const Vec3&) {
        if (r.travelled > longest) {
            r.kind = WalkKind::kWorld;
            r.travelled = 1.0f;
            r.end = s;
        }
    };
}

TEST_F(WorldGraphTest, ShortestRouteBetweenEqualNodesIsOnePointAtDistanceZero) {
    Build({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
    // The offset is kept per hull; index 0 matches the hull the fixture gives the agent, so the
    // point's y must come out as 0 + 0.5.
    graph.nodes[1].offset[0] = 0.5f;
    NavPath path;
    ASSERT_TRUE(graph.FindShortestRoute(1, 1, agent, path));
    ASSERT_EQ(path.count, 1u);
    EXPECT_EQ(path.points[0].node, 1);
    EXPECT_EQ(path.points[0].distance, 0.0f);
    EXPECT_EQ(path.points[0].flags, 0u);
    EXPECT_FLOAT_EQ(path.points[0].y, 0.5f);  // the hull position
}

TEST_F(WorldGraphTest, ShortestRouteIsGoalFirstWithDistancesToTheGoal) {
    // Through node 1 the route costs 3 + 4 = 7. Through node 3 it costs 10 + 6.71, so it has as
    // many hops but loses on length.
    Build({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}, {0, 0, 10}}, {{0, 1}, {1, 2}, {0, 3}, {3, 2}});
    NavPath path;
    ASSERT_TRUE(graph.FindShortestRoute(0, 2, agent, path));
    EXPECT_EQ(Nodes(path), (std::vector<int>{2, 1, 0}));
    EXPECT_FLOAT_EQ(path.points[1].distance, 4.0f);
    EXPECT_FLOAT_EQ(path.points[2].distance, 7.0f);
}

TEST_F(WorldGraphTest, EqualCostsTakeTheEarlierOpenEntry) {
    // s = 0 reaches e = 3 through 1 or 2 at the same cost; the link listed
    // first enters the open list first and wins.
    for (const auto& [first, second] : {std::pair{1, 2}, std::pair{2, 1}}) {
        // All four legs are 1.41 long, so both routes cost 2.83. Links keep the given order within
        // a source node, which means swapping the first two edges is enough to swap the winner.
        Build({{0, 0, 0}, {1, 0, 1}, {1, 0, -1}, {2, 0, 0}}, {{0, first}, {0, second}, {1, 3}, {2, 3}});
        NavPath path;
        ASSERT_TRUE(graph.FindShortestRoute(0, 3, agent, path));
        EXPECT_EQ(Nodes(path), (std::vector<int>{3, first, 0})) << first;
    }
}

TEST_F(WorldGraphTest, ClosedLinksAreNeverUsedBlockedOnesAfterFourSecondsOrAClearRetest) {
    // The direct link costs 4 and the detour over node 2 costs 7.21, so the detour is taken only
    // while the direct link is unusable.
    Build({{0, 0, 0}, {4, 0, 0}, {2, 0, 3}}, {{0, 1}, {0, 2}, {2, 1}});
    NavPath path;
    const int direct = LinkOf(0, 1);
    graph.links[direct].flags = WorldLinkFlags::kClosed;
    // A time this late would free a blocked link; the closed one has to stay shut all the same.
    GameClock::gameTime = 1e6f;
    ASSERT_TRUE(graph.FindShortestRoute(0, 1, agent, path));
    EXPECT_EQ(Nodes(path), (std::vector<int>{1, 2, 0}));

    // Blocked: a re-test that hits keeps the detour until the time passes.
    graph.links[direct].flags = 0;
    // Back to 100 before blocking, because the release time is counted from the current game time:
    // 100 + 4 = 104.
    GameClock::gameTime = 100.0f;
    graph.BlockLinkPair(0, 1);
    EXPECT_EQ(graph.links[direct].flags, WorldLinkFlags::kBlocked);
    EXPECT_EQ(graph.links[LinkOf(1, 0)].flags, WorldLinkFlags::kBlocked);
    EXPECT_FLOAT_EQ(graph.links[direct].blockedUntil, 104.0f);
    walker.walk = [](const Vec3&, WalkResult& r, const Vec3&) { r.kind = WalkKind::kEntity; };
    ASSERT_TRUE(graph.FindShortestRoute(0, 1, agent, path));
    EXPECT_EQ(Nodes(path), (std::vector<int>{1, 2, 0}));
    // The scripted walk still reports a hit, so it is the elapsed time alone that frees the link
    // here.
    GameClock::gameTime = 104.5f;
    ASSERT_TRUE(graph.FindShortestRoute(0, 1, agent, path));
    EXPECT_EQ(Nodes(path), (std::vector<int>{1, 0}));
    EXPECT_EQ(graph.links[direct].flags, 0u);

    // A clear re-test frees it before its time.
    graph.BlockLinkPair(0, 1);
    walker.walk = nullptr;
    // Re-tests are limited per frame and this frame may have used its own already. The clock stays
    // at 104.5, before the new release time of 108.5, so only a clear walk can open the link.
    ++GameClock::frameCount;
    ASSERT_TRUE(graph.FindShortestRoute(0, 1, agent, path));
    EXPECT_EQ(Nodes(path), (std::vector<int>{1, 0}));
}

TEST_F(WorldGraphTest, TwoBlockedLinksAreRetestedInDifferentFrames) {
    Build({{0, 0, 0}, {1, 0, 1}, {1, 0, -1}, {2, 0, 0}}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    graph.BlockLinkPair(0, 1);
    graph.BlockLinkPair(0, 2);
    NavPath path;
    ASSERT_TRUE(graph.FindShortestRoute(0, 3, agent, path));
    // Both links leaving node 0 are blocked, yet one query may sweep just one of them. The first
    // listed is swept, found clear and used, which is enough for a route.
    EXPECT_EQ(walker.walks, 1);
    EXPECT_EQ(graph.links[LinkOf(0, 1)].flags, 0u);
    EXPECT_EQ(graph.links[LinkOf(0, 2)].flags, WorldLinkFlags::kBlocked);
    ASSERT_TRUE(graph.FindShortestRoute(0, 3, agent, path));
    EXPECT_EQ(walker.walks, 1);  // same frame: no second sweep
    ++GameClock::frameCount;
    ASSERT_TRUE(graph.FindShortestRoute(0, 3, agent, path));
    // The count runs on from the earlier queries, so 2 means exactly one more walk after the frame
    // changed.
    EXPECT_EQ(walker.walks, 2);
    EXPECT_EQ(graph.links[LinkOf(0, 2)].flags, 0u);
}

TEST_F(WorldGraphTest, OtherZonesOrAnIsolatedNodeGiveNoRoute) {
    // 0-1 and 2-3 are separate zones; 4 has no links.
    Build({{0, 0, 0}, {2, 0, 0}, {20, 0, 0}, {22, 0, 0}, {40, 0, 0}}, {{0, 1}, {2, 3}});
    // Numbering of the linked groups starts at 3 in node order, and the size limit below counts
    // nodes, not links.
    EXPECT_EQ(graph.nodes[0].zone, 3u);
    EXPECT_EQ(graph.nodes[2].zone, 4u);
    EXPECT_EQ(graph.nodes[4].zone, WorldZone::kIsolated);
    EXPECT_EQ(graph.maxZoneSize, 2u);
    NavPath path;
    // Legs of half a unit to the nearest node still pass, so the failures below come from the
    // zones and not from the way onto the graph.
    StopLongWalks(walker, 3.0f);
    // No search runs: the search scratch stays as it was.
    for (WorldGraphNode& n : graph.nodes) n.g = -7.0f;
    EXPECT_FALSE(graph.FindGraphRoute(agent, {0, 0, 0.5f}, {20, 0, 0.5f}, path, 0.0f, -1, nullptr));
    // Here the goal is given as node 4, which has no links; the goal position equals the start and
    // cannot be the reason for the failure.
    EXPECT_FALSE(graph.FindGraphRoute(agent, {0, 0, 0.5f}, {0, 0, 0.5f}, path, 0.0f, 4, nullptr));
    for (const WorldGraphNode& n : graph.nodes) EXPECT_EQ(n.g, -7.0f);
    EXPECT_FALSE(graph.FindWanderRoute(agent, {40, 0, 0.5f}, 10.0f, path, {}));
}

TEST_F(WorldGraphTest, AnInvalidGraphFailsEveryQuery) {
    Build({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
    graph.valid = false;
    NavPath path;
    EXPECT_FALSE(graph.FindGraphRoute(agent, {0, 0, 0}, {2, 0, 0}, path, 0.0f, -1, nullptr));
    EXPECT_FALSE(graph.FindWanderRoute(agent, {0, 0, 0}, 5.0f, path, {}));
    // Blocking must leave an invalid graph untouched, so the flag stays 0 even though the link
    // exists.
    graph.BlockLinkPair(0, 1);
    EXPECT_EQ(graph.links[0].flags, 0u);
    EXPECT_EQ(walker.walks, 0);
}

TEST_F(WorldGraphTest, StraightWalkCases) {
    Build({{0, 0, 0}}, {});
    BaseEntity* target = FakeEntity(0);
    // `flags` lists the expected point flags goal first, and its length is the expected point
    // count. `sideStep` is what the scripted side step answers, and `travelled` is used just for
    // walks that are not clear.
    struct Case {
        const char* name;
        Vec3 to;
        int kind;
        BaseEntity* hit;
        float travelled;
        float arrive;
        bool sideStep;
        bool ok;
        std::vector<uint32_t> flags;
    };
    const Vec3 from{0, 0, 0};
    const std::vector<Case> cases = {
        {"farther than 12", {12.01f, 0, 0}, WalkKind::kClear, nullptr, 0, 0, true, false, {}},
        {"clear", {10, 0, 0}, WalkKind::kClear, nullptr, 10, 0, false, true, {0x10}},
        {"hits the target", {10, 0, 0}, WalkKind::kCharacter, target, 3, 0, false, true, {0x10}},
        {"stops within the arrive distance", {10, 0, 0}, WalkKind::kWorld, nullptr, 9, 1.5f, false, true, {0x10}},
        {"stops short, no side step", {10, 0, 0}, WalkKind::kWorld, nullptr, 9, 0.5f, false, false, {}},
        {"stops short, side step", {10, 0, 0}, WalkKind::kWorld, nullptr, 9, 0.5f, true, true, {0x10, 0x02}},
        {"hits another entity", {10, 0, 0}, WalkKind::kEntity, FakeEntity(1), 3, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        walker.walk = [&](const Vec3&, WalkResult& r, const Vec3&) {
            r.kind = c.kind;
            r.entity = c.hit;
            // A clear walk keeps the full length that ScriptedWalker computed. For the others the
            // shortfall counts: 9 of 10 travelled leaves 1, which is within an arrive distance of
            // 1.5 but not within 0.5.
            if (c.kind != WalkKind::kClear) r.travelled = c.travelled;
        };
        walker.sideStep = [&](const Vec3&, const Vec3&, float, Vec3& out) {
            out = {5, 0, 3};
            return c.sideStep;
        };
        NavPath path;
        EXPECT_EQ(graph.FindDirectRoute(from, agent, c.to, path, c.arrive, 7, target), c.ok) << c.name;
        if (!c.ok) continue;
        ASSERT_EQ(path.count, c.flags.size()) << c.name;
        for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(path.points[i].flags, c.flags[i]) << c.name;
        // The node number handed to the query, 7, is put on the goal point as it stands, although
        // this graph has just one node.
        EXPECT_EQ(path.points[0].node, 7) << c.name;
        if (path.count == 2) {
            EXPECT_EQ(path.points[1].node, -1);
            // From the side step at (5, 0, 3) to the goal at (10, 0, 0) is the root of 25 + 9.
            EXPECT_FLOAT_EQ(path.points[1].distance, std::sqrt(34.0f));
        }
    }
}

TEST_F(WorldGraphTest, StoppingAFullHeightOffTheGoalIsNotArriving) {
    Build({{0, 0, 0}}, {});
    walker.walk = [](const Vec3&, WalkResult& r, const Vec3& goal) {
        r.kind = WalkKind::kWorld;
        // Judged by distance this walk would arrive, since 0.5 is left and 1.0 is allowed. The
        // height of the end point has to turn it down, and no side step is scripted to rescue it.
        r.travelled = 9.5f;
        r.end = goal + Vec3{0, 1.5f, 0};  // HUMAN_HULL's full height
    };
    NavPath path;
    EXPECT_FALSE(graph.FindDirectRoute({0, 0, 0}, agent, {10, 0, 0}, path, 1.0f, -1, nullptr));
}

TEST_F(WorldGraphTest, GraphRouteIsExitSegmentRouteAndEntrySegment) {
    Build({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    // The straight walk is 8 long and gets stopped, which forces FindPath onto the graph; the legs
    // of 1 and 2 units stay clear.
    StopLongWalks(walker, 3.0f);
    NavPath path;
    ASSERT_TRUE(graph.FindPath(agent, {0, 0, 1}, {8, 0, 1}, path, 0.0f, -1, nullptr));
    EXPECT_EQ(Nodes(path), (std::vector<int>{-1, 4, 3, 2, 1, 0}));
    EXPECT_EQ(path.points[0].flags, NavPointFlags::kEnd);
    EXPECT_FLOAT_EQ(path.points[1].distance, 1.0f);
    // Distances add up from the goal: 1 from node 4 to the goal, then four links of 2, give 9 at
    // node 0.
    EXPECT_FLOAT_EQ(path.points[5].distance, 9.0f);
    for (uint32_t i = 1; i < path.count; ++i) EXPECT_EQ(path.points[i].flags, 0u);

    // Standing on the first leg, within the hull radius: node 0 is dropped.
    graph.ClearCache();
    // The start is 0.2 beside the link from node 0 to node 1 and already past node 0, so walking
    // back to it would be a detour.
    ASSERT_TRUE(graph.FindGraphRoute(agent, {0.5f, 0, 0.2f}, {8, 0, 1}, path, 0.0f, -1, nullptr));
    EXPECT_EQ(Nodes(path), (std::vector<int>{-1, 4, 3, 2, 1}));
    EXPECT_EQ(path.lastPassedNode, 0);

    // A goal node: the exit segment is that node.
    graph.ClearCache();
    // The goal position is far from all nodes, so the result shows that the given node 3 decides.
    // No extra point with node -1 is put in front of it.
    ASSERT_TRUE(graph.FindGraphRoute(agent, {0, 0, 1}, {100, 0, 100}, path, 0.0f, 3, nullptr));
    EXPECT_EQ(Nodes(path), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(path.points[0].flags, NavPointFlags::kEnd);
}

TEST_F(WorldGraphTest, EntrySearchTriesAtMostFourCandidatesInSight) {
    // Nine nodes around the start, all linked to a far hub; nothing is
    // walkable to them, so every candidate fails.
    std::vector<Vec3> positions;
    std::vector<std::pair<int, int>> edges;
    // The nodes stand 0.5 apart, from x = 0.5 to 4.5, all inside the search box. Their link to the
    // hub keeps them from being passed over as isolated.
    for (int i = 0; i < 9; ++i) {
        positions.push_back({0.5f * static_cast<float>(i + 1), 0, 0});
        edges.push_back({i, 9});
    }
    positions.push_back({0, 0, 50});
    Build(positions, edges);
    walker.walk = [](const Vec3& s, WalkResult& r, const Vec3&) {
        r.kind = WalkKind::kWorld;
        r.travelled = 0.0f;
        r.end = s;
    };
    walker.sideStep = [](const Vec3&, const Vec3&, float, Vec3&) { return false; };
    // The second node is out of sight (both rays blocked).
    g_rayBlocked = [](const Vec3&, const Vec3& to) { return std::fabs(to.x - 1.0f) < 0.01f; };
    NavPath path;
    EXPECT_FALSE(graph.FindGraphRoute(agent, {0, 0, 0}, {0, 0, 50}, path, 0.0f, -1, nullptr));
    EXPECT_EQ(walker.walks, 4);
    EXPECT_EQ(walker.sideSteps, 2);  // only the first two get the full test

    // The failure is cached: the next request fails without a walk.
    walker.walks = 0;
    // The start has moved by 0.05, which is still within the 0.2 the cache accepts as the same
    // place.
    EXPECT_FALSE(graph.FindGraphRoute(agent, {0.05f, 0, 0}, {0, 0, 50}, path, 0.0f, -1, nullptr));
    EXPECT_EQ(walker.walks, 0);
}

TEST_F(WorldGraphTest, EntrySearchBoxAndNearestNode) {
    // Outside x +-6, y +-3 or z +-6 a node is no candidate.
    Build({{6.5f, 0, 0}, {0, 3.5f, 0}, {0, 0, -6.5f}, {5, 2, 5}, {30, 0, 0}}, {{0, 4}, {1, 4}, {2, 4}, {3, 4}});
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, 0), 3);
    // Hull 1 is not accepted by node 3.
    graph.nodes[3].acceptedHulls = 0x1;
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, 1), -1);
    // A node whose only link is blocked is not usable.
    graph.ClearCache();
    // Blocking the outgoing link is enough; the one from 4 back to 3 stays open and does not make
    // node 3 usable.
    graph.links[LinkOf(3, 4)].flags = WorldLinkFlags::kBlocked;
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, 0), -1);
}

TEST_F(WorldGraphTest, NearestNodeCacheMatchesWithinItsBounds) {
    struct Case {
        Vec3 probe;
        int hull;
        bool hit;
    };
    // Around the entry at (10, 5, 20) a probe matches within 0.2 on x and z and within 0.4 on y,
    // for the same hull. The probes sit 0.01 to either side of those bounds.
    const Case cases[] = {
        {{10.19f, 5, 20}, 0, true},  {{10.21f, 5, 20}, 0, false}, {{10, 5, 19.81f}, 0, true},
        {{10, 5, 19.79f}, 0, false}, {{10, 5.39f, 20}, 0, true},  {{10, 4.59f, 20}, 0, false},
        {{10, 5, 20}, 1, false},
    };
    for (const Case& c : cases) {
        graph.ClearCache();
        graph.CacheInsert({10, 5, 20}, 0, 7);
        int32_t node = -2;
        EXPECT_EQ(graph.CacheLookup(c.probe, c.hull, node), c.hit) << c.probe.x << " " << c.probe.y << " " << c.probe.z;
        if (c.hit) {
            EXPECT_EQ(node, 7);
        }
    }
    // Twenty entries, then the oldest is overwritten.
    graph.ClearCache();
    // Entries are 1 apart, too far to match one another. The twenty-first insert takes the place
    // of entry 0, while entry 1 survives.
    for (int i = 0; i < 21; ++i) graph.CacheInsert({static_cast<float>(i), 0, 0}, 0, i);
    EXPECT_EQ(graph.CacheCount(), 20);
    int32_t node = -2;
    EXPECT_FALSE(graph.CacheLookup({0, 0, 0}, 0, node));
    EXPECT_TRUE(graph.CacheLookup({20, 0, 0}, 0, node));
    EXPECT_EQ(node, 20);
    EXPECT_TRUE(graph.CacheLookup({1, 0, 0}, 0, node));
}

TEST_F(WorldGraphTest, WanderShorterThanTheNearestNodeGivesThatNodeAndTheStart) {
    Build({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
    NavPath path;
    // Reaching node 0 takes 0.3, which uses up the whole requested length, so no link is followed.
    ASSERT_TRUE(graph.FindWanderRoute(agent, {0, 0, 0.3f}, 0.3f, path, {}));
    ASSERT_EQ(path.count, 2u);
    EXPECT_EQ(path.points[0].node, 0);
    EXPECT_EQ(path.points[0].flags, NavPointFlags::kEnd);
    EXPECT_EQ(path.points[1].node, -1);
    EXPECT_FLOAT_EQ(path.points[1].distance, 0.3f);
}

TEST_F(WorldGraphTest, WanderFollowsThePreferredDirectionForAtMostTenHops) {
    // A line of 15 nodes along x with side branches towards -z.
    std::vector<Vec3> positions;
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < 15; ++i) positions.push_back({static_cast<float>(i), 0, 0});
    for (int i = 0; i < 15; ++i) positions.push_back({static_cast<float>(i), 0, -1});
    for (int i = 0; i + 1 < 15; ++i) edges.push_back({i, i + 1});
    // Every node on the line can also turn off to z = -1, so staying on it depends on the
    // direction (1, 0, 0).
    for (int i = 0; i < 15; ++i) edges.push_back({i, 15 + i});
    Build(positions, edges);
    NavPath path;
    ASSERT_TRUE(graph.FindWanderRoute(agent, {-0.1f, 0, 0}, 100.0f, path, {1, 0, 0}));
    std::vector<int> expected;
    for (int i = 10; i >= 0; --i) expected.push_back(i);
    expected.push_back(-1);
    EXPECT_EQ(Nodes(path), expected);
    EXPECT_EQ(path.points[0].flags, NavPointFlags::kEnd);
    // The requested 100 is out of reach and the hop limit ends the route: ten links of 1 plus 0.1
    // to the first node.
    EXPECT_FLOAT_EQ(path.points[11].distance, 10.1f);

    // Behind the start node with the direction: the start node is left out.
    graph.ClearCache();
    ASSERT_TRUE(graph.FindWanderRoute(agent, {0.1f, 0, 0}, 100.0f, path, {1, 0, 0}));
    // The last point is the start position itself, so the first node to walk to is the one before
    // it.
    EXPECT_EQ(path.points[path.count - 2].node, 1);
    EXPECT_EQ(path.lastPassedNode, 0);
}

TEST_F(WorldGraphTest, RandomWanderStopsOnceLongEnough) {
    Build({{0, 0, 0}, {3, 0, 0}, {0, 0, 3}, {-3, 0, 0}}, {{0, 1}, {0, 2}, {0, 3}});
    NavPath path;
    ASSERT_TRUE(graph.FindWanderRoute(agent, {0, 0, 0.1f}, 2.0f, path, {}));
    // After 0.1 to node 0 one link of 3 makes 3.1, more than the 2 asked for. The neighbour is
    // picked at random, so the test asks only that it is not node 0.
    ASSERT_EQ(path.count, 3u);
    EXPECT_NE(path.points[0].node, 0);
    EXPECT_EQ(path.points[1].node, 0);
}

TEST_F(WorldGraphTest, PathClearToleranceAndTarget) {
    walker.walk = [](const Vec3&, WalkResult& r, const Vec3& goal) {
        r.kind = WalkKind::kEntity;
        r.entity = FakeEntity(2);
        // The walk ends 0.5 short of the goal, between the two tolerances tried. When the entity
        // hit is the target itself, the tolerance no longer matters.
        r.end = goal - Vec3{0.5f, 0, 0};
    };
    EXPECT_FALSE(graph.IsPathClear(agent, {0, 0, 0}, {5, 0, 0}, 0.4f, nullptr));
    EXPECT_TRUE(graph.IsPathClear(agent, {0, 0, 0}, {5, 0, 0}, 0.6f, nullptr));
    EXPECT_TRUE(graph.IsPathClear(agent, {0, 0, 0}, {5, 0, 0}, 0.0f, FakeEntity(2)));
}

TEST_F(WorldGraphTest, WithoutAWalkerStraightWalksFailAndTheGraphIsUsed) {
    Build({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
    SetWorldGraphWalker(nullptr);
    NavPath path;
    EXPECT_FALSE(graph.FindDirectRoute({0, 0, 0}, agent, {1, 0, 0}, path, 0.0f, -1, nullptr));
    // With no walker this fails even though linked nodes stand half a unit from both ends; the
    // wander route below still succeeds.
    EXPECT_FALSE(graph.FindPath(agent, {0, 0, 0.5f}, {2, 0, 0.5f}, path, 0.0f, -1, nullptr));
    ASSERT_TRUE(graph.FindWanderRoute(agent, {0, 0, 0.1f}, 5.0f, path, {}));
}

// The walk sees only floors, so a wall standing on the floor between the two
// ends leaves it clear; the straight walk then needs the ends in sight of
// each other at the hull's full height, and a route through a wall goes over
// the graph instead. An obstacle lower than the hull is left to the walk.
TEST_F(WorldGraphTest, AStraightWalkThroughAWallGoesOverTheGraph) {
    // The nodes lead round the wall: the route crosses x = 5 at z = 4, while the wall ends at z =
    // 1.
    Build({{0, 0, 3}, {5, 0, 4}, {10, 0, 3}}, {{0, 1}, {1, 2}});
    struct Case {
        const char* name;
        float wallTop;
        bool straight;
    };
    for (const Case& c : {Case{"a wall", 4.0f, false}, Case{"a barrier lower than the hull", 1.2f, true}, Case{"no wall", 0.0f, true}}) {
        const float top = c.wallTop;
        // The wall: x = 5, z from -1 to 1, from the floor up to its top.
        g_rayBlocked = [top](const Vec3& a, const Vec3& b) {
            // Ends on the same side of x = 5, or an end on it, give a product of zero or more, so
            // the ray does not cross. This also keeps the division below away from zero.
            if ((a.x - 5.0f) * (b.x - 5.0f) >= 0.0f) return false;
            const float t = (5.0f - a.x) / (b.x - a.x);
            // For a level ray along z = 0 the crossing is at t = 0.5 with z = 0, so its height
            // decides: at the hull's 1.5 it is under a top of 4 but over one of 1.2.
            return std::fabs(a.z + t * (b.z - a.z)) < 1.0f && a.y + t * (b.y - a.y) < top;
        };
        graph.ClearCache();
        NavPath path;
        // The straight walk is asked from the far end and FindPath from the near one, so the wall
        // is tried in both directions.
        EXPECT_EQ(graph.FindDirectRoute({10, 0, 0}, agent, {0, 0, 0}, path, 0.0f, -1, nullptr), c.straight) << c.name;
        ASSERT_TRUE(graph.FindPath(agent, {0, 0, 0}, {10, 0, 0}, path, 0.0f, -1, nullptr)) << c.name;
        if (c.straight) {
            EXPECT_EQ(Nodes(path), (std::vector<int>{-1})) << c.name;
        } else {
            EXPECT_EQ(Nodes(path), (std::vector<int>{-1, 2, 1, 0})) << c.name;
        }
    }
}

TEST(WorldGraphGlobal, NullWhileNone) {
    EXPECT_EQ(GetWorldGraph(), nullptr);
    WorldGraph* g = CreateWorldGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GetWorldGraph(), g);
    // A second create hands back the existing graph and does not replace it.
    EXPECT_EQ(CreateWorldGraph(), g);
    // The graph is global, so it has to be gone before another test expects none.
    DestroyWorldGraph();
    EXPECT_EQ(GetWorldGraph(), nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
