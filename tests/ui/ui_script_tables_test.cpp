// Script-table access: colours and string references, aspect ratios and
// variants, rectangles in reference sizes, paths, and objects made from
// script definitions.
#include "ui/manager/ui_script_tables.h"
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// The base fixture is set up before the manager is started, so every test body begins with a
// running manager.
class UiScriptTablesTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        StartManager();
    }
};

TEST_F(UiScriptTablesTest, ColoursAndStringReferences) {
    const UiResourceHandle hello = store->Add("hello", kResString);
    store->Resource(store->Add("teal", kResColor))->colour = 0xFF008080u;
    // Text without a caret is read as hexadecimal: leading spaces and 0x are accepted and reading
    // stops at the first other character, so "12zz" gives 0x12 and "zz" gives 0. A leading caret
    // names a colour resource, and an empty or unknown name gives 0.
    struct {
        const char* text;
        uint32_t colour;
    } cases[] = {{"FF00FF00", 0xFF00FF00u}, {"", 0},   {"^", 0},          {" 0xff", 0xFFu},
                 {"12zz", 0x12u},           {"zz", 0}, {"^teal", 0xFF008080u}, {"^none", 0}};
    for (const auto& c : cases) EXPECT_EQ(ParseUiColor(c.text), c.colour) << c.text;
    EXPECT_EQ(ParseUiColor(nullptr), 0u);
    EXPECT_EQ(StringHandleFromRef("^hello"), hello);
    EXPECT_EQ(store->Resource(hello)->refs, 1);
    // Without the caret a text is no reference, so this gives -1 although a string resource of
    // that name exists.
    EXPECT_EQ(StringHandleFromRef("hello"), -1);
    EXPECT_EQ(StringHandleFromRef("^"), -1);
    EXPECT_EQ(StringHandleFromRef("^nope"), -1);
}

TEST_F(UiScriptTablesTest, AspectRatios) {
    // The name is written height first: 1024 to 1280 reduces to 4x5. A ratio with no exact entry,
    // such as 1000 to 1280, gives an empty text and not the nearest name.
    EXPECT_STREQ(GetAspectRatioName(1280, 1024), "4x5");
    EXPECT_STREQ(GetAspectRatioName(1280, 1000), "");
    EXPECT_STREQ(GetAspectRatioName(1920, 1080), "9x16");
    // The argument is height over width. 800 / 1280 is 0.625, which is 0.025 from 0.6, while 9 /
    // 16 is 0.5625 and lies 0.0375 away.
    const AspectReference near = GetNearestAspectRatio(0.6f);
    EXPECT_EQ(near.width, 1280);
    EXPECT_EQ(near.height, 800);
    struct {
        int w, h;
        const char* name;
    } screens[] = {{1920, 1080, "menu_16x9"}, {1280, 1024, "menu_5x4"}, {1024, 768, "menu_4x3"},
                   {1680, 1050, "menu_16x10"}};
    for (const auto& s : screens) {
        // The variant is chosen from the resolution cvars, so both are set before the call. Here
        // the suffix is written width first, the reverse of GetAspectRatioName.
        cvars::r_width.SetInt(s.w);
        cvars::r_height.SetInt(s.h);
        EXPECT_EQ(AspectVariantName("menu"), s.name) << s.w << "x" << s.h;
    }
    // Both axes shrink by 0.8, so 640 becomes 512 and 480 becomes 384. That factor takes 1280x960
    // to 1024x768.
    const UiRect r = ScaleRectToVirtual(1280, 960, {0, 0, 640, 480});
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.w, 512);
    EXPECT_FLOAT_EQ(r.h, 384);
}

TEST_F(UiScriptTablesTest, TablesByPath) {
    // The tables t8 and t9 carry different ids, so the id read back tells at which level the path
    // ended.
    ASSERT_TRUE(Run("t1 = {t2 = {t3 = {t4 = {t5 = {t6 = {t7 = {t8 = {id = 8, t9 = {id = 9}}}}}}}}}\n"
                    "UI['a.b'] = { c = { id = 'quoted' } }"));
    ScriptDict d;
    ASSERT_TRUE(GetScriptTableByPath("t1.t2.t3.t4.t5.t6.t7.t8.t9", d));
    EXPECT_EQ(d.GetIntDefault("id", 0), 8);  // the ninth part is not taken
    // Quotes of either kind keep a dot inside one key. Unquoted, the path asks for UI.a, which
    // does not exist.
    ASSERT_TRUE(GetScriptTableByPath("UI.'a.b'.c", d));
    EXPECT_STREQ(d.GetStringDefault("id", ""), "quoted");
    ASSERT_TRUE(GetScriptTableByPath("UI.\"a.b\".c", d));
    EXPECT_FALSE(GetScriptTableByPath("UI.a.b.c", d));
    EXPECT_FALSE(GetScriptTableByPath("t1.t2.id", d));
    EXPECT_FALSE(GetScriptTableByPath("", d));

    struct {
        const char* path;
        const char* parent;
        const char* last;
    } splits[] = {{"a.b.c", "a.b", "c"}, {"abc", "P", "abc"}, {"a.b.", "a.b", "L"}, {"", "P", "L"}};
    for (const auto& s : splits) {
        // The outputs start with marker values because an empty part leaves its output untouched:
        // "abc" keeps parent P, and "a.b." keeps last L.
        std::string parent = "P", last = "L";
        SplitScriptPath(s.path, parent, last);
        EXPECT_EQ(parent, s.parent) << s.path;
        EXPECT_EQ(last, s.last) << s.path;
    }
}

TEST_F(UiScriptTablesTest, ObjectsFromScriptDefinitions) {
    ASSERT_TRUE(Run("UI.nodef = {}\n"
                    "UI.panel = { def = { className = 'Wnd', uiHandle = 7 } }\n"
                    "UI.bad = { def = { className = 'NoSuchClass' } }"));
    // An empty path, a missing table, a table without a definition and an unknown class name are
    // all answered with -1.
    EXPECT_EQ(CreateUiObjFromScript(""), -1);
    EXPECT_EQ(CreateUiObjFromScript("UI.missing"), -1);
    EXPECT_EQ(CreateUiObjFromScript("UI.nodef"), -1);
    EXPECT_EQ(CreateUiObjFromScript("UI.bad"), -1);
    // The definition's uiHandle is honoured, so the new window gets handle 7.
    ASSERT_EQ(CreateUiObjFromScript("UI.panel"), 7);
    Wnd* w = manager->GetWindow(7);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetScriptTableName(), "UI.panel");  // the loader had the path
    SetGlobalObject("__w", w);
    ASSERT_TRUE(Run("__same = tostring(UI.panel.w == __w) .. tostring(UI.panel.def)"));
    EXPECT_EQ(GlobalString("__same"), "truenil");  // bound, and the definition used up
    // The first creation removed the definition, so it is written again. Otherwise the -1 below
    // could come from a missing definition and not from the occupied handle.
    ASSERT_TRUE(Run("UI.panel.def = { className = 'Wnd', uiHandle = 7 }"));
    EXPECT_EQ(CreateUiObjFromScript("UI.panel"), -1);  // handle 7 is taken
}

TEST_F(UiScriptTablesTest, BindingAWindowToItsTable) {
    Wnd* w = NewWnd("w");
    ASSERT_TRUE(Run("UI.box = { keep = 1 }"));
    // Binding to an existing table adds a definition and leaves other keys such as keep alone.
    // With a prototype given, className stays unset; with an empty prototype the definition gets
    // the window's class name.
    BindWindowScriptTable(w, "box", "BoxProto");
    ASSERT_TRUE(Run("__p = UI.box.def.prototype; __k = tostring(UI.box.keep); __c = tostring(UI.box.def.className)"));
    EXPECT_EQ(GlobalString("__p"), "BoxProto");
    EXPECT_EQ(GlobalString("__k"), "1");
    EXPECT_EQ(GlobalString("__c"), "nil");
    EXPECT_STREQ(w->GetScriptTableName(), "UI.box");
    Wnd* fresh = NewWnd("fresh");
    BindWindowScriptTable(fresh, "fresh", "");
    ASSERT_TRUE(Run("__c = UI.fresh.def.className"));
    EXPECT_EQ(GlobalString("__c"), "Wnd");
    UiFontStyle font;
    ASSERT_TRUE(Run("UI.font = { height = 12, scaledForResolution = false, patternName = 'Title' }"));
    ScriptDict t;
    ASSERT_TRUE(GetScriptTableByPath("UI.font", t));
    // False does not mean that nothing was written: the height and pattern name are already filled
    // in, and the handle is -1.
    EXPECT_FALSE(ReadFontFromTable(t, font));  // no font manager
    EXPECT_EQ(font.handle, -1);
    EXPECT_EQ(font.height, 12);
    EXPECT_STREQ(font.patternName.CStr(), "Title");
}

}  // namespace
}  // namespace vk2::test
