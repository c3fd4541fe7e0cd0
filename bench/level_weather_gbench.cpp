// The level's weather work before one physics sub-step: a tornado with 64
// caught bodies (pulled and whirling) and a snowstorm over 128 bodies round
// a player. The counters give the median time of one pass in milliseconds
// (the goal: under 0.2) and the allocations the passes made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "level/level_classes.h"
#include "level/weather.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

#include "counting_new.h"
#include "entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// World sets up a tornado with its caught boxes and, far away, a snowstorm with a player among
// more boxes; BM_WeatherPreStep then times WeatherPreStep over both. That function takes no
// arguments, so it reaches these entities through shared engine state, not through World. The
// catching happens once, during construction, and the timed loop repeats only the weather pass,
// with no physics step in between.
struct World {
    bool ok = false;
    EntityContainer* container = nullptr;
    Tornado* tornado = nullptr;

    World() {
        const char* defs =
            "Materials = { Default = { phys = {} } }"
            "Def = { box = { class = 'BaseEntity', physics = { solid_type = 2, mass = 10 } },"
            "  Tornado = { class = 'Tornado' }, Snowstorm = { class = 'Snowstorm' } }";
        container = bench::StartEntityDefs({RegisterEntityClasses, RegisterLevelClasses}, defs);
        if (!container) return;
        GameLogic* logic = CreateGameLogic();
        if (!bench::StartPhysicsAndMaterials()) return;
        // Nothing here advances the game clock, so the frame time is set by hand before the
        // tornado thinks.
        GameClock::delta = 0.05f;
        // 64 boxes round the tornado, half of them inside the whirl.
        tornado = Tornado::Cast(container->SpawnEntityByDefName("Tornado", "twister"));
        if (!tornado) return;
        tornado->SetPosition({0, 0, 0});
        for (int i = 0; i < 64; ++i) {
            const float r = i % 2 ? 30.0f : 70.0f;
            // 64 steps of 0.098 make 6.27 radians, just under a full turn, so no two boxes share a
            // direction. Box 10 has r = 70 and a = 0.98, which puts it near (39, 7, 58).
            const float a = float(i) * 0.098f;
            Place({r * std::cos(a), 5.0f + float(i % 4), r * std::sin(a)});
        }
        // This must follow the placing of the boxes, since they have to exist before the tornado
        // can catch them.
        tornado->Think();
        // 128 boxes round the player, far from the tornado.
        BaseEntity* player = Place({1000, 5, 0});
        // The player is a plain box too; its handle in slot 0 is what presents it to the game
        // logic as a player.
        logic->playerSlots[0].entity = player->GetHandle();
        // With the player these make 128 bodies. Box 20 gets x = 1000 + 8 - 16 = 992 and y = 5 + 1
        // = 6.
        for (int i = 0; i < 127; ++i) Place({1000.0f + float(i % 16) * 2 - 16, 5.0f + float(i / 16), -8.0f});
        if (!container->SpawnEntityByDefName("Snowstorm", "storm")) return;
        // Requiring the exact count stops the benchmark from timing a tornado with a lighter load
        // than intended.
        ok = tornado->CaughtCount() == 64;
    }
    BaseEntity* Place(const Vec3& at) { return bench::PlaceBody(container, "box", at, {0.4f, 0.4f, 0.4f}); }
    // DestroyGameLogic is handed over here to undo the constructor's CreateGameLogic, after the
    // entities and the physics are gone.
    ~World() {
        if (container) container->Clear();
        bench::StopPhysicsAndMaterials();
        bench::StopEntityDefs(DestroyGameLogic);
    }
};

void BM_WeatherPreStep(benchmark::State& state) {
    World world;
    if (!world.ok) {
        state.SkipWithError("the world did not start");
        return;
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    uint64_t allocs = 0;
    // There is no per-pass setup, so timing is never paused. The library's own time therefore
    // includes the clock readings and the storing of samples, while median_ms covers the call
    // alone.
    for (auto _ : state) {
        const uint64_t before = g_allocs.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        WeatherPreStep();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (!times.empty()) {
        std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
    }
    // Read after the loop, this shows whether the tornado still holds the 64 bodies it started
    // with.
    state.counters["caught"] = double(world.tornado->CaughtCount());
    // Allocations are only reported here; they do not fail the run.
    state.counters["allocs"] = double(allocs);
}
BENCHMARK(BM_WeatherPreStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
