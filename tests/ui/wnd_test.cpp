// The window base and the window tree: interfaces, events, rectangles and
// coordinates, the table cleanup at shutdown, names, script vetoes, the
// delayed unlink and the first show.
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// Works on a running manager. Tests that need script handlers or an on-screen window go through
// Shown, the others build loose windows with NewWnd.
class WndTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        StartManager();
        ClearUiCalls();
    }
    // A window shown under the root with a script table UI.<name>.
    Wnd* Shown(const char* name, UiRect rect, const std::string& script = "") {
        Wnd* w = NewWnd(name, rect);
        // The extra script runs in the same chunk, right after the table is made, so it can put
        // handlers on it. Binding comes before the show, which lets those handlers see the first
        // show as well.
        EXPECT_TRUE(Run(std::string("UI.") + name + " = {} " + script));
        EXPECT_TRUE(w->SetupWndInheritance((std::string("UI.") + name).c_str()));
        EXPECT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
        return w;
    }
};

TEST_F(WndTest, InterfacesAndEvents) {
    Wnd* w = NewWnd("w");
    // The expected address goes through WndTreeNode first, since a base class may sit at another
    // address than the whole object and a void pointer keeps no type to correct that.
    EXPECT_EQ(w->QueryInterface(-1), static_cast<void*>(static_cast<WndTreeNode*>(w)));
    EXPECT_EQ(w->QueryInterface(0), static_cast<void*>(static_cast<WndTreeNode*>(w)));
    EXPECT_EQ(w->QueryInterface(2), nullptr);
    EXPECT_EQ(w->QueryInterface(7), nullptr);
    for (int id : {1, 3, 4, 5, 6}) EXPECT_NE(w->QueryInterface(id), nullptr) << id;
    EXPECT_EQ(QueryUiInterface<IUiScreenObject>(w), static_cast<IUiScreenObject*>(w));
    // The first four ids are handled. The last two, 6 and 0, must come back false, which the
    // comparison in the loop spells out.
    for (int id : {5, 10, 11, 17, 6, 0}) {
        UiEvent e;
        e.id = id;
        e.value1.SetInt(0);
        EXPECT_EQ(w->OnUiEvent(e), id != 6 && id != 0) << id;
    }
    EXPECT_EQ(w->GetAppearanceByName("WA_FOCUSED"), 1);
    // Names are case sensitive. An unknown one gives 3, one past the last appearance, which the
    // layer calls refuse.
    EXPECT_EQ(w->GetAppearanceByName("wa_focused"), 3);
}

// A text layer that counts its new layouts.
class RelayoutTextLayer : public TestTextLayer {
public:
    // Only counts. The base version is not called.
    void ReacquireResources() override { ++relayouts; }
    int relayouts = 0;
};

TEST_F(WndTest, AReloadRebindsTheTableAndLaysTextOutAgain) {
    Wnd* w = NewWnd("w");
    auto* text = new RelayoutTextLayer();
    ASSERT_TRUE(w->PlaceLayer(text, 0, 0));
    ASSERT_TRUE(Run("UI.r = { old = true }"));
    ASSERT_TRUE(w->SetupWndInheritance("UI.r"));
    // A new table takes over the name, but the window stays bound to the old one until a script
    // reload is announced.
    ASSERT_TRUE(Run("UI.r = { old = false }"));
    UiEvent e;
    e.id = kUiEventAfterReloadResource;
    e.value1.SetInt(kResString);
    EXPECT_TRUE(w->OnUiEvent(e));
    // A reload of string resources lays the text out again. The script reload further down must
    // leave this count at 1.
    EXPECT_EQ(text->relayouts, 1);
    e.value1.SetInt(kResScript);
    EXPECT_TRUE(w->OnUiEvent(e));
    EXPECT_EQ(text->relayouts, 1);
    SetGlobalObject("__w", w);
    // Binding stores the window in the table's field w. Finding it in the new table shows that the
    // window looked its table up again by name.
    ASSERT_TRUE(Run("__same = tostring(UI.r.w == __w)"));
    EXPECT_EQ(GlobalString("__same"), "true");
    EXPECT_STREQ(w->GetScriptTableName(), "UI.r");
}

TEST_F(WndTest, SizeChangesAboveAThousandthReachTheScript) {
    Wnd* w = Shown("s", {0, 0, 100, 50},
                   "UI.s.log = '' function UI.s:F_OnSizeChanged(w, h) self.log = self.log .. w .. 'x' .. h .. ' ' end");
    // This step of 0.0005 is stored without a call. The next one is 0.002 away from the stored
    // width and is reported. The handler gets the size before the change, so the log shows
    // 100.0005 as a float and not 100.0025.
    w->SetWidth(100.0005f);
    w->SetWidth(100.0025f);
    ASSERT_TRUE(Run("__log = UI.s.log"));
    EXPECT_EQ(GlobalString("__log"), "100.00050354004x50 ");
}

TEST_F(WndTest, MovingAParentTellsItsChildrenTheirOldPositions) {
    Wnd* a = Shown("a", {100, 50, 300, 300});
    Wnd* b = NewWnd("b", {10, 20, 50, 50});
    ASSERT_TRUE(Run("UI.b = { log = '' } function UI.b:F_OnScreenPosChanged(x, y) self.log = self.log .. x .. ',' .. y end"));
    ASSERT_TRUE(b->SetupWndInheritance("UI.b"));
    ASSERT_TRUE(a->AddChild(b, false, true));
    // Whatever was logged while the child was being added is dropped, so only the move counts.
    ASSERT_TRUE(Run("UI.b.log = ''"));
    // The parent goes from x 100 to 200, but the child hears where it was before: 100 + 10 and 50
    // + 20, which is 110,70.
    a->SetLeft(200);
    ASSERT_TRUE(Run("__log = UI.b.log"));
    EXPECT_EQ(GlobalString("__log"), "110,70");
}

TEST_F(WndTest, CoordinateConversions) {
    Wnd* a = NewWnd("a", {100, 50, 300, 300});
    Wnd* b = NewWnd("b", {10, 20, 50, 50});
    ASSERT_TRUE(a->AddChild(b, false, true));
    // The child's corner lies at 110, 70 on the screen, so 1, 2 becomes 111, 72. The size is not
    // touched.
    const UiRect s = b->ToScreen({1, 2, 3, 4});
    EXPECT_EQ(s.x, 111);
    EXPECT_EQ(s.y, 72);
    EXPECT_EQ(s.w, 3);
    EXPECT_EQ(s.h, 4);
    // The same corner is taken off again: 115 - 110 and 75 - 70.
    const UiPoint p = b->PointToWindow({115, 75});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    // Going to the parent adds only the window's own offset of 10, 20, not the parent's place on
    // the screen.
    EXPECT_EQ(b->XToParent(5), 15);
    EXPECT_EQ(b->YToParent(5), 25);
    const UiRect back = b->ToWindow(s);
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.h, 4);
}

TEST_F(WndTest, ShutdownClearsTheFieldOfADottedTableName) {
    ASSERT_TRUE(Run("UI.menu = { panel = {} } panel = {}"));
    Wnd* dotted = NewWnd("dotted");
    Wnd* plain = NewWnd("plain");
    ASSERT_TRUE(dotted->SetupWndInheritance("UI.menu.panel"));
    ASSERT_TRUE(plain->SetupWndInheritance("panel"));
    manager->RemoveUiObj(dotted->GetUiHandle());
    manager->RemoveUiObj(plain->GetUiHandle());
    // For a dotted name the last field is set to nil in its parent table. The plain global has no
    // parent table in its name and stays.
    ASSERT_TRUE(Run("__a = tostring(UI.menu.panel == nil); __b = tostring(panel ~= nil)"));
    EXPECT_EQ(GlobalString("__a"), "true");
    EXPECT_EQ(GlobalString("__b"), "true");
}

TEST_F(WndTest, ATooLongTablePathIsRefused) {
    const std::string name(130, 'x');
    // The global really exists, so the length of the name is the only reason left to refuse it.
    ASSERT_TRUE(Run(name + " = {}"));
    Wnd* w = NewWnd("w");
    EXPECT_FALSE(w->SetupWndInheritance(name.c_str()));
    EXPECT_STREQ(w->GetScriptTableName(), "");
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "longer than 123"), 1);
}

TEST_F(WndTest, BindingATableLetsTheScriptLinkIt) {
    // This script function is called on each binding with the table that was bound. It compares
    // identity, so a copy of the table would not pass.
    ASSERT_TRUE(Run("UI.t = {} function UI:SetupWndInheritance(t) t.linked = (t == UI.t) end"));
    Wnd* w = NewWnd("w");
    ASSERT_TRUE(w->SetupWndInheritance("UI.t"));
    ASSERT_TRUE(Run("__l = tostring(UI.t.linked)"));
    EXPECT_EQ(GlobalString("__l"), "true");
    // A failed binding does not keep the earlier one: the name is emptied and the table is no
    // longer valid.
    EXPECT_FALSE(w->SetupWndInheritance("UI.none"));
    EXPECT_STREQ(w->GetScriptTableName(), "");
    EXPECT_FALSE(w->GetScriptTable()->IsValid());
}

TEST_F(WndTest, NamesAreUniqueAmongSiblings) {
    Wnd* parent = NewWnd("p");
    Wnd* one = NewWnd("same");
    Wnd* two = NewWnd("same");
    EXPECT_TRUE(parent->AddChild(one, false, true));
    EXPECT_FALSE(parent->AddChild(two, false, true));
    EXPECT_TRUE(parent->AddChild(one, false, true));  // the same child again
    Wnd* other = NewWnd("other");
    EXPECT_TRUE(parent->AddChild(other, false, false));  // to the front
    EXPECT_EQ(parent->GetFirstChild(), other);
    // SetName reports nothing here. The clash with the sibling shows only in the unchanged name.
    other->SetName("same");
    EXPECT_STREQ(other->GetName(), "other");
}

TEST_F(WndTest, AParentsAfterAddSuppressesTheChildsShow) {
    TestReceiver* events = NewReceiver({6});
    // The handler is empty on purpose: its presence alone keeps the child's own show handler and
    // event 6 from running.
    Wnd* parent = Shown("p", {0, 0, 10, 10}, "function UI.p:F_OnAfterAddChild(c) end");
    // Showing the parent may have sent events of its own, so the list starts fresh for the child.
    events->received.clear();
    Wnd* child = NewWnd("c");
    ASSERT_TRUE(Run("UI.c = { shown = false } function UI.c:F_OnAfterShowOnScreen() self.shown = true end"));
    ASSERT_TRUE(child->SetupWndInheritance("UI.c"));
    ASSERT_TRUE(parent->AddChild(child, false, true));
    // The child does go on screen. Only the notifications are held back.
    EXPECT_TRUE(child->IsOnScreen());
    ASSERT_TRUE(Run("__s = tostring(UI.c.shown)"));
    EXPECT_EQ(GlobalString("__s"), "false");
    EXPECT_TRUE(events->received.empty());
}

TEST_F(WndTest, BeforeAddChildVetoesUnlessForced) {
    Wnd* parent = Shown("p", {0, 0, 10, 10}, "function UI.p:F_OnBeforeAddChild(c, force) return false end");
    EXPECT_FALSE(parent->AddChild(NewWnd("a"), false, true));
    // The second argument forces the add past the script's false.
    EXPECT_TRUE(parent->AddChild(NewWnd("b"), true, true));
    EXPECT_STREQ(parent->GetFirstChild()->GetName(), "b");
}

TEST_F(WndTest, AVetoedHideWaitsForItsDelayedUnlink) {
    Wnd* w = Shown("h", {0, 0, 10, 10}, "function UI.h:F_OnBeforeHideFromScreen(force) return false end");
    Wnd* child = NewWnd("c");
    ASSERT_TRUE(w->AddChild(child, false, true));
    // The script refuses, so the call reports false, yet the wish to hide is remembered: the
    // window stays under the root, marked as waiting.
    EXPECT_FALSE(manager->HideWindow(w->GetUiHandle(), false));
    EXPECT_TRUE(w->IsInDelayedUnlinkState());
    EXPECT_EQ(w->GetParent(), Root());
    // Adding it back clears the wait.
    EXPECT_TRUE(Root()->AddChild(w, false, true));
    EXPECT_FALSE(w->IsInDelayedUnlinkState());
    // Waiting again; a change below it lets it go.
    EXPECT_FALSE(Root()->RemoveChild(w, false));
    // Removing the child makes the waiting window try again. This time it goes, although its
    // handler still returns false.
    EXPECT_TRUE(w->RemoveChild(child, false));
    EXPECT_EQ(w->GetParent(), nullptr);
    EXPECT_FALSE(w->IsInDelayedUnlinkState());
    // A forced removal leaves at once.
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    EXPECT_TRUE(manager->HideWindow(w->GetUiHandle(), true));
    EXPECT_EQ(w->GetParent(), nullptr);
}

TEST_F(WndTest, TheFirstShowResetsTheLayersAndSubscribesToNewFrames) {
    Wnd* w = NewWnd("w");
    auto* layer = static_cast<TestTextureLayer*>(w->CreateLayer(kLayerTexture, 0, 0));
    w->SetStyle(kWndNewFrame);
    EXPECT_TRUE(w->NeedsDeviceReset());
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    EXPECT_EQ(layer->resets, 1);
    // Id 5 is the new frame event. The subscription comes with the show and, as checked after the
    // hide, goes with it.
    EXPECT_TRUE(manager->Events()->IsSubscribed(w->GetUiHandle(), 5));
    ASSERT_TRUE(manager->HideWindow(w->GetUiHandle(), false));
    EXPECT_FALSE(manager->Events()->IsSubscribed(w->GetUiHandle(), 5));
    // The device reset belongs to the first show only, so a second show leaves the count at 1.
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    EXPECT_EQ(layer->resets, 1);
}

// A child whose removal shuts the UI off.
class GateClosingWnd : public Wnd {
public:
    void OnAfterRemoveFromParent(Wnd* parent) override {
        // The base handling comes first, so this window's removal is finished before the UI is
        // shut off.
        Wnd::OnAfterRemoveFromParent(parent);
        cvars::ui_enableStatus.SetInt(0);
    }
};

TEST_F(WndTest, RemovingAllChildrenStopsWhenTheGateShuts) {
    Wnd* parent = Shown("p", {0, 0, 10, 10});
    // These windows live on the stack, so both must be out of the tree before the test returns.
    GateClosingWnd first, second;
    first.SetName("1");
    second.SetName("2");
    ASSERT_TRUE(parent->AddChild(&first, false, true));
    ASSERT_TRUE(parent->AddChild(&second, false, true));
    // Removing the first child sets the status to 0, and the second removal is then refused. The
    // loop has to end there, since the second child stays in the list and repeating the call would
    // never empty it.
    parent->RemoveAllChildren(false);
    EXPECT_EQ(first.GetParent(), nullptr);
    EXPECT_EQ(second.GetParent(), parent);  // refused, not retried
    // The UI must be on again before the second window can be unlinked.
    cvars::ui_enableStatus.SetInt(4);
    EXPECT_TRUE(parent->RemoveChild(&second, true));
}

TEST_F(WndTest, MovesWithinTheChildList) {
    Wnd* p = NewWnd("p");
    Wnd* a = NewWnd("a");
    Wnd* b = NewWnd("b");
    Wnd* c = NewWnd("c");
    for (Wnd* w : {a, b, c}) ASSERT_TRUE(p->AddChild(w, false, true));
    // Walks the list forwards and backwards and compares the two strings, so a wrong back link
    // fails even when the forward order is right.
    auto order = [&] {
        std::string s;
        for (Wnd* w = p->GetFirstChild(); w; w = w->GetNextSibling()) s += w->GetName();
        std::string r;
        for (Wnd* w = p->GetLastChild(); w; w = w->GetPrevSibling()) r = w->GetName() + r;
        EXPECT_EQ(s, r);
        return s;
    };
    EXPECT_TRUE(p->MoveChildToFirstPosition(c));
    EXPECT_EQ(order(), "cab");
    // The child to move comes first, then its reference: c leaves the front of "cab" and lands
    // behind b.
    EXPECT_TRUE(p->MoveChildAfter(c, b));
    EXPECT_EQ(order(), "abc");
    EXPECT_TRUE(p->MoveChildBefore(c, a));
    EXPECT_EQ(order(), "cab");
    EXPECT_TRUE(p->MoveChildToLastPosition(c));
    EXPECT_EQ(order(), "abc");
    // A window cannot be placed relative to itself, and p in the next check is not its own child.
    // Both calls are refused.
    EXPECT_FALSE(p->MoveChildBefore(a, a));
    EXPECT_FALSE(p->MoveChildToFirstPosition(p));
    EXPECT_TRUE(c->IsChildOf(p));
    EXPECT_FALSE(p->IsChildOf(c));
}

}  // namespace
}  // namespace vk2::test
