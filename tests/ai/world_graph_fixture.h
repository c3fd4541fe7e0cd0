#pragma once
// A world graph built by hand for the tests, with a scripted walker and rays
// that never hit (or hit what the test says).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "entity/traces.h"

namespace vk2::ai::test {

class ScriptedWalker : public WorldGraphWalker {
public:
    std::function<void(const Vec3&, WalkResult&, const Vec3&)> walk;
    std::function<bool(const Vec3&, const Vec3&, float, Vec3&)> sideStep;
    int walks = 0;
    int sideSteps = 0;

    void Walk(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent&) override {
        ++walks;
        result = WalkResult{};
        result.end = goal;
        result.travelled = std::sqrt((goal.x - start.x) * (goal.x - start.x) + (goal.z - start.z) * (goal.z - start.z));
        if (walk) walk(start, result, goal);
    }
    bool FindSideStep(const Vec3& waypoint, const Vec3& position, const WalkAgent&, float hitDistance, Vec3& out,
                      BaseEntity*) override {
        ++sideSteps;
        return sideStep && sideStep(waypoint, position, hitDistance, out);
    }
};

// Rays through the trace layer: every ray is clear unless `blocked` says so.
inline std::function<bool(const Vec3&, const Vec3&)> g_rayBlocked;
inline void FakeRayAll(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t) {
    if (!g_rayBlocked || !g_rayBlocked(from, to)) return;
    RayHit hit{};
    hit.distance = 0.5f;
    hit.point = from;
    cb.Report(&hit);
}

// Fills `graph` afresh: nodes at the positions, accepted by every hull;
// links as given (src, dest), grouped by src in the given order, walkable by
// every hull; `both` adds the reverse of each link too. Zones computed,
// valid, scratch ready.
inline void BuildTestGraph(WorldGraph& graph, const std::vector<Vec3>& positions,
                           std::vector<std::pair<int, int>> edges, bool both = true) {
    graph.Destroy();
    for (const Vec3& p : positions) {
        WorldGraphNode n;
        n.x = p.x;
        n.y = p.y;
        n.z = p.z;
        n.acceptedHulls = 0x7F;
        graph.nodes.push_back(n);
    }
    if (both) {
        const size_t k = edges.size();
        for (size_t i = 0; i < k; ++i) edges.push_back({edges[i].second, edges[i].first});
    }
    for (size_t src = 0; src < positions.size(); ++src) {
        WorldGraphNode& n = graph.nodes[src];
        for (const auto& [a, b] : edges) {
            if (a != static_cast<int>(src)) continue;
            if (n.links == 0) n.firstLink = static_cast<int32_t>(graph.links.size());
            WorldGraphLink l;
            l.src = a;
            l.dest = b;
            for (int32_t& m : l.moves) m = 1;
            graph.links.push_back(l);
            ++n.links;
        }
    }
    graph.ComputeZones();
    graph.valid = true;
    graph.PrepareScratch();
}

// The link index of a -> b, -1 none.
inline int TestGraphLink(const WorldGraph& graph, int a, int b) {
    for (size_t i = 0; i < graph.links.size(); ++i)
        if (graph.links[i].src == a && graph.links[i].dest == b) return static_cast<int>(i);
    return -1;
}

class WorldGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const TraceQueryHooks hooks{&FakeRayAll, nullptr, nullptr};
        SetTraceQueryHooks(&hooks);
        g_rayBlocked = nullptr;
        SetWorldGraphWalker(&walker);
        GameClock::gameTime = 100.0f;
        GameClock::frameCount = 1;
        agent.hull = 0;
    }
    void TearDown() override {
        SetWorldGraphWalker(nullptr);
        SetTraceQueryHooks(nullptr);
        g_rayBlocked = nullptr;
    }

    // See BuildTestGraph.
    void Build(const std::vector<Vec3>& positions, std::vector<std::pair<int, int>> edges, bool both = true) {
        BuildTestGraph(graph, positions, std::move(edges), both);
    }
    int LinkOf(int a, int b) const { return TestGraphLink(graph, a, b); }
    std::vector<int> Nodes(const NavPath& path) const {
        std::vector<int> out;
        for (uint32_t i = 0; i < path.count; ++i) out.push_back(path.points[i].node);
        return out;
    }

    WorldGraph graph;
    ScriptedWalker walker;
    WalkAgent agent;
};

}  // namespace vk2::ai::test
