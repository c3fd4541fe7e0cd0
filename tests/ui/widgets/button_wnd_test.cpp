/*
 * Drives push, check and radio buttons through the window manager and through direct handler
 * calls, then compares their state, sounds and script calls. Input changes a mouse state and a
 * checked flag, and from these, the focus and the window style a button derives the appearance it
 * shows. Changes of the checked flag are offered to the script first and then reported as queued
 * events, so the tests run a frame before reading the log. Reading the log of calls or sounds also
 * empties it, so each expectation covers what happened since the previous read.
 */
#include "ui/widgets/controls/button_wnd.h"

#include "controls_fixture.h"

namespace vk2::test {
namespace {

// Adds a logging parent panel, named sounds and handle texts to the controls fixture.
class ButtonTest : public ControlsTest {
protected:
    // A panel P at (0, 0, 400, 300) whose F_OnMouseLButtonDown logs.
    Wnd* Panel() {
        Wnd* p = Make("Wnd", "P", {0, 0, 400, 300});
        Hook("P", "F_OnMouseLButtonDown");
        return p;
    }
    static void GiveSounds(ButtonWnd* b) {
        // Slots 0, 1 and 2 are click, select and unselect. Each sound is added under a name, and
        // the slot then refers to it by that name.
        for (int i = 0; i < 3; ++i) {
            const char* name = i == 0 ? "click" : i == 1 ? "select" : "unselect";
            b->AddSound(name);
            b->SetSoundName(i, name);
        }
    }
    std::string H(const Wnd* w) { return std::to_string(w->GetUiHandle()); }
};

TEST_F(ButtonTest, StylesNamesAndAppearances) {
    auto* c = Make<CheckButtonWnd>("CheckButtonWnd", "C", {0, 0, 50, 20});
    ASSERT_NE(c, nullptr);
    struct {
        uint32_t given, stored;
    } styles[] = {{0, 0xAA}, {3, 0xA9}, {0xFF, 0x55}};
    // The style is made of two-bit pairs, and each pair is stored with exactly one bit set: the
    // low bit wins if given, otherwise the high one is set. So 3 (binary 11) ends in 01, which
    // gives 0xA9, and 0 gives 0xAA.
    for (const auto& s : styles) {
        c->SetCheckStyle(s.given);
        EXPECT_EQ(c->GetCheckStyle(), s.stored) << s.given;
    }
    ASSERT_TRUE(Run("UI.C.w:SetCheckStyle(0) UI.C.w:AddCheckStyle(4) __s = UI.C.w:GetCheckStyle()"));
    int s = 0;
    ASSERT_TRUE(g_scriptServer.Globals().GetInt("__s", s));
    // Adding 4 to 0xAA sets the low bit of the second pair. That pair turns from 10 into 01, which
    // gives 0xA6.
    EXPECT_EQ(s, 0xA6);

    UiValue v;
    // The value 5 is 1 + 4, and the property lists the names of both bits. When read back from
    // text, a tab separates as well as a space, and the unknown BS_FOO is ignored.
    c->SetBtnStyle(5);
    ASSERT_TRUE(c->GetProperty(c->GetPropertyId("btnStyle"), v));
    EXPECT_STREQ(v.ToString(), "BS_ENTER_AS_CLICK BS_JOY_OK_AS_CLICK");
    v.SetString("BS_SPACE_AS_CLICK\tBS_FOO");
    ASSERT_TRUE(c->SetProperty(c->GetPropertyId("btnStyle"), v, {}));
    EXPECT_EQ(c->GetBtnStyle(), 2u);
    v.SetString("CHS_CHECK_ON_MOUSE_DOWN");
    ASSERT_TRUE(c->SetProperty(c->GetPropertyId("checkStyle"), v, {}));
    EXPECT_EQ(c->GetCheckStyle(), 0xA9u);
    // The check button has no group property; the radio button does.
    EXPECT_EQ(c->GetPropertyId("group"), -1);

    auto* b = Make<ButtonWnd>("ButtonWnd", "B", {100, 0, 50, 20});
    EXPECT_EQ(c->GetAppearanceByName("CBA_GRAYED_CHECKED"), 13);
    // An unknown name gives the number just past the last appearance: 14 for the check button,
    // which does not know the BA_ names, and 7 for the plain button.
    EXPECT_EQ(c->GetAppearanceByName("BA_NORMAL"), 14);
    EXPECT_EQ(b->GetAppearanceByName("CBA_GRAYED_CHECKED"), 7);
    EXPECT_STREQ(b->GetAppearanceName(3), "BA_OVERROLED_FOCUSED");
    EXPECT_EQ(b->GetAppearanceName(7), nullptr);

    // Focused, in mouse states 0, 1, 2; then grayed.
    manager->SetKeyboardFocus(b->GetUiHandle());
    // The appearance is twice the mouse state plus one for the focus, so the focused button shows
    // 1, 3 and 5. Grayed overrides both and gives 6.
    EXPECT_EQ(b->GetAppearance(), 1);
    b->OnMouseIn(0, 0, 0);
    EXPECT_EQ(b->GetAppearance(), 3);
    b->OnMouseLButtonDown(0, 0, 0);
    EXPECT_EQ(b->GetAppearance(), 5);
    b->SetStyle(b->GetStyle() | kWndGrayed);
    EXPECT_EQ(b->GetAppearance(), 6);

    manager->SetKeyboardFocus(c->GetUiHandle());
    c->Check(true, -1);
    c->OnMouseIn(0, 0, 0);
    // Here each button appearance is split into unchecked and checked: hovered and focused is 3,
    // and 3 * 2 + 1 is 7. With style 0 two appearances remain, and focus and mouse no longer
    // count.
    EXPECT_EQ(c->GetAppearance(), 7);
    c->SetStyle(0);
    EXPECT_EQ(c->GetAppearance(), 1);
    EXPECT_EQ(c->GetNumAppearances(), 2);
}

TEST_F(ButtonTest, AnEmptyFocusedSlotFallsBackToOverroledThenNormal) {
    for (bool overroled : {true, false}) {
        auto* b = Make<ButtonWnd>("ButtonWnd", overroled ? "B1" : "B2", {0, 0, 50, 20});
        // The focused slot gets no layer of its own, so the colour read from it below has to come
        // from another slot.
        ASSERT_NE(b->CreateLayer(kLayerTexture, 0, BA_NORMAL), nullptr);
        ASSERT_TRUE(b->SetColor(0xFF0000FFu, 0, BA_NORMAL));
        if (overroled) {
            ASSERT_NE(b->CreateLayer(kLayerTexture, 0, BA_OVERROLED), nullptr);
            ASSERT_TRUE(b->SetColor(0xFF00FF00u, 0, BA_OVERROLED));
        }
        manager->SetKeyboardFocus(b->GetUiHandle());
        ASSERT_EQ(b->GetAppearance(), BA_NORMAL_FOCUSED);
        EXPECT_EQ(b->GetColor(0, BA_NORMAL_FOCUSED), overroled ? 0xFF00FF00u : 0xFF0000FFu);
    }
}

TEST_F(ButtonTest, MouseKeysAndJoystickDriveTheStateAndSounds) {
    Wnd* p = Panel();
    auto* b = Make<ButtonWnd>("ButtonWnd", "B", {100, 100, 80, 30}, p);
    GiveSounds(b);
    // With this style a left press also takes the keyboard focus, which plays the select sound
    // before the click.
    b->SetStyle(b->GetStyle() | kWndFocusOnLButton);

    MoveTo(110, 110);
    // The mouse state is 0 outside, 1 with the mouse over the button and 2 while pressed.
    EXPECT_EQ(b->GetMouseState(), 1);
    EXPECT_EQ(Sounds(), "select");
    Send(111, 0);
    EXPECT_EQ(b->GetMouseState(), 2);
    EXPECT_EQ(manager->FocusWnd(), b->GetUiHandle());  // the focus first, with its select sound
    EXPECT_EQ(Sounds(), "select|click");
    EXPECT_EQ(Calls(), "P.F_OnMouseLButtonDown 110 110 " + H(b));  // not handled by the button
    Send(112, 0);
    EXPECT_EQ(b->GetMouseState(), 1);

    b->SetBtnStyle(BS_ENTER_AS_CLICK | BS_JOY_OK_AS_CLICK);
    // With BS_ENTER_AS_CLICK key 13 acts as a press. Its release returns to 1 or 0 depending on
    // where the mouse is, as the second round after MoveTo(500, 500) shows.
    Key(13, true);
    EXPECT_EQ(b->GetMouseState(), 2);
    EXPECT_EQ(Sounds(), "click");
    Key(13, false);
    EXPECT_EQ(b->GetMouseState(), 1);  // the mouse is inside
    MoveTo(500, 500);
    EXPECT_EQ(b->GetMouseState(), 0);
    EXPECT_EQ(Sounds(), "unselect");
    Key(13, true);
    Key(13, false);
    EXPECT_EQ(b->GetMouseState(), 0);
    Key(32, true);  // no BS_SPACE_AS_CLICK
    EXPECT_EQ(b->GetMouseState(), 0);

    Joy(276, true);
    EXPECT_EQ(b->GetMouseState(), 2);
    // Releasing 276 leaves the button pressed; the release of 243 ends the press.
    Joy(276, false);
    EXPECT_EQ(b->GetMouseState(), 2);
    Joy(243, false);
    EXPECT_EQ(b->GetMouseState(), 0);
    Sounds();

    Joy(295, true);
    // Setting the ignore-mouse style resets a pressed button at once, without waiting for a
    // release.
    b->SetStyle(b->GetStyle() | kWndIgnoreMouse);
    EXPECT_EQ(b->GetMouseState(), 0);
    b->SetStyle(b->GetStyle() & ~kWndIgnoreMouse);
    b->OnMouseLButtonDown(0, 0, 0);
    // The parent is hidden while the button is pressed. Handlers called after that play no sound,
    // and once the panel is shown again the state is back to 0.
    manager->HideWindow(p->GetUiHandle(), true);
    Sounds();
    b->OnMouseIn(0, 0, 0);
    b->OnMouseLButtonDown(0, 0, 0);
    EXPECT_EQ(Sounds(), "");  // off screen
    manager->ShowWindow(p->GetUiHandle(), false);
    EXPECT_EQ(b->GetMouseState(), 0);
}

TEST_F(ButtonTest, CheckRulesByStyleAndCode) {
    auto* c = Make<CheckButtonWnd>("CheckButtonWnd", "C", {0, 0, 50, 20});
    auto* r = Make<RadioButtonWnd>("RadioButtonWnd", "R", {100, 0, 50, 20});
    // Style 0: the check button never toggles, the radio only on a left release.
    for (CheckButtonWnd* w : {static_cast<CheckButtonWnd*>(c), static_cast<CheckButtonWnd*>(r)}) {
        // The handlers are called directly, so neither the focus nor the mouse position decides
        // which button gets the input.
        w->OnMouseLButtonDown(0, 0, 0);
        for (int key : {13, 32}) {
            w->OnKeyboardKeyDown(key, 0);
            w->OnKeyboardKeyUp(key, 0);
        }
        for (int key : {243, 276, 295}) {
            w->OnJoystickKeyDown(key, 0, 0);
            w->OnJoystickKeyUp(key, 0, 0);
        }
        EXPECT_FALSE(w->IsChecked()) << w->GetName();
    }
    // The left release is built into the radio button and needs no style bit, while the check
    // button ignores it under style 0.
    c->OnMouseLButtonUp(0, 0, 0);
    r->OnMouseLButtonUp(0, 0, 0);
    EXPECT_FALSE(c->IsChecked());
    EXPECT_TRUE(r->IsChecked());

    // Releases of the joystick OK codes.
    c->SetCheckStyle(CHS_CHECK_ON_JOY_OK_UP);
    struct {
        int key;
        bool after;
    } releases[] = {{243, true}, {276, true}, {295, false}};
    // The check button toggles on 243 and 295 but not on 276: false becomes true, stays true, then
    // becomes false.
    for (const auto& k : releases) {
        c->OnJoystickKeyUp(k.key, 0, 0);
        EXPECT_EQ(c->IsChecked(), k.after) << k.key;
    }
    r->Check(false, -1);
    r->SetCheckStyle(CHS_CHECK_ON_JOY_OK_UP);
    // Unlike the check button, the radio accepts the release of 276.
    r->OnJoystickKeyUp(276, 0, 0);
    EXPECT_TRUE(r->IsChecked());
    r->OnJoystickKeyUp(243, 0, 0);
    EXPECT_TRUE(r->IsChecked());  // a radio only checks

    c->SetCheckStyle(CHS_CHECK_ON_SPACE_DOWN | CHS_CHECK_ON_MOUSE_DOWN);
    c->OnKeyboardKeyDown(32, 0);
    EXPECT_TRUE(c->IsChecked());
    // With the down styles set the toggle happens on the press alone. The releases must not toggle
    // again, or one click would undo itself.
    c->OnKeyboardKeyUp(32, 0);
    c->OnMouseLButtonUp(0, 0, 0);
    EXPECT_TRUE(c->IsChecked());
    c->OnMouseLButtonDown(0, 0, 0);
    EXPECT_FALSE(c->IsChecked());
}

TEST_F(ButtonTest, AChangeReportsEvent19UnlessTheScriptTakesIt) {
    auto* c = Make<CheckButtonWnd>("CheckButtonWnd", "C", {0, 0, 50, 20});
    Wnd* rec = Make("Wnd", "Rec", {0, 0, 1, 1});
    manager->Events()->Subscribe(rec->GetUiHandle(), kUiEventBtnCheck);
    Hook("Rec", "F_OnEventBtnCheck");
    Hook("C", "F_OnCheckStateChanged");
    // The second argument is a code that is passed on unchanged to the script handler and to the
    // event. The event also carries the handle and the new checked flag.
    c->Check(true, 1);
    c->Check(true, 7);  // no change: no call, no event
    Frame();
    EXPECT_EQ(Calls(), "C.F_OnCheckStateChanged 1|Rec.F_OnEventBtnCheck " + H(c) + " 1 true");
    EXPECT_EQ(c->GetAppearance(), 1);
    // A handler that returns true takes the change over: no event is sent and the appearance
    // stays, although the button is already unchecked.
    Hook("C", "F_OnCheckStateChanged", "true");
    c->Check(false, 0);
    Frame();
    EXPECT_EQ(Calls(), "C.F_OnCheckStateChanged 0");
    EXPECT_EQ(c->GetAppearance(), 1);  // the script took it: no update either
    // Calling the method from the script runs the native handling without the script handler. It
    // sends the event with code 4 and brings the appearance up to date.
    ASSERT_TRUE(Run("UI.C.w:OnCheckStateChanged(4)"));
    Frame();
    EXPECT_EQ(Calls(), "Rec.F_OnEventBtnCheck " + H(c) + " 4 false");
    EXPECT_EQ(c->GetAppearance(), 0);
}

TEST_F(ButtonTest, RadioGroupsKeepOneChecked) {
    Wnd* p = Make("Wnd", "P", {0, 0, 400, 300});
    auto* r1 = Make<RadioButtonWnd>("RadioButtonWnd", "R1", {0, 0, 50, 20}, p);
    auto* r2 = Make<RadioButtonWnd>("RadioButtonWnd", "R2", {0, 50, 50, 20}, p);
    auto* other = Make<RadioButtonWnd>("RadioButtonWnd", "R3", {0, 100, 50, 20}, p);
    r1->SetGroupId(5);
    r2->SetGroupId(5);
    other->SetGroupId(6);
    r1->Check(true, -1);
    other->Check(true, -1);
    // This frame delivers the events of the two checks above before the recorder subscribes, so
    // they do not show in its log.
    Frame();
    Wnd* rec = Make("Wnd", "Rec", {0, 0, 1, 1});
    manager->Events()->Subscribe(rec->GetUiHandle(), kUiEventBtnRadioCheck);
    Hook("Rec", "F_OnEventBtnRadioCheck");
    // The point (10, 60) lies in R2, which covers 50 to 70 vertically.
    MoveTo(10, 60);
    Send(111, 0);
    Send(112, 0);
    EXPECT_TRUE(r2->IsChecked());
    // The log has R2's event first and R1's after it, so two frames are run to let the change
    // reach the rest of the group. Both events name the parent and group 5 and differ in the
    // checked flag. R3 keeps its check because its group is 6.
    Frame();
    Frame();
    EXPECT_FALSE(r1->IsChecked());
    EXPECT_TRUE(other->IsChecked());
    EXPECT_EQ(Calls(), "Rec.F_OnEventBtnRadioCheck " + H(r2) + " 1 1 " + H(p) + " 5|Rec.F_OnEventBtnRadioCheck " +
                           H(r1) + " 1 0 " + H(p) + " 5");

    // A checked radio added beside a checked one of its group.
    const UiHandle h = manager->CreateUiObj("RadioButtonWnd", true, -1);
    auto* r4 = static_cast<RadioButtonWnd*>(manager->GetWindow(h));
    r4->SetName("R4");
    r4->SetGroupId(5);
    r4->Check(true, -1);
    ASSERT_TRUE(p->AddChild(r4, false, true));
    EXPECT_FALSE(r4->IsChecked());
    EXPECT_TRUE(r2->IsChecked());
    UiValue v;
    ASSERT_TRUE(r4->GetProperty(r4->GetPropertyId("group"), v));
    EXPECT_EQ(v.AsInt(), 5);
}

}  // namespace
}  // namespace vk2::test
