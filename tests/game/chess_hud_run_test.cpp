// The game panel and the end screen in the running game on the bundled data
// (SDL off-screen, software GL, 800 x 600), driven a step a tick: the moves
// in standard notation and the taken pieces on the panel, the clock of the
// side to move running while the other stands, the list's text drawn in its
// place; the end screen's result and reason for the game's ends from fixture
// positions; against the computer, its clock held by the pause menu and a
// draw offer declined and accepted.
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
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

struct Driver : FrameWait {
    StepRun run;
    double mark[2] = {0, 0};
    std::vector<uint32_t> frame;
};
Driver* g_driver = nullptr;

void Exec(const std::string& code)
{
    if (!g_scriptServer.ExecString(code.c_str(), "chess_hud_run_test"))
        Reportf("FAIL script: %s", g_scriptServer.GetLastError());
}

double Number(const std::string& expression) { return std::strtod(LuaString(expression).c_str(), nullptr); }

// The board ready for the human, and a helper choosing a menu's item by
// its name.
RunStep Board()
{
    return {"the board", 3000, [] {
                if (LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") != "true" ||
                    LuaString("UI.ChessHud and UI.ChessHud.w ~= nil") != "true")
                    return false;
                Exec("function Pick(menu, name) for i, item in ipairs(UiMenu.menus[menu].items) do "
                     "if item.name == name then UiMenu.Choose(UiMenu.menus[menu], i) end end end");
                return true;
            }};
}

// The side on turn plays `move` (a person's move at this machine); done
// when the game has it.
RunStep Play(const std::string& move)
{
    return {"play " + move, 600, [move] {
                const std::string count = LuaString("#Mission.moves");
                if (g_driver->wait == 0) {
                    if (LuaString("Mission:HumanMayAct()") != "true") return false;
                    g_driver->mark[0] = std::strtod(count.c_str(), nullptr);
                    Exec("Mission:SendMove('" + move + "')");
                    g_driver->wait = 1;
                    return false;
                }
                if (std::strtod(count.c_str(), nullptr) <= g_driver->mark[0]) return false;
                g_driver->wait = 0;
                return LuaString("Mission.moves[#Mission.moves]") == move || (Reportf("FAIL %s not played", move.c_str()), true);
            }};
}

// The texts the panel's layers show, from its window.
std::string Shown(int layer)
{
    return LuaString("(function() local t = UI.ChessHud.w:GetText(" + std::to_string(layer) +
                     ", 0) return t and t:ToMultiByte() or '' end)()");
}

std::string ShownRows()
{
    std::string rows;
    const int first = int(Number("ChessHud.LAYER.firstRow"));
    for (int i = 0; i < 12; ++i) {
        const std::string row = Shown(first + i);
        if (row.empty()) break;
        rows += (rows.empty() ? "" : "|") + row;
    }
    return rows;
}

bool Bright(uint32_t p) { return ((p >> 16) & 0xFF) > 0x90 && ((p >> 8) & 0xFF) > 0x90 && (p & 0xFF) > 0x90; }

class ChessHudRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        outPath = (root / "out.txt").string();
    }
    // Runs the steps on the chess level, set up by `setup` (a Lua table for
    // ChessNewGame), and returns the lines they reported.
    std::vector<std::string> RunSteps(const std::string& setup, std::function<std::vector<RunStep>()> steps)
    {
        const std::string path = outPath;
        const std::string commands = "wait 1; scriptRun 'ChessNewGame = " + setup + "'; map levels/work/chess";
        result = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + commands + "\"",
            [path, steps]() {
                g_out = std::fopen(path.c_str(), "w");
                g_driver = new Driver();
                g_driver->run.steps = steps();
                GetShellObservers().framePresented = OnPresented;
                ListenToTicks([] {
                    if (g_driver) g_driver->run.Tick();
                });
            },
            300);
        EXPECT_EQ(result.exitCode, 0) << OutputTail(result);
        log = ReadFile(UserFolder() / "game.log");
        EXPECT_EQ(log.find("[ERROR]"), std::string::npos)
            << log.substr(log.find("[ERROR]") == std::string::npos ? 0 : log.find("[ERROR]"), 600);
        return Lines(ReadFile(outPath));
    }
    std::string outPath, log;
    ChildResult result;
};

// Two people here with 5 minutes each: the moves, a capture, the clocks and
// the list's ink.
TEST_F(ChessHudRun, TheMoveListTakenPiecesAndClocksFollowTheGame)
{
    const auto lines = RunSteps("{ opponent = [[human]], clock = [[5+0]] }", [] {
        std::vector<RunStep> s = {Board(), Do("plain captures", [] { Exec("Mission.captureMode = 'none'"); })};
        // White's clock runs from the start; black's stands at 5:00.
        s.push_back({"white's clock", 120, [] {
                         if (g_driver->wait == 0) {
                             g_driver->mark[0] = Number("ChessHud.clock[0]");
                             g_driver->mark[1] = Number("ChessHud.clock[1]");
                         }
                         if (!g_driver->After(40)) return false;
                         Reportf("CLOCKS white %s black %s shown '%s' '%s'",
                                 Number("ChessHud.clock[0]") < g_driver->mark[0] - 0.1 ? "runs" : "stands",
                                 Number("ChessHud.clock[1]") == g_driver->mark[1] ? "stands" : "runs",
                                 Shown(1).c_str(), Shown(2).c_str());
                         return true;
                     }});
        for (const char* m : {"e2e4", "e7e5", "g1f3"}) s.push_back(Play(m));
        s.push_back({"the list", 60, [] {
                         if (!g_driver->After(3)) return false;
                         Reportf("ROWS %s", LuaString("table.concat(ChessHud.rows, '|')").c_str());
                         Reportf("SHOWN %s", ShownRows().c_str());
                         g_driver->mark[0] = Number("ChessHud.clock[0]");
                         g_driver->mark[1] = Number("ChessHud.clock[1]");
                         return true;
                     }});
        // Black on turn: black's clock runs and white's stands.
        s.push_back({"black's clock", 120, [] {
                         if (!g_driver->After(40)) return false;
                         Reportf("CLOCKS white %s black %s",
                                 Number("ChessHud.clock[0]") == g_driver->mark[0] ? "stands" : "runs",
                                 Number("ChessHud.clock[1]") < g_driver->mark[1] - 0.1 ? "runs" : "stands");
                         return true;
                     }});
        for (const char* m : {"d7d5", "e4d5", "d8d5"}) s.push_back(Play(m));
        s.push_back({"taken", 60, [] {
                         if (!g_driver->After(3)) return false;
                         Reportf("ROWS %s", LuaString("table.concat(ChessHud.rows, '|')").c_str());
                         Reportf("TAKEN '%s' '%s'", Shown(int(Number("ChessHud.LAYER.takenWhite"))).c_str(),
                                 Shown(int(Number("ChessHud.LAYER.takenBlack"))).c_str());
                         return true;
                     }});
        // The rows' ink: a frame with the list, then one with its rows empty.
        // Once the taken queen's fall and its burst are over.
        s.push_back({"frame with the list", 600, [] {
                         if (g_capture.state == 0 && LuaString("#board.falls == 0 and #board.slides == 0") != "true")
                             return false;
                         if (!g_driver->After(10) && g_capture.state == 0) return false;
                         if (!g_capture.Taken()) return false;
                         g_driver->frame = g_capture.pixels;
                         Exec("ChessHud.rows = {}");
                         return true;
                     }});
        s.push_back({"frame without the list", 300, [] {
                         if (!g_driver->After(10) && g_capture.state == 0) return false;
                         if (!g_capture.Taken()) return false;
                         // The rows' place: (1028, 190) to (1260, 454) of the
                         // 1280 x 960 layout. The rest of the panel below the
                         // clocks, (1010, 160) to (1260, 586), keeps its ink
                         // (the panel hides the scene behind it).
                         const double sx = kWidth / 1280.0, sy = kHeight / 960.0;
                         const int x0 = int(1028 * sx), x1 = int(1260 * sx), y0 = int(190 * sy), y1 = int(454 * sy);
                         const int px0 = int(1010 * sx) + 2, py0 = int(160 * sy), py1 = int(586 * sy) - 2;
                         int inside = 0, elsewhere = 0;
                         for (int y = py0; y <= py1; ++y)
                             for (int x = px0; x < kWidth; ++x) {
                                 const size_t i = size_t(y) * kWidth + size_t(x);
                                 if (!Bright(g_driver->frame[i]) || Bright(g_capture.pixels[i])) continue;
                                 (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : elsewhere)++;
                             }
                         Reportf("INK inside %s elsewhere %d", inside >= 40 ? "many" : std::to_string(inside).c_str(),
                                 elsewhere);
                         return true;
                     }});
        return s;
    });
    ASSERT_GE(lines.size(), 7u) << OutputTail(result);
    EXPECT_EQ(lines[0].rfind("CLOCKS white runs black stands shown 'White  4:5", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 15), "' 'Black  5:00'") << lines[0];
    EXPECT_EQ(lines[1], "ROWS 1. e4 e5|2. Nf3");
    EXPECT_EQ(lines[2], "SHOWN 1. e4 e5|2. Nf3");
    EXPECT_EQ(lines[3], "CLOCKS white stands black runs");
    EXPECT_EQ(lines[4], "ROWS 1. e4 e5|2. Nf3 d5|3. exd5 Qxd5");
    EXPECT_EQ(lines[5], "TAKEN 'White: P' 'Black: P'");
    // The rows' text ink, in the rows' place only.
    EXPECT_EQ(lines[6], "INK inside many elsewhere 0");
    EXPECT_EQ(lines.back(), "DONE");
}

struct EndCase {
    const char* name;
    const char* fen;            // nil: the start position
    std::vector<const char*> moves;
    const char* code;           // run after the moves (resigning, a flag falling)
    const char* result;         // the end screen's title and reason
};

// The end screen of each way a game ends, two people playing here.
TEST_F(ChessHudRun, TheEndScreenNamesTheResultAndItsReason)
{
    static const std::vector<EndCase> cases = {
        {"mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "", "White wins|by checkmate"},
        {"fool's mate", "", {"f2f3", "e7e5", "g2g4", "d8h4"}, "", "Black wins|by checkmate"},
        {"stalemate", "k7/8/8/1Q6/8/8/8/7K w - - 0 1", {"b5b6"}, "", "Draw|by stalemate"},
        {"repetition", "", {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, "",
         "Draw|by threefold repetition"},
        {"fifty moves", "7k/8/8/8/8/8/8/R6K w - - 99 80", {"a1a2"}, "", "Draw|by the fifty-move rule"},
        {"bare kings", "7k/8/8/8/8/8/6r1/7K w - - 0 1", {"h1g2"}, "", "Draw|by insufficient material"},
        {"mated at the start", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", {}, "", "White wins|by checkmate"},
        {"stalemate at the start", "k7/8/1Q6/8/8/8/8/7K b - - 0 1", {}, "", "Draw|by stalemate"},
        {"king and bishop at the start", "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", {}, "", "Draw|by insufficient material"},
        {"resignation", "", {"e2e4"},
         "GameMenu.Open() Pick('Pause', 'Resign') Pick('ResignAsk', 'Yes')",
         "White wins|by resignation"},
        {"agreed", "", {"e2e4"}, "GameMenu.Open() Pick('Pause', 'OfferDraw')", "Draw|by agreement"},
        {"time", "", {"e2e4"}, "ChessHud.clock[1] = 0.2", "White wins|on time"},
    };
    const auto lines = RunSteps("{ opponent = [[human]], clock = [[10+5]] }", [] {
        std::vector<RunStep> s = {Board(), Do("plain captures", [] { Exec("Mission.captureMode = 'none'"); })};
        for (const EndCase& c : cases) {
            s.push_back(Do(std::string("new game: ") + c.name, [&c] {
                Exec(std::string("Mission:NewGame(") + (*c.fen ? std::string("'") + c.fen + "'" : "nil") + ")");
            }));
            for (const char* m : c.moves) s.push_back(Play(m));
            if (*c.code) s.push_back(Do(std::string("then: ") + c.name, [&c] { Exec(c.code); }));
            s.push_back({std::string("end screen: ") + c.name, 300, [&c] {
                             if (LuaString("UiMenu.Shown()") != "GameOver") return false;
                             const std::string text = LuaString(
                                 "UI.Menu_GameOver.w:GetText(1, 0):ToMultiByte() .. '|' .. "
                                 "UI.Menu_GameOver.w:GetText(2, 0):ToMultiByte()");
                             Reportf("END %s: %s", c.name, text.c_str());
                             return true;
                         }});
        }
        // The end screen's New game: a new game at the start, the list empty.
        s.push_back(Do("new game", [] { Exec("Pick('GameOver', 'NewGame')"); }));
        s.push_back({"a new game", 120, [] {
                         if (!g_driver->After(5)) return false;
                         Reportf("NEW over %s moves %s rows %s menu %s", LuaString("Mission:IsOver()").c_str(),
                                 LuaString("#Mission.moves").c_str(), LuaString("#ChessHud.rows").c_str(),
                                 LuaString("UiMenu.Shown()").c_str());
                         return true;
                     }});
        return s;
    });
    std::vector<std::string> want;
    for (const EndCase& c : cases) want.push_back(std::string("END ") + c.name + ": " + c.result);
    want.push_back("NEW over false moves 0 rows 0 menu nil");
    want.push_back("DONE");
    EXPECT_EQ(lines, want);
}

// Against the computer (white for the human, 5 minutes): the pause menu
// holds the computer's clock; a draw offer in the start position is
// declined with a notice; the human resigns while the computer is on turn;
// a draw offer is taken when the computer stands far behind; the end
// screen's Title leaves the panels behind.
TEST_F(ChessHudRun, ThePauseMenuHoldsTheComputersClockAndItJudgesDrawOffers)
{
    const auto lines = RunSteps("{ opponent = [[computer]], side = 0, difficulty = 0, clock = [[5+0]] }", [] {
        std::vector<RunStep> s = {Board()};
        // The pause menu opens in the tick that sees the human's move
        // applied, before the computer's answer can be.
        s.push_back(Do("e2e4", [] { Exec("Mission:SendMove('e2e4')"); }));
        s.push_back({"pause", 200, [] {
                         if (LuaString("#Mission.moves") != "1") return false;
                         Exec("GameMenu.Open()");
                         g_driver->mark[1] = Number("ChessHud.clock[1]");
                         return true;
                     }});
        s.push_back({"held", 200, [] {
                         if (!g_driver->After(40)) return false;
                         Reportf("PAUSED %s moves %s black's clock %s", LuaString("UiMenu.Shown()").c_str(),
                                 LuaString("#Mission.moves").c_str(),
                                 Number("ChessHud.clock[1]") == g_driver->mark[1] ? "stands" : "runs");
                         Exec("GameMenu.Resume()");
                         return true;
                     }});
        s.push_back({"the computer answers", 1200, [] {
                         if (LuaString("#Mission.moves") != "2" || LuaString("Mission:HumanMayAct()") != "true")
                             return false;
                         Reportf("ANSWERED white's clock %s", Number("ChessHud.clock[0]") < 300 ? "ran" : "stood");
                         return true;
                     }});
        s.push_back(Do("offer", [] { Exec("GameMenu.Open() Pick('Pause', 'OfferDraw')"); }));
        s.push_back({"declined", 60, [] {
                         if (!g_driver->After(5)) return false;
                         Reportf("DECLINED over %s notice '%s' menu %s", LuaString("Mission:IsOver()").c_str(),
                                 Shown(int(Number("ChessHud.LAYER.notice"))).c_str(), LuaString("UiMenu.Shown()").c_str());
                         return true;
                     }});
        // Resigning while the computer is on turn: the human gives up.
        s.push_back(Do("a new game", [] { Exec("Mission:NewGame(nil) Mission:SendMove('d2d4')"); }));
        s.push_back({"resign", 200, [] {
                         if (LuaString("#Mission.moves") != "1") return false;
                         Exec("GameMenu.Open() Pick('Pause', 'Resign') Pick('ResignAsk', 'Yes')");
                         return true;
                     }});
        s.push_back({"resigned", 300, [] {
                         if (LuaString("UiMenu.Shown()") != "GameOver") return false;
                         Reportf("RESIGNED %s", LuaString("ChessHud.endTitle .. '|' .. ChessHud.endReason").c_str());
                         return true;
                     }});
        s.push_back(Do("far ahead", [] { Exec("Mission:NewGame('k7/8/8/8/8/8/8/1QR4K w - - 0 1')"); }));
        s.push_back(Do("offer again", [] { Exec("GameMenu.Open() Pick('Pause', 'OfferDraw')"); }));
        s.push_back({"taken", 300, [] {
                         if (LuaString("UiMenu.Shown()") != "GameOver") return false;
                         Reportf("TAKEN %s", LuaString("ChessHud.endTitle .. '|' .. ChessHud.endReason").c_str());
                         return true;
                     }});
        // The end screen's Title: the title menu, without the panel and the
        // status line.
        s.push_back(Do("title", [] { Exec("Pick('GameOver', 'Title')"); }));
        s.push_back({"on the title", 3000, [] {
                         if (LuaString("GetLevelName()") != "mainmenu" || LuaString("UiMenu.Shown()") != "Title")
                             return false;
                         if (!g_driver->After(5)) return false;
                         Reportf("TITLE panel %s status %s", LuaString("UI.ChessHud.w:IsOnScreen()").c_str(),
                                 LuaString("UI.ChessStatus.w:IsOnScreen()").c_str());
                         return true;
                     }});
        return s;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"PAUSED Pause moves 1 black's clock stands", "ANSWERED white's clock ran",
                                               "DECLINED over false notice 'The computer declines the draw.' menu nil",
                                               "RESIGNED Black wins|by resignation", "TAKEN Draw|by agreement", "TITLE panel false status false", "DONE"}));
    EXPECT_NE(log.find("the computer declines the draw"), std::string::npos);
}

}  // namespace
}  // namespace vk2::game_test
