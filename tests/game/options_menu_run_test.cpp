// The Options menu in the running application on the bundled data (SDL
// off-screen, software GL, 640 x 480), driven by the keyboard from the
// title: a larger window, a lower master volume and a new key for the top
// view take effect at once, are there again after a restart on the same
// user folder, and are gone after -resetcfg. Switching to German changes
// the menu's texts at once (and stays for the next start); a key the German
// table lacks shows its English text, one no table has shows its fallback,
// never an empty button. A damaged user configuration starts with the
// defaults and one logged line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kDown = 40, kRight = 39, kLeft = 37, kEnter = 13, kEscape = 27, kKeyV = 86;

// The ticks of the current step's keys.
FrameWait g_wait;

// The settings the options change, as one line.
std::string Settings()
{
    return LuaString("GetCvarValue('r_width') .. 'x' .. GetCvarValue('r_height') .. ' volume ' .. "
                     "string.format('%.2f', GetCvarValue('s_masterVolume')) .. ' top ' .. "
                     "OptionsMenu.KeysText(OptionsMenu.ACTIONS[7]) .. ' t ' .. "
                     "(function() local n = 0 for _ in pairs(GetCommandsByKeys('t', 64)) do n = n + 1 end "
                     "return n end)()");
}

RunStep TitleStep()
{
    return {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }};
}

// A step that reports a line once its keys were pressed.
RunStep KeysStep(const char* name, std::vector<int> keys, std::function<void()> report)
{
    return {name, 200, [keys, report] {
                if (!g_wait.Keys(keys, 5, 11)) return false;
                report();
                return true;
            }};
}

// The text a menu button shows (its label layer).
std::string ButtonText(const std::string& path)
{
    return LuaString("UI." + path + ".w:GetText(1, 0):ToMultiByte()");
}

std::vector<RunStep> ChangeSteps()
{
    return {
        TitleStep(),
        KeysStep("to the options", {kDown, kDown, kEnter},
                 [] { Reportf("OPEN %s focus %s", Shown().c_str(), LuaString("UiMenu.current.focus").c_str()); }),
        KeysStep("display", {kEnter},
                 [] {
                     Reportf("DISPLAY %s size %s", Shown().c_str(),
                             LuaString("UiMenu.Value('OptionsDisplay', 'WindowSize')").c_str());
                 }),
        KeysStep("a larger window", {kRight},
                 [] {
                     int w = 0, h = 0;
                     GetMainWindow()->Native()->GetClientSize(&w, &h);
                     Reportf("SIZE %s menu %s window %dx%d", Settings().substr(0, Settings().find(' ')).c_str(),
                             LuaString("UiMenu.Value('OptionsDisplay', 'WindowSize')").c_str(), w, h);
                 }),
        KeysStep("sound", {kEscape, kDown, kEnter}, [] { Reportf("SOUND %s", Shown().c_str()); }),
        KeysStep("quieter", {kLeft, kLeft},
                 [] { Reportf("VOLUME %s", LuaString("string.format('%.2f', GetCvarValue('s_masterVolume'))").c_str()); }),
        KeysStep("controls", {kEscape, kDown, kDown, kEnter}, [] { Reportf("CONTROLS %s", Shown().c_str()); }),
        KeysStep("the top view's key", {kDown, kDown, kDown, kDown, kDown, kDown, kEnter},
                 [] { Reportf("WAITING %s", LuaString("OptionsMenu.KeysText(OptionsMenu.ACTIONS[7])").c_str()); }),
        KeysStep("press V", {kKeyV}, [] { Reportf("CHANGED %s", Settings().c_str()); }),
    };
}

std::vector<RunStep> ReportSteps(const char* what)
{
    return {TitleStep(), {"report", 1, [what] {
                              Reportf("%s %s", what, Settings().c_str());
                              return true;
                          }}};
}

class OptionsMenuRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }

    // One run of the steps; the lines they reported.
    std::vector<std::string> RunSteps(std::vector<RunStep> steps, const std::string& extra = "")
    {
        const std::string outPath = (root / "steps.txt").string();
        ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + extra, StartSteps(outPath, steps), 240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        return Lines(ReadFile(outPath));
    }
};

TEST_F(OptionsMenuRun, WindowSizeVolumeAndKeyApplyAtOnceSurviveARestartAndResetcfgClearsThem)
{
    EXPECT_EQ(RunSteps(ChangeSteps()),
              (std::vector<std::string>{"OPEN Options focus 1", "DISPLAY OptionsDisplay size 640x480",
                                        "SIZE 800x600 menu 800x600 window 800x600", "SOUND OptionsSound", "VOLUME 0.50",
                                        "CONTROLS OptionsControls", "WAITING Press a key...",
                                        "CHANGED 800x600 volume 0.50 top V t 0", "DONE"}));
    const std::string config = ReadFile(UserFolder() / "user_config.cfg");
    EXPECT_NE(config.find("seta r_width \"800\""), std::string::npos) << config;
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;

    EXPECT_NE(config.find("alias opt_keys \"bind t '' 64; bind v '+camShowTop2d 0' 64\""), std::string::npos)
        << config;

    // The next start: the bundled bindings run again, the chosen key stays;
    // a key chosen then for another action keeps both for the start after.
    std::vector<RunStep> kept = ReportSteps("KEPT");
    kept.push_back({"the weaker key", 1, [] {
                        g_scriptServer.ExecString("OptionsMenu.capturing = OptionsMenu.ACTIONS[8] "
                                                  "OptionsMenu.Captured(87)",
                                                  "options_menu_run_test");
                        return true;
                    }});
    EXPECT_EQ(RunSteps(kept), (std::vector<std::string>{"KEPT 800x600 volume 0.50 top V t 0", "DONE"}));
    EXPECT_EQ(RunSteps({TitleStep(), {"both", 1, [] {
                                          Reportf("BOTH %s %s", LuaString("OptionsMenu.KeysText(OptionsMenu.ACTIONS[7])").c_str(),
                                                  LuaString("OptionsMenu.KeysText(OptionsMenu.ACTIONS[8])").c_str());
                                          return true;
                                      }}}),
              (std::vector<std::string>{"BOTH V W", "DONE"}));

    // The volumes are kept in the player profile too: -resetprlf clears those.
    for (const char* option : {"-resetcfg", "-resetprlf"}) {
        ChildResult reset = Run(std::string("-multiCopies ") + option + " -ds \"" + Sources() + "\"");
        EXPECT_EQ(reset.exitCode, 0) << OutputTail(reset);
    }
    EXPECT_FALSE(fs::exists(UserFolder() / "user_config.cfg"));
    EXPECT_EQ(RunSteps(ReportSteps("RESET")),
              (std::vector<std::string>{"RESET 640x480 volume 0.75 top T t 1", "DONE"}));
}

TEST_F(OptionsMenuRun, GermanChangesTheTextsAtOnceAndAMissingStringShowsItsFallback)
{
    // Fixture tables: German without "Menu_Credits" (English shows), no
    // table with "Menu_Quit" (the fallback shows).
    const fs::path german = root / "data" / "ui" / "german" / "Strings.txt";
    const fs::path english = root / "data" / "ui" / "english" / "Strings.txt";
    auto drop = [](const fs::path& file, const std::string& key) {
        std::string kept;
        for (const std::string& line : Lines(ReadFile(file)))
            if (line.rfind("\"" + key + "\"", 0) != 0) kept += line + "\n";
        WriteFile(file, kept);
    };
    drop(german, "Menu_Credits");
    drop(german, "Menu_Quit");
    drop(english, "Menu_Quit");
    // The German list's English fallback, joined as the build joins it (this
    // folder is mounted before the generated one).
    WriteFile(root / "data" / "ui" / "german" / "EnglishTexts.txt",
              ReadFile(english) + ReadFile(root / "data" / "ui" / "english" / "OptionsStrings.txt"));

    std::vector<RunStep> steps = {
        TitleStep(),
        KeysStep("to the options", {kDown, kDown, kEnter},
                 [] { Reportf("ENGLISH %s / %s", ButtonText("Menu_Options_Back").c_str(), ButtonText("Menu_Title_NewGame").c_str()); }),
        KeysStep("german", {kDown, kDown, kDown, kRight},
                 [] {
                     Wnd* options = UiWindow("UI.Menu_Options");
                     Reportf("%s %s %s / %s / %s / %s / %s", LuaString("GetLanguage()").c_str(), Shown().c_str(),
                             options && options->IsOnScreen() ? "on screen" : "off screen",
                             ButtonText("Menu_Options_Back").c_str(), ButtonText("Menu_Title_NewGame").c_str(),
                             LuaString("UiMenu.Text('^Options_Language')").c_str(),
                             LuaString("UiMenu.Value('Options', 'Language')").c_str());
                 }),
        KeysStep("back to the title", {kEscape},
                 [] {
                     Wnd* title = UiWindow("UI.Menu_Title");
                     Reportf("TITLE %s %s / %s / %s", title && title->IsOnScreen() ? "on screen" : "off screen",
                             ButtonText("Menu_Title_Credits").c_str(),
                             ButtonText("Menu_Title_Quit").c_str(), LuaString("UiMenu.Text('^Menu_Quit')").c_str());
                 }),
    };
    EXPECT_EQ(RunSteps(steps),
              (std::vector<std::string>{"ENGLISH Back / New game",
                                        "GERMAN Options on screen / Zur\xfc" "ck / Neues Spiel / Sprache / GERMAN",
                                        "TITLE on screen Credits / ^Menu_Quit / Menu_Quit_MISSING", "DONE"}));
    // The language is kept for the next start, where the key German lacks
    // shows its English text.
    EXPECT_EQ(RunSteps({TitleStep(), {"language", 1, [] {
                                          Reportf("%s %s / %s", LuaString("GetLanguage()").c_str(),
                                                  ButtonText("Menu_Title_NewGame").c_str(),
                                                  ButtonText("Menu_Title_Credits").c_str());
                                          return true;
                                      }}}),
              (std::vector<std::string>{"GERMAN Neues Spiel / Credits", "DONE"}));
}

TEST_F(OptionsMenuRun, ADamagedUserConfigurationStartsWithTheDefaultsAndOneLoggedLine)
{
    const std::string damaged = "seta s_masterVolume \"0.2\"\r\nseta r_width \"800\r\n";
    WriteFile(UserFolder() / "user_config.cfg", damaged);
    EXPECT_EQ(RunSteps(ReportSteps("DEFAULTS")),
              (std::vector<std::string>{"DEFAULTS 640x480 volume 0.75 top T t 1", "DONE"}));
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 1) << log;
    EXPECT_EQ(Count(log, "is damaged (line 2: a quote (\") is never closed); the default settings are used"), 1)
        << log;
    EXPECT_EQ(ReadFile(UserFolder() / "user_config.cfg.bad"), damaged);
    // The exit wrote the defaults over it: the next start is clean.
    EXPECT_NE(ReadFile(UserFolder() / "user_config.cfg").find("seta s_masterVolume \".75\""), std::string::npos);
}

}  // namespace
}  // namespace vk2::game_test
