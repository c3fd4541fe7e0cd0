// Font descriptions and patterns: the text and script-table readers, the
// writer, pattern names, code page entries and heights per resolution.
#include <string>

#include "core/lexan/lexan.h"
#include "font_fixture.h"
#include "script/script_dict.h"
#include "ui/fonts/font_desc.h"

namespace vk2::test {
namespace {

// Builds font pattern text from strings, loads it through the font manager and checks the
// patterns, log messages, code page lookups and heights that come out. Entry makes one code page
// block, Pattern wraps blocks and names around it, Load writes the text to a file for the manager,
// and Find looks a pattern up again by name. ReadDesc skips the manager and reads a lone
// description from memory. Loaded patterns stay in the manager between calls, so names must not
// repeat until it is cleared. Code page and screen size are global settings, set before the lookup
// that depends on them.
class FontPatternTest : public FontFixture {
protected:
    // The arguments are pasted in as they stand, so codePages may hold several numbers for one
    // line. An empty spacings leaves the whole defaultSpacings block out. The default resolution
    // is 1024x768 because a pattern without that size is refused.
    static std::string Entry(const std::string& codePages, const std::string& desc = "fontName \"DejaVu Sans\"",
                             const std::string& resolutions = "resolution { screenSize 1024 768 fontHeight 12 }",
                             const std::string& spacings = "") {
        return "\tbyCodePage\n\t{\n\t\tcodePage " + codePages + "\n\t\tfontDesc { " + desc +
               " }\n\t\tfontHeightsForResolution { " + resolutions + " }\n" +
               (spacings.empty() ? "" : "\t\tdefaultSpacings { " + spacings + " }\n") + "\t}\n";
    }
    // Names must bring their own quotes, which lets a case pass unquoted ones. The text ends in a
    // newline, so patterns can be joined into one file.
    static std::string Pattern(const std::string& names, const std::string& entries) {
        return "FontPattern\n{\n\tnames " + names + "\n" + entries + "}\n";
    }
    // False means that at least one pattern failed; the good ones from the same file are loaded
    // all the same.
    bool Load(const std::string& text) { return Manager().LoadFontPatterns(Write("fonts/p.ptr", text).c_str()); }
    // A pattern is found by any of its names, and an unknown name gives null. Look the pattern up
    // again after Clear() rather than keep the pointer.
    const FontPattern* Find(const char* name) {
        for (FontPattern* p : Manager().Patterns())
            for (const FontName& n : p->names)
                if (n == name) return p;
        return nullptr;
    }
    FontDesc ReadDesc(const std::string& text, bool force) {
        Lexan lexer;
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns a FontDesc.
        EXPECT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "desc", text.c_str(), 0));
        FontDesc d;
        m_valid = ReadFontDesc(lexer, d, force);
        return d;
    }
    // Result of the latest ReadDesc call, overwritten by the next one, so check it before reading
    // another description.
    bool m_valid = false;
};

TEST_F(FontPatternTest, NamesAndFailedPatterns) {
    EXPECT_TRUE(Load(Pattern("\"Title\" \"Header\"", Entry("1252"))));
    const FontPattern* p = Find("Header");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->names.size(), 2u);
    EXPECT_EQ(Find("Title"), p);

    struct Case {
        std::string text;
        const char* message;
    };
    // "Small" lists a smaller and a larger size, yet neither stands in for the missing 1024x768.
    // "Header" clashes only because the pattern loaded above already owns that name.
    const Case cases[] = {
        {Pattern("Title Header", Entry("1252")),
         "FontPattern::LoadFromFile: fail to load - pattern without any name"},
        {Pattern("\"Small\"", Entry("1252", "fontName \"DejaVu Sans\"",
                                   "resolution { screenSize 800 600 fontHeight 9 } "
                                   "resolution { screenSize 1280 1024 fontHeight 14 }")),
         "FontPattern::LoadFromFilr: font height for resolution 1024*768 is not specified for font pattern Small"},
        {Pattern("\"NoFace\"", Entry("1252", "style \"BOLD\"")),
         "FontPattern::LoadFromFile: fail to load - invalid FontDesc"},
        {Pattern("\"Header\"", Entry("1252")), "FontManager::LoadFontPatterns: pattern 'Header' is already known"},
        // A name that does not fit is refused; without another the pattern has none.
        {Pattern("\"A_name_that_is_much_longer_than_35_chars\"", Entry("1252")),
         "FontPattern::LoadFromFile: fail to load - pattern without any name"},
    };
    for (const Case& c : cases) {
        // The failed pattern is dropped; the one after it still loads.
        EXPECT_FALSE(Load(c.text + Pattern("\"After\"", Entry("1252")))) << c.message;
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, c.message)) << m_log.Errors().back();
        EXPECT_NE(Find("After"), nullptr);
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Errors while loading font patterns"));
        // Each round starts from the same state. Without the clearing, "After" would be a
        // duplicate from the second round on; without the reload, the "Header" case would have
        // nothing to clash with.
        Manager().Clear();
        EXPECT_TRUE(Load(Pattern("\"Title\" \"Header\"", Entry("1252"))));
    }
    // The refused name, 40 characters long, gets a message of its own besides the one for the
    // pattern left without names.
    EXPECT_TRUE(m_log.Contains("FontPattern::LoadFromFile: name 'A_name_that_is_much_longer_than_35_chars' is longer "
                               "than 35 characters"));
    EXPECT_EQ(Find("Small"), nullptr);
    EXPECT_FALSE(Manager().LoadFontPatterns(Path("fonts/none.ptr").c_str()));
    EXPECT_TRUE(Manager().LoadFontPatterns(""));
}

TEST_F(FontPatternTest, EntriesByCodePage) {
    ASSERT_TRUE(Load(Pattern("\"One\"", Entry("1250 1251 1252")) +
                     Pattern("\"Lines\"", "\tbyCodePage\n\t{\n\t\tcodePage 1250\n\t\t1251\n\t\t1252\n"
                                          "\t\tfontDesc { fontName \"DejaVu Sans\" }\n"
                                          "\t\tfontHeightsForResolution { resolution { screenSize 1024 768 "
                                          "fontHeight 12 } }\n\t}\n") +
                     Pattern("\"Any\"", Entry("1251", "fontName \"DejaVu Sans\" style \"BOLD\"") +
                                            Entry("-1", "fontName \"DejaVu Sans Mono\"", 
                                                  "resolution { screenSize 1024 768 fontHeight 10 }",
                                                  "charSpacing 50 wordSpacing -20 lineSpacing 7"))));
    const FontPattern* one = Find("One");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->entries[0].codePages, (std::vector<int>{1250, 1251, 1252}));
    // The list of code pages ends with its line: 1251 and 1252 on lines of their own are not
    // taken, and they do not fail the load either.
    EXPECT_EQ(Find("Lines")->entries[0].codePages, (std::vector<int>{1250}));

    const FontPattern* any = Find("Any");
    ASSERT_EQ(any->entries.size(), 2u);
    EXPECT_TRUE(any->entries[1].anyCodePage);
    struct Case {
        int codePage;
        int style;
        const char* face;
        int charSpacing;
    };
    // 1251 has its own entry, while 932 and 1250 fall back to the -1 entry. The fallback picks a
    // whole entry, not single fields: 1251 gives no spacings and gets 0, not the 50 of the -1
    // entry.
    for (const Case& c : {Case{1251, kFontBold, "DejaVu Sans", 0}, Case{932, kFontNormal, "DejaVu Sans Mono", 50},
                          Case{1250, kFontNormal, "DejaVu Sans Mono", 50}}) {
        EXPECT_EQ(any->GetFontDesc(c.codePage).style, c.style) << c.codePage;
        EXPECT_EQ(std::string(any->GetFontDesc(c.codePage).fontName.CStr()), c.face) << c.codePage;
        EXPECT_EQ(any->GetDefaultCharSpacing(c.codePage), c.charSpacing) << c.codePage;
    }
    EXPECT_EQ(any->GetDefaultWordSpacing(932), -20);
    EXPECT_EQ(any->GetDefaultLineSpacing(932), 7);

    // Without a -1 entry a code page nobody claims has no entry and no font.
    EXPECT_EQ(one->FindEntry(932), nullptr);
    // The lookup still returns a description here, so callers can tell a miss by its code page of
    // -1.
    EXPECT_EQ(one->GetFontDesc(932).codePage, -1);
    SetCodePage(932);
    EXPECT_EQ(Manager().ObtainFontHandleByPatternName("One", -1, false), -1);
    float h = 0;
    // As an argument, -1 means the current code page, hence the 932 in the message. In a pattern
    // file the same number means any code page.
    EXPECT_FALSE(one->FindPredefinedFontHeightForResolution(1024, 768, h, -1));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "FontManager::FontPattern::FindPredefinedFontHeightForResolution(): "
                                           "cannot find info for code page '932' in pattern 'One'"));
}

TEST_F(FontPatternTest, HeightsForTheScreen) {
    ASSERT_TRUE(Load(Pattern("\"W\"", Entry("-1", "fontName \"DejaVu Sans\"",
                                            "resolution { screenSize 1024 768 fontHeight 13 } "
                                            "resolution { screenSize 1600 1200 fontHeight 20 }")) +
                     Pattern("\"H\"", Entry("-1", "fontName \"Grid\" creationType \"HOMEMADE\"",
                                            "resolution { screenSize 1024 768 fontHeight 13 }"))));
    struct Case {
        int width, height;
        const char* pattern;
        float expected;
    };
    // 1280x1024 is not listed, so the height is scaled by width: 13 * 1280 / 1024 = 16.25, where
    // the screen heights would give 17.33. The HOMEMADE pattern "H" keeps the fraction; "W" is
    // expected at a whole 16.
    const Case cases[] = {{1024, 768, "W", 13}, {1600, 1200, "W", 20}, {1280, 1024, "W", 16},
                          {1280, 1024, "H", 16.25f}};
    for (const Case& c : cases) {
        // The height is worked out from these settings at the call, so one load serves all the
        // cases.
        cvars::r_width.SetInt(c.width);
        cvars::r_height.SetInt(c.height);
        EXPECT_FLOAT_EQ(Find(c.pattern)->GetFontHeightForScreen(), c.expected) << c.pattern << c.width;
    }
}

TEST_F(FontPatternTest, DescriptionReadersAndWriter) {
    // The reader takes the fields inside a FontDesc block, as here, or bare, as in the cases
    // below.
    FontDesc d = ReadDesc("FontDesc { fontName \"Courier New\" codePage -1 isMonospaced 1 style \"BOLD_ITALIC\" "
                          "creationType \"WINDOWS\" isSystem 1 }",
                          false);
    EXPECT_TRUE(m_valid);
    EXPECT_EQ(d.codePage, -1);  // the sign is read
    EXPECT_EQ(d.style, kFontBoldItalic);
    EXPECT_EQ(d.creationType, kFontWindows);
    EXPECT_TRUE(d.isMonospaced && d.isSystem && !d.isHieroglyphic);

    // Writing and reading back gives the same description, made HOMEMADE.
    std::string text;
    AppendFontDescText(text, d);
    EXPECT_EQ(text.find("\n\tFontDesc\n\t{\n\t\tfontName \"Courier New\"\n\t\tcodePage -1"), 0u);
    FontDesc back = ReadDesc(text, true);
    d.creationType = kFontHomemade;
    EXPECT_TRUE(m_valid);
    EXPECT_TRUE(back == d);

    struct Case {
        const char* text;
        bool force, valid;
        int creationType;
    };
    // A creationType that is not recognised becomes HOMEMADE, but a missing one stays WINDOWS.
    // System and hieroglyphic together are refused, as is a missing or overlong name.
    const Case cases[] = {
        {"fontName \"A\" creationType \"win\"", false, true, kFontHomemade},  // long names only
        {"fontName \"A\" creationType \"WINDOWS\"", true, true, kFontHomemade},
        {"fontName \"A\" isSystem 1 isHieroglyphic 1", false, false, kFontWindows},
        {"style \"BOLD\"", false, false, kFontWindows},
        {"fontName \"A_name_that_is_much_longer_than_35_chars\"", false, false, kFontWindows},
    };
    for (const Case& c : cases) {
        const FontDesc r = ReadDesc(c.text, c.force);
        EXPECT_EQ(m_valid, c.valid) << c.text;
        EXPECT_EQ(r.creationType, c.creationType) << c.text;
    }

    ASSERT_TRUE(g_scriptServer.ExecString("fd1 = { fontName = 'Tahoma', style = 'BOLD', codePage = 1251, "
                                          "isMonospaced = 1, isSystem = true } fd2 = { style = 2 }",
                                          "test"));
    ScriptDict t1, t2;
    ASSERT_TRUE(g_scriptServer.Globals().GetDict(t1, "fd1"));
    ASSERT_TRUE(g_scriptServer.Globals().GetDict(t2, "fd2"));
    FontDesc s;
    EXPECT_TRUE(ReadFontDescFromTable(t1, s));
    // The table reader is typed differently from the text reader: the string 'BOLD' leaves style
    // at 0, and isMonospaced = 1, good in text, leaves the flag false.
    EXPECT_EQ(s.style, 0);              // only numbers are read
    EXPECT_FALSE(s.isMonospaced);       // only booleans are read
    EXPECT_TRUE(s.isSystem);
    EXPECT_EQ(s.codePage, 1251);
    // s still holds "Tahoma" from the first read, and that does not count as a name for the second
    // table.
    EXPECT_FALSE(ReadFontDescFromTable(t2, s));  // no name
    // Fields are stored even when the read fails, so the output is not left untouched on false.
    EXPECT_EQ(s.style, 2);
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

TEST_F(FontPatternTest, TheGamePatternsLoadAndRasterise) {
    const std::string file = std::string(VK2_FIXTURES_DIR) + "/../../data/fonts/fontpatterns.ptr";
    ASSERT_TRUE(Manager().LoadFontPatterns(file.c_str()));
    for (const char* name : {"Default", "Sans", "SansBold"}) {
        // A negative handle means no font, so it is checked before it is used to reach the font.
        const int h = Manager().ObtainFontHandleByPatternName(name, -1, true);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(Manager().GetFontByHandle(h)->internalFont->fontDesc.codePage, 1252);
        EXPECT_EQ(Manager().GetFontByHandle(h)->internalFont->height, 12.0f);
    }
}

}  // namespace
}  // namespace vk2::test
