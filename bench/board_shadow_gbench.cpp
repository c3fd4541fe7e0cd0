// The board scene's frame time with and without the sun's shadow (Google
// Benchmark): the game runs on the bundled data as `make play` starts it,
// headless (SDL's off-screen driver; llvmpipe unless LIBGL_ALWAYS_SOFTWARE
// is set otherwise), at the shipped 1024 x 768, on the first level's board in
// its default view with the start position and white to move. The game owns
// the main thread; the benchmarks run on a second one and time, frame by
// frame, the gap between two presented frames (manual time). Each benchmark
// first asks the main thread for its g_drawShadows value and lets some
// frames pass. The user folder is a scratch folder removed at the end.
//
//   board_shadow_gbench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/message_bus.h"
#include "game/app_main.h"
#include "game/shell_hooks.h"
#include "render/camera/active_camera.h"
#include "script/script_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSettleFrames = 30;

// Presents, counted by the render job; the benchmark thread waits on them.
std::mutex g_lock;
std::condition_variable g_presentedSignal;
long g_presented = 0;
Clock::time_point g_lastPresent;
double g_lastGap = 0.0;

std::atomic<bool> g_boardReady{false};
std::atomic<int> g_wantedShadows{-1};
std::atomic<bool> g_finished{false};

void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "frame") != 0) return;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_presented > 0) g_lastGap = std::chrono::duration<double>(now - g_lastPresent).count();
        g_lastPresent = now;
        ++g_presented;
    }
    g_presentedSignal.notify_all();
}

// The gap before the next present; false when the game is gone.
bool NextFrameGap(double* seconds)
{
    std::unique_lock<std::mutex> guard(g_lock);
    const long seen = g_presented;
    if (!g_presentedSignal.wait_for(guard, std::chrono::seconds(10), [&] { return g_presented > seen; }))
        return false;
    *seconds = g_lastGap;
    return true;
}

bool BoardStands()
{
    if (!vk2::rend::GetActiveCamera()) return false;
    const char* text = "__bench = tostring(Mission and Mission:HumanMayAct())";
    if (!vk2::g_scriptServer.ExecString(text, "board_shadow_gbench")) return false;
    const char* out = "";
    vk2::g_scriptServer.Globals().GetString("__bench", out);
    return std::strcmp(out, "true") == 0;
}

// The main thread's side: the board's readiness, the wanted setting, the end.
class MainThreadListener : public vk2::BusListener {
public:
    void OnMessage(const vk2::BusMessage& message) override
    {
        if (message.id != vk2::kMsgTick) return;
        if (!g_boardReady.load() && BoardStands()) g_boardReady.store(true);
        const int wanted = g_wantedShadows.exchange(-1);
        if (wanted >= 0) vk2::cvars::g_drawShadows.SetInt(wanted);
        if (g_finished.load() && !quitAsked) {
            quitAsked = true;
            vk2::AppendCommandText("quit\n");
        }
    }
    bool quitAsked = false;
};

void BM_BoardFrame(benchmark::State& state)
{
    g_wantedShadows.store(int(state.range(0)));
    double gap = 0.0;
    for (int i = 0; i < kSettleFrames; ++i)
        if (!NextFrameGap(&gap)) return state.SkipWithError("the game stopped presenting frames");
    for (auto _ : state) {
        if (!NextFrameGap(&gap)) {
            state.SkipWithError("the game stopped presenting frames");
            break;
        }
        state.SetIterationTime(gap);
    }
    state.SetLabel(std::string("g_drawShadows ") + std::to_string(vk2::cvars::g_drawShadows.GetInt()));
}
BENCHMARK(BM_BoardFrame)->ArgName("g_drawShadows")->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const fs::path scratch = fs::temp_directory_path() / ("vk2_board_shadow_gbench_" + std::to_string(getpid()));
    fs::create_directories(scratch / "run");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    const std::string sources = (scratch / "sources.txt").string();
    {
        std::ofstream out(sources);
        out << "\"" << VK2_BENCH_DATA_DIR << "\"\n\"" << VK2_BENCH_CHESS_DATA_DIR << "\"\n";
    }
    if (chdir(VK2_BENCH_DATA_DIR) != 0) {
        std::fprintf(stderr, "board_shadow_gbench: cannot enter %s\n", VK2_BENCH_DATA_DIR);
        return 1;
    }

    vk2::KernelHooks().runApplication = vk2::RunApplication;
    vk2::GetShellObservers().framePresented = OnPresented;
    vk2::MessageBus* bus = vk2::GetMessageBus();
    if (!bus) bus = vk2::CreateMessageBus();
    const int slot = bus->AddListener(new MainThreadListener());
    bus->EnableListener(slot, true);

    std::thread runner([] {
        while (!g_boardReady.load()) {
            if (g_finished.load()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_finished.store(true);
    });
    const std::string commandLine = "-multiCopies -ds \"" + sources + "\"";
    const int result = vk2::KernelMain(commandLine.c_str());
    g_finished.store(true);
    runner.join();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return result;
}
