// The board's helper keys in the running game on the bundled bindings (SDL
// off-screen, software GL): C brings a turned camera back to its first
// view; H marks a hint, a legal move of the side on turn (and the one move
// that wins the queen where there is one); F1 shows the controls and Escape
// hides them, the pause menu's Help returns to the pause menu; F11 switches
// the window to full screen and back.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The function keys, Escape, Enter and arrow use Windows virtual-key numbering, not SDL keycodes:
// 112 is F1 here, while in SDL it is the letter p.
constexpr int kF1 = 112, kF11 = 122, kEscape = 27, kEnter = 13, kDown = 40;
constexpr int kKeyC = 67, kKeyH = 72;

// State shared by the steps. The steps take wait == 0 as their first call, the moment to press a
// key or run a script, so a step that counts wait by hand must set it back to 0 before it returns
// true.
struct Driver : FrameWait {
    StepRun run;
    Vec3 position, target;  // the camera's first view
    std::string hint;
};
// Global because the tick listener is a lambda without captures and the steps need the same
// object.
Driver* g_driver = nullptr;

// A window that cannot be found counts as not on screen.
bool HelpOnScreen()
{
    Wnd* w = UiWindow("UI.Menu_Help");
    return w && w->IsOnScreen();
}

// The larger of the two shifts, so a small result means that both the eye and the point looked at
// are back. With no active camera the huge value keeps the C step waiting.
float CameraMoved()
{
    const rend::Camera* c = rend::GetActiveCamera();
    if (!c) return 1e9f;
    return std::max((c->position - g_driver->position).Length(), (c->target - g_driver->target).Length());
}

void Run(const std::string& lua) { g_scriptServer.ExecString(lua.c_str(), "game_keys_run_test"); }

// The hint for the position: H, then the marked pair once the search
// answers; the marks stand on the pair's squares and the selection on the
// piece to move.
bool HintShown(const char* name)
{
    // The old hint is cleared before the key press, so a pair read later must come from this
    // press. Without that, the queen position could pick up the hint of the starting position.
    if (g_driver->wait == 0) {
        Run("ChessKeys.hint = nil");
        Key(kKeyH);
    }
    ++g_driver->wait;
    const std::string pair = LuaString("ChessKeys.hint and ChessKeys.hint.from .. ChessKeys.hint.to");
    // While there is no hint the Lua expression yields nil, which arrives as the text "nil". As
    // wait is already above 0, the next call only polls and does not press H again.
    if (pair == "nil") return false;
    g_driver->wait = 0;
    // Only the first four characters are compared, from-square and to-square, as in e1d2, so a
    // move written with a promotion suffix would match as well. With no match the script returns
    // "none".
    const std::string move = LuaString(
        "(function() for _, m in ipairs(Mission.pos:LegalMoves()) do "
        "if string.sub(m, 1, 4) == [[" + pair + "]] then return m end end return [[none]] end)()");
    // Compares positions on the board plane only (x and z, within 0.01); the height of a mark is
    // ignored.
    const std::string marks = LuaString(
        "(function() local h, t = ChessKeys.hint, Mission.marks.targets "
        "local function at(e, s) local a, b = e:GetPos(), Mission:SquareCentre(s) "
        "return math.abs(a.x - b.x) < 0.01 and math.abs(a.z - b.z) < 0.01 end "
        "local row, col = ChessRules.RowCol(h.from) "
        "return at(t[1], h.from) and at(t[2], h.to) and select.row == row and select.col == col end)()");
    Reportf("HINT %s side %s legal %s marks %s", name, LuaString("Mission.pos:Side()").c_str(),
            move != "none" ? "yes" : "no", marks.c_str());
    g_driver->hint = pair;
    return true;
}

// The steps build on each other: the first records the view that the camera steps measure against,
// and Escape closes the help that F1 opened. Each function is called again until it returns true.
std::vector<RunStep> Steps()
{
    return {
        {"board", 3000,
         [] {
             // The camera is tested in the same call that reads it below, so the pointer is valid
             // there.
             if (LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") != "true" ||
                 cvars::cam_mode.GetInt() != 8 || !rend::GetActiveCamera())
                 return false;
             if (!g_driver->After(40)) return false;
             g_driver->position = rend::GetActiveCamera()->position;
             g_driver->target = rend::GetActiveCamera()->target;
             Reportf("BOARD");
             return true;
         }},
        {"turn the camera", 200,
         [] {
             if (g_driver->wait == 0) Run("RuleConsole([[chess_setCameraAngles 2.4 0.9]])");
             if (!g_driver->After(30)) return false;
             Reportf("TURNED %s", CameraMoved() > 1.0f ? "yes" : "no");
             return true;
         }},
        {"C", 200,
         [] {
             if (g_driver->wait == 0) Key(kKeyC);
             // At least five calls must pass, then the step goes on polling until the view is
             // within 0.01 of the first. RESET is thus written only if the camera really came
             // back.
             if (++g_driver->wait < 5 || CameraMoved() > 0.01f) return false;
             g_driver->wait = 0;
             Reportf("RESET");
             return true;
         }},
        {"H at the start", 1200, [] { return HintShown("start"); }},
        {"a queen to take", 200,
         [] {
             // White king on e1, black queen beside it on d2, black king far off on e8, White to
             // move. The queen is unguarded, so e1d2 takes it; the only other legal move is e1f1.
             if (g_driver->wait == 0) Run("Mission:NewGame([[4k3/8/8/8/8/8/3q4/4K3 w - - 0 1]])");
             return g_driver->After(20);
         }},
        {"H with the queen", 1200,
         [] {
             if (!HintShown("queen")) return false;
             Reportf("MOVE %s", g_driver->hint.c_str());
             return true;
         }},
        {"F1", 100,
         [] {
             if (!g_driver->KeyPress(kF1)) return false;
             Reportf("F1 %s on screen %s paused %s", Shown().c_str(), HelpOnScreen() ? "yes" : "no",
                     LuaString("Mission.paused").c_str());
             return true;
         }},
        // Help closes with its short slide, then leaves the screen.
        {"escape", 300,
         [] {
             const int at = g_driver->wait++;
             if (at == 0) Key(kEscape);
             // Waits at least 10 calls, then until the help is gone. At 290, just short of the
             // step's 300, it reports anyway, so help that stays open shows up as "on screen yes"
             // in the output.
             if (at < 10 || (HelpOnScreen() && at < 290)) return false;
             g_driver->wait = 0;
             Reportf("ESCAPE %s on screen %s paused %s", Shown().c_str(), HelpOnScreen() ? "yes" : "no",
                     LuaString("Mission.paused").c_str());
             return true;
         }},
        // The pause menu, down four times from Resume to Help.
        {"pause menu's help", 200,
         [] {
             // Call counts at which each key goes out: Escape at 0 opens the menu, Down at 10, 14,
             // 18 and 22 moves to Help, Enter at 26 opens it. The report follows after 36. Both
             // arrays must keep the same length as the loop.
             const int at[] = {0, 10, 14, 18, 22, 26};
             const int keys[] = {kEscape, kDown, kDown, kDown, kDown, kEnter};
             for (int i = 0; i < 6; ++i)
                 if (g_driver->wait == at[i]) Key(keys[i]);
             if (!g_driver->After(36)) return false;
             Reportf("PAUSE HELP %s", Shown().c_str());
             return true;
         }},
        {"back to the pause menu", 100,
         [] {
             if (!g_driver->KeyPress(kEscape)) return false;
             Reportf("BACK %s", Shown().c_str());
             return true;
         }},
        {"resume", 100,
         [] {
             if (!g_driver->KeyPress(kEscape)) return false;
             Reportf("RESUMED %s paused %s", Shown().c_str(), LuaString("Mission.paused").c_str());
             return true;
         }},
        {"F11", 300,
         [] {
             if (g_driver->wait == 0) Key(kF11);
             if (!g_driver->After(30)) return false;
             // The window's own state and the setting are both reported, since the key has to
             // change the two together.
             Reportf("FULL SCREEN %s %d", GetMainWindow()->Native()->IsFullscreen() ? "yes" : "no",
                     cvars::r_fullscreen.GetInt());
             return true;
         }},
        {"F11 again", 300,
         [] {
             if (g_driver->wait == 0) Key(kF11);
             if (!g_driver->After(30)) return false;
             // The answer is turned round here: "yes" means the window is not full screen.
             Reportf("WINDOWED %s %d", GetMainWindow()->Native()->IsFullscreen() ? "no" : "yes",
                     cvars::r_fullscreen.GetInt());
             return true;
         }},
    };
}

class GameKeysRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
    }
};

TEST_F(GameKeysRun, CameraHintHelpAndFullScreenKeysOnTheBoard)
{
    const std::string outPath = (root / "keys.txt").string();
    // Run here is the fixture's launcher, which hides the Lua helper of the same name. The steps
    // write to a file that the test reads once the run has ended.
    const ChildResult r = GameRunTest::Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            // The driver and its steps are in place before the listener is registered, so the
            // first tick already finds them.
            g_driver = new Driver();
            g_driver->run.steps = Steps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    // Compared line by line, so order counts too. Side 0 is White, as the queen position with
    // White to move shows, and Mission.paused reads nil, not false, once play goes on.
    const std::vector<std::string> expected = {
        "BOARD",
        "TURNED yes",
        "RESET",
        "HINT start side 0 legal yes marks true",
        "HINT queen side 0 legal yes marks true",
        "MOVE e1d2",
        "F1 Help on screen yes paused true",
        "ESCAPE nil on screen no paused nil",
        "PAUSE HELP Help",
        "BACK Pause",
        "RESUMED nil paused nil",
        "FULL SCREEN yes 1",
        "WINDOWED yes 0",
        "DONE",
    };
    EXPECT_EQ(Lines(ReadFile(outPath)), expected) << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // The line ending is part of the search text, so the move must end the log line, and it must
    // have been logged exactly once.
    EXPECT_EQ(Count(log, "Chess: hint e1d2\r\n"), 1) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

}  // namespace
}  // namespace vk2::game_test
