// The rune runner as a player meets it (bundled level started with -s,
// keyboard only): the arrows walk the piece the way they point on the
// screen, the marker stands under the player's piece, the panel shows its
// health and runes, Escape pauses (the game clock stands) and resumes, and
// a won game shows its result with New game, which starts the level again.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/clock/game_clock.h"
#include "chess/runerunner/rune_runner.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The window is set up with this size and ProjectToScreen gets the same numbers; the two have to
// agree for positions on the screen to be right.
constexpr int kWidth = 640, kHeight = 480;

// State kept between the calls of a step. g_play points to the one instance, made just before
// StartSteps because the steps dereference it unchecked.
struct Play : FrameWait {
    StepRun run;
    int startX = 0, startY = 0;
    float clock = 0.0f;
};
Play* g_play = nullptr;

ai::RuneRunnerPiece* Player() { return ai::RuneRunner::GetPlayerPiece(0); }

bool PlayerOnScreen(int& x, int& y) { return Player() && ProjectToScreen(Player()->GetPos(), kWidth, kHeight, x, y); }

void Hold(const char* key, bool down) { plat::PushKeyEvent(GetMainWindow()->Native(), KeyNameToCode(key), down); }

bool CellOf(int& column, int& row) { return Player() && ai::RuneRunner::GetCell(Player()->GetPos(), column, row); }

// Dereferences the player unchecked, so Walk calls it only after CellOf has found one. Height is
// ignored; x and z may each be off by less than 0.2.
bool Centred()
{
    const Vec3 p = Player()->GetPos(), c = ai::RuneRunner::GetCellCentre(p);
    return std::fabs(p.x - c.x) < 0.2f && std::fabs(p.z - c.z) < 0.2f;
}

// Holds an arrow until the piece stands centred on the next cell, and
// reports which way it went on the screen.
RunStep Walk(const char* key)
{
    struct From {
        int column = -1, row = -1, x = 0, y = 0;
    };
    // Shared because the step's function may be copied, and the start noted on the first call has
    // to be there on the later ones.
    auto from = std::make_shared<From>();
    return {std::string("walk ") + key, 600, [key, from] {
                Play& p = *g_play;
                int column = -1, row = -1;
                if (!CellOf(column, row)) return false;
                // On the first call with a known cell, the start is noted and the key pressed; it
                // stays down over the following calls.
                if (p.wait++ == 0) {
                    PlayerOnScreen(from->x, from->y);
                    from->column = column, from->row = row;
                    Hold(key, true);
                    return false;
                }
                // The piece may start out centred, so being centred counts only once the cell has
                // changed.
                if ((column == from->column && row == from->row) || !Centred()) return false;
                Hold(key, false);
                // The steps take a count of 0 as their first call.
                p.wait = 0;
                int x = 0, y = 0;
                PlayerOnScreen(x, y);
                const int dx = x - from->x, dy = y - from->y;
                // The larger shift decides, and y grows downwards: dx -40 with dy 6 gives left, dx
                // 3 with dy -25 gives up. Equal shifts count as vertical.
                const char* way = std::abs(dx) > std::abs(dy) ? (dx < 0 ? "left" : "right") : (dy < 0 ? "up" : "down");
                Reportf("%s went %s", key, way);
                return true;
            }};
}

std::string Menu() { return LuaString("UiMenu.Shown() or 'board'"); }

RunStep Running()
{
    return {"the game runs", 3000, [] {
                // These conditions come before After, so calls made while the level is not yet
                // running do not count towards the ten.
                if (ai::RuneRunner::Game().state != 2 || !Player()) return false;
                if (LuaString("RuneRunnerHud.active == true and RuneRunnerHud.shown ~= nil") != "true") return false;
                return g_play->After(10);
            }};
}

// The order matters: the computer pieces are stilled before the walks so that they do not
// interfere, the marker is compared after the piece has moved, and removing those pieces ends the
// game, which the result and New game steps wait for.
std::vector<RunStep> Steps()
{
    return {
        Running(),
        Do("still pieces",
           [] {
               // The computer pieces stand still, far from the player.
               for (const char* name : {"RrPawn1", "RrRook1"})
                   if (auto* e = ai::RuneRunnerPiece::Cast(ai::GetEntityContainer()->GetEntityByName(name)))
                       e->aiEnabled = false;
           }),
        Do("the panel and the marker",
           [] {
               Wnd* w = UiWindow("UI.RuneRunnerHud");
               Reportf("PANEL %s health %s runes %s reach %s", w && w->IsOnScreen() ? "shown" : "hidden",
                       LuaString("RuneRunnerHud.health").c_str(), LuaString("RuneRunnerHud.runes").c_str(),
                       LuaString("RuneRunnerHud.reach").c_str());
           }),
        Walk("downarrow"),
        Walk("rightarrow"),
        Walk("leftarrow"),
        Do("the marker",
           [] {
               ai::BaseEntity* mark = ai::GetEntityContainer()->GetEntityByName("RrPlayerMark");
               // A missing marker gets a place far from the player, so it is reported as away.
               // Only x and z are compared, each within 0.5.
               const Vec3 a = mark ? mark->GetPos() : Vec3{99, 99, 99}, b = Player()->GetPos();
               Reportf("MARK %s", std::fabs(a.x - b.x) < 0.5f && std::fabs(a.z - b.z) < 0.5f ? "under" : "away");
           }),
        {"escape pauses", 200,
         [] {
             Play& p = *g_play;
             // Escape goes in at count 0, the clock is noted at 10 and compared at 30: the first
             // ten calls let the pause take hold, the next twenty show whether time moves.
             if (p.wait == 0) PressKey("esc");
             if (p.wait == 10) p.clock = GameClock::gameTime;
             if (!p.After(30)) return false;
             Reportf("PAUSE %s clock %s", Menu().c_str(), GameClock::gameTime == p.clock ? "stands" : "runs");
             return true;
         }},
        {"escape resumes", 200,
         [] {
             Play& p = *g_play;
             if (p.wait == 0) PressKey("esc");
             if (p.wait == 10) p.clock = GameClock::gameTime;
             if (!p.After(30)) return false;
             Reportf("RESUME %s clock %s", Menu().c_str(),
                     GameClock::gameTime > p.clock ? "runs" : "stands");
             return true;
         }},
        Do("the computer pieces go",
           [] {
               for (const char* name : {"RrPawn1", "RrRook1"})
                   if (ai::BaseEntity* e = ai::GetEntityContainer()->GetEntityByName(name)) e->Remove();
           }),
        {"the result", 600,
         [] {
             if (Menu() != "RunnerOver") return false;
             Wnd* w = UiWindow("UI.Menu_RunnerOver");
             // The focused item matters to the next step, whose Enter has to land on New game.
             Reportf("RESULT %s focus %s", LuaString("UiMenu.Text(RuneRunnerHud.result and '^Rr_Won' or '^Rr_Lost')").c_str(),
                     LuaString("UiMenu.current.items[UiMenu.current.focus].name").c_str());
             return w && w->IsOnScreen();
         }},
        {"new game", 3000,
         [] {
             Play& p = *g_play;
             if (p.wait == 0) PressKey("enter");
             // The first 20 calls from the key press on are let pass, which gives the result menu
             // time to close before the checks.
             if (p.wait++ < 20) return false;
             if (ai::RuneRunner::Game().state != 2 || !Player() || Menu() != "board") return false;
             Reportf("AGAIN running, %s", LuaString("RuneRunnerHud.active == true and 'panel' or 'no panel'").c_str());
             return true;
         }},
    };
}

class RuneRunnerPlay : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(RuneRunnerPlay, ArrowsPauseResultAndNewGame)
{
    const std::string out = (root / "out.txt").string();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -s levels/work/runerunner",
                        [out]() {
                            g_play = new Play();
                            StartSteps(out, Steps())();
                        },
                        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    // The list is compared whole, so a missing, extra or reordered line fails. No step here
    // reports DONE; it follows the last one.
    const std::vector<std::string> expected = {
        "PANEL shown health 3 runes 1 reach 2",
        "downarrow went down",
        "rightarrow went right",
        "leftarrow went left",
        "MARK under",
        "PAUSE RunnerPause clock stands",
        "RESUME board clock runs",
        "RESULT You won focus NewGame",
        "AGAIN running, panel",
        "DONE",
    };
    EXPECT_EQ(Lines(ReadFile(out)), expected) << log;
    // On failure this shows 600 characters from the first error. The fallback to 0 keeps npos away
    // from substr, which would throw.
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log.substr(log.find("[ERROR]") == std::string::npos ? 0 : log.find("[ERROR]"), 600);
}

}  // namespace
}  // namespace vk2::game_test
