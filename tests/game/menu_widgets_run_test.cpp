// The Options menus' widgets in the running application on the bundled data
// (SDL off-screen, software GL, 640 x 480), driven from the title as a
// player would: a click on the vertical sync item ticks its check box and
// sets r_vsync; a click on the brightness slider's track, the wheel over it,
// the pad's right and the keyboard's left each move it one step and set
// r_brightness; Enter on the window size opens its drop-down list, whose
// Down and Enter choose the next size (the window takes it), and a click on
// the list's drop button and one of its rows choose again; the pad's A
// opens the language's list and B closes it without a change. The run logs
// no ERROR. Load game lists every save (nine here) in a list that scrolls
// to the marked one, with the marked save's details beside it; keys, the
// pad and a click on a row move the mark. Save game's edit box offers the
// next free name; typed text names the save (cleaned to a folder name) and
// a listed save's name asks before overwriting it.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/lists/combo_box.h"
#include "ui/widgets/lists/string_list.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kDown = 40, kUp = 38, kLeft = 37, kEnter = 13;

struct Driver : FrameWait {
    StepRun run;
    test::VirtualPad* pad = nullptr;
};
Driver* g_driver = nullptr;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The colour drawn at the centre of a window (0xRRGGBB); with
// VK2_WIDGET_SHOTS set, the frame is written there too (a PPM to look at).
std::string ColourAt(const char* path)
{
    Wnd* w = UiWindow(path);
    if (!w) return "none";
    int x = 0, y = 0;
    WindowCentre(w, kWidth, kHeight, x, y);
    if (const char* shots = std::getenv("VK2_WIDGET_SHOTS")) {
        if (FILE* f = std::fopen((std::string(shots) + "/" + path + ".ppm").c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
            for (uint32_t p : g_capture.pixels) {
                const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    char s[16];
    std::snprintf(s, sizeof s, "%06x", g_capture.At(x, y));
    return s;
}

// A step that reads a frame back, then reports.
RunStep Look(const char* name, std::function<void()> report)
{
    return {name, 600, [report] {
                if (!g_capture.Taken()) return false;
                report();
                return true;
            }};
}

// A click at the centre of a window, in the window's pixels now: the
// pointer moves there first, the button goes down and up a few ticks later
// (once the interface has seen the pointer over the window).
int g_clickX = 0, g_clickY = 0, g_clickIn = -1;
void ClickOn(Wnd* w)
{
    if (!w) return;
    int cw = kWidth, ch = kHeight;
    GetMainWindow()->Native()->GetClientSize(&cw, &ch);
    WindowCentre(w, cw, ch, g_clickX, g_clickY);
    PushMotion(g_clickX, g_clickY);
    g_clickIn = 4;
}

void ClickTick()
{
    if (g_clickIn < 0 || g_clickIn-- > 0) return;
    PushMouseButton(g_clickX, g_clickY, SDL_BUTTON_LEFT, true);
    PushMouseButton(g_clickX, g_clickY, SDL_BUTTON_LEFT, false);
}

void WheelOver(Wnd* w, int notches)
{
    int x = 0, y = 0;
    WindowCentre(w, kWidth, kHeight, x, y);
    PushMotion(x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = GetMainWindow()->Native()->Id();
    e.wheel.y = notches;
    SDL_PushEvent(&e);
}

std::string Brightness()
{
    return LuaString("string.format('%.1f', GetCvarValue('r_brightness')) .. ' at ' .. "
                     "math.floor(UI.Menu_OptionsDisplay_Brightness_Slider.w:GetPos() + 0.5) .. ' ' .. "
                     "UiMenu.Value('OptionsDisplay', 'Brightness')");
}

std::string Combo(const char* path)
{
    auto* c = UiWindow<ComboBox>(std::string("UI.") + path);
    std::string text;
    const char16_t* t = c && c->Demo() ? c->Demo()->GetText(-1) : nullptr;
    for (; t && *t; ++t) text += char(*t);
    return text + (c && c->IsOpen() ? " open" : " closed");
}

// A step: `act` once at its first tick, the report `settle` ticks later,
// or, with `done`, once it holds (a single click on a menu item acts only
// after the double click's time, however fast the frames come).
RunStep Act(const char* name, std::function<void()> act, std::function<void()> report, int settle = 16,
            std::function<bool()> done = nullptr)
{
    return {name, 400, [act, report, settle, done] {
                if (g_driver->wait == 0) act();
                ClickTick();
                if (done) {
                    if (++g_driver->wait < settle || (!done() && g_driver->wait < 380)) return false;
                    g_driver->wait = 0;
                } else if (!g_driver->After(settle)) {
                    return false;
                }
                report();
                return true;
            }};
}

RunStep Keys(const char* name, std::vector<int> keys, std::function<void()> report, int apart = 5)
{
    return {name, 400, [keys, report, apart] {
                if (!g_driver->Keys(keys, apart, 12)) return false;
                report();
                return true;
            }};
}

RunStep Pad(const char* name, int button, std::function<void()> report)
{
    return {name, 400, [button, report] {
                if (!g_driver->PadPress(*g_driver->pad, button, 14)) return false;
                report();
                return true;
            }};
}

std::vector<RunStep> Steps()
{
    const char* size = "Menu_OptionsDisplay_WindowSize_Combo";
    return {
        {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
        Keys("display", {kDown, kDown, kEnter, kEnter},
             [size] {
                 Reportf("DISPLAY %s vsync %s %s size %s", Shown().c_str(), LuaString("GetCvarValue('r_vsync')").c_str(),
                         LuaString("UI.Menu_OptionsDisplay_Vsync_Check.w:IsChecked()").c_str(), Combo(size).c_str());
             }),
        Act("click vsync", [] { ClickOn(UiWindow("UI.Menu_OptionsDisplay_Vsync")); },
            [] {
                Reportf("VSYNC %s %s focus %s", LuaString("GetCvarValue('r_vsync')").c_str(),
                        LuaString("UI.Menu_OptionsDisplay_Vsync_Check.w:IsChecked()").c_str(), Focus().c_str());
            },
            16, [] { return LuaString("GetCvarValue('r_vsync')") != "0"; }),
        Look("look", [] {
            Reportf("DRAWN thumb %s check %s drop %s", ColourAt("UI.Menu_OptionsDisplay_Brightness_Slider_Thumb").c_str(),
                    ColourAt("UI.Menu_OptionsDisplay_Vsync_Check").c_str(),
                    ColourAt("UI.Menu_OptionsDisplay_WindowSize_Combo_Drop").c_str());
        }),
        Act("click the brightness track", [] { ClickOn(UiWindow("UI.Menu_OptionsDisplay_Brightness_Slider_PageNext")); },
            [] { Reportf("TRACK %s", Brightness().c_str()); }),
        Act("wheel over it", [] { WheelOver(UiWindow("UI.Menu_OptionsDisplay_Brightness_Slider"), 1); },
            [] { Reportf("WHEEL %s focus %s", Brightness().c_str(), Focus().c_str()); }),
        Pad("pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, [] { Reportf("PAD %s", Brightness().c_str()); }),
        Keys("left", {kLeft}, [] { Reportf("LEFT %s", Brightness().c_str()); }),
        Keys("open the sizes", {kUp, kUp, kUp, kEnter},
             [size] {
                 Reportf("OPEN %s focus %s", Combo(size).c_str(),
                         LuaString("UI.Menu_OptionsDisplay_WindowSize_Combo_List.w:GetUiHandle() == "
                                   "SystemGetGlobalObject('UiManager'):GetKeyboardFocus()")
                             .c_str());
             }),
        Keys("the next size", {kDown, kEnter},
             [size] {
                 int w = 0, h = 0;
                 GetMainWindow()->Native()->GetClientSize(&w, &h);
                 Reportf("CHOSEN %s %s window %dx%d", Combo(size).c_str(),
                         LuaString("GetCvarValue('r_width') .. 'x' .. GetCvarValue('r_height')").c_str(), w, h);
             }),
        Act("click the drop button", [] { ClickOn(UiWindow("UI.Menu_OptionsDisplay_WindowSize_Combo_Drop")); },
            [size] { Reportf("DROP %s", Combo(size).c_str()); }),
        Act("click the first row",
            [] {
                auto* c = UiWindow<ComboBox>("UI.Menu_OptionsDisplay_WindowSize_Combo");
                StringList* list = c ? c->List() : nullptr;
                if (!list) return;
                int cw = 0, ch = 0;
                GetMainWindow()->Native()->GetClientSize(&cw, &ch);
                const UiRect r = list->ToScreen({0, 0, list->GetRect().w, 10});
                LayoutCentre(r, cw, ch, g_clickX, g_clickY);
                PushMotion(g_clickX, g_clickY);
                g_clickIn = 4;
            },
            [size] {
                Reportf("ROW %s %s", Combo(size).c_str(),
                        LuaString("GetCvarValue('r_width') .. 'x' .. GetCvarValue('r_height')").c_str());
            },
            20),
        Pad("back to the options", SDL_CONTROLLER_BUTTON_B, [] { Reportf("BACK %s", Shown().c_str()); }),
        Keys("to the language", {kDown, kDown, kDown}, [] { Reportf("LANGUAGE focus %s", Focus().c_str()); }),
        Pad("pad A opens", SDL_CONTROLLER_BUTTON_A,
            [] { Reportf("PAD OPEN %s", Combo("Menu_Options_Language_Combo").c_str()); }),
        Pad("pad B closes", SDL_CONTROLLER_BUTTON_B,
            [] {
                Reportf("PAD CLOSED %s %s %s", Combo("Menu_Options_Language_Combo").c_str(), Shown().c_str(),
                        LuaString("GetLanguage()").c_str());
            }),
    };
}

class MenuWidgetsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(MenuWidgetsRun, OptionsSlidersCheckBoxesAndDropDownListsTakeKeysMouseAndPad)
{
    const std::string outPath = (root / "widgets.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = Steps();
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{
                  "DISPLAY OptionsDisplay vsync 0 false size 640 x 480 closed",
                  "VSYNC 1 true focus 3",
                  "DRAWN thumb ffffff check ffc020 drop 505a70",
                  "TRACK 0.6 at 6 0.6",
                  "WHEEL 0.7 at 7 0.7 focus 4",
                  "PAD 0.8 at 8 0.8",
                  "LEFT 0.7 at 7 0.7",
                  "OPEN 640 x 480 open focus true",
                  "CHOSEN 800 x 600 closed 800x600 window 800x600",
                  "DROP 800 x 600 open",
                  "ROW 640 x 480 closed 640x480",
                  "BACK Options",
                  "LANGUAGE focus 4",
                  "PAD OPEN English open",
                  "PAD CLOSED English closed Options ENGLISH",
                  "DONE",
              }));
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

std::string ListState()
{
    return LuaString("'chosen ' .. LoadMenu.chosen .. ' ' .. LoadMenu.saves[LoadMenu.chosen].name .. ' rows ' .. "
                     "UI.Menu_LoadGame_Saves_List.w:GetNumItems() .. ' top ' .. "
                     "UI.Menu_LoadGame_Saves_List.w:GetTopItem() .. ' shown ' .. "
                     "tostring(UI.Menu_LoadGame_Saves_List.w:IsItemVisible(LoadMenu.chosen - 1)) .. ' details ' .. "
                     "string.match(UI.Menu_LoadGame_Saves_Details.w:GetScrollText():ToMultiByte(), '^[^|]*')");
}

std::vector<RunStep> SaveListSteps()
{
    return {
        {"title", 3000, [] { return Shown() == "Title" && LuaString("Mission and Mission.angle ~= nil") == "true"; }},
        // The bundled UI.DeepInherit (windows made from prototypes take their
        // animations with it): a deep copy that keeps the target's own
        // values and copies a table holding itself once.
        {"deep inherit", 1,
         [] {
             Reportf("INHERIT %s",
                     LuaString("(function() local p = { a = { b = 1, c = { 2 } }, k = 1 } p.me = p "
                               "local t = { k = 5 } UI:DeepInherit(t, p) "
                               "return t.a.b .. t.a.c[1] .. t.k .. ' ' .. tostring(t.a ~= p.a) .. ' ' .. "
                               "tostring(t.me == t) end)()")
                         .c_str());
             return true;
         }},
        Keys("load game", {kDown, kEnter}, [] { Reportf("LIST %s %s", Shown().c_str(), ListState().c_str()); }),
        Keys("down to the last", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown},
             [] {
                 Reportf("LAST %s scrolled %s", ListState().c_str(),
                         LuaString("UI.Menu_LoadGame_Saves_List.w:GetTopItem() > 0").c_str());
             }),
        Keys("down past it", {kDown}, [] { Reportf("PAST focus %s", Focus().c_str()); }),
        Keys("up again", {kUp}, [] { Reportf("UP focus %s %s", Focus().c_str(), ListState().c_str()); }),
        Pad("pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, [] { Reportf("PAD %s", ListState().c_str()); }),
        Act("click the top row",
            [] {
                StringList* list = UiWindow<StringList>("UI.Menu_LoadGame_Saves_List");
                if (!list) return;
                const UiRect r = list->ToScreen({0, 0, list->GetRect().w, 8});
                LayoutCentre(r, kWidth, kHeight, g_clickX, g_clickY);
                PushMotion(g_clickX, g_clickY);
                g_clickIn = 4;
            },
            [] { Reportf("CLICK %s focus %s", ListState().c_str(), Focus().c_str()); }, 20),
    };
}

TEST_F(MenuWidgetsRun, LoadGameListsEverySaveScrollingWithTheMarkedOnesDetails)
{
    // Nine saves whose images do not read (listed as damaged), by name.
    for (int i = 1; i <= 9; ++i) {
        const fs::path folder = UserFolder() / "Saves" / ("save_" + std::to_string(i));
        fs::create_directories(folder);
        WriteFile(folder / "test.sav", "not a saved game");
        WriteFile(folder / "summary.txt", "white=local\nblack=ai\nstrength=0\nmove=" + std::to_string(i) + "\n");
    }
    const std::string outPath = (root / "saves.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->pad = OpenVirtualPad();
            g_driver->run.steps = SaveListSteps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{
                  "INHERIT 125 true true",
                  "LIST LoadGame chosen 1 save_9 rows 9 top 0 shown true details save_9",
                  "LAST chosen 9 save_1 rows 9 top 3 shown true details save_1 scrolled true",
                  "PAST focus 2",
                  "UP focus 1 chosen 9 save_1 rows 9 top 3 shown true details save_1",
                  "PAD chosen 8 save_2 rows 9 top 3 shown true details save_2",
                  // The top edge of the list: the row above the first whole one.
                  "CLICK chosen 3 save_7 rows 9 top 2 shown true details save_7 focus 1",
                  "DONE",
              }));
}

std::string NameBox()
{
    return LuaString("UI.Menu_SaveGame_New_Name.w:GetEditText():ToMultiByte() .. ' focus ' .. "
                     "tostring(UI.Menu_SaveGame_New_Name.w:GetUiHandle() == "
                     "SystemGetGlobalObject('UiManager'):GetKeyboardFocus())");
}

std::vector<RunStep> SaveNameSteps()
{
    constexpr int kEscape = 27, kBackspace = 8;
    return {
        {"board", 3000,
         [] {
             return LuaString("Mission and Mission.HumanMayAct and Mission:HumanMayAct()") == "true" &&
                    g_driver->After(10);
         }},
        Keys("pause and save", {kEscape, kDown, kEnter},
             [] { Reportf("SAVE %s name %s", Shown().c_str(), NameBox().c_str()); }, 8),
        Keys("erase", {kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace},
             [] {
                 plat::PushTextInput(GetMainWindow()->Native(), "My game: 1");
                 Reportf("ERASED %s", NameBox().c_str());
             }),
        Keys("save it", {kEnter}, [] { Reportf("TYPED %s", Shown().c_str()); }),
        {"saved", 600,
         [] {
             if (LuaString("GetSavedGameInfo('My_game_1')") != "ok") return false;
             Reportf("SAVED My_game_1 menu %s", Shown().c_str());
             return true;
         }},
        Keys("the same name again", {kEscape, kDown, kEnter},
             [] {
                 plat::PushTextInput(GetMainWindow()->Native(), "x");
                 Reportf("AGAIN %s name %s", Shown().c_str(), NameBox().c_str());
             }, 8),
        Keys("name it as the listed one", {kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace},
             [] { plat::PushTextInput(GetMainWindow()->Native(), "my game 1"); }),
        Keys("enter", {kEnter}, [] { Reportf("ASKED %s for %s", Shown().c_str(), LuaString("LoadMenu.overwrite.name").c_str()); }),
    };
}

TEST_F(MenuWidgetsRun, ASaveTakesTheNameTypedInItsEditBox)
{
    const fs::path old = UserFolder() / "Saves" / "save_1";
    fs::create_directories(old);
    WriteFile(old / "test.sav", "not a saved game");
    const std::string outPath = (root / "name.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = SaveNameSteps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)), (std::vector<std::string>{
                                            "SAVE SaveGame name save_2 focus true",
                                            "ERASED  focus true",
                                            "TYPED nil",
                                            "SAVED My_game_1 menu nil",
                                            "AGAIN SaveGame name save_2 focus true",
                                            "ASKED OverwriteAsk for My_game_1",
                                            "DONE",
                                        }))
        << ReadFile(UserFolder() / "game.log");
}

}  // namespace
}  // namespace vk2::game_test
