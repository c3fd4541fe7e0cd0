// Lists, a combo box and a slider in the running application on the bundled
// data (SDL off-screen, software GL, 640 x 480): the test's interface script
// builds a panel whose string list, combo box of window sizes and slider
// take the wheel, the mouse, the keyboard and a virtual pad (through the
// shared pad function) while the panel asks for the input. The run exits
// cleanly and logs no ERROR.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "game/main_window.h"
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

// Runs a list of named steps against a panel of list controls and compares the whole report with a
// fixed transcript. The test adds its script, prototype and object files to the bundled interface
// resources, then starts a child run whose ticks advance the steps. A step typically pushes input
// on its first tick, waits for the application to handle it, and reports what the control then
// holds. Selections, scroll position and focus carry over from step to step, so the order of the
// steps is part of the test and the expected numbers follow from it.
constexpr int kWidth = 640, kHeight = 480;

// The panel's script: a scroll bar prototype, then the panel with a list of
// 12 items, a combo box and a horizontal slider; lengths in pixels of the
// 1280 x 960 reference of a 4:3 screen.
const char kPanelScript[] = R"(
UI = UI or {}
local function part(path, name, rect, class)
    UI[path] = { def = { className = class or "Wnd", props = { name = name, rect = rect } } }
    return "UI." .. path
end
local function barParts(prefix, w, h, horizontal)
    local b = horizontal and Quat(0, 0, h, h) or Quat(0, 0, w, w)
    return { part(prefix .. "_prev", "btnPrev", b), part(prefix .. "_next", "btnNext", b),
             part(prefix .. "_pp", "pagePrev", horizontal and Quat(0, 0, 1, h) or Quat(0, 0, w, 1)),
             part(prefix .. "_np", "pageNext", horizontal and Quat(0, 0, 1, h) or Quat(0, 0, w, 1)),
             part(prefix .. "_thumb", "thumb", b) }
end
UI.TestScroll = { def = { className = "ScrollWnd",
    props = { name = "TestScroll", rect = Quat(0, 0, 20, 200), scrollStyle = "SWS_VERTICAL SWS_THUMB_RESIZABLE" },
    children = barParts("TestScroll", 20, 200, false) } }

UI.LP_Panel = { def = { className = "Wnd", props = { name = "LP_Panel", rect = Quat(100, 100, 900, 600) },
    children = { "UI.LP_List", "UI.LP_Combo", "UI.LP_Slider" } } }
UI.LP_List = { def = { className = "StringList",
    props = { name = "list", rect = Quat(20, 20, 300, 250), style = 64, scrollPrototype = "TestScroll",
              scrollWheelStep = 30, itemsLayer = 0 },
    layers = { { layerType = 8, rect = Quat(0, 0, 300, 250), color = "^White",
                 formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
                 font = { patternName = "Default", height = 20, scaledForResolution = true } } } } }
function UI.LP_List:F_MeasureItem(i) return 24 end
UI.LP_List.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown

UI.LP_Combo = { def = { className = "ComboBoxWnd",
    props = { name = "combo", rect = Quat(400, 20, 300, 40), style = 64, minListHeight = 50, maxListHeight = 200,
              spaceBwListAndBottom = 5, spaceBwDemoAndBottom = 2 },
    children = { "UI.LP_Demo", "UI.LP_DropBtn", "UI.LP_ComboList" } } }
UI.LP_Demo = { def = { className = "Wnd", props = { name = "demo", rect = Quat(0, 0, 260, 40) },
    layers = { { layerType = 8, rect = Quat(0, 0, 260, 40), color = "^White",
                 formatFlags = "TF_LEFT TF_VCENTER TF_SINGLELINE",
                 font = { patternName = "Default", height = 20, scaledForResolution = true } } } } }
UI.LP_DropBtn = { def = { className = "CheckButtonWnd",
    props = { name = "dropBtn", rect = Quat(260, 0, 40, 40), checkStyle = "CHS_CHECK_ON_MOUSE_UP CHS_CHECK_ON_JOY_OK_DOWN" } } }
UI.LP_ComboList = { def = { className = "StringList",
    props = { name = "list", rect = Quat(0, 40, 300, 200), style = 64, scrollPrototype = "TestScroll",
              listStyle = "LS_VERTICAL LS_CHANGE_SELECTION_BY_WHEEL" } } }
function UI.LP_ComboList:F_MeasureItem(i) return 30 end
UI.LP_ComboList.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown

UI.LP_Slider = { def = { className = "SliderWnd",
    props = { name = "slider", rect = Quat(20, 400, 400, 30), style = 64, scrollStyle = "SWS_HORIZONTAL",
              range = Vec3(0, 100, 0), step = 5, page = 10 },
    children = barParts("LP_Slider", 400, 30, true) } }
UI.LP_Slider.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown
UI.LP_Slider.F_OnMouseWheel = UiPad.OnSliderWheel

-- The panel wants the input while it shows.
function UI:NeedInput() return UI.LP_Panel.w ~= nil and UI.LP_Panel.w:IsOnScreen() end

function LP_Fill()
    local t = CreateWStr()
    for i = 1, 12 do t:FromMultiByte("Item " .. i) UI.LP_List.w:AddItem(t) end
    for _, s in ipairs({ "640 x 480", "800 x 600", "1024 x 768" }) do t:FromMultiByte(s) UI.LP_Combo.w:AddItem(t) end
    t:FromMultiByte("800 x 600") UI.LP_Combo.w:SetDemoText(t)
    UI.LP_Slider.w:SetPos(50, -1)
    local m = SystemGetGlobalObject("UiManager")
    m:ShowWindow(UI.LP_Panel.w:GetUiHandle())
end
function LP_Focus(w) SystemGetGlobalObject("UiManager"):SetKeyboardFocus(w:GetUiHandle()) end
)";

// Adds the step runner and the pad to the tick counter inherited from FrameWait. The steps read
// that counter as wait: it has to be 0 when a step begins, and After or PadPress has to be called
// on each tick for it to advance.
struct Driver : FrameWait {
    StepRun run;
    test::VirtualPad* pad = nullptr;
};
Driver* g_driver = nullptr;

// The event is given no pointer position, so callers move the pointer over the target first.
// Positive notches turn the wheel up, negative ones down.
void Wheel(int notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = GetMainWindow()->Native()->Id();
    e.wheel.y = notches;
    SDL_PushEvent(&e);
}

// Fills the step list; nothing runs until the ticks come. By then this function has returned, so
// the lambdas copy what they use and reach the driver through g_driver, not through the parameter.
// A step that returns false is called again on the next tick, and true hands over to the next
// step.
void Build(Driver& d)
{
    // These look a window up by its script path at every call, so no step keeps a window pointer
    // from one tick to the next.
    auto list = [] { return UiWindow<StringList>("UI.LP_List"); };
    auto combo = [] { return UiWindow<ComboBox>("UI.LP_Combo"); };
    auto slider = [] { return UiWindow<SliderWnd>("UI.LP_Slider"); };
    // Each mutable step works on its own copy of these two; they are written and used within the
    // same tick and pass nothing between steps.
    int mx = 0, my = 0;
    d.run.steps = {
        {"panel", 3000,
         [=] {
             // The windows may not exist during the first ticks. LP_Fill must run once, since a
             // second call would add the items again, and that is why the step finishes on the
             // tick it fills the panel.
             if (!list() || !combo() || !slider()) return false;
             g_scriptServer.ExecString("LP_Fill()", "ui_lists_run_test");
             Reportf("PANEL items %d combo %d shown %s", list()->GetNumItems(), combo()->List()->GetNumItems(),
                     LuaString("UI:NeedInput()").c_str());
             return true;
         }},
        {"wheel over the list", 60,
         [=]() mutable {
             // The 12 items of height 24 make 288, more than the list's height of 250, so there is
             // room to scroll. One notch down should move the list by one wheel step: the script's
             // 30 in the 1280-wide reference is 30 * 1024 / 1280 = 24 in the layout.
             if (g_driver->wait == 0) {
                 LayoutCentre(list()->ToScreen(list()->GetClientRect()), kWidth, kHeight, mx, my);
                 PushMotion(mx, my);
                 Wheel(-1);
             }
             if (!g_driver->After(10)) return false;
             Reportf("WHEEL %.0f step %.0f", list()->GetScrollPos(), list()->GetScrollWheelStep());
             // Puts the list back to the top, so that the next step starts from an unscrolled
             // list.
             list()->GetAttachedScrollBar()->SetPos(0, -1);
             return true;
         }},
        {"click item 2", 60,
         [=]() mutable {
             if (g_driver->wait == 0) {
                 // Items count from 0, so index 2 is the one labelled "Item 3". The motion
                 // precedes the press so that the pointer is already over the item.
                 LayoutCentre(list()->ToScreen(list()->GetItemRect(2)), kWidth, kHeight, mx, my);
                 PushMotion(mx, my);
                 PushMouseButton(mx, my, SDL_BUTTON_LEFT, true);
                 PushMouseButton(mx, my, SDL_BUTTON_LEFT, false);
             }
             if (!g_driver->After(10)) return false;
             Reportf("CLICK %d", list()->GetSelectedItem());
             return true;
         }},
        {"down arrow", 60,
         [=] {
             // No focus is set here: the step relies on the click before it having left the list
             // with the keyboard focus. Key 40 is the down arrow and moves the selection from 2 to
             // 3.
             if (g_driver->wait == 0) Key(40);
             if (!g_driver->After(10)) return false;
             Reportf("KEY %d", list()->GetSelectedItem());
             return true;
         }},
        {"pad down", 60,
         [=] {
             // Takes the selection from 3 to 4 through the shared pad handler that the script
             // assigns to the list. The result is read in the next step, after ten more ticks.
             if (!g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 5)) return false;
             return true;
         }},
        {"pad down seen", 60,
         [=] {
             if (!g_driver->After(10)) return false;
             Reportf("PAD %d", list()->GetSelectedItem());
             return true;
         }},
        {"click the demo", 60,
         [=]() mutable {
             // A click on the demo text opens the drop-down list. LP_Fill set that text to "800 x
             // 600", the second of the three sizes, hence the expected selection 1 on opening.
             if (g_driver->wait == 0) {
                 WindowCentre(combo()->Demo(), kWidth, kHeight, mx, my);
                 PushMotion(mx, my);
                 PushMouseButton(mx, my, SDL_BUTTON_LEFT, true);
                 PushMouseButton(mx, my, SDL_BUTTON_LEFT, false);
             }
             if (!g_driver->After(10)) return false;
             Reportf("OPEN %s selected %d", combo()->IsOpen() ? "yes" : "no", combo()->List()->GetSelectedItem());
             return true;
         }},
        {"choose by wheel, key and Enter", 80,
         [=]() mutable {
             // Three inputs share one step, spaced ten ticks apart by the counter: wheel at 0,
             // arrow at 10, Enter at 20, and the result after 30. The selection goes from 1 to 0
             // and back to 1, so Enter chooses "800 x 600" again and closes the list.
             StringList* l = combo()->List();
             if (g_driver->wait == 0) {
                 LayoutCentre(l->ToScreen(l->GetClientRect()), kWidth, kHeight, mx, my);
                 PushMotion(mx, my);
                 // This list has LS_CHANGE_SELECTION_BY_WHEEL, so the wheel moves the selection,
                 // whereas in the panel's own list it scrolls.
                 Wheel(1);  // up: the previous item
             }
             if (g_driver->wait == 10) {
                 Reportf("COMBO WHEEL %d", l->GetSelectedItem());
                 // The arrow key goes to the window with the focus, so the drop-down list is given
                 // it before the key is pushed.
                 g_scriptServer.ExecString("LP_Focus(UI.LP_ComboList.w)", "ui_lists_run_test");
                 Key(40);
             }
             if (g_driver->wait == 20) {
                 Reportf("COMBO KEY %d", l->GetSelectedItem());
                 Key(13);
             }
             if (!g_driver->After(30)) return false;
             Reportf("CHOSEN %s open %s", LuaString("UI.LP_Combo.w:GetDemoText():ToMultiByte()").c_str(),
                     combo()->IsOpen() ? "yes" : "no");
             return true;
         }},
        {"pad A on the drop button", 60,
         [=] {
             // The drop button's style reacts to the pad's OK button, but only the focused window
             // gets it, so the focus moves there first. The effect is reported at the start of the
             // next step.
             if (g_driver->wait == 0) g_scriptServer.ExecString("LP_Focus(UI.LP_DropBtn.w)", "ui_lists_run_test");
             return g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_A, 5);
         }},
        {"pad down in the combo", 60,
         [=] {
             // The first tick reports the outcome of the previous step before any new input is
             // sent. The focus then passes from the drop button to the list, so that the pad moves
             // the selection from 1 to 2.
             if (g_driver->wait == 0) {
                 Reportf("PAD OPEN %s", combo()->IsOpen() ? "yes" : "no");
                 g_scriptServer.ExecString("LP_Focus(UI.LP_ComboList.w)", "ui_lists_run_test");
             }
             return g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 5);
         }},
        {"pad A chooses", 60,
         [=] {
             // Reads the selection before A is pressed, because choosing an item closes the list.
             if (g_driver->wait == 0) Reportf("PAD COMBO %d", combo()->List()->GetSelectedItem());
             return g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_A, 5);
         }},
        {"chosen by pad", 60,
         [=] {
             if (!g_driver->After(10)) return false;
             Reportf("PAD CHOSEN %s open %s", LuaString("UI.LP_Combo.w:GetDemoText():ToMultiByte()").c_str(),
                     combo()->IsOpen() ? "yes" : "no");
             // Prepares the slider steps that follow, which send a key and a pad button without
             // setting the focus themselves.
             g_scriptServer.ExecString("LP_Focus(UI.LP_Slider.w)", "ui_lists_run_test");
             return true;
         }},
        {"slider right arrow", 60,
         [=] {
             // Key 39 is the right arrow. LP_Fill put the slider at 50 and its step is 5, so the
             // key gives 55 and the pad press after it 60.
             if (g_driver->wait == 0) Key(39);
             if (!g_driver->After(10)) return false;
             Reportf("SLIDER KEY %.0f", slider()->GetPos());
             return true;
         }},
        {"slider pad right", 60, [=] { return g_driver->PadPress(*g_driver->pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 5); }},
        {"slider wheel", 60,
         [=]() mutable {
             if (g_driver->wait == 0) {
                 // Has to be read before the wheel turns, as the wheel moves the same value: one
                 // notch up takes it from 60 back to 55.
                 Reportf("SLIDER PAD %.0f", slider()->GetPos());
                 WindowCentre(slider(), kWidth, kHeight, mx, my);
                 PushMotion(mx, my);
                 Wheel(1);
             }
             if (!g_driver->After(10)) return false;
             Reportf("SLIDER WHEEL %.0f", slider()->GetPos());
             return true;
         }},
    };
}

class UiListsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        // The script refers to the UiPad table while it loads, and indexing a missing table is an
        // error in Lua, so it has to load after the script that defines UiPad.
        WriteFile(root / "data" / "ui" / "scripts" / "ListsPanel.lua", kPanelScript);
        WriteFile(root / "data" / "ui" / "TestPrototypes.txt", "\"UI.TestScroll\"\n");
        WriteFile(root / "data" / "ui" / "TestObjects.txt", "\"UI.LP_Panel\"\n");
        // Unlike a separate resource list, this keeps the bundled entries and adds three behind
        // them. The order matters: the script defines the tables, the prototype file names the
        // scroll bar that both lists use through scrollPrototype, and the object file then names
        // the panel.
        WriteFile(root / "data" / "ui" / "UiResources.txt",
                  ReadFile(root / "data" / "ui" / "UiResources.txt") +
                      "Item\n{\n    fileName \"UI/Scripts/ListsPanel.lua\"\n    resourceType SCRIPT\n"
                      "    loadingGroups \"APP_START\"\n}\n"
                      "Item\n{\n    fileName \"UI/TestPrototypes.txt\"\n    resourceType PROTOTYPE\n"
                      "    loadingGroups \"APP_START\"\n}\n"
                      "Item\n{\n    fileName \"UI/TestObjects.txt\"\n    resourceType OBJ\n"
                      "    loadingGroups \"APP_START\"\n}\n");
    }
};

TEST_F(UiListsRun, ListsComboBoxAndSliderTakeTheMouseKeysAndPad)
{
    const std::string outPath = (root / "lists.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            // Opened before the steps are built and before any tick, since the pad steps
            // dereference this pointer without a check.
            g_driver->pad = OpenVirtualPad();
            Build(*g_driver);
            // A lambda without captures, so the driver is reached through the global pointer.
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    // The whole transcript is compared at once, so a missing, extra or reordered line fails as
    // well as a wrong value. Each number continues from the one before: the list goes 2, 3, 4, the
    // combo box 1, 0, 1, 2 and the slider 55, 60, 55. The closing DONE is not written by any of
    // the steps in Build, so a run that stops halfway lacks it.
    const std::vector<std::string> expected = {
        "PANEL items 12 combo 3 shown true",
        "WHEEL 24 step 24",
        "CLICK 2",
        "KEY 3",
        "PAD 4",
        "OPEN yes selected 1",
        "COMBO WHEEL 0",
        "COMBO KEY 1",
        "CHOSEN 800 x 600 open no",
        "PAD OPEN yes",
        "PAD COMBO 2",
        "PAD CHOSEN 1024 x 768 open no",
        "SLIDER KEY 55",
        "SLIDER PAD 60",
        "SLIDER WHEEL 55",
        "DONE",
    };
    EXPECT_EQ(lines, expected) << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    const size_t error = log.find("[ERROR]");
    // On failure this prints up to 800 characters from the first error on, enough to see what it
    // was about.
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

}  // namespace
}  // namespace vk2::game_test
