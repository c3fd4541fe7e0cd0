// One computer driver's think on the race level (Google Benchmark): the game
// runs on the bundled data with the build's generated arena and race folders
// mounted after the chess data, headless (SDL's off-screen driver,
// llvmpipe), at its shipped settings and fixed 1/60 s steps, on
// `-s levels/work/race`. When the three computer cars have followed the
// road for 15 s of game time (off the grid), the benchmarks start, one per
// computer car (slots 1 to 3), each over that
// car. Every frame, from the main thread's tick right before the frame's
// entity pass, the car's AI think (the obstacle scan, the path follower's
// steering, throttle and brake, the boost decision) and the race rules'
// per-racer work (its places and next gate) are run, timed. The entity
// pass then runs the car's think as always; its AI part, run a second time
// in the same frame, gives the same inputs (the scan waits for its own
// timer). An iteration is one frame, its manual time that work. The goal:
// at most 30 us a driver a frame.
//
// Counters: `median_us`, `p90_us` and `max_us` of the frames, `cpu_mean_us`
// the main thread's own CPU time in it (on a loaded machine the wall time
// also holds the time the thread waited for a core), `scan_us` the
// mean of the frames with a fresh obstacle scan (about one in 25),
// `obstacles` the mean count found, `speed` the car's mean speed (m/s),
// `gates` the gates it passed while measured.
//
//   vehicle_ai_gbench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "game_frame_samples.h"
#include "vehicles/race_gameplay_rules.h"
#include "vehicles/vehicle.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSettleFrames = 30;
constexpr int kFrames = 600;

struct Sample {
    double micros = 0;
    double cpuMicros = 0;  // the main thread's own CPU time in it
    bool scanned = false;
    int obstacles = 0;
    float speed = 0;
    int gates = 0;
};

vk2::bench::FrameSamples<Sample> g_samples;
// The slot whose car is timed (-1: none); set by the benchmark thread.
std::atomic<int> g_slot{-1};

vk2::ai::RaceGameplayRules* Rules()
{
    return dynamic_cast<vk2::ai::RaceGameplayRules*>(vk2::ai::GetGameplayRules());
}

vk2::ai::Vehicle* SlotCar(int slot)
{
    vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
    vk2::ai::BaseEntity* e = logic ? vk2::ai::GetEntityByHandle(logic->playerSlots[slot].entity) : nullptr;
    return e && !e->IsRemoved() ? dynamic_cast<vk2::ai::Vehicle*>(e) : nullptr;
}

// The main thread's side: the race's start, the timed thinks, the end.
class MainThreadListener : public vk2::BusListener {
public:
    void OnMessage(const vk2::BusMessage& message) override
    {
        if (message.id != vk2::kMsgTick) return;
        vk2::bench::QuitWhenFinished();
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        vk2::ai::RaceGameplayRules* rules = Rules();
        if (!logic || !logic->levelRunning || !rules || !rules->IsStarted()) return;
        if (!vk2::bench::RunFlags().ready.load()) {
            int following = 0;
            for (int slot = 1; slot < 4; ++slot)
                if (vk2::ai::Vehicle* car = SlotCar(slot)) following += car->pathFollowing;
            // The cars leave the grid first (15 s of game time).
            if (following < 3) return;
            if (goingAt < 0.0f) goingAt = vk2::GameClock::gameTime;
            if (vk2::GameClock::gameTime - goingAt >= 15.0f) vk2::bench::RunFlags().ready.store(true);
            return;
        }
        const int slot = g_slot.load();
        if (slot != current) {
            current = slot;
            settle = kSettleFrames;
            gatesAtStart = slot >= 0 ? rules->GatesPassed(slot) : 0;
        }
        vk2::ai::Vehicle* car = slot >= 0 ? SlotCar(slot) : nullptr;
        if (!car || car->IsDead() || !car->IsAiEnabled() || car->IsPlayerDriven()) return;
        // The think's own rule: nothing while the game stands still.
        if (vk2::GameClock::delta == 0.0f) return;
        Sample s;
        const float scanDue = car->nextAiThink;
        const double c0 = vk2::bench::ThreadCpuMicros();
        const Clock::time_point t0 = Clock::now();
        car->AiThink();
        rules->UpdatePlaces();
        benchmark::DoNotOptimize(rules->NextGate(slot));
        s.micros = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        s.cpuMicros = vk2::bench::ThreadCpuMicros() - c0;
        s.scanned = car->nextAiThink != scanDue;
        s.obstacles = int(car->obstacleCount);
        s.speed = car->forwardSpeed;
        s.gates = rules->GatesPassed(slot) - gatesAtStart;
        if (settle > 0) {
            --settle;
            return;
        }
        g_samples.Push(s);
    }

private:
    int current = -1;
    int settle = 0;
    int gatesAtStart = 0;
    float goingAt = -1.0f;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_AiDriverThink(benchmark::State& state)
{
    g_samples.Clear();
    g_slot.store(int(state.range(0)));
    std::vector<double> all;
    double scanSum = 0, speedSum = 0, obstacleSum = 0, cpuSum = 0;
    int scans = 0, gates = 0;
    for (auto _ : state) {
        Sample s;
        if (!g_samples.Next(&s, [] { return false; })) {
            state.SkipWithError("the game stopped or the car no longer drives");
            break;
        }
        state.SetIterationTime(s.micros / 1e6);
        all.push_back(s.micros);
        cpuSum += s.cpuMicros;
        if (s.scanned) {
            scanSum += s.micros;
            ++scans;
        }
        obstacleSum += s.obstacles;
        speedSum += s.speed;
        gates = s.gates;
    }
    g_slot.store(-1);
    const double n = all.empty() ? 1.0 : double(all.size());
    state.counters["median_us"] = Percentile(all, 0.5);
    state.counters["p90_us"] = Percentile(all, 0.9);
    state.counters["max_us"] = Percentile(all, 1.0);
    state.counters["cpu_mean_us"] = cpuSum / n;
    state.counters["scan_us"] = scans ? scanSum / scans : 0.0;
    state.counters["obstacles"] = obstacleSum / n;
    state.counters["speed"] = speedSum / n;
    state.counters["gates"] = gates;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("BM_AiDriverThink", BM_AiDriverThink)
        ->DenseRange(1, 3)
        ->UseManualTime()
        ->Iterations(kFrames)
        ->Unit(benchmark::kMicrosecond);

    // Two minutes for the race to get going.
    return vk2::bench::RunGameWithBenchmarks(
        "vk2_vehicle_ai_gbench",
        {VK2_BENCH_DATA_DIR, VK2_BENCH_CHESS_DATA_DIR, VK2_BENCH_ARENA_DATA_DIR, VK2_BENCH_RACE_DATA_DIR},
        "levels/work/race", new MainThreadListener(), std::chrono::seconds(120),
        "no race with three computer cars on the road");
}
