// The developer overlays and the console in the running application on the
// bundled data (SDL off-screen, software GL, 640 x 480): the pad, sound,
// cinematics, trace and chess overlays draw their text over the board, the
// chess board overlay reaches the screen, the entities' debug drawing labels
// their bones and bodies, the AI manager's page lists its totals, the
// heat-haze target reaches the post-effect script, and a failing chess
// command script reaches the console. In a -dev
// run, "help" typed into the console window prints its usage, and the remote
// console's screenshot does not show the open console.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/cameras/cinematics.h"
#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "game/remote_console.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/net/datagram_socket.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/device/render_device.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

void Set(const char* name, int value)
{
    if (CVar* v = FindCVar(name)) v->SetInt(value);
}

// The texts drawn since the last clear, as "x,y text" (main thread).
std::vector<std::string> g_texts;
void ObserveText(float x, float y, const char* text, int count, uint32_t)
{
    std::string s(text, strnlen(text, size_t(count)));
    g_texts.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + s);
}

bool Seen(const std::string& prefix)
{
    for (const std::string& t : g_texts)
        if (t.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// The recent console lines, newest last.
std::vector<std::string> ConsoleLines(int count)
{
    std::vector<std::string> lines;
    if (Console* c = GetConsole())
        for (int i = count - 1; i >= 0; --i) lines.push_back(c->LineText(c->CurrentLine() - i));
    return lines;
}

bool ConsoleHas(const std::string& text)
{
    for (const std::string& line : ConsoleLines(30))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The frames the run reads back.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The share of pixels in a rectangle that differ between two frames.
double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1, int y1)
{
    int changed = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            changed += a[size_t(y) * kWidth + size_t(x)] != b[size_t(y) * kWidth + size_t(x)];
    return all ? double(changed) / all : 0.0;
}

// A script of steps run on the main thread at each tick, before the frame.
struct Driver {
    int phase = 0;
    int frame = 0;
    std::vector<uint32_t> before;
    std::map<int, std::string> shots;  // phase -> RGB bytes
    int shotW = 0, shotH = 0;
    void (*step)(Driver&) = nullptr;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// The board stands, and no menu of the start is still sliding out over it.
bool BoardReady()
{
    return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera() && NoMenuClosing();
}

// The first phase of a run: true once the board stands; the run fails when
// it has not come within 3000 frames.
bool BoardCame(const Driver& d)
{
    if (BoardReady()) return true;
    if (d.frame > 3000) Finish("FAIL the board never came");
    return false;
}

// The overlays' run.
void OverlaySteps(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        if (!BoardCame(d)) return;
        g_capture.state = 1;
        d.phase = 1;
        return;
    case 1:
        if (g_capture.state != 2) return;
        d.before = g_capture.pixels;
        for (const char* name : {"joy_showState", "s_showInfo", "chess_draw", "cinematics_debug", "cl_showTraceStats"})
            Set(name, 1);
        g_texts.clear();
        d.frame = 0;
        d.phase = 2;
        return;
    case 2:
        if (d.frame < 4) return;
        Report(std::string("PAD ") + (Seen("600,20 lX ") && Seen("600,370 rglFSlider[1] ") ? "yes" : "no"));
        Report(std::string("SOUND ") + (Seen("200,30 Cues playing:") ? "yes" : "no"));
        Report(std::string("TRACES ") + (Seen("0,410 ^2Trace stats") && Seen("0,420 TraceLine: ") ? "yes" : "no"));
        Report(std::string("CHESS ") +
               (Seen("50,210 Chess engine FEN:") && Seen("50,220 " + LuaString("Chess_GetChessEngineFen()"))
                    ? "yes"
                    : "no"));
        g_capture.state = 1;
        d.phase = 3;
        return;
    case 3: {
        if (g_capture.state != 2) return;
        // The translucent chequer of the chess overlay covers (49..132,
        // 229..312) at this size; a patch clear of every overlay stays.
        char line[128];
        std::snprintf(line, sizeof line, "PIXELS board %.2f clear %.2f",
                      Changed(d.before, g_capture.pixels, 55, 235, 125, 305),
                      Changed(d.before, g_capture.pixels, 300, 300, 360, 340));
        Report(line);
        // The cinematics view while a sequence plays.
        if (Cinematics* c = GetCinematics()) c->PlaySequence("overlay");
        g_texts.clear();
        d.frame = 0;
        d.phase = 4;
        return;
    }
    case 4: {
        if (d.frame < 3) return;
        Report(std::string("CINEMATICS ") + (Seen("10,10 Playing sequence 'overlay'") ? "yes" : "no"));
        if (Cinematics* c = GetCinematics()) c->StopSequence(true, false);
        for (const char* name : {"joy_showState", "s_showInfo", "chess_draw", "cinematics_debug", "cl_showTraceStats"})
            Set(name, 0);
        // The entities' debug drawing: bone labels within 10 units of the
        // eye, so the camera steps up to the first piece for it (after the
        // render job, and back before the frame). No entity of the bundled
        // game has a body, so no mass is drawn.
        Set("ai_drawDebugJointsName", 1);
        Set("ai_drawDebugMass", 1);
        g_texts.clear();
        int labels = 0, masses = 0, pieces = 0;
        GetMessageBus()->Send(BusMessage{kMsgRenderSync, 0, 0});
        rend::Camera* camera = rend::GetActiveCamera();
        ai::EntityContainer* container = ai::GetEntityContainer();
        if (camera && container) {
            const Vec3 position = camera->position, target = camera->target;
            const ai::EntityList& list = container->Updating();
            for (int i = 0; i < list.Count(); ++i) {
                ai::BaseEntity* e = list.At(i);
                if (!e || std::strncmp(e->GetName(), "Piece_", 6) != 0) continue;
                camera->target = e->GetPos();
                camera->position = e->GetPos() - (target - position).GetNormalized() * 6.0f;
                e->DrawDebug();
                ++pieces;
            }
            camera->position = position;
            camera->target = target;
        }
        Set("ai_drawDebugJointsName", 0);
        Set("ai_drawDebugMass", 0);
        for (const std::string& t : g_texts) {
            const std::string text = t.substr(t.find(' ') + 1);
            if (text == "0:root" || text.find(':') != std::string::npos) ++labels;
            else if (text.find('.') != std::string::npos) ++masses;
        }
        Report("DEBUG pieces " + std::to_string(pieces) + " labels " + std::to_string(labels) + " masses " +
               std::to_string(masses) + (g_texts.empty() ? "" : " first " + g_texts[0].substr(g_texts[0].find(' ') + 1)));
        // The post-effect script's heat-haze target.
        Report("HEATHAZE " + LuaString("(function() local t = GetHeatHazeRt(); local n = GetTextureName(t);"
                                       " DestroyTexture(t); return n end)()"));
        // The AI manager's schedule page (the chess game has no monsters).
        Set("npc_stat", 1);
        // A chess command whose script fails.
        g_scriptServer.ExecString("control.Cancel = function() error('the cancel broke') end", "overlay_test");
        AppendCommandText("chess_cancel 0\n");
        d.phase = 5;
        d.frame = 0;
        return;
    }
    case 5:
        if (d.frame < 3) return;
        Report(std::string("NPC ") +
               (Seen("10,210 ^2Active NPC:") && Seen("10,240 ^2Total NPC           : 0") ? "yes" : "no"));
        Set("npc_stat", 0);
        Finish(std::string("SCRIPT ERROR ") +
               (ConsoleHas("Script error:") && ConsoleHas("the cancel broke") ? "on the console" : "missing"));
        return;
    default: return;
    }
}

// The console's run: "help" typed, then the remote console's screenshot
// with the console open and with it closed.
void PushKeys(const char* keys)
{
    plat::Window* window = GetMainWindow()->Native();
    for (const char* k = keys; *k; ++k) {
        plat::PushKeyEvent(window, *k, true);
        plat::PushKeyEvent(window, *k, false);
    }
}

bool ConsoleFullyOpen()
{
    Console* c = GetConsole();
    return c && c->IsOpen() && c->OpenFraction() >= c->ScreenSize();
}

// The remote console's client on a thread of its own (the game serves a
// running transfer within its frame): asks for one screenshot and reads it.
struct ShotClient {
    std::thread thread;
    std::atomic<bool> done{false};
    std::string image;
    int width = 0, height = 0;

    void Start()
    {
        done = false;
        image.clear();
        width = height = 0;
        thread = std::thread([this] { Run(); });
    }
    void Run()
    {
        plat::DatagramSocket socket;
        socket.Open(plat::kLoopbackIp, 0);
        const plat::DatagramAddress game{plat::kLoopbackIp, uint16_t(net::DebugServerPort())};
        auto send = [&](const std::string& request) {
            std::string packet = std::string("\xFF\xFF\xFF\xFF", 4) + request;
            socket.SendTo(game, packet.data(), int(packet.size()));
        };
        send("screenshot");
        char buffer[20000];
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end &&
               (width == 0 || image.size() < size_t(width) * size_t(height) * 3)) {
            int n = socket.Receive(nullptr, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            std::string got(buffer, size_t(n));
            if (got.compare(0, 15, "@getscreenshot@") == 0) {
                std::sscanf(got.c_str() + 15, "%d:%d", &width, &height);
                send("screenshot_proceed");
            } else {
                image += got;
                send("screenshot_proceed ");
            }
        }
        done = true;
    }
};
ShotClient g_shot;

void ConsoleSteps(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        if (!BoardCame(d)) return;
        AppendCommandText("toggleConsole\n");
        d.phase = 1;
        return;
    case 1:
        if (!ConsoleFullyOpen()) return;
        PushKeys("HELP\r");
        d.frame = 0;
        d.phase = 2;
        return;
    case 2: {
        if (d.frame < 5) return;
        Report(std::string("HELP ") + (ConsoleHas("usage: /conHelp <command/cvar/alias>") ? "usage" : "no usage") +
               (ConsoleHas("Script error") ? " script error" : ""));
        d.frame = 0;
        d.phase = 3;
        return;
    }
    case 3:
    case 5:
        // One shot with the console open, one with it closed.
        g_shot.Start();
        d.frame = 0;
        ++d.phase;
        return;
    case 4:
    case 6:
        if (!g_shot.done) return;
        g_shot.thread.join();
        d.shotW = g_shot.width;
        d.shotH = g_shot.height;
        if (d.shotW <= 0 || g_shot.image.size() < size_t(d.shotW) * size_t(d.shotH) * 3) {
            Finish("FAIL no screenshot came");
            return;
        }
        d.shots[d.phase] = g_shot.image.substr(0, size_t(d.shotW) * size_t(d.shotH) * 3);
        if (d.phase == 4) {
            AppendCommandText("toggleConsole\n");
            d.phase = 7;
            return;
        }
        {
            // The console's area: the top 0.4 of the picture.
            const std::string& open = d.shots[4];
            const std::string& closed = d.shots[6];
            const size_t rows = size_t(d.shotH) * 2 / 5, row = size_t(d.shotW) * 3;
            int differing = 0;
            for (size_t i = 0; i < rows * row && i < open.size() && i < closed.size(); i += 3)
                differing += open.compare(i, 3, closed, i, 3) != 0;
            char line[96];
            std::snprintf(line, sizeof line, "SHOT %dx%d differing %.2f", d.shotW, d.shotH,
                          double(differing) / double(rows * size_t(d.shotW)));
            Finish(line);
        }
        return;
    case 7: {
        Console* c = GetConsole();
        if (c && !c->IsOpen() && c->OpenFraction() <= 0.0f) d.phase = 5;
        return;
    }
    default: return;
    }
}

class OverlaysRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        WriteFile(root / "data" / "gamedata" / "Cinematics.lua",
                  "Cinematics = { overlay = { totalTime = 600 } }\n");
        outPath = (root / "out.txt").string();
    }
    std::vector<std::string> Play(const std::string& extra, void (*step)(Driver&))
    {
        const std::string path = outPath;
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" " + extra + kOpenChessLevelOption,
            [path, step]() {
                g_out = std::fopen(path.c_str(), "w");
                g_driver = new Driver();
                g_driver->step = step;
                DebugText::SetTextObserver(ObserveText);
                // A loaded machine may stall a frame for seconds: the
                // screenshot's client is not given up on meanwhile.
                net::SetScreenshotTransferWait(20000);
                GetShellObservers().framePresented = OnPresented;
                ListenToTicks([] {
                    if (g_driver && g_driver->step) g_driver->step(*g_driver);
                });
            },
            240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        return Lines(ReadFile(outPath));
    }
    std::string outPath;
};

TEST_F(OverlaysRun, TheDeveloperOverlaysDrawOverTheBoard)
{
    std::vector<std::string> lines = Play("", OverlaySteps);
    ASSERT_EQ(lines.size(), 10u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "PAD yes");
    EXPECT_EQ(lines[1], "SOUND yes");
    EXPECT_EQ(lines[2], "TRACES yes");
    EXPECT_EQ(lines[3], "CHESS yes");
    double board = 0, clear = 1;
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "PIXELS board %lf clear %lf", &board, &clear), 2) << lines[4];
    // The chequer changes nearly every pixel under it, far more than the
    // scene's own changes elsewhere.
    EXPECT_GT(board, 0.8) << lines[4];
    EXPECT_LT(clear, board / 2) << lines[4];
    EXPECT_EQ(lines[5], "CINEMATICS yes");
    // Thirteen bones a piece (the fighters' skeleton).
    EXPECT_EQ(lines[6].compare(0, 39, "DEBUG pieces 32 labels 416 masses 0 fir"), 0) << lines[6];
    EXPECT_EQ(lines[7], "HEATHAZE dyntexture_HeatHaze");
    EXPECT_EQ(lines[8], "NPC yes");
    EXPECT_EQ(lines[9], "SCRIPT ERROR on the console");
}

TEST_F(OverlaysRun, HelpTypedInTheConsolePrintsItsUsageAndScreenshotsLeaveTheConsoleOut)
{
    std::vector<std::string> lines = Play("-dev", ConsoleSteps);
    ASSERT_EQ(lines.size(), 2u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "HELP usage");
    int w = 0, h = 0;
    double differing = 1;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "SHOT %dx%d differing %lf", &w, &h, &differing), 3) << lines[1];
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_LT(differing, 0.05) << lines[1];
}

}  // namespace
}  // namespace vk2::game_test
