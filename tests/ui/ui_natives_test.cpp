// The script methods of UiManager and Wnd, and a menu driven end to end.
#include <fstream>
#include <sstream>

#include "ui/natives/wnd_natives.h"
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

// Native method tables are compared by name, order and length, and then the methods are called
// from Lua and their results read back through script globals. The last test loads a menu script,
// shows the window it describes and feeds it engine messages, so that a click passes from the
// manager through the window tree into Lua handlers. Adjacent literals are joined without a
// separator, so each piece of this list except the last must end in a space, or two names would
// merge into one.
constexpr const char* kWndMethodNames =
    "Init Shutdown RegisterProperties SubscribeOnEvents UnsubscribeFromEvents IsOnScreen Draw DrawLayers DrawLayer "
    "DrawChildren GetRectQuat GetLeft GetTop GetWidth GetHeight SetLeft SetTop SetWidth SetHeight SetRect "
    "SetRectQuat ToScreen XToScreen YToScreen ToWindow XToWindow YToWindow ToParent XToParent YToParent "
    "IsPtInBounds OnScreenPosChanged OnSizeChanged AddChild RemoveChild RemoveAllChildren GetParent GetFirstChild "
    "GetLastChild GetNextSibling GetPrevSibling IsDirectChild IsChildOf MoveChildToFirstPosition "
    "MoveChildToLastPosition MoveChildBefore MoveChildAfter GetChildByName GetChildByUiHandle UnlinkFromParent "
    "SetStyle GetStyle AddStyle RemoveStyle HasStyle GetNumLayers GetLayer SetColor SetLayerRect SetLayerRectQuat "
    "SetMaskRectQuat SetLayerLeft SetLayerTop SetLayerWidth SetLayerHeight SetLayerVisible SetFrame SetTexture "
    "SetTextureHandle SetMaskTexture SetMaskTextureHandle SetTextureU0 SetTextureV0 SetTextureU1 SetTextureV1 "
    "SetTextureCoordinates SetDefaultTextureCoordinates SetText SetTextHandle SetFont SetTextFormatFlags "
    "SetTextCharSpacing SetTextWordSpacing SetTextLineSpacing SetBlendMode GetColor GetLayerRectQuat "
    "GetMaskRectQuat GetLayerLeft GetLayerTop GetLayerWidth GetLayerHeight IsLayerVisible GetFrameName GetFrame "
    "GetTextureName GetTexture GetMaskTextureName GetMaskTexture GetTextureU0 GetTextureV0 GetTextureU1 "
    "GetTextureV1 GetText GetTextHandle GetFont GetTextFormatFlags GetTextCharSpacing GetTextWordSpacing "
    "GetTextLineSpacing GetBlendMode GetVertexStream GetPacketDrawing GetEffectsPool GetCursorName SetCursor "
    "EnableCursor IsCursorEnabled SetI SetU SetF SetB SetS SetO SetV SetQ GetI GetU GetF GetB GetS GetO GetV GetQ "
    "SetNumUserData GetNumUserData SetUserDataSaveType GetUserDataSaveType PostLoad InitFromPrototype "
    "OnBeforeAddChild OnAfterAddChild OnBeforeRemoveChild OnAfterRemoveChild OnBeforeAddToParent "
    "OnAfterAddToParent OnBeforeRemoveFromParent OnAfterRemoveFromParent OnBeforeShowOnScreen OnAfterShowOnScreen "
    "OnBeforeHideFromScreen OnAfterHideFromScreen OnResetDevice GetAppearance SetAppearance GetNumAppearances "
    "UpdateAppearance SetActivationOrder GetActivationOrder GetActiveChild GetFirstActivatableChild "
    "GetNextActivatableChild GetNextActivatableChildEx SetDefaultActivatableChild GetDefaultActivatableChild "
    "GetDefaultActivatableChildName IsActivatable StartAnimation StopAnimation StopAllAnimations UpdateAnimations "
    "IsPlayingAnimation GetNumPlayingAnimations GetPlayingAnimation GetAnimationByName GetAnimationById "
    "EnableAnimation IsPlayingHidingAnimation SetDefaultAnimation GetDefaultAnimationName OnKeyboardKeyDown "
    "OnKeyboardKeyUp OnMouseLButtonDown OnMouseLButtonUp OnMouseRButtonDown OnMouseRButtonUp OnMouseMButtonDown "
    "OnMouseMButtonUp OnMouseLButtonClick OnMouseRButtonClick OnMouseMButtonClick OnMouseLButtonDblClick "
    "OnMouseRButtonDblClick OnMouseMButtonDblClick OnMouseMove OnMouseWheel OnJoystickKeyDown OnJoystickKeyDown_1 "
    "OnJoystickKeyUp OnJoystickKeyUp_1 OnJoystickMove OnJoystickMove_1 OnObtainKeyboardFocus OnLostKeyboardFocus "
    "OnCaptureMouse OnReleaseMouseCapture OnMouseIn OnMouseOut GetTooltipText GetTooltipTextHandle SetTooltipText "
    "SetTooltipTextHandle IsPrototype PlaySound StopSound IsSoundPlaying GetSound StopAllSounds AddSound "
    "RemoveSound GetPrototypeWnd GetPrototypeName IsKindOfPrototype GetScriptTableName SetScriptTable CanUnlinkNow "
    "IsInDelayedUnlinkState ValidateMainEffectPos";

using UiNativesTest = UiRoutingTest;

// The list and the table are walked in step, so inserting, removing or moving a method in one of
// them fails at the first index that differs.
TEST_F(UiNativesTest, MethodTables) {
    std::istringstream names(kWndMethodNames);
    std::string name;
    int i = 0;
    for (; names >> name; ++i) {
        // A table shorter than the list reaches its null name here, and the fatal assertion stops
        // before that null is compared as a string.
        ASSERT_NE(kWndMethods[i].name, nullptr) << i;
        EXPECT_EQ(name, kWndMethods[i].name) << i;
    }
    EXPECT_EQ(i, 228);
    // The entry after the last method must have a null name. The count of the manager's table
    // below relies on the same end mark.
    EXPECT_EQ(kWndMethods[228].name, nullptr);
    int n = 0;
    while (kUiManagerMethods[n].name) ++n;
    EXPECT_EQ(n, 86);
}

TEST_F(UiNativesTest, ManagerMethods) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    // The global has to be set before the script runs, since each call in it goes through
    // UiManager.
    SetGlobalObject("UiManager", manager);  // what the base script takes from the global objects
    for (int i = 1; i <= 6; ++i) store->Resource(store->Add("s" + std::to_string(i), kResString))->text = u"text";
    store->Resource(store->Add("s6", kResString))->text = u"sixth";
    ASSERT_TRUE(Run(R"(
r = string.format('%X %X %s %d', UiManager:MakeArgb(255, 0, 128, 255), UiManager:SetGreen(0xFF0080FF, 0x1FF),
                  tostring(UiManager:HasBitFlag(8, 12)), UiManager:ResetBitFlag(7, 6))
local t = {}
for i = 1, 6 do t[i] = UiManager:GetStringByName('s' .. i) end
shared = t[1]:ToMultiByte()
dyn = tostring(UiManager:IsUiHandleDynamic(0))
hidden = tostring(UiManager:HideWindow(UiManager:CreateUiObj('Wnd', true, -1)))
)")) << g_scriptServer.GetLastError();
    // The green value 0x1FF ends as FF and does not spill into red, so FF0080FF becomes FF00FFFF.
    // HasBitFlag(8, 12) is true although bit 4 is missing, so one shared bit is enough.
    // ResetBitFlag(7, 6) clears 4 and 2 and leaves 1.
    EXPECT_EQ(GlobalString("r"), "FF0080FF FF00FFFF true 1");
    EXPECT_EQ(GlobalString("shared"), "text");  // the sixth string reused the first object
    EXPECT_EQ(GlobalString("dyn"), "false");
    // The window was created but not shown, and hiding it still answers true.
    EXPECT_EQ(GlobalString("hidden"), "true");

    // Without the states table the id 77 is unknown. The write must be ignored without a script
    // error, and the reads give false and 0 instead of the 0.5 that was passed.
    Run("UI.states = nil");
    ASSERT_TRUE(Run("UiManager:SetUiStateF(77, 0.5) b = tostring(UiManager:GetUiStateB(77)) "
                    "f = UiManager:GetUiStateF(77)"));
    EXPECT_EQ(GlobalString("b"), "false");
    EXPECT_EQ(GlobalString("f"), "0");
}

TEST_F(UiNativesTest, WindowMethodsAndTheirErrors) {
    StartManager();
    // W lies at 10, 20 in a parent at 100, 0, so on screen it covers x from 110 to 160 and y from
    // 20 to 60. The expected values below follow from this.
    Wnd* parent = Shown("P", {100, 0, 300, 300});
    Wnd* w = Shown("W", {10, 20, 50, 40}, parent);
    (void)w;
    ASSERT_TRUE(Run(R"(
local w = UI.W.w
r = table.concat({ tostring(w:IsPtInBounds(110, 20)), tostring(w:IsPtInBounds(160, 20)),
                   tostring(w:IsPtInBounds(110, 60)), w:XToScreen(0), w:XToWindow(110),
                   tostring(w:HasStyle(12)), tostring(w:GetDefaultAnimationName(2)) }, ' ')
w:SetStyle(8)
r2 = tostring(w:HasStyle(4 + 8))
)"));
    // The left and top edges belong to the window, while x = 160 and y = 60 are already outside.
    // XToScreen(0) gives 100 + 10 = 110, and XToWindow(110) goes back to 0.
    EXPECT_EQ(GlobalString("r"), "true false false 110 0 false nil");
    // Style 8 is tested against 4 + 8, so HasStyle also needs just one common bit.
    EXPECT_EQ(GlobalString("r2"), "true");
    EXPECT_NE(ErrorOf("UI.W.w:SetText(CreateWStr(), 0)").find("number"), std::string::npos);
    // Calling with a dot passes nil as the window, and the error text must carry the hint about
    // the colon.
    EXPECT_NE(ErrorOf("UI.W.w.GetLeft(nil)").find("Most likely you've typed '.' instead of ':'."), std::string::npos);
    // A plain UiObj is a valid script object but not a window, so it gets as far as the class
    // check, whose message names both the actual and the expected class.
    SetGlobalObject("plain", manager->GetWndByHandle(manager->CreateUiObj("UiObj", false, -1)));
    EXPECT_NE(ErrorOf("UI_Wnd_GetRect(plain)")
                  .find("UI_Wnd_GetRect()[ERROR]: Invalid type of object: 'UiObj' ('Wnd' or kind of 'Wnd' expected)"),
              std::string::npos);
    // The rectangle is relative to the parent: left is 10 here, not the 110 seen on screen.
    ASSERT_TRUE(Run("l, t, wd, h = UI_Wnd_GetRect(UI.W.w) r3 = string.format('%g %g %g %g', l, t, wd, h)"));
    EXPECT_EQ(GlobalString("r3"), "10 20 50 40");
    // A wrong argument type is logged but does not stop the script. A string object still comes
    // back, or the IsEmpty call on it would fail.
    ASSERT_TRUE(Run("e = CreateWStr(UI.W.w):IsEmpty()"));
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "CreateWStr(): invalid object type; 'WStr' expected"), 1);
}

TEST_F(UiNativesTest, MenuEndToEnd) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    SetGlobalObject("UiManager", manager);  // what the base script takes from the global objects
    std::ifstream file(std::string(VK2_FIXTURES_DIR) + "/ui/menu.lua");
    std::stringstream text;
    text << file.rdbuf();
    // Running the text only defines the tables; the window itself is created from UI.Menu by the
    // next call.
    ASSERT_TRUE(Run(text.str())) << g_scriptServer.GetLastError();
    const UiHandle menuHandle = CreateUiObjFromScript("UI.Menu");
    Wnd* menu = manager->GetWindow(menuHandle);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Run("shown = tostring(UiManager:ShowWindow(" + std::to_string(menuHandle) + "))")) << g_scriptServer.GetLastError();
    EXPECT_EQ(GlobalString("shown"), "true");
    Wnd* ok = menu->GetChildByName("ok");
    ASSERT_NE(ok, nullptr);
    const std::string h = std::to_string(ok->GetUiHandle());

    // The button therefore starts at 150, 140 on screen. The same point is 60, 50 for the menu,
    // which puts the menu at 100, 100 and the button at 50, 40 inside it.
    MoveTo(160, 150);  // 10, 10 inside the button
    Send(111, 0);
    Send(112, 0);
    // Four frames of 0.125 s make 0.5 s, longer than the double click time of 0.3 s set by the
    // fixture, so a click waiting for that time to run out has arrived by then.
    for (int i = 0; i < 4; ++i) Frame();
    Run("seen = table.concat(UI.seen, '|')");
    // Both handlers get the button's handle, but each gets the point in its own window's
    // coordinates.
    EXPECT_EQ(GlobalString("seen"), "menu down 60 50 " + h + "|ok click 10 10 " + h);
    EXPECT_EQ(manager->FocusWnd(), ok->GetUiHandle());
}

}  // namespace
}  // namespace vk2::test
