// Resource list files, loading groups, unloads and reloads.
#include "core/files/file_access_listener.h"
#include "widget_fixture.h"

namespace vk2::test {

namespace {

// Exercises the resource store's list files: which items a list accepts, in what order a loading
// group reads them, and what unloads and reloads leave behind. Tests write small definition and
// list files, load the list, then load groups and look resources up by name. The fixture's hook
// puts each loading step into g_progress, and the effect hook of one test adds to the same vector,
// so the joined text shows where an effect load falls among the steps.
std::vector<std::string> g_progress;

// The definition files the store opens, by their folder-less names.
class OpenedFiles : public FileAccessListener {
public:
    // Keeps the first letter of files opened for reading whose bare name is five characters with a
    // dot in second place. "ui\\s.txt" becomes "s.txt" and adds "s"; "list.txt" adds nothing. The
    // order of letters is therefore the order of opens.
    void OnFileOpen(const char* path, const char* flag) override {
        std::string p(path);
        const size_t slash = p.find_last_of("\\/");
        if (slash != std::string::npos) p.erase(0, slash + 1);
        if (std::string(flag) == "r" && p.size() == 5 && p[1] == '.') names += p.substr(0, 1);
    }
    void OnAsyncRead(const char*, int, int) override {}
    std::string names;
};

}  // namespace

class UiResourceListsTest : public WidgetTest {
protected:
    // g_progress is global and outlives a test, so it is emptied before the hook starts adding to
    // it.
    void SetUp() override {
        WidgetTest::SetUp();
        g_progress.clear();
        rend::SetLoadingProgressHook([](int step) { g_progress.push_back(std::to_string(step)); });
    }
    // The hook is global too; left in place, it would go on filling g_progress during later tests.
    void TearDown() override {
        rend::SetLoadingProgressHook(nullptr);
        WidgetTest::TearDown();
    }
    // A name that does not resolve gives 0, so comparing with a non-zero color also proves that
    // the resource exists.
    uint32_t Color(const char* name) {
        auto* r = Get<UiResourceColor>(Find(kResColor, name));
        return r ? r->Color() : 0;
    }
};

// One bad item makes the whole call return false, yet the good items around it are still listed.
TEST_F(UiResourceListsTest, ItemsNeedAFileAGroupAndAKnownType) {
    WriteText("ui\\list.txt",
              "Item { fileName \"a.txt\" resourceType STRING }\n"
              "Item { fileName \"b.txt\" resourceType TEXTUR loadingGroups \"BASE\" }\n"
              "Item { fileName \"C.TXT\" resourceType STRING loadingGroups \"BASE 'MY GROUP'\" }\n"
              "Item { fileName \"c.txt\" resourceType STRING loadingGroups \"OTHER\" }\n"
              "Item { fileName \"c.txt\" resourceType FRAME loadingGroups \"BASE\" }\n");
    EXPECT_FALSE(store.LoadResourceListFile("ui\\list.txt"));
    EXPECT_EQ(m_log.Count(LogLevel::WARNING, "Invalid resourceType 'TEXTUR'"), 1);
    // The first item has no group and the second no known type. "C.TXT" is stored in lower case,
    // so the later "c.txt" of the same type is a repeat: the first entry stands and OTHER is not
    // added to its groups.
    ASSERT_EQ(store.ListItemCount(kResString), 1);
    const ResourceListItem* item = store.GetListItem(kResString, 0);
    EXPECT_STREQ(item->fileName.CStr(), "c.txt");
    ASSERT_EQ(item->groupCount, 2u);
    EXPECT_STREQ(item->groups[0].CStr(), "BASE");
    // Single quotes keep a space inside a group name, so "BASE 'MY GROUP'" is two groups, not
    // three.
    EXPECT_STREQ(item->groups[1].CStr(), "MY GROUP");
    // Repeats are looked for within one type: "c.txt" as FRAME is an item of its own.
    EXPECT_EQ(store.ListItemCount(kResFrame), 1);
    EXPECT_EQ(store.GetListItem(kResString, 1), nullptr);
    EXPECT_EQ(store.GetListItem(kResString, -1), nullptr);

    // The same file twice as the same type: read once, no failure.
    WriteText("ui\\again.txt", "Item { fileName \"c.txt\" resourceType STRING loadingGroups \"X\" }\n");
    EXPECT_TRUE(store.LoadResourceListFile("ui\\again.txt"));
    EXPECT_EQ(store.ListItemCount(kResString), 1);
    EXPECT_FALSE(store.LoadResourceListFile("ui\\none.txt"));
}

TEST_F(UiResourceListsTest, ItemLimitsRefuseRatherThanCut) {
    const std::string longFile(124, 'f');
    const std::string longGroup(60, 'g');
    WriteText("ui\\list.txt",
              "Item { fileName \"a.txt\" resourceType COLOR loadingGroups \"A B\" loadingGroups \"C D\" }\n"
              "Item { fileName \"" + longFile + "\" resourceType COLOR loadingGroups \"A\" }\n"
              "Item { fileName \"b.txt\" resourceType COLOR loadingGroups \"" + longGroup + " B\" }\n"
              "Item { fileName \"c.txt\" resourceType COLOR loadingGroups \"1 2 3 4 5 6 7 8 9 10 11\" }\n"
              "Item { fileName \"d.txt\" resourceType COLOR loadingGroups \"A\"\n");
    EXPECT_FALSE(store.LoadResourceListFile("ui\\list.txt"));
    // The items for a.txt, b.txt and c.txt remain. The 124-character file name and the item
    // without its closing brace are left out.
    ASSERT_EQ(store.ListItemCount(kResColor), 3);
    const ResourceListItem* a = store.GetListItem(kResColor, 0);
    ASSERT_EQ(a->groupCount, 3u);
    // Groups of repeated loadingGroups keys add up in order: A, B, C. An item holds three, so D
    // finds no room.
    EXPECT_STREQ(a->groups[2].CStr(), "C");
    const ResourceListItem* b = store.GetListItem(kResColor, 1);
    EXPECT_STREQ(b->fileName.CStr(), "b.txt");
    // The 60-character group is dropped whole and the next one moves into its place; a shortened
    // name would be a different group.
    ASSERT_EQ(b->groupCount, 1u);
    EXPECT_STREQ(b->groups[0].CStr(), "B");
    // Eleven names are given and three are kept.
    EXPECT_EQ(store.GetListItem(kResColor, 2)->groupCount, 3u);
}

// A list damaged past its first items keeps those, reads no further and
// fails, naming the file: nested braces, an endless include of itself.
TEST_F(UiResourceListsTest, DeepBracesAndSelfIncludesStopTheListAtTheFault) {
    const std::string first = "Item { fileName \"a.txt\" resourceType COLOR loadingGroups \"A\" }\n";
    const std::string last = "Item { fileName \"z.txt\" resourceType COLOR loadingGroups \"A\" }\n";
    // The limit is eight levels, so the parser has to give up near the start of these 100000
    // braces instead of following them down.
    std::string braces = first + "Item\n";
    for (int i = 0; i < 100000; ++i) braces += "{\n";
    struct Case {
        const char* what;
        std::string text;
        const char* fault;
    } cases[] = {
        {"nested braces", braces + last, "Parser: braces nested deeper than 8"},
        {"nine braces in an item", first + "Item { { { { { { { { { } } } } } } } } }\n" + last,
         "Parser: braces nested deeper than 8"},
        {"itself", first + "#include \"list.txt\"\n" + last, "Parser: '#include' - more than 4 nested files"},
        {"itself twice", first + "#include \"list.txt\"\n#include \"list.txt\"\n",
         "Parser: '#include' - more than 4 nested files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty store, or "a.txt" from the case before would satisfy the check
        // below. The log is cleared because the messages are counted.
        store.Shutdown();
        store.Init();
        m_log.Clear();
        WriteText("ui\\list.txt", c.text);
        EXPECT_FALSE(store.LoadResourceListFile("ui\\list.txt"));
        // Exactly one message is expected even where the file includes itself twice: the first
        // fault ends the reading at every level, otherwise the second include would report it
        // again.
        EXPECT_EQ(m_log.Count(LogLevel::ERROR, c.fault), 1);
        EXPECT_EQ(m_log.Count(LogLevel::ERROR, "resource list 'ui\\list.txt' is damaged"), 1);
        ASSERT_GE(store.ListItemCount(kResColor), 1);
        EXPECT_STREQ(store.GetListItem(kResColor, 0)->fileName.CStr(), "a.txt");
    }
    // Includes within the bounds are read.
    WriteText("ui\\part.txt", last);
    WriteText("ui\\list.txt", first + "#include \"part.txt\"\n");
    // Starts from an empty store, so the count of 2 comes from this list and its include alone.
    store.Shutdown();
    store.Init();
    EXPECT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    EXPECT_EQ(store.ListItemCount(kResColor), 2);
}

TEST_F(UiResourceListsTest, LoadGroupReadsTypesInOrderOnceAndGoesOnPastFailures) {
    // Stands in for the effect loader: ui\e.eff is never written, and returning true lets the
    // effect be defined all the same.
    SpriteEffectDef::SetLoadHook([](SpriteEffectDef&, const char* path) {
        g_progress.push_back(std::string("effect ") + path);
        return true;
    });
    WriteText("ui\\s.txt", "\"k\" \"v\"");
    WriteText("ui\\t.txt", "Texture { name \"t\" fileName \"ui\\missing\" dontSpew 1 }");
    WriteText("ui\\d.txt", "DynTexture { name \"d\" size \"16 16\" }");
    WriteText("ui\\e.txt", "Effect { name \"e\" fileName \"ui\\e.eff\" }");
    WriteText("ui\\f.txt", "Frame f { class WndFrame }");
    WriteText("ui\\c.txt", "red = 0xFFFF0000");
    WriteText("ui\\x.lua", "__script_ran = (__script_ran or 0) + 1");
    // The items are listed almost backwards, so the order found below can only come from the
    // store's own order of types.
    WriteList("ui\\list.txt", {{"ui\\c.txt", "COLOR", "G"},
                               {"ui\\x.lua", "SCRIPT", "G"},
                               {"ui\\f.txt", "FRAME", "G"},
                               {"ui\\e.txt", "EFFECT", "G"},
                               {"ui\\d.txt", "DYN_TEXTURE", "G"},
                               {"ui\\t.txt", "TEXTURE", "G"},
                               {"ui\\s.txt", "STRING", "G"},
                               {"ui\\u.txt", "SOUND", "G"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    // Drops ids sent earlier, so that the front one belongs to LoadGroup.
    m_bus.ids.clear();
    OpenedFiles opened;
    FileServer::SetFileAccessListener(&opened);
    EXPECT_FALSE(store.LoadGroup("G"));  // the texture's file is missing
    FileServer::SetFileAccessListener(nullptr);
    // STRING, TEXTURE, DYN_TEXTURE, EFFECT, FRAME, COLOR, SCRIPT (SOUND reads nothing).
    EXPECT_EQ(opened.names, "stdefcx");
    ASSERT_FALSE(m_bus.ids.empty());
    EXPECT_EQ(m_bus.ids.front(), 125);
    // One step for each of the eight items, SOUND included. The effect is loaded after the steps
    // of STRING, TEXTURE and DYN_TEXTURE and before its own.
    EXPECT_EQ(Join(g_progress), "2|2|2|effect ui\\e.eff|2|2|2|2|2");
    EXPECT_NE(Find(kResString, "k"), -1);
    EXPECT_NE(Find(kResDynTexture, "d"), -1);
    EXPECT_NE(Find(kResEffect, "e"), -1);
    EXPECT_NE(Find(kResFrame, "f"), -1);
    EXPECT_EQ(Color("red"), 0xFFFF0000u);
    // A group with a failed item still counts as loaded.
    ASSERT_EQ(store.LoadedGroups().size(), 1u);

    g_progress.clear();
    // Loading a loaded group returns true at once: no steps, no second run of the script, and the
    // earlier failure is not reported again.
    EXPECT_TRUE(store.LoadGroup("G"));
    EXPECT_TRUE(g_progress.empty());
    EXPECT_TRUE(Run("assert(__script_ran == 1)"));
    SpriteEffectDef::SetLoadHook(nullptr);
}

TEST_F(UiResourceListsTest, AnItemOfTwoGroupsStaysUntilTheLastOneGoes) {
    WriteText("ui\\ab.txt", "shared = 0xFF000001");
    WriteText("ui\\b.txt", "own = 0xFF000002");
    WriteList("ui\\list.txt", {{"ui\\ab.txt", "COLOR", "A B"}, {"ui\\b.txt", "COLOR", "B"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    ASSERT_TRUE(store.LoadGroup("A"));
    EXPECT_NE(Find(kResColor, "shared"), -1);
    g_progress.clear();
    ASSERT_TRUE(store.LoadGroup("B"));  // skips the shared item, reads its own
    // The skipped item still makes its step, so the progress total does not depend on what other
    // groups have loaded.
    EXPECT_EQ(Join(g_progress), "2|2");
    store.UnloadGroup("A");
    // B is still loaded and lists the same item, which keeps "shared" alive after A has gone.
    EXPECT_NE(Find(kResColor, "shared"), -1);
    store.UnloadGroup("B");
    EXPECT_EQ(Find(kResColor, "shared"), -1);
    EXPECT_EQ(Find(kResColor, "own"), -1);
    EXPECT_TRUE(store.LoadedGroups().empty());
}

TEST_F(UiResourceListsTest, UnloadKeepsReferencedTexturesUnlessForcedAndRunTimeOnesUntilShutdown) {
    WriteBytes("ui\\a.dds", SolidDds(8, 8));
    WriteText("ui\\t.txt", "Texture { name \"a\" fileName \"ui\\a.dds\" }");
    WriteList("ui\\list.txt", {{"ui\\t.txt", "TEXTURE", "A"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    ASSERT_TRUE(store.LoadGroup("A"));
    // The look-up by FindHandleByName takes a reference, which is what holds "a" through the plain
    // unload below.
    const UiResourceHandle held = store.FindHandleByName("a", 1);
    const UiResourceHandle runtime = store.CreateTextureResource("r", "ui\\a.dds", {}, false, false, false);
    store.UnloadGroup("A");
    EXPECT_TRUE(store.IsResourceHandleValid(held));
    // The group loads again; "a" still stands, so its second definition is refused.
    EXPECT_FALSE(store.LoadGroup("A"));
    // The failed load still left A loaded, so there is a group to unload; forcing ignores the held
    // reference.
    store.UnloadGroupEx("A", true);
    EXPECT_FALSE(store.IsResourceHandleValid(held));
    // The run-time texture comes from no list item, so even a forced unload of the group passes it
    // by.
    EXPECT_TRUE(store.IsResourceHandleValid(runtime));
    store.Shutdown();
    EXPECT_FALSE(store.IsResourceHandleValid(runtime));
}

TEST_F(UiResourceListsTest, ReloadRedefinesInPlaceAndDropsWhatIsNoLongerDefined) {
    WriteBytes("ui\\a.dds", SolidDds(8, 8));
    WriteText("ui\\c.txt", "red = 0xFFFF0000 gone = 0xFF00FF00");
    WriteList("ui\\list.txt", {{"ui\\c.txt", "COLOR", "A"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    ASSERT_TRUE(store.LoadGroup("A"));
    const UiResourceHandle red = Find(kResColor, "red");
    const UiResourceHandle gone = store.FindHandleByName("gone", 7);  // referenced: goes all the same
    const UiResourceHandle runtime = store.CreateTextureResource("r", "ui\\a.dds", {}, false, false, false);
    // Rewriting the file between load and reload changes "red" and leaves "gone" without a
    // definition.
    WriteText("ui\\c.txt", "red = 0xFF0000FF");
    store.ReloadResources(0x5FF, "", "");
    // The handle must stay the same, since holders keep it across a reload and read the new color
    // through it.
    EXPECT_EQ(Find(kResColor, "red"), red);
    EXPECT_EQ(Color("red"), 0xFF0000FFu);
    // A reload drops an undefined resource in spite of its extra reference, unlike a plain group
    // unload.
    EXPECT_FALSE(store.IsResourceHandleValid(gone));
    EXPECT_TRUE(store.IsResourceHandleValid(runtime));
}

TEST_F(UiResourceListsTest, ReloadReadsAnItemOfTwoLoadedGroupsOnce) {
    WriteText("ui\\ab.txt", "shared = 0xFF000001");
    WriteList("ui\\list.txt", {{"ui\\ab.txt", "COLOR", "A B"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    ASSERT_TRUE(store.LoadGroup("A"));
    ASSERT_TRUE(store.LoadGroup("B"));
    const UiResourceHandle h = Find(kResColor, "shared");
    g_progress.clear();
    // A second read of the item in the same reload would meet "shared" already redefined and be
    // refused as a duplicate, so both groups must share one read.
    store.ReloadResources(kResColor, "", "");
    EXPECT_EQ(Find(kResColor, "shared"), h);
    EXPECT_TRUE(store.IsResourceHandleValid(h));
}

TEST_F(UiResourceListsTest, ALanguageReloadGivesTheOldHandlesTheNewTexts) {
    WriteText("ui\\en.txt", "\"hello\" \"Hello\"");
    WriteText("ui\\ru.txt", "\"hello\" \"Privet\"");
    WriteList("ui\\list.txt", {{"ui\\en.txt", "STRING", "ENGLISH"}, {"ui\\ru.txt", "STRING", "RUSSIAN"}});
    ASSERT_TRUE(store.LoadResourceListFile("ui\\list.txt"));
    // No item names BASE, yet the group loads and is remembered.
    ASSERT_TRUE(store.LoadGroup("BASE"));
    ASSERT_TRUE(store.LoadGroup("ENGLISH"));
    const UiResourceHandle h = Find(kResString, "hello");
    // Puts RUSSIAN in the place of ENGLISH for strings. The key "hello" is in both files, so its
    // resource is redefined rather than replaced and the old handle reads the new text.
    store.ReloadResources(kResString, "ENGLISH", "RUSSIAN");
    EXPECT_EQ(Find(kResString, "hello"), h);
    EXPECT_EQ(Get<UiResourceString>(h)->Text(), u"Privet");
    ASSERT_EQ(store.LoadedGroups().size(), 2u);
    // RUSSIAN takes over the second position; BASE before it is untouched.
    EXPECT_EQ(store.LoadedGroups()[1], "RUSSIAN");
}

}  // namespace vk2::test
