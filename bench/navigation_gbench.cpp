// The world graph over a physics level: a floor with a 30 x 30 grid of
// nodes 2 apart and three walls across it, each with one gap. The build
// (goal: under 20 s) and a corner-to-corner route (goal: median under 2 ms),
// both through the real walk sweep and rays. The counters give the build's
// seconds and the route's median milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/math/matrix44.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

constexpr int kSide = 30;
constexpr float kSpacing = 2.0f;
constexpr int kGroup = 1;  // inside the graph's ray mask 0x902

struct Wall {
    float z, gap;
};
constexpr Wall kWalls[] = {{16.0f, 10.0f}, {32.0f, 48.0f}, {46.0f, 20.0f}};

// Every leg of the path that crosses a wall's line does so through its gap.
bool ThroughTheGaps(const NavPath& path) {
    for (uint32_t i = 0; i + 1 < path.count; ++i) {
        const Vec3 a = path.points[i].Position(), b = path.points[i + 1].Position();
        for (const Wall& w : kWalls) {
            if ((a.z - w.z) * (b.z - w.z) >= 0.0f) continue;
            const float x = a.x + (b.x - a.x) * (w.z - a.z) / (b.z - a.z);
            if (x < w.gap - 2.0f || x > w.gap + 2.0f) return false;
        }
    }
    return true;
}

struct Level {
    bool ok = false;
    WorldGraph* graph = nullptr;
    double buildSeconds = 0.0;

    Level() {
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        if (!GetLogger()) CreateLogger();
        PhysicsWorld::Init();
        if (!PhysicsWorld::CreateWorld()) return;
        for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
        const float extent = kSide * kSpacing;
        PhysicsWorld::CreateStaticBox(nullptr, Vec3(extent, 0.5f, extent),
                                      Matrix44::FromTranslation({extent / 2, -0.5f, extent / 2}), kGroup);
        // Walls across x between node rows, each with a gap 4 wide round x = gap.
        for (const auto& [z, gap] : kWalls) {
            const float left = gap - 2.0f, right = gap + 2.0f, end = extent + 1.0f;
            PhysicsWorld::CreateStaticBox(nullptr, Vec3((left + 1.0f) / 2, 2.0f, 0.2f),
                                          Matrix44::FromTranslation({(left - 1.0f) / 2, 2.0f, z}), kGroup);
            PhysicsWorld::CreateStaticBox(nullptr, Vec3((end - right) / 2, 2.0f, 0.2f),
                                          Matrix44::FromTranslation({(right + end) / 2, 2.0f, z}), kGroup);
        }
        InstallWalkSweep();
        graph = CreateWorldGraph();
        graph->Destroy();
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                WorldGraphNode n;
                n.x = 1.0f + kSpacing * float(i);
                n.y = 0.5f;
                n.z = 1.0f + kSpacing * float(j);
                n.acceptedHulls = 0x7F;
                graph->nodes.push_back(n);
            }
        const auto t0 = std::chrono::steady_clock::now();
        ok = graph->Rebuild() && graph->NodeCount() == kSide * kSide;
        buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ~Level() {
        DestroyWorldGraph();
        SetWorldGraphWalker(nullptr);
        PhysicsWorld::DeletePendingObjects();
        PhysicsWorld::DestroyWorld();
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_WorldGraphBuild(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.ok) {
        state.SkipWithError("the level could not be made");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(level.buildSeconds);
    state.counters["build_s"] = level.buildSeconds;
    state.counters["links"] = double(level.graph->links.size());
}
BENCHMARK(BM_WorldGraphBuild)->Iterations(1);

void BM_CornerToCornerRoute(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.ok) {
        state.SkipWithError("the level could not be made");
        return;
    }
    WalkAgent agent = MakeMonsterWalkAgent(nullptr, 0, 0x902);
    const Vec3 from{1.0f, 0.1f, 1.0f};
    const Vec3 to{1.0f + kSpacing * (kSide - 1), 0.1f, 1.0f + kSpacing * (kSide - 1)};
    std::vector<double> times;
    NavPath path;
    bool found = true;
    for (auto _ : state) {
        // Every query starts cold: the nearest-node cache would hide the entry searches.
        level.graph->ClearCache();
        const auto t0 = std::chrono::steady_clock::now();
        found = level.graph->FindPath(agent, from, to, path, 0.8f, -1, nullptr) && found;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!found || !ThroughTheGaps(path)) state.SkipWithError("no route corner to corner through the gaps");
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["median_ms"] = times[times.size() / 2];
    state.counters["points"] = double(path.count);
}
BENCHMARK(BM_CornerToCornerRoute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
