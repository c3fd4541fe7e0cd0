// Level changes by the console in the running game (SDL off-screen, 0.05 s
// steps): from the chess level, "map levels/work/race" and
// "map levels/work/arena" leave none of the chess panels (the game panel and
// the status line) on screen; "map levels/work/chess" shows them again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/console_commands.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "menu_driving.h"
#include "race_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

bool OnScreen(const char* path)
{
    Wnd* w = UiWindow(path);
    return w && w->IsOnScreen();
}

std::string ChessPanels()
{
    return std::string(OnScreen("UI.ChessHud") ? "panel" : "no panel") + ", " +
           (OnScreen("UI.ChessStatus") ? "status" : "no status");
}

bool Running(const char* level)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic && logic->levelRunning && LuaString("GetLevelName()") == level;
}

// `map` to the level, a few frames on it, then what of the chess shows.
void AddChange(std::vector<RunStep>& steps, const char* level)
{
    const std::string name = level;
    steps.push_back(Do("map " + name, [name] { ExecuteCommandLine(("map levels/work/" + name).c_str()); }));
    steps.push_back({"on " + name, 3000, [level] { return Running(level); }});
    steps.push_back(Frames(20));
    steps.push_back(Do("panels on " + name, [name] { Reportf("%s: %s", name.c_str(), ChessPanels().c_str()); }));
}

class LevelChangeRun : public GeneratedRaceRun {};

TEST_F(LevelChangeRun, LeavingTheChessLevelTakesItsPanelsAlong)
{
    SetUpRace(800, 600);
    if (IsSkipped()) return;
    const std::string out = (root / "changes.txt").string();
    std::vector<RunStep> steps;
    steps.push_back({"the board", 3000, [] {
                         return Running("chess") && LuaString("Mission and Mission.pos ~= nil") == "true" &&
                                OnScreen("UI.ChessHud");
                     }});
    steps.push_back(Frames(10));
    steps.push_back(Do("panels on chess", [] { Reportf("chess: %s", ChessPanels().c_str()); }));
    AddChange(steps, "race");
    AddChange(steps, "chess");
    AddChange(steps, "arena");
    AddChange(steps, "chess");
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() +
                            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; wait 1; "
                            "map levels/work/chess\"",
                        StartSteps(out, steps), 300);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"chess: panel, status", "race: no panel, no status", "chess: panel, status",
                                        "arena: no panel, no status", "chess: panel, status", "DONE"}))
        << ReadFile(out);
    for (const std::string& line : Lines(ReadFile(UserFolder() / "game.log")))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
