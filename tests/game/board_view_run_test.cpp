// The board's first view in the running game on the bundled data, at the
// window sizes players use: every square's centre lies inside the window and
// outside the game panel and the status line, and a game played as black
// is seen from black's end with the selection on e7.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "ui/window/wnd.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// One parameter set: the window size in pixels and the side put into ChessNewGame, where 1 makes
// the test expect black's view and 0 white's.
struct ViewCase {
    int width, height, side;
};

// Filled by SetUp from the current case before the run starts. Inside and the step from Look read
// them here because that step's lambda captures nothing.
int g_width = 0, g_height = 0;

// The pixels a window of the 1024 x 768 layout covers.
bool Inside(const UiRect& r, int x, int y)
{
    // Scales a window pixel to layout units, each axis by itself: in an 800 x 600 window, pixel
    // (400, 300) becomes (512, 384).
    const float lx = float(x) * 1024.0f / float(g_width), ly = float(y) * 768.0f / float(g_height);
    // The edges count as covered, so a square's centre exactly on a panel's border is reported as
    // hidden.
    return lx >= r.x && lx <= r.x + r.w && ly >= r.y && ly <= r.y + r.h;
}

RunStep Look()
{
    return {"the first view", 3000, [] {
                // While Mission or its pos is still nil the expression doesn't yield "true", and
                // the step returns false without reporting anything.
                if (LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") != "true") return false;
                Wnd* panel = UiWindow("UI.ChessHud");
                Wnd* status = UiWindow("UI.ChessStatus");
                if (!panel || !status) return false;
                std::vector<UiRect> huds;
                // The rectangle starts at 0, 0 because it is in the window's own coordinates;
                // ToScreen turns it into the layout rectangle that Inside compares with.
                for (Wnd* w : {panel, status}) huds.push_back(w->ToScreen({0, 0, w->GetRect().w, w->GetRect().h}));
                int hidden = 0;
                std::string first;
                for (int row = 1; row <= 8; ++row)
                    for (int col = 1; col <= 8; ++col) {
                        int x = -1, y = -1;
                        // Squares are 4 units apart, with rows running towards -x and columns
                        // towards +z: a1 is at (14, 0, -14), e2 at (10, 0, 2) and h8 at (-14, 0,
                        // 14).
                        bool seen = PointOnScreen(Vec3(18.0f - 4.0f * row, 0, -18.0f + 4.0f * col), g_width, g_height,
                                                  x, y);
                        for (const UiRect& r : huds) seen = seen && !Inside(r, x, y);
                        // Each hidden square is counted, but the post-increment lets just the
                        // first one be named, for example "a1" for row 1, column 1.
                        if (!seen && hidden++ == 0) first = std::string(1, char('a' + col - 1)) + char('0' + row);
                    }
                Reportf("HIDDEN %d %s", hidden, first.c_str());
                // Which end is near: the lower on the screen, the nearer.
                int e2x, e2y, e7x, e7y, a8x, a8y, h8x, h8y;
                SquareOnScreen(2, 5, g_width, g_height, e2x, e2y);
                SquareOnScreen(7, 5, g_width, g_height, e7x, e7y);
                SquareOnScreen(8, 1, g_width, g_height, a8x, a8y);
                SquareOnScreen(8, 8, g_width, g_height, h8x, h8y);
                // Screen rows grow downwards, so a larger y for e7 than for e2 means black's end
                // is nearer.
                Reportf("NEAR %s a8 %s", e7y > e2y ? "black" : "white", a8x < h8x ? "left" : "right");
                // Column 5 gives character 101, "e", so column 5 and row 7 read "e7".
                Reportf("SELECTED %s", LuaString("string.char(96 + select.col) .. select.row").c_str());
                return true;
            }};
}

class BoardViewRun : public GameRunTest, public ::testing::WithParamInterface<ViewCase> {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        g_width = GetParam().width;
        g_height = GetParam().height;
        UseBundledSettings(g_width, g_height);
        AnyDebugServerPort();
    }
};

TEST_P(BoardViewRun, EverySquareIsClearOfThePanels)
{
    const std::string out = (root / "out.txt").string();
    // Lua's long brackets quote the string without quote marks, which would clash with the single
    // and double quotes wrapped around this text below.
    const std::string setup =
        "{ opponent = [[computer]], side = " + std::to_string(GetParam().side) + ", difficulty = 0 }";
    const std::string commands = "wait 1; scriptRun 'ChessNewGame = " + setup + "'; map levels/work/chess";
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + commands + "\"",
                        StartSteps(out, {Frames(10), Look()}), 300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const bool black = GetParam().side == 1;
    // With nothing hidden the square's name is empty, so the first line keeps its trailing space.
    const std::vector<std::string> expected = {
        "HIDDEN 0 ", black ? "NEAR black a8 right" : "NEAR white a8 left",
        black ? "SELECTED e7" : "SELECTED e2", "DONE"};
    EXPECT_EQ(Lines(ReadFile(out)), expected) << ReadFile(UserFolder() / "game.log");
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardViewRun,
                         ::testing::Values(ViewCase{800, 600, 0}, ViewCase{1024, 768, 0}, ViewCase{1280, 720, 0},
                                           ViewCase{1920, 1080, 0}, ViewCase{800, 600, 1}, ViewCase{1920, 1080, 1}),
                         [](const auto& info) {
                             // Test names must be unique within the suite: the colour tells
                             // 800x600White from 800x600Black.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    (info.param.side == 1 ? "Black" : "White");
                         });

}  // namespace
}  // namespace vk2::game_test
