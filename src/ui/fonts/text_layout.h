// Text layout: a UTF-16 text, a glyph set and a rectangle become lines of
// coloured character runs in the UI's virtual 1024 x 768 units, with the
// inline format symbols (colours, bar line breaks, escapes), word wrapping,
// alignment, justification and clipping down to fractions of a glyph. The
// result lives in a TextLayout of fixed capacity, so laying out allocates
// nothing; the fixed layout classes and their chooser are at the end.
#pragma once

#include <cstdint>
#include <new>

namespace vk2 {

class FontInternal;

enum TextFormatFlags : uint32_t {
    TF_LEFT = 0x1,
    TF_HCENTER = 0x2,
    TF_RIGHT = 0x4,
    TF_FULL = 0x8,
    TF_TOP = 0x10,
    TF_VCENTER = 0x20,
    TF_BOTTOM = 0x40,
    TF_SINGLELINE = 0x80,
    TF_WORDBREAK = 0x100,
    TF_NOCLIP = 0x200,
    TF_IGNORE_FORMAT_SYMBOLS = 0x400,
};

extern const uint32_t FormatColorTable[8];

struct TextRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Empty (all zeros) when the rectangles do not touch; else the overlap.
TextRect IntersectRects(const TextRect& a, const TextRect& b);
bool RectsEqual(const TextRect& a, const TextRect& b);

struct TextSpan {
    int32_t firstChar = -1, lastChar = -1;
    int32_t firstVisibleChar = -1, lastVisibleChar = -1;
    float penStart = 0;
    float visiblePenStart = 0;
    float cutLeft = 0;
    float cutRight = 0;
    uint32_t colour = 0xFFFFFFFFu;
    bool hidden = false;
    uint32_t spaceCount = 0;
};

class TextLine {
public:
    virtual ~TextLine() = default;
    virtual uint32_t SpanCapacity() const = 0;
    virtual TextSpan& Span(uint32_t index) = 0;
    virtual const TextSpan& Span(uint32_t index) const = 0;

    // Header fields back to 0 / false.
    void Open() {
        x = y = width = height = clipTop = clipBottom = spaceWidth = 0;
        spanCount = 0;
        hidden = endedByBreak = false;
    }

    float x = 0, y = 0, width = 0, height = 0;
    float clipTop = 0;
    float clipBottom = 0;
    uint32_t spanCount = 0;
    float spaceWidth = 0;
    bool hidden = false;
    bool endedByBreak = false;
};

class TextLayout {
public:
    virtual ~TextLayout() = default;
    virtual uint32_t LineCapacity() const = 0;
    virtual uint32_t SpanCapacity() const = 0;
    virtual TextLine& Line(uint32_t index) = 0;
    virtual const TextLine& Line(uint32_t index) const = 0;

    // The next free line, opened, or null when the layout is full.
    TextLine* AddLine();
    // The next free span of the line, fresh, or null when it is full.
    static TextSpan* AddSpan(TextLine& line);

    uint32_t lineCount = 0;
    TextRect bounds;
    float charSpacing = 0;
};

template <uint32_t S>
class FixedTextLine final : public TextLine {
public:
    uint32_t SpanCapacity() const override { return S; }
    TextSpan& Span(uint32_t index) override { return m_spans[index]; }
    const TextSpan& Span(uint32_t index) const override { return m_spans[index]; }

private:
    TextSpan m_spans[S];
};

template <uint32_t L, uint32_t S>
class FixedTextLayout : public TextLayout {
public:
    uint32_t LineCapacity() const override { return L; }
    uint32_t SpanCapacity() const override { return S; }
    TextLine& Line(uint32_t index) override { return m_lines[index]; }
    const TextLine& Line(uint32_t index) const override { return m_lines[index]; }

private:
    FixedTextLine<S> m_lines[L];
};

// Fills `out` with a layout of the smallest class covering the request,
// unless it already holds one; null when the allocation fails.
void CreateFixedTextLayout(TextLayout*& out, uint32_t lineCount, uint32_t spanCount);

// What a layout is made from; the spacings in virtual units.
struct TextLayoutArgs {
    const char16_t* text = nullptr;
    const FontInternal* font = nullptr;
    TextRect rect;
    const TextRect* clipRect = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t flags = 0;
    float charSpacing = 0, wordSpacing = 0, lineSpacing = 0;
};

void LayoutText(TextLayout& layout, const TextLayoutArgs& args);
TextRect GetLayoutBounds(const TextLayout& layout);
TextRect MeasureCharRange(const TextLayout& layout, const char16_t* text, int from, int to,
                          const FontInternal* font);
int FindLineOfChar(const TextLayout& layout, int index);

// Lay the text out into the layout, then answer for one line.
TextRect GetLineRect(TextLayout& layout, const TextLayoutArgs& args, int line);
TextRect GetCharRangeRect(TextLayout& layout, const TextLayoutArgs& args, int from, int to);
int GetLineFirstChar(TextLayout& layout, const TextLayoutArgs& args, int line);
int GetLineLastChar(TextLayout& layout, const TextLayoutArgs& args, int line);
int GetLineFirstVisibleChar(TextLayout& layout, const TextLayoutArgs& args, int line);
int GetLineLastVisibleChar(TextLayout& layout, const TextLayoutArgs& args, int line);

}  // namespace vk2
