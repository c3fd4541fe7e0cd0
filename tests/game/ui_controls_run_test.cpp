// The control windows in the running application on the bundled data (SDL
// off-screen, software GL, 640 x 480): a test resource list adds a menu with
// a button and an edit box. The mouse over the button turns it yellow, a
// press green, the click handler runs once and opens the bundled message
// box; the bundled tooltip shows the button's text; a click on YES closes
// the box and the menu hears the answer; typed text and Backspace edit the
// box, each change an event. The run logs no ERROR.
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
#include "platform/window/window_base.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/controls/edit_wnd.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// Drives the running application through one session and checks the lines it writes down. The test
// writes its own interface files and starts a child run in which every tick calls a state machine.
// That machine pushes mouse events, text and keys, waits some ticks, then reads the outcome from
// Lua, from the window manager or from a captured frame. The phases share the driver, the frame
// capture and the Lua table UI, so a phase builds on what the one before it left on screen. The
// report file is read back and compared after the run.
constexpr int kWidth = 640, kHeight = 480;

// The handlers leave their traces in the UI table, where Step reads them: UI.log collects "click"
// and "ret <result> <box>", UI.edits counts the edit events, and UI.box keeps the message box's
// handle. The three button layers are plain white textures tinted grey, yellow and green, so one
// pixel is enough to tell the button's state. Changing a colour or a rectangle here means changing
// the points and colours that Step and the test use.
const char kMenuScript[] = R"(
UI = UI or {}
UI.log = {}
UI.edits = 0
function UI:NeedInput() return true end
local function face(colour)
    return { { layerType = 1, texture = "white", color = colour, rectAbs = Quat(0, 0, 200, 60) } }
end
UI.Menu = { def = { className = "Wnd", props = { name = "Menu", rectAbs = Quat(0, 0, 1024, 768) },
    children = { "UI.MenuOk", "UI.MenuName" } } }
function UI.Menu:F_SubscribeOnEvents()
    local m = SystemGetGlobalObject("UiManager")
    m:SubscribeUiObjOnEvent(self.w:GetUiHandle(), 16)
    m:SubscribeUiObjOnEvent(self.w:GetUiHandle(), 29)
end
function UI.Menu:F_OnEventMsgBoxRet(sender, result, box)
    table.insert(UI.log, "ret " .. result .. " " .. box)
end
function UI.Menu:F_OnEventEditChange(sender, reason) UI.edits = UI.edits + 1 end
UI.MenuOk = { def = { className = "ButtonWnd",
    props = { name = "ok", rectAbs = Quat(100, 100, 200, 60), tooltip = "Leave" },
    layers = { BA_NORMAL = face(0xFF808080), BA_OVERROLED = face(0xFFFFFF00), BA_PRESSED = face(0xFF00FF00) } } }
function UI.MenuOk:F_OnMouseLButtonClick(x, y, h)
    table.insert(UI.log, "click")
    local function w(s) local t = CreateWStr() t:FromMultiByte(s) return t end
    UI.box = SystemGetGlobalObject("UiManager"):MessageBox(w("Quit?"), w("Really?"), 2)
    return true
end
UI.MenuName = { def = { className = "EditWnd",
    props = { name = "name", style = 0x40, rectAbs = Quat(100, 600, 300, 40), textLayer = 0, cursorLayer = 1,
              textLayerEdgesAbs = Quat(4, 4, 4, 4) },
    layers = {
        { layerType = 8, color = 0xFFFFFFFF, formatFlags = "TF_LEFT TF_TOP TF_SINGLELINE",
          font = { patternName = "Default", height = 20, scaledForResolution = true } },
        { layerType = 1, texture = "white", color = 0xFFFFFFFF, rectAbs = Quat(0, 0, 2, 20) },
    } } }
function UI:Init()
    if UI.Menu.w then SystemGetGlobalObject("UiManager"):ShowWindow(UI.Menu.w:GetUiHandle()) end
end
)";

// Shared by the presentation callback, which fills it, and by Captured, which asks for a frame and
// takes it; its size has to match the window for the index in PixelAt to hold.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

struct Driver {
    // The phase is the case that Step runs next; frame counts the ticks since it was last set to 0
    // and serves both as a delay and as a time limit.
    int phase = 0, frame = 0;
};
Driver* g_driver = nullptr;

// Ends the run on success and on failure alike. Phase 100 has no case in Step, so the ticks that
// still come before the window closes do nothing and no second closing line is written.
void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// A pixel of the window at a point of the 1024 x 768 layout.
uint32_t PixelAt(float vx, float vy)
{
    // Both axes scale by 0.625 and the fraction is cut off: layout point 110, 105 becomes pixel
    // 68, 65, at index 65 * 640 + 68 = 41668. The mask drops the top byte, so the result compares
    // directly with an rrggbb value.
    const int x = int(vx * kWidth / 1024.0f), y = int(vy * kHeight / 768.0f);
    return g_capture.pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF;
}

// Polled once per tick until a frame is ready. State 0 means idle, 1 asks for a frame and 2 says
// the pixels are there. A success resets both the state and the tick counter, so the next phase
// starts from 0 and its capture is a new one. After 600 ticks without a frame the run is ended
// with a FAIL line instead of waiting on.
bool Captured(Driver& d)
{
    if (g_capture.state == 0 && d.frame >= 3) g_capture.state = 1;
    if (g_capture.state != 2) {
        if (d.frame > 600) Finish("FAIL no frame was read back");
        return false;
    }
    g_capture.state = 0;
    d.frame = 0;
    return true;
}

// Takes layout coordinates and queues the event in SDL, so the application receives it through its
// ordinary event loop on a later poll, not during this call. Point 200, 130 becomes pixel 125, 81.
// A press or release does not move the pointer by itself here, so callers send a motion first when
// the target changes.
void Mouse(Uint32 type, float vx, float vy)
{
    SDL_Event e{};
    e.type = type;
    const int x = int(vx * kWidth / 1024.0f), y = int(vy * kHeight / 768.0f);
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = GetMainWindow()->Native()->Id();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = 1;
        e.motion.yrel = 1;
    } else {
        e.button.windowID = GetMainWindow()->Native()->Id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

std::string Hex(uint32_t c)
{
    // Pads to six digits, so 0x416 gives "000416"; a full 32-bit value needs eight digits and the
    // terminator, which fits.
    char s[16];
    std::snprintf(s, sizeof s, "%06x", c);
    return s;
}

// A Lua expression, not a value: it is joined into longer expressions and evaluated anew at each
// use. The single quotes keep it free of escapes in C++ strings.
const char* kUi = "SystemGetGlobalObject('UiManager')";

// Runs one tick of the session, in the phase order 0, 1, 11, 2, 3, 4, 5, 6. A phase that is not
// ready returns and is tried again next tick; one that is ready reports, pushes the input for the
// next phase and moves on. Input and its check are in different phases because the application
// needs ticks in between to handle the events.
void Step(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        if (LuaString("UI.Menu and UI.Menu.w ~= nil and " + std::string(kUi) + ":IsWindowOnScreen(UI.Menu.w:GetUiHandle())") !=
            "true") {
            if (d.frame > 3000) Finish("FAIL the menu never showed");
            return;
        }
        d.frame = 0;
        Mouse(SDL_MOUSEMOTION, 200, 130);
        d.phase = 1;
        return;
 case 1:
        // The bundled tooltip shows the button's text after its delay.
        if (LuaString(std::string(kUi) + ":IsWindowOnScreen(1)") != "true" && d.frame < 300) return;
        {
            std::string text;
            Wnd* tip = g_uiManager->GetWindow(1);
            // Handle 1 is the tooltip's window and layer 1 holds its text. A missing window or
            // text reads as an empty string, and the narrowing to char is enough for the plain
            // ASCII "Leave".
            for (const char16_t* c = tip && tip->GetText(1) ? tip->GetText(1) : u""; *c; ++c) text += char(*c);
            Report("TOOLTIP " + LuaString(std::string(kUi) + ":IsWindowOnScreen(1)") + " " + text);
        }
        d.frame = 0;
        d.phase = 11;
        return;
    case 11:
        // The sampled point 110, 105 lies inside the button's corner, away from the pointer at
        // 200, 130. The tick check comes first, so no capture is requested before the new state
        // has had time to be drawn.
        if (d.frame < 5 || !Captured(d)) return;
        Report("HOVER " + Hex(PixelAt(110, 105)) + " state " + LuaString("UI.MenuOk.w:GetMouseState()"));
        Mouse(SDL_MOUSEBUTTONDOWN, 200, 130);
        d.phase = 2;
        return;
    case 2:
        if (d.frame < 3 || !Captured(d)) return;
        Report("PRESSED " + Hex(PixelAt(110, 105)));
        Mouse(SDL_MOUSEBUTTONUP, 200, 130);
        d.phase = 3;
        return;
    case 3:
        // The tooltip comes after its delay; the box opened on the click.
        if (d.frame < 60) return;
        Report("LOG " + LuaString("table.concat(UI.log, ',')") + " box " +
               LuaString(std::string(kUi) + ":IsWindowOnScreen(UI.box or -1)"));
        {
            // The box's YES button: its centre in the layout.
            const std::string yes = "UI['Obj_' .. UI.box .. '_MsgBtn_1'].w";
            // The offsets are local to the YES button and converted by the window itself, so the
            // click follows the box wherever it is placed.
            const float x = std::strtof(LuaString(yes + ":XToScreen(20)").c_str(), nullptr);
            const float y = std::strtof(LuaString(yes + ":YToScreen(10)").c_str(), nullptr);
            Report("BOXPOS " + LuaString("math.floor(UI['Obj_' .. UI.box].w:GetLeft() + UI['Obj_' .. UI.box].w:GetWidth() / 2 + 0.5)"));
            Mouse(SDL_MOUSEMOTION, x, y);
            Mouse(SDL_MOUSEBUTTONDOWN, x, y);
            Mouse(SDL_MOUSEBUTTONUP, x, y);
        }
        d.frame = 0;
        d.phase = 4;
        return;
    case 4:
        if (d.frame < 10) return;
        // The box's handle is not known in advance, so Lua builds the expected log from UI.box and
        // the test compares the two halves of the line.
        Report("ANSWER " + LuaString("table.concat(UI.log, ',')") + " boxes " +
               LuaString("tostring(" + std::string(kUi) + ":IsWindowOnScreen(UI.box))") + " expected " +
               LuaString("'click,ret 1 ' .. UI.box"));
        // Point 200, 620 lies in the edit box, which spans 100 to 400 across and 600 to 640 down;
        // the click prepares it for the typing that follows.
        Mouse(SDL_MOUSEMOTION, 200, 620);
        Mouse(SDL_MOUSEBUTTONDOWN, 200, 620);
        Mouse(SDL_MOUSEBUTTONUP, 200, 620);
        d.frame = 0;
        d.phase = 5;
        return;
    case 5:
        if (d.frame < 5) return;
        // The strings are UTF-8. "Z" and U+00E9 go in, key 8 (Backspace) removes the latter, then
        // U+00E9 and U+0416 follow. That leaves 5a, e9, 416 and makes five changes: four
        // characters and one deletion.
        plat::PushTextInput(GetMainWindow()->Native(), "Z\xC3\xA9");
        plat::PushKeyEvent(GetMainWindow()->Native(), 8, true);
        plat::PushKeyEvent(GetMainWindow()->Native(), 8, false);
        plat::PushTextInput(GetMainWindow()->Native(), "\xC3\xA9\xD0\x96");
        d.frame = 0;
        d.phase = 6;
        return;
    case 6:
        if (d.frame < 10) return;
        {
            std::string units;
            auto* edit = dynamic_cast<EditWnd*>(g_uiManager->GetWindow(
                std::atoi(LuaString("UI.MenuName.w:GetUiHandle()").c_str())));
            // If the handle does not lead to an edit box, the letters of "none" are printed, so
            // the test fails on the text instead of crashing on a null pointer.
            for (char16_t c : edit ? edit->GetEditText() : std::u16string(u"none")) units += " " + Hex(c);
            Finish("EDIT" + units + " events " + LuaString("UI.edits"));
        }
        return;
    default: return;
    }
}

class UiControlsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        // Appended to the settings already in the file, which therefore stay. The resource path
        // makes the run load the list written below, and the short tooltip delay keeps phase 1
        // brief.
        WriteFile(root / "data" / "config.cfg",
                  ReadFile(root / "data" / "config.cfg") +
                      "\nset net_debugServerPort 0\nset ui_pathToUiResources \"UI/TestUi.txt\"\n"
                      "set ui_tooltipDelay 0.2\n");
        // The script is listed before the objects, since the object file names UI.Menu, a table
        // that the script defines.
        WriteFile(root / "data" / "ui" / "TestUi.txt",
                  "Item { fileName \"UI/TestMenu.lua\" resourceType SCRIPT loadingGroups \"APP_START\" }\n"
                  "Item { fileName \"UI/TestMenuObjects.txt\" resourceType OBJ loadingGroups \"APP_START\" }\n");
        WriteFile(root / "data" / "ui" / "TestMenu.lua", kMenuScript);
        WriteFile(root / "data" / "ui" / "TestMenuObjects.txt", "\"UI.Menu\"\n");
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(UiControlsRun, ButtonMessageBoxTooltipAndEditBoxInTheRunningGame)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"",
                        [path]() {
                            g_out = std::fopen(path.c_str(), "w");
                            g_driver = new Driver();
                            GetShellObservers().framePresented = OnPresented;
                            ListenToTicks([] {
                                if (g_driver) Step(*g_driver);
                            });
                        },
                        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    // Has to stop the test on a mismatch, because the lines are indexed below; a run that ended
    // early shows its FAIL line in the printed output.
    ASSERT_EQ(lines.size(), 7u) << out;
    EXPECT_EQ(lines[0], "TOOLTIP true Leave") << out;
    EXPECT_EQ(lines[1], "HOVER ffff00 state 1") << out;
    EXPECT_EQ(lines[2], "PRESSED 00ff00") << out;
    EXPECT_EQ(lines[3], "LOG click box true") << out;
    // 512 is half of the 1024-wide layout: the message box is centred horizontally.
    EXPECT_EQ(lines[4], "BOXPOS 512") << out;
    // "ANSWER <log> boxes false expected <log>"
    const size_t e = lines[5].find(" expected ");
    ASSERT_NE(e, std::string::npos) << out;
    // "ANSWER " is 7 characters and " expected " is 10, so this compares "<log> boxes false" with
    // the expected log plus the same ending.
    EXPECT_EQ(lines[5].substr(7, e - 7), lines[5].substr(e + 10) + " boxes false") << out;
    EXPECT_EQ(lines[6], "EDIT 00005a 0000e9 000416 events 5") << out;
    const std::string log = ReadFile(UserFolder() / "game.log");
    // Without this check an empty log would pass the search for errors below.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos)
        << log.substr(log.find("[ERROR]") == std::string::npos ? 0 : log.find("[ERROR]"), 600);
}

}  // namespace
}  // namespace vk2::game_test
