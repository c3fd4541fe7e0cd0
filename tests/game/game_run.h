#pragma once
// Whole runs of the application in a forked child: a scratch folder of the
// test's own with a data folder (a datasource list naming it), a user folder
// under a scratch XDG_DATA_HOME, and the child's exit code and output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/option_list.h"
#include "game/app_main.h"

namespace vk2::game_test {

namespace fs = std::filesystem;

struct ChildResult {
    int exitCode = -1;  // -1: did not exit normally (signal or time-out)
    int signal = 0;     // the signal that ended it, if one did
    bool timedOut = false;  // ended by its time limit (SIGALRM)
    double seconds = 0;     // wall time from start to end
    std::string output;
    // How the child ended, for a failure's message.
    std::string Ending() const
    {
        char text[160];
        if (timedOut)
            std::snprintf(text, sizeof text, "child stopped by its time limit after %.1f s", seconds);
        else if (signal)
            std::snprintf(text, sizeof text, "child killed by signal %d (%s) after %.1f s", signal, strsignal(signal),
                          seconds);
        else
            std::snprintf(text, sizeof text, "child exited with %d after %.1f s", exitCode, seconds);
        return text;
    }
};

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The last 4000 characters of a child's output and how it ended, for a
// failure's message.
inline std::string OutputTail(const ChildResult& r)
{
    return r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0) + "\n[" + r.Ending() + "]\n";
}

inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A child's time limit: the sanitizer builds run a game several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kChildSeconds = 300;
#else
inline constexpr int kChildSeconds = 60;
#endif

// Runs fn in a child with stdout and stderr captured; the child is killed
// after timeoutSeconds.
template <typename Fn>
ChildResult RunInChild(Fn&& fn, int timeoutSeconds = kChildSeconds)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    std::fflush(stdout);
    std::fflush(stderr);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        alarm(unsigned(timeoutSeconds));
        int code = fn();
        std::fflush(nullptr);
        _exit(code);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.timedOut = result.signal == SIGALRM;
    }
    return result;
}

// The first level is the title; a run that plays chess opens the game's
// level with these console commands, as the title's New game does. The
// first frame's commands run once the title level stands (the runs skip
// the bundled start-up logos unless a test asks for them).
inline const std::string kOpenChessLevel = "wait 1; map levels/work/chess";
// The same as a command-line option.
inline const std::string kOpenChessLevelOption = " -concmd \"" + kOpenChessLevel + "\"";

// A scratch tree: <root>/data (mounted), <root>/home (XDG_DATA_HOME).
class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("vk2_game_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "home");
        WriteFile(root / "data" / "config.cfg", "set r_fullscreen 0\nset r_width 320\nset r_height 240\n");
        WriteFile(root / "data" / "autoexec.cfg", "bind esc \"quit\" 65\n");
        // The copied data, then the generated chess data as the build's list
        // mounts it.
        std::string sources = "\"" + (root / "data").string() + "\"\n";
#ifdef VK2_CHESS_DATA_DIR
        sources += "\"" + std::string(VK2_CHESS_DATA_DIR) + "\"\n";
#endif
#ifdef VK2_TERRAIN_DATA_DIR
        sources += "\"" + std::string(VK2_TERRAIN_DATA_DIR) + "\"\n";
#endif
        WriteFile(root / "sources.txt", sources);
        // What the start draws with: the bundled patterns, shaders, the
        // shader cache built from them and the textures.
        for (const char* folder :
             {"materials", "shaders", "shaders_cache", "textures", "fonts", "scripts", "gamedata", "levels", "ui",
              "particles"})
            fs::copy(BundledData() / folder, root / "data" / folder, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(root); }

    // The bundled models, bindings and settings, in a window of the given size.
    void UseBundledSettings(int width, int height)
    {
        fs::copy(BundledData() / "models", root / "data" / "models", fs::copy_options::recursive);
        WriteFile(root / "data" / "autoexec.cfg", ReadFile(BundledData() / "autoexec.cfg"));
        WriteFile(root / "data" / "config.cfg", ReadFile(BundledData() / "config.cfg") + "\nset r_width " +
                                                    std::to_string(width) + "\nset r_height " +
                                                    std::to_string(height) + "\nset r_fullscreen 0\n");
    }

    // The remote console on a port of the system's choosing, so that runs
    // side by side do not contend for its fixed one.
    void AnyDebugServerPort()
    {
        WriteFile(root / "data" / "config.cfg",
                  ReadFile(root / "data" / "config.cfg") + "\nset net_debugServerPort 0\n");
    }

    static fs::path BundledData() { return fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data"; }

    fs::path UserFolder() const { return root / "home" / "My Games" / "Vandrel Demo"; }
    std::string Sources() const { return (root / "sources.txt").string(); }

    // Runs the kernel with the command line in a child; `prepare` runs in
    // the child first. The start-up logos are skipped unless showLogos.
    ChildResult Run(const std::string& commandLine, const std::function<void()>& prepare = {},
                    int timeoutSeconds = kChildSeconds)
    {
        const std::string line = showLogos ? commandLine : "-skiplogos " + commandLine;
        std::string home = (root / "home").string();
        return RunInChild(
            [&]() {
                setenv("XDG_DATA_HOME", home.c_str(), 1);
                setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
                setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
                fs::create_directories(home + "/run");
                // A window that loses the focus pauses the game and waits
                // for it back; runs side by side on one X display take it
                // from each other, and a run's steps must not stop then
                // (set once the kernel has put the variables to their
                // defaults).
                KernelHooks().runApplication = [](OptionList& options) {
                    cvars::cl_inactiveUpdate.SetInt(1);
                    return RunApplication(options);
                };
                if (prepare)
                    prepare();
                return KernelMain(line.c_str());
            },
            timeoutSeconds);
    }
    // A run on the scratch data that quits after a few frames.
    ChildResult RunAndQuit(const std::string& extra = "", const std::function<void()>& prepare = {})
    {
        return Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 3; quit\" " + extra, prepare);
    }

    fs::path root;
    // Whether runs show the bundled start-up logo slides.
    bool showLogos = false;
};

}  // namespace vk2::game_test
