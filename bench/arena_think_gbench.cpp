// The monsters' think on the arena (Google Benchmark): the game runs on the
// bundled data with the build's generated arena mounted after the chess
// data, headless (SDL's off-screen driver, llvmpipe), at its shipped
// settings, on `levels/work/arena`, god mode on (so that the fight goes
// on). Each kind's monster is woken and set on the player at the start of
// its benchmark (again whenever it lost the player) and stays awake. The game owns the main
// thread; the benchmarks run on a second one, one a monster kind, each
// over one monster of that kind. For a kind's benchmark the player is
// placed in view of its monster (in its room, or 10 units off it towards
// the middle of the yard, placed again whenever the monster comes within
// 5), and every frame that monster's think is run, timed, from the main
// thread's tick right before the frame in which the entity pass would run
// it; the pass then passes it by (its think delay is kept just above
// zero), so the monster still thinks once a frame. An iteration is one
// frame, its manual time that think (0 in a frame the monster does not
// think in). The goal: at most 50 us a monster a frame.
//
// Counters: `median_us` of the thinks run, `thinks` the share of frames
// with a think, `enemy` the share in which the player is its enemy,
// `visible` the share in which it sees its enemy, `step_ms` the game's mean
// time step (the longer the step, the longer the moves the mover sweeps),
// `cpu_median_us` and `cpu_mean_us` the main thread's own CPU time in the
// thinks (on a loaded machine the wall time also holds the time the thread
// waited for a core).
//
//   arena_think_gbench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game_frame_samples.h"

namespace {

using Clock = std::chrono::steady_clock;
using vk2::Vec3;

constexpr int kSettleFrames = 30;
constexpr int kFrames = 150;

// Each kind and the arena's monster of it that its benchmark times (the
// parasites: the second when the first is dead). The yard's kinds come
// first, then room 3's, then room 2's: the player, once in room 2, does
// not leave it again, and the gunner ignores its enemies until its own
// benchmark, the last (a gunner that loses the player may crash the game
// today: its route can be empty where it measures the distance left).
struct Kind {
    const char* def;
    const char* name;
    const char* other = nullptr;
};
const Kind kKinds[] = {{"Soldier", "soldier1"},     {"Kamikadze", "kamikadze"},   {"SentryGun", "sentry"},
                       {"Disrupter", "disrupter"},  {"Annihilator", "annihilator"}, {"Colossus", "colossus"},
                       {"Explorer", "explorer"},    {"Sparg", "sparg"},           {"Surgeon", "surgeon"},
                       {"Parasite", "parasite_1", "parasite_2"},                  {"Marauder", "marauder"},
                       {"Hunter", "hunter"},        {"Terminator", "terminator"}, {"Gunner", "gunner"}};
constexpr int kKindCount = int(sizeof kKinds / sizeof *kKinds);

// One frame of the timed monster.
struct Sample {
    bool thought = false;
    double micros = 0;
    double cpuMicros = 0;  // the thread's CPU time in the think
    bool enemy = false;
    bool visible = false;
    double frameMs = 0;  // the game's time step of the frame
};

vk2::bench::FrameSamples<Sample> g_samples;
// The kind whose monster is timed (-1: none); set by the benchmark thread.
std::atomic<int> g_kind{-1};
// False once the kind's monster is gone (dead or removed).
std::atomic<bool> g_kindStands{true};

// perf's control pipes ("VK2_THINK_PERF_CTL=ctl-fifo,ack-fifo", with
// `perf record --control fifo:ctl-fifo,ack-fifo -D -1`): the samples are
// taken only inside the timed thinks.
class PerfControl {
public:
    PerfControl()
    {
        const char* pipes = std::getenv("VK2_THINK_PERF_CTL");
        const char* comma = pipes ? std::strchr(pipes, ',') : nullptr;
        if (!comma) return;
        const std::string ctl(pipes, comma);
        ctl_ = open(ctl.c_str(), O_WRONLY);
        ack_ = open(comma + 1, O_RDONLY);
    }
    void Enable() { Send("enable\n"); }
    void Disable() { Send("disable\n"); }

private:
    void Send(const char* command)
    {
        if (ctl_ < 0 || ack_ < 0) return;
        if (write(ctl_, command, std::strlen(command)) < 0) return;
        char ack[8];
        if (read(ack_, ack, sizeof ack) < 0) return;
    }
    int ctl_ = -1;
    int ack_ = -1;
};

vk2::ai::BaseMonster* Named(const char* name)
{
    vk2::ai::EntityContainer* c = vk2::ai::GetEntityContainer();
    vk2::ai::BaseEntity* e = c ? c->GetEntityByName(name) : nullptr;
    return e && !e->IsRemoved() ? vk2::ai::BaseMonster::Cast(e) : nullptr;
}

// The kind's monster: its first named one, else its other while the first
// is dead.
vk2::ai::BaseMonster* OfKind(const Kind& kind)
{
    vk2::ai::BaseMonster* m = Named(kind.name);
    if ((!m || m->IsDead()) && kind.other)
        if (vk2::ai::BaseMonster* other = Named(kind.other)) return other;
    return m;
}

bool InsideBuilding(const Vec3& p) { return p.x > -18.0f && p.x < 18.0f && p.z > 10.0f && p.z < 22.0f; }

// The player in view of the monster: the middle of its room (the rooms are
// 12 wide from x = -18, z 10 to 22), or 10 off it towards the yard's
// middle.
void PlacePlayer(vk2::ai::BaseMonster& m)
{
    vk2::ai::PlayerCharacter* player = vk2::ai::PlayerCharacter::s_player;
    if (!player) return;
    const Vec3 at = m.GetPos();
    Vec3 spot;
    if (InsideBuilding(at)) {
        const float room = std::floor((at.x + 18.0f) / 12.0f);
        spot = {-18.0f + 12.0f * room + 6.0f, 0.05f, 16.0f};
    } else {
        Vec3 d = Vec3{0.0f, 0.0f, -20.0f} - Vec3{at.x, 0.0f, at.z};
        const float length = std::sqrt(d.x * d.x + d.z * d.z);
        d = length > 0.1f ? d * (1.0f / length) : Vec3{0.0f, 0.0f, -1.0f};
        spot = {at.x + d.x * 10.0f, 0.05f, at.z + d.z * 10.0f};
    }
    player->SetPosition(spot);
    player->TeleportPhysics();
}

// The main thread's side: the level's start, the timed thinks, the end.
class MainThreadListener : public vk2::BusListener {
public:
    void OnMessage(const vk2::BusMessage& message) override
    {
        if (message.id != vk2::kMsgTick) return;
        vk2::bench::QuitWhenFinished();
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        if (!logic || !logic->levelRunning || !vk2::ai::PlayerCharacter::s_player) return;
        if (!started) {
            // The level's monsters are in once the colossus is (it may die
            // later, in the others' fights, and they go on).
            if (!Named("colossus")) return;
            started = true;
            vk2::AppendCommandText("god 1; e_event gunner IgnoreEnemies\n");
            vk2::bench::RunFlags().ready.store(true);
            return;
        }
        const int kind = g_kind.load();
        vk2::ai::BaseMonster* m = kind >= 0 ? OfKind(kKinds[kind]) : nullptr;
        if (kind != current) {
            // A kind's monster is woken and set on the player at its
            // benchmark's start (and stays awake after it).
            current = kind;
            settle = kSettleFrames;
            if (m) {
                PlacePlayer(*m);
                WakeOnPlayer(m->GetName());
            }
        }
        if (kind < 0) return;
        if (!m || m->IsDead()) {
            g_kindStands.store(false);
            g_samples.Wake();
            return;
        }
        vk2::ai::PlayerCharacter* player = vk2::ai::PlayerCharacter::s_player;
        const Vec3 gap = m->GetPos() - player->GetPos();
        if (!InsideBuilding(m->GetPos()) && gap.x * gap.x + gap.z * gap.z < 25.0f) PlacePlayer(*m);
        // The entity pass's rule: a delay under a microsecond thinks, then
        // the frame's time comes off it.
        Sample s;
        if (m->GetThinkDelay() < 0.000001f && m->HasFlag(vk2::ai::EntityFlags::kUpdating)) {
            perf.Enable();
            const double c0 = vk2::bench::ThreadCpuMicros();
            const Clock::time_point t0 = Clock::now();
            m->Think();
            s.micros = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            s.cpuMicros = vk2::bench::ThreadCpuMicros() - c0;
            perf.Disable();
            s.thought = true;
        }
        m->SetThinkDelay(std::max(m->GetThinkDelay(), 0.00001f));
        s.enemy = m->GetEnemy() == player;
        s.frameMs = double(vk2::GameClock::delta) * 1000.0;
        s.visible = (m->m_flagsC & vk2::ai::MonsterFlagC::kEnemyVisible) != 0;
        // A monster that lost the player is set on it again (at most every
        // tenth frame).
        if (!s.enemy && ++sinceSet >= 10) {
            sinceSet = 0;
            WakeOnPlayer(m->GetName());
        }
        if (settle > 0) {
            --settle;
            return;
        }
        g_samples.Push(s);
    }

private:
    static void WakeOnPlayer(const char* name)
    {
        const std::string line =
            std::string("e_event ") + name + " NonIgnoreEnemies; e_event " + name + " ActivateMonster; e_event " + name +
            " SetEnemy Player\n";
        vk2::AppendCommandText(line.c_str());
    }

    PerfControl perf;
    bool started = false;
    int sinceSet = 0;
    int current = -1;
    int settle = 0;
};

void BM_Think(benchmark::State& state, int kind)
{
    g_samples.Clear();
    g_kindStands.store(true);
    g_kind.store(kind);
    std::vector<double> thinks, cpu;
    int enemy = 0, visible = 0, frames = 0;
    double frameMs = 0;
    for (auto _ : state) {
        Sample s;
        if (!g_samples.Next(&s, [] { return !g_kindStands.load(); })) {
            state.SkipWithError(g_kindStands.load() ? "the game stopped" : "the monster died");
            break;
        }
        state.SetIterationTime(s.micros / 1e6);
        if (s.thought) {
            thinks.push_back(s.micros);
            cpu.push_back(s.cpuMicros);
        }
        enemy += s.enemy;
        visible += s.visible;
        frameMs += s.frameMs;
        ++frames;
    }
    g_kind.store(-1);
    std::sort(thinks.begin(), thinks.end());
    std::sort(cpu.begin(), cpu.end());
    double cpuSum = 0;
    for (double c : cpu) cpuSum += c;
    state.counters["cpu_median_us"] = cpu.empty() ? 0.0 : cpu[cpu.size() / 2];
    state.counters["cpu_mean_us"] = cpu.empty() ? 0.0 : cpuSum / double(cpu.size());
    state.counters["median_us"] = thinks.empty() ? 0.0 : thinks[thinks.size() / 2];
    state.counters["thinks"] = frames ? double(thinks.size()) / frames : 0.0;
    state.counters["enemy"] = frames ? double(enemy) / frames : 0.0;
    state.counters["visible"] = frames ? double(visible) / frames : 0.0;
    state.counters["step_ms"] = frames ? frameMs / frames : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (int k = 0; k < kKindCount; ++k)
        benchmark::RegisterBenchmark((std::string("BM_Think/") + kKinds[k].def).c_str(), BM_Think, k)
            ->UseManualTime()
            ->Iterations(kFrames)
            ->Unit(benchmark::kMicrosecond);

    return vk2::bench::RunGameWithBenchmarks("vk2_arena_think_gbench",
                                             {VK2_BENCH_DATA_DIR, VK2_BENCH_CHESS_DATA_DIR, VK2_BENCH_ARENA_DATA_DIR},
                                             "levels/work/arena", new MainThreadListener(), std::chrono::hours(1),
                                             "the arena never started");
}
