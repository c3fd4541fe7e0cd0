// Rasterising the fixture faces into glyph pages: sizes, page layout and
// ink, styles, the monospaced check, glyph slots of both schemes and the
// virtual metrics. Expected metrics come from the fixture faces themselves.
#include <algorithm>
#include <string>

#include "font_fixture.h"
#include "render/texture/texture_ref.h"

namespace vk2::test {
namespace {

// Rasterises fixture faces into texture pages and compares symbol tables, page sizes and pixels
// with what the faces themselves report. Make runs the whole path from description to finished
// font, and the tests then read its symbols and fetch its pages back as pixels. Symbol positions
// are fractions of the page, so they are multiplied by the page size before pixels are compared.
// Glyph slots are also tested on a font filled by hand, without pages. The screen width is a
// shared setting that scales the virtual metrics, so the test that changes it puts it back.
class FontRasterTest : public FontFixture {
protected:
    // Null stands for a refused font, so failures can be tested by comparing with nullptr. A page
    // size of -1 leaves the choice to the font. The character set is needed for hieroglyphic
    // fonts, which are refused without one.
    std::unique_ptr<FontInternal> Make(const FontDesc& d, float points, int pw = -1, int ph = -1,
                                       const std::u16string* set = nullptr) {
        auto f = std::make_unique<FontInternal>();
        if (!f->CreateFromTtf(d, points, true, pw, ph, 0, set)) return nullptr;
        return f;
    }
    // The page must exist, as the index is not checked.
    static int PageWidth(const FontInternal& f, int page = 0) {
        uint32_t w = 0, h = 0;
        rend::GetTextureSize(f.pages[size_t(page)], &w, &h);
        return int(w);
    }
    static int PageHeight(const FontInternal& f, int page = 0) {
        uint32_t w = 0, h = 0;
        rend::GetTextureSize(f.pages[size_t(page)], &w, &h);
        return int(h);
    }
};

TEST_F(FontRasterTest, SizesAndMetricsFollowTheFace) {
    struct Case {
        float points;
        int pixelHeight, pageWidth, pageHeight;
    };
    // Points become pixels at 4/3, rounded to the nearest: 8 gives 10.67 and so 11, 16 gives 21.33
    // and so 21.
    for (const Case& c : {Case{12, 16, 512, 256}, Case{8, 11, 256, 256}, Case{16, 21, 512, 512},
                          Case{6, 8, 256, 128}}) {
        EXPECT_EQ(FontPixelHeight(c.points), c.pixelHeight);
        auto f = Make(Desc("DejaVu Sans"), c.points);
        ASSERT_NE(f, nullptr) << c.points;
        // The reference face is opened by pixel height, not points; otherwise its metrics would
        // belong to another size.
        auto face = Face("DejaVu Sans", c.pixelHeight);
        EXPECT_FLOAT_EQ(f->fontHeightInPixels, float(face->Metrics().height)) << c.points;
        EXPECT_FLOAT_EQ(f->symbolAverageWidth, float(face->Metrics().aveCharWidth));
        EXPECT_FLOAT_EQ(f->symbolHeight, f->fontHeightInPixels);  // 768 lines
        EXPECT_EQ(PageWidth(*f), c.pageWidth);
        EXPECT_EQ(PageHeight(*f), c.pageHeight);
        plat::GlyphWidths w;
        ASSERT_TRUE(face->GetWidths(U'W', &w));
        const SymbolInfo* s = f->GetSymbol(u'W');
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->abcA, float(w.a));
        EXPECT_EQ(s->abcB, float(w.b));
        EXPECT_EQ(s->abcC, float(w.c));
        // The cast keeps the sum signed, so a negative a or c narrows the advance instead of
        // wrapping round.
        EXPECT_FLOAT_EQ(s->advance, float(w.a + int(w.b) + w.c));
    }
    int w = 0, h = 0;
    // Both sides are folded into one number, 512512, so one check covers them.
    ChooseFontTexturePageSize(Desc("DejaVu Sans", 0, 0, 932), 8, &w, &h);
    EXPECT_EQ(w * 1000 + h, 512 * 1000 + 512);
}

TEST_F(FontRasterTest, CellsFillPagesInRowsAndHoldTheInk) {
    auto f = Make(Desc("DejaVu Sans"), 12, 128, 64);  // small pages: the glyphs spill over several
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->pages.size(), 1u);
    const int hc = int(f->fontHeightInPixels);
    for (size_t page = 0; page < f->pages.size(); ++page) {
        std::vector<const SymbolInfo*> cells;
        // A character of 0 marks an unused slot.
        for (const SymbolInfo& s : f->symbols)
            if (s.character && s.page == int(page)) cells.push_back(&s);
        ASSERT_FALSE(cells.empty());
        // The table is in slot order, so the cells are sorted by row and then from left to right,
        // the order in which the layout is checked below.
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) {
            return a->vTop != b->vTop ? a->vTop < b->vTop : a->uLeft < b->uLeft;
        });
        uint32_t pw = 0, ph = 0;
        const std::vector<uint32_t> px = Pixels(f->pages[page], &pw, &ph);
        std::vector<char> inCell(px.size(), 0);
        // The first cell of a page starts 2 pixels in from the left and from the top.
        int expectX = 2, expectY = 2;
        for (const SymbolInfo* s : cells) {
            // Rounding matters: a fraction times the page size may land just under the whole
            // pixel, and plain truncation would then be one off.
            const int x = int(std::lround(s->uLeft * float(pw))), y = int(std::lround(s->vTop * float(ph)));
            const int x1 = int(std::lround(s->uRight * float(pw))), y1 = int(std::lround(s->vBottom * float(ph)));
            // A new top edge means a new row: it must lie one cell height plus 2 pixels further
            // down, and x starts again at 2.
            if (y != expectY) {
                EXPECT_EQ(y, expectY + hc + 2) << "row step";
                expectY = y;
                expectX = 2;
            }
            EXPECT_EQ(x, expectX) << "cell of " << s->character;
            EXPECT_EQ(y1 - y, hc);
            // Negative bearings do not shrink the cell. With a = -1, b = 10 and c = 2 the cell is
            // 12 wide, though the advance is 11.
            EXPECT_EQ(x1 - x, int(std::max(s->abcA, 0.0f) + s->abcB + std::max(s->abcC, 0.0f)));
            expectX = x1 + 2;
            for (int yy = y; yy < y1; ++yy)
                for (int xx = x; xx < x1; ++xx) inCell[size_t(yy) * pw + size_t(xx)] = 1;
        }
        int ink = 0;
        // The cell map is complete by now, so ink in a gap or border shows up as a pixel outside
        // it.
        for (size_t i = 0; i < px.size(); ++i) {
            if (px[i] == 0) continue;
            ++ink;
            ASSERT_TRUE(inCell[i]) << "ink outside the cells at " << i % pw << "," << i / pw << " page " << page;
            const uint32_t a = px[i] >> 24;
            // The multiplication copies one byte into all four channels: 0x80 becomes 0x80808080.
            ASSERT_EQ(px[i], a * 0x01010101u);  // grey, alpha = ink
        }
        EXPECT_GT(ink, 0);
    }
    // The first glyph of the second page starts its first cell.
    const SymbolInfo* first = nullptr;
    // Finds the top left glyph of page 1: lowest vTop first, then lowest uLeft.
    for (const SymbolInfo& s : f->symbols)
        if (s.character && s.page == 1 && (!first || s.vTop < first->vTop ||
                                           (s.vTop == first->vTop && s.uLeft < first->uLeft)))
            first = &s;
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->uLeft, 2.0f / 128.0f);
}

TEST_F(FontRasterTest, StylesAndTheMonospacedCheck) {
    auto bold = Make(Desc("DejaVu Sans", kFontBold), 12);
    auto face = Face("DejaVu Sans", 16, true);
    ASSERT_NE(bold, nullptr);
    // Makes sure the reference is the bold file; widths from the regular face would prove nothing
    // about the style.
    EXPECT_NE(std::string(face->FilePath()).find("DejaVuSans-Bold.ttf"), std::string::npos);
    plat::GlyphWidths w;
    ASSERT_TRUE(face->GetWidths(U'W', &w));
    EXPECT_EQ(bold->GetSymbol(u'W')->abcB, float(w.b));

    // No italic face among the fixtures: the upright one is slanted, so the
    // ink of "l" leans right from bottom to top.
    auto italic = Make(Desc("DejaVu Sans", kFontItalic), 24);
    ASSERT_NE(italic, nullptr);
    const SymbolInfo* l = italic->GetSymbol(u'l');
    uint32_t pw = 0, ph = 0;
    const std::vector<uint32_t> px = Pixels(italic->pages[size_t(l->page)], &pw, &ph);
    const int x0 = int(l->uLeft * float(pw) + 0.5f), x1 = int(l->uRight * float(pw) + 0.5f);
    const int y0 = int(l->vTop * float(ph) + 0.5f), y1 = int(l->vBottom * float(ph) + 0.5f);
    // Walks in from the top or bottom edge to the first row with solid ink and returns the mean x
    // of its pixels: ink at 3, 4 and 5 gives 4. Only alpha above 128 counts, so faint edges are
    // passed over. -1 means no ink, and two blank results fail the comparison below.
    auto rowCentre = [&](bool top) {
        for (int k = 0; k < y1 - y0; ++k) {
            const int y = top ? y0 + k : y1 - 1 - k;
            int sum = 0, n = 0;
            for (int x = x0; x < x1; ++x)
                if (px[size_t(y) * pw + size_t(x)] >> 24 > 128) sum += x, ++n;
            if (n) return float(sum) / float(n);
        }
        return -1.0f;
    };
    EXPECT_GT(rowCentre(true), rowCentre(false) + 1.0f);

    // A proportional face asked for as monospaced is refused; the same request for the Mono face
    // succeeds.
    EXPECT_EQ(Make(Desc("DejaVu Sans", kFontNormal, kFontWindows, 1252, true), 12), nullptr);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR,
                          "FontInternal::CreateFromTtf: Cannot create font DejaVu Sans; cannot create monospaced font"));
    EXPECT_NE(Make(Desc("DejaVu Sans Mono", kFontNormal, kFontWindows, 1252, true), 12), nullptr);

    struct Bad {
        FontDesc desc;
        float points;
        const char* message;
    };
    // The long name has exactly 32 characters and is already refused, so 31 is the most a face
    // name can have.
    const Bad bad[] = {
        {Desc(""), 12, "FontInternal::CreateFromTtf: Cannot create font  from ttf - invalid params"},
        {Desc("DejaVu Sans"), 0, "FontInternal::CreateFromTtf: Cannot create font DejaVu Sans from ttf - invalid params"},
        {Desc("A face name of thirty-two chars!"), 12,
         "FontInternal::CreateFromTtf: Cannot create font A face name of thirty-two chars! from ttf - font name "
         "exceeds 32 symbols"},
        {Desc("DejaVu Sans", 0, 0, 1252, false, true), 12,
         "FontInternal::CreateFromTtf(): no used symbols for hieroglyphic font 'DejaVu Sans'"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Make(b.desc, b.points), nullptr);
        EXPECT_TRUE(m_log.Has(LogLevel::ERROR, b.message)) << b.message;
    }
    FontInternal f;
    EXPECT_FALSE(f.CreateFromTtf(Desc("DejaVu Sans", 0, kFontHomemade), 12, false, -1, -1, 0, nullptr));
}

TEST_F(FontRasterTest, GlyphSlots) {
    // The stand-in "?" and none without it.
    FontInternal f;
    // No face and no page are involved: the description is set, the slots are reset, and only then
    // are glyphs added.
    f.fontDesc = Desc("X");
    f.ResetSymbols();
    SymbolInfo a;
    a.character = u'A';
    a.abcB = 10;
    ASSERT_TRUE(f.AddSymbol(a));
    // Without a "?" glyph a missing character gives null, so callers must be ready for it.
    EXPECT_EQ(f.GetSymbol(u'B'), nullptr);
    SymbolInfo q;
    q.character = u'?';
    ASSERT_TRUE(f.AddSymbol(q));
    EXPECT_EQ(f.GetSymbol(u'B')->character, u'?');
    EXPECT_EQ(f.GetSymbol(u'\x4E00')->character, u'?');
    EXPECT_EQ(AnsiSlotOf(u'\x4E00'), 0);  // not a byte of the ANSI page: slot 0, which no glyph uses

    cvars::r_width.SetInt(1280);
    // Virtual metrics refer to a screen 1024 wide: 10 * 1024 / 1280 = 8. They follow the width
    // only when this is called.
    f.ScaleMetrics();
    EXPECT_FLOAT_EQ(f.GetSymbol(u'A')->virtualB, 8.0f);
    cvars::r_width.SetInt(1024);

    // Hieroglyphic fonts share one numbering.
    const char16_t A = u'\x0410', B = u'\x0411', C = u'\x0412';
    const std::u16string ab{A, B}, bc{B, C};
    auto first = Make(Desc("DejaVu Sans", 0, 0, 1251, false, true), 12, -1, -1, &ab);
    // Must come after the first font. B keeps the number 1 it got there and only C is new, as 2. A
    // is 0 only if no character was numbered earlier.
    auto second = Make(Desc("DejaVu Sans", 0, 0, 1251, false, true), 14, -1, -1, &bc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HieroglyphSlotOf(A), 0);
    EXPECT_EQ(HieroglyphSlotOf(B), 1);
    EXPECT_EQ(HieroglyphSlotOf(C), 2);
    ASSERT_EQ(second->symbols.size(), 95u);
    // Slot 0 belongs to A, which this font lacks, so it stays empty. A font's table can have holes
    // where other fonts' characters are numbered.
    EXPECT_EQ(second->symbols[0].character, 0);
    EXPECT_EQ(second->symbols[1].character, B);
    EXPECT_EQ(second->symbols[2].character, C);
    // The last character of the range is a character like any other.
    SymbolInfo last;
    last.character = 0xFFFF;
    EXPECT_TRUE(second->AddSymbol(last));
    EXPECT_EQ(second->GetSymbol(0xFFFF)->character, 0xFFFF);
    // Adding a glyph by hand also hands out the next free number, after 0, 1 and 2.
    EXPECT_EQ(HieroglyphSlotOf(0xFFFF), 3);
}

TEST_F(FontRasterTest, AGlyphWiderThanThePageIsSkipped) {
    // A glyph too wide for the page does not fail the font: it is left out, and looking it up
    // gives the "?" glyph.
    auto f = Make(Desc("DejaVu Sans"), 12, 18, 64);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSymbol(u'W')->character, u'?');  // "W" does not fit 18 - 4 pixels
    EXPECT_TRUE(m_log.Contains("glyph 0x0057 is wider than its page, skipped"));
    EXPECT_EQ(f->GetSymbol(u'i')->character, u'i');
    // A page too low for a single row does fail the font, as no glyph could be placed at all.
    EXPECT_EQ(Make(Desc("DejaVu Sans"), 12, 64, 8), nullptr);  // not one row fits
}

}  // namespace
}  // namespace vk2::test
