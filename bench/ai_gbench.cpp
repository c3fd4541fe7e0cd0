// The monsters' share of a frame: 200 awake monsters, the player and 32
// active stimuli through the entity think pass and the AI manager's frame
// work (the goal: under 1 ms a frame), and one rebalance of 512 monsters
// (the goal: under 0.1 ms; no allocation). The counters give the median
// times in milliseconds and the allocations of the rebalances.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/registry/class_registry.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/stimulus_list.h"
#include "level/level_classes.h"
#include "physics/physics_world.h"
#include "platform/random.h"
#include "script/script_server.h"

#include "counting_new.h"
#include "entity_world.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

// Builds a small game world without a renderer and times the monsters' work in it. Each benchmark
// constructs a World of its own, gives up with an error unless its ok flag is set, and drives it
// through the container and the AI manager's hooks. Clock steps, stimuli and timer values are set
// up while the benchmark's timing is paused, and each pass is also timed with a steady clock.
// Those samples go through Median into the counters. The game clock, the stimulus list and the AI
// manager are global state, so a World has to be torn down before the next is built.
struct World {
    bool ok = false;
    EntityContainer* container = nullptr;
    AIManager* manager = nullptr;
    std::vector<BaseMonster*> monsters;
    GameLogicAiHooks hooks;

    // An early return leaves ok false, and the destructor still runs because the constructor
    // itself has finished. That is why the destructor tests the container and the destroy hook
    // before using them.
    explicit World(int count) {
        const char* defs =
            "Materials = { Default = { phys = {} } }"
            "Def = { monster = { class = 'BaseMonster', health = 100 },"
            "  Player = { class = 'PlayerCharacter' } }";
        container = bench::StartEntityDefs(
            {RegisterEntityClasses, RegisterLevelClasses, RegisterActorClasses, RegisterMonsterClasses}, defs);
        if (!container) return;
        if (!bench::StartPhysicsAndMaterials()) return;
        hooks = AiManagerGameLogicHooks();
        // The create hook has to run before the manager is fetched, since the pointer is kept for
        // the whole life of the world.
        hooks.create();
        manager = AIManager::Get();
        // A fixed seed gives each run the same sequence of random numbers, so that runs can be
        // compared.
        plat::SeedRandom(7);
        GameClock::gameTime = 1.0f;
        GameClock::delta = 1.0f / 60.0f;
        // The player in the middle, the monsters on a grid around it.
        if (BaseEntity* player = container->SpawnEntityByDefName("Player", "player"))
            player->SetPosition({0, 0, 0});
        for (int i = 0; i < count; ++i) {
            auto* m = BaseMonster::Cast(container->SpawnEntityByDefName("monster", nullptr));
            if (!m) return;
            // Rows of 20, two units apart: monster 0 stands at x -19, z -10, and monster 199 at x
            // 19, z 8.
            m->SetPosition({float(i % 20) * 2.0f - 19.0f, 0.0f, float(i / 20) * 2.0f - 10.0f});
            // Awake wherever the camera is, and on the think list.
            m->m_ignoreDormant = true;
            if (!m->HasFlag(EntityFlags::kUpdating)) m->SetUpdating(true);
            bool listed = false;
            // Spawning may already have listed the monster. The search keeps it from being entered
            // twice, which would add to the measured work.
            for (int j = 0; j < manager->MonsterCount() && !listed; ++j) listed = manager->Monster(j) == m;
            if (!listed) manager->AddMonster(m);
            monsters.push_back(m);
        }
        ok = true;
    }
    // Keeps 32 stimuli alive: shots, steps and dangers around the player.
    void RefreshStimuli() {
        StimulusList* list = StimulusList::Get();
        // Clearing first makes room for a full set, so old and new stimuli never compete for the
        // slots. Every third entry is a danger, beginning with the first, and the others are
        // noises.
        list->Clear();
        for (int i = 0; i < StimulusList::kCapacity; ++i)
            list->Add(nullptr, {float(i % 8) * 3.0f - 12.0f, 0.0f, float(i / 8) * 3.0f - 6.0f},
                      i % 3 == 0 ? StimulusKind::kDanger : StimulusKind::kNoise, 20.0f, 10.0f, 0);
    }
    ~World() {
        // The teardown runs against the order of the start: the entities go first, while the
        // manager, the physics and the definitions still stand.
        if (container) container->Clear();
        if (hooks.destroy) hooks.destroy();
        bench::StopPhysicsAndMaterials();
        bench::StopEntityDefs();
    }
};

double Median(std::vector<double>& times) {
    if (times.empty()) return 0.0;
    // Only the middle element needs its sorted place, so a full sort is spared, but the caller's
    // samples are left reordered. With an even count the upper middle is taken: of four samples,
    // the third smallest.
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    return times[times.size() / 2];
}

void BM_MonstersFrame(benchmark::State& state) {
    World world(200);
    if (!world.ok) {
        state.SkipWithError("the world did not start");
        return;
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // The list is refilled as soon as one stimulus has run out, so each timed frame starts
        // with a full list.
        if (StimulusList::Get()->ActiveCount() < StimulusList::kCapacity) world.RefreshStimuli();
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        ++GameClock::frameCount;  // each entity thinks once a frame
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        world.container->Think(dt);
        world.hooks.update();
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Removed entities are freed outside the timed span, so their cleanup does not count as
        // thinking.
        world.container->DeleteRemovedEntities();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(times);
    state.counters["monsters"] = double(world.manager->MonsterCount());
    int awake = 0;
    for (BaseMonster* m : world.monsters) awake += m->IsDormant() || m->IsDead() ? 0 : 1;
    state.counters["awake"] = double(awake);
}
BENCHMARK(BM_MonstersFrame)->Unit(benchmark::kMicrosecond);

void BM_Rebalance512(benchmark::State& state) {
    World world(AIManager::kMaxMonsters);
    if (!world.ok) {
        state.SkipWithError("the world did not start");
        return;
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    uint64_t allocs = 0;
    GameClock::delta = 1.0f / 60.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // New timers before each pass give the manager a different spread to balance; otherwise it
        // would work on the result of its own last pass.
        for (BaseMonster* m : world.monsters) m->m_perceptionTimer = float(plat::Random()) * 3.051851e-6f;
        state.ResumeTiming();
        // The allocation count is read just around the update, so the sample vector and the
        // benchmark library stay out of the difference.
        const uint64_t before = g_allocs.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        world.manager->Update();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocs.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(times);
    state.counters["allocs"] = double(allocs);
    // A single allocation in any pass marks the whole benchmark as failed.
    if (allocs) state.SkipWithError("the rebalance allocated");
}
BENCHMARK(BM_Rebalance512)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
