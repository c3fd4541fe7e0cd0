// One occluded blast among 128 dynamic boxes and 40 damageable entities,
// with a wall in the middle: the overlap query, the line-of-sight traces
// and their detours, the pushes and the damage. The counters give the median
// time of one BlastWave::Blast in milliseconds (the goal: under 2) and the
// allocations the blasts made (the goal: none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "level/blast_wave.h"
#include "level/level_classes.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

#include "counting_new.h"
#include "entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// World fills a level with a wall, boxes and targets, and BM_OccludedBlast times blasts inside it.
// Each iteration spawns and configures a new blast entity while timing is paused, then runs
// Blast() between two clock readings and two readings of the allocation counter. The bodies are
// placed once and serve every iteration of a run. The samples become a median at the end, and a
// single counted allocation turns the run into an error.
struct World {
    bool ok = false;
    EntityContainer* container = nullptr;

    // Each failed step returns early with ok still false. The object is constructed even so, so
    // the destructor runs and undoes the part that started.
    World() {
        const char* defs =
            "Materials = { Default = { phys = {} } }"
            "Def = { box = { class = 'BaseEntity', physics = { solid_type = 2, mass = 10 } },"
            "  target = { class = 'BaseEntity', damageable = true, health = 1e9, physics = { solid_type = 2 } },"
            "  wall = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },"
            "  blast = { class = 'BlastWave', apply_shake = false } }";
        container = bench::StartEntityDefs({RegisterEntityClasses, RegisterLevelClasses}, defs);
        if (!container) return;
        if (!bench::StartPhysicsAndMaterials()) return;
        // A wall across the middle, boxes and targets on both sides.
        Place("wall", {0, 0, 0}, {0.05f, 3, 8})->GetPhysicsObject()->SetCollisionGroup(1);
        // Sixteen columns by eight rows, with z cycling over five depths. Box 37 gets x = 5 - 7.5
        // = -2.5, y = 2 * 0.6 - 2 = -0.8 and z = -12 + 2 = -10.
        for (int i = 0; i < 128; ++i)
            Place("box", {float(i % 16) - 7.5f, float(i / 16) * 0.6f - 2.0f, -12.0f + float(i % 5)}, {0.25f, 0.25f, 0.25f});
        // Odd targets stand at x = 4 to 8, so the wall lies between them and the blast at x = -1.
        // Target 7 gets x = 4 + 2 = 6 and z = 3 - 10 = -7.
        for (int i = 0; i < 40; ++i)
            Place("target", {(i % 2 ? 4.0f : -4.0f) + float(i % 5), 0.0f, float(i / 2) - 10.0f}, {0.3f, 0.3f, 0.3f});
        ok = true;
    }
    BaseEntity* Place(const char* def, const Vec3& at, const Vec3& half) {
        return bench::PlaceBody(container, def, at, half);
    }
    // Entities go first, while the physics world that holds their bodies still exists; the
    // definitions go last, in reverse of the setup.
    ~World() {
        if (container) container->Clear();
        bench::StopPhysicsAndMaterials();
        bench::StopEntityDefs();
    }
};

void BM_OccludedBlast(benchmark::State& state) {
    World world;
    if (!world.ok) {
        state.SkipWithError("the world did not start");
        return;
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* wave = static_cast<BlastWave*>(world.container->SpawnEntityByDefName("blast", nullptr));
        wave->SetPosition({-1.0f, 0.0f, 0.0f});
        // The farthest box, at (7.5, -2, -12), is about 14.8 away, so the range takes in every
        // body.
        wave->m_blastMaxDistance = 30.0f;
        wave->m_checkOcclusion = true;
        state.ResumeTiming();
        // The counter is read outside the clock readings, which keeps its cost out of the sample.
        const uint64_t before = g_allocs.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        wave->Blast();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        // Samples beyond the reserved capacity are dropped, so the vector never grows during the
        // run.
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        world.container->DeleteRemovedEntities();
        world.container->DeleteRemovedEntities();
        state.ResumeTiming();
    }
    if (!times.empty()) {
        // This puts only the middle element in its sorted place, which is cheaper than a full
        // sort. With an even count it is the upper of the two middle samples: index 2 of 4.
        std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
    }
    state.counters["allocs"] = double(allocs);
    if (allocs) state.SkipWithError("the blast allocated");
}
BENCHMARK(BM_OccludedBlast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
