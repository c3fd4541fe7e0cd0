// The font manager: handles, sizes for the screen, the nearest loaded size,
// spacings and the text operations, the script methods, what language and
// device changes do to fonts and handles, and font references read from
// script tables.
#include <filesystem>
#include <set>
#include <string>

#include "font_fixture.h"
#include "core/registry/global_objects.h"
#include "script/script_dict.h"
#include "ui/manager/ui_script_tables.h"

namespace vk2::test {
namespace {

class FontManagerTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        m_grid = ReadFixture("/layout/grid.fnt");
        std::filesystem::copy_file(FixtureFonts() + "/layout/grid_00.tga", m_root / "fonts" / "grid_00.tga");
        FileServer::AddFile((m_root / "fonts" / "grid_00.tga").c_str());
    }
    static std::string ReadFixture(const char* name) {
        std::ifstream in(FixtureFonts() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The grid font under another name, size, code page or system flag.
    std::string Grid(const std::string& name, int points, int codePage = 1252, bool system = false) const {
        std::string t = m_grid;
        auto replace = [&](const std::string& from, const std::string& to) { t.replace(t.find(from), from.size(), to); };
        replace("fontName \"Grid\"", "fontName \"" + name + "\"");
        replace("fontHeightInPonts 12.0000", "fontHeightInPonts " + std::to_string(points));
        replace("codePage 1252", "codePage " + std::to_string(codePage));
        if (system) replace("isSystem 0", "isSystem 1");
        return t;
    }
    FontDesc GridDesc(const char* name = "Grid", int codePage = 1252) {
        return Desc(name, kFontNormal, kFontHomemade, codePage);
    }
    const char* kPatterns =
        "FontPattern { names \"Body\"\n byCodePage { codePage -1\n fontDesc { fontName \"Grid\" creationType "
        "\"HOMEMADE\" codePage -1 }\n fontHeightsForResolution { resolution { screenSize 1024 768 fontHeight 12 } }\n"
        " defaultSpacings { charSpacing 25 wordSpacing 0 lineSpacing 50 } } }\n"
        "FontPattern { names \"Sans\"\n byCodePage { codePage -1\n fontDesc { fontName \"DejaVu Sans\" }\n"
        " fontHeightsForResolution { resolution { screenSize 1024 768 fontHeight 12 } } } }\n";
    std::string m_grid;
};

TEST_F(FontManagerTest, HandlesAndSizes) {
    Write("fonts/fontpatterns.ptr", kPatterns);
    Write("fonts/grid.fnt", Grid("Grid", 12));
    ASSERT_TRUE(Manager().Init("fonts/fontpatterns.ptr", "fonts"));
    EXPECT_EQ(GetGlobalObject("FontManager"), static_cast<vk2Unk*>(&Manager()));

    const int sans = Manager().ObtainFontHandleByPatternName("Sans", -1, false);
    ASSERT_GE(sans, 0);
    EXPECT_EQ(Manager().ObtainFontHandleByPatternName("Sans", -1, false), sans);
    const int scaled = Manager().ObtainFontHandleByPatternName("Sans", -1, true);
    EXPECT_NE(scaled, sans);
    EXPECT_EQ(Manager().GetFontByHandle(scaled)->internalFont, Manager().GetFontByHandle(sans)->internalFont);
    EXPECT_EQ(Manager().GetFontByHandle(sans)->internalFont->height, 12.0f);
    EXPECT_EQ(Manager().ObtainFontHandleByPatternName("Nobody", 12, false), -1);
    EXPECT_EQ(Manager().GetFontByHandle(-1), nullptr);
    EXPECT_EQ(Manager().GetFontByHandle(int(Manager().Fonts().size())), nullptr);
    EXPECT_EQ(Manager().GetFontDesc(-1).codePage, -1);

    cvars::r_width.SetInt(1280);
    const int w13 = Manager().ObtainFontHandleByFontDesc(Desc("DejaVu Sans"), 13, true);
    ASSERT_GE(w13, 0);
    EXPECT_EQ(Manager().GetFontByHandle(w13)->internalFont->height, 16.0f);
    EXPECT_EQ(Manager().GetFontByHandle(w13)->height, 13.0f);
    const int h13 = Manager().ObtainFontHandleByFontDesc(GridDesc(), 13, true);
    ASSERT_GE(h13, 0);
    EXPECT_FLOAT_EQ(Manager().GetFontByHandle(h13)->internalFont->height, 16.25f);
    EXPECT_TRUE(Manager().GetFontByHandle(h13)->IsSecondary());
    // A pattern font scaled for the screen uses the pattern's height for it.
    EXPECT_FLOAT_EQ(Manager().GetFontByHandle(Manager().ObtainFontHandleByPatternName("Body", -1, true))
                        ->internalFont->height,
                    15.0f);
    EXPECT_EQ(Manager().ObtainFontHandleByFontDesc(Desc("Grid", 0, 3), 12, false), -1);
}

TEST_F(FontManagerTest, NearestLoadedSize) {
    struct Case {
        std::vector<int> loaded;
        float asked, used;
    };
    const Case cases[] = {{{12, 20}, 16, 20}, {{12, 20}, 24, 20}, {{14, 18}, 16, 18}, {{18, 14}, 16, 18},
                          {{20, 12}, 10, 12}, {{14, 12}, 13, 14}};
    for (const Case& c : cases) {
        FontManager m;
        for (int points : c.loaded)
            ASSERT_TRUE(m.LoadFontsFromFile(Write("fonts/g" + std::to_string(points) + ".fnt", Grid("Grid", points)).c_str(),
                                            false));
        const int h = m.ObtainFontHandleByFontDesc(GridDesc(), c.asked, false);
        ASSERT_GE(h, 0);
        const FontInternal* f = m.GetFontByHandle(h)->internalFont;
        ASSERT_NE(f->base, nullptr);
        EXPECT_EQ(f->base->height, c.used) << c.asked;
        EXPECT_EQ(f->height, c.asked);
    }
}

TEST_F(FontManagerTest, SpacingsAndTextOperations) {
    Write("fonts/fontpatterns.ptr", kPatterns);
    Write("fonts/grid.fnt", Grid("Grid", 12));
    ASSERT_TRUE(Manager().Init("fonts/fontpatterns.ptr", "fonts"));
    const int byDesc = Manager().ObtainFontHandleByFontDesc(GridDesc(), 12, false);
    const int byPattern = Manager().ObtainFontHandleByPatternName("Body", 12, false);
    ASSERT_GE(byDesc, 0);
    ASSERT_GE(byPattern, 0);
    EXPECT_EQ(Manager().GetFontByHandle(byPattern)->defaultCharSpacing, 25);

    struct Case {
        int handle, charSpacing, lineSpacing;
        float width, height;
    };
    const Case cases[] = {
        {byDesc, 50, 0, 28, 32},                        // 50 % of the 8-pixel average width: 4 units
        {byDesc, kDefaultSpacing, kDefaultSpacing, 20, 32},  // description fonts have no defaults
        {byPattern, kDefaultSpacing, kDefaultSpacing, 24, 48},  // 25 % and 50 % of the pattern
        {byDesc, -25, 0, 16, 32},                       // used as they are
    };
    for (const Case& c : cases) {
        TextRect r;
        ASSERT_EQ(Manager().MeasureText(u"ab|c", c.handle, {0, 0, 500, 500}, 0, nullptr, c.charSpacing, 0,
                                        c.lineSpacing, &r),
                  c.handle);
        EXPECT_FLOAT_EQ(r.w, c.width) << c.charSpacing;
        EXPECT_FLOAT_EQ(r.h, c.height) << c.lineSpacing;
    }
    TextRect untouched{1, 2, 3, 4};
    EXPECT_EQ(Manager().MeasureText(u"ab", -1, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0, &untouched), -1);
    EXPECT_EQ(untouched.w, 3.0f);
    EXPECT_EQ(Manager().DrawText(u"ab", -1, {0, 0, 500, 500}, ~0u, 0, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(Manager().GetStringsNumber(u"a|b|c", byDesc, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0), 3);
    EXPECT_EQ(Manager().GetStringsNumber(u"a|b|c", -1, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(Manager().GetStringIdForChar(u"a|b|c", 4, byDesc, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0), 2);
    EXPECT_EQ(Manager().GetFirstCharIdForString(u"ab|cd", 1, byDesc, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0), 3);
    EXPECT_EQ(Manager().GetLastVisibleCharIdForString(u"ab|cd", 1, -1, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0), -1);
    EXPECT_FLOAT_EQ(Manager().GetSubstringRect(u"abcd", 1, 2, byDesc, {0, 0, 500, 500}, 0, nullptr, 0, 0, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(Manager().GetFontSymbolHeight(byDesc), 16.0f);
    cvars::r_width.SetInt(1280);
    EXPECT_FLOAT_EQ(Manager().GetFontSymbolAverageWidth(byDesc), 6.4f);
    cvars::r_width.SetInt(1024);

    // A caller's layout: made on first use, emptied for a bad handle.
    TextLayout* layout = nullptr;
    EXPECT_EQ(Manager().PrepareTextLayout(layout, u"ab|cd", byDesc, {0, 0, 500, 500}, ~0u, 0, nullptr, 0, 0, 0),
              byDesc);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->LineCapacity(), 2u);
    EXPECT_EQ(layout->lineCount, 2u);
    EXPECT_FLOAT_EQ(Manager().GetLayoutRect(layout).h, 32.0f);
    EXPECT_EQ(Manager().PrepareTextLayout(layout, u"ab", -1, {0, 0, 500, 500}, ~0u, 0, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(layout->lineCount, 0u);
    delete layout;

    struct Alpha {
        std::u16string text, expected;
    };
    const Alpha alphas[] = {
        {u"@FF00FF00x", u"@8000FF00x"},
        {u"#@FF00FF00x", u"#@FF00FF00x"},
        {u"a@FF00FF00 b@FF0000FF", u"a@8000FF00 b@800000FF"},
        {u"x@1234", u"x@1234"},
        {u"", u""},
    };
    for (const Alpha& a : alphas) {
        WStr w(a.text.c_str());
        FontManager::SetInternalTextAlpha(&w, 128);
        EXPECT_EQ(w.Text(), a.expected);
    }
    // A long text keeps its tail.
    std::u16string longText(2000, u'a');
    longText.replace(1500, 9, u"@FF00FF00");
    WStr w(longText.c_str());
    FontManager::SetInternalTextAlpha(&w, 0x10);
    EXPECT_EQ(w.GetLength(), 2000u);
    EXPECT_EQ(w.Text().substr(1500, 3), u"@10");
    FontManager::SetInternalTextAlpha(nullptr, 1);
}

TEST_F(FontManagerTest, ScriptMethods) {
    Write("fonts/fontpatterns.ptr", kPatterns);
    Write("fonts/grid.fnt", Grid("Grid", 12));
    ASSERT_TRUE(Manager().Init("fonts/fontpatterns.ptr", "fonts"));
    std::set<std::string> names;
    for (const ScriptMethod* m = FontManager::s_classInfo.methods; m->name; ++m) names.insert(m->name);
    EXPECT_EQ(names, (std::set<std::string>{
                         "ObtainFontHandleByPatternName", "ObtainFontHandleByFontDesc", "DrawText", "MeasureText",
                         "GetFontSymbolHeight", "GetFontSymbolAverageWidth", "SetBlendMode", "SetInternalTextAlpha",
                         "GetStringsNumber", "GetStringRect", "SetPixelAlign", "GetSubstringRect",
                         "GetStringIdForChar", "GetFirstCharIdForString", "GetLastCharIdForString",
                         "GetFirstVisibleCharIdForString", "GetLastVisibleCharIdForString", "GetFontByHandle",
                         "LoadFonts"}));
    WStr t(u"ab|cd"), c(u"@FF00FF00x");
    for (auto [name, object] : {std::pair<const char*, WStr*>{"t", &t}, {"c", &c}}) {
        PushScriptObject(g_scriptServer.GetState(), object);
        lua_setglobal(g_scriptServer.GetState(), name);
    }
    ASSERT_TRUE(g_scriptServer.ExecString(
        "fm = SystemGetGlobalObject('FontManager')\n"
        "h = fm:ObtainFontHandleByPatternName('Body', 12, true)\n"
        "d = fm:ObtainFontHandleByFontDesc('Grid', 0, 1, false, 1252, false, false, 12, false)\n"
        "f = fm:GetFontByHandle(h)\n"
        "scaled = f:IsScaledForResolution()\n"
        "info = { f:GetFontHandle(), f:GetName(), f:GetStyle(), f:GetCreationType(), f:IsMonospaced(),\n"
        "  f:GetCharset(), f:GetCodePage(), f:GetFontSize(), f:GetFontSize1024x768(), f:IsSecondary(),\n"
        "  f:GetPatternName(), f:GetDefaultCharSpacing(), f:GetDefaultWordSpacing(), f:GetDefaultLineSpacing() }\n"
        "lines = fm:GetStringsNumber(t, d, Quat(0, 0, 500, 500), 0, Quat(0, 0, 500, 500), 0, 0, 0)\n"
        "r = fm:MeasureText(t, d, Quat(10, 20, 500, 500), 0, Quat(0, 0, 1000, 1000), 0, 0, 0)\n"
        "sr = fm:GetStringRect(t, 1, d, Quat(0, 0, 500, 500), 0, Quat(0, 0, 500, 500), 0, 0, 0)\n"
        "drawn = fm:DrawText(t, d, Quat(0, 0, 500, 500), 4294967295, 0, Quat(0, 0, 500, 500), 0, 0, 0)\n"
        "bad = fm:DrawText(t, -1, Quat(0, 0, 500, 500), 4294967295, 0, Quat(0, 0, 500, 500), 0, 0, 0)\n"
        "fm:SetInternalTextAlpha(c, 128) alpha = c:ToMultiByte()\n"
        "none = fm:GetFontByHandle(-1)\n"
        "fm:SetPixelAlign(false, true) fm:SetBlendMode(5)\n"
        "loaded = fm:LoadFonts('', false)\n",
        "test"))
        << g_scriptServer.GetLastError();
    ScriptDict g = g_scriptServer.Globals();
    EXPECT_EQ(g.GetFieldType("scaled"), kScriptNumber);
    EXPECT_EQ(g.GetIntDefault("scaled", 0), 1);
    EXPECT_EQ(g.GetIntDefault("lines", 0), 2);
    EXPECT_EQ(g.GetIntDefault("drawn", -5), g.GetIntDefault("d", -6));
    EXPECT_EQ(g.GetIntDefault("bad", 0), -1);
    EXPECT_EQ(std::string(g.GetStringDefault("alpha", "")), "@8000FF00x");
    EXPECT_EQ(g.GetFieldType("none"), kScriptNil);
    EXPECT_TRUE(g.GetBoolDefault("loaded", false));
    Quat r, sr;
    ASSERT_TRUE(g.GetQuat("r", r));
    EXPECT_FLOAT_EQ(r.x, 10.0f);
    EXPECT_FLOAT_EQ(r.z, 20.0f);
    EXPECT_FLOAT_EQ(r.w, 32.0f);
    ASSERT_TRUE(g.GetQuat("sr", sr));
    EXPECT_FLOAT_EQ(sr.y, 16.0f);
    ScriptDict info;
    ASSERT_TRUE(g.GetDict(info, "info"));
    EXPECT_EQ(info.GetLength(), 14);
    const char* name = "";
    EXPECT_TRUE(info.GetStringAt(1, name));
    EXPECT_EQ(std::string(name), "Grid");
    EXPECT_FALSE(Manager().Batch().snapX);
    EXPECT_EQ(Manager().Batch().blendMode, 5);
}

TEST_F(FontManagerTest, LanguageAndDeviceChanges) {
    Write("fonts/fontpatterns.ptr", kPatterns);
    Write("fonts/grid1252.fnt", Grid("Grid", 12, 1252));
    Write("fonts/grid1251.fnt", Grid("Grid", 12, 1251));
    Write("fonts/lone.fnt", Grid("Lone", 12, 1252));
    Write("fonts/sys.fnt", Grid("Sys", 10, 1250, true));
    ASSERT_TRUE(Manager().Init("fonts/fontpatterns.ptr", "fonts"));
    ASSERT_EQ(Manager().InternalFonts().size(), 3u);  // 1251 stays on disk
    const int body = Manager().ObtainFontHandleByPatternName("Body", 12, false);
    const int lone = Manager().ObtainFontHandleByFontDesc(GridDesc("Lone"), 12, false);
    FontDesc sysDesc = GridDesc("Sys", 1250);
    sysDesc.isSystem = true;
    const int sys = Manager().ObtainFontHandleByFontDesc(sysDesc, 10, false);
    ASSERT_GE(body, 0);
    ASSERT_GE(lone, 0);
    ASSERT_GE(sys, 0);
    const std::vector<FontInternal*> before = Manager().InternalFonts();
    FontInternal* sysFont = Manager().GetFontByHandle(sys)->internalFont;

    // The same code page again: nothing is dropped.
    SetCodePage(1252, true);
    EXPECT_EQ(Manager().InternalFonts(), before);
    EXPECT_EQ(Manager().GetFontByHandle(body)->internalFont, before[0]);

    const int sent = m_bus.Count(125);
    SetCodePage(1251);
    EXPECT_GT(m_bus.Count(125), sent);
    EXPECT_EQ(HieroglyphSlotCounter(), 0);
    const FontInternal* bodyFont = Manager().GetFontByHandle(body)->internalFont;
    ASSERT_NE(bodyFont, nullptr);
    EXPECT_EQ(bodyFont->fontDesc.codePage, 1251);
    EXPECT_EQ(Manager().GetFontByHandle(body)->fontDesc.codePage, 1251);
    EXPECT_EQ(Manager().GetFontByHandle(sys)->internalFont, sysFont);  // system fonts stay
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "FontManager::ValidateFonts(): cannot find font 'Lone 1251"));
    EXPECT_EQ(Manager().GetFontByHandle(lone)->internalFont, bodyFont);  // the current page's first font
    for (const FontInternal* f : Manager().InternalFonts())
        EXPECT_TRUE(f->fontDesc.isSystem || f->fontDesc.codePage == 1251);

    // A device reset after a resolution change rescales metrics and projection.
    cvars::r_width.SetInt(1280);
    cvars::r_height.SetInt(960);
    GetMessageBus()->Send({107, 0, 0});
    EXPECT_FLOAT_EQ(bodyFont->symbolHeight, 12.8f);
    EXPECT_FLOAT_EQ(bodyFont->GetSymbol(u'a')->advance, 8.0f);
    EXPECT_FLOAT_EQ(Manager().Batch().pixelToVirtualX, 0.8f);
    EXPECT_FLOAT_EQ(Manager().Batch().virtualToPixelY, 1.25f);

    // Without patterns start-up fails, and says so.
    FontManager other;
    EXPECT_FALSE(other.Init("fonts/none.ptr", "fonts"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "FontManager: was inited with errors"));
}

TEST_F(FontManagerTest, FontReferencesFromScriptTables) {
    Write("fonts/fontpatterns.ptr", kPatterns);
    Write("fonts/grid.fnt", Grid("Grid", 12));
    ASSERT_TRUE(Manager().Init("fonts/fontpatterns.ptr", "fonts"));
    SetFontManager(&Manager());
    auto read = [&](const char* table, UiFontStyle& font) {
        EXPECT_TRUE(g_scriptServer.ExecString((std::string("__font = ") + table).c_str(), "test"));
        ScriptDict t;
        EXPECT_TRUE(g_scriptServer.Globals().GetDict(t, "__font"));
        return ReadFontFromTable(t, font);
    };

    UiFontStyle font;
    ASSERT_TRUE(read("{ height = 14, scaledForResolution = false, patternName = 'Body' }", font));
    EXPECT_EQ(font.handle, Manager().ObtainFontHandleByPatternName("Body", 14, false));
    EXPECT_STREQ(Manager().GetFontByHandle(font.handle)->patternName.CStr(), "Body");
    // Neither a pattern nor a description: the font named already, at the new
    // height, still by its pattern.
    ASSERT_TRUE(read("{ height = 20 }", font));
    EXPECT_EQ(font.handle, Manager().ObtainFontHandleByPatternName("Body", 20, false));

    // A description clears the pattern name.
    ASSERT_TRUE(read("{ height = 12, fontDesc = { fontName = 'Grid', creationType = 1, codePage = 1252 } }", font));
    EXPECT_TRUE(font.patternName.IsEmpty());
    EXPECT_EQ(font.handle, Manager().ObtainFontHandleByFontDesc(GridDesc(), 12, false));
    EXPECT_TRUE(font.desc == GridDesc());
    ASSERT_TRUE(read("{ height = 24 }", font));
    EXPECT_EQ(font.handle, Manager().ObtainFontHandleByFontDesc(GridDesc(), 24, false));
    EXPECT_FALSE(font.scaledForResolution);

    struct {
        const char* table;
        int32_t startHandle;
    } failures[] = {
        {"{ height = 12, fontDesc = { fontName = 'Grid', creationType = 7 } }", font.handle},  // invalid
        {"{ height = 12, fontDesc = { fontName = 'Nope', creationType = 1 } }", font.handle},  // no such font
        {"{ height = 12, patternName = 'Nobody' }", font.handle},
        {"{ height = 12, patternName = '' }", font.handle},   // an empty name names no pattern
        {"{ height = 12 }", -1},                     // nothing named before
        {"{ height = 12 }", 1000},                   // a handle the manager never gave
    };
    for (const auto& f : failures) {
        UiFontStyle ref;
        ref.handle = f.startHandle;
        EXPECT_FALSE(read(f.table, ref)) << f.table;
        EXPECT_EQ(ref.handle, -1) << f.table;
    }

    SetFontManager(nullptr);
    UiFontStyle none;
    EXPECT_FALSE(read("{ height = 12, patternName = 'Body' }", none));
    EXPECT_EQ(none.handle, -1);
    EXPECT_STREQ(none.patternName.CStr(), "Body");
}

}  // namespace
}  // namespace vk2::test
