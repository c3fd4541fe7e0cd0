// The mission's status line as an interface window in the running
// application on the bundled data (SDL off-screen, software GL, 640 x 480):
// in white's default view the panel's frame and background show their
// colours, the status text leaves ink in the text layer's rectangle, and
// the board outside the panel is what it is without the panel; with the
// device cursor switched off from the command line, the interface draws its
// "default" cursor at the mouse less the cursor's spot. The run logs no
// ERROR.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_app.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
// The panel's place in window pixels: (24, 16, 976, 40) of the 1024 x 768
// layout.
constexpr int kPanelX0 = 15, kPanelY0 = 10, kPanelX1 = 625, kPanelY1 = 35;
constexpr uint32_t kEdge = 0xD8A838, kBackground = 0x1C2A44;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

bool Near(uint32_t a, uint32_t b) { return MaxChannelDifference(a, b) <= 3; }

bool Bright(uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0; }

// The arrow's body: its white and the gold band that moves across it from
// frame to frame (the panel's darker gold edge is not body).
bool ArrowBody(uint32_t p) { return ((p >> 16) & 0xFF) > 0xE8 && ((p >> 8) & 0xFF) > 0xA0; }

struct Driver {
    int phase = 0, frame = 0;
    std::vector<uint32_t> withText, withoutText;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// Asks for a frame some frames from now; true once it has been read.
bool Captured(Driver& d)
{
    if (g_capture.state == 0 && d.frame >= 5) g_capture.state = 1;
    if (g_capture.state != 2) {
        if (d.frame > 600) Finish("FAIL no frame was read back");
        return false;
    }
    g_capture.state = 0;
    d.frame = 0;
    return true;
}

void Step(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission:HumanMayAct()") != "true" || !rend::GetActiveCamera()) {
            if (d.frame > 3000) Finish("FAIL the board never came");
            return;
        }
        d.frame = 0;
        d.phase = 1;
        return;
    case 1: {
        if (d.frame < 20 || !Captured(d)) return;
        d.withText = g_capture.pixels;
        const auto& p = d.withText;
        auto at = [&](int x, int y) { return p[size_t(y) * kWidth + size_t(x)]; };
        char line[160];
        std::snprintf(line, sizeof line, "PANEL edge %s %s corner %s background %s %s",
                      Near(at(320, kPanelY0 + 1), kEdge) ? "yes" : "no",
                      Near(at(kPanelX1 - 2, 22), kEdge) ? "yes" : "no", Near(at(kPanelX0 + 1, kPanelY0 + 1), kEdge) ? "yes" : "no",
                      Near(at(600, 22), kBackground) ? "yes" : "no", Near(at(400, 30), kBackground) ? "yes" : "no");
        Report(line);
        Report("SHOWN " + LuaString("Mission.shownText"));
        // The text hidden: its ink must be in the text layer's rectangle.
        g_scriptServer.ExecString("Mission.font = -1", "ui_status_run_test");
        d.phase = 2;
        return;
    }
    case 2: {
        if (!Captured(d)) return;
        d.withoutText = g_capture.pixels;
        float r[4] = {};
        const char* fields[4] = {"x", "y", "z", "w"};
        for (int i = 0; i < 4; ++i)
            r[i] = std::strtof(LuaString(std::string("Mission.textRect.") + fields[i]).c_str(), nullptr);
        const float sx = float(kWidth) / 1024.0f, sy = float(kHeight) / 768.0f;
        const int x0 = int(r[0] * sx), y0 = int(r[1] * sy), x1 = int(r[2] * sx) + 1, y1 = int(r[3] * sy) + 1;
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (!Bright(d.withText[i]) || Bright(d.withoutText[i])) continue;
                (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : outside)++;
            }
        Report("INK inside " + std::string(inside >= 50 ? "many" : std::to_string(inside)) + " outside " +
               std::to_string(outside));
        // Without the panel, the board outside it stays as it was.
        g_scriptServer.ExecString("Mission.StatusWindow = function() return nil end "
                                  "SystemGetGlobalObject('UiManager'):HideWindow(UI.ChessStatus.w:GetUiHandle())",
                                  "ui_status_run_test");
        d.phase = 3;
        return;
    }
    case 3: {
        if (!Captured(d)) return;
        int changedOutside = 0, all = 0, changedInside = 0, inside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                const bool in = x >= kPanelX0 - 1 && x <= kPanelX1 + 1 && y >= kPanelY0 - 1 && y <= kPanelY1 + 1;
                const bool changed = d.withoutText[i] != g_capture.pixels[i];
                (in ? changedInside : changedOutside) += changed;
                (in ? inside : all)++;
            }
        char line[96];
        std::snprintf(line, sizeof line, "BOARD outside %.3f panel %.2f", double(changedOutside) / all,
                      double(changedInside) / inside);
        Report(line);
        d.withoutText = g_capture.pixels;
        // The mouse over the board's top, away from the squares' picks.
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = GetMainWindow()->Native()->Id();
        e.motion.x = 500;
        e.motion.y = 20;
        e.motion.xrel = 1;
        e.motion.yrel = 1;
        SDL_PushEvent(&e);
        d.phase = 4;
        return;
    }
    case 4: {
        if (d.frame < 10 || !Captured(d)) return;
        // The 32 x 32 arrow (20 x 20 pixels here), its spot on the mouse.
        const float spotX = std::strtof(LuaString("SystemGetGlobalObject('UiManager'):GetCursorByHandle("
                                                  "SystemGetGlobalObject('UiManager'):GetResourceHandleByName('default', 16)):GetSpotPointX()")
                                            .c_str(),
                                        nullptr);
        const int mx = int(std::strtof(LuaString("SystemGetGlobalObject('UiManager'):GetMouseX()").c_str(), nullptr) *
                           kWidth / 1024.0f);
        const int my = int(std::strtof(LuaString("SystemGetGlobalObject('UiManager'):GetMouseY()").c_str(), nullptr) *
                           kHeight / 768.0f);
        const float spotY = std::strtof(LuaString("SystemGetGlobalObject('UiManager'):GetCursorByHandle("
                                                  "SystemGetGlobalObject('UiManager'):GetResourceHandleByName('default', 16)):GetSpotPointY()")
                                            .c_str(),
                                        nullptr);
        const int cx = mx - int(spotX * kWidth / 1024.0f), cy = my - int(spotY * kHeight / 768.0f);
        int white = 0, changedOut = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                const uint32_t p = g_capture.pixels[i];
                const bool in = x >= cx && x < cx + 20 && y >= cy && y < cy + 20;
                if (in)
                    white += ArrowBody(p);
                else if (x >= 300 && y < 60 && ArrowBody(p))
                    ++changedOut;
            }
        char line[128];
        // The arrow's white body inside its box, none of it beside the box.
        std::snprintf(line, sizeof line, "CURSOR at %d,%d white %s beside %d", mx, my,
                      white >= 12 ? "many" : std::to_string(white).c_str(), changedOut);
        Finish(line);
        return;
    }
    default: return;
    }
}

class UiStatusRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(UiStatusRun, TheStatusLineIsAFramedWindowAndTheSpriteCursorFollowsTheMouse)
{
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"" + kOpenChessLevel + "; wait 30; scriptRun 'SystemGetGlobalObject[[UiManager]]:EnableDXCursor(false)'\"",
        [path]() {
            g_out = std::fopen(path.c_str(), "w");
            g_driver = new Driver();
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks([] {
                if (g_driver) Step(*g_driver);
            });
        },
        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 5u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "PANEL edge yes yes corner yes background yes yes");
    EXPECT_EQ(lines[1].compare(0, 19, "SHOWN White to move"), 0) << lines[1];
    EXPECT_EQ(lines[2].compare(0, 16, "INK inside many "), 0) << lines[2];
    double outside = 1, panel = 0;
    ASSERT_EQ(std::sscanf(lines[3].c_str(), "BOARD outside %lf panel %lf", &outside, &panel), 2) << lines[3];
    // The scene itself moves a little from frame to frame.
    EXPECT_LT(outside, 0.05) << lines[3];
    EXPECT_GT(panel, 0.5) << lines[3];
    EXPECT_EQ(lines[4].compare(0, 7, "CURSOR "), 0) << lines[4];
    EXPECT_NE(lines[4].find("white many beside 0"), std::string::npos) << lines[4];
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log.substr(log.find("[ERROR]") == std::string::npos ? 0 : log.find("[ERROR]"), 600);
}

}  // namespace
}  // namespace vk2::game_test
