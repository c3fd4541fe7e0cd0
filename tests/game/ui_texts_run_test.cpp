// The shown texts through the string tables in the running application on
// the bundled data (SDL off-screen, software GL, 640 x 480): in German the
// status line names the side to move, check and the result in German and
// the end screen shows the German table's texts, while the log keeps its
// English lines. A menu the start-up list leaves out is made when it is
// first shown; a definition that cannot be made is logged once and the
// other menus go on working. A missing texture and a missing interface
// script are logged once by name and the title menu still works.
#include <cstdio>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

int g_wait = 0;

void Exec(const std::string& code)
{
    if (!g_scriptServer.ExecString(code.c_str(), "ui_texts_run_test"))
        Reportf("FAIL script: %s", g_scriptServer.GetLastError());
}

RunStep Do(const std::string& name, std::function<void()> fn)
{
    return {name, 1, [fn] {
                fn();
                return true;
            }};
}

// Waits `frames` ticks, then reports.
RunStep After(const std::string& name, int frames, std::function<void()> report)
{
    return {name, frames + 10, [frames, report] {
                if (++g_wait < frames) return false;
                g_wait = 0;
                report();
                return true;
            }};
}

RunStep Board()
{
    return {"the board", 3000, [] {
                return LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") == "true" &&
                       LuaString("UI.ChessStatus and UI.ChessStatus.w ~= nil") == "true";
            }};
}

RunStep Title()
{
    return {"the title", 3000, [] { return LuaString("UiMenu.Shown()") == "Title"; }};
}

// The side on turn plays `move`; done when the game has it.
RunStep Play(const std::string& move)
{
    return {"play " + move, 600, [move] {
                if (g_wait == 0) {
                    if (LuaString("Mission:HumanMayAct()") != "true") return false;
                    Exec("Mission:SendMove('" + move + "')");
                    g_wait = 1;
                    return false;
                }
                if (LuaString("Mission.moves[#Mission.moves]") != move) return false;
                g_wait = 0;
                return true;
            }};
}

// The status line as drawn (its text layer), after a few frames.
RunStep Status(const std::string& name)
{
    return After("status: " + name, 5, [name] {
        Reportf("STATUS %s: %s", name.c_str(),
                LuaString("(function() local t = UI.ChessStatus.w:GetText(1, 0) "
                          "return t and t:ToMultiByte() or '' end)()")
                    .c_str());
    });
}

// The text of `key` in a string table file (the bytes as they stand).
std::string TableText(const fs::path& file, const std::string& key)
{
    const std::string head = "\"" + key + "\" \"";
    for (const std::string& line : Lines(ReadFile(file)))
        if (line.rfind(head, 0) == 0) return line.substr(head.size(), line.rfind('"') - head.size());
    return "";
}

class UiTextsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        WriteFile(root / "data" / "config.cfg",
                  ReadFile(root / "data" / "config.cfg") + "\nset net_debugServerPort 0\n");
    }

    std::vector<std::string> RunSteps(const std::string& commands, std::vector<RunStep> steps)
    {
        const std::string outPath = (root / "steps.txt").string();
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\"" + (commands.empty() ? "" : " -concmd \"" + commands + "\""),
            StartSteps(outPath, steps), 240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        log = ReadFile(UserFolder() / "game.log");
        return Lines(ReadFile(outPath));
    }

    // The log's lines holding `text`.
    int LogLines(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : Lines(log))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    std::string log;
};

TEST_F(UiTextsRun, GermanStatusAndEndScreen)
{
    WriteFile(root / "data" / "config.cfg",
              ReadFile(root / "data" / "config.cfg") + "\nseta cl_lastLanguage \"GERMAN\"\n");
    std::vector<RunStep> steps = {
        Board(),
        Do("plain captures", [] { Exec("Mission.captureMode = 'none'"); }),
        Do("language", [] { Reportf("LANGUAGE %s", LuaString("GetLanguage()").c_str()); }),
        Status("start"),
        Play("f2f3"),
        Status("black"),
        Do("check", [] { Exec("Mission:NewGame('4k3/8/8/8/8/8/8/4K2R w K - 0 1')"); }),
        Play("h1h8"),
        Status("check"),
        Do("fool's mate", [] { Exec("Mission:NewGame(nil)"); }),
        Play("f2f3"),
        Play("e7e5"),
        Play("g2g4"),
        Play("d8h4"),
        {"the end screen", 300, [] {
             if (LuaString("UiMenu.Shown()") != "GameOver") return false;
             Reportf("END %s", LuaString("UI.Menu_GameOver.w:GetText(1, 0):ToMultiByte() .. '|' .. "
                                         "UI.Menu_GameOver.w:GetText(2, 0):ToMultiByte()")
                                   .c_str());
             return true;
         }},
        Status("mate"),
    };
    const std::vector<std::string> lines = RunSteps("wait 1; scriptRun 'ChessNewGame = { opponent = [[human]] }'; map levels/work/chess", steps);

    // The end screen's lines: the German table's texts, or the English ones
    // for a key German still lacks.
    const fs::path german = BundledData() / "ui" / "german" / "Strings.txt";
    const fs::path english = BundledData() / "ui" / "english" / "Strings.txt";
    auto text = [&](const std::string& key) {
        const std::string t = TableText(german, key);
        return t.empty() ? TableText(english, key) : t;
    };
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "LANGUAGE GERMAN",
                         "STATUS start: Wei\xdf am Zug",
                         "STATUS black: Schwarz am Zug",
                         "STATUS check: Schwarz am Zug    Schach",
                         "END " + text("Hud_BlackWins") + "|" + text("Hud_ByCheckmate"),
                         "STATUS mate: Schachmatt: Schwarz gewinnt    N: neues Spiel",
                         "DONE",
                     }));
    EXPECT_EQ(LogLines("Chess: Checkmate: black wins"), 1) << log;
    EXPECT_EQ(LogLines("[ERROR]"), 0) << log;
}

TEST_F(UiTextsRun, MenuMadeOnFirstUse)
{
    // The credits are left out of the start-up list.
    const fs::path objects = root / "data" / "ui" / "Objects.txt";
    std::string kept;
    for (const std::string& line : Lines(ReadFile(objects)))
        if (line != "\"UI.Menu_Credits\"") kept += line + "\n";
    ASSERT_NE(kept.size() + 1, ReadFile(objects).size());
    WriteFile(objects, kept);

    std::vector<RunStep> steps = {
        Title(),
        Do("before", [] { Reportf("BEFORE %s", LuaString("UI.Menu_Credits.w == nil").c_str()); }),
        Do("show", [] {
            const std::string shown = LuaString("UiMenu.Show('Credits')");
            Reportf("SHOW %s %s", shown.c_str(), LuaString("UiMenu.Shown()").c_str());
        }),
        After("drawn", 5, [] {
            const std::string onScreen = LuaString("UI.Menu_Credits.w:IsOnScreen()");
            const std::string title = LuaString("UI.Menu_Credits.w:GetText(1, 0):ToMultiByte()");
            const std::string back = LuaString("UI.Menu_Credits_Back.w:GetText(1, 0):ToMultiByte()");
            const std::string escape = LuaString("UiMenu.Key(UiMenu.current, 27) and tostring(UiMenu.Shown())");
            Reportf("CREDITS on screen %s title '%s' back '%s' keys %s", onScreen.c_str(), title.c_str(),
                    back.c_str(), escape.c_str());
        }),
        // A definition of a class no one knows cannot be made: shown twice,
        // it is logged once and the title still works.
        Do("broken", [] {
            Exec("UiMenu.Define('Broken', { title = '^Menu_Title', rect = Quat(0, 0, 400, 300), items = {} }) "
                 "UI.Menu_Broken.def.className = 'NoSuchWindowClass'");
            const std::string first = LuaString("UiMenu.Show('Broken')");
            const std::string second = LuaString("UiMenu.Show('Broken')");
            const std::string title = LuaString("UiMenu.Show('Title')");
            Reportf("BROKEN %s %s then title %s", first.c_str(), second.c_str(), title.c_str());
        }),
    };
    EXPECT_EQ(RunSteps("", steps),
              (std::vector<std::string>{"BEFORE true", "SHOW true Credits",
                                        "CREDITS on screen true title 'Credits' back 'Back' keys Title",
                                        "BROKEN false false then title true", "DONE"}));
    EXPECT_EQ(LogLines("can not be made"), 1) << log;
    EXPECT_EQ(LogLines("'UI.Menu_Broken' can not be made"), 1) << log;
}

TEST_F(UiTextsRun, MissingFilesLoggedOnce)
{
    fs::remove(root / "data" / "ui" / "panel" / "panel_edge.dds");
    fs::remove(root / "data" / "ui" / "scripts" / "HelpScreen.lua");
    std::vector<RunStep> steps = {
        Title(),
        After("drawn", 30, [] {
            Reportf("TITLE on screen %s new game '%s'", LuaString("UI.Menu_Title.w:IsOnScreen()").c_str(),
                    LuaString("UI.Menu_Title_NewGame.w:GetText(1, 0):ToMultiByte()").c_str());
        }),
        Do("new game", [] {
            Exec("UiMenu.Key(UiMenu.current, 13)");
            Reportf("NEXT %s", LuaString("UiMenu.Shown()").c_str());
        }),
        After("drawn again", 30, [] { Reportf("BACK %s", LuaString("UiMenu.Key(UiMenu.current, 27) and UiMenu.Shown()").c_str()); }),
    };
    EXPECT_EQ(RunSteps("", steps), (std::vector<std::string>{"TITLE on screen true new game 'New game'",
                                                              "NEXT NewGame", "BACK Title", "DONE"}));
    // The texture's file once, and once the frame that names it (for all
    // its eight parts); the script once (by the name the file server gives).
    EXPECT_EQ(LogLines("panel_edge.dds"), 1) << log;
    EXPECT_EQ(LogLines("names no texture 'panel_edge'"), 1) << log;
    EXPECT_EQ(LogLines("helpscreen.lua"), 1) << log;
}

}  // namespace
}  // namespace vk2::game_test
