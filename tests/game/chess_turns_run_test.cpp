// The chess level's menus and turns in the running game on the bundled data
// (SDL off-screen, software GL, 640 x 480), played by keys, mouse and pad as
// a player meets them: the panel's move list after a language switch in the
// middle of a game; N and Quit to title asking before a game in progress is
// abandoned, and Save game saying so on screen; a tap on the title menu
// acting on the button under it; two players at one machine fighting a
// capture out, each with their own prompt and keys.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "game_run.h"
#include "platform/random.h"
#include "menu_driving.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kEscape = 27, kEnter = 13, kUp = 38, kDown = 40, kRight = 39, kN = 78;

struct Driver : FrameWait {
    StepRun run;
    int mark = 0;
    test::VirtualPad* pad = nullptr;
};
Driver* g_driver = nullptr;

void Exec(const std::string& code)
{
    if (!g_scriptServer.ExecString(code.c_str(), "chess_turns_run_test"))
        Reportf("FAIL script: %s", g_scriptServer.GetLastError());
}

RunStep Board()
{
    return {"the board", 3000, [] {
                return LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct() and "
                                 "UI.ChessHud and UI.ChessHud.w ~= nil") == "true";
            }};
}

// The side on turn plays `move`; done once the game has it.
RunStep Play(const std::string& move)
{
    return {"play " + move, 600, [move] {
                const int count = std::atoi(LuaString("#Mission.moves").c_str());
                if (g_driver->wait == 0) {
                    if (LuaString("Mission:HumanMayAct()") != "true") return false;
                    g_driver->mark = count;
                    Exec("Mission:SendMove('" + move + "')");
                    g_driver->wait = 1;
                    return false;
                }
                if (count <= g_driver->mark) return false;
                g_driver->wait = 0;
                return true;
            }};
}

// Keys one after another, four ticks apart, then a report.
RunStep Keys(const std::string& name, std::vector<int> keys, std::function<void()> report = {})
{
    return {name, 200, [keys, report] {
                if (!g_driver->Keys(keys, 4, 12)) return false;
                if (report) report();
                return true;
            }};
}

// The rows the panel's window shows, joined by "|".
std::string ShownRows()
{
    return LuaString("(function() local out = {} for i = 0, ChessHud.ROWS - 1 do "
                     "local t = UI.ChessHud.w:GetText(ChessHud.LAYER.firstRow + i, 0) "
                     "local s = t and t:ToMultiByte() or '' if s ~= '' then out[#out + 1] = s end end "
                     "return table.concat(out, '|') end)()");
}

class ChessTurnsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        outPath = (root / "out.txt").string();
    }
    // Runs `steps` on the chess level set up by `setup` (a Lua table for
    // ChessNewGame; empty: from the title) and returns the lines reported.
    std::vector<std::string> RunSteps(const std::string& setup, std::function<std::vector<RunStep>()> steps)
    {
        const std::string path = outPath;
        const std::string commands =
            setup.empty() ? "" : " -concmd \"wait 1; scriptRun 'ChessNewGame = " + setup + "'; map levels/work/chess\"";
        result = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\"" + commands,
            [path, steps]() {
                g_out = std::fopen(path.c_str(), "w");
                g_driver = new Driver();
                g_driver->run.steps = steps();
                ListenToTicks([] {
                    if (g_driver) g_driver->run.Tick();
                });
            },
            300);
        EXPECT_EQ(result.exitCode, 0) << OutputTail(result);
        log = ReadFile(UserFolder() / "game.log");
        const size_t error = log.find("[ERROR]");
        EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 600);
        return Lines(ReadFile(outPath));
    }
    std::string outPath, log;
    ChildResult result;
};


// Two moves each, then the language switched to German through the pause
// menu's options: back on the board every row of the move list shows again
// at once, with the panel's heading in German.
TEST_F(ChessTurnsRun, TheMoveListKeepsItsRowsAcrossALanguageSwitch)
{
    const auto lines = RunSteps("{ opponent = [[human]], fights = [[none]] }", [] {
        std::vector<RunStep> s = {Board()};
        for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) s.push_back(Play(m));
        s.push_back(Keys("rows", {}, [] { Reportf("ROWS %s", ShownRows().c_str()); }));
        // Escape, down to Options, Enter; down to Language, right: German.
        s.push_back(Keys("to german", {kEscape, kDown, kDown, kDown, kEnter, kDown, kDown, kDown, kRight}, [] {
            Reportf("LANGUAGE %s menu %s", LuaString("GetLanguage()").c_str(), Shown().c_str());
        }));
        // Back to the pause menu, then to the board.
        s.push_back(Keys("back to the board", {kEscape, kEscape}, [] {
            Reportf("BOARD menu %s rows %s heading %s", Shown().c_str(), ShownRows().c_str(),
                    LuaString("UI.ChessHud.w:GetText(ChessHud.LAYER.header, 0):ToMultiByte()").c_str());
        }));
        return s;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"ROWS 1. e4 e5|2. Nf3 Nc6", "LANGUAGE GERMAN menu Options",
                                               "BOARD menu nil rows 1. e4 e5|2. Nf3 Nc6 heading Z\xfcge", "DONE"}))
        << OutputTail(result);
}


// N and Quit to title ask before a game in progress is left, "No" first and
// Escape keeping it; a game without a move starts again at once. Save game
// says so on the board.
TEST_F(ChessTurnsRun, NewGameAndQuitToTitleAskBeforeAbandoningAndSaveGameSaysSaved)
{
    auto state = [](const char* what) {
        Reportf("%s menu %s focus %s moves %s paused %s", what, Shown().c_str(), Focus().c_str(),
                LuaString("#Mission.moves").c_str(), LuaString("Mission.paused").c_str());
    };
    const auto lines = RunSteps("{ opponent = [[human]], fights = [[none]] }", [state] {
        std::vector<RunStep> s = {Board()};
        s.push_back(Keys("n without a move", {kN}, [state] { state("FRESH"); }));
        s.push_back(Play("e2e4"));
        s.push_back(Keys("n asks", {kN}, [state] { state("N"); }));
        s.push_back(Keys("no", {kEnter}, [state] { state("NO"); }));
        s.push_back(Keys("escape keeps it", {kN, kEscape}, [state] { state("ESCAPE"); }));
        s.push_back(Keys("yes", {kN, kDown, kEnter}, [state] { state("YES"); }));
        s.push_back(Play("d2d4"));
        // Escape, down to Save game, Enter: the first save is written at once.
        s.push_back(Keys("save", {kEscape, kDown, kEnter}, [state] { state("SAVE"); }));
        s.push_back({"saved", 600, [] {
                         const std::string notice = LuaString(
                             "UI.ChessHud.w:GetText(ChessHud.LAYER.notice, 0):ToMultiByte()");
                         if (notice.empty()) return false;
                         Reportf("NOTICE %s saves %s", notice.c_str(), LuaString("#LoadMenu.Saves()").c_str());
                         return true;
                     }});
        // Escape, up twice from Resume to Quit to title, Enter.
        s.push_back(Keys("quit to title asks", {kEscape, kUp, kUp, kEnter}, [state] { state("TITLE?"); }));
        s.push_back(Keys("escape goes back", {kEscape}, [state] { state("BACK"); }));
        s.push_back({"yes leaves", 3000, [] {
                         if (g_driver->mark >= 0 && !g_driver->Keys({kUp, kUp, kEnter, kDown, kEnter}, 4, 4)) return false;
                         g_driver->mark = -1;
                         if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
                         g_driver->wait = 0;
                         Reportf("LEFT %s", Shown().c_str());
                         return true;
                     }});
        return s;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "FRESH menu nil focus nil moves 0 paused nil",
                         "N menu AbandonAsk focus 1 moves 1 paused true",
                         "NO menu nil focus nil moves 1 paused nil",
                         "ESCAPE menu nil focus nil moves 1 paused nil",
                         "YES menu nil focus nil moves 0 paused nil",
                         "SAVE menu nil focus nil moves 1 paused nil",
                         "NOTICE Game saved saves 1",
                         "TITLE? menu AbandonAsk focus 1 moves 1 paused true",
                         "BACK menu Pause focus 1 moves 1 paused true",
                         "LEFT Title",
                         "DONE",
                     }))
        << OutputTail(result);
    EXPECT_EQ(Count(log, "Game: saved in '"), 1) << log;
}


// Two players here with one keyboard and no second pad (the shipped
// sv_splitScreenControllerMode 2 gives the second player the second pad):
// the fight splits the keyboard (the first player's W A S D, the second's
// arrows or number pad) and gives the setting back after; a capture fought
// out: both are prompted at once, each with their own keys, on screen
// and on the status line; the second player's prompt waits for their press
// (no computer answers it). White (the capturer) presses a wrong key, black
// the right one on the beat: black's fighter wins and the capture fails.
TEST_F(ChessTurnsRun, TwoPlayersHereEachAnswerTheirOwnPromptsInAFight)
{
    static const char* const kFixture = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
    static const char* const kLetters[4] = {"s", "d", "a", "w"};
    static const char* const kArrows[4] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
    static const char* const kShown0[4] = {"S", "D", "A", "W"};
    static const char* const kShown1[4] = {"down arrow or 2", "right arrow or 6", "left arrow or 4", "up arrow or 8"};
    auto button = [](int player) {
        return std::atoi(LuaString("QTE_GetWaitInputParam(" + std::to_string(player) + ").button").c_str()) & 3;
    };
    auto active = [](int player) {
        return LuaString("QTE_GetWaitInputParam(" + std::to_string(player) + ").active") == "true";
    };
    const auto lines = RunSteps("{ opponent = [[human]], fights = [[qte]] }", [=] {
        std::vector<RunStep> s = {Board()};
        s.push_back(Do("the fixture", [] {
            cvars::timer_fixedstep.SetInt(1);
            cvars::timer_fixedvalue.SetFloat(0.05f);
            plat::SeedRandom(1);
            Exec(std::string("Mission:NewGame('") + kFixture + "')");
        }));
        s.push_back({"the fixture stands", 600, [] {
                         return LuaString("#board.slides == 0 and Mission:HumanMayAct() and #Mission.moves == 0") ==
                                "true";
                     }});
        s.push_back(Do("white takes on d5", [] { Exec("Mission:SendMove('e4d5')"); }));
        s.push_back({"both prompted", 600, [=] {
                         if (!active(0) || !active(1)) return false;
                         const int b0 = button(0), b1 = button(1);
                         const std::string t0 = LuaString("QteHud.PromptText(0)"), t1 = LuaString("QteHud.PromptText(1)");
                         const std::string expected =
                             std::string("White: press ") + kShown0[b0] + "!    Black: press " + kShown1[b1] + "!";
                         const std::string status = LuaString("Mission:StatusText()");
                         Reportf("PROMPTS white %s black %s status %s two panels %s",
                                 t0 == kShown0[b0] ? "own" : t0.c_str(), t1 == kShown1[b1] ? "own" : t1.c_str(),
                                 status == expected ? "both" : status.c_str(),
                                 LuaString("UI.QteHud.w:GetLayer(4, QteHud.L.PLAYER[0].PANEL, 0):IsVisible() and "
                                           "UI.QteHud.w:GetLayer(4, QteHud.L.PLAYER[1].PANEL, 0):IsVisible()")
                                     .c_str());
                         return true;
                     }});
        // Every prompt: white's wrong letter at once, black's arrow on the
        // beat (a press arrives a frame, 0.05 s, after it is pushed).
        s.push_back({"the fight", 6000, [=] {
                         if (LuaString("Mission.fight and Mission.fight.winner ~= nil") == "true") {
                             Reportf("WINNER %s", LuaString("Mission.fight.winner").c_str());
                             return true;
                         }
                         if (active(0)) PressKey(kLetters[(button(0) + 1) & 3]);
                         if (active(1)) {
                             const double expire = std::atof(LuaString("QTE_GetWaitInputParam(1).expireTime").c_str());
                             const double target = std::atof(LuaString("QTE_GetWaitInputParam(1).targetTime").c_str());
                             if (expire + 0.05 >= target - 0.026) PressKey(kArrows[button(1)]);
                         }
                         return false;
                     }});
        s.push_back({"back on the board", 3000, [] {
                         if (LuaString("Mission.fight == nil and Mission:HumanMayAct()") != "true") return false;
                         Reportf("BOARD d5 %s e4 %s black to move %s mode %d",
                                 LuaString("Mission.pos:PieceAt('d5')").c_str(),
                                 LuaString("Mission.pos:PieceAt('e4')").c_str(),
                                 LuaString("Mission.pos:Side() == 1").c_str(),
                                 cvars::sv_splitScreenControllerMode.GetInt());
                         return true;
                     }});
        return s;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"PROMPTS white own black own status both two panels true", "WINNER 1",
                                               "BOARD d5 p e4 nil black to move true mode 2", "DONE"}))
        << OutputTail(result);
    EXPECT_EQ(Count(log, "the capturer loses"), 1) << log;
    EXPECT_EQ(Count(log, "one pad for two players: the keyboard is split for the fight"), 1) << log;
}

}  // namespace
}  // namespace vk2::game_test
