// The title's questions, tooltips, clicks and loading screen in the running
// application on the bundled data (SDL off-screen, software GL, 640 x 480),
// driven by the mouse, the keys and the virtual pad as a player would:
// - the pointer resting on a title button shows its tooltip, and the keys
//   go on moving the menu's focus while it shows;
// - a tap (press and release, no motion before them) and a move with its
//   click in the same frame each act on the button under the pointer at
//   the click; a menu opens with its short slide and stands in its place;
// - Quit asks in the message box, No on the left with the focus, Yes right
//   of it; a click on No, the pad's B and Escape keep the game; the pad's
//   right and A on Yes quit it;
// - New game loads the chess level behind the loading screen, whose bar
//   fills from 0 to the end and hides when the board shows;
// - a menu replaced by another closes with a short slide, drawn under the
//   new one: the pointer over it, a key and a click go to the new menu
//   while it closes, and it leaves the screen back in its place.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "game/loading.h"
#include "game/main_window.h"
#include "game_run.h"
#include "menu_driving.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Driver : FrameWait {
    StepRun run;
    test::VirtualPad* pad = nullptr;
};
Driver* g_driver = nullptr;

void Centre(const std::string& path, int& x, int& y)
{
    x = y = 0;
    if (Wnd* w = UiWindow(path)) WindowCentre(w, kWidth, kHeight, x, y);
}

// The pointer moved onto a title button and left there until the menu's
// focus follows it.
RunStep RestOn(const std::string& item, const std::string& focus)
{
    return {"rest on " + item, 3000, [item, focus] {
                if (g_driver->wait++ == 0) {
                    int x = 0, y = 0;
                    Centre("UI.Menu_Title_" + item, x, y);
                    PushMotion(x, y);
                }
                if (Focus() != focus) return false;
                g_driver->wait = 0;
                return true;
            }};
}

// A click at a window's centre: with `move`, its motion, press and release
// in the events of one frame; without, the press and release alone where
// no motion put the pointer. Done once the menu `expected` shows (a
// single click waits out the double click's time); the report names the
// menu shown then, or the one still shown at the time-out.
RunStep ClickOn(const std::string& name, const std::string& path, bool move, const std::string& expected)
{
    return {name, 3000, [name, path, move, expected] {
                if (g_driver->wait++ == 0) {
                    int x = 0, y = 0;
                    Centre(path, x, y);
                    if (move) PushMotion(x, y);
                    PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
                    PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
                }
                if (Shown() != expected && g_driver->wait < 2900) return false;
                g_driver->wait = 0;
                Reportf("%s %s", name.c_str(), Shown().c_str());
                return true;
            }};
}

// A key, then the menu `expected` on screen.
RunStep KeyUntil(const std::string& name, int vk, const std::string& expected)
{
    return {name, 3000, [vk, expected] {
                if (g_driver->wait++ == 0) Key(vk);
                if (Shown() != expected) return false;
                g_driver->wait = 0;
                return true;
            }};
}

RunStep PadUntil(const std::string& name, int button, const std::string& expected)
{
    return {name, 3000, [name, button, expected] {
                const int at = g_driver->wait++;
                if (at == 0) g_driver->pad->Button(button, true);
                if (at == 4) g_driver->pad->Button(button, false);
                if (at < 5 || (Shown() != expected && at < 2900)) return false;
                g_driver->wait = 0;
                Reportf("%s %s focus %s", name.c_str(), Shown().c_str(), Focus().c_str());
                return true;
            }};
}

std::string BoxText(const char* what)
{
    return LuaString("UI.Menu_QuitAsk and UI.Menu_QuitAsk.w and UI.Menu_QuitAsk.w:Get" + std::string(what) +
                     "():ToMultiByte()");
}

std::vector<RunStep> Steps()
{
    const char* ui = "SystemGetGlobalObject('UiManager')";
    std::vector<RunStep> s = {
        {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
        RestOn("NewGame", "1"),
        // The tooltip shows after its delay while the pointer rests.
        {"tooltip", 3000, [ui] {
             if (LuaString(std::string(ui) + ":IsWindowOnScreen(1)") != "true") return false;
             std::string text;
             Wnd* tip = g_uiManager->GetWindow(1);
             for (const char16_t* c = tip && tip->GetText(1) ? tip->GetText(1) : u""; *c; ++c) text += char(*c);
             Reportf("TOOLTIP %s", text.c_str());
             return true;
         }},
        // The keys still move the focus while the tooltip shows.
        {"down under the tooltip", 3000, [] {
             if (g_driver->wait++ == 0) Key(40);
             if (Focus() != "2" && g_driver->wait < 2900) return false;
             g_driver->wait = 0;
             Reportf("DOWN focus %s tooltip %s", Focus().c_str(),
                     LuaString("SystemGetGlobalObject('UiManager'):IsWindowOnScreen(1)").c_str());
             return true;
         }},
        RestOn("Options", "3"),
        ClickOn("TAP", "UI.Menu_Title_Options", false, "Options"),
        KeyUntil("back", 27, "Title"),
        // The title opened again with its slide, and stands in its place.
        {"opened", 3000, [] {
             const std::string w = "UI.Menu_Title.w";
             if (LuaString(w + ":GetNumPlayingAnimations()") != "0") return false;
             Reportf("OPENED slides %s in place %s", LuaString("UiMenu.menus.Title.opened >= 2").c_str(),
                     LuaString(w + ":GetTop() == UiMenu.menus.Title.top and " + w + ":GetTop() > 0").c_str());
             return true;
         }},
        RestOn("LoadGame", "2"),
        ClickOn("MOVE AND CLICK", "UI.Menu_Title_Options", true, "Options"),
        KeyUntil("back again", 27, "Title"),
        // Quit by a click: the question in the message box, No first.
        RestOn("Quit", "6"),
        ClickOn("QUIT", "UI.Menu_Title_Quit", true, "QuitAsk"),
        Do("the box", [] {
            Wnd* no = UiWindow("UI.Menu_QuitAsk_No");
            Wnd* yes = UiWindow("UI.Menu_QuitAsk_Yes");
            Wnd* box = UiWindow("UI.Menu_QuitAsk");
            Reportf("BOX %s '%s' %s|%s focus %s no left of yes %s keys on no %s", box ? box->GetClass()->name : "none",
                    BoxText("Caption").c_str(), LuaString("UI.Menu_QuitAsk_No.w:GetText(1, 0):ToMultiByte()").c_str(),
                    LuaString("UI.Menu_QuitAsk_Yes.w:GetText(1, 0):ToMultiByte()").c_str(), Focus().c_str(),
                    no && yes && no->GetRect().x < yes->GetRect().x ? "yes" : "no",
                    no && g_uiManager->FocusWnd() == no->GetUiHandle() ? "yes" : "no");
        }),
        ClickOn("NO", "UI.Menu_QuitAsk_No", true, "Title"),
        // Escape asks; Escape again keeps the game.
        KeyUntil("escape asks", 27, "QuitAsk"),
        KeyUntil("escape keeps", 27, "Title"),
        Do("kept", [] { Reportf("ESCAPE %s", Shown().c_str()); }),
        // The pad: B asks, B keeps; New game then.
        PadUntil("PAD B", SDL_CONTROLLER_BUTTON_B, "QuitAsk"),
        PadUntil("PAD RIGHT", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "QuitAsk"),
        PadUntil("PAD B AGAIN", SDL_CONTROLLER_BUTTON_B, "Title"),
        // New game, Start: the level loads behind the loading screen.
        RestOn("NewGame", "1"),
        ClickOn("NEW", "UI.Menu_Title_NewGame", true, "NewGame"),
        Do("start", [] { LuaString("(function() TitleMenu.StartGame() return 1 end)()"); }),
        {"the board", 3000, [] {
             if (LuaString("GetLevelName()") != "chess" || LuaString("Mission and Mission.pos ~= nil") != "true")
                 return false;
             Reportf("LOADING calls %s first %s highest %s last %s shown %s on screen %s progress %.2f",
                     LuaString("LoadingScreen.calls >= 3").c_str(), LuaString("LoadingScreen.first").c_str(),
                     LuaString("LoadingScreen.highest").c_str(), LuaString("LoadingScreen.progress").c_str(),
                     LuaString("LoadingScreen.shown").c_str(),
                     LuaString("SystemGetGlobalObject('UiManager'):IsWindowOnScreen(UI.LoadingPanel.w:GetUiHandle())")
                         .c_str(),
                     LoadingProgress());
             Reportf("BAR rose %s while on screen %s filled at the end %s", LuaString("LoadingScreen.rose").c_str(),
                     LuaString("LoadingScreen.barOnScreen").c_str(), LuaString("LoadingScreen.filled > 0.9").c_str());
             return true;
         }},
    };
    return s;
}

class MenuQuestionsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
    }
};

TEST_F(MenuQuestionsRun, TooltipsClicksQuestionsAndTheLoadingBar)
{
    const std::string outPath = (root / "steps.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = Steps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{
                  "TOOLTIP Set up and start a new game of chess.",
                  "DOWN focus 2 tooltip true",
                  "TAP Options",
                  "OPENED slides true in place true",
                  "MOVE AND CLICK Options",
                  "QUIT QuitAsk",
                  "BOX MsgBoxWnd 'Quit the game?' No|Yes focus 1 no left of yes yes keys on no yes",
                  "NO Title",
                  "ESCAPE Title",
                  "PAD B QuitAsk focus 1",
                  "PAD RIGHT QuitAsk focus 2",
                  "PAD B AGAIN Title focus 1",
                  "NEW NewGame",
                  "LOADING calls true first 0 highest 1 last 1 shown false on screen false progress 1.00",
                  "BAR rose true while on screen true filled at the end true",
                  "DONE",
              }))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Game: no saved game to load"), 0) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 600);
}

// What the menus do while one closes, logged by the scripts: the keys each
// menu takes, the focus each gets and the item chosen, with whether the
// Options window was still closing then.
const char* kCloseLog = R"(
CloseLog = {}
local function closing()
    local w = UI.Menu_Options and UI.Menu_Options.w
    return tostring(w ~= nil and w:IsInDelayedUnlinkState())
end
local function watched(menu) return menu and (menu.name == 'Title' or menu.name == 'Options') end
local key, focus, choose = UiMenu.Key, UiMenu.Focus, UiMenu.Choose
function UiMenu.Key(menu, k)
    local taken = key(menu, k)
    if watched(menu) then
        CloseLog[#CloseLog + 1] = 'key ' .. menu.name .. ' ' .. k .. ' ' .. tostring(taken) .. ' options closing ' .. closing()
    end
    return taken
end
function UiMenu.Focus(menu, index)
    focus(menu, index)
    if watched(menu) then
        CloseLog[#CloseLog + 1] = 'focus ' .. menu.name .. ' ' .. tostring(menu.focus) .. ' options closing ' .. closing()
    end
end
function UiMenu.Choose(menu, index, sounded)
    if watched(menu) then CloseLog[#CloseLog + 1] = 'choose ' .. menu.name .. ' ' .. index end
    return choose(menu, index, sounded)
end
)";

// A point of the interface's 1024 x 768 layout in the window's pixels.
void LayoutPoint(float lx, float ly, int& x, int& y)
{
    x = int(lx * kWidth / 1024.0f);
    y = int(ly * kHeight / 768.0f);
}

UiRect LayoutRect(const std::string& path)
{
    Wnd* w = UiWindow(path);
    return w ? w->ToScreen({0, 0, w->GetRect().w, w->GetRect().h}) : UiRect{};
}

// Options is left by Escape for the title, and in the same frame's events
// the pointer moves over an Options button outside the title, Down moves
// the title's focus and a click lands on the title's New game: all while
// Options closes under the title. The points hold for every place of the
// two slides (Options down by up to its slide, the title from above).
TEST_F(MenuQuestionsRun, AClosingMenuSlidesOutUnderTheNextOneAndTakesNoInput)
{
    const std::string outPath = (root / "close.txt").string();
    const auto onScreen = [](const std::string& path) {
        return LuaString(path + ".w ~= nil and " + path + ".w:IsOnScreen()");
    };
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = {
                {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
                {"to the options", 3000, [] {
                     if (g_driver->wait++ == 0) {
                         Key(40);
                         Key(40);
                         Key(13);
                     }
                     if (Shown() != "Options") return false;
                     g_driver->wait = 0;
                     return true;
                 }},
                // The title slid out and left; Options stands in its place.
                {"title gone", 3000, [onScreen] {
                     if (onScreen("UI.Menu_Title") != "false" ||
                         LuaString("UI.Menu_Options.w:GetNumPlayingAnimations()") != "0")
                         return false;
                     Reportf("OPTIONS title closed %s on screen %s in place %s", LuaString("UiMenu.menus.Title.closed").c_str(),
                             onScreen("UI.Menu_Title").c_str(),
                             LuaString("UI.Menu_Title.w:GetTop() == UiMenu.menus.Title.top").c_str());
                     return true;
                 }},
                Do("the log", [] { g_scriptServer.ExecString(kCloseLog, "close_log"); }),
                Do("escape, pointer, down and click", [] {
                    const UiRect sound = LayoutRect("UI.Menu_Options_Sound");
                    const UiRect title = LayoutRect("UI.Menu_Title");
                    const UiRect newGame = LayoutRect("UI.Menu_Title_NewGame");
                    int px = 0, py = 0, qx = 0, qy = 0;
                    LayoutPoint((sound.x + title.x) / 2, sound.y + sound.h * 0.6f, px, py);
                    LayoutPoint(newGame.x + newGame.w / 2, newGame.y + newGame.h * 0.4f, qx, qy);
                    Reportf("POINTS outside the title %s over new game %s",
                            sound.x < title.x - 8 ? "yes" : "no", newGame.w > 0 ? "yes" : "no");
                    Key(27);
                    PushMotion(px, py);
                    Key(40);
                    PushMotion(qx, qy);
                    PushMouseButton(qx, qy, SDL_BUTTON_LEFT, true);
                    PushMouseButton(qx, qy, SDL_BUTTON_LEFT, false);
                }),
                // Options leaves the screen back in its place; the click
                // then shows New game.
                {"options gone", 3000, [onScreen] {
                     if (onScreen("UI.Menu_Options") != "false") return false;
                     Reportf("OPTIONS GONE closed %s in place %s", LuaString("UiMenu.menus.Options.closed").c_str(),
                             LuaString("UI.Menu_Options.w:GetTop() == UiMenu.menus.Options.top").c_str());
                     return true;
                 }},
                {"new game", 3000, [] {
                     if (Shown() != "NewGame") return false;
                     const int n = std::atoi(LuaString("#CloseLog").c_str());
                     for (int i = 1; i <= n; ++i) Reportf("%s", LuaString("CloseLog[" + std::to_string(i) + "]").c_str());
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
              (std::vector<std::string>{
                  "OPTIONS title closed 1 on screen false in place true",
                  "POINTS outside the title yes over new game yes",
                  "OPTIONS GONE closed 1 in place true",
                  // Escape: Options takes it and shows the title, then closes.
                  "focus Title 1 options closing true",
                  "key Options 27 true options closing true",
                  // The pointer over Options while it closes focuses nothing;
                  // Down and the pointer's move act on the title.
                  "focus Title 2 options closing true",
                  "key Title 40 true options closing true",
                  "focus Title 1 options closing true",
                  "choose Title 1",
                  "DONE",
              }))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 600);
}

// Enter on Yes of the question quits: the pad's right, then A.
TEST_F(MenuQuestionsRun, YesOfTheQuitQuestionByThePadEndsTheGame)
{
    const std::string outPath = (root / "quit.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = {
                {"title", 3000, [] { return Shown() == "Title"; }},
                PadUntil("PAD B", SDL_CONTROLLER_BUTTON_B, "QuitAsk"),
                PadUntil("PAD RIGHT", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "QuitAsk"),
                {"yes", 3000, [] {
                     if (g_driver->wait == 0) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_A, true);
                     if (g_driver->wait == 4) g_driver->pad->Button(SDL_CONTROLLER_BUTTON_A, false);
                     ++g_driver->wait;
                     return false;
                 }},
            };
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)), (std::vector<std::string>{"PAD B QuitAsk focus 1", "PAD RIGHT QuitAsk focus 2"}))
        << ReadFile(outPath);
    EXPECT_TRUE(fs::exists(UserFolder() / "user_config.cfg"));
}

}  // namespace
}  // namespace vk2::game_test
