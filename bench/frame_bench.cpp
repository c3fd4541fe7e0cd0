// The frame benchmark: starts the game on the bundled data as `make play`
// does, headless (SDL's off-screen driver), at 1024 x 768 on the title menu
// over its slowly turning board (or, with --board, on the chess level's
// board with its start camera and white to move, so the computer does not
// think), renders a number of frames after a warm-up and prints the
// median and 90th-percentile frame time, the CPU time of the frame's own
// steps and the GPU time of every render-queue pass, post effect and other
// named group of the frame, measured with timer queries, with what each
// group asked of the GPU. The frame times come from frames drawn without
// the timer queries (they cost the driver time of their own); the GPU
// groups are timed over as many frames again right after.
//
//   frame_bench [--frames N] [--warmup N] [--width W] [--height H]
//               [--set "name value"]... [--late "name value"]... [--board | --arena | --race]
//               [--data DIR] [--shot FILE.ppm] [--quiet]
//
// --set runs a console line after the configuration files (repeatable), so
// that settings can be compared; --late runs one halfway through the warm-up,
// after the device's and the level's own choices (g_drawShadows among them);
// --data names the bundled data folder (default this tree's data/, with the
// build's generated chess data after it); --shot writes the last warm-up
// frame as a binary PPM. The game's log goes to a scratch folder
// that is removed at the end. It asserts nothing about the times.
//
// --arena measures two levels in one run: first the chess level's board
// (warm-up and frames as above, CPU only), then `map levels/work/arena`
// (the build's generated arena folder mounted after the chess data), where
// twelve monsters are woken and set on the player (god mode on, so that
// the fight goes on), and the same warm-up and frames with the GPU groups.
// It prints both levels' process CPU time a frame and their ratio, and the
// monsters' think times by kind: each awake monster's think is run, timed,
// from the bench's own tick right before the frame in which the entity
// pass would run it, and the pass then passes it by (its think delay kept
// just above zero), so every monster still thinks once a frame.
//
// --race does the same with `map levels/work/race` (the build's generated
// race folder mounted after the arena's): once the computer's three cars
// are on their way, the player's car is driven by the same path follower
// (a bench hook: the input records leave the car alone, and the bench hands
// the follower's steering and throttle to its controls each frame); after
// 15 s of game time, when the cars have left the grid, the warm-up and the
// frames are counted while the four drive. It prints both levels'
// process CPU time a frame, their ratio, and how far each car drove.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "game/app_main.h"
#include "game/shell_hooks.h"
#include "level/path_object.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_timing.h"
#include "render/device/render_device.h"
#include "vehicles/race_gameplay_rules.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_follow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
    int frames = 300;
    int warmup = 60;
    int width = 1024;
    int height = 768;
    std::vector<std::string> lines;
    std::vector<std::string> lateLines;
    bool quiet = false;
    bool board = false;
    // The bundled data folder (another tree's, to run an older build on
    // its own shaders).
    std::string data = VK2_BENCH_DATA_DIR;
    // A binary PPM of the last warm-up frame, to compare pictures between
    // builds.
    std::string shot;
    // The board, then the arena with twelve monsters awake, in one run.
    bool arena = false;
    // The board, then the race with four cars driving, in one run.
    bool race = false;
};

#ifdef VK2_BENCH_ARENA_DATA_DIR
const char* const kArenaData = VK2_BENCH_ARENA_DATA_DIR;
#else
const char* const kArenaData = nullptr;
#endif
#ifdef VK2_BENCH_RACE_DATA_DIR
const char* const kRaceData = VK2_BENCH_RACE_DATA_DIR;
#else
const char* const kRaceData = nullptr;
#endif

// The arena's monsters woken for its frame: the yard's (but the
// kamikadze, which would blow itself up) and three of room 2 (not the
// gunner: one that loses the player may crash the game today).
const char* const kAwakeMonsters[] = {"soldier1", "soldier2", "soldier3", "colossus", "annihilator", "disrupter",
                                      "sparg",    "explorer", "sentry",   "marauder", "hunter",      "terminator"};

// The stages of a run: the board of an --arena run, the switch to the
// arena (no frame counted), the measured level (the only stage without
// --arena).
enum Stage { kBoardStage, kSwitchStage, kMeasuredStage };

// What one level's untimed frames gave.
struct LevelFigures {
    size_t frames = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double medianFrame = 0;
    double medianUpdate = 0;
};

// What the render job reports, read by the main thread at the end.
std::mutex g_lock;
Options g_options;
std::atomic<int> g_presented{0};
std::atomic<bool> g_done{false};
std::vector<double> g_frameSeconds;
std::vector<double> g_timedFrameSeconds;
std::vector<vk2::FrameStepTimes> g_steps;
Clock::time_point g_lastPresent;
// The process's CPU time (all threads, the driver's among them) and the wall
// time at the start and the end of the untimed frames.
double g_cpuStart = 0, g_cpuEnd = 0;
Clock::time_point g_wallStart, g_wallEnd;
std::atomic<int> g_stage{kMeasuredStage};
// The present count at which the current stage's count starts.
std::atomic<int> g_stageBase{0};
LevelFigures g_board;

// The monsters' think times of the measured frames, by definition name:
// microseconds of each think run, and the monster-frames (an awake monster
// through one frame, thinking or not).
struct KindThinks {
    std::vector<double> micros;
    long monsterFrames = 0;
};
std::map<std::string, KindThinks> g_thinks;
std::vector<double> g_thinkFrameMicros;  // all monsters' thinks a frame

// The race's cars over the measured frames (the untimed ones): the way
// each drove and the gates it passed.
struct RaceCarFigures {
    std::string name;
    bool bot = false;
    bool seen = false;
    vk2::Vec3 last;
    double metres = 0;
    int gatesAtStart = 0;
    int gates = 0;
};
RaceCarFigures g_raceCars[4];

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// Presents counted in the current stage.
int StageCount() { return g_presented.load() - g_stageBase.load(); }

void OnSteps(const vk2::FrameStepTimes& times)
{
    // Reported before the frame's present is counted.
    if (g_stage.load() == kSwitchStage)
        return;
    const int n = StageCount();
    if (n < g_options.warmup || n >= g_options.warmup + g_options.frames)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_steps.push_back(times);
}

// The back buffer as a binary PPM (on the render job, right after the
// present: the buffer still holds the frame).
void WriteShot(const std::string& path)
{
    vk2::plat::GpuDevice* d = vk2::rend::GetDevice();
    const int w = g_options.width, h = g_options.height;
    vk2::plat::GpuHandle surface = vk2::plat::kNoGpuHandle;
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3, 0);
    bool ok = d &&
              d->CreateOffscreenPlainSurface(w, h, vk2::plat::FMT_X8R8G8B8, vk2::plat::POOL_SYSTEMMEM, &surface) ==
                  vk2::plat::GPU_OK &&
              d->GetRenderTargetData(vk2::rend::BackBufferSurface(), surface) == vk2::plat::GPU_OK;
    vk2::plat::GpuLockedRect lr;
    if (ok && d->LockRect(surface, 0, 0, nullptr, vk2::plat::LOCK_READONLY, &lr) == vk2::plat::GPU_OK) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // B, G, R, X in memory.
                const unsigned char* p = static_cast<const unsigned char*>(lr.bits) + y * lr.pitch + x * 4;
                unsigned char* q = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
        d->UnlockRect(surface, 0, 0);
    } else {
        ok = false;
    }
    if (surface != vk2::plat::kNoGpuHandle)
        d->Release(surface);
    std::FILE* f = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    if (f) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok)
        std::fprintf(stderr, "frame_bench: cannot write the frame to %s\n", path.c_str());
}

void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "frame") != 0)
        return;
    const Clock::time_point now = Clock::now();
    // The stage first: its base is set before it changes.
    const int stage = g_stage.load();
    const int n = g_presented.fetch_add(1) + 1 - g_stageBase.load();
    const int warmup = g_options.warmup, frames = g_options.frames;
    if (stage == kSwitchStage)
        return;
    if (stage == kBoardStage) {
        if (n == warmup) {
            g_cpuStart = ProcessCpuSeconds();
            g_wallStart = now;
        }
        std::lock_guard<std::mutex> lock(g_lock);
        if (n > warmup && n <= warmup + frames)
            g_frameSeconds.push_back(std::chrono::duration<double>(now - g_lastPresent).count());
        g_lastPresent = now;
        if (n == warmup + frames) {
            g_board.frames = g_frameSeconds.size();
            g_board.cpuSeconds = ProcessCpuSeconds() - g_cpuStart;
            g_board.wallSeconds = std::chrono::duration<double>(now - g_wallStart).count();
            g_board.medianFrame = Percentile(g_frameSeconds, 0.5) * 1000.0;
            std::vector<double> update;
            for (const vk2::FrameStepTimes& t : g_steps)
                update.push_back(t.update * 1000.0);
            g_board.medianUpdate = Percentile(update, 0.5);
            g_frameSeconds.clear();
            g_steps.clear();
            g_stage.store(kSwitchStage);
        }
        return;
    }
    // Frames warmup+1 .. warmup+frames are drawn untimed; timing switched on
    // at a present takes effect at the one after, so frames
    // warmup+frames+2 .. warmup+2*frames+1 are the timed ones.
    if (n == warmup && !g_options.shot.empty())
        WriteShot(g_options.shot);
    if (n == warmup) {
        g_cpuStart = ProcessCpuSeconds();
        g_wallStart = now;
    }
    if (n == warmup + frames) {
        g_cpuEnd = ProcessCpuSeconds();
        g_wallEnd = now;
        vk2::plat::SetGpuEventTiming(true);
    }
    std::lock_guard<std::mutex> lock(g_lock);
    const double seconds = std::chrono::duration<double>(now - g_lastPresent).count();
    if (n > warmup && n <= warmup + frames)
        g_frameSeconds.push_back(seconds);
    else if (n > warmup + frames + 1 && n <= warmup + 2 * frames + 1)
        g_timedFrameSeconds.push_back(seconds);
    g_lastPresent = now;
    if (n >= warmup + 2 * frames + 3)
        g_done.store(true);
}

// Asks the game to quit, on the main thread, once enough frames are in.
class QuitListener : public vk2::BusListener {
public:
    void OnMessage(const vk2::BusMessage& message) override
    {
        if (message.id != vk2::kMsgTick)
            return;
        if (g_stage.load() == kSwitchStage) {
            if (g_options.race)
                SwitchToRace();
            else
                SwitchToArena();
            return;
        }
        if (g_stage.load() == kBoardStage)
            return;
        if (g_options.arena) {
            const int n = StageCount();
            if (n >= g_options.warmup && n < g_options.warmup + g_options.frames)
                ThinkMonsters(true);
            else
                ThinkMonsters(false);
        }
        if (g_options.race) {
            const int n = StageCount();
            DriveRaceCars(n >= g_options.warmup && n < g_options.warmup + g_options.frames);
        }
        if (message.id == vk2::kMsgTick && !lateRun && StageCount() >= g_options.warmup / 2) {
            lateRun = true;
            for (const std::string& line : g_options.lateLines)
                vk2::AppendCommandText((line + "\n").c_str());
        }
        if (message.id == vk2::kMsgTick && g_done.load() && !asked) {
            asked = true;
            vk2::AppendCommandText("quit\n");
        }
    }
    bool asked = false;
    bool lateRun = false;

private:
    // Asks for the arena, then, once it runs, wakes its monsters and
    // starts the measured stage.
    void SwitchToArena()
    {
        if (!mapAsked) {
            mapAsked = true;
            vk2::AppendCommandText("map levels/work/arena\n");
            return;
        }
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        vk2::ai::EntityContainer* c = vk2::ai::GetEntityContainer();
        if (!logic || !logic->levelRunning || !c || !c->GetEntityByName("colossus") ||
            !vk2::ai::PlayerCharacter::s_player)
            return;
        std::string line = "god 1";
        for (const char* name : kAwakeMonsters)
            line += std::string("; e_event ") + name + " ActivateMonster; e_event " + name + " SetEnemy Player";
        vk2::AppendCommandText((line + "\n").c_str());
        g_stageBase.store(g_presented.load());
        g_stage.store(kMeasuredStage);
    }

    // Runs the awake monsters' thinks of the coming frame, timed when
    // `timed`: as the entity pass would (a think delay under a microsecond
    // thinks, then the frame's time is taken off), leaving each delay at
    // least just above zero so that the pass does not think it again.
    void ThinkMonsters(bool timed)
    {
        vk2::ai::EntityContainer* c = vk2::ai::GetEntityContainer();
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        if (!c || !logic || !logic->levelRunning || vk2::cvars::ai_update.GetInt() == 0)
            return;
        double frameMicros = 0;
        for (int i = 0; i < c->Entities().Count(); ++i) {
            vk2::ai::BaseMonster* m = vk2::ai::BaseMonster::Cast(c->Entities().At(i));
            if (!m || m->IsRemoved() || m->IsDead() || m->IsDormant() ||
                !m->HasFlag(vk2::ai::EntityFlags::kUpdating))
                continue;
            const char* def = m->GetEntityDefName();
            KindThinks* kind = timed ? &g_thinks[def ? def : "?"] : nullptr;
            if (kind)
                ++kind->monsterFrames;
            if (m->GetThinkDelay() < 0.000001f) {
                const Clock::time_point t0 = Clock::now();
                m->Think();
                const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
                if (kind) {
                    kind->micros.push_back(us);
                    frameMicros += us;
                }
            }
            m->SetThinkDelay(std::max(m->GetThinkDelay(), 0.00001f));
        }
        if (timed)
            g_thinkFrameMicros.push_back(frameMicros);
    }

    // Asks for the race, then, once the computer's cars are on their way,
    // puts the player's car on the road path too and starts the measured
    // stage.
    void SwitchToRace()
    {
        if (!mapAsked) {
            mapAsked = true;
            vk2::AppendCommandText("map levels/work/race\n");
            return;
        }
        if (raceAskedAt == Clock::time_point{})
            raceAskedAt = Clock::now();
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        vk2::ai::RaceGameplayRules* rules = dynamic_cast<vk2::ai::RaceGameplayRules*>(vk2::ai::GetGameplayRules());
        // The bots follow the road from the race's first stage on.
        int following = 0;
        for (int slot = 1; slot < 4; ++slot)
            if (vk2::ai::Vehicle* car = RaceCar(slot))
                following += car->pathFollowing;
        vk2::ai::Vehicle* player = RaceCar(0);
        vk2::ai::EntityContainer* c = vk2::ai::GetEntityContainer();
        vk2::ai::PathObject* road =
            rules && c ? vk2::ai::PathObject::Cast(c->GetEntityByName(rules->RoadName().c_str())) : nullptr;
        const bool going = logic && logic->levelRunning && rules && rules->IsStarted() && following == 3;
        if (!going || !player || !road) {
            // Two minutes without four cars and a road: the level is not
            // what the bench needs (the log tells why).
            if (Clock::now() - raceAskedAt > std::chrono::seconds(120)) {
                std::fprintf(stderr, "frame_bench: no race with three computer cars on the road and the "
                                     "player's car after two minutes\n");
                vk2::AppendCommandText("quit\n");
                raceAskedAt = Clock::now() + std::chrono::hours(1);
            }
            return;
        }
        // The cars drive for a while first: at the start they stand close
        // together on the grid, slow.
        if (raceGoingAt < 0.0f) {
            raceGoingAt = vk2::GameClock::gameTime;
            player->FollowLevelPath(road, vk2::ai::NearestPathPoint(road, player->GetPos()));
        }
        DriveRaceCars(false);
        if (vk2::GameClock::gameTime - raceGoingAt < kRaceLeadIn)
            return;
        for (int slot = 0; slot < 4; ++slot) {
            vk2::ai::Vehicle* car = RaceCar(slot);
            g_raceCars[slot].name = car ? car->GetName() : "-";
            g_raceCars[slot].bot = slot > 0;
        }
        g_stageBase.store(g_presented.load());
        g_stage.store(kMeasuredStage);
    }

    static vk2::ai::Vehicle* RaceCar(int slot)
    {
        vk2::ai::GameLogic* logic = vk2::ai::GetGameLogic();
        vk2::ai::BaseEntity* e = logic ? vk2::ai::GetEntityByHandle(logic->playerSlots[slot].entity) : nullptr;
        return e && !e->IsRemoved() ? dynamic_cast<vk2::ai::Vehicle*>(e) : nullptr;
    }

    // The bench hook that drives the player's car: the input records leave
    // it alone (it stays the player's car for the camera, the HUD and its
    // lights), and the path follower's inputs of this frame become its
    // controls, which its think takes as a player's. The computer's cars
    // drive themselves. `measured`: the way each car goes is added up.
    void DriveRaceCars(bool measured)
    {
        vk2::ai::RaceGameplayRules* rules = dynamic_cast<vk2::ai::RaceGameplayRules*>(vk2::ai::GetGameplayRules());
        if (vk2::ai::Vehicle* car = RaceCar(0); car && !car->IsDead()) {
            car->Controls().playerDriven = false;
            car->brake = false;
            car->forwardSpeed = car->GetVelocity().Dot(car->GetDirection());
            if (car->pathFollowing) {
                car->ScanObstacles();
                car->FollowThink();
            }
            car->Controls().steer = car->steering;
            car->Controls().throttle = car->throttle;
        }
        for (int slot = 0; slot < 4; ++slot) {
            vk2::ai::Vehicle* car = RaceCar(slot);
            RaceCarFigures& f = g_raceCars[slot];
            if (!car || !measured) {
                f.seen = false;
                continue;
            }
            const vk2::Vec3 at = car->GetPos();
            const int gates = rules ? rules->GatesPassed(slot) : 0;
            if (f.seen) {
                f.metres += double((at - f.last).Length());
                f.gates = gates - f.gatesAtStart;
            } else if (f.metres == 0) {
                f.gatesAtStart = gates;
            }
            f.last = at;
            f.seen = true;
        }
    }

    bool mapAsked = false;
    Clock::time_point raceAskedAt{};
    float raceGoingAt = -1.0f;
    // Game seconds the cars drive before the measured stage's warm-up.
    static constexpr float kRaceLeadIn = 15.0f;
};


bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](int& out) {
            if (i + 1 >= argc)
                return false;
            out = std::atoi(argv[++i]);
            return out > 0;
        };
        if (a == "--frames" ? !number(o.frames)
            : a == "--warmup" ? !number(o.warmup)
            : a == "--width"  ? !number(o.width)
            : a == "--height" ? !number(o.height)
                              : false)
            return false;
        if (a == "--data" || a == "--shot") {
            if (i + 1 >= argc)
                return false;
            (a == "--data" ? o.data : o.shot) = argv[++i];
        } else if (a == "--set" || a == "--late") {
            if (i + 1 >= argc)
                return false;
            (a == "--set" ? o.lines : o.lateLines).push_back(argv[++i]);
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--board") {
            o.board = true;
        } else if (a == "--arena") {
            o.arena = o.board = true;
        } else if (a == "--race") {
            o.race = o.board = true;
        } else if (a.rfind("--", 0) == 0 && a != "--frames" && a != "--warmup" && a != "--width" &&
                   a != "--height") {
            return false;
        }
    }
    return true;
}

void PrintReport(const std::vector<vk2::plat::GpuFrameTime>& gpu)
{
    const Options& o = g_options;
    std::printf("frame_bench: %dx%d, %zu frames after %d of warm-up\n", o.width, o.height, g_frameSeconds.size(),
                o.warmup);
    for (const std::string& line : o.lines)
        std::printf("  with \"%s\"\n", line.c_str());
    for (const std::string& line : o.lateLines)
        std::printf("  with \"%s\" once running\n", line.c_str());
    const double median = Percentile(g_frameSeconds, 0.5) * 1000.0;
    const double p90 = Percentile(g_frameSeconds, 0.9) * 1000.0;
    double total = 0;
    for (double s : g_frameSeconds)
        total += s;
    std::printf("frame time: median %.2f ms, 90th percentile %.2f ms; %.1f frames/s over the run\n", median, p90,
                total > 0 ? double(g_frameSeconds.size()) / total : 0.0);
    const double wall = std::chrono::duration<double>(g_wallEnd - g_wallStart).count();
    std::printf("process CPU time: %.2f cores busy on average (%.1f ms a frame)\n",
                wall > 0 ? (g_cpuEnd - g_cpuStart) / wall : 0.0,
                g_frameSeconds.empty() ? 0.0 : (g_cpuEnd - g_cpuStart) * 1000.0 / double(g_frameSeconds.size()));
    std::printf("frame time with the timer queries: median %.2f ms\n", Percentile(g_timedFrameSeconds, 0.5) * 1000.0);

    std::vector<double> update, wait, record, queue, commands, present;
    for (const vk2::FrameStepTimes& t : g_steps) {
        update.push_back(t.update * 1000.0);
        wait.push_back(t.wait * 1000.0);
        record.push_back(t.record * 1000.0);
        queue.push_back(t.queue * 1000.0);
        commands.push_back(t.commands * 1000.0);
        present.push_back(t.present * 1000.0);
    }
    std::printf("CPU steps, median ms: main thread: update %.2f, wait for the render job %.2f, record %.2f | "
                "render job: queue %.2f, command lists %.2f, scene end and present %.2f\n",
                Percentile(update, 0.5), Percentile(wait, 0.5), Percentile(record, 0.5), Percentile(queue, 0.5),
                Percentile(commands, 0.5), Percentile(present, 0.5));

    // Every group seen, in the order of its first appearance; a frame
    // without a group counts 0 for it.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, vk2::plat::GpuGroupTime> last;
    // Frames in which the group asked the GPU for anything (a kept shadow
    // map leaves its passes empty).
    std::map<std::string, int> working;
    std::vector<double> frameGpu;
    for (const vk2::plat::GpuFrameTime& f : gpu) {
        frameGpu.push_back(double(f.nanoseconds) / 1e6);
        for (const vk2::plat::GpuGroupTime& g : f.groups)
            if (!ms.count(g.path)) {
                order.push_back(g.path);
                ms[g.path];
            }
    }
    for (const vk2::plat::GpuFrameTime& f : gpu)
        for (const std::string& path : order) {
            double v = 0;
            for (const vk2::plat::GpuGroupTime& g : f.groups)
                if (g.path == path) {
                    v = double(g.nanoseconds) / 1e6;
                    last[path] = g;
                    if (g.draws + g.clears + g.copies > 0) ++working[path];
                }
            ms[path].push_back(v);
        }
    std::printf("GPU time, %zu frames timed: median %.2f ms a frame, 90th percentile %.2f ms\n", gpu.size(),
                Percentile(frameGpu, 0.5), Percentile(frameGpu, 0.9));
    std::printf("  %-58s %8s %8s  %5s %6s %6s %6s %7s %7s\n", "group (its own time, without the groups inside it)",
                "median", "mean", "draws", "clears", "copies", "progs", "targets", "working");
    for (const std::string& path : order) {
        const std::vector<double>& v = ms[path];
        double sum = 0;
        for (double x : v)
            sum += x;
        const vk2::plat::GpuGroupTime& g = last[path];
        std::printf("  %-58s %8.3f %8.3f  %5u %6u %6u %6u %7u %7d\n", path.c_str(), Percentile(v, 0.5),
                    v.empty() ? 0.0 : sum / double(v.size()), g.draws, g.clears, g.copies, g.programs, g.targets,
                    working[path]);
    }
    std::printf("(counts: what the group asked for in the last timed frame; working: the timed frames in which it asked "
                "for any draw, clear or copy)\n");
}

// The board's and the measured level's process CPU time a frame, and their
// ratio; `level` names the level ("arena"), `what` says what ran in it.
void PrintBoardBeside(const char* level, const std::string& what)
{
    const double boardMs = g_board.frames ? g_board.cpuSeconds * 1000.0 / double(g_board.frames) : 0.0;
    const double levelMs =
        g_frameSeconds.empty() ? 0.0 : (g_cpuEnd - g_cpuStart) * 1000.0 / double(g_frameSeconds.size());
    std::printf("board (levels/work/chess): process CPU time %.1f ms a frame over %zu frames (%.1f frames/s); "
                "median frame %.2f ms, main thread's update %.2f ms\n",
                boardMs, g_board.frames, g_board.wallSeconds > 0 ? double(g_board.frames) / g_board.wallSeconds : 0.0,
                g_board.medianFrame, g_board.medianUpdate);
    std::printf("%s (levels/work/%s, %s): process CPU time %.1f ms a frame over %zu frames\n", level, level,
                what.c_str(), levelMs, g_frameSeconds.size());
    std::printf("%s / board CPU time a frame: %.2f (goal: at most 2)\n", level, boardMs > 0 ? levelMs / boardMs : 0.0);
}

// The board against the arena, and the monsters' thinks by kind.
void PrintArenaReport()
{
    PrintBoardBeside("arena", std::to_string(sizeof kAwakeMonsters / sizeof *kAwakeMonsters) + " monsters woken");
    const size_t frames = g_thinkFrameMicros.size();
    double total = 0;
    for (double us : g_thinkFrameMicros)
        total += us;
    std::printf("monsters' thinks: %.1f us a frame in all (median %.1f us) over %zu frames\n",
                frames ? total / double(frames) : 0.0, Percentile(g_thinkFrameMicros, 0.5), frames);
    std::printf("  %-14s %8s %12s %12s %12s %12s\n", "kind", "thinking", "us/monster", "think median", "think p90",
                "think max");
    for (auto& [kind, t] : g_thinks) {
        double sum = 0, most = 0;
        for (double us : t.micros) {
            sum += us;
            most = std::max(most, us);
        }
        // The kind's monsters on the think list (alive, not dormant) on
        // average a frame, and the mean think time per monster and frame
        // (a frame it does not think in counts 0).
        std::printf("  %-14s %8.1f %12.1f %12.1f %12.1f %12.1f\n", kind.c_str(),
                    frames ? double(t.monsterFrames) / double(frames) : 0.0,
                    t.monsterFrames ? sum / double(t.monsterFrames) : 0.0, Percentile(t.micros, 0.5),
                    Percentile(t.micros, 0.9), most);
    }
}

// The board against the race, and the way each car drove.
void PrintRaceReport()
{
    PrintBoardBeside("race", "four cars driving");
    const double wall = std::chrono::duration<double>(g_wallEnd - g_wallStart).count();
    for (const RaceCarFigures& f : g_raceCars)
        std::printf("  %-12s %-8s drove %7.1f m (%.1f m/s), %d gates\n", f.name.c_str(), f.bot ? "computer" : "player",
                    f.metres, wall > 0 ? f.metres / wall : 0.0, f.gates);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ParseOptions(argc, argv, g_options)) {
        std::fprintf(stderr,
                     "usage: frame_bench [--frames N] [--warmup N] [--width W] [--height H] [--set \"name value\"]... "
                     "[--late \"name value\"]... [--board | --arena | --race] [--data DIR] [--shot FILE.ppm] [--quiet]\n");
        return 2;
    }
    if (g_options.arena && !kArenaData) {
        std::fprintf(stderr, "frame_bench: this build wrote no arena level\n");
        return 2;
    }
    if (g_options.race && !kRaceData) {
        std::fprintf(stderr, "frame_bench: this build wrote no race level\n");
        return 2;
    }
    if (g_options.arena && g_options.race) {
        std::fprintf(stderr, "frame_bench: --arena and --race are two runs\n");
        return 2;
    }
    if (g_options.arena || g_options.race)
        g_stage.store(kBoardStage);
    const Options& o = g_options;
    const fs::path scratch = fs::temp_directory_path() / ("vk2_frame_bench_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "run");
    {
        std::ofstream sources(scratch / "sources.txt");
        sources << "\"" << o.data << "\"\n\"" << VK2_BENCH_CHESS_DATA_DIR << "\"\n";
        if (o.arena)
            sources << "\"" << kArenaData << "\"\n";
        if (o.race)
            sources << (kArenaData ? "\"" + std::string(kArenaData) + "\"\n" : std::string()) << "\"" << kRaceData
                    << "\"\n";
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);

    std::string commands = "set r_fullscreen 0; set r_width " + std::to_string(o.width) + "; set r_height " +
                           std::to_string(o.height);
    for (const std::string& line : o.lines)
        commands += "; " + line;
    // The logo slides are left out: they hold no frame of the game.
    const std::string commandLine = "-multiCopies -skiplogos -ds \"" + (scratch / "sources.txt").string() +
                                    "\" -concmd \"" + commands + "\"" + (o.board ? " -s levels/work/chess" : "");

    vk2::GetShellObservers().framePresented = OnPresented;
    vk2::GetShellObservers().frameSteps = OnSteps;
    vk2::GetShellObservers().startupStep = [](const char* step) {
        if (std::strcmp(step, "ready") != 0)
            return;
        vk2::MessageBus* bus = vk2::GetMessageBus();
        if (!bus)
            return;
        const int slot = bus->AddListener(new QuitListener());
        if (slot >= 0)
            bus->EnableListener(slot, true);
    };
    if (!o.quiet)
        std::fprintf(stderr, "frame_bench: %s\n", commandLine.c_str());
    vk2::KernelHooks().runApplication = vk2::RunApplication;
    const int code = vk2::KernelMain(commandLine.c_str());

    vk2::plat::SetGpuEventTiming(false);
    std::vector<vk2::plat::GpuFrameTime> gpu = vk2::plat::TakeGpuFrameTimes();
    if (gpu.size() > size_t(o.frames))
        gpu.resize(size_t(o.frames));
    std::lock_guard<std::mutex> lock(g_lock);
    const bool complete = int(g_frameSeconds.size()) >= o.frames;
    if (!complete || code != 0) {
        std::fprintf(stderr, "frame_bench: the game ended with %d after %d frames; its log:\n", code,
                     g_presented.load());
        std::ifstream log(scratch / "My Games" / "Vandrel Demo" / "game.log");
        std::string line;
        for (int i = 0; std::getline(log, line) && i < 200; ++i)
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    if (!g_frameSeconds.empty())
        PrintReport(gpu);
    if (o.arena && !g_frameSeconds.empty())
        PrintArenaReport();
    if (o.race && !g_frameSeconds.empty())
        PrintRaceReport();
    fs::remove_all(scratch);
    return complete && code == 0 ? 0 : 1;
}
