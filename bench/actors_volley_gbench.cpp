// One shotgun volley of 16 bullets into a row of damageable targets in front
// of a wall: the ray queries, the pushes, the impact effect entries and the
// merged damage. The counters give the median time of one FireBullets in
// microseconds and the allocations the volleys made (the goal: none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "actors/actor_classes.h"
#include "actors/weapons/hitscan.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "level/level_classes.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

#include "counting_new.h"
#include "entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

struct World {
    bool ok = false;
    EntityContainer* container = nullptr;

    World() {
        const char* defs =
            "Materials = { Default = { phys = {}, common_bullet = { particle_effect = 'sparks', decal = 'hole' } } }"
            "Def = { target = { class = 'BaseEntity', damageable = true, health = 1e9,"
            "  physics = { solid_type = 2, mass = 10 } },"
            "  wall = { class = 'BaseEntity', physics = { solid_type = 2, static = true } } }";
        container = bench::StartEntityDefs({RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses}, defs);
        if (!container) return;
        if (!bench::StartPhysicsAndMaterials()) return;
        // Decals are the decal system's cost, not the volley's.
        SetImpactDecalHook([](BaseEntity*, const ImpactDecal&) {});
        Place("wall", {0, 0, -30}, {10, 10, 0.2f});
        for (int i = 0; i < 8; ++i) Place("target", {float(i % 4) - 1.5f, float(i / 4) - 0.5f, -15.0f}, {0.4f, 0.4f, 0.4f});
        ok = true;
    }
    BaseEntity* Place(const char* def, const Vec3& at, const Vec3& half) {
        return bench::PlaceBody(container, def, at, half);
    }
    ~World() {
        SetImpactDecalHook(nullptr);
        if (container) container->Clear();
        bench::StopPhysicsAndMaterials();
        bench::StopEntityDefs();
    }
};

void BM_ShotgunVolley(benchmark::State& state) {
    World world;
    if (!world.ok) {
        state.SkipWithError("the world did not start");
        return;
    }
    ShotImpactRecord record;
    VolleyParams v;
    v.origin = Vec3{0, 0, 0};
    v.direction = Vec3{0, 0, -1};
    v.range = 100.0f;
    v.spread = 0.08f;
    v.speed = 0.0f;  // no tracers: they are the tracer pool's cost
    v.mass = 0.03f;
    v.damage = 1.0f;
    v.count = kMaxVolleyBullets;
    std::vector<double> times;
    times.reserve(1 << 16);
    uint64_t allocs = 0;
    FireBullets(record, v);  // the first call fills the lookups' caches
    for (auto _ : state) {
        GameClock::gameTime += 0.5f;
        const uint64_t before = g_allocs.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        FireBullets(record, v);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.ResumeTiming();
    }
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
        state.counters["median_us"] = times[times.size() / 2];
    }
    state.counters["allocs"] = double(allocs);
    if (allocs) state.SkipWithError("the volley allocated");
}
BENCHMARK(BM_ShotgunVolley)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
