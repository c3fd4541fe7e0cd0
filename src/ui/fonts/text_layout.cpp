/*
 * Breaks a text into lines and spans, places them in a rectangle and notes what the clip region
 * cuts off. LayoutText runs the steps in a fixed order: LinePass splits the text and records pens
 * relative to the line start, JustifyLine widens spaces, AlignLines gives the lines their final x
 * and y, and ClipLayout compares those positions with the region. The queries either read a
 * finished layout or lay the text out again into the one they are handed. Room for lines and spans
 * is fixed, so text beyond it is left out.
 */
#include "ui/fonts/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/fonts/font_internal.h"

namespace vk2 {

// Indexed by the digit after '^'. Bit 0 of the digit fills the byte 0x00FF0000, bit 1 0x0000FF00
// and bit 2 0x000000FF, so ^3 gives 0xFFFFFF00.
const uint32_t FormatColorTable[8] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u,
                                      0xFF0000FFu, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};

// Rectangles that lie apart give all zeros, while ones that touch along an edge keep a position
// and one non-zero side. Callers therefore test w and h together for "nothing in common".
TextRect IntersectRects(const TextRect& a, const TextRect& b) {
    if (a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y) return {};
    TextRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.w = std::min(a.x + a.w, b.x + b.w) - r.x;
    r.h = std::min(a.y + a.h, b.y + b.h) - r.y;
    return r;
}

// The tolerance absorbs the rounding of x + w - x, without which an uncut box could look cut.
bool RectsEqual(const TextRect& a, const TextRect& b) {
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.w - b.w) <= 0.001f &&
           std::fabs(a.h - b.h) <= 0.001f;
}

TextLine* TextLayout::AddLine() {
    if (lineCount >= LineCapacity()) return nullptr;
    TextLine& line = Line(lineCount++);
    line.Open();
    return &line;
}

TextSpan* TextLayout::AddSpan(TextLine& line) {
    if (line.spanCount >= line.SpanCapacity()) return nullptr;
    TextSpan& span = line.Span(line.spanCount++);
    span = TextSpan();
    return &span;
}

namespace {

constexpr uint32_t kHAlign = TF_LEFT | TF_HCENTER | TF_RIGHT | TF_FULL;
constexpr uint32_t kVAlign = TF_TOP | TF_VCENTER | TF_BOTTOM;

// Keeps one horizontal and one vertical flag, the first set in the listed order: TF_HCENTER with
// TF_RIGHT leaves TF_HCENTER, and none leaves TF_LEFT. Word breaking switches off single-line and
// no-clip, so '|' still breaks such a text and clipping still runs.
uint32_t NormaliseFlags(uint32_t flags) {
    uint32_t h = TF_LEFT;
    for (uint32_t f : {TF_LEFT, TF_HCENTER, TF_RIGHT, TF_FULL})
        if (flags & f) {
            h = f;
            break;
        }
    uint32_t v = TF_TOP;
    for (uint32_t f : {TF_TOP, TF_VCENTER, TF_BOTTOM})
        if (flags & f) {
            v = f;
            break;
        }
    flags = (flags & ~(kHAlign | kVAlign)) | h | v;
    if (flags & TF_WORDBREAK) flags &= ~(TF_SINGLELINE | TF_NOCLIP);
    return flags;
}

float GlyphAdvance(const FontInternal* font, char16_t c) {
    const SymbolInfo* s = font ? font->GetSymbol(c) : nullptr;
    return s ? s->advance : 0.0f;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The eight characters as the C library's unsigned conversion in base 16
// reads them: leading blanks, an optional sign and 0x prefix, digits up to
// the first other character.
uint32_t ParseColour(const char16_t* p) {
    int i = 0;
    while (i < 8 && (p[i] == u' ' || (p[i] >= u'\t' && p[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < 8 && (p[i] == u'+' || p[i] == u'-')) negative = p[i++] == u'-';
    // The prefix is skipped only when a hex digit follows, so "0x" and then a blank reads as the
    // digit 0. Without a prefix, eight digits fill the 32 bits exactly; "-1" and then a blank
    // gives 0xFFFFFFFF.
    if (i + 1 < 8 && p[i] == u'0' && (p[i + 1] == u'x' || p[i + 1] == u'X') && i + 2 < 8 && HexValue(p[i + 2]) >= 0)
        i += 2;
    uint32_t v = 0;
    for (; i < 8 && HexValue(p[i]) >= 0; ++i) v = v * 16u + uint32_t(HexValue(p[i]));
    return negative ? 0u - v : v;
}

// State of the pass. pen + advance is the right edge of the text so far, measured from the line
// start. The prev fields are a snapshot taken when the current word began; Wrap needs them to end
// the line where the text before that word ended.
struct LayoutCursor {
    bool breakFlag = false;
    uint32_t colour = 0xFFFFFFFFu;
    bool escapeFlag = false;
    int32_t next = -1;
    float x = 0, y = 0;
    float height = 0;
    float pen = 0;
    float advance = 0;
    float cutLeft = 0, cutTop = 0, cutRight = 0, cutBottom = 0;
    bool hidden = false;
    uint32_t spaceCount = 0;
    uint32_t wordCount = 0;
    int32_t wordStart = -1;
    int32_t prevLastIndex = -1, prevLastNonSpaceIndex = -1;
    int32_t lastIndex = -1, lastNonSpaceIndex = -1;
    bool overflow = false;
    float lastCharEndX = 0;
    float prevWordEndX = 0;
    float spaceWidth = 0;
};

class LinePass {
public:
    LinePass(TextLayout& layout, const TextLayoutArgs& a, int length, uint32_t flags)
        : m_layout(layout), m_a(a), m_text(a.text), m_length(length), m_flags(flags) {}

    void Run();

private:
    bool SymbolAt(int i);
    void AdvanceChar(int i);
    bool Wrap(int i);
    void FinishLine();

    TextLayout& m_layout;
    const TextLayoutArgs& m_a;
    const char16_t* m_text;
    int m_length;
    uint32_t m_flags;
    LayoutCursor m_c;
    TextLine* m_line = nullptr;
    // Null means that the next plain character tries to open a new span.
    TextSpan* m_span = nullptr;
};

// Applies a format symbol starting at i; false when none starts there.
bool LinePass::SymbolAt(int i) {
    const char16_t c = m_text[i];
    const int rest = m_length - i - 1;
    if (c == u'#' && rest >= 1) {
        const char16_t n = m_text[i + 1];
        if (n == u'#' || n == u'@' || n == u'^' || n == u'|') {
            // The character after '#' is then read as plain text: "##" shows one '#'. A '#' before
            // anything but a format sign is itself plain.
            m_c.escapeFlag = true;
            m_c.next = i + 1;
            return true;
        }
    } else if (c == u'@' && rest >= 8) {
        // The test above has seen that eight characters follow, which ParseColour relies on. With
        // fewer left, '@' is plain text.
        m_c.colour = ParseColour(m_text + i + 1);
        m_c.next = i + 9;
        return true;
    } else if (c == u'^' && rest >= 1 && m_text[i + 1] >= u'0' && m_text[i + 1] <= u'7') {
        m_c.colour = FormatColorTable[m_text[i + 1] - u'0'];
        m_c.next = i + 2;
        return true;
    } else if (c == u'|' && !(m_flags & TF_SINGLELINE)) {
        m_c.breakFlag = true;
        m_c.next = i + 1;
        return true;
    }
    return false;
}

void LinePass::AdvanceChar(int i) {
    // The pen first moves past the previous character, so from here on it is the left edge of
    // character i.
    m_c.pen += m_c.advance;
    m_c.breakFlag = m_c.escapeFlag = m_c.overflow = false;
    m_c.next = i + 1;
    const char16_t c = m_text[i];
    const bool space = c == u' ';
    m_c.advance = GlyphAdvance(m_a.font, c) + (space ? m_a.wordSpacing : m_a.charSpacing);
    if (m_flags & TF_WORDBREAK) {
        // A word starts at the first non-space of a line, after a space or, with a hieroglyphic
        // font, at each character above 0x7F, so such text may break before any of those.
        if (!space && (m_c.wordStart == -1 || (m_c.lastIndex >= 0 && m_text[m_c.lastIndex] == u' ') ||
                       (m_a.font->fontDesc.isHieroglyphic && c > 0x7F))) {
            if (m_c.wordStart != i) {
                m_c.wordStart = i;
                m_c.prevWordEndX = m_c.lastCharEndX;
                m_c.prevLastIndex = m_c.lastIndex;
                m_c.prevLastNonSpaceIndex = m_c.lastNonSpaceIndex;
                ++m_c.wordCount;
            }
        }
        // The first word of a line never overflows. A word wider than the rectangle thus stays and
        // is clipped, and Wrap always makes progress, because the word it moves is the first of
        // the next line. In a rectangle from 0 to 100, a second word's character at 95 with an
        // advance of 10 ends at 105 and overflows.
        if (m_c.wordCount > 1 && !space) {
            const float left = m_c.x + m_c.pen, right = left + m_c.advance;
            const float il = std::max(left, m_a.rect.x), ir = std::min(right, m_a.rect.x + m_a.rect.w);
            if (ir < il || std::fabs(il - left) > 0.001f || std::fabs(ir - right) > 0.001f) m_c.overflow = true;
        }
    }
    if (space) ++m_c.spaceCount;
    m_c.lastIndex = i;
    if (!space) {
        m_c.lastNonSpaceIndex = i;
        m_c.lastCharEndX = m_c.pen + m_c.advance;
    }
}

// Closes the current line and opens the next. next must already be set: when it is at the end of
// the text no line is opened, so "a|" gives one line and "a||b" three. m_line also becomes null
// when the layout is full, which ends the pass.
void LinePass::FinishLine() {
    if (!m_line) return;
    TextLine& line = *m_line;
    line.x = m_c.x;
    line.y = m_c.y;
    line.height = m_c.height;
    line.width = (m_flags & TF_WORDBREAK) ? m_c.lastCharEndX : m_c.pen + m_c.advance;
    line.clipTop = line.clipBottom = 0;
    line.spaceWidth = GlyphAdvance(m_a.font, u' ') + m_a.wordSpacing;
    line.endedByBreak = m_c.breakFlag;
    m_c.wordStart = -1;
    m_c.wordCount = 0;
    m_c.pen = 0;
    m_c.advance = 0;
    // A line of spaces alone has no width of its own.
    m_c.lastCharEndX = 0;
    m_c.y += line.height;
    m_span = nullptr;
    m_line = m_c.next < m_length ? m_layout.AddLine() : nullptr;
}

// Ends the line before the word that overflowed at i and sends the pass back to the word's first
// character. In "aaa bbb" with an overflow at character 5, wordStart is 4, the span is cut to
// characters 0 to 2, its one trailing space leaves the count, and reading goes on at 4.
bool LinePass::Wrap(int i) {
    TextLine& line = *m_line;
    if (m_span) m_span->lastChar = i;
    TextSpan* split = nullptr;
    // Walks back over the spans: one that ends before the word stays, one that holds the word's
    // start is split, and ones that begin later are dropped, since they are made again when the
    // word is read again.
    while (line.spanCount > 0) {
        TextSpan& s = line.Span(line.spanCount - 1);
        if (s.lastChar < m_c.wordStart) break;
        if (s.firstChar <= m_c.wordStart) {
            split = &s;
            break;
        }
        if (&s == m_span) m_span = nullptr;
        --line.spanCount;
    }
    m_c.next = m_c.wordStart;
    m_c.lastCharEndX = m_c.prevWordEndX;
    // Spaces cut from the line must leave the span's count, or JustifyLine would share out width
    // to spaces that are no longer there.
    const uint32_t trailing = uint32_t(std::max(0, m_c.prevLastIndex - m_c.prevLastNonSpaceIndex));
    const int32_t prevLast = m_c.prevLastIndex, prevLastNonSpace = m_c.prevLastNonSpaceIndex;
    FinishLine();
    if (split) {
        const int32_t last = prevLastNonSpace >= split->firstChar ? prevLastNonSpace : prevLast;
        // A format symbol inside the word may have changed the colour. The word starts again in
        // the colour it began with and meets that symbol again.
        m_c.colour = split->colour;
        if (last < split->firstChar) {
            // Nothing of the span stays on the line: an empty run is dropped.
            if (&line.Span(line.spanCount - 1) == split) --line.spanCount;
        } else {
            split->lastChar = split->lastVisibleChar = last;
            split->spaceCount = split->spaceCount > trailing ? split->spaceCount - trailing : 0;
        }
    }
    m_span = nullptr;
    return m_line != nullptr;
}

void LinePass::Run() {
    m_line = m_layout.AddLine();
    if (!m_line) return;
    m_c.x = m_a.rect.x;
    m_c.y = 0;
    m_c.height = (m_a.font ? m_a.font->symbolHeight : 0.0f) + m_a.lineSpacing;
    m_c.colour = m_a.colour;
    for (int i = 0; i < m_length; i = m_c.next) {
        if (!(m_flags & TF_IGNORE_FORMAT_SYMBOLS)) {
            const bool escaped = m_c.escapeFlag;
            m_c.escapeFlag = false;
            if (!escaped && SymbolAt(i)) {
                // A span is a run of neighbouring characters in one colour, so a symbol ends it:
                // "a^1b" gives the spans 0 to 0 and 3 to 3.
                m_span = nullptr;
                if (m_c.breakFlag) {
                    FinishLine();
                    if (!m_line) break;
                }
                continue;
            }
        }
        // Reset before AdvanceChar, which already counts character i if it is a space.
        if (!m_span) m_c.spaceCount = 0;
        AdvanceChar(i);
        if (m_c.overflow) {
            if (!Wrap(i)) break;
            continue;
        }
        if (!m_span) {
            m_span = TextLayout::AddSpan(*m_line);
            // With the line's spans used up AddSpan returns null; the characters still widen the
            // line but belong to no span.
            if (m_span) {
                m_span->firstChar = m_span->firstVisibleChar = i;
                m_span->penStart = m_span->visiblePenStart = m_c.pen;
                m_span->colour = m_c.colour;
            }
        }
        if (m_span) {
            m_span->lastChar = m_span->lastVisibleChar = i;
            m_span->spaceCount = m_c.spaceCount;
        }
    }
    if (m_line) {
        // The last line counts as ended by a break, so that TF_FULL does not stretch it.
        m_c.breakFlag = true;
        m_c.next = m_length;
        FinishLine();
    }
}

// Needs at least one line and replaces the y from the line pass. With rect.y = 0, rect.h = 100,
// two lines of height 24 and F = 20, centring puts them at 28 and 52, and bottom alignment at 56
// and 80, where the last glyphs rest on the edge and the line spacing hangs below. TF_FULL takes
// the left edge.
void AlignLines(TextLayout& layout, const TextRect& rect, const FontInternal* font, uint32_t flags) {
    const uint32_t n = layout.lineCount;
    const float L = layout.Line(0).height, T = float(n) * L, F = font->symbolHeight;
    for (uint32_t i = 0; i < n; ++i) {
        TextLine& line = layout.Line(i);
        if (flags & TF_HCENTER) line.x = rect.x + (rect.w - line.width) * 0.5f;
        else if (flags & TF_RIGHT) line.x = rect.x + rect.w - line.width;
        else line.x = rect.x;
        if (flags & TF_VCENTER) line.y = rect.y + (rect.h - T) * 0.5f + float(i) * L + L * 0.5f - F * 0.5f;
        else if (flags & TF_BOTTOM) line.y = rect.y + rect.h - float(n - 1 - i) * L - F;
        else line.y = rect.y + float(i) * L;
    }
}

void JustifyLine(TextLine& line, const FontInternal* font, const TextRect& rect, float wordSpacing) {
    uint32_t S = 0;
    for (uint32_t s = 0; s < line.spanCount; ++s) S += line.Span(s).spaceCount;
    // A rectangle 100 wide, a line of 88 and 4 spaces give 3 more per space. Each span then moves
    // right by 3 for every space in the spans before it; a line without spaces keeps its width.
    const float extra = S ? (rect.w - line.width) / float(S) : 0.0f;
    line.spaceWidth = GlyphAdvance(font, u' ') + extra + wordSpacing;
    line.width += float(S) * extra;
    uint32_t before = 0;
    for (uint32_t s = 0; s < line.spanCount; ++s) {
        TextSpan& span = line.Span(s);
        span.penStart += extra * float(before);
        span.visiblePenStart += extra * float(before);
        before += span.spaceCount;
    }
}

// The advance of character i in a finished line.
float ClipAdvance(const char16_t* text, int i, const FontInternal* font, float spaceWidth, float charSpacing) {
    if (text[i] == u' ') return spaceWidth;
    return GlyphAdvance(font, text[i]) + charSpacing;
}

// Finds the first and last character that reach into the region. The left cut is kept from the
// first only, and the right cut is overwritten until the last: a cell from 45 to 55 in a region
// starting at 50 gets cutLeft = 5, with visiblePenStart at its own uncut left edge. The span stays
// hidden when no character qualifies.
void ClipSpan(const TextLine& line, TextSpan& span, const TextRect& region, const char16_t* text, int length,
              const FontInternal* font, float charSpacing) {
    span.hidden = true;
    float pen = span.penStart, advance = 0;
    bool found = false;
    for (int i = span.firstChar; i <= span.lastChar && i >= 0 && i < length; ++i) {
        pen += advance;
        advance = ClipAdvance(text, i, font, line.spaceWidth, charSpacing);
        TextRect box{line.x + pen, line.y, advance, line.height};
        TextRect I = IntersectRects(box, region);
        float cutLeft = 0, cutRight = 0;
        if (!RectsEqual(I, box)) {
            if (I.w == 0 && I.h == 0) continue;
            cutLeft = std::max(0.0f, I.x - box.x);
            cutRight = std::max(0.0f, (box.x + box.w) - (I.x + I.w));
        }
        if (!found) {
            found = true;
            span.hidden = false;
            span.firstVisibleChar = i;
            span.visiblePenStart = pen;
            span.cutLeft = cutLeft;
        }
        span.lastVisibleChar = i;
        span.cutRight = cutRight;
    }
}

// Must follow AlignLines, as it compares final positions. Top and bottom cuts are kept per line: a
// line at y = -5 in a region from 0 gets clipTop = 5. Characters are walked only for lines that
// stick out at a side.
void ClipLayout(TextLayout& layout, const TextLayoutArgs& a, int length, uint32_t flags) {
    if (layout.lineCount == 0 || (flags & TF_NOCLIP)) return;
    const TextRect region = a.clipRect ? IntersectRects(a.rect, *a.clipRect) : a.rect;
    for (uint32_t l = 0; l < layout.lineCount; ++l) {
        TextLine& line = layout.Line(l);
        const TextRect box{line.x, line.y, line.width, line.height};
        const TextRect I = IntersectRects(box, region);
        if (RectsEqual(I, box)) continue;
        if (I.w == 0 && I.h == 0) {
            line.hidden = true;
            continue;
        }
        if (I.y - line.y > 0) line.clipTop = I.y - line.y;
        if ((line.y + line.height) - (I.y + I.h) > 0) line.clipBottom = (line.y + line.height) - (I.y + I.h);
        if (I.x > line.x || I.x + I.w < line.x + line.width)
            for (uint32_t s = 0; s < line.spanCount; ++s)
                ClipSpan(line, line.Span(s), region, a.text, length, a.font, a.charSpacing);
    }
}

int TextLength(const char16_t* text) { return text ? int(std::char_traits<char16_t>::length(text)) : 0; }

}  // namespace

void LayoutText(TextLayout& layout, const TextLayoutArgs& a) {
    // Cleared first, so that an early return leaves an empty layout and not the previous text.
    layout.lineCount = 0;
    layout.bounds = {};
    layout.charSpacing = 0;
    const int length = TextLength(a.text);
    if (length == 0 || (a.rect.w == 0 && a.rect.h == 0) || !a.font) return;
    const uint32_t flags = NormaliseFlags(a.flags);
    LinePass pass(layout, a, length, flags);
    pass.Run();
    if (flags & TF_FULL)
        for (uint32_t l = 0; l < layout.lineCount; ++l)
            if (!layout.Line(l).endedByBreak) JustifyLine(layout.Line(l), a.font, a.rect, a.wordSpacing);
    if (layout.lineCount > 0) AlignLines(layout, a.rect, a.font, flags);
    ClipLayout(layout, a, length, flags);
    // When clipping is on, the clip rectangle itself becomes the bounds, not its overlap with
    // rect.
    layout.bounds = (!(flags & TF_NOCLIP) && a.clipRect) ? *a.clipRect : a.rect;
    layout.charSpacing = a.charSpacing;
}

TextRect GetLayoutBounds(const TextLayout& layout) {
    if (layout.lineCount == 0) return IntersectRects({}, layout.bounds);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (uint32_t l = 0; l < layout.lineCount; ++l) {
        const TextLine& line = layout.Line(l);
        // The first line sets the box; starting from zeros would stretch it to the origin.
        if (l == 0) {
            x0 = line.x, y0 = line.y, x1 = line.x + line.width, y1 = line.y + line.height;
        } else {
            x0 = std::min(x0, line.x), y0 = std::min(y0, line.y);
            x1 = std::max(x1, line.x + line.width), y1 = std::max(y1, line.y + line.height);
        }
    }
    return IntersectRects({x0, y0, x1 - x0, y1 - y0}, layout.bounds);
}

// Format symbols and the spaces dropped at a wrap belong to no span, so their indices give -1, and
// MeasureCharRange then returns an empty rectangle.
int FindLineOfChar(const TextLayout& layout, int index) {
    for (uint32_t l = 0; l < layout.lineCount; ++l) {
        const TextLine& line = layout.Line(l);
        for (uint32_t s = 0; s < line.spanCount; ++s)
            if (line.Span(s).firstChar <= index && index <= line.Span(s).lastChar) return int(l);
    }
    return -1;
}

TextRect MeasureCharRange(const TextLayout& layout, const char16_t* text, int from, int to,
                          const FontInternal* font) {
    const int length = TextLength(text);
    if (!font || length == 0 || layout.lineCount == 0) return {};
    const int first = FindLineOfChar(layout, from), last = FindLineOfChar(layout, to);
    if (first < 0 || last < 0) return {};
    bool hasX = false, hasY = false;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    auto growX = [&](float a, float b) {
        if (!hasX) x0 = a, x1 = b, hasX = true;
        else x0 = std::min(x0, a), x1 = std::max(x1, b);
    };
    auto growY = [&](float a, float b) {
        if (!hasY) y0 = a, y1 = b, hasY = true;
        else y0 = std::min(y0, a), y1 = std::max(y1, b);
    };
    for (int l = first; l <= last; ++l) {
        const TextLine& line = layout.Line(uint32_t(l));
        if (line.hidden || line.spanCount == 0) continue;
        growY(line.y, line.y + font->symbolHeight);
        for (uint32_t s = 0; s < line.spanCount; ++s) {
            const TextSpan& span = line.Span(s);
            if (span.firstChar > to) break;
            if (span.lastChar < from || span.hidden || span.firstVisibleChar < 0 || span.lastVisibleChar < 0)
                continue;
            float pen = line.x + span.visiblePenStart;
            const int end = std::min(span.lastVisibleChar, to);
            // Starts at the first visible character even when from is later, because each pen is
            // the sum of the advances before it. As in DrawGlyph, a character without a glyph or
            // page adds nothing.
            for (int i = span.firstVisibleChar; i <= end && i < length; ++i) {
                float advance = 0;
                if (text[i] == u' ') {
                    advance = line.spaceWidth;
                } else if (const SymbolInfo* g = font->GetSymbol(text[i]); g && font->GetPage(g->page)) {
                    advance = g->advance + layout.charSpacing;
                }
                if (i >= from) growX(pen, pen + advance);
                pen += advance;
            }
        }
    }
    TextRect r;
    if (hasX) r.x = x0, r.w = x1 - x0;
    if (hasY) r.y = y0, r.h = y1 - y0;
    return r;
}

namespace {
// Lays the text out anew on each query, overwriting the layout; the result points into it and is
// good only until the next layout. A line without spans gives null, so the callers may take
// Span(0) and Span(spanCount - 1).
const TextLine* QueryLine(TextLayout& layout, const TextLayoutArgs& a, int line) {
    LayoutText(layout, a);
    if (line < 0 || uint32_t(line) >= layout.lineCount) return nullptr;
    const TextLine& l = layout.Line(uint32_t(line));
    return l.spanCount ? &l : nullptr;
}
}  // namespace

TextRect GetLineRect(TextLayout& layout, const TextLayoutArgs& a, int line) {
    const TextLine* l = QueryLine(layout, a, line);
    return l ? IntersectRects({l->x, l->y, l->width, l->height}, layout.bounds) : TextRect{};
}

TextRect GetCharRangeRect(TextLayout& layout, const TextLayoutArgs& a, int from, int to) {
    LayoutText(layout, a);
    return MeasureCharRange(layout, a.text, from, to, a.font);
}

int GetLineFirstChar(TextLayout& layout, const TextLayoutArgs& a, int line) {
    const TextLine* l = QueryLine(layout, a, line);
    return l ? l->Span(0).firstChar : -1;
}
int GetLineLastChar(TextLayout& layout, const TextLayoutArgs& a, int line) {
    const TextLine* l = QueryLine(layout, a, line);
    return l ? l->Span(l->spanCount - 1).lastChar : -1;
}
int GetLineFirstVisibleChar(TextLayout& layout, const TextLayoutArgs& a, int line) {
    const TextLine* l = QueryLine(layout, a, line);
    return l ? l->Span(0).firstVisibleChar : -1;
}
int GetLineLastVisibleChar(TextLayout& layout, const TextLayoutArgs& a, int line) {
    const TextLine* l = QueryLine(layout, a, line);
    return l ? l->Span(l->spanCount - 1).lastVisibleChar : -1;
}

// --- the fixed layout family ----------------------------------------------------------

namespace {

template <uint32_t L>
TextLayout* NewForSpans(uint32_t spans) {
    switch (spans) {
        case 1: return new (std::nothrow) FixedTextLayout<L, 1>();
        case 2: return new (std::nothrow) FixedTextLayout<L, 2>();
        case 3: return new (std::nothrow) FixedTextLayout<L, 3>();
        case 4: return new (std::nothrow) FixedTextLayout<L, 4>();
        case 5: return new (std::nothrow) FixedTextLayout<L, 5>();
        case 10: return new (std::nothrow) FixedTextLayout<L, 10>();
        default: return new (std::nothrow) FixedTextLayout<L, 15>();
    }
}

// Takes the first class that holds n, so the list must rise: 7 spans get 10. Above the largest
// class the largest is used: 200 lines get 128.
uint32_t ChooseCapacity(uint32_t n, std::initializer_list<uint32_t> classes) {
    for (uint32_t c : classes)
        if (n <= c) return c;
    return *(classes.end() - 1);
}

}  // namespace

void CreateFixedTextLayout(TextLayout*& out, uint32_t lineCount, uint32_t spanCount) {
    // An existing layout is kept whatever its size, so out must be null to get a new one. It stays
    // null when memory runs out, because the allocation uses std::nothrow.
    if (out) return;
    const uint32_t L = ChooseCapacity(lineCount, {1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 50, 75, 100, 128});
    const uint32_t S = ChooseCapacity(spanCount, {1, 2, 3, 4, 5, 10, 15});
    switch (L) {
        case 1: out = NewForSpans<1>(S); break;
        case 2: out = NewForSpans<2>(S); break;
        case 3: out = NewForSpans<3>(S); break;
        case 4: out = NewForSpans<4>(S); break;
        case 5: out = NewForSpans<5>(S); break;
        case 10: out = NewForSpans<10>(S); break;
        case 15: out = NewForSpans<15>(S); break;
        case 20: out = NewForSpans<20>(S); break;
        case 25: out = NewForSpans<25>(S); break;
        case 30: out = NewForSpans<30>(S); break;
        case 50: out = NewForSpans<50>(S); break;
        case 75: out = NewForSpans<75>(S); break;
        case 100: out = NewForSpans<100>(S); break;
        default: out = NewForSpans<128>(S); break;
    }
}

}  // namespace vk2
