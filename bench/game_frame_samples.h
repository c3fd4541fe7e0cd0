#pragma once
// What the benchmarks that time a piece of the game's frame share: the game
// owns the main thread and hands one sample a frame to the benchmarks,
// which run on a second thread once the game is ready; the main thread's
// own CPU time; the game's run on a list of data folders and a level.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/console/console_commands.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/message_bus.h"
#include "game/app_main.h"
#include "game_bench_scratch.h"

namespace vk2::bench {

// The calling thread's own CPU time (on a loaded machine the wall time also
// holds the time the thread waited for a core).
inline double ThreadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The run's state both threads read: the game ready for the benchmarks,
// the benchmarks (or the game) finished.
struct GameRunFlags {
    std::atomic<bool> ready{false};
    std::atomic<bool> finished{false};
};

inline GameRunFlags& RunFlags()
{
    static GameRunFlags flags;
    return flags;
}

// The frames' samples, from the main thread to the benchmark thread.
template <class Sample>
class FrameSamples {
public:
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_samples.clear();
    }

    void Push(const Sample& s)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_samples.push_back(s);
        }
        m_signal.notify_all();
    }

    // Wakes the benchmark thread to look at what `gone` says.
    void Wake() { m_signal.notify_all(); }

    // The next frame's sample; false when none comes within 20 s, or the run
    // finished or `gone()` turned true with none left.
    template <class Gone>
    bool Next(Sample* out, Gone gone)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Short waits: the game's end is seen without a signal.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_samples.empty() && !gone() && !RunFlags().finished.load() &&
               std::chrono::steady_clock::now() < until)
            m_signal.wait_for(guard, std::chrono::milliseconds(100));
        if (m_samples.empty())
            return false;
        *out = m_samples.front();
        m_samples.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_signal;
    std::deque<Sample> m_samples;
};

// On the main thread's tick: once the benchmarks finished, the game is
// asked to quit (once).
inline void QuitWhenFinished()
{
    static bool asked = false;
    if (RunFlags().finished.load() && !asked) {
        asked = true;
        AppendCommandText("quit\n");
    }
}

// Runs the game (windowed 1024 x 768, fixed steps of 1/60 s) on the data
// folders in order and `level`, with `listener` on the message bus; the
// registered benchmarks run on a second thread once RunFlags().ready is set
// (within `readyWithin` seconds, else `notReady` is printed and the game
// quits). The game's exit status.
inline int RunGameWithBenchmarks(const char* tool, const std::vector<std::string>& dataDirs, const char* level,
                                 BusListener* listener, std::chrono::seconds readyWithin, const char* notReady)
{
    namespace fs = std::filesystem;
    const fs::path scratch = MakeGameScratch(tool);
    const std::string sources = (scratch / "sources.txt").string();
    {
        std::ofstream out(sources);
        for (const std::string& dir : dataDirs) out << "\"" << dir << "\"\n";
    }
    KernelHooks().runApplication = RunApplication;
    MessageBus* bus = GetMessageBus();
    if (!bus) bus = CreateMessageBus();
    const int slot = bus->AddListener(listener);
    bus->EnableListener(slot, true);

    GameRunFlags& flags = RunFlags();
    std::thread runner([&flags, readyWithin, tool, notReady] {
        const auto until = std::chrono::steady_clock::now() + readyWithin;
        while (!flags.ready.load()) {
            if (flags.finished.load()) return;
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "%s: %s\n", tool, notReady);
                flags.finished.store(true);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        flags.finished.store(true);
    });
    const std::string commandLine = "-multiCopies -skiplogos -ds \"" + sources +
                                    "\" -concmd \"set r_fullscreen 0; set r_width 1024; set r_height 768; set "
                                    "timer_fixedstep 1; set timer_fixedvalue 0.0166667\" -s " +
                                    level;
    const int result = KernelMain(commandLine.c_str());
    flags.finished.store(true);
    runner.join();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return result;
}

}  // namespace vk2::bench
