// The manager's resources: typed lookups, textures by name, the language
// switch and the reload with the UI saved, rebuilt and told around it.
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// Starts a manager with the default settings and then drops what Init logged, so the tests compare
// only their own calls. What has to be set before the start, such as prepareStore, comes too late
// here; the cursor test uses UiManagerTest for that reason.
class UiResourcesTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        StartManager();
        ClearUiCalls();
        log->clear();
    }
};

TEST_F(UiResourcesTest, TypedLookups) {
    const UiResourceHandle hello = store->Add("hello", kResString);
    store->Resource(hello)->text = u"Hello";
    const UiResourceHandle tex = store->Add("tex", kResTexture);
    const UiResourceHandle colour = store->Add("red", kResColor);
    store->Resource(colour)->colour = 0xFFFF0000u;
    EXPECT_EQ(manager->GetStringByName("hello"), u"Hello");
    EXPECT_EQ(store->Resource(hello)->refs, 1);  // the lookup's reference is given back
    // A missing name is shown in the text itself, while a handle that is unknown or of another
    // type gives one fixed text.
    EXPECT_EQ(manager->GetStringByName("x"), u"x_MISSING");
    EXPECT_EQ(manager->GetStringByHandle(tex), u"BAD_STRING_HANDLE");
    EXPECT_EQ(manager->GetStringByHandle(-1), u"BAD_STRING_HANDLE");
    EXPECT_EQ(manager->GetColorByName("red"), 0xFFFF0000u);
    EXPECT_EQ(manager->GetColorByName("none"), 0u);
    // The store would give a non-null address for this texture, so the null shows that the lookup
    // checks the type before it uses the value.
    EXPECT_EQ(manager->GetCursorByHandle(tex), nullptr);

    log->clear();
    // The mask becomes the first index whose bit is not below it: for 0x3, 1 and 2 are smaller and
    // 4 is not, so index 2 is searched. Index 10 is the highest searched; 0x800 would need 11 and,
    // like -1, does not reach the store.
    struct {
        int32_t mask;
        const char* searched;
    } masks[] = {{0x3, "find 2 n"}, {0, "find 0 n"}, {0x400, "find 10 n"}, {0x800, ""}, {-1, ""}};
    for (const auto& m : masks) {
        log->clear();
        EXPECT_EQ(manager->GetResourceHandleByName("n", m.mask), -1);
        EXPECT_EQ(Log(), m.searched) << m.mask;
    }
    EXPECT_EQ(manager->GetResourceHandleByName("", 1), -1);
    EXPECT_EQ(manager->GetResourceHandleByName("hello", 1), hello);
    // Unlike the typed lookups, a handle by name keeps its reference for the caller, so the count
    // goes from 1 to 2.
    EXPECT_EQ(store->Resource(hello)->refs, 2);
}

TEST_F(UiResourcesTest, ATextureByNameIsSharedAndUnloaded) {
    const UiResourceHandle a = manager->LoadTexture("t", "ui/t.dds", {0, 0, 1, 1}, false, false, false);
    // The name alone decides: the search finds "t", adds the second reference, and the other file
    // is never opened.
    const UiResourceHandle b = manager->LoadTexture("t", "ui/other.dds", {0, 0, 1, 1}, false, false, false);
    ASSERT_NE(a, -1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(store->Resource(a)->refs, 2);
    EXPECT_EQ(Log(), "find 1 t|texture t ui/t.dds|find 1 t");
    manager->UnloadTexture(a, false);
    EXPECT_EQ(store->Resource(a), nullptr);  // at most one reference left
}

TEST_F(UiResourcesTest, TheLanguageSwitch) {
    store->failingLists = {"UI\\broken.txt"};
    EXPECT_FALSE(manager->SetLanguage(""));
    EXPECT_TRUE(manager->SetLanguage("ENGLISH"));
    // With no language before it, the switch loads the list and the group directly; the drawer is
    // left alone and the UI is not saved.
    EXPECT_EQ(Log(), "list UI\\en.txt|load ENGLISH");
    log->clear();
    EXPECT_TRUE(manager->SetLanguage("ENGLISH"));
    EXPECT_EQ(Log(), "");
    // One language is known but its list fails, the other is not in the script's table. Either way
    // the current language stays.
    EXPECT_FALSE(manager->SetLanguage("BROKEN"));
    EXPECT_FALSE(manager->SetLanguage("KLINGON"));
    EXPECT_STREQ(manager->GetLanguage(), "ENGLISH");
    log->clear();
    EXPECT_TRUE(manager->SetLanguage("GERMAN"));
    // The new list is read first; then the reload runs between the release and the recreation of
    // the drawer's objects. 0x5FF is bits 0 to 8 and 10, so bit 9 is left out.
    EXPECT_EQ(Log(), "list UI\\de.txt|drawer release|reload 0x5FF 'ENGLISH' 'GERMAN'|drawer recreate");
    EXPECT_EQ(UiCalls(), "Save|Restore");
    EXPECT_STREQ(manager->GetLanguage(), "GERMAN");
}

TEST_F(UiResourcesTest, AReloadOfObjectsRebuildsTheWindows) {
    Wnd* w = NewWnd("w");
    const UiHandle h = w->GetUiHandle();
    TestReceiver* r = NewReceiver({});
    ASSERT_TRUE(manager->ShowWindow(h, false));
    manager->ReloadResources(kResObj, "", "");
    EXPECT_EQ(UiCalls(), "Save|Restore");
    // A request for kResObj reaches the store as 0x68, which is bits 3, 5 and 6.
    EXPECT_EQ(Log(), "reload 0x68 '' ''");
    EXPECT_EQ(manager->Objects()->Get(h), nullptr);  // freed at once
    EXPECT_NE(Root(), nullptr);
    // The shown window hung below the root; after the rebuild there is a root without children.
    EXPECT_EQ(Root()->GetFirstChild(), nullptr);
    EXPECT_EQ(manager->GetWndByHandle(r->GetUiHandle()), r);  // not a window: kept

    log->clear();
    // A group to unload with none to load does not reach the store. UI.calls was not cleared since
    // the first reload, so the single pair below means that this call added none.
    manager->ReloadResources(kResObj, "OLD", "");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(UiCalls(), "Save|Restore");
}

TEST_F(UiResourcesTest, AReloadOfStringsTellsTheWindows) {
    TestReceiver* r = NewReceiver({10, 11});
    manager->ReloadResources(kResString, "", "");
    EXPECT_EQ(Log(), "reload 0x1 '' ''");
    // Event 10 arrives during the reload itself, with the mask 0x1 in `a`; event 11 follows only
    // once events are delivered and the manager updated.
    ASSERT_EQ(r->received.size(), 1u);
    EXPECT_EQ(r->received[0].id, 10);
    EXPECT_EQ(r->received[0].sender, -2);
    EXPECT_EQ(r->received[0].a, 1);
    manager->DeliverEvents();
    manager->Update(0.0f, 0.0f);
    ASSERT_EQ(r->received.size(), 2u);
    EXPECT_EQ(r->received[1].id, 11);
    // Strings alone need no rebuild, so neither Save nor Restore is called.
    EXPECT_EQ(UiCalls(), "Update 0 0");
}

TEST_F(UiManagerTest, AReloadOfTexturesAndCursorsRenewsThem) {
    // Has to be set before StartManager, since the manager takes its default cursor while it
    // starts.
    prepareStore = [](TestStore* s) { s->Add("default", kResCursor); };
    StartManager();
    const UiResourceHandle cursor = manager->DefaultCursor();
    ASSERT_NE(cursor, -1);
    EXPECT_EQ(store->Resource(cursor)->refs, 2);  // the store's and the manager's
    log->clear();
    manager->ReloadResources(kResTexture | kResCursor, "", "");
    // 0x12 is 0x2 for textures and 0x10 for cursors. The cursor is searched again by its index, 4,
    // after the reload.
    EXPECT_EQ(Log(), "drawer release|reload 0x12 '' ''|drawer recreate|find 4 default");
    EXPECT_EQ(manager->DefaultCursor(), cursor);
    // The new search added a reference, so a count of 2 shows that the manager gave its old one
    // back; otherwise it would be 3.
    EXPECT_EQ(store->Resource(cursor)->refs, 2);
}

}  // namespace
}  // namespace vk2::test
