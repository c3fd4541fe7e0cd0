// The window list: item windows stacked in the box and slid by the bar,
// insertion checks (also windows that would loop the tree), removal with
// and without deleting, the box made at load, and copies of prototypes.
#include "list_widget_fixture.h"
#include "ui/widgets/lists/wnd_list.h"

namespace vk2::test {
namespace {

class WndListTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        Start();
        ScrollPrototype();
    }
    // The script table, the bar's prototype and the spacing are set before PostLoad, which makes
    // the box that holds the items. The list is shown at the end, so a test that wants it inside
    // another window has to hide it first.
    WndList* MakeList(const char* name = "list", UiRect rect = {100, 100, 200, 100}) {
        auto* l = Create<WndList>("WndList", name, rect);
        BindWindowScriptTable(l, name, "");
        l->SetScrollPrototype("ScrollProto");
        l->SetSpaceBetweenItems(10);
        l->PostLoad();
        manager->ShowWindow(l->GetUiHandle(), false);
        return l;
    }
    Wnd* Item(const char* name, float height) { return Create(("Wnd"), name, {5, 0, 50, height}); }
    // Gives the tops of the items in list order, cut to whole numbers and separated by spaces.
    // They are relative to the box, so an item slid out at the top is negative.
    std::string Tops(WndList* l) {
        std::string s;
        for (int i = 0; i < l->GetNumItems(); ++i)
            s += (i ? " " : "") + std::to_string(int(l->GetItemWnd(i)->GetRect().y));
        return s;
    }
};

TEST_F(WndListTest, ItemWindowsStackAndSlide) {
    WndList* list = MakeList();
    Wnd* box = manager->GetWindow(list->GetBoxHandle());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), list);
    Wnd* a = Item("a", 40);
    for (Wnd* w : {a, Item("b", 40), Item("c", 60)}) EXPECT_GE(list->AddItem(w->GetUiHandle()), 0);
    // Each top is the previous top plus that item's height plus the spacing of 10: 0, then 0 + 40
    // + 10 = 50, then 50 + 40 + 10 = 100.
    EXPECT_EQ(Tops(list), "0 50 100");
    EXPECT_EQ(a->GetParent(), box);
    EXPECT_FLOAT_EQ(a->GetRect().x, 5);
    const UiRect client = list->GetClientRect();
    EXPECT_FLOAT_EQ(box->GetRect().w, client.w);
    EXPECT_FLOAT_EQ(box->GetRect().h, client.h);
    ScrollWnd* bar = list->GetAttachedScrollBar();
    ASSERT_NE(bar, nullptr);
    // The items take 40 + 10 + 40 + 10 + 60 = 160, with no spacing after the last. The view shows
    // 100 of it, which leaves 60 to scroll.
    EXPECT_FLOAT_EQ(bar->GetMax(), 60);
    bar->SetPos(30, 8);
    EXPECT_EQ(Tops(list), "-30 20 70");

    bar->SetPos(0, 8);
    // A new item height does not move the items below by itself. Only RecalcLayot restacks them:
    // 10 + 10 = 20, then 20 + 40 + 10 = 70.
    a->SetHeight(10);
    EXPECT_EQ(Tops(list), "0 50 100");
    list->RecalcLayot();
    EXPECT_EQ(Tops(list), "0 20 70");
    // An index past the end gives -1 or null, so callers can probe without asking for the count
    // first.
    EXPECT_EQ(list->GetItem(5), -1);
    EXPECT_EQ(list->GetItemWnd(5), nullptr);
}

TEST_F(WndListTest, InsertionRefusesWhatCannotBeAnItem) {
    WndList* list = MakeList();
    // A receiver has a valid handle but is no window, so a check for an existing handle alone
    // would let it in.
    TestReceiver* notWindow = NewReceiver({});
    Wnd* outer = Shown("outer", {0, 0, 500, 500});
    WndList* inner = MakeList("inner");
    manager->HideWindow(inner->GetUiHandle(), true);
    ASSERT_TRUE(outer->AddChild(inner, true, true));
    struct Case {
        const char* what;
        UiHandle handle;
    };
    const Case cases[] = {
        {"not a window", notWindow->GetUiHandle()},
        {"none", -1},
        {"the root", 0},
        {"the list itself", list->GetUiHandle()},
        {"its box", list->GetBoxHandle()},
    };
    for (const Case& c : cases) EXPECT_EQ(list->AddItem(c.handle), -1) << c.what;
    // The outer window contains the list, and the list's box would become its parent. That would
    // close a loop in the tree, which any walk through parents or children would follow without
    // end.
    EXPECT_EQ(inner->AddItem(outer->GetUiHandle()), -1) << "a window the list lies inside";
    EXPECT_EQ(list->GetNumItems(), 0);

    // PostLoad is not called here, so this list has no box to put an item into and has to refuse
    // even a proper window.
    auto* boxless = Create<WndList>("WndList", "boxless", {0, 0, 100, 100});
    EXPECT_EQ(boxless->AddItem(Item("x", 10)->GetUiHandle()), -1);
}

TEST_F(WndListTest, ReplacingAndRemovingItems) {
    WndList* list = MakeList();
    Wnd* a = Item("a", 20);
    Wnd* b = Item("b", 20);
    list->AddItem(a->GetUiHandle());
    list->AddItem(b->GetUiHandle());
    Wnd* loose = Item("loose", 30);
    // SetItem only exchanges the handle in the slot. The new window is not moved into the box, and
    // the old one is not deleted.
    list->SetItem(1, loose->GetUiHandle());
    EXPECT_EQ(list->GetItem(1), loose->GetUiHandle());
    EXPECT_EQ(loose->GetParent(), nullptr);  // left where it was
    EXPECT_NE(manager->GetWindow(b->GetUiHandle()), nullptr);

    // Without the delete style, removal only drops the entry. The window lives on as a child of
    // the box, and the caller still has to deal with it.
    list->RemoveItem(0);
    EXPECT_NE(manager->GetWindow(a->GetUiHandle()), nullptr);
    EXPECT_EQ(a->GetParent(), manager->GetWindow(list->GetBoxHandle()));

    list->SetListStyle(list->GetListStyle() | LS_DELETE_ITEMS_ON_REMOVING);
    Wnd* c = Item("c", 20);
    list->AddItem(c->GetUiHandle());
    // The handle is read before the removal, since the window may not be touched afterwards. The
    // list holds loose at index 0 by now, so c is at index 1.
    const UiHandle ch = c->GetUiHandle();
    list->RemoveItem(1);
    EXPECT_EQ(manager->GetWindow(ch), nullptr);
}

TEST_F(WndListTest, CopiesOfAPrototypeTakeItsItems) {
    WndList* proto = MakeList("proto");
    proto->AddItem(Item("one", 20)->GetUiHandle());
    proto->AddItem(Item("two", 30)->GetUiHandle());
    auto* copy = Create<WndList>("WndList", "copy", {0, 0, 200, 100});
    BindWindowScriptTable(copy, "copy", "");
    // The copy gets its box here, without a PostLoad. The items are new windows with the same
    // names, so changing one does not touch the prototype's.
    ASSERT_TRUE(copy->InitFromPrototype(proto));
    ASSERT_EQ(copy->GetNumItems(), 2);
    EXPECT_STREQ(copy->GetItemWnd(0)->GetName(), "one");
    EXPECT_STREQ(copy->GetItemWnd(1)->GetName(), "two");
    EXPECT_NE(copy->GetItem(0), proto->GetItem(0));
    EXPECT_EQ(copy->GetItemWnd(1)->GetParent(), manager->GetWindow(copy->GetBoxHandle()));

    // One prototype item whose window is gone: false.
    manager->RemoveUiObj(proto->GetItem(1));
    auto* partial = Create<WndList>("WndList", "partial", {0, 0, 200, 100});
    BindWindowScriptTable(partial, "partial", "");
    EXPECT_FALSE(partial->InitFromPrototype(proto));
    // The missing window makes the result false but does not undo the work: the item before it has
    // been copied and stays.
    EXPECT_EQ(partial->GetNumItems(), 1);
}

}  // namespace
}  // namespace vk2::test
