// The lists' shared behaviour, shown on a string list whose script measures
// its items: geometry and the scroll bar, styles, editing with its events,
// selection, hover and input.
#include <string>
#include <vector>

#include "list_widget_fixture.h"
#include "ui/widgets/lists/string_list.h"

namespace vk2::test {
namespace {

// Builds a string list whose item sizes come from a Lua function and checks its layout, styles,
// edits, selection and input against exact numbers. SetUp registers the list class before the
// manager starts, then makes the bar prototype and a receiver that turns list events into short
// strings in `seen`. Tests call MakeList first, since Bar and the checks go through the `list` it
// sets. Events are posted and arrive with a later frame, so Seen runs a frame, joins what came in
// with "|" and empties the log. A text such as "24:7,(2 -1)" reads as event id, the value given by
// the caller, then new and previous index.
class ListBaseTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        RegisterClassInfo(WStr::s_classInfo);
        Start();
        ScrollPrototype();
        events = NewReceiver({kUiEventListItemOverroled, kUiEventListItemSelected, kUiEventListItemActivated});
        // The activated event carries the item index as a plain integer in value2, while the hover
        // and selection events carry a pair of new and previous index. Reading value2 by the wrong
        // type would spoil the text, so the id picks the format.
        events->onEvent = [this](const UiEvent& e) {
            char t[96];
            if (e.id == kUiEventListItemActivated)
                std::snprintf(t, sizeof t, "%d:%d,%d", e.id, e.value1.AsInt(), e.value2.AsInt());
            else
                std::snprintf(t, sizeof t, "%d:%d,(%d %d)", e.id, e.value1.AsInt(), e.value2.AsPointI()[0],
                              e.value2.AsPointI()[1]);
            seen.push_back(t);
        };
    }
    // A loaded, shown list at (100, 100) whose items measure `sizes` (by
    // index, the last repeated); the bar 16 wide with 2 and 3 of margins.
    StringList* MakeList(UiRect rect, std::vector<int> sizes, int count, uint32_t style = LS_VERTICAL) {
        // The script table has to be bound before F_MeasureItem is put into it, and both come
        // before the first item. Items go in after PostLoad and ShowWindow, so the list is in its
        // loaded state when it measures them.
        list = Create<StringList>("StringList", "list", rect);
        BindWindowScriptTable(list, "list", "");
        std::string t = "UI.list.sizes = {";
        for (int s : sizes) t += std::to_string(s) + ",";
        // Item indices start at 0 and Lua arrays at 1, hence s[i + 1]. Past the end that is nil
        // and the last size is used: with {20}, ten items are 20 long each.
        Run(t + "} UI.list.F_MeasureItem = function(self, i) local s = self.sizes "
                "return s[i + 1] or s[#s] end");
        list->SetListStyle(style);
        list->SetScrollPrototype("ScrollProto");
        // The 4 and the 6 are the client area's side margins without a bar. With a bar the right
        // margin becomes 2 + 16 + 3 instead of 6.
        const float spacing[9] = {4, 0, 6, 0, 0, 0, 2, 0, 3};
        list->SetSpacing(spacing);
        list->PostLoad();
        manager->ShowWindow(list->GetUiHandle(), false);
        // The digit is made by adding to u'0', so the texts stay "item 0" to "item 9" for up to
        // ten items, the largest count used here.
        for (int i = 0; i < count; ++i) list->InsertItemText((u"item " + std::u16string(1, u'0' + i)).c_str(), i);
        // Lets events caused by the set-up arrive and drops them, so a test's first Seen holds its
        // own events alone.
        Frame();
        seen.clear();
        return list;
    }
    ScrollWnd* Bar() { return list->GetAttachedScrollBar(); }
    std::string Seen() {
        Frame();
        std::string s = Join(seen);
        seen.clear();
        return s;
    }
    StringList* list = nullptr;
    TestReceiver* events = nullptr;
    std::vector<std::string> seen;
};

TEST_F(ListBaseTest, GeometryAndScrollBar) {
    MakeList({100, 100, 200, 50}, {20, 30, 10}, 3);
    // The gap lies between items, not after the last: item 1 starts at 20 + 5 = 25, item 2 at 25 +
    // 30 + 5 = 60, and the sum is 60 + 10 = 70. The bar's maximum is that sum less the client
    // height, 70 - 50 = 20.
    list->SetSpaceBetweenItems(5);
    EXPECT_FLOAT_EQ(list->GetItemOffset(0), 0);
    EXPECT_FLOAT_EQ(list->GetItemOffset(1), 25);
    EXPECT_FLOAT_EQ(list->GetItemOffset(2), 60);
    EXPECT_FLOAT_EQ(list->GetItemsSummarySize(), 70);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FLOAT_EQ(Bar()->GetMin(), 0);
    EXPECT_FLOAT_EQ(Bar()->GetMax(), 20);
    EXPECT_FLOAT_EQ(Bar()->GetPageSize(), list->GetClientRect().h);
    EXPECT_FLOAT_EQ(list->GetClientRect().w, 200 - 4 - (2 + 3 + 16));
    EXPECT_FLOAT_EQ(Bar()->GetRect().x, 200 - 2 - 16);

    // Scrolled by 10, item 0 still shows its lower half and counts as visible, but the top item is
    // 1, which starts inside the view.
    Bar()->SetPos(10, 8);
    EXPECT_TRUE(list->IsItemVisible(0));
    EXPECT_EQ(list->GetTopItem(), 1);
    // The point is moved by the scroll position before the search: -5 + 10 = 5, which lies in item
    // 0 (0 to 20).
    EXPECT_EQ(list->GetItemAtPoint(10, -5), 0);  // above the client area, still item 0
    // Item 1 covers 25 to 55 and the view 10 to 60, so nothing has to move. Item 0 starts above
    // the view, so the second call scrolls back to 0.
    list->EnsureItemVisible(1, false);
    EXPECT_FLOAT_EQ(Bar()->GetPos(), 10);
    list->EnsureItemVisible(0, false);
    EXPECT_FLOAT_EQ(Bar()->GetPos(), 0);

    // The hide style: once the items fit the bar leaves, the margin is back.
    list->SetListStyle(list->GetListStyle() | LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL);
    // The script measures by index, so the sizes must match the list as it is after the removal.
    // Two items then take 20 + 5 + 10 = 35, which fits into 50.
    Run("UI.list.sizes = {20, 10}");
    list->RemoveItem(1);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_FLOAT_EQ(list->GetClientRect().w, 200 - 4 - 6);
}

TEST_F(ListBaseTest, StylesAndTheirText) {
    MakeList({100, 100, 200, 50}, {20}, 0);
    struct Case {
        uint32_t in, out;
    };
    // One axis bit has to remain: no axis becomes vertical (1), and both axes (3) become vertical
    // too. Other bits pass through, as 0x16 shows.
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{2, 2}, Case{0x16, 0x16}}) {
        list->SetListStyle(c.in);
        EXPECT_EQ(list->GetListStyle(), c.out) << c.in;
    }
    UiValue v;
    // Space and tab both separate names, and case matters: had "ls_vertical" counted, both axis
    // bits would be set and the result would have fallen back to vertical.
    v.SetString("LS_HORIZONTAL LS_SORTED\tls_vertical");
    list->SetProperty(list->GetPropertyId("listStyle"), v, {});
    EXPECT_EQ(list->GetListStyle(), 0x12u);
    ASSERT_TRUE(list->GetProperty(42, v));
    EXPECT_STREQ(v.ToString(), "LS_HORIZONTAL LS_SORTED");
    EXPECT_EQ(ParseListStyle(""), 0u);
    EXPECT_EQ(FormatListStyle(0), "");
    EXPECT_EQ(list->GetPropertyId("spaceBwItems"), 43);
    EXPECT_EQ(list->GetPropertyId("itemsLayer"), 57);
    // Lengths along the axis of the list at the time.
    v.SetFloat(10);
    // The length is given for 2048 x 1536 and kept in 1024 x 768 units, so 10 becomes 5.
    list->SetProperty(43, v, UiResolution{2048, 1536});
    EXPECT_FLOAT_EQ(list->GetSpaceBetweenItems(), 5);
}

TEST_F(ListBaseTest, EditingKeepsIndicesAndPostsNextFrame) {
    MakeList({100, 100, 200, 300}, {20}, 5);
    list->SelectItem(2, 7);
    EXPECT_EQ(Seen(), "24:7,(2 -1)");
    // The selection is an index, not an item: 2 now means the former item 3. As the index did not
    // change, no event is posted.
    list->RemoveItem(2);  // the selected middle item
    EXPECT_EQ(list->GetSelectedItem(), 2);
    EXPECT_EQ(Seen(), "");
    list->InsertItemText(u"new", 0);  // before the selection
    EXPECT_EQ(list->GetSelectedItem(), 2);
    list->SelectItem(4, 0);
    Seen();
    // Index 4 no longer exists among four items, so the selection steps back to 3. The event has
    // -1 as its first value, as there is no caller's value to pass on.
    list->RemoveItem(4);  // the selected last one
    EXPECT_EQ(list->GetSelectedItem(), 3);
    EXPECT_EQ(Seen(), "24:-1,(3 4)");

    // Selecting the selected item again posts nothing. An index equal to the item count is
    // ignored, while -1 is valid and clears the selection.
    list->SelectItem(3, 0);
    EXPECT_EQ(Seen(), "");
    list->SelectItem(list->GetNumItems(), 0);
    EXPECT_EQ(list->GetSelectedItem(), 3);
    list->SelectItem(-1, 5);
    EXPECT_EQ(Seen(), "24:5,(-1 3)");
    list->RemoveItem(0);  // no selection: the last one
    EXPECT_EQ(list->GetSelectedItem(), 2);
    EXPECT_EQ(Seen(), "24:-1,(2 -1)");

    list->ActivateItem(1, 3);
    // Index 9 is outside the list, so one activation is reported, not two.
    list->ActivateItem(9, 3);
    EXPECT_EQ(Seen(), "25:3,1");

    // The cvar is back at 4 before Seen runs its frame, so the event was held back when the
    // selection changed, not when events were delivered. The selection itself still changes.
    cvars::ui_enableStatus.SetInt(0);
    list->SelectItem(0, 0);
    cvars::ui_enableStatus.SetInt(4);
    EXPECT_EQ(list->GetSelectedItem(), 0);
    EXPECT_EQ(Seen(), "");

    // With the script method present the change goes to it instead of the event. The middle
    // argument, 0, is the previous index.
    Hook("list", "F_OnChangeSelectedItem");
    ClearUiCalls();
    list->SelectItem(1, 1);
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(Calls(), "list.F_OnChangeSelectedItem 1 0 1");
}

TEST_F(ListBaseTest, DeleteCallbackMayEmptyTheList) {
    MakeList({100, 100, 200, 300}, {20}, 4, LS_VERTICAL | LS_DELETE_ITEMS_ON_REMOVING);
    // The callback empties the list while RemoveItem is still at work, and again from inside each
    // nested call. The expected "1,0,2,3" shows that an item is reported once and under the index
    // it had before the removal began.
    Run("UI.list.deleted = {} UI.list.F_DeleteItem = function(self, i) table.insert(self.deleted, i) "
        "self.w:RemoveAllItems() end");
    list->RemoveItem(1);
    EXPECT_EQ(list->GetNumItems(), 0);
    Run("__d = table.concat(UI.list.deleted, ',')");
    EXPECT_EQ(GlobalString("__d"), "1,0,2,3");
    list->InsertItemText(u"a", 0);
    list->InsertItemText(u"b", 1);
    list->RemoveAllItems();
    EXPECT_EQ(list->GetNumItems(), 0);
}

TEST_F(ListBaseTest, MouseKeysAndWheel) {
    MakeList({100, 100, 200, 60}, {20}, 10);
    list->SetStyle(kWndFocusOnLButton);
    list->SetScrollWheelStep(20);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FLOAT_EQ(Bar()->GetMax(), 140);

    // The view is 60 high and starts at 0, so y 45 falls into item 2 (40 to 60). The hover event
    // comes before the selection, and both have 1 as first value for the mouse.
    Click(150, 100 + 45);  // item 2
    EXPECT_EQ(manager->FocusWnd(), list->GetUiHandle());
    EXPECT_EQ(list->GetSelectedItem(), 2);
    EXPECT_EQ(Seen(), "23:1,(2 -1)|24:1,(2 -1)");
    Send(109, 40);
    EXPECT_EQ(list->GetSelectedItem(), 3);
    Send(109, 38);
    EXPECT_EQ(list->GetSelectedItem(), 2);
    Send(109, 37);  // across the axis
    EXPECT_EQ(list->GetSelectedItem(), 2);
    Seen();
    // Enter activates the selected item with 0 as first value, where the mouse gives 1.
    Send(109, 13);
    EXPECT_EQ(Seen(), "25:0,2");
    EXPECT_FLOAT_EQ(Bar()->GetPos(), 20);  // the down arrow scrolled item 3 to the end
    // Back to the top, so that a y inside the list divided by 20 is again the item index for the
    // clicks below.
    Bar()->SetPos(0, -1);

    list->SetListStyle(list->GetListStyle() | LS_ACTIVATE_ITEM_BY_SINGLE_CLICK);
    Click(150, 100 + 25);
    const std::string single = Seen();
    // A substring is searched for because the mouse move adds a hover event in front. Selection
    // must come directly before activation.
    EXPECT_NE(single.find("24:1,(1 2)|25:1,1"), std::string::npos) << single;
    list->SetListStyle(list->GetListStyle() & ~uint32_t(LS_ACTIVATE_ITEM_BY_SINGLE_CLICK));
    Frame(1.0f);  // the click detector forgets the press
    MoveTo(150, 100 + 5);
    // Two presses a frame apart act as a double click. The single click style was taken off above,
    // so the activation of item 0 can't come from one press.
    Send(111, 0);
    Frame();
    Send(111, 0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_NE(Seen().find("25:1,0"), std::string::npos);

    Bar()->SetPos(100, -1);
    MoveTo(150, 130);
    Send(114, 1);
    EXPECT_FLOAT_EQ(Bar()->GetPos(), 80);

    list->SetListStyle(list->GetListStyle() | LS_CHANGE_SELECTION_BY_WHEEL);
    struct Case {
        float pos;
        int notches, selected;
        float after;
    };
    // The selection starts at 5 and moves against the notches, clamped to the list: 5 + 10 becomes
    // 9. The bar moves just enough to show it: item 3 starts at 60, item 7 ends at 160 and needs
    // 160 - 60 = 100, item 9 ends at 200 and needs 140.
    for (const Case c : {Case{100, 2, 3, 60}, Case{0, -2, 7, 100}, Case{0, -10, 9, 140}}) {
        list->SelectItem(5, 0);
        // Set after SelectItem, which may scroll by itself, so that the case starts from its own
        // position.
        Bar()->SetPos(c.pos, -1);
        Seen();
        Send(114, c.notches);
        EXPECT_EQ(list->GetSelectedItem(), c.selected) << c.notches;
        EXPECT_FLOAT_EQ(Bar()->GetPos(), c.after) << c.notches;
    }
    // The loop drains events before each turn of the wheel, so this holds those of the last case.
    // A selection by wheel has 2 as its first value.
    EXPECT_NE(Seen().find("24:2,"), std::string::npos);

    list->RemoveAllItems();
    Seen();
    Send(109, 40);
    Send(114, -1);
    EXPECT_EQ(Seen(), "");
}

TEST_F(ListBaseTest, SelectionFollowsTheMouse) {
    MakeList({100, 100, 200, 100}, {20}, 4, LS_VERTICAL | LS_SELECT_BY_MOUSE_MOVE);
    MoveTo(150, 100 + 25);
    EXPECT_EQ(Seen(), "23:1,(1 -1)|24:1,(1 -1)");
    // Leaving the list ends the hover but not the selection: no event 24 follows.
    MoveTo(600, 600);
    EXPECT_EQ(list->GetOverroledItem(), -1);
    EXPECT_EQ(Seen(), "23:1,(-1 1)");
}

// A list shown again starts without a hover, whatever its items heard while
// it was hidden (here a mouse move handed to it directly); the next move
// over it finds the item under the mouse.
TEST_F(ListBaseTest, ShowingTheListAgainClearsTheHover) {
    MakeList({100, 100, 200, 100}, {20}, 4);
    manager->HideWindow(list->GetUiHandle(), false);
    // The point is in the list's own coordinates, so y 25 is item 1 without subtracting the
    // window's 100.
    list->OnMouseMove(50, 25, 0, 0, list->GetUiHandle());
    ASSERT_EQ(list->GetOverroledItem(), 1);
    manager->ShowWindow(list->GetUiHandle(), false);
    EXPECT_EQ(list->GetOverroledItem(), -1);
    MoveTo(150, 100 + 45);
    EXPECT_EQ(list->GetOverroledItem(), 2);
}

}  // namespace
}  // namespace vk2::test
