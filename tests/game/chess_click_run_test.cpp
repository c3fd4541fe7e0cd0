// A click acts on the square under the pointer at the click: the pointer's
// move and the button come in the same frame (a quick player, or a touch
// pad's tap), before the board's hover has followed the pointer. Choosing
// e2 and clicking e4 at once plays e2-e4.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "core/console/cvar_table.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct ClickDriver {
    int phase = 0, frames = 0, total = 0;
};
ClickDriver* g_click = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_click->phase = 99;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// The pointer to the square and a whole click, all before the next frame.
bool ClickAt(const char* square)
{
    int x = 0, y = 0;
    if (!SquareOnScreen(square[1] - '0', square[0] - 'a' + 1, kWidth, kHeight, x, y)) return false;
    PushMotion(x, y);
    PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
    PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
    return true;
}

void Step()
{
    ClickDriver& d = *g_click;
    if (d.phase == 99) return;
    if (++d.total > 4000) return Finish("FAIL stuck in phase " + std::to_string(d.phase));
    ++d.frames;
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") != "true" || !rend::GetActiveCamera())
            return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        // The selection starts elsewhere, so the first click must move it too.
        LuaString("(function() Mission:Select(1, 1) return true end)()");
        d.phase = 1;
        d.frames = 0;
        return;
    case 1:
        if (d.frames < 10) return;
        if (!ClickAt("e2")) return Finish("FAIL e2 off the screen");
        d.phase = 2;
        d.frames = 0;
        return;
    case 2:
        if (d.frames < 10) return;
        Report("CHOSEN " + LuaString("Mission.from or 'none'"));
        if (!ClickAt("e4")) return Finish("FAIL e4 off the screen");
        d.phase = 3;
        d.frames = 0;
        return;
    case 3:
        if (LuaString("#Mission.moves") == "0" && d.frames < 200) return;
        Finish("MOVES " + LuaString("table.concat(Mission.moves, ' ')"));
        return;
    default: return;
    }
}

class ChessClickRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(ChessClickRun, AClickInTheFrameThePointerMovedActsOnTheSquareUnderIt)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + kOpenChessLevel + "\"",
                        [path]() {
                            g_out = std::fopen(path.c_str(), "w");
                            g_click = new ClickDriver();
                            ListenToTicks([] {
                                if (g_click) Step();
                            });
                        },
                        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    EXPECT_NE(out.find("CHOSEN e2"), std::string::npos) << out;
    EXPECT_NE(out.find("MOVES e2e4"), std::string::npos) << out;
}

}  // namespace
}  // namespace vk2::game_test
