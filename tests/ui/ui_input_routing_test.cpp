// Input through the UI manager: clicks, mouse targets and capture, engine
// messages, focus and its navigation, game-pad keys and tooltips.
#include "script/native_args.h"
#include "ui/input/ui_engine_names.h"
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

TEST_F(UiRoutingTest, ClicksAndDoubleClicks) {
    StartManager(-1, 32);
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* a = Shown("A", {100, 100, 200, 200});
    Hook("A", "F_OnMouseLButtonClick");
    Hook("A", "F_OnMouseLButtonDblClick");
    // A starts at 100, 100, so the hooks below report the local point 150 - 100 = 50 and 160 - 100
    // = 60.
    MoveTo(150, 160);
    Frame();
    ClearUiCalls();

    Send(111, 0);
    Frame();
    Send(111, 0);
    // The double click comes with the second press. The extra frames run past the click time-out
    // to show that no single click follows it.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Calls(), "A.F_OnMouseLButtonDblClick 50 60 " + std::to_string(a->GetUiHandle()));
    EXPECT_FALSE(manager->Clicks().IsPending());

    ClearUiCalls();
    Send(111, 0);
    // The release plays no part in the click: the single click waits for the time-out, in case a
    // second press comes.
    Send(112, 0);
    Frame();
    Frame();
    EXPECT_EQ(Calls(), "");
    Frame();  // the third update reaches the time-out
    EXPECT_EQ(Calls(), "A.F_OnMouseLButtonClick 50 60 " + std::to_string(a->GetUiHandle()));

    ClearUiCalls();
    Send(111, 0);
    Send(111, 1);  // another button drops the click
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Calls(), "");

    Send(111, 0);
    // The window goes while its click is still waiting, so the click must be dropped and not sent
    // to a handle that is gone.
    manager->RemoveUiObj(a->GetUiHandle());
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Calls(), "");
}

TEST_F(UiRoutingTest, MouseTargetsWheelAndCapture) {
    StartManager(-1, 32);
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* parent = Shown("P", {0, 0, 500, 500});
    Wnd* low = Shown("Low", {10, 10, 100, 100}, parent);
    Wnd* top = Shown("Top", {50, 50, 100, 100}, parent);
    Wnd* ghost = Shown("Ghost", {60, 60, 20, 20}, top);
    ghost->SetStyle(kWndIgnoreMouse);
    // Low covers 10 to 110 and Top 50 to 150, so both contain 70, 70 and the sibling shown later
    // wins. At 30, 30 there is just Low.
    EXPECT_EQ(manager->FindWindowUnderMouse(Root(), 70, 70, true), top);
    EXPECT_EQ(manager->FindWindowUnderMouse(Root(), 30, 30, true), low);
    // This point is outside P, so the search falls back to the root it started from. Started from
    // the ghost it has no such fallback and gives null.
    EXPECT_EQ(manager->FindWindowUnderMouse(Root(), 600, 600, true), Root());
    EXPECT_EQ(manager->FindWindowUnderMouse(ghost, 600, 600, true), nullptr);
    (void)ghost;

    // Top's hook is set up with nil, and the wheel then goes on to the parent.
    Hook("Top", "F_OnMouseWheel", "nil");
    Hook("P", "F_OnMouseWheel");
    MoveTo(70, 80);
    ClearUiCalls();
    Send(114, 2);
    // Each window gets the point in its own coordinates: 70 - 50 and 80 - 50 for Top, 70 and 80
    // for P at the origin. The last number stays Top's handle in both calls, so P can tell where
    // the wheel was turned.
    EXPECT_EQ(Calls(), "Top.F_OnMouseWheel 2 20 30 " + std::to_string(top->GetUiHandle()) + "|P.F_OnMouseWheel 2 70 80 " +
                             std::to_string(top->GetUiHandle()));

    Wnd* hidden = NewWnd("Hidden", {0, 0, 10, 10});
    // A window that was not shown cannot capture. The result is the previous holder, which is none
    // here as well, so the next line checks the state itself.
    EXPECT_EQ(manager->CaptureMouse(hidden->GetUiHandle()), kUiHandleNone);
    EXPECT_EQ(manager->GetMouseCapture(), kUiHandleNone);

    for (const char* fn : {"F_OnReleaseMouseCapture", "F_OnMouseOut", "F_OnMouseIn", "F_OnCaptureMouse"}) {
        Hook("Top", fn);
        Hook("Low", fn);
    }
    MoveTo(30, 30);  // Low hovered, Top not
    manager->CaptureMouse(low->GetUiHandle());
    ClearUiCalls();
    // The mouse stays at 30, 30 during the change of holder. The old holder hears of its loss
    // first, then the hover moves over, and Top learns of the capture last. Top gets 30 - 50 = -20
    // on both axes, so a captured point may be negative and lie outside the window.
    EXPECT_EQ(manager->CaptureMouse(top->GetUiHandle()), low->GetUiHandle());
    const std::string th = std::to_string(top->GetUiHandle()), lh = std::to_string(low->GetUiHandle());
    EXPECT_EQ(Calls(), "Low.F_OnReleaseMouseCapture|Low.F_OnMouseOut " + lh + "|Top.F_OnMouseIn -20 -20 " + th +
                             "|Top.F_OnCaptureMouse");
    // Hiding the holder must end the capture, or the mouse would stay tied to a window nobody can
    // see. The check comes after a frame has run.
    manager->HideWindow(top->GetUiHandle(), true);
    Frame();
    EXPECT_EQ(manager->GetMouseCapture(), kUiHandleNone);
}

TEST_F(UiRoutingTest, EngineMessages) {
    // The base script has to be extended before StartManager, which reads these numbers.
    baseScript += "UI.EV_GAME_ENGINE_EVENT_START = 40\nUI.NUM_EVENTS = 64\n";
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    TestReceiver* r = NewReceiver({12, 14, 43});
    Wnd* w = Shown("W", {0, 0, 100, 100});
    w->SetStyle(0);
    manager->SetKeyboardFocus(w->GetUiHandle());
    Hook("W", "F_OnKeyboardKeyDown");
    Hook("W", "F_OnJoystickKeyDown");

    // Each row sets ui_joy and the control mode, sends one message with code 65, and gives the
    // start of the expected script call and the number of events the receiver gets. With ui_joy 1
    // the key message 109 is dropped, and with 0 the pad message 116. In game mode the window
    // hears nothing but subscribers still do; in console mode neither does.
    const struct {
        int32_t joy;
        uint32_t mode;
        int32_t id;
        const char* calls;
        size_t events;
    } cases[] = {
        {2, kControlUi, 109, "W.F_OnKeyboardKeyDown 65 ", 1},
        {1, kControlUi, 109, "", 0},
        {0, kControlUi, 109, "W.F_OnKeyboardKeyDown 65 ", 1},
        {0, kControlUi, 116, "", 0},
        {1, kControlUi, 116, "W.F_OnJoystickKeyDown 65 ", 1},
        {2, kControlGame, 109, "", 1},
        {2, kControlConsole, 109, "", 0},
    };
    for (const auto& c : cases) {
        cvars::ui_joy.SetInt(c.joy);
        SetControlMode(c.mode);
        ClearUiCalls();
        r->received.clear();
        Send(c.id, 65);
        const std::string calls = Calls();
        // Just the start is compared, because the handle and, for the pad, one more number follow
        // it.
        EXPECT_EQ(calls.substr(0, std::string(c.calls).size()), c.calls) << c.id << " joy " << c.joy << " mode " << c.mode;
        // An empty text is the start of any string, so the check above would pass whatever was
        // called; this one demands that nothing was.
        if (!*c.calls) EXPECT_EQ(calls, "");
        EXPECT_EQ(r->received.size(), c.events) << c.id << " joy " << c.joy << " mode " << c.mode;
    }
    SetControlMode(kControlUi);
    r->received.clear();
    // Engine events from 50000 on are moved to the script's own range: 50003 becomes 40 + 3 = 43.
    Send(50003, 7, 9);
    ASSERT_EQ(r->received.size(), 1u);
    EXPECT_EQ(r->received[0].id, 43);

    MoveTo(10, 10);
    Hook("W", "F_OnMouseMove");
    ClearUiCalls();
    // A move of 0.0005 is too small to report to the window, but the stored position must still
    // follow it, or many tiny moves would be lost.
    MoveTo(10.0005f, 10);
    EXPECT_EQ(Calls(), "");
    EXPECT_FLOAT_EQ(manager->GetMouseX(), 10.0005f);
}

// While the hold hook answers true nothing new reaches the interface; a
// press kept back keeps its release back after the hold too, and a press
// that came before the hold still gets its release.
TEST_F(UiRoutingTest, TheInputHoldKeepsPressesAndTheirReleasesTogether) {
    StartManager(-1, 32);
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* w = Shown("W", {0, 0, 100, 100});
    w->SetStyle(0);
    manager->SetKeyboardFocus(w->GetUiHandle());
    for (const char* fn : {"F_OnKeyboardKeyDown", "F_OnKeyboardKeyUp", "F_OnJoystickKeyDown", "F_OnJoystickKeyUp",
                           "F_OnMouseLButtonDown", "F_OnMouseLButtonUp"})
        Hook("W", fn);
    // Being static, the flag can be read by a lambda that captures nothing.
    static bool held = false;
    SetUiInputHoldHook([] { return held; });
    MoveTo(50, 50);
    const std::string h = " " + std::to_string(w->GetUiHandle());
    // One row for each kind of input. The code is a key number for the first two and a button for
    // the mouse, whose calls report the point 50, 50 instead.
    const struct {
        const char* what;
        int32_t down, up, code;
        const char* pressed;
        const char* released;
        const char* tail;  // after the handle: the pad's device kind
    } kinds[] = {
        {"key", 109, 110, 13, "W.F_OnKeyboardKeyDown 13", "W.F_OnKeyboardKeyUp 13", ""},
        {"pad key", 116, 117, 244, "W.F_OnJoystickKeyDown 244", "W.F_OnJoystickKeyUp 244", " 2"},
        {"mouse button", 111, 112, 0, "W.F_OnMouseLButtonDown 50 50", "W.F_OnMouseLButtonUp 50 50", ""},
    };
    for (const auto& k : kinds) {
        const std::string both = std::string(k.pressed) + h + k.tail + "|" + k.released + h + k.tail;
        // Pressed before the hold, released in it: the release arrives.
        held = false;
        ClearUiCalls();
        Send(k.down, k.code);
        // The hold begins between press and release. The release must still arrive, or the window
        // would go on believing the key is down.
        held = true;
        Send(k.up, k.code);
        EXPECT_EQ(Calls(), both) << k.what;
        // Pressed in the hold, released after it: neither arrives.
        ClearUiCalls();
        Send(k.down, k.code);
        held = false;
        // The hold is over, yet its press was never delivered, so a release on its own would be
        // one the window cannot match.
        Send(k.up, k.code);
        EXPECT_EQ(Calls(), "") << k.what;
        // And the next press and release after the hold both do.
        Send(k.down, k.code);
        // The mark left by the press that was kept back must be used up by its release; if it
        // stayed, this pair would lose its release too.
        Send(k.up, k.code);
        EXPECT_EQ(Calls(), both) << k.what;
    }
    for (int i = 0; i < 4; ++i) Frame();  // the mouse's pending click ends
    // The hook is not part of this fixture, so it has to be cleared or later tests would still ask
    // the flag.
    SetUiInputHoldHook(nullptr);
}

TEST_F(UiRoutingTest, MessageBoxResultInsideABroadcastReachesEveryone) {
    StartManager();
    // The second receiver subscribes to event 16, so the script must define more than 16 events.
    ASSERT_GT(manager->Events()->NumEvents(), 16);
    // The first subscriber leaves the list and posts a message-box result
    // while event 12 is being broadcast: the others still get event 12.
    TestReceiver* first = NewReceiver({12});
    TestReceiver* second = NewReceiver({12, 16});
    TestReceiver* third = NewReceiver({12});
    first->onEvent = [&](const UiEvent& e) {
        // The receiver acts on event 12 alone, so the nested message cannot set it off again.
        if (e.id != 12) return;
        // The entry leaves the list while the broadcast is walking it. Removing it on the spot
        // would shift the others and could skip the next receiver, so it has to stay in place
        // until the walk ends.
        manager->Events()->Unsubscribe(first->GetUiHandle(), 12);
        Send(120, 3, 4);
    };
    manager->SendUiEvent(12, -1, -1, kDeliverImmediate, UiValue::Empty(), UiValue::Empty());
    // The message box result is delivered inside the first receiver's handler, before the walk
    // gets to the second one. That is why 16 arrives ahead of 12.
    ASSERT_EQ(second->received.size(), 2u);
    EXPECT_EQ(second->received[0].id, 16);
    EXPECT_EQ(second->received[0].a, 3);
    EXPECT_EQ(second->received[1].id, 12);
    ASSERT_EQ(third->received.size(), 1u);
    EXPECT_EQ(third->received[0].id, 12);
    // The removed entry went once the broadcast ended.
    EXPECT_EQ(manager->Events()->ListSize(12), 2);
}

TEST_F(UiRoutingTest, EngineEventSubscriptionsAndNames) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    EXPECT_EQ(GetUiEngineEventId("EV_NEW_FRAME"), 5);
    const std::vector<int32_t> expected = {109, 110, 116, 117, 111, 112, 113, 114, 118, 119, 120, 107, 50051, 115};
    // The order is compared too, not just the set of ids.
    EXPECT_EQ(std::vector<int32_t>(std::begin(kUiEngineMessageIds), std::end(kUiEngineMessageIds)), expected);
    // The manager hears the bus itself.
    GetMessageBus()->Send(BusMessage{113, std::bit_cast<int32_t>(5.0f), std::bit_cast<int32_t>(6.0f)});
    // The message has integer fields, so the floats travel as raw bits and have to be read back
    // the same way. A numeric conversion would give a huge number instead of 5.
    EXPECT_FLOAT_EQ(manager->GetMouseX(), 5.0f);
    EXPECT_FLOAT_EQ(manager->GetMouseY(), 6.0f);
}

TEST_F(UiRoutingTest, KeyboardFocusRules) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* dlg = Shown("Dlg", {0, 0, 300, 300});
    Wnd* ok = Shown("ok", {0, 0, 10, 10}, dlg);
    Wnd* noFocus = Shown("nf", {0, 0, 10, 10}, dlg);
    noFocus->SetStyle(kWndNoFocus);
    // The dialog cannot hold the focus itself but passes it to a child, here the default one found
    // by its name.
    dlg->SetStyle(kWndNoFocus | kWndFocusToChild);
    dlg->SetDefaultActivatableChild("ok");

    // Without a window the focus goes to the root, which has handle 0; it is never left at -1.
    EXPECT_TRUE(manager->SetKeyboardFocus(-1));
    EXPECT_EQ(manager->FocusWnd(), 0);
    EXPECT_FALSE(manager->SetKeyboardFocus(noFocus->GetUiHandle()));
    Wnd* hidden = NewWnd("Hidden");
    // Built but not shown, so it is refused like the window whose style forbids the focus.
    EXPECT_FALSE(manager->SetKeyboardFocus(hidden->GetUiHandle()));
    EXPECT_TRUE(manager->SetKeyboardFocus(dlg->GetUiHandle()));
    EXPECT_EQ(manager->FocusWnd(), ok->GetUiHandle());

    // The old window already sees the new focus.
    g_scriptServer.RegisterNative("TestFocus", "", "", [](NativeArgs* a) {
        // The lambdas capture nothing, so they reach the manager through the global pointer. The
        // returned number is how many results were pushed.
        a->PushInt(g_uiManager->FocusWnd());
        return 1;
    });
    g_scriptServer.RegisterNative("TestSetFocus", "", "", [](NativeArgs* a) {
        g_uiManager->SetKeyboardFocus(a->GetInt(0));
        return 0;
    });
    Run("UI.ok.F_OnLostKeyboardFocus = function(self) table.insert(UI.calls, 'lost ' .. TestFocus()) end");
    ClearUiCalls();
    manager->SetKeyboardFocus(-1);
    // The callback reads the focus while it runs and gets 0, not the handle of ok. The new focus
    // must be stored before the old window is told, or a handler that sets the focus would be
    // overwritten.
    EXPECT_EQ(Calls(), "lost 0");

    // Shows and hides send the focus to the root; a window may take it back.
    Wnd* other = Shown("Other", {0, 0, 10, 10});
    Frame();
    EXPECT_EQ(manager->FocusWnd(), 0);
    Wnd* keen = NewWnd("Keen", {0, 0, 10, 10});
    BindWindowScriptTable(keen, "Keen", "");
    Run("UI.Keen.F_OnEventWndShown = function(self) TestSetFocus(" + std::to_string(keen->GetUiHandle()) + ") end");
    // The handler runs for subscribers of the event, so the table function alone would not be
    // enough.
    manager->Events()->Subscribe(keen->GetUiHandle(), kUiEventWndShown);
    manager->ShowWindow(keen->GetUiHandle(), false);
    Frame();
    // The reset to the root has to come before the shown event. The other way round it would undo
    // what the handler did, and the focus would end at 0.
    EXPECT_EQ(manager->FocusWnd(), keen->GetUiHandle());
    (void)other;
}

TEST_F(UiRoutingTest, NavigationKeys) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* box = Shown("Box", {0, 0, 300, 300});
    Wnd* kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = Shown(("k" + std::to_string(i)).c_str(), {0, float(i) * 20, 10, 10}, box);
        kids[i]->SetActivationOrder(i);
    }
    // Each row gives the style of the box, the child that starts with the focus, the key, the
    // child that has it afterwards and whether the key was used. Key 40 on the last child with
    // 0x800 alone counts as handled though the focus stays; adding 0x1000 wraps it to child 0. Key
    // 37 needs 0x400, so under 0x800 it is left for others.
    const struct {
        uint32_t style;
        int from;
        int32_t key;
        int to;
        bool handled;
    } cases[] = {
        {0x800, 0, 40, 1, true},   {0x800, 0, 232, 1, true}, {0x800 | 0x1000, 2, 40, 0, true},
        {0x800, 2, 40, 2, true},   {0x800, 1, 38, 0, true},  {0x800, 1, 37, 1, false},
        {0x400, 1, 37, 0, true},   {0x0, 0, 9, 1, true},
    };
    for (const auto& c : cases) {
        box->SetStyle(c.style);
        manager->SetKeyboardFocus(kids[c.from]->GetUiHandle());
        EXPECT_EQ(box->HandleNavigationKey(c.key), c.handled) << c.key << " from " << c.from;
        EXPECT_EQ(manager->FocusWnd(), kids[c.to]->GetUiHandle()) << c.key << " from " << c.from;
    }
    // 0x4 on the focus window hands the focus to the nearest capable ancestor.
    manager->SetKeyboardFocus(kids[1]->GetUiHandle());
    // The style changes while the child has the focus, so the focus must move at once. The box can
    // take it because its style is still 0x0 from the last row.
    kids[1]->SetStyle(kWndNoFocus);
    EXPECT_EQ(manager->FocusWnd(), box->GetUiHandle());

    // A 0x4|0x20 container of 0x4 children is not activatable.
    Wnd* shell = Shown("Shell", {0, 0, 10, 10});
    Wnd* inner = Shown("inner", {0, 0, 5, 5}, shell);
    inner->SetStyle(kWndNoFocus);
    shell->SetStyle(kWndNoFocus | kWndFocusToChild);
    // With no child able to take the focus it would have nowhere to go. The dialog in
    // KeyboardFocusRules has the same two style bits but holds a child that can.
    EXPECT_FALSE(shell->IsActivatable());
}

TEST_F(UiRoutingTest, PadKeysReachTheirHandlers) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    Wnd* w = Shown("W", {0, 0, 100, 100});
    manager->SetKeyboardFocus(w->GetUiHandle());
    for (const char* fn : {"F_OnJoystickKeyDown", "F_OnJoystickKeyDown_1", "F_OnJoystickKeyUp", "F_OnJoystickKeyUp_1"})
        Hook("W", fn);
    const std::string h = std::to_string(w->GetUiHandle());
    const struct {
        int32_t id, key;
        // The rows test both ends of the second pad's range: 247 and 262 go to the handlers ending
        // in _1, while 246 and 263, just outside, go to the plain ones. Since the whole call list
        // is compared, each message must reach one handler and not both.
        const char* fn;
    } cases[] = {{116, 247, "F_OnJoystickKeyDown_1"}, {117, 262, "F_OnJoystickKeyUp_1"},
                 {116, 246, "F_OnJoystickKeyDown"},   {117, 263, "F_OnJoystickKeyUp"}};
    for (const auto& c : cases) {
        ClearUiCalls();
        Send(c.id, c.key);
        EXPECT_EQ(Calls(), std::string("W.") + c.fn + " " + std::to_string(c.key) + " " + h + " 2");
    }
}

TEST_F(UiRoutingTest, Tooltips) {
    // Two fixed ids keep handle 1 free for the tooltip window, which is created at that id below.
    baseScript += "UI.NUM_OBJ_IDS = 2\n";
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    ASSERT_EQ(manager->CreateUiObj("TooltipWnd", true, 1), 1);
    Wnd* w = Shown("W", {0, 0, 100, 100});
    w->SetTooltipText(u"help");
    Wnd* v = Shown("V", {200, 0, 100, 100});
    v->SetTooltipText(u"other");
    // The zero-length frame lets the manager notice the new window without adding any time to the
    // delay.
    auto over = [&](float x) {
        MoveTo(x, 10);
        Frame(0.0f);
    };
    // The keys' window keeps the focus while the tooltip comes and goes.
    ASSERT_TRUE(manager->SetKeyboardFocus(v->GetUiHandle()));
    over(10);
    EXPECT_EQ(manager->GetTooltipWndHandle(), w->GetUiHandle());
    // Three frames make 0.375 s, still short of the delay. Steps of an eighth add up exactly in
    // binary floats, so the fourth lands on 0.5 without rounding.
    for (int i = 0; i < 3; ++i) Frame(0.125f);
    EXPECT_FALSE(manager->TooltipShown());
    Frame(0.125f);  // 0.5 s
    EXPECT_TRUE(manager->TooltipShown());
    EXPECT_TRUE(manager->IsWindowOnScreen(1));
    EXPECT_EQ(manager->FocusWnd(), v->GetUiHandle());
    // 23 frames make 2.875 s, and the one after them reaches 3.
    for (int i = 0; i < 23; ++i) Frame(0.125f);
    EXPECT_TRUE(manager->TooltipShown());
    Frame(0.125f);  // 3 s shown
    EXPECT_FALSE(manager->TooltipShown());
    EXPECT_FALSE(manager->IsWindowOnScreen(1));
    EXPECT_EQ(manager->FocusWnd(), v->GetUiHandle());

    // A negative life time means no end: 40 frames are 5 s, well beyond the 3 s that closed the
    // tooltip before.
    cvars::ui_tooltipLifeTime.SetFloat(-1.0f);
    over(210);
    for (int i = 0; i < 40; ++i) Frame(0.125f);
    EXPECT_TRUE(manager->TooltipShown());
    // Moving to another window closes the old tooltip at once; the new one has to wait for its own
    // delay.
    over(10);
    EXPECT_FALSE(manager->TooltipShown());

    cvars::ui_tooltipDelay.SetFloat(0.001f);
    // With so small a delay, the zero-length frame inside over is enough to show the tooltip.
    over(210);
    EXPECT_TRUE(manager->TooltipShown());
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

TEST_F(UiRoutingTest, ACallbackRemovingTheParentEndsTheWalk) {
    StartManager();
    SetGlobalObject("UiManager", manager);
    Wnd* outer = Shown("Outer", {0, 0, 200, 200});
    // Only the handle is kept, because the window is destroyed during the test and a pointer to it
    // would dangle.
    const UiHandle inner = Shown("Inner", {10, 10, 50, 50}, outer)->GetUiHandle();
    Hook("Outer", "F_OnMouseLButtonDown");
    // The handler removes its own parent and purges at once, so both windows are gone before it
    // returns. The walk up to the parent must look windows up again after the call and not go on
    // with old pointers.
    Run("UI.Inner.F_OnMouseLButtonDown = function(self) UiManager:RemoveUiObj(" + std::to_string(outer->GetUiHandle()) +
        ") UiManager:Purge() table.insert(UI.calls, 'inner') return false end");
    MoveTo(20, 20);
    ClearUiCalls();
    Send(111, 0);
    // Outer has a hook for the same event, so a walk that went on would show up here as a second
    // entry.
    EXPECT_EQ(Calls(), "inner");
    EXPECT_EQ(manager->GetWindow(inner), nullptr);
}

TEST_F(UiRoutingTest, CursorFollowsTheWindowUnderTheMouse) {
    StartManager();
    ASSERT_TRUE(manager->IsInitialised());
    const UiResourceHandle arrow = store->Add("arrow", kResCursor);
    const UiResourceHandle hand = store->Add("hand", kResCursor);
    manager->SetDefaultCursor("arrow");
    Wnd* link = Shown("Link", {0, 0, 100, 100});
    link->SetCursor("hand");
    Wnd* plain = Shown("Plain", {200, 0, 100, 100});
    Wnd* bare = Shown("Bare", {400, 0, 100, 100});
    bare->EnableCursor(false);
    (void)plain;
    // In turn: a window with its own cursor, one without that falls back to the default, one with
    // the cursor switched off, and a point over none of the three, which gets the default again.
    const struct {
        float x;
        UiResourceHandle cursor;
    } cases[] = {{10, hand}, {210, arrow}, {410, kUiResourceNone}, {700, arrow}};
    for (const auto& c : cases) {
        MoveTo(c.x, 10);
        // The cursor is read after a Render, which brings it up to date with the mouse.
        manager->Render(0.0f);
        EXPECT_EQ(manager->CurrentCursor(), c.cursor) << c.x;
    }
    manager->EnableCursor(false);
    // The mouse is still at 700, where the arrow was shown, so the manager's own switch overrides
    // the default cursor.
    manager->Render(0.0f);
    EXPECT_EQ(manager->CurrentCursor(), kUiResourceNone);
}

}  // namespace
}  // namespace vk2::test
