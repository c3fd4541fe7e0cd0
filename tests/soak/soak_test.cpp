// The soak test: several copies of the real game run side by side on the
// bundled data, under SDL's off-screen driver and each under an X server of
// its own (Xvfb), and play moves through the board's key commands for half a
// minute. Every copy must keep drawing: its frame count, asked once a second
// through the debug remote console, advances between every two answers. At
// the end half the copies quit through Escape's pause menu (Quit, then Yes)
// and half get SIGTERM, and each must exit with status 0. A copy that stops
// drawing or does not quit gets its threads' backtraces printed (when gdb
// is installed); whatever the test started is killed when it ends. Network traffic goes to 127.0.0.1 only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/datagram_socket.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace plat = vk2::plat;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 4;
// How long each copy plays once its board is up.
constexpr auto kPlayTime = 32s;
// From the start until the first frame on the board (a loaded machine takes
// long to build the shaders and load the level).
constexpr auto kBoardBound = 150s;
// From Escape or SIGTERM until the exit.
constexpr auto kQuitBound = 30s;
// The frame count is asked this often and must advance between answers.
constexpr auto kSample = 1s;
// How long one answer is waited for within a sample.
constexpr auto kAnswerWait = 800ms;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

bool HasProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The environment of this process without the variables that would lead a
// child to another display, plus the given ones.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" || name == "XAUTHORITY")
            continue;
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts a program with its output in a file. The child dies with this
// process (a test killed by its time limit leaves nothing running). keepFd
// stays open in the child.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
            const fs::path& output, int keepFd = -1)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string dirText = dir.string(), outputText = output.string();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outputText.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
        _exit(127);
    if (keepFd >= 0)
        fcntl(keepFd, F_SETFD, 0);
    if (chdir(dirText.c_str()) != 0)
        _exit(127);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Waits up to the bound for a child; true with its status when it ended.
bool WaitFor(pid_t pid, Clock::duration bound, int* status)
{
    const auto end = Clock::now() + bound;
    for (;;) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 || Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

void KillAndReap(pid_t pid)
{
    int status = 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Tail(const std::string& text, int lines)
{
    size_t at = text.size();
    while (at > 0 && lines > 0)
        if (text[--at] == '\n')
            --lines;
    return text.substr(at);
}

std::string StatusText(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Every thread's backtrace of a running process, taken by gdb while the
// test goes on watching the other copies.
struct Backtrace {
    pid_t gdb = -1;
    Clock::time_point started;
    fs::path output;
    std::string text;
    bool taken = false;

    void Start(pid_t pid, const fs::path& dir, const char* label)
    {
        if (taken)
            return;
        taken = true;
        if (!HasProgram("gdb")) {
            text = "(no backtraces: gdb is not installed)\n";
            return;
        }
        output = dir / ("backtrace_" + std::string(label) + ".txt");
        std::error_code ignored;
        fs::remove(output, ignored);
        started = Clock::now();
        gdb = Spawn({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"},
                    ChildEnvironment({}), dir, output);
    }
    // True once gdb is done (or was given up on after the bound).
    bool Poll(bool wait)
    {
        if (gdb <= 0)
            return true;
        int status = 0;
        const auto bound = 60s;
        auto left = started + bound - Clock::now();
        if (!WaitFor(gdb, wait ? std::max<Clock::duration>(left, 0s) : Clock::duration(0), &status)) {
            if (Clock::now() < started + bound)
                return false;
            KillAndReap(gdb);
            text = "(gdb did not finish within 60 s)\n";
        }
        gdb = -1;
        // Only the threads' frames, not gdb's notes on loading symbols.
        std::stringstream in(ReadFile(output));
        std::string line, kept;
        while (std::getline(in, line))
            if (line.rfind("Thread ", 0) == 0 || line.rfind("#", 0) == 0 || line.empty())
                kept += line.substr(0, 240) + "\n";
        text += kept.empty() ? ReadFile(output) : kept;
        return true;
    }
    ~Backtrace()
    {
        if (gdb > 0)
            KillAndReap(gdb);
    }
};

// An X server of its own on a display number above 100 that no other X
// server holds, chosen from this process's id so that parallel runs try
// different numbers first; Xvfb reports the number once it is ready.
struct XServer {
    pid_t pid = -1;
    int display = -1;

    bool Start(const fs::path& dir, int salt, std::string* why)
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            int n = 101 + int((unsigned(getpid()) * 31u + unsigned(salt) * 7u + unsigned(attempt) * 97u) % 800u);
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) {
                *why = "pipe failed";
                return false;
            }
            pid = Spawn({"Xvfb", ":" + std::to_string(n), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         "1024x768x24", "-nolisten", "tcp", "-noreset"},
                        ChildEnvironment({}), dir, dir / "xvfb.txt", fds[1]);
            close(fds[1]);
            std::string text;
            const auto end = Clock::now() + 60s;
            while (Clock::now() < end && text.find('\n') == std::string::npos) {
                pollfd p{fds[0], POLLIN, 0};
                if (poll(&p, 1, 200) <= 0)
                    continue;
                char buffer[32];
                ssize_t got = read(fds[0], buffer, sizeof buffer);
                if (got <= 0)
                    break;
                text.append(buffer, size_t(got));
            }
            close(fds[0]);
            if (text.find('\n') != std::string::npos && std::atoi(text.c_str()) == n) {
                display = n;
                return true;
            }
            KillAndReap(pid);
            pid = -1;
        }
        *why = "no X display could be started (see " + (dir / "xvfb.txt").string() + ")";
        return false;
    }
    // Asked to end first, so that it removes its socket and lock file.
    ~XServer()
    {
        if (pid <= 0)
            return;
        int status = 0;
        kill(pid, SIGTERM);
        if (!WaitFor(pid, 10s, &status))
            KillAndReap(pid);
    }
};

enum class Quit { kEscape, kSigterm };

// One running copy of the game and what the test saw of it.
struct Game {
    int index = 0;
    bool x11 = false;
    Quit quit = Quit::kEscape;
    fs::path dir;
    XServer x;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
    uint16_t port = 0;
    plat::DatagramSocket client;
    pid_t keys = -1;  // the running xdotool, if any

    Clock::time_point started;
    bool onBoard = false;
    int boardSamples = 0;
    Clock::time_point boardSince, lastAdvance, quitSent;
    double boardAfter = 0;
    uint32_t frames = 0;
    bool advancedThisSample = false;
    // Stops: samples without an advance.
    int stops = 0;
    double firstStopAt = -1;  // seconds on the board
    uint32_t firstStopFrame = 0;
    double longestStop = 0;
    bool stoppedNow = false;
    // Taken at the first stop, and before the copy is killed (it did not
    // reach the board or did not quit in time).
    Backtrace atStop, atKill;
    bool killWhenTraced = false;
    int e4Asked = 0, e4Seen = 0;
    bool quitting = false;
    // An X copy's quit keys wait until the copy answers that no question
    // is open: the answer to the abandon question goes through the remote
    // console, the keys through the X server, and the game may take the
    // keys first.
    bool menuKeysWaiting = false;
    std::string shown;  // the last answer: the menu on screen, "nil" for none
    int asks = 0;       // questions asked for the answer; past a few the keys go anyway
    bool killed = false;
    std::string fen;

    fs::path Log() const { return dir / "My Games" / "Vandrel Demo" / "game.log"; }
    double OnBoard(Clock::time_point now) const { return Seconds(now - boardSince); }

    void Send(const std::string& request)
    {
        std::string packet = std::string("\xFF\xFF\xFF\xFF", 4) + request;
        client.SendTo({plat::kLoopbackIp, port}, packet.data(), int(packet.size()));
    }
    void Rcon(const std::string& line) { Send("rcon " + line); }
    // The abandon question an N left open, answered Yes (down, then enter in
    // the question's own key function).
    void AnswerAbandon()
    {
        Rcon("!if UiMenu.Shown() == 'AbandonAsk' then UiMenu.Key(UiMenu.current, 40) "
             "UiMenu.Key(UiMenu.current, 13) end");
    }
    // The question answered, then the menu on screen asked for.
    void AnswerAndAsk()
    {
        AnswerAbandon();
        shown.clear();
        ++asks;
        Rcon("!ScriptPrint([[shown ]] .. tostring(UiMenu.Shown()))");
    }

    // Reads the answers waiting: frame counts and printed positions.
    void Receive()
    {
        char buffer[16384];
        for (;;) {
            int n = client.Receive(nullptr, buffer, sizeof buffer - 1);
            if (n <= 0)
                return;
            buffer[n] = 0;
            std::string text(buffer, size_t(n));
            if (text.rfind("frames ", 0) == 0) {
                uint32_t count = uint32_t(std::strtoul(text.c_str() + 7, nullptr, 10));
                if (count > frames) {
                    frames = count;
                    advancedThisSample = true;
                }
            } else if (size_t at = text.find("shown "); at != std::string::npos) {
                shown = text.substr(at + 6, text.find_first_of("\r\n", at) - at - 6);
            } else if (size_t at = text.find("position "); at != std::string::npos) {
                fen = text.substr(at + 9, text.find('\n', at) - at - 9);
                if (fen.find("/4P3/8/PPPP1PPP/RNBQKBNR ") != std::string::npos)
                    ++e4Seen;
            }
        }
    }

    bool KeysBusy()
    {
        if (keys > 0) {
            int s = 0;
            if (waitpid(keys, &s, WNOHANG) == 0)
                return true;
            keys = -1;
        }
        return false;
    }

    // Presses keys: through the X server for a window, else the commands
    // the board binds to them (data/autoexec.cfg), through the remote
    // console, as one line of the aliases the start defines (kAliases).
    // Keys are X key names, and "Home" (see MoveKeys).
    void Press(const std::vector<std::string>& names)
    {
        if (x11) {
            if (KeysBusy()) {
                if (names.empty() || names.front() != "Escape")
                    return;
                int s = 0;
                if (!WaitFor(keys, 10s, &s))
                    KillAndReap(keys);
                keys = -1;
            }
            // The pause menu's keys go slowly: each takes effect in a frame
            // of its own (Escape opens the menu through the command buffer).
            const bool menu = names.size() > 1 && names.front() == "Escape";
            std::vector<std::string> args = {"xdotool", "key", "--delay", menu ? "600" : "30"};
            for (const std::string& key : names)
                if (key == "Home")
                    for (int i = 0; i < 8; ++i) {
                        args.push_back("Left");
                        args.push_back("Down");
                    }
                else
                    args.push_back(key);
            keys = Spawn(args, ChildEnvironment({"DISPLAY=:" + std::to_string(x.display)}), dir, dir / "xdotool.txt");
            return;
        }
        std::string line;
        for (const std::string& key : names) {
            if (!line.empty())
                line += ";";
            // On the board Escape opens the pause menu; the menu's keys go
            // to its key function as the interface hands them on.
            const bool inMenu = std::find(names.begin(), names.end(), "Escape") != names.end();
            line += key == "Escape" ? "scriptRun 'GameMenu.Open()'"
                    : inMenu && key == "Up" ? "scriptRun 'UiMenu.Key(UiMenu.current, 38)'"
                    : inMenu && key == "Down" ? "scriptRun 'UiMenu.Key(UiMenu.current, 40)'"
                    : inMenu && key == "Return" ? "scriptRun 'UiMenu.Key(UiMenu.current, 13)'"
                    : key == "Return" ? "chess_action 0"
                    : key == "n"      ? "chess_menu 0"
                                      : "soak" + key;
        }
        Rcon(line);
    }

    ~Game()
    {
        if (keys > 0)
            KillAndReap(keys);
        if (pid > 0 && !ended)
            KillAndReap(pid);
    }
};

// The arrows' board commands, pressed and let go, for the remote console
// (one request is served a frame, so a whole move goes in one line).
const char* const kAliases =
    "alias soakLeft \"+chess_moveleft 0; -chess_moveleft 0\"; "
    "alias soakRight \"+chess_moveright 0; -chess_moveright 0\"; "
    "alias soakUp \"+chess_moveup 0; -chess_moveup 0\"; "
    "alias soakDown \"+chess_movedown 0; -chess_movedown 0\"; "
    "alias soakHome \"soakLeft; soakLeft; soakLeft; soakLeft; soakLeft; soakLeft; soakLeft; soakLeft; "
    "soakDown; soakDown; soakDown; soakDown; soakDown; soakDown; soakDown; soakDown\"";

// Keys that play a move: the selection goes to a1 ("Home": eight steps
// left and eight down, the board holds it there), steps to the piece's square, takes it, steps to the target square
// and takes that. Squares as file and rank from 1.
std::vector<std::string> MoveKeys(int fromFile, int fromRank, int toFile, int toRank)
{
    std::vector<std::string> keys = {"Home"};
    auto step = [&](int files, int ranks) {
        for (; files > 0; --files)
            keys.push_back("Right");
        for (; files < 0; ++files)
            keys.push_back("Left");
        for (; ranks > 0; --ranks)
            keys.push_back("Up");
        for (; ranks < 0; ++ranks)
            keys.push_back("Down");
        keys.push_back("Return");
    };
    step(fromFile - 1, fromRank - 1);
    step(toFile - fromFile, toRank - fromRank);
    return keys;
}

// One game of the cycle: a new game (the abandon question answered), then 1. e4, a look at the position,
// 2. Nf3 and 3. Nc3 (legal whatever the computer answers), at these steps
// of a cycle of ten samples.
void PlayStep(Game& g, int step)
{
    auto move = [&](int fromFile, int fromRank, int toFile, int toRank) {
        g.Press(MoveKeys(fromFile, fromRank, toFile, toRank));
    };
    // Every step first answers a question an earlier N left open (its keys
    // may land late under X).
    g.AnswerAbandon();
    switch (step % 10) {
    case 1: g.Press({"n"}); break;
    case 2: move(5, 2, 5, 4); break;
    case 5:
        ++g.e4Asked;
        g.Rcon("!ScriptPrint([[position ]] .. Chess_GetChessEngineFen())");
        break;
    case 6: move(7, 1, 6, 3); break;
    case 8: move(2, 1, 3, 3); break;
    default: break;
    }
}

uint16_t FreeUdpPort(std::vector<std::unique_ptr<plat::DatagramSocket>>& held)
{
    auto socket = std::make_unique<plat::DatagramSocket>();
    if (!socket->Open(plat::kLoopbackIp, 0))
        return 0;
    uint16_t port = socket->LocalPort();
    held.push_back(std::move(socket));
    return port;
}

void RunSoak(bool x11)
{
    const char* driver = x11 ? "x11" : "offscreen";
    if (x11) {
        ASSERT_TRUE(HasProgram("Xvfb")) << "Xvfb is not installed: run scripts/install-deps";
        ASSERT_TRUE(HasProgram("xdotool")) << "xdotool is not installed: run scripts/install-deps";
    }
    const fs::path work = fs::path(VK2_SOAK_WORK_DIR) / (std::string(driver) + "_" + std::to_string(getpid()));
    std::error_code ignored;
    fs::remove_all(work, ignored);

    std::vector<std::unique_ptr<Game>> games;
    std::vector<std::unique_ptr<plat::DatagramSocket>> held;
    for (int i = 0; i < kStarts; ++i) {
        auto g = std::make_unique<Game>();
        g->index = i;
        g->x11 = x11;
        g->quit = i % 2 == 0 ? Quit::kEscape : Quit::kSigterm;
        g->dir = work / ("start" + std::to_string(i));
        fs::create_directories(g->dir / "run");
        ASSERT_TRUE(g->client.Open(plat::kLoopbackIp, 0));
        g->port = FreeUdpPort(held);
        ASSERT_NE(g->port, 0);
        if (x11) {
            std::string why;
            ASSERT_TRUE(g->x.Start(g->dir, i, &why)) << why;
        }
        games.push_back(std::move(g));
    }
    held.clear();
    for (auto& g : games) {
        std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1",
                                        "XDG_DATA_HOME=" + g->dir.string(),
                                        "XDG_CACHE_HOME=" + (g->dir / "cache").string(),
                                        "XDG_RUNTIME_DIR=" + (g->dir / "run").string()};
        if (x11) {
            env.push_back("SDL_VIDEODRIVER=x11");
            env.push_back("DISPLAY=:" + std::to_string(g->x.display));
        } else {
            env.push_back("SDL_VIDEODRIVER=offscreen");
        }
        const std::string commands =
            "set net_debugServerPort " + std::to_string(g->port) + "; set net_debugServer 1; " + kAliases +
            // The title level comes first: the copies play on the chess level.
            "; wait 1; map levels/work/chess";
        g->started = Clock::now();
        g->pid = Spawn({VK2_SOAK_GAME, "-multiCopies", "-skiplogos", "-logFull", "-concmd", commands}, ChildEnvironment(env),
                       VK2_SOAK_DATA_DIR, g->dir / "output.txt");
        ASSERT_GT(g->pid, 0);
    }

    // One sample a second: every copy on the board is asked its frame
    // count and plays its next step; a copy whose time is up is told to
    // quit and then watched until it exits.
    const auto bound = Clock::now() + kBoardBound + kPlayTime + kQuitBound + 60s;
    for (auto sampleStart = Clock::now();; sampleStart = std::max(sampleStart + kSample, Clock::now())) {
        std::this_thread::sleep_until(sampleStart);
        bool running = false;
        for (auto& g : games) {
            if (!g->ended && waitpid(g->pid, &g->status, WNOHANG) == g->pid)
                g->ended = true;
            if (g->ended)
                continue;
            running = true;
            g->advancedThisSample = false;
            if (!g->quitting)
                g->Send("frames");
        }
        if (!running || Clock::now() > bound)
            break;
        while (Clock::now() < sampleStart + kAnswerWait) {
            for (auto& g : games)
                if (!g->ended)
                    g->Receive();
            std::this_thread::sleep_for(5ms);
        }
        const auto now = Clock::now();
        for (auto& g : games) {
            if (g->ended)
                continue;
            if (g->killWhenTraced) {
                if (g->atStop.Poll(false) && g->atKill.Poll(false)) {
                    KillAndReap(g->pid);
                    g->ended = g->killed = true;
                }
                continue;
            }
            if (g->quitting) {
                if (g->menuKeysWaiting && now - g->quitSent <= kQuitBound) {
                    // An earlier N's key may still have been on its way:
                    // only an answer asked for once its keys were sent counts.
                    if ((g->shown == "nil" || g->asks >= 5) && !g->KeysBusy()) {
                        if (g->shown != "nil")
                            std::printf("[soak] x11 start %d: no answer to %d asks for the menu on screen\n",
                                        g->index, g->asks);
                        std::fflush(stdout);
                        g->menuKeysWaiting = false;
                        g->Press({"Escape", "Up", "Return", "Down", "Return"});
                    } else if (!g->KeysBusy()) {
                        g->AnswerAndAsk();
                    }
                    continue;
                }
                if (now - g->quitSent > kQuitBound) {
                    g->atStop.Poll(true);
                    g->atKill.Start(g->pid, g->dir, "kill");
                    g->killWhenTraced = true;
                }
                continue;
            }
            if (!g->onBoard) {
                if (g->frames > 0) {
                    g->onBoard = true;
                    g->boardSince = g->lastAdvance = now;
                    g->boardAfter = Seconds(now - g->started);
                } else if (now - g->started > kBoardBound) {
                    g->atKill.Start(g->pid, g->dir, "kill");
                    g->killWhenTraced = true;
                }
                continue;
            }
            if (g->advancedThisSample) {
                if (g->stoppedNow)
                    g->longestStop = std::max(g->longestStop, Seconds(now - g->lastAdvance));
                g->stoppedNow = false;
                g->lastAdvance = now;
            } else {
                if (!g->stoppedNow) {
                    ++g->stops;
                    g->stoppedNow = true;
                    if (g->firstStopAt < 0) {
                        g->firstStopAt = g->OnBoard(g->lastAdvance);
                        g->firstStopFrame = g->frames;
                        std::printf("[soak] %s start %d: the frame count stopped at %u, %.0f s on the board\n",
                                    driver, g->index, g->frames, g->firstStopAt);
                        std::fflush(stdout);
                        g->atStop.Start(g->pid, g->dir, "stop");
                    }
                }
                g->longestStop = std::max(g->longestStop, Seconds(now - g->lastAdvance));
            }
            // The samples on the board count the play's steps (at least a
            // second apart each).
            const int step = ++g->boardSamples;
            if (now - g->boardSince >= kPlayTime) {
                g->quitting = true;
                g->quitSent = now;
                // Escape opens the pause menu; up goes round to Quit, which
                // asks; down to Yes.
                if (g->quit == Quit::kEscape && g->x11) {
                    g->menuKeysWaiting = true;
                    if (!g->KeysBusy())
                        g->AnswerAndAsk();
                } else if (g->quit == Quit::kEscape) {
                    g->AnswerAbandon();
                    g->Press({"Escape", "Up", "Return", "Down", "Return"});
                } else {
                    kill(g->pid, SIGTERM);
                }
            } else {
                PlayStep(*g, step);
            }
        }
    }

    bool allGood = true;
    std::string report;
    for (auto& g : games) {
        if (!g->ended) {
            g->atStop.Poll(true);
            g->atKill.Start(g->pid, g->dir, "kill");
            g->atKill.Poll(true);
            KillAndReap(g->pid);
            g->ended = g->killed = true;
        }
        g->atStop.Poll(true);
        char line[512];
        std::snprintf(line, sizeof line,
                      "%s start %d (%s): %s; board after %.0f s; %u frames; e4 played in %d of %d games; "
                      "%d stop(s) of the frame count, the first at %.0f s on the board (frame %u), the longest "
                      "%.0f s%s; %s\n",
                      driver, g->index, g->quit == Quit::kEscape ? "Escape" : "SIGTERM",
                      g->onBoard ? "on the board" : "never on the board", g->boardAfter, g->frames, g->e4Seen,
                      g->e4Asked, g->stops, g->firstStopAt, g->firstStopFrame, g->longestStop,
                      g->stoppedNow ? ", stopped at the end" : "",
                      g->killed ? "did not exit: killed" : StatusText(g->status).c_str());
        report += line;
        const bool good = g->onBoard && g->stops == 0 && !g->killed && WIFEXITED(g->status) &&
                          WEXITSTATUS(g->status) == 0 && g->e4Seen > 0;
        if (!good) {
            allGood = false;
            ADD_FAILURE() << line << "last position: " << g->fen << "\n"
                          << "game.log (" << g->Log().string() << "), last lines:\n"
                          << Tail(ReadFile(g->Log()), 25) << "\nbacktraces at the first stop:\n"
                          << g->atStop.text << "\nbacktraces before the kill:\n"
                          << g->atKill.text;
        }
    }
    std::printf("[soak] summary:\n%s", report.c_str());
    games.clear();
    if (allGood)
        fs::remove_all(work, ignored);
}

TEST(Soak, OffscreenCopiesKeepDrawingWhilePlayingAndQuit)
{
    RunSoak(false);
}

TEST(Soak, XServerCopiesKeepDrawingWhilePlayingAndQuit)
{
    RunSoak(true);
}

}  // namespace
