// The font layer over the fixture faces: matching inside a private
// configuration, metrics and widths as FreeType gives them, and drawing.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>
#include <vector>

#include "platform/fonts/font_face.h"

namespace vk2::plat {
namespace {

const std::string kFonts = std::string(VK2_FIXTURES_DIR) + "/fonts";

// Opens the library's faces inside the fixture directory and keeps a separate FreeType library
// beside them, so that a test can load the same file itself and compare numbers.
class FontFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseFontDirectory(kFonts.c_str()));
        ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
    }
    // GoogleTest runs this even when SetUp or the test body stopped at a fatal assertion, so
    // m_library may still be null here. FreeType answers a null library with an error code and
    // does not crash.
    void TearDown() override {
        UseFontDirectory(nullptr);
        FT_Done_FreeType(m_library);
    }
    // The code page stays at 1252 for all these tests; family, height, weight and spacing are what
    // they vary. A null result is a legitimate outcome, as a height of 0 shows below.
    static std::unique_ptr<FontFace> Open(const char* family, int px, bool bold = false, bool mono = false) {
        FontFaceRequest r;
        r.family = family;
        r.pixelHeight = px;
        r.bold = bold;
        r.monospaced = mono;
        r.codePage = 1252;
        return FontFace::Open(r);
    }
    FT_Library m_library = nullptr;
};

TEST_F(FontFaceTest, MatchingStaysInsideTheDirectory) {
    struct Case {
        const char* family;
        bool bold, mono;
        const char* file;
    };
    const Case cases[] = {
        {"DejaVu Sans", false, false, "/DejaVuSans.ttf"},
        {"DejaVu Sans", true, false, "/DejaVuSans-Bold.ttf"},
        {"DejaVu Sans Mono", false, true, "/DejaVuSansMono.ttf"},
        {"DejaVu Sans", false, true, "/DejaVuSans.ttf"},  // the family outweighs the spacing
    };
    for (const Case& c : cases) {
        auto face = Open(c.family, 16, c.bold, c.mono);
        ASSERT_NE(face, nullptr) << c.family;
        EXPECT_EQ(std::string(face->FilePath()), kFonts + c.file) << c.family << c.bold << c.mono;
    }
    auto fallback = Open("No Such Family", 16);
    ASSERT_NE(fallback, nullptr);
    // rfind with start 0 can match at the front alone, so a result of 0 means the path begins with
    // kFonts. An unknown family thus still gets a face, but one from the fixture directory and not
    // from the system's fonts.
    EXPECT_EQ(std::string(fallback->FilePath()).rfind(kFonts, 0), 0u);
    EXPECT_FALSE(Open("DejaVu Sans", 16)->Metrics().monospaced);
    EXPECT_TRUE(Open("DejaVu Sans Mono", 16)->Metrics().monospaced);
    EXPECT_EQ(Open("DejaVu Sans", 0), nullptr);
    EXPECT_FALSE(UseFontDirectory((kFonts + "/none").c_str()));
}

TEST_F(FontFaceTest, MetricsAndWidthsAreFreeTypes) {
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_New_Face(m_library, (kFonts + "/DejaVuSans.ttf").c_str(), 0, &ft), 0);
    for (int px : {11, 16, 21}) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, FT_UInt(px)), 0);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        ASSERT_NE(os2, nullptr);
        // Pixels per font design unit. With 2048 units to the em and a height of 16, s is 1/128,
        // so a value of 1900 units is 14.84 pixels and rounds to 15.
        const double s = double(px) / ft->units_per_EM;
        auto face = Open("DejaVu Sans", px);
        ASSERT_NE(face, nullptr);
        const FontTextMetrics& m = face->Metrics();
        EXPECT_EQ(m.ascent, int(std::floor(os2->usWinAscent * s + 0.5)));
        // Ascent and descent are rounded separately and then added. Rounding their sum instead can
        // differ by a pixel: 14.5 and 3.5 give 15 + 4 = 19, not 18.
        EXPECT_EQ(m.height, m.ascent + int(std::floor(os2->usWinDescent * s + 0.5)));
        EXPECT_EQ(m.aveCharWidth, int(std::floor(os2->xAvgCharWidth * s + 0.5)));
        EXPECT_TRUE(m.trueType);
        // The last character is Cyrillic and has no place in code page 1252, so its widths must be
        // found by character code.
        for (char32_t c : {U'W', U'j', U'.', U'\u0416'}) {
            ASSERT_EQ(FT_Load_Char(ft, c, FT_LOAD_RENDER), 0);
            GlyphWidths w;
            ASSERT_TRUE(face->GetWidths(c, &w));
            EXPECT_EQ(w.a, ft->glyph->bitmap_left) << px << " " << uint32_t(c);
            EXPECT_EQ(w.b, ft->glyph->bitmap.width);
            // The advance is in 1/64 pixel, and adding 32 before the shift rounds it to the
            // nearest pixel: 675 is 10.55 pixels, and 707 >> 6 gives 11. The three widths must add
            // up to that whole advance, so c takes up whatever a and b leave and can be negative.
            EXPECT_EQ(w.a + int(w.b) + w.c, int((ft->glyph->advance.x + 32) >> 6));
        }
    }
    FT_Done_Face(ft);
}

TEST_F(FontFaceTest, DrawingPutsTheInkAfterA) {
    auto face = Open("DejaVu Sans", 24);
    ASSERT_NE(face, nullptr);
    GlyphWidths w;
    ASSERT_TRUE(face->GetWidths(U'H', &w));
    const int width = 64, height = 40, x = 10, y = 3;
    std::vector<uint8_t> px(size_t(width) * height, 0);
    ASSERT_TRUE(face->Draw(U'H', px.data(), width, height, width, x, y));
    // The bounds start inverted, so a blank picture leaves minX at 64 and maxX at -1 and fails the
    // comparisons below.
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int yy = 0; yy < height; ++yy)
        for (int xx = 0; xx < width; ++xx)
            if (px[size_t(yy) * width + size_t(xx)]) {
                minX = std::min(minX, xx), maxX = std::max(maxX, xx);
                minY = std::min(minY, yy), maxY = std::max(maxY, yy);
            }
    EXPECT_EQ(minX, x + w.a);
    // The ink is b pixels wide, so its last column is one less than its start plus b: with a = 2
    // and b = 14 at x = 10 it runs from 12 to 25.
    EXPECT_EQ(maxX, x + w.a + int(w.b) - 1);
    EXPECT_GE(minY, y);
    EXPECT_LT(maxY, y + face->Metrics().ascent);  // "H" sits on the baseline
    // Nothing is written outside the buffer it is given.
    std::vector<uint8_t> small(4 * 4, 0);
    // The origin lies left of and above the 4 by 4 buffer, so the glyph has to be clipped, and
    // clipping still counts as success.
    EXPECT_TRUE(face->Draw(U'H', small.data(), 4, 4, 4, -2, -10));
}

}  // namespace
}  // namespace vk2::plat
