// Text layout over the grid fixture fonts (every printable glyph advances 10
// units, the space 5, "W" 20; symbol height 16 at 1024 x 768): format
// symbols, line breaking and wrapping, justification, alignment, clipping,
// measuring, and the fixed layout classes.
#include <string>

#include "font_fixture.h"
#include "ui/fonts/text_layout.h"

namespace vk2::test {
namespace {

class TextLayoutTest : public FontFixture {
protected:
    void SetUp() override {
        FontFixture::SetUp();
        ASSERT_TRUE(Manager().LoadFontsFromFile((FixtureFonts() + "/layout/grid.fnt").c_str(), true));
        ASSERT_TRUE(Manager().LoadFontsFromFile((FixtureFonts() + "/layout/grid_cjk.fnt").c_str(), true));
        ASSERT_EQ(Manager().InternalFonts().size(), 2u);
        font = Manager().InternalFonts()[0];
        cjk = Manager().InternalFonts()[1];
        ASSERT_FLOAT_EQ(font->symbolHeight, 16.0f);
    }
    void Lay(const std::u16string& text, TextRect rect, uint32_t flags, const TextRect* clip = nullptr,
             const FontInternal* f = nullptr) {
        m_text = text;
        TextLayoutArgs a;
        a.text = m_text.c_str();
        a.font = f ? f : font;
        a.rect = rect;
        a.clipRect = clip;
        a.colour = 0xFF123456u;
        a.flags = flags;
        LayoutText(layout, a);
    }
    const TextLine& L(uint32_t i) const { return layout.Line(i); }

    FontInternal* font = nullptr;
    FontInternal* cjk = nullptr;
    FixedTextLayout<10, 5> layout;
    std::u16string m_text;
};

TEST_F(TextLayoutTest, FormatSymbolsMakeSpansAndBreaks) {
    const TextRect wide{0, 0, 500, 100};
    Lay(u"A^1B", wide, 0);
    ASSERT_EQ(layout.lineCount, 1u);
    ASSERT_EQ(L(0).spanCount, 2u);
    EXPECT_EQ(L(0).Span(0).colour, 0xFF123456u);
    EXPECT_EQ(L(0).Span(1).colour, 0xFFFF0000u);
    EXPECT_EQ(L(0).Span(1).firstChar, 3);
    EXPECT_FLOAT_EQ(L(0).Span(1).penStart, 10.0f);

    struct Case {
        const char16_t* text;
        uint32_t flags;
        uint32_t lines;
        int firstChar, lastChar;  // of line 0's only span
    };
    const Case cases[] = {
        {u"A^9B", 0, 1, 0, 3},          // not a colour digit: four characters
        {u"@FF00FF00x", 0, 1, 9, 9},    // colour code skipped
        {u"ab@12", 0, 1, 0, 4},         // too short for a colour
        {u"##", 0, 1, 1, 1},            // one escaped '#'
        {u"#A", 0, 1, 0, 1},            // no escape before a letter
        {u"#|", 0, 1, 1, 1},            // the bar drawn, no break
        {u"a|b", TF_SINGLELINE, 1, 0, 2},
        {u"a|b", 0, 2, 0, 0},
        {u"a|b", TF_SINGLELINE | TF_WORDBREAK, 2, 0, 0},
        {u"a|b", TF_IGNORE_FORMAT_SYMBOLS, 1, 0, 2},
    };
    for (const Case& c : cases) {
        Lay(c.text, wide, c.flags);
        SCOPED_TRACE(std::string(m_text.begin(), m_text.end()));
        ASSERT_EQ(layout.lineCount, c.lines);
        ASSERT_EQ(L(0).spanCount, 1u);
        EXPECT_EQ(L(0).Span(0).firstChar, c.firstChar);
        EXPECT_EQ(L(0).Span(0).lastChar, c.lastChar);
    }
    Lay(u"@FF00FF00x", wide, 0);
    EXPECT_EQ(L(0).Span(0).colour, 0xFF00FF00u);
    Lay(u"a|b", wide, 0);
    EXPECT_TRUE(L(0).endedByBreak);
    EXPECT_TRUE(L(1).endedByBreak);
    EXPECT_FLOAT_EQ(L(1).y, 16.0f);
    // A format symbol belongs to no span.
    EXPECT_EQ(FindLineOfChar(layout, 1), -1);
    EXPECT_EQ(FindLineOfChar(layout, 2), 1);
}

TEST_F(TextLayoutTest, WordWrapping) {
    // An over-wide first word stays on its line and is clipped; the next word moves down.
    Lay(u"abcd ef", {0, 0, 25, 100}, TF_WORDBREAK);
    ASSERT_EQ(layout.lineCount, 2u);
    EXPECT_FALSE(L(0).endedByBreak);
    EXPECT_FLOAT_EQ(L(0).width, 40.0f);
    EXPECT_EQ(L(0).Span(0).lastChar, 3);
    EXPECT_EQ(L(0).Span(0).lastVisibleChar, 2);
    EXPECT_FLOAT_EQ(L(0).Span(0).cutRight, 5.0f);
    EXPECT_EQ(L(1).Span(0).firstChar, 5);

    // Trailing spaces of a wrapped line are not part of its width.
    Lay(u"ab   cd", {0, 0, 30, 100}, TF_WORDBREAK);
    ASSERT_EQ(layout.lineCount, 2u);
    EXPECT_FLOAT_EQ(L(0).width, 20.0f);
    EXPECT_EQ(L(0).Span(0).lastChar, 1);
    EXPECT_EQ(L(1).Span(0).firstChar, 5);

    // A colour run split by the wrap keeps its colour on the next line.
    Lay(u"ab ^1cd ef", {0, 0, 50, 100}, TF_WORDBREAK);
    ASSERT_EQ(layout.lineCount, 2u);
    EXPECT_EQ(L(1).Span(0).firstChar, 8);
    EXPECT_EQ(L(1).Span(0).colour, 0xFFFF0000u);

    // Hieroglyphs wrap between any two characters above 0x7F.
    Lay(u"\u4E00\u4E01\u4E02\u4E03\u4E04", {0, 0, 25, 100}, TF_WORDBREAK, nullptr, cjk);
    ASSERT_EQ(layout.lineCount, 3u);
    EXPECT_EQ(L(0).Span(0).lastChar, 1);
    EXPECT_EQ(L(2).Span(0).firstChar, 4);
    // The same letters in an ordinary run do not.
    Lay(u"abcde", {0, 0, 25, 100}, TF_WORDBREAK, nullptr, cjk);
    EXPECT_EQ(layout.lineCount, 1u);
}

TEST_F(TextLayoutTest, JustifiedLinesFillTheRectangle) {
    Lay(u"aa bb cc dd", {0, 0, 60, 100}, TF_WORDBREAK | TF_FULL);
    ASSERT_EQ(layout.lineCount, 2u);
    EXPECT_FLOAT_EQ(L(0).width, 60.0f);
    EXPECT_FLOAT_EQ(L(0).spaceWidth, 20.0f);  // 5 + the whole remainder over one space
    EXPECT_FLOAT_EQ(L(1).width, 45.0f);       // the last line keeps its width
    Lay(u"aa bb|cc dd ee", {0, 0, 60, 100}, TF_WORDBREAK | TF_FULL);
    ASSERT_EQ(layout.lineCount, 3u);
    EXPECT_FLOAT_EQ(L(0).width, 45.0f);       // ended by the bar
    EXPECT_FLOAT_EQ(L(1).width, 60.0f);
    // Spans after justified spaces start later by their share.
    Lay(u"aa ^1bb cc", {0, 0, 60, 100}, TF_WORDBREAK | TF_FULL);
    ASSERT_EQ(L(0).spanCount, 2u);
    EXPECT_FLOAT_EQ(L(0).Span(1).penStart, 40.0f);
}

TEST_F(TextLayoutTest, RectanglesAlignmentAndClipping) {
    Lay(u"ab", {0, 0, 0, 0}, 0);
    EXPECT_EQ(layout.lineCount, 0u);
    Lay(u"ab", {0, 0, 0, 50}, 0);
    EXPECT_EQ(layout.lineCount, 1u);

    struct Case {
        uint32_t flags;
        float x, y;
    };
    const TextRect r{100, 200, 80, 60};
    const Case cases[] = {
        {0, 100, 200},
        {TF_HCENTER | TF_VCENTER, 130, 200 + (60 - 16) / 2.0f},
        {TF_RIGHT | TF_BOTTOM, 160, 200 + 60 - 16},
        {TF_HCENTER | TF_RIGHT, 130, 200},  // the first alignment flag wins
    };
    for (const Case& c : cases) {
        Lay(u"ab", r, c.flags);
        EXPECT_FLOAT_EQ(L(0).x, c.x) << c.flags;
        EXPECT_FLOAT_EQ(L(0).y, c.y) << c.flags;
    }

    // Clip rectangle: the top cut, the left cut, a hidden line.
    const TextRect clip{15, 8, 200, 14};
    Lay(u"abc|de|fg", {0, 0, 200, 100}, 0, &clip);
    ASSERT_EQ(layout.lineCount, 3u);
    EXPECT_FLOAT_EQ(L(0).clipTop, 8.0f);
    EXPECT_EQ(L(0).Span(0).firstVisibleChar, 1);
    EXPECT_FLOAT_EQ(L(0).Span(0).cutLeft, 5.0f);
    EXPECT_FLOAT_EQ(L(0).Span(0).visiblePenStart, 10.0f);
    EXPECT_FLOAT_EQ(L(1).clipBottom, 10.0f);
    EXPECT_TRUE(L(2).hidden);
    EXPECT_FLOAT_EQ(layout.bounds.x, 15.0f);
    // Under TF_NOCLIP nothing is cut and the bounds are the rectangle.
    Lay(u"abc", {0, 0, 200, 100}, TF_NOCLIP, &clip);
    EXPECT_EQ(L(0).Span(0).firstVisibleChar, 0);
    EXPECT_FLOAT_EQ(layout.bounds.w, 200.0f);
}

TEST_F(TextLayoutTest, MeasuringRanges) {
    // Two centred lines: the range spans from the leftmost to the rightmost
    // measured character, whichever line holds it, and both lines' heights.
    Lay(u"abcdef|ab", {0, 0, 100, 100}, TF_HCENTER);
    const TextRect m = MeasureCharRange(layout, m_text.c_str(), 4, 8, font);
    EXPECT_FLOAT_EQ(m.x, 40.0f);       // "b" of line 1 starts at 40 + 10
    EXPECT_FLOAT_EQ(m.x + m.w, 80.0f);  // "f" of line 0 ends at 20 + 60
    EXPECT_FLOAT_EQ(m.y, 0.0f);
    EXPECT_FLOAT_EQ(m.h, 32.0f);
    EXPECT_FLOAT_EQ(MeasureCharRange(layout, m_text.c_str(), 6, 8, font).w, 0.0f);  // the bar is in no span
    EXPECT_FLOAT_EQ(MeasureCharRange(layout, m_text.c_str(), 0, 0, nullptr).w, 0.0f);

    const TextRect bounds = GetLayoutBounds(layout);
    EXPECT_FLOAT_EQ(bounds.x, 20.0f);
    EXPECT_FLOAT_EQ(bounds.w, 60.0f);
    EXPECT_FLOAT_EQ(bounds.h, 32.0f);

    TextLayoutArgs a;
    a.text = u"ab cd|ef";
    a.font = font;
    a.rect = {0, 0, 100, 100};
    EXPECT_EQ(GetLineFirstChar(layout, a, 1), 6);
    EXPECT_EQ(GetLineLastChar(layout, a, 0), 4);
    EXPECT_EQ(GetLineLastChar(layout, a, 2), -1);
    EXPECT_FLOAT_EQ(GetLineRect(layout, a, 1).y, 16.0f);
    EXPECT_FLOAT_EQ(GetLineRect(layout, a, 0).w, 45.0f);
}

TEST_F(TextLayoutTest, CapacitiesAreSilent) {
    FixedTextLayout<2, 1> small;
    TextLayoutArgs a;
    a.text = u"a|b|c";
    a.font = font;
    a.rect = {0, 0, 100, 100};
    LayoutText(small, a);
    EXPECT_EQ(small.lineCount, 2u);  // the rest of the text is dropped
    a.text = u"a^1b^2c";
    LayoutText(small, a);
    ASSERT_EQ(small.lineCount, 1u);
    EXPECT_EQ(small.Line(0).spanCount, 1u);
    EXPECT_FLOAT_EQ(small.Line(0).width, 30.0f);  // characters without a span still advance
}

TEST(FixedTextLayoutTest, SmallestCoveringClass) {
    struct Case {
        uint32_t lines, spans, L, S;
    };
    const Case cases[] = {{7, 3, 10, 3}, {101, 11, 128, 15}, {0, 0, 1, 1}, {100, 10, 100, 10}, {16, 6, 20, 10}};
    for (const Case& c : cases) {
        TextLayout* layout = nullptr;
        CreateFixedTextLayout(layout, c.lines, c.spans);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->LineCapacity(), c.L);
        EXPECT_EQ(layout->SpanCapacity(), c.S);
        EXPECT_EQ(layout->lineCount, 0u);
        for (uint32_t i = 0; i < layout->LineCapacity(); ++i) EXPECT_EQ(layout->Line(i).spanCount, 0u);
        TextLayout* before = layout;
        CreateFixedTextLayout(layout, 128, 15);
        EXPECT_EQ(layout, before);
        delete layout;
    }
}

}  // namespace
}  // namespace vk2::test
