// The glyphs kept in the cache folder between starts: a font made from the
// cache is the one rasterized (same glyph records, same page pixels); a
// broken file is ignored with one log line and made again; a file made from
// another face file (its time changed) is made again.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "font_fixture.h"
#include "ui/fonts/glyph_cache.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

class GlyphCacheTest : public FontFixture {
protected:
    void TearDown() override {
        SetGlyphCacheFolder("");
        FontFixture::TearDown();
    }
    std::unique_ptr<FontInternal> Make(float points = 12) {
        auto f = std::make_unique<FontInternal>();
        if (!f->CreateFromTtf(Desc("DejaVu Sans"), points, true, -1, -1, 0, nullptr)) return nullptr;
        return f;
    }
    // Asserts the two fonts hold the same glyphs and the same page pixels.
    static void ExpectSame(const FontInternal& a, const FontInternal& b) {
        EXPECT_EQ(a.fontHeightInPixels, b.fontHeightInPixels);
        EXPECT_EQ(a.symbolAverageWidth, b.symbolAverageWidth);
        ASSERT_EQ(a.symbols.size(), b.symbols.size());
        for (size_t i = 0; i < a.symbols.size(); ++i) {
            const SymbolInfo &s = a.symbols[i], &t = b.symbols[i];
            EXPECT_EQ(s.character, t.character) << i;
            EXPECT_EQ(s.page, t.page) << i;
            EXPECT_EQ(s.abcA, t.abcA) << i;
            EXPECT_EQ(s.abcB, t.abcB) << i;
            EXPECT_EQ(s.abcC, t.abcC) << i;
            EXPECT_EQ(s.advance, t.advance) << i;
            EXPECT_EQ(s.uLeft, t.uLeft) << i;
            EXPECT_EQ(s.vTop, t.vTop) << i;
            EXPECT_EQ(s.uRight, t.uRight) << i;
            EXPECT_EQ(s.vBottom, t.vBottom) << i;
        }
        ASSERT_EQ(a.pages.size(), b.pages.size());
        for (size_t p = 0; p < a.pages.size(); ++p) EXPECT_TRUE(Pixels(a.pages[p]) == Pixels(b.pages[p])) << p;
    }
    fs::path Cache() const { return m_root / "cache" / "glyphs"; }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Cache(), ec)) out.push_back(e.path());
        return out;
    }
    size_t Warnings() const { return size_t(m_log.Count(LogLevel::WARNING, "Glyph cache file")); }
    static void Age(const fs::path& p) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

TEST_F(GlyphCacheTest, AFontFromTheCacheIsTheRasterizedOne) {
    auto rasterized = Make();
    ASSERT_NE(rasterized, nullptr);
    EXPECT_TRUE(Files().empty());  // no folder set: nothing kept

    SetGlyphCacheFolder(Cache().string());
    ASSERT_NE(Make(), nullptr);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = Files()[0];
    Age(file);
    const auto written = fs::last_write_time(file);

    auto cached = Make();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(fs::last_write_time(file), written);  // read, not made again
    ExpectSame(*rasterized, *cached);
    EXPECT_EQ(Warnings(), 0u);

    // Another size is a file of its own.
    auto other = Make(8);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_NE(other->fontHeightInPixels, cached->fontHeightInPixels);
}

TEST_F(GlyphCacheTest, ABrokenFileIsIgnoredWithOneLineAndMadeAgain) {
    auto rasterized = Make();
    ASSERT_NE(rasterized, nullptr);
    SetGlyphCacheFolder(Cache().string());
    ASSERT_NE(Make(), nullptr);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = Files()[0];
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x5A;
    std::string magic = good;
    magic[0] = 'X';
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"cut short", good.substr(0, good.size() / 2)},
                          Case{"a byte changed", flipped}, Case{"another magic", magic},
                          Case{"a byte more", good + "x"}}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const size_t before = Warnings();
        auto font = Make();
        ASSERT_NE(font, nullptr) << c.what;
        ExpectSame(*rasterized, *font);
        EXPECT_EQ(Warnings(), before + 1) << c.what;
        // Made again: the next font reads it without a word.
        auto again = Make();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Warnings(), before + 1) << c.what;
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), good) << c.what;
    }
}

TEST_F(GlyphCacheTest, AFileFromAnotherFaceFileIsMadeAgain) {
    const fs::path fonts = m_root / "own_fonts";
    fs::create_directories(fonts);
    fs::copy_file(FixtureFonts() + "/DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
    ASSERT_TRUE(plat::UseFontDirectory(fonts.c_str()));
    SetGlyphCacheFolder(Cache().string());
    auto first = Make();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = Files()[0];
    Age(file);
    const auto written = fs::last_write_time(file);

    // The face file changes its time: what was kept is stale.
    fs::last_write_time(fonts / "DejaVuSans.ttf", fs::file_time_type::clock::now() - std::chrono::hours(2));
    auto second = Make();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(fs::last_write_time(file), written);
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_EQ(Warnings(), 0u);
    ExpectSame(*first, *second);
}

}  // namespace
}  // namespace vk2::test
