// Font files: reading blocks, pages and symbols, writing fonts with their
// pages, merging hieroglyphic blocks and deriving scaled copies.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "font_fixture.h"
#include "platform/fonts/page_image.h"
#include "render/texture/texture_ref.h"

namespace vk2::test {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FontFileTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        std::filesystem::copy_file(FixtureFonts() + "/layout/grid_00.tga", m_root / "fonts" / "grid_00.tga");
        FileServer::AddFile((m_root / "fonts" / "grid_00.tga").c_str());
    }
    // A Font block of the grid kind with the given head and symbols.
    static std::string Block(const std::string& name, float points, int codePage, const std::string& symbols,
                             const std::string& pages = "\"grid_00.tga\"", bool hieroglyphic = false) {
        char head[96];
        std::snprintf(head, sizeof head, "\n\tfontHeightInPonts %.4f", double(points));
        return "\nFont\n{\n\tFontDesc\n\t{\n\t\tfontName \"" + name + "\"\n\t\tcodePage " + std::to_string(codePage) +
               "\n\t\tisHieroglyphic " + (hieroglyphic ? "1" : "0") + "\n\t\tcreationType \"WINDOWS\"\n\t}" + head +
               "\n\tfontHeightInPixels 16\n\tsymbolAverageWidth 8\n\ttexFiles " + pages + "\n\tSymbols\n\t{" +
               symbols + "\n\t}\n}\n";
    }
    static std::string Sym(const std::string& value, int a = 1, int b = 8, int c = 1, int page = 0) {
        return "\n\t\tSymbol { value \"" + value + "\" tcs " + std::to_string(page) + " 0 0 512 2048 abc " +
               std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " }";
    }
    FontInternal* Internal(const char* name, float points) {
        for (FontInternal* f : Manager().InternalFonts())
            if (f->fontDesc.fontName == name && f->height == points && !f->base) return f;
        return nullptr;
    }
};

TEST_F(FontFileTest, DirectoriesBlocksAndPages) {
    Write("fonts/a_bad.fnt", Block("Ok", 10, 1252, Sym("a")) +
                                 "\nFont\n{\n\tFontDesc { fontName \"Broken\" codePage 1252 }\n\tfontHeightInPixels 16\n}\n" +
                                 Block("NeverRead", 10, 1252, Sym("a")));
    Write("fonts/b_good.fnt", Block("Good", 10, 1252, Sym("a") + Sym("b")) + Block("Other", 10, 1251, Sym("a")));
    EXPECT_FALSE(Manager().LoadFonts("fonts", false));
    EXPECT_EQ(m_bus.Count(125), 1);
    EXPECT_TRUE(m_log.Contains("FontManager::LoadFontsFromFile(): invalid font format in file '"));
    EXPECT_TRUE(m_log.Contains("a_bad.fnt', font 'Broken 1252'"));
    EXPECT_TRUE(m_log.Contains("FontManager::LoadFonts(): fonts from path 'fonts' loaded with errors"));
    EXPECT_NE(Internal("Ok", 10), nullptr);
    EXPECT_EQ(Internal("NeverRead", 10), nullptr);
    ASSERT_NE(Internal("Good", 10), nullptr);
    EXPECT_EQ(Internal("Other", 10), nullptr);  // another code page
    EXPECT_EQ(Internal("Good", 10)->fontDesc.creationType, kFontHomemade);
    EXPECT_EQ(Manager().FontDirectories().size(), 1u);
    Manager().LoadFonts("fonts", true);
    EXPECT_EQ(Manager().FontDirectories().size(), 1u);
    EXPECT_NE(Internal("Other", 10), nullptr);
    EXPECT_TRUE(Manager().LoadFonts("", false));

    // A missing page abandons its block only.
    const std::string file = Write("fonts/pages.fnt", Block("Missing", 10, 1252, Sym("a"), "\"nothere.tga\"") +
                                                          Block("Next", 10, 1252, Sym("a")));
    EXPECT_FALSE(Manager().LoadFontsFromFile(file.c_str(), false));
    EXPECT_TRUE(m_log.Contains("FontInternal::LoadFromFile: font Missing_10.000 fail to load texture"));
    EXPECT_TRUE(m_log.Contains("nothere.tga"));
    EXPECT_NE(Internal("Next", 10), nullptr);

    // Only the names of the texFiles line are pages.
    const std::string two = Write("fonts/two.fnt", "\nFont\n{\n\tFontDesc { fontName \"Two\" codePage 1252 }\n"
                                                   "\tfontHeightInPonts 10\n\tfontHeightInPixels 16\n"
                                                   "\ttexFiles \"grid_00.tga\" 7 \"grid_00.tga\"\n"
                                                   "\t\"grid_00.tga\"\n\tSymbols { Symbol { value \"a\" } }\n}\n");
    EXPECT_TRUE(Manager().LoadFontsFromFile(two.c_str(), false));
    ASSERT_NE(Internal("Two", 10), nullptr);
    EXPECT_EQ(Internal("Two", 10)->pages.size(), 2u);

    struct Bad {
        std::string text;
        const char* message;
    };
    const Bad bad[] = {
        {"Font FontDesc", "invalid font format in file"},
        {"Font { FontDesc { codePage 1252 } }", "cannot load font desc from file"},
        {"Font {", "cannot load font desc from file"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(Manager().LoadFontsFromFile(Write("fonts/bad.txt", b.text).c_str(), true)) << b.text;
        EXPECT_TRUE(m_log.Contains(b.message)) << b.message;
    }
    EXPECT_FALSE(Manager().LoadFontsFromFile(Path("fonts/none.fnt").c_str(), true));
    EXPECT_TRUE(m_log.Contains("FontManager::LoadFontsFromFile(): Cannot parse file"));
    EXPECT_TRUE(Manager().LoadFontsFromFile("", true));
}

TEST_F(FontFileTest, SymbolValues) {
    struct Case {
        std::string value;
        bool ok;
        uint16_t character;
    };
    const Case cases[] = {{"\\\"", true, 0x22}, {"\\\\", true, 0x5C}, {"x", true, u'x'},
                          {"", true, 0},        {"ab", false, 0},     {"\xE9", true, 0xE9}};
    for (const Case& c : cases) {
        const std::string text = "value \"" + c.value + "\" tcs 3 2048 0 4096 1024 abc -2 9 1 }";
        Lexan lexer;
        ASSERT_TRUE(lexer.OpenMemory(uint32_t(text.size()), "sym", text.c_str(), 0));
        SymbolInfo s;
        EXPECT_EQ(s.LoadFromFile(lexer, false), c.ok) << c.value;
        if (!c.ok) continue;
        EXPECT_EQ(s.character, c.character) << c.value;
        EXPECT_EQ(s.page, 3);
        EXPECT_FLOAT_EQ(s.uLeft, 0.5f);
        EXPECT_FLOAT_EQ(s.uRight, 1.0f);
        EXPECT_FLOAT_EQ(s.vBottom, 0.25f);
        EXPECT_FLOAT_EQ(s.abcA, -2.0f);
        std::string out;
        s.SaveToFile(out, false);
        EXPECT_NE(out.find("tcs 3 2048 0 4096 1024"), std::string::npos) << out;
        EXPECT_NE(out.find("abc -2 9 1"), std::string::npos);
    }
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "SymbolInfo::LoadFromFile: invalid value: ab"));
    // A bad symbol rejects its font.
    const std::string file = Write("fonts/sym.fnt", Block("BadSym", 10, 1252, Sym("a") + Sym("ab")));
    EXPECT_FALSE(Manager().LoadFontsFromFile(file.c_str(), false));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "FontInternal BadSym_10.000 was loaded from file with errors"));
    EXPECT_EQ(Internal("BadSym", 10), nullptr);
}

TEST_F(FontFileTest, SavedFontsLoadBackAlike) {
    FontInternal named;
    named.fontDesc = Desc("Courier New", kFontBold, kFontHomemade, 1251, true);
    named.height = 10.7f;
    EXPECT_EQ(named.MakeFontTextureFileName(1), "courier_new_10_1251_b_ms_01.tga");

    const int handle = Manager().CreateFontFromTtf(Desc("DejaVu Sans", 0, kFontHomemade), 12, 256, 128, 0, nullptr);
    ASSERT_GE(handle, 0);
    FontInternal* made = Manager().GetFontByHandle(handle)->internalFont;
    ASSERT_GT(made->pages.size(), 1u);
    EXPECT_FALSE(Manager().SaveFonts({}, Path("fonts/out/x.fnt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("fonts/out/x.fnt")));
    EXPECT_FALSE(Manager().SaveFonts({handle}, ""));
    EXPECT_TRUE(m_log.Contains("FontManager::SaveFonts: fail to save - empty file name"));
    EXPECT_FALSE(Manager().SaveFonts({handle, 99}, Path("fonts/out/bad.fnt").c_str()));
    EXPECT_TRUE(m_log.Contains("FontManager::SaveFonts: font with id 99 not found"));
    const std::string file = Path("fonts/out/dejavu.fnt");
    ASSERT_TRUE(Manager().SaveFonts({handle}, file.c_str()));
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("texFiles \"dejavu_sans_12_1252_n_00.tga\" \"dejavu_sans_12_1252_n_01.tga\""),
              std::string::npos);
    EXPECT_NE(text.find("fontHeightInPonts 12.0000"), std::string::npos);

    // stb_image reads the written pages back as 32-bit images.
    const std::string page0 = ReadText(Path("fonts/out/dejavu_sans_12_1252_n_00.tga"));
    std::vector<uint32_t> decoded;
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(plat::DecodeImageArgb(page0.data(), page0.size(), &decoded, &w, &h, &channels));
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(w * 1000 + h, 256 * 1000 + 128);

    FontManager other;
    ASSERT_TRUE(other.LoadFontsFromFile(file.c_str(), false));
    ASSERT_EQ(other.InternalFonts().size(), 1u);
    const FontInternal* back = other.InternalFonts()[0];
    EXPECT_TRUE(back->fontDesc == made->fontDesc);
    EXPECT_FLOAT_EQ(back->fontHeightInPixels, made->fontHeightInPixels);
    EXPECT_FLOAT_EQ(back->symbolAverageWidth, made->symbolAverageWidth);
    EXPECT_FLOAT_EQ(back->symbolHeight, made->symbolHeight);
    ASSERT_EQ(back->symbols.size(), made->symbols.size());
    for (size_t i = 32; i < made->symbols.size(); ++i) {
        const SymbolInfo &a = made->symbols[i], &b = back->symbols[i];
        ASSERT_EQ(a.character, b.character) << i;
        EXPECT_EQ(a.page, b.page);
        EXPECT_EQ(a.abcA, b.abcA);
        EXPECT_EQ(a.abcB, b.abcB);
        EXPECT_NEAR(a.uLeft, b.uLeft, 0.5f / 4096);
        EXPECT_NEAR(a.vBottom, b.vBottom, 0.5f / 4096);
        EXPECT_FLOAT_EQ(a.advance, b.advance);
    }
    ASSERT_EQ(back->pages.size(), made->pages.size());
    for (size_t p = 0; p < made->pages.size(); ++p) EXPECT_EQ(Pixels(back->pages[p]), Pixels(made->pages[p]));
}

TEST_F(FontFileTest, HieroglyphicBlocksMerge) {
    const std::string a = "\xE4\xB8\x80", b = "\xE4\xB8\x81", c = "\xE4\xB8\x82", d = "\xE4\xB8\x83";
    Write("fonts/other_00.tga", ReadText(FixtureFonts() + "/layout/grid_00.tga"));
    const std::string f1 = Write("fonts/h1.fnt", Block("Han", 12, 932, Sym(a) + Sym(b), "\"grid_00.tga\"", true));
    const std::string f2 = Write("fonts/h2.fnt", Block("Han", 12, 932, Sym(b, 5, 5, 5, 0) + Sym(c, 1, 8, 1, 1) +
                                                                           Sym(d, 1, 1, 1, 7),
                                                       "\"grid_00.tga\" \"other_00.tga\"", true));
    ASSERT_TRUE(Manager().LoadFontsFromFile(f1.c_str(), true));
    FontInternal* base = Internal("Han", 12);
    ASSERT_NE(base, nullptr);
    FontDesc derivedDesc = base->fontDesc;
    const int handle = Manager().ObtainFontHandleByFontDesc(derivedDesc, 24, false);
    ASSERT_GE(handle, 0);
    FontInternal* derived = Manager().GetFontByHandle(handle)->internalFont;
    ASSERT_EQ(derived->base, base);
    EXPECT_EQ(derived->GetSymbol(u'\x4E02'), nullptr);
    rend::Texture* sharedPage = base->pages[0];

    ASSERT_TRUE(Manager().LoadFontsFromFile(f2.c_str(), true));
    EXPECT_EQ(Manager().InternalFonts().size(), 2u);  // merged, not added
    EXPECT_EQ(base->GetSymbol(u'\x4E01')->abcA, 1.0f);  // existing glyphs win
    ASSERT_NE(base->GetSymbol(u'\x4E02'), nullptr);
    EXPECT_EQ(base->GetSymbol(u'\x4E02')->character, 0x4E02);
    EXPECT_EQ(base->GetSymbol(u'\x4E03'), nullptr);  // its page index names no page: not merged
    ASSERT_EQ(base->pages.size(), 2u);  // the equally named page is shared
    EXPECT_EQ(base->pages[0], sharedPage);
    EXPECT_EQ(base->GetSymbol(u'\x4E02')->page, 1);
    // The derived font follows its base.
    ASSERT_NE(derived->GetSymbol(u'\x4E02'), nullptr);
    EXPECT_EQ(derived->GetSymbol(u'\x4E02')->character, 0x4E02);
    EXPECT_FLOAT_EQ(derived->GetSymbol(u'\x4E02')->abcB, 16.0f);

    // An ordinary font refuses to merge.
    const std::string o = Write("fonts/o.fnt", Block("Plain", 10, 1252, Sym("a")));
    ASSERT_TRUE(Manager().LoadFontsFromFile(o.c_str(), true));
    FontInternal temp;
    EXPECT_FALSE(Internal("Plain", 10)->Merge(&temp));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "FontInternal::Merge(): font is not hieroglyphic - 'Plain 1252 10.000000'"));
    EXPECT_FALSE(derived->Merge(base));
    EXPECT_TRUE(m_log.Contains("FontInternal::Merge(): id secondary font"));
}

TEST_F(FontFileTest, DerivedFontsScaleAndSharePages) {
    const std::string file = Write("fonts/g.fnt", Block("Grid", 12, 1252, Sym("a", -2, 8, 3) + Sym("?")));
    ASSERT_TRUE(Manager().LoadFontsFromFile(file.c_str(), false));
    FontInternal* base = Internal("Grid", 12);
    ASSERT_NE(base, nullptr);
    // Whatever a base holds in slots 0 to 31 stays out of an ordinary copy.
    base->symbols[10] = *base->GetSymbol(u'a');
    rend::Texture* page = base->pages[0];
    const int refs = page->refCount;

    auto derived = std::make_unique<FontInternal>();
    ASSERT_TRUE(derived->DeriveScaled(base, base->fontDesc, 24));
    EXPECT_EQ(page->refCount, refs + 1);
    const SymbolInfo* s = derived->GetSymbol(u'a');
    EXPECT_EQ(s->abcA, -4.0f);
    EXPECT_EQ(s->abcB, 16.0f);
    EXPECT_EQ(s->abcC, 6.0f);
    EXPECT_FLOAT_EQ(s->advance, 18.0f);
    EXPECT_FLOAT_EQ(derived->fontHeightInPixels, 32.0f);
    EXPECT_FLOAT_EQ(derived->symbolAverageWidth, 16.0f);
    EXPECT_EQ(derived->symbols[10].character, 0);
    derived.reset();
    EXPECT_EQ(page->refCount, refs);
    EXPECT_NE(page->texMap, nullptr);

    FontInternal same;
    ASSERT_TRUE(same.DeriveScaled(base, base->fontDesc, 12));
    EXPECT_EQ(same.GetSymbol(u'a')->abcB, 8.0f);
    FontInternal refused;
    EXPECT_FALSE(refused.DeriveScaled(base, Desc("Grid"), 24));  // a WINDOWS description
    EXPECT_FALSE(refused.DeriveScaled(nullptr, base->fontDesc, 24));
    EXPECT_FALSE(refused.DeriveScaled(base, base->fontDesc, 0));
}

}  // namespace
}  // namespace vk2::test
