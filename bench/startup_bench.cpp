// The start-up benchmark: starts the game on the bundled data N times (a new
// process each time, as `make play` does, headless unless SDL_VIDEODRIVER
// says otherwise) and prints for every start the time from the process's
// start to the first frame presented with the title menu showing, and to each
// start-up step, then the median over the starts.
//
//   startup_bench [--starts 10] [--steps] [--presents] [--cold] [--logos]
//
// --steps prints every start-up step's median time from the process start;
// --presents adds the first presents (the black frame, the loading frames,
// the game's frames) to the steps.
// Each start runs in a scratch user folder removed afterwards. The driver's
// own shader cache (Mesa's, under XDG_CACHE_HOME) and the game's glyph cache
// there are kept from start to start, filled by one start that is not
// counted, as a user's second start finds them; --cold gives every start
// empty ones, as the first start after an installation or a driver update. The logo slides (a fixed show that any
// key skips) are left out with "-skiplogos" unless --logos is given. It
// asserts nothing about the times.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/message_bus.h"
#include "game/app_main.h"
#include "game/shell_hooks.h"
#include "script/script_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double Now()
{
    // CLOCK_MONOTONIC: the same clock in the parent and the child.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The child's report: lines "step NAME SECONDS" and "title SECONDS", each
// the monotonic clock's reading.
std::FILE* g_report = nullptr;
bool g_titleShown = false;
bool g_reported = false;

bool TitleShown()
{
    if (!vk2::g_scriptServer.ExecString("__startup_bench = tostring(UiMenu and UiMenu.Shown and UiMenu.Shown())",
                                        "startup_bench"))
        return false;
    const char* out = "";
    vk2::g_scriptServer.Globals().GetString("__startup_bench", out);
    return std::strcmp(out, "Title") == 0;
}

// Watches on the main thread for the title menu, then quits once a frame
// showing it was presented.
class TitleListener : public vk2::BusListener {
public:
    void OnMessage(const vk2::BusMessage& message) override
    {
        if (message.id != vk2::kMsgTick)
            return;
        if (!g_titleShown && TitleShown())
            g_titleShown = true;
        if (g_reported && !asked) {
            asked = true;
            vk2::AppendCommandText("quit\n");
        }
    }
    bool asked = false;
};

void OnStep(const char* name)
{
    std::fprintf(g_report, "step %s\t%.6f\n", name, Now());
    if (std::strcmp(name, "ready") != 0)
        return;
    vk2::MessageBus* bus = vk2::GetMessageBus();
    if (!bus)
        return;
    const int slot = bus->AddListener(new TitleListener());
    if (slot >= 0)
        bus->EnableListener(slot, true);
}

int g_presents = 0;
void OnPresented(const char* kind)
{
    if (getenv("VK2_STARTUP_BENCH_PRESENTS") && g_presents++ < 400)
        std::fprintf(g_report, "step present %s %d\t%.6f\n", kind, g_presents, Now());
    // A frame is presented after the tick that found the title showing.
    if (std::strcmp(kind, "frame") != 0 || !g_titleShown || g_reported)
        return;
    std::fprintf(g_report, "title\t%.6f\n", Now());
    std::fflush(g_report);
    g_reported = true;
}

int Child(const char* reportPath, const fs::path& scratch, bool logos)
{
    g_report = std::fopen(reportPath, "w");
    if (!g_report)
        return 1;
    {
        std::ofstream sources(scratch / "sources.txt");
        sources << "\"" << VK2_BENCH_DATA_DIR << "\"\n\"" << VK2_BENCH_CHESS_DATA_DIR << "\"\n";
    }
    std::string commandLine = "-multiCopies -ds \"" + (scratch / "sources.txt").string() + "\"";
    if (!logos)
        commandLine += " -skiplogos";
    vk2::GetShellObservers().startupStep = OnStep;
    vk2::GetShellObservers().framePresented = OnPresented;
    vk2::KernelHooks().runApplication = vk2::RunApplication;
    const int code = vk2::KernelMain(commandLine.c_str());
    std::fclose(g_report);
    return code;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], argv[3], std::strcmp(argv[4], "logos") == 0);
    int starts = 10;
    bool steps = false;
    bool cold = false;
    bool logos = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            starts = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--steps") == 0) {
            steps = true;
        } else if (std::strcmp(argv[i], "--cold") == 0) {
            cold = true;
        } else if (std::strcmp(argv[i], "--logos") == 0) {
            logos = true;
        } else if (std::strcmp(argv[i], "--presents") == 0) {
            steps = true;
            setenv("VK2_STARTUP_BENCH_PRESENTS", "1", 1);
        } else {
            std::fprintf(stderr, "usage: startup_bench [--starts N] [--steps] [--presents] [--cold] [--logos]\n");
            return 2;
        }
    }
    std::vector<double> titles;
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> stepTimes;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The driver's cache, shared by the starts unless --cold.
    const fs::path cache = fs::temp_directory_path() / ("vk2_startup_bench_cache_" + std::to_string(getpid()));
    fs::remove_all(cache);
    std::printf("%s driver shader cache, logo slides %s\n", cold ? "an empty" : "a filled",
                logos ? "shown" : "left out");
    // Start -1 fills the shared cache and is not counted.
    for (int k = cold ? 0 : -1; k < starts; ++k) {
        const fs::path scratch = fs::temp_directory_path() / ("vk2_startup_bench_" + std::to_string(getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "run");
        const std::string report = (scratch / "report.txt").string();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("XDG_DATA_HOME", scratch.c_str(), 1);
        setenv("XDG_CACHE_HOME", (cold ? scratch / "cache" : cache).c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
        std::string a0 = self, a1 = "--child", a2 = report, a3 = scratch.string(), a4 = logos ? "logos" : "-";
        char* args[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
        pid_t pid = 0;
        const double start = Now();
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "startup_bench: cannot start %s\n", self.c_str());
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(report);
        std::string line;
        double title = -1;
        while (std::getline(in, line)) {
            const size_t tab = line.rfind('\t');
            if (tab == std::string::npos)
                continue;
            const double t = std::atof(line.c_str() + tab + 1) - start;
            if (line.rfind("title", 0) == 0) {
                title = t;
            } else if (line.rfind("step ", 0) == 0 && k >= 0) {
                const std::string name = line.substr(5, tab - 5);
                if (!stepTimes.count(name))
                    order.push_back(name);
                stepTimes[name].push_back(t);
            }
        }
        fs::remove_all(scratch);
        if (title < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "startup_bench: start %d did not reach the title menu (status %d)\n", k + 1, status);
            fs::remove_all(cache);
            return 1;
        }
        if (k < 0) {
            std::printf("start to fill the cache: title menu after %.3f s\n", title);
            continue;
        }
        std::printf("start %d: title menu after %.3f s\n", k + 1, title);
        std::fflush(stdout);
        titles.push_back(title);
    }
    fs::remove_all(cache);
    if (steps)
        for (const std::string& name : order)
            std::printf("  %-24s median %.3f s after the start\n", name.c_str(), Median(stepTimes[name]));
    std::printf("title menu: median %.3f s over %d starts (fastest %.3f s, slowest %.3f s)\n", Median(titles), starts,
                *std::min_element(titles.begin(), titles.end()), *std::max_element(titles.begin(), titles.end()));
    return 0;
}
