// The combo box: its list's height, opening and closing with the demo, the
// drop button and the mouse, choosing an item, and the one open combo box
// the UI keeps.
#include "list_widget_fixture.h"
#include "ui/widgets/controls/button_wnd.h"
#include "ui/widgets/controls/ui_controls.h"
#include "ui/widgets/lists/combo_box.h"
#include "ui/widgets/lists/string_list.h"

namespace vk2::test {
namespace {

// Each test builds its combo boxes with MakeCombo and must store one in first before a frame
// delivers an event, because the listener dereferences first to tell senders apart. Seen then
// returns what has been logged since it was last called.
class ComboBoxTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        InstallControlClasses();
        RegisterClassInfo(WStr::s_classInfo);
        Start();
        ScrollPrototype();
        events = NewReceiver({kUiEventComboOpen, kUiEventComboItemActivated});
        events->onEvent = [this](const UiEvent& e) {
            // An entry reads id:sender:detail, where the sender is 1 for first and 2 for another
            // window. An opening or closing gives "26:1:open" or "26:1:closed"; an activation
            // gives its two values, so "27:1:1,3" carries 1 and then item 3.
            seen.push_back(std::to_string(e.id) + ":" + std::to_string(e.sender == first->GetUiHandle() ? 1 : 2) +
                           ":" + (e.id == kUiEventComboOpen ? (e.value1.AsBool() ? "open" : "closed")
                                                             : std::to_string(e.value1.AsInt()) + "," +
                                                                   std::to_string(e.value2.AsInt())));
        };
    }
    // The combo box: demo 30 high at 0, the drop button beside it, the list
    // at 30 (items 24 by its script) with a bar; min 50, max 200, gaps 5, 2.
    ComboBox* MakeCombo(const char* name, UiRect rect, int items, uint32_t checkStyle = CHS_CHECK_ON_MOUSE_UP) {
        // The children, items and height properties are all in place before PostLoad, after which
        // the tests find the list closed and detached. Labels add the index to the character '0',
        // so items must not exceed 10: "size 9" is the last one with a digit.
        auto* c = Create<ComboBox>("ComboBoxWnd", name, rect);
        BindWindowScriptTable(c, name, "");
        Wnd* demo = Create("Wnd", "demo", {0, 0, 170, 30}, c);
        demo->CreateLayer(kLayerText, 0, WA_NORMAL);
        auto* button = Create<CheckButtonWnd>("CheckButtonWnd", "dropBtn", {170, 0, 30, 30}, c);
        button->SetCheckStyle(checkStyle);
        auto* list = Create<StringList>("StringList", "list", {0, 30, 200, 100}, c);
        const std::string listName = std::string(name) + "_list";
        BindWindowScriptTable(list, listName.c_str(), "");
        // A fixed height makes the sums in the tests exact: 10 items are 240 high, 40 more than
        // the 200 the list may take.
        Run("UI." + listName + ".F_MeasureItem = function(self, i) return 24 end");
        list->SetScrollPrototype("ScrollProto");
        for (int i = 0; i < items; ++i) list->InsertItemText((u"size " + std::u16string(1, u'0' + i)).c_str(), i);
        const UiResolution ref{};
        UiValue v;
        for (auto [prop, value] : {std::pair{"minListHeight", 50.0f}, std::pair{"maxListHeight", 200.0f},
                                   std::pair{"spaceBwListAndBottom", 5.0f}, std::pair{"spaceBwDemoAndBottom", 2.0f}}) {
            v.SetFloat(value);
            c->SetProperty(c->GetPropertyId(prop), v, ref);
        }
        c->PostLoad();
        manager->ShowWindow(c->GetUiHandle(), false);
        return c;
    }
    // Events wait for a frame, so one is run before the log is read. The log is then emptied,
    // which lets the next call show newer events only.
    std::string Seen() {
        Frame();
        std::string s = Join(seen);
        seen.clear();
        return s;
    }
    std::u16string DemoText(ComboBox* c) {
        const char16_t* t = c->Demo()->GetText(-1);
        return t ? t : u"";
    }
    TestReceiver* events = nullptr;
    std::vector<std::string> seen;
    // The combo box whose events are logged with sender 1; MakeCombo leaves it alone, so a second
    // box counts as 2.
    ComboBox* first = nullptr;
};

TEST_F(ComboBoxTest, LoadedClosedAndListHeights) {
    first = MakeCombo("combo", {100, 100, 200, 30}, 10);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(first->List()->GetParent(), nullptr);
    EXPECT_FALSE(first->DropButton()->IsChecked());
    EXPECT_EQ(Seen(), "26:1:closed");
    // Ten items need 240, which the maximum cuts to 200. The closed box is the demo's 30 plus the
    // gap of 2.
    EXPECT_FLOAT_EQ(first->List()->GetRect().h, 200);
    EXPECT_FLOAT_EQ(first->GetRect().h, 32);
    while (first->List()->GetNumItems() > 1) first->List()->RemoveItem(0);
    first->RecalcLayot();
    // The one item left is 24 high, so the minimum of 50 applies.
    EXPECT_FLOAT_EQ(first->List()->GetRect().h, 50);
    first->List()->RemoveAllItems();
    first->RecalcLayot();
    EXPECT_FLOAT_EQ(first->List()->GetRect().h, 50);  // an empty list counts 0
    first->List()->InsertItemText(u"one", 0);
    // The maximum wins over the minimum of 50, and the setter lays the list out again without a
    // call to RecalcLayot.
    first->SetMaxListHeight(0);
    EXPECT_FLOAT_EQ(first->List()->GetRect().h, 0);
}

TEST_F(ComboBoxTest, OpeningSelectsTheDemoTextAndClosing) {
    first = MakeCombo("combo", {100, 100, 200, 30}, 10);
    Seen();
    first->SetDemoText(u"size 9");
    first->OpenList();
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(first->List()->GetParent(), first);
    // The demo's 30, the list's 200 and the bottom gap of 5.
    EXPECT_FLOAT_EQ(first->GetRect().h, 235);
    EXPECT_TRUE(first->DropButton()->IsChecked());
    // Opening looks for the item whose text equals the demo's and selects it. Item 9 starts at
    // 216, too far down to be scrolled to the top.
    EXPECT_EQ(first->List()->GetSelectedItem(), 9);
    EXPECT_FLOAT_EQ(first->List()->GetScrollPos(), 40);  // as far as the range [0, 40] allows
    EXPECT_FALSE(first->List()->IsItemVisible(0));
    EXPECT_EQ(Seen(), "26:1:open");
    first->CloseList();
    EXPECT_FLOAT_EQ(first->GetRect().h, 32);
    EXPECT_EQ(first->List()->GetParent(), nullptr);
    EXPECT_EQ(Seen(), "26:1:closed");

    first->SetDemoText(u"size 1");
    first->OpenList();
    EXPECT_EQ(first->List()->GetSelectedItem(), 1);
    // Item 1 starts at 24, inside the scroll range, so it can become the top item.
    EXPECT_EQ(first->List()->GetTopItem(), 1);
    first->CloseList();
    // At 40 the top item is 1, so finding item 0 on top after the next opening proves that a text
    // without a match resets the scroll as well as the selection.
    first->List()->GetAttachedScrollBar()->SetPos(40, -1);
    first->SetDemoText(u"no such");
    first->OpenList();
    EXPECT_EQ(first->List()->GetSelectedItem(), -1);
    EXPECT_EQ(first->List()->GetTopItem(), 0);
}

TEST_F(ComboBoxTest, ChoosingAnItem) {
    first = MakeCombo("combo", {100, 100, 200, 30}, 10);
    first->OpenList();
    Seen();
    // A double click on item 3 (the list at 130 on screen, items of 24).
    MoveTo(150, 130 + 3 * 24 + 10);
    // The pointer is at 212, inside item 3, which spans 202 to 226. Two presses without a release
    // between them are enough for the double click.
    Send(111, 0);
    Frame();
    Send(111, 0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(DemoText(first), u"size 3");
    EXPECT_FALSE(first->IsOpen());
    // The closing is reported before the activation. A search is used because the log may hold
    // other entries around the pair.
    EXPECT_NE(Seen().find("26:1:closed|27:1:1,3"), std::string::npos);

    // Index -1 empties the demo and is still reported; the box is already closed, so no closing
    // event comes with it.
    first->ActivateItem(-1, 0);
    EXPECT_EQ(DemoText(first), u"");
    EXPECT_EQ(Seen(), "27:1:0,-1");
}

TEST_F(ComboBoxTest, DropButtonAndDemoPresses) {
    first = MakeCombo("combo", {100, 100, 200, 30}, 10);
    Seen();
    first->DropButton()->Check(true, 1);  // as a click on the button would
    Frame();
    EXPECT_TRUE(first->IsOpen());
    // Closing by code also clears the button's check, which keeps the two in step.
    first->CloseList();
    EXPECT_FALSE(first->DropButton()->IsChecked());

    MoveTo(120, 110);  // the demo
    Send(111, 0);
    EXPECT_FALSE(first->IsOpen());  // toggles on release without CHS_CHECK_ON_MOUSE_DOWN
    Send(112, 0);
    EXPECT_TRUE(first->IsOpen());
    Frame(1.0f);

    // This box is not stored in first. Its button style makes the demo open the list on the press,
    // and the later release must not toggle it shut again.
    ComboBox* down = MakeCombo("down", {400, 100, 200, 30}, 3, CHS_CHECK_ON_MOUSE_DOWN);
    MoveTo(420, 110);
    Send(111, 0);
    EXPECT_TRUE(down->IsOpen());
    // The older box is found closed once a frame has run after the new one opened.
    Frame();
    EXPECT_FALSE(first->IsOpen());  // a second open combo box closes the first
    Send(112, 0);
    EXPECT_TRUE(down->IsOpen());
}

TEST_F(ComboBoxTest, ClosesOnOutsidePressesAndHiding) {
    first = MakeCombo("combo", {100, 100, 200, 30}, 10);
    Shown("elsewhere", {600, 600, 50, 50});
    struct Case {
        int button;
        bool closes;
    };
    // Buttons 0 and 1 close the list when pressed over another window; button 2 leaves it open, so
    // CloseList below has to reset the box for the next round.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        first->OpenList();
        Frame();
        MoveTo(620, 620);
        Send(111, c.button);
        Send(112, c.button);
        EXPECT_EQ(first->IsOpen(), !c.closes) << c.button;
        first->CloseList();
        Frame(1.0f);
    }
    first->OpenList();
    // Hiding closes the list at once, with no frame in between.
    manager->HideWindow(first->GetUiHandle(), true);
    EXPECT_FALSE(first->IsOpen());
}

}  // namespace
}  // namespace vk2::test
