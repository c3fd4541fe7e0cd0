// The title level in the running application on the bundled data (SDL
// off-screen, software GL, 640 x 480), driven as a player would: the title
// menu shows over the board, its panel drawn where the backdrop shows once
// it is hidden; the keyboard moves the focus, opens the credits and goes
// back with Escape; the virtual pad's B leaves every menu; Escape asks
// before quitting and "No" keeps the game; New game by the mouse, black and
// every strength in turn by the keyboard (the second chosen, the computer's
// on the status line and in the log), and Start (by Enter and a click at
// once) start exactly one game on the chess level through the loading
// screen, the computer moving first; Escape pauses the game, Save game
// keeps it, Quit to title (asked first) leaves it, and the title's Load game goes on from
// the same position. A second run quits
// through the question and exits 0 with the user configuration written.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game/game_app.h"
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

constexpr int kWidth = 640, kHeight = 480;
// The panels' background colour (the "panel_bg" texture).
constexpr uint32_t kPanelBackground = 0x1C2A44;

FrameCapture g_capture{kWidth, kHeight};
// Frames the loading screen presented since the count was last zeroed.
std::atomic<int> g_loadingFrames{0};
void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "loading") == 0) ++g_loadingFrames;
    g_capture.OnPresented(kind);
}

bool Near(uint32_t a, uint32_t b) { return MaxChannelDifference(a, b) <= 3; }

struct Driver : FrameWait {
    StepRun run;
    test::VirtualPad* pad = nullptr;
    uint32_t withMenu = 0;
    std::string fen;  // the position saved
    std::string strengths;  // the Strength choice's texts, one by one
};
Driver* g_driver = nullptr;

// A point just inside a window's lower left corner, in window pixels (the
// interface lays out 1024 x 768).
void InnerCorner(Wnd* w, int& x, int& y)
{
    const UiRect r = w->ToScreen({0, 0, w->GetRect().w, w->GetRect().h});
    x = int((r.x + 14) * kWidth / 1024.0f);
    y = int((r.y + r.h - 14) * kHeight / 768.0f);
}

std::vector<RunStep> TitleSteps()
{
    return {
        {"title", 3000,
         [] {
             Wnd* panel = UiWindow("UI.Menu_Title");
             if (!panel || Shown() != "Title" || LuaString("Mission and Mission.angle ~= nil") != "true") return false;
             Reportf("TITLE %s shown %s input %s focus %s", Shown().c_str(), panel->IsOnScreen() ? "yes" : "no",
                     LuaString("UI:NeedInput()").c_str(), Focus().c_str());
             return true;
         }},
        {"menu drawn", 200,
         [] {
             if (g_driver->wait++ < 20 || !g_capture.Taken()) return false;
             int x = 0, y = 0;
             InnerCorner(UiWindow("UI.Menu_Title"), x, y);
             g_driver->withMenu = g_capture.At(x, y);
             Reportf("PANEL %s", Near(g_driver->withMenu, kPanelBackground) ? "drawn" : "missing");
             g_scriptServer.ExecString("UiMenu.Hide()", "title_menu_run_test");
             g_driver->wait = 0;
             return true;
         }},
        {"backdrop without the menu", 200,
         [] {
             if (g_driver->wait++ < 10 || !g_capture.Taken()) return false;
             int x = 0, y = 0;
             InnerCorner(UiWindow("UI.Menu_Title"), x, y);
             const uint32_t backdrop = g_capture.At(x, y);
             Reportf("BACKDROP %s input %s", !Near(backdrop, kPanelBackground) && backdrop != 0 ? "drawn" : "missing",
                     LuaString("UI:NeedInput()").c_str());
             g_scriptServer.ExecString("TitleMenu.Show()", "title_menu_run_test");
             g_driver->wait = 0;
             return true;
         }},
        // Load game with no saved game stays on the title.
        {"down and enter", 60,
         [] {
             if (g_driver->wait == 0) Key(40);
             if (g_driver->wait == 5) Key(13);
             if (!g_driver->After(12)) return false;
             Reportf("LOAD focus %s %s", Focus().c_str(), Shown().c_str());
             return true;
         }},
        // From Load game down past Options and Extras to Credits.
        {"enter on credits", 60,
         [] {
             for (int i = kTitleLoadGame; i < kTitleCredits; ++i)
                 if (g_driver->wait == 3 * (i - kTitleLoadGame)) Key(40);
             if (g_driver->wait == 3 * (kTitleCredits - kTitleLoadGame)) Key(13);
             if (!g_driver->After(15)) return false;
             // Credits plays its slides over the title.
             Reportf("ENTER %s", GetGameApp()->slideshow.IsRunning() ? "Credits slides" : Shown().c_str());
             return true;
         }},
        {"escape from the credits", 60,
         [] {
             if (!g_driver->KeyPress(27)) return false;
             Reportf("ESCAPE %s focus %s", Shown().c_str(), Focus().c_str());
             return true;
         }},
        {"pad B on the title", 60,
         [] {
             if (!g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_B, 12)) return false;
             Reportf("PAD B %s", Shown().c_str());
             return true;
         }},
        {"pad B on the question", 60,
         [] {
             if (!g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_B, 12)) return false;
             Reportf("PAD B %s", Shown().c_str());
             return true;
         }},
        // Up from the first item wraps to the last, Quit.
        {"pad up and A", 80,
         [] {
             if (g_driver->wait == 0) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
             if (g_driver->wait == 4) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
             if (g_driver->wait == 12) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_A, true);
             if (g_driver->wait == 16) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_A, false);
             if (!g_driver->After(26)) return false;
             Reportf("PAD A %s", Shown().c_str());
             return true;
         }},
        {"pad B from the question", 60,
         [] {
             if (!g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_B, 12)) return false;
             Reportf("PAD B %s", Shown().c_str());
             return true;
         }},
        {"escape asks", 60,
         [] {
             if (!g_driver->KeyPress(27)) return false;
             Reportf("QUIT? %s focus %s", Shown().c_str(), Focus().c_str());
             return true;
         }},
        {"no keeps the game", 60,
         [] {
             if (!g_driver->KeyPress(13)) return false;
             Reportf("NO %s", Shown().c_str());
             return true;
         }},
        // A single click acts once the double-click time-out (0.3 s) has
        // passed: on a fast machine that is many frames after the release.
        {"click new game", 600,
         [] {
             if (g_driver->wait == 0) {
                 int x = 0, y = 0;
                 WindowCentre(UiWindow("UI.Menu_Title_NewGame"), kWidth, kHeight, x, y);
                 PushMotion(x, y);
                 PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
                 PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
             }
             if (++g_driver->wait < 10 || Shown() == "Title") return false;
             g_driver->wait = 0;
             Reportf("NEW %s", Shown().c_str());
             return true;
         }},
        {"black by the keyboard", 60,
         [] {
             if (g_driver->wait == 0) Key(40);
             if (g_driver->wait == 5) Key(39);
             if (!g_driver->After(12)) return false;
             Reportf("COLOUR %s", LuaString("UiMenu.Value('NewGame', 'Colour')").c_str());
             return true;
         }},
        // Every strength the engine has, by right from the first, round to
        // the first again; one more right chooses the second.
        {"every strength", 200,
         [] {
             const int count = std::atoi(LuaString("chess_ai.difficultTypeCount").c_str());
             if (g_driver->wait == 0) Key(40);
             for (int i = 0; i <= count; ++i) {
                 if (g_driver->wait == 5 + 6 * i) {
                     g_driver->strengths += (i ? "|" : "") +
                                            LuaString("(function() local it = UiMenu.menus.NewGame.items[3] "
                                                      "return it.values[it.index].text() end)()");
                     Key(39);
                 }
             }
             if (!g_driver->After(5 + 6 * (count + 1) + 6)) return false;
             Reportf("STRENGTHS %d %s", count, g_driver->strengths.c_str());
             Reportf("STRENGTH %s %s", LuaString("UiMenu.Value('NewGame', 'Strength')").c_str(),
                     LuaString("UiMenu.menus.NewGame.items[3].values[2].text()").c_str());
             return true;
         }},
        // Enter on Start, then a click where Start stood: one game starts.
        {"start", 60,
         [] {
             // Down past the time control and the captures' choice to Start.
             if (g_driver->wait == 0) Key(40);
             if (g_driver->wait == 3) Key(40);
             if (g_driver->wait == 6) Key(40);
             if (g_driver->wait == 8) {
                 g_loadingFrames = 0;
                 Key(13);
                 int x = 0, y = 0;
                 WindowCentre(UiWindow("UI.Menu_NewGame_Start"), kWidth, kHeight, x, y);
                 PushMotion(x, y);
                 PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
                 PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
             }
             return g_driver->After(11);
         }},
        // The computer plays white and moves first.
        {"the game level", 3000,
         [] {
             if (LuaString("Mission.HumanMayAct and Mission:HumanMayAct()") != "true") return false;
             Reportf("GAME %s side %s computer moved %s loading %s menu %s input %s",
                     LuaString("GetLevelName()").c_str(), LuaString("Mission.pos:Side()").c_str(),
                     LuaString("#Mission.moves >= 1").c_str(), g_loadingFrames > 0 ? "yes" : "no", Shown().c_str(),
                     LuaString("UI:NeedInput()").c_str());
             Reportf("STATUS %s", LuaString("Mission:StatusText()").c_str());
             return true;
         }},
        {"escape pauses", 60,
         [] {
             if (!g_driver->KeyPress(27)) return false;
             Reportf("PAUSE %s paused %s", Shown().c_str(), LuaString("Mission.paused").c_str());
             return true;
         }},
        {"save", 120,
         [] {
             if (g_driver->wait == 0) {
                 g_driver->fen = LuaString("Mission.pos:Fen()");
                 Key(40);
             }
             if (g_driver->wait == 5) Key(13);
             if (!g_driver->After(30)) return false;
             Reportf("SAVED %s menu %s paused %s", LuaString("AnySavedGamesExist()").c_str(), Shown().c_str(),
                     LuaString("Mission.paused").c_str());
             return true;
         }},
        // Escape, then up twice from Resume (round to Quit, then Quit to title).
        {"quit to title", 3000,
         [] {
             if (g_driver->wait == 0) Key(27);
             if (g_driver->wait == 8) Key(38);
             if (g_driver->wait == 12) Key(38);
             if (g_driver->wait == 16) Key(13);
             // The game is in progress: Yes to abandoning it.
             if (g_driver->wait == 20) Key(40);
             if (g_driver->wait == 24) Key(13);
             if (g_driver->wait++ < 28) return false;
             if (LuaString("GetLevelName()") != "mainmenu" || Shown() != "Title") return false;
             g_driver->wait = 0;
             Reportf("BACK ON THE %s", Shown().c_str());
             return true;
         }},
        {"load from the title", 3000,
         [] {
             if (g_driver->wait == 0) Key(40);
             if (g_driver->wait == 5) Key(13);
             // Enter on the listed save, marked first, loads it.
             if (g_driver->wait == 15) Key(13);
             if (g_driver->wait++ < 20) return false;
             if (LuaString("GetLevelName()") != "chess" || LuaString("Mission.pos ~= nil") != "true") return false;
             if (!g_driver->After(40)) return false;
             Reportf("LOADED same %s menu %s", LuaString("Mission.pos:Fen()") == g_driver->fen ? "yes" : "no",
                     Shown().c_str());
             return true;
         }},
    };
}


// A held pad input: pressed for a few frames, then released; true once the
// menu or the board had time to answer.
bool PadHold(int button, bool axis = false, int value = 0)
{
    Driver& d = *g_driver;
    if (d.wait == 0) axis ? d.pad->Axis(button, value) : d.pad->Button(button, true);
    if (d.wait == 4) axis ? d.pad->Axis(button, 0) : d.pad->Button(button, false);
    return g_driver->After(12);
}

// Only the virtual pad: A on New game, B back to the title and A again,
// down four times to Start and A; on the board A, the stick up twice and
// A play e2-e4; Start opens the pause menu and B resumes.
std::vector<RunStep> PadSteps()
{
    auto report = [](const char* what) {
        return [what] {
            Reportf("%s %s", what, Shown().c_str());
            return true;
        };
    };
    std::vector<RunStep> steps = {
        {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
        {"A", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_A); }},
        {"after A", 1, report("A")},
        {"B", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_B); }},
        {"after B", 1, report("B")},
        {"A again", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_A); }},
    };
    for (int i = 0; i < 5; ++i) steps.push_back({"down", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }});
    steps.push_back({"focus", 1, [] {
                         Reportf("FOCUS %s", Focus().c_str());
                         return true;
                     }});
    steps.push_back({"A on Start", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_A); }});
    steps.push_back({"the board", 3000, [] {
                         return LuaString("Mission.HumanMayAct and Mission:HumanMayAct()") == "true";
                     }});
    steps.push_back({"take e2", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_A); }});
    for (int i = 0; i < 2; ++i)
        steps.push_back({"stick up", 60, [] { return PadHold(SDL_CONTROLLER_AXIS_LEFTY, true, -32767); }});
    steps.push_back({"to e4", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_A); }});
    steps.push_back({"e2-e4 played", 600, [] {
                         if (LuaString("Mission.moves[1]") != "e2e4") return false;
                         Reportf("MOVE %s", LuaString("Mission.moves[1]").c_str());
                         return true;
                     }});
    steps.push_back({"start pauses", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_START); }});
    steps.push_back({"paused", 1, report("START")});
    steps.push_back({"B resumes", 60, [] { return PadHold(SDL_CONTROLLER_BUTTON_B); }});
    steps.push_back({"resumed", 1, [] {
                         Reportf("RESUMED %s paused %s", Shown().c_str(), LuaString("Mission.paused").c_str());
                         return true;
                     }});
    return steps;
}

class TitleMenuRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(TitleMenuRun, KeysMouseAndPadDriveTheMenusAndNewGameStartsOneGameAsBlack)
{
    const std::string outPath = (root / "title.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = TitleSteps();
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> expected = {
        "TITLE Title shown yes input true focus 1",
        "PANEL drawn",
        "BACKDROP drawn input false",
        "LOAD focus 2 Title",
        "ENTER Credits slides",
        "ESCAPE Title focus 5",
        "PAD B QuitAsk",
        "PAD B Title",
        "PAD A QuitAsk",
        "PAD B Title",
        "QUIT? QuitAsk focus 1",
        "NO Title",
        "NEW NewGame",
        "COLOUR 1",
        "STRENGTHS 4 Beginner (800)|Casual (1200)|Club player (1600)|Master (2000)|Beginner (800)",
        "STRENGTH 1 Casual (1200)",
        "GAME chess side 1 computer moved true loading yes menu nil input false",
        "STATUS Black to move    Computer: Casual",
        "PAUSE Pause paused true",
        "SAVED true menu nil paused nil",
        "BACK ON THE Title",
        "LOADED same yes menu nil",
        "DONE",
    };
    EXPECT_EQ(Lines(ReadFile(outPath)), expected) << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Title: the title menu is up"), 2) << log;
    EXPECT_EQ(Count(log, "Chess: the board is set"), 1) << log;
    EXPECT_EQ(Count(log, "Game: no saved game to load"), 1) << log;
    EXPECT_EQ(Count(log, "Chess: the saved game goes on, black to move"), 1) << log;
    EXPECT_EQ(Count(log, "the human plays black against the computer (Casual)"), 1) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

TEST_F(TitleMenuRun, AVirtualPadAloneReachesTheBoardAndPlaysAMove)
{
    const std::string outPath = (root / "pad.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = PadSteps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{"A NewGame", "B Title", "FOCUS 6", "MOVE e2e4", "START Pause",
                                        "RESUMED nil paused nil", "DONE"}))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

// Each strength chosen on New game by the keyboard plays: the status line
// and the log name the computer's, game after game through Quit to title.
TEST_F(TitleMenuRun, EveryStrengthIsChosenAndPlayed)
{
    const std::string outPath = (root / "strengths.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            std::vector<RunStep> steps;
            for (int k = 0; k < 4; ++k) {
                steps.push_back({"title", 3000, [] {
                                     return LuaString("GetLevelName()") == "mainmenu" && Shown() == "Title" &&
                                            g_driver->After(10);
                                 }});
                // New game; down to Strength, right once after the first
                // game (the choice stays from the last); down to Start.
                std::vector<int> keys = {13, 40, 40};
                if (k > 0) keys.push_back(39);
                keys.insert(keys.end(), {40, 40, 40, 13});
                steps.push_back({"start", 200, [keys] { return g_driver->Keys(keys, 5, 5); }});
                steps.push_back({"the board", 3000, [] {
                                     if (LuaString("Mission.HumanMayAct and Mission:HumanMayAct()") != "true") return false;
                                     Reportf("STATUS %s", LuaString("Mission:StatusText()").c_str());
                                     return true;
                                 }});
                // Escape, up twice to Quit to title, Enter: no move was made.
                steps.push_back({"to the title", 200, [] { return g_driver->Keys({27, 38, 38, 13}, 5, 5); }});
            }
            g_driver->run.steps = steps;
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{"STATUS White to move    Computer: Beginner",
                                        "STATUS White to move    Computer: Casual",
                                        "STATUS White to move    Computer: Club player",
                                        "STATUS White to move    Computer: Master", "DONE"}))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    for (const char* name : {"Beginner", "Casual", "Club", "Master"})
        EXPECT_EQ(Count(log, std::string("the human plays white against the computer (") + name + ")"), 1) << name;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

// Two people at this machine, captures plain: each side's move is the
// human's, the computer never thinks.
TEST_F(TitleMenuRun, TwoPlayersHereTakeTurns)
{
    const std::string outPath = (root / "two.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            // A move once `played` moves stand and the side on turn may act.
            auto play = [](const char* played, const char* from, const char* to) {
                return [played, from, to] {
                    if (LuaString("#Mission.moves") != played || LuaString("Mission:HumanMayAct()") != "true")
                        return false;
                    g_scriptServer.ExecString((std::string("Mission:Select(") + from + ") Mission:Action() "
                                               "Mission:Select(" + to + ") Mission:Action()").c_str(),
                                              "title_menu_run_test");
                    return true;
                };
            };
            g_driver->run.steps = {
                {"title", 3000, [] { return Shown() == "Title"; }},
                {"two players", 1,
                 [] {
                     g_scriptServer.ExecString("UiMenu.SetValue('NewGame', 'Opponent', 'human') "
                                               "UiMenu.SetValue('NewGame', 'Fights', 'none') TitleMenu.StartGame()",
                                               "title_menu_run_test");
                     return true;
                 }},
                {"the board", 3000, [] { return LuaString("Mission.HumanMayAct and Mission:HumanMayAct()") == "true"; }},
                {"white", 600, play("0", "2, 5", "4, 5")},
                {"black", 600, play("1", "7, 5", "5, 5")},
                {"both played", 600,
                 [] {
                     if (LuaString("#Mission.moves") != "2" || LuaString("Mission:HumanMayAct()") != "true") return false;
                     Reportf("MOVES %s %s thinking %s white to move %s captures %s", LuaString("Mission.moves[1]").c_str(),
                             LuaString("Mission.moves[2]").c_str(), LuaString("Mission.thinkingShown").c_str(),
                             LuaString("Mission.pos:Side() == 0").c_str(), LuaString("Mission.captureMode").c_str());
                     return true;
                 }},
            };
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{"MOVES e2e4 e7e5 thinking false white to move true captures none", "DONE"}))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Chess: two players take turns"), 1) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

// A pawn reaching the last rank asks what it becomes: Escape keeps the pawn
// chosen and plays nothing; down three times and Enter make a knight.
TEST_F(TitleMenuRun, APawnOnTheLastRankBecomesTheChosenPiece)
{
    const std::string outPath = (root / "promotion.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            auto toB8 = [] {
                g_scriptServer.ExecString("Mission:Select(7, 2) Mission:Action() Mission:Select(8, 2) Mission:Action()",
                                          "title_menu_run_test");
                Reportf("ASKED %s", Shown().c_str());
                return true;
            };
            g_driver->run.steps = {
                {"the board", 3000, [] { return LuaString("Mission.HumanMayAct and Mission:HumanMayAct()") == "true"; }},
                {"fixture", 1,
                 [] {
                     g_scriptServer.ExecString("Mission:NewGame('4k3/1P6/8/8/8/8/8/4K3 w - - 0 1')", "title_menu_run_test");
                     return true;
                 }},
                {"settled", 600, [] { return LuaString("Mission:HumanMayAct()") == "true" && g_driver->After(10); }},
                {"to b8", 1, toB8},
                {"escape", 60,
                 [] {
                     if (!g_driver->KeyPress(27)) return false;
                     Reportf("ESCAPE %s chosen %s b8 %s", Shown().c_str(), LuaString("Mission.from").c_str(),
                             LuaString("Mission.pos:PieceAt('b8')").c_str());
                     return true;
                 }},
                {"to b8 again", 1,
                 [] {
                     g_scriptServer.ExecString("Mission:Select(8, 2) Mission:Action()", "title_menu_run_test");
                     Reportf("ASKED %s", Shown().c_str());
                     return true;
                 }},
                {"knight", 80,
                 [] {
                     for (int i = 0; i < 3; ++i)
                         if (g_driver->wait == 4 * i) Key(40);
                     if (g_driver->wait == 14) Key(13);
                     return g_driver->After(20);
                 }},
                {"played", 600,
                 [] {
                     if (LuaString("Mission.moves and Mission.moves[1]") == "nil") return false;
                     Reportf("MOVE %s b8 %s menu %s", LuaString("Mission.moves[1]").c_str(),
                             LuaString("Mission.pos:PieceAt('b8')").c_str(), Shown().c_str());
                     return true;
                 }},
            };
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)), (std::vector<std::string>{"ASKED Promotion", "ESCAPE nil chosen b7 b8 nil",
                                                                   "ASKED Promotion", "MOVE b7b8n b8 N menu nil",
                                                                   "DONE"}))
        << ReadFile(outPath);
}

TEST_F(TitleMenuRun, QuitAsksFirstThenEndsTheGameCleanly)
{
    const std::string outPath = (root / "quit.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = {
                {"title", 3000, [] { return Shown() == "Title"; }},
                {"escape", 60,
                 [] {
                     if (!g_driver->KeyPress(27)) return false;
                     Reportf("ASKED %s", Shown().c_str());
                     return true;
                 }},
                {"still running", 60, [] { return g_driver->After(30); }},
                {"down", 60,
                 [] {
                     if (!g_driver->KeyPress(40)) return false;
                     Reportf("FOCUS %s", Focus().c_str());
                     return true;
                 }},
                // Enter on "Yes": the game quits by itself.
                {"yes", 600, [] {
                     if (g_driver->wait++ == 0) Key(13);
                     return false;
                 }},
            };
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)), (std::vector<std::string>{"ASKED QuitAsk", "FOCUS 2"}))
        << ReadFile(outPath);
    EXPECT_TRUE(fs::exists(UserFolder() / "user_config.cfg"));
}

}  // namespace
}  // namespace vk2::game_test
