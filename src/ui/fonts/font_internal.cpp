/*
 * Builds the glyph set of a font: a record per character with its widths and texture rectangle,
 * and the page textures those rectangles lie in. A set is rasterized from a face or taken from the
 * glyph cache, read from a font file, or scaled from another set; each way ends in ScaleMetrics,
 * which converts pixel sizes to a 1024x768 screen. Characters reach their records through two slot
 * tables shared by all fonts: the ANSI one is fixed, the hieroglyph one grows as fonts add
 * characters. Each entry in pages holds one texture reference, which ReleasePages gives back.
 */
#include "ui/fonts/font_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "platform/fonts/font_face.h"
#include "platform/fonts/page_image.h"
#include "platform/text/code_page.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "ui/fonts/glyph_cache.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {
namespace {

// Marks a character without a hieroglyph slot. The counter stops at this value, so it is never
// handed out as a slot number.
constexpr uint16_t kNoSlot = 0xFFFF;
constexpr uint32_t kPageTextureType = rend::kDynTexA8R8G8B8Managed;  // format 16

// Both tables are indexed by a UTF-16 unit, so 65536 entries take any char16_t without a range
// check.
uint16_t g_ansiSlots[65536];
uint16_t g_hieroglyphSlots[65536];
uint16_t g_hieroglyphCounter = 0;
// Runs on across fonts, to give pages made by CreateFontTexture names of their own.
uint32_t g_pageCounter = 0;

// A character's slot is its byte in the ANSI code page: where that is 1252, the euro sign U+20AC
// gets slot 128. A byte that does not convert to exactly one unit gets no entry, and characters
// outside the page stay at slot 0.
void BuildAnsiSlotTable() {
    std::fill(std::begin(g_ansiSlots), std::end(g_ansiSlots), uint16_t(0));
    for (int b = 32; b <= 255; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        char16_t wide[4] = {};
        if (plat::MultiByteToUtf16(plat::kCodePageAnsi, text, wide, 4) == 1) g_ansiSlots[wide[0]] = uint16_t(b);
    }
}

// The static initializers run once, on the first call. Later calls therefore do not wipe the
// hieroglyph slots handed out since.
void SetupSlotTables() {
    static bool ansi = (BuildAnsiSlotTable(), true);
    static bool hieroglyph = (ResetHieroglyphSlotTable(), true);
    (void)ansi;
    (void)hieroglyph;
}

bool IsCloseBrace(const LexanToken& t) { return t.IsChar('}') && t.Kind() != kTokenString; }

float ReadNumber(Lexan& lexer) {
    float v = 0;
    return lexer.ReadFloat(&v) ? v : 0.0f;
}

// The character a byte of an ordinary font stands for in a code page.
char16_t ByteToChar(int codePage, int byte) {
    // Gives 0 when the byte alone is no character in that page; RasterizeGlyphs neither measures
    // nor draws such a glyph.
    const char text[2] = {static_cast<char>(byte), 0};
    char16_t wide[4] = {};
    return plat::MultiByteToUtf16(codePage, text, wide, 4) == 1 ? wide[0] : char16_t(0);
}

// The page image of a font file: read through the file server, decoded and
// put into a dynamic page texture named by its path.
// The bytes a Targa image needs after its header, or 0 when its header is
// not one; a run-length image is walked packet by packet. The image decoder
// takes missing bytes for black: a cut page must be found here.
uint64_t TgaBytesNeeded(const uint8_t* p, uint32_t size) {
    // A file shorter than the header reports 18, which is more than its size, so the caller sees
    // it as cut.
    if (size < 18) return 18;
    const uint32_t idLength = p[0], mapType = p[1], type = p[2];
    const uint32_t mapLength = p[5] | (p[6] << 8), mapBits = p[7];
    // Counted in 64 bits: 65535 x 65535 pixels of several bytes do not fit in 32.
    const uint64_t width = p[12] | (p[13] << 8), height = p[14] | (p[15] << 8), bits = p[16];
    const uint64_t pixel = (bits + 7) / 8;
    // Pixel data starts after the header, the id field and the colour map. A 256x128 image of 32
    // bits with neither needs 18 + 32768 * 4 = 131090 bytes.
    uint64_t at = 18 + idLength + (mapType ? (uint64_t(mapLength) * ((mapBits + 7) / 8)) : 0);
    const uint64_t count = width * height;
    if (type == 1 || type == 2 || type == 3) return at + count * pixel;
    // With 0 the caller's test passes, and the decoder judges the data.
    if (type != 9 && type != 10 && type != 11) return 0;
    for (uint64_t done = 0; done < count;) {
        // Stops before reading past the buffer; at + 1 is more than size, so the page counts as
        // cut.
        if (at >= size) return at + 1;
        const uint32_t head = p[at++];
        // The low seven bits hold the run less one, and the high bit says that one pixel is
        // repeated. At 4 bytes a pixel, 0x83 is four pixels from 4 bytes and 0x03 is four pixels
        // from 16.
        const uint64_t run = (head & 0x7F) + 1;
        at += (head & 0x80) ? pixel : run * pixel;
        done += run;
    }
    return at;
}

// Returns a texture with one reference, which passes to the caller, or null. The file buffer is
// released on each path once it has been loaded.
rend::Texture* LoadPageTexture(const char* path) {
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) return nullptr;
    const uint32_t length = uint32_t(std::strlen(path));
    if (length > 4 && StrEqualNoCase(path + length - 4, ".tga")) {
        const uint64_t needed = TgaBytesNeeded(static_cast<const uint8_t*>(buffer), size);
        if (needed > size) {
            VK2_ERROR("Font page '%s' is cut short: %u of its %llu bytes", path, size,
                      static_cast<unsigned long long>(needed));
            ReleaseTempBuffer(buffer);
            return nullptr;
        }
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const bool decoded = plat::DecodeImageArgb(buffer, size, &pixels, &w, &h);
    ReleaseTempBuffer(buffer);
    if (!decoded || w <= 0 || h <= 0) return nullptr;
    rend::Texture* t = rend::CreateDynamicTexture(path, uint32_t(w), uint32_t(h), kPageTextureType, false);
    if (!t) return nullptr;
    // Taken before the pixels are written, so the failure path can drop the texture by releasing
    // this reference.
    rend::AddTextureRef(t);
    if (!rend::WriteTexturePixels(pixels.data(), uint32_t(w), t, uint32_t(h))) {
        rend::ReleaseTexture(t);
        return nullptr;
    }
    rend::SetTextureSamplerState(t, 0, 1);
    return t;
}

// Gives an empty string for a missing page or texture map, so Merge can pass the result to strcmp.
const char* PageName(const rend::Texture* t) { return (t && t->texMap) ? t->texMap->name.CStr() : ""; }

}  // namespace

uint16_t AnsiSlotOf(char16_t character) {
    SetupSlotTables();
    return g_ansiSlots[character];
}
uint16_t HieroglyphSlotOf(char16_t character) {
    SetupSlotTables();
    // Looking up hands out no slot: a character that no font has added gives kNoSlot. AddSymbol
    // does the numbering.
    return g_hieroglyphSlots[character];
}
// Hieroglyphic fonts already built keep their records at the old slots, so after a reset they must
// be built again before their characters can be found.
void ResetHieroglyphSlotTable() {
    std::fill(std::begin(g_hieroglyphSlots), std::end(g_hieroglyphSlots), kNoSlot);
    g_hieroglyphCounter = 0;
}
uint16_t HieroglyphSlotCounter() { return g_hieroglyphCounter; }

// Points to pixels at 96 per inch, rounded: 12 points give 16 pixels, 10 give 13, 11 give 15.
int FontPixelHeight(float points) { return static_cast<int>(std::trunc(96.0f * points / 72.0f + 0.5f)); }

// Taller glyphs get larger pages: 8 pixels 256x128, 9 pixels 256x256, 14 pixels 512x256, 20 pixels
// 512x512. A multi-byte charset gets the largest page whatever the height.
void ChooseFontTexturePageSize(const FontDesc& desc, int pixelHeight, int* width, int* height) {
    int w = 256, h = 128;
    if (Vk2Locale::IsMultiByteCharset(Vk2Locale::GetCharsetForCodePage(desc.codePage))) {
        w = 512, h = 512;
    } else if (pixelHeight > 19) {
        w = 512, h = 512;
    } else if (pixelHeight > 13) {
        w = 512, h = 256;
    } else if (pixelHeight > 8) {
        w = 256, h = 256;
    }
    *width = w;
    *height = h;
}

// --- SymbolInfo ---------------------------------------------------------------------

bool SymbolInfo::LoadFromFile(Lexan& lexer, bool isHieroglyphic) {
    // A block without a value key leaves character 0, which the rest of the code takes for an
    // empty slot.
    character = 0;
    advance = 0;
    LexanToken t;
    while (lexer.ReadToken(&t) && !IsCloseBrace(t)) {
        if (t.Equals("value")) {
            if (!lexer.ReadToken(&t)) {
                VK2_ERROR("SymbolInfo::LoadFromFile: cannot read token");
                return false;
            }
            char text[24] = {};
            if (t.Length() > 1) {
                t.GetString(text, 20);
            } else {
                // One byte at most; the zero-filled buffer ends the string.
                std::memcpy(text, t.begin, t.Length());
            }
            const char16_t* wide = Vk2Locale::ToWide(isHieroglyphic ? kConvertUtf8 : kConvertAnsi, text);
            const size_t units = std::char_traits<char16_t>::length(wide);
            // A value must be a single UTF-16 unit, so a character that needs a surrogate pair is
            // refused.
            if (units > 1) {
                VK2_ERROR("SymbolInfo::LoadFromFile: invalid value: %s", text);
                return false;
            }
            if (units == 1) character = wide[0];
        } else if (t.Equals("tcs")) {
            int p = 0;
            // The page index, then left, top, right and bottom in 4096ths of the page: 2048
            // becomes 0.5. SaveToFile writes the same order.
            page = lexer.ReadInt(&p) ? p : 0;
            uLeft = ReadNumber(lexer) * (1.0f / 4096.0f);
            vTop = ReadNumber(lexer) * (1.0f / 4096.0f);
            uRight = ReadNumber(lexer) * (1.0f / 4096.0f);
            vBottom = ReadNumber(lexer) * (1.0f / 4096.0f);
        } else if (t.Equals("abc")) {
            abcA = ReadNumber(lexer);
            abcB = ReadNumber(lexer);
            abcC = ReadNumber(lexer);
        }
    }
    return true;
}

void SymbolInfo::SaveToFile(std::string& out, bool isHieroglyphic) const {
    out += "\n\t\tSymbol\n\t\t{";
    out += "\n\t\t\tvalue \"";
    // A bare quote would end the string and a bare backslash would start an escape, so both get a
    // backslash in front.
    if (character == u'"' || character == u'\\') {
        out += '\\';
        out += char(character);
    } else {
        const char16_t wide[2] = {character, 0};
        out += Vk2Locale::ToMultiByte(isHieroglyphic ? kConvertUtf8 : kConvertAnsi, wide);
    }
    out += "\"";
    // Rounds to the nearest 4096th: 2/512 is written as 16. Page sides that divide 4096 lose
    // nothing.
    auto coord = [](float v) { return int(uint16_t(uint32_t(int64_t(std::trunc(double(v) * 4096.0 + 0.5))))); };
    char line[128];
    std::snprintf(line, sizeof line, "\n\t\t\ttcs %d %d %d %d %d", page, coord(uLeft), coord(vTop), coord(uRight),
                  coord(vBottom));
    out += line;
    // Fractions of the pixel widths are cut off. The virtual widths and the advance are not
    // written, because ScaleMetrics works them out again after loading.
    std::snprintf(line, sizeof line, "\n\t\t\tabc %d %d %d", int(abcA), int(abcB), int(abcC));
    out += line;
    out += "\n\t\t}";
}

// --- FontInternal -------------------------------------------------------------------

ClassInfo FontInternal::s_classInfo("FontInternal", sizeof(FontInternal), CreateClassInstance<FontInternal>,
                                    DestroyClassInstance, &vk2Unk::s_classInfo);

FontInternal::FontInternal() {
    SetClassInfo(&s_classInfo);
    SetupSlotTables();
    Reset();
}

FontInternal::~FontInternal() { Reset(); }

// Empties the set but keeps the font name. The base font is only forgotten, not released, while
// the pages give back their references.
void FontInternal::Reset() {
    FontName name = fontDesc.fontName;
    fontDesc = FontDesc();
    fontDesc.fontName = name;
    base = nullptr;
    height = fontHeightInPixels = symbolHeight = symbolAverageWidth = 0;
    symbols.clear();
    ReleasePages();
}

void FontInternal::ReleasePages() {
    for (rend::Texture* t : pages)
        if (t) rend::ReleaseTexture(t);
    pages.clear();
}

// The table size follows fontDesc.isHieroglyphic, so fontDesc must be set before this call.
void FontInternal::ResetSymbols() {
    symbols.assign(fontDesc.isHieroglyphic ? kHieroglyphSlots : kOrdinarySlots, SymbolInfo());
}

bool FontInternal::IsValid() const {
    // A filled symbols vector shows only that the table was laid out, not that a slot holds a
    // glyph.
    return fontDesc.IsValid() && height > 0 && !symbols.empty() && !pages.empty();
}

// Uses the resolution at the time of the call, so the results go stale when it changes. At
// 1920x1080 a height of 27 pixels becomes 27 / 1080 * 768 = 19.2, and a width of 15 becomes 8.
void FontInternal::ScaleMetrics() {
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    symbolHeight = fontHeightInPixels / h * 768.0f;
    for (size_t i = 0; i < symbols.size(); ++i) {
        SymbolInfo& s = symbols[i];
        if (!IsOrdinaryCharacterSlot(i) || s.character == 0) continue;
        s.virtualA = s.abcA / w * 1024.0f;
        s.virtualB = s.abcB / w * 1024.0f;
        s.virtualC = s.abcC / w * 1024.0f;
        // The outer widths may be negative where glyphs overlap: -1, 10 and -1 advance by 8.
        s.advance = s.virtualA + s.virtualB + s.virtualC;
    }
}

// A character without a record is looked up once more as '?'. Null comes back only when '?' has no
// record either, so the loop runs twice at most.
const SymbolInfo* FontInternal::GetSymbol(char16_t c) const {
    for (;;) {
        const uint16_t slot = fontDesc.isHieroglyphic ? HieroglyphSlotOf(c) : AnsiSlotOf(c);
        if (slot < symbols.size() && symbols[slot].character != 0) return &symbols[slot];
        if (c == u'?') return nullptr;
        c = u'?';
    }
}

rend::Texture* FontInternal::GetPage(int32_t index) const {
    return (index >= 0 && size_t(index) < pages.size()) ? pages[size_t(index)] : nullptr;
}

rend::Texture* FontInternal::GetSymbolTexture(char16_t c) const {
    const SymbolInfo* s = GetSymbol(c);
    return s ? GetPage(s->page) : nullptr;
}

rend::Texture* FontInternal::GetDefaultTexture() const {
    // In an ordinary font slot 97 is 'a'; in a hieroglyphic one it is whichever character was
    // given that number.
    return symbols.size() > 97 ? GetPage(symbols[97].page) : nullptr;
}

// Stores a record at its character's slot and replaces one already there. A hieroglyph is numbered
// when any font first adds it, and other fonts then reuse that number. With the counter at 300, a
// new character gets slot 300 and the table grows to 301 records if it was shorter.
bool FontInternal::AddSymbol(const SymbolInfo& record) {
    size_t slot;
    if (fontDesc.isHieroglyphic) {
        // Needed before the table is touched directly: its zeros before setup would read as slot
        // 0, and a later first setup would wipe what was stored.
        SetupSlotTables();
        uint16_t& entry = g_hieroglyphSlots[record.character];
        if (entry == kNoSlot) {
            if (g_hieroglyphCounter == kNoSlot) return false;  // every slot number handed out
            entry = g_hieroglyphCounter++;
        }
        slot = entry;
        if (symbols.size() <= slot) symbols.resize(slot + 1);
    } else {
        slot = AnsiSlotOf(record.character);
        // The ordinary table does not grow, so this also refuses a record when ResetSymbols has
        // not run.
        if (slot >= symbols.size()) return false;
    }
    symbols[slot] = record;
    return true;
}

bool FontInternal::CreateFontTexture(const uint32_t* pixels, int width, int height) {
    // The prefix takes 9 characters, a name CreateFromTtf accepts at most 31 and the counter at
    // most 10: 50 in all. The names must differ, because Merge takes pages of one name for the
    // same page.
    FixedString<50> name;
    name.Printf("$FontTex_%s%u", fontDesc.fontName.CStr(), g_pageCounter++);
    rend::Texture* t =
        rend::CreateDynamicTexture(name.CStr(), uint32_t(width), uint32_t(height), kPageTextureType, false);
    if (!t) {
        VK2_ERROR("FontInternal::CreateFontTexture: Cannot create texture for font %s", fontDesc.fontName.CStr());
        return false;
    }
    // This reference belongs to the entry added to pages below.
    rend::AddTextureRef(t);
    rend::SetTextureSamplerState(t, 0, 1);
    rend::WriteTexturePixels(pixels, uint32_t(width), t, uint32_t(height));
    pages.push_back(t);
    return true;
}

// Packs glyphs left to right in rows of one height, with 2 pixels around each, and opens a new
// page when the rows run out. The lists drawn and recorded run in parallel: the first is what the
// face draws, the second the character the record is kept under. The caller must have set the page
// size in out and fontHeightInPixels; the font itself is not changed.
bool FontInternal::RasterizeGlyphs(plat::FontFace& face, const std::vector<char16_t>& drawn,
                                   const std::vector<char16_t>& recorded, int margin, CachedGlyphs* out) const {
    const char* name = fontDesc.fontName.CStr();
    const plat::FontTextMetrics& tm = face.Metrics();
    const int pw = out->pageWidth, ph = out->pageHeight;
    const int hc = int(fontHeightInPixels);
    std::vector<uint8_t> coverage;
    size_t next = 0;
    int pageIndex = 0;
    while (next < drawn.size()) {
        coverage.assign(size_t(pw) * size_t(ph), 0);
        int x = 2, y = 2;
        bool full = false;
        const size_t firstOnPage = next;
        while (next < drawn.size() && !full) {
            const char16_t g = drawn[next];
            plat::GlyphWidths widths;
            int a = 0, c = 0, b = 0;
            if (g != 0 && face.GetWidths(g, &widths)) {
                if (tm.trueType) {
                    a = widths.a, b = int(widths.b), c = widths.c;
                } else {
                    // A face that is not TrueType has its three widths joined into the middle one.
                    b = widths.a + int(widths.b) + widths.c;
                }
            }
            int drawOffset = 0;
            if (margin == 0) {
                // A glyph that starts left of its origin is drawn further right, so that its
                // overhang stays inside the cell.
                drawOffset = a < 0 ? -a : 0;
            } else {
                // The margin widens the middle part and is taken off the outer ones, so the
                // advance stays the same. With margin 2, widths 1, 8, 0 become -1, 12, -2: still 9
                // in all, in a cell 12 wide and drawn 1 pixel in.
                if (a < margin) {
                    b += margin;
                    drawOffset = margin - a;
                    a -= margin;
                }
                if (c < margin) {
                    b += margin;
                    c -= margin;
                }
            }
            const int wc = std::max(a, 0) + b + std::max(c, 0);
            // Such a glyph would not fit an empty row either. It gets no record, so GetSymbol
            // answers with '?' for it.
            if (wc > pw - 4) {
                VK2_ERROR("FontInternal::CreateFromTtf: font %s: glyph 0x%04X is wider than its page, skipped", name,
                          unsigned(g));
                ++next;
                continue;
            }
            // On a page 256 wide, a cell of 15 at x = 240 would need 257 and goes to the next row.
            if (x + wc + 2 > pw) {
                y += hc + 2;
                x = 2;
                if (y + hc + 2 > ph) {
                    // The glyph is not counted as done, so it becomes the first one of the next
                    // page.
                    full = true;
                    break;
                }
            }
            if (g != 0) {
                face.Draw(g, coverage.data() + size_t(y) * size_t(pw) + size_t(x), wc, hc, pw, drawOffset,
                          margin);
            }
            SymbolInfo s;
            s.character = uint16_t(recorded[next]);
            s.abcA = float(a);
            s.abcB = float(uint32_t(b));
            s.abcC = float(c);
            s.page = pageIndex;
            s.uLeft = float(x) / float(pw);
            s.vTop = float(y) / float(ph);
            s.uRight = float(x + wc) / float(pw);
            s.vBottom = float(y + hc) / float(ph);
            // Character 0 means an empty slot, so no record is kept for it.
            if (s.character != 0) out->symbols.push_back(s);
            x += wc + 2;
            ++next;
        }
        if (next == firstOnPage && full) {
            // A row that cannot take the glyph on an empty page: never placeable.
            VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf - glyphs do not fit a %dx%d page",
                      name, pw, ph);
            return false;
        }
        // Pages are added in the order of pageIndex, which the records already carry.
        out->pages.push_back(coverage);
        ++pageIndex;
    }
    return true;
}


bool FontInternal::CreateFromTtf(const FontDesc& desc, float h, bool allowHomemade, int pageWidth, int pageHeight,
                                 int margin, const std::u16string* symbolSet) {
    const char* name = desc.fontName.CStr();
    // The heights are tested in negated form so that NaN fails too. A refusal here or in the next
    // two checks comes before Reset and leaves the present glyph set as it was; later failures do
    // not.
    if (desc.fontName.IsEmpty() || desc.style < 0 || desc.style > 3 || desc.creationType < 0 ||
        desc.creationType > 1 || (desc.isSystem && desc.isHieroglyphic) || !(h > 0) || !(h <= 16384.0f) ||
        (desc.creationType == kFontHomemade && !allowHomemade)) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf - invalid params", name);
        return false;
    }
    if (desc.fontName.Length() >= 32) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf - font name exceeds 32 symbols", name);
        return false;
    }
    if (desc.isHieroglyphic && !symbolSet) {
        VK2_ERROR("FontInternal::CreateFromTtf(): no used symbols for hieroglyphic font '%s'", name);
        return false;
    }
    Reset();
    fontDesc = desc;
    height = h;
    ResetSymbols();

    const int pixelHeight = FontPixelHeight(h);
    int charset = Vk2Locale::GetCharsetForCodePage(desc.codePage);
    // Charset 1 is replaced by the charset of the locale's current code page.
    if (charset == 1) charset = Vk2Locale::GetCharsetForCodePage(Vk2Locale::GetCodePage());
    int drawPage = plat::GetCodePageForCharset(charset);
    if (drawPage == 0) drawPage = plat::kCodePageWestern;

    plat::FontFaceRequest request;
    request.family = name;
    request.bold = desc.style == kFontBold || desc.style == kFontBoldItalic;
    request.italic = desc.style == kFontItalic || desc.style == kFontBoldItalic;
    request.monospaced = desc.isMonospaced;
    request.codePage = drawPage;
    request.pixelHeight = pixelHeight;
    std::unique_ptr<plat::FontFace> face = plat::FontFace::Open(request);
    if (!face) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf", name);
        return false;
    }
    int pw = pageWidth, ph = pageHeight;
    // A -1 for either side lets the function choose both.
    if (pw == -1 || ph == -1) ChooseFontTexturePageSize(fontDesc, pixelHeight, &pw, &ph);
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf - invalid params", name);
        return false;
    }
    const plat::FontTextMetrics& tm = face->Metrics();
    // The margin is added above and below: a face 16 high with margin 2 makes rows of 20.
    fontHeightInPixels = float(tm.height + 2 * margin);
    symbolAverageWidth = float(tm.aveCharWidth);
    if (desc.isMonospaced && !tm.monospaced) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s; cannot create monospaced font", name);
        return false;
    }

    // The glyph list: the set's characters, or the bytes 32..255.
    std::vector<char16_t> drawn, recorded;
    if (desc.isHieroglyphic) {
        for (char16_t c : *symbolSet) drawn.push_back(c), recorded.push_back(c);
    } else {
        // One byte is read in two code pages. With a Cyrillic page, byte 0xE0 is drawn as U+0430;
        // where the ANSI page is 1252, it is recorded as U+00E0, the character that text converted
        // through that page will ask for.
        for (int b = 32; b <= 255; ++b) {
            drawn.push_back(ByteToChar(drawPage, b));
            recorded.push_back(ByteToChar(plat::kCodePageAnsi, b));
        }
    }

    const int hc = int(fontHeightInPixels);
    // One row needs 2 pixels above and below: on a page 128 high, 124 fits and 125 does not. After
    // this check the first row of a page has room.
    if (hc + 4 > ph) {
        VK2_ERROR("FontInternal::CreateFromTtf: Cannot create font %s from ttf - glyphs do not fit a %dx%d page",
                  name, pw, ph);
        return false;
    }
    // Glyphs an earlier start rasterized for the same face file; a
    // hieroglyphic font's set follows its texts and is not kept.
    GlyphCacheKey cacheKey;
    if (!desc.isHieroglyphic)
        cacheKey = MakeGlyphCacheKey(desc, h, margin, pw, ph, drawPage, face->FilePath(),
                                     plat::FontFace::RasterizerVersion());
    CachedGlyphs glyphs;
    // Cached glyphs count only if the page size and the metrics equal those of the face just
    // opened; otherwise they are rasterized again. An empty request means the cache is not used.
    const bool cached = !cacheKey.request.empty() && LoadCachedGlyphs(cacheKey, &glyphs) &&
                        glyphs.pageWidth == pw && glyphs.pageHeight == ph &&
                        glyphs.fontHeightInPixels == fontHeightInPixels &&
                        glyphs.symbolAverageWidth == symbolAverageWidth;
    if (!cached) {
        // Drops whatever a refused or failed load left in the record.
        glyphs = CachedGlyphs();
        glyphs.fontHeightInPixels = fontHeightInPixels;
        glyphs.symbolAverageWidth = symbolAverageWidth;
        glyphs.pageWidth = pw;
        glyphs.pageHeight = ph;
        if (!RasterizeGlyphs(*face, drawn, recorded, margin, &glyphs)) return false;
        if (!cacheKey.request.empty()) SaveCachedGlyphs(cacheKey, glyphs);
    }
    for (const SymbolInfo& s : glyphs.symbols) AddSymbol(s);
    std::vector<uint32_t> argb;
    for (const std::vector<uint8_t>& coverage : glyphs.pages) {
        argb.resize(coverage.size());
        // Copies the coverage into all four channels: 0x80 becomes 0x80808080, so alpha and colour
        // fade together.
        for (size_t i = 0; i < coverage.size(); ++i) argb[i] = uint32_t(coverage[i]) * 0x01010101u;
        if (!CreateFontTexture(argb.data(), pw, ph)) {
            VK2_ERROR("FontInternal::CreateFromTtf: Cannot create texture for font %s", name);
            return false;
        }
    }
    ScaleMetrics();
    return true;
}

// Makes a set of another height from a finished one without drawing: widths are scaled, while
// rectangles and pages are shared. Both descriptions must be HOMEMADE. The base must be another
// font, because Reset empties this one before the base is read.
bool FontInternal::DeriveScaled(FontInternal* baseFont, const FontDesc& desc, float h) {
    if (!baseFont || !baseFont->IsValid() || !desc.IsValid() || !(h > 0) || desc.creationType != kFontHomemade ||
        baseFont->fontDesc.creationType != kFontHomemade)
        return false;
    Reset();
    fontDesc = desc;
    base = baseFont;
    height = h;
    symbols.assign(baseFont->symbols.size(), SymbolInfo());
    // From 24 points to 12 the factor is 0.5, so a width of 10 becomes 5.
    const float d = h / baseFont->height;
    // Hieroglyph slots count from 0, while ordinary glyphs start at byte 32.
    for (size_t i = baseFont->fontDesc.isHieroglyphic ? 0 : 32; i < baseFont->symbols.size(); ++i) {
        const SymbolInfo& s = baseFont->symbols[i];
        if (s.character == 0) continue;
        SymbolInfo& t = symbols[i];
        t.character = s.character;
        t.page = s.page;
        t.uLeft = s.uLeft, t.vTop = s.vTop, t.uRight = s.uRight, t.vBottom = s.vBottom;
        t.abcA = s.abcA * d, t.abcB = s.abcB * d, t.abcC = s.abcC * d;
    }
    fontHeightInPixels = baseFont->fontHeightInPixels * d;
    symbolAverageWidth = baseFont->symbolAverageWidth * d;
    pages = baseFont->pages;
    // References of its own keep the pages alive here when the base releases its set.
    for (rend::Texture* t : pages) rend::AddTextureRef(t);
    ScaleMetrics();
    return true;
}

// "Times New Roman" at 12.7 points, code page 1251, bold, page 0 gives
// "times_new_roman_12_1251_b_00.tga". Only ASCII capitals are lowered.
std::string FontInternal::MakeFontTextureFileName(int page) const {
    char text[160];
    std::snprintf(text, sizeof text, "%s_%d_%d_%s_%s%02d.tga", fontDesc.fontName.CStr(), int(std::trunc(height)),
                  fontDesc.codePage, FontStyleShortName(fontDesc.style), fontDesc.isMonospaced ? "ms_" : "", page);
    std::string name = text;
    for (char& c : name) {
        if (c == ' ') c = '_';
        else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return name;
}

// Starts after the opening brace. Description and height come from the caller, so the height line
// that SaveToFile writes is passed over here.
bool FontInternal::LoadFromFile(Lexan& lexer, const char* fileName, const FontDesc& desc, float h) {
    Reset();
    fontDesc = desc;
    height = h;
    bool ok = true;
    // Page images are looked for beside the font file, which lists bare file names.
    const PathString directory = PathGetDirectory(PathString(fileName ? fileName : ""));
    LexanToken t;
    bool closed = false;
    while (lexer.ReadToken(&t)) {
        if (IsCloseBrace(t)) {
            closed = true;
            break;
        }
        if (t.Equals("fontHeightInPixels")) {
            fontHeightInPixels = ReadNumber(lexer);
        } else if (t.Equals("symbolAverageWidth")) {
            symbolAverageWidth = ReadNumber(lexer);
        } else if (t.Equals("texFiles")) {
            while (lexer.ReadTokenOnLine(&t)) {
                if (t.Kind() != kTokenString) continue;
                PathString path = directory;
                PathAppend(path, t.begin, t.Length());
                rend::Texture* page = LoadPageTexture(path.CStr());
                if (!page) {
                    VK2_ERROR("FontInternal::LoadFromFile: font %s_%.3f fail to load texture %s",
                              fontDesc.fontName.CStr(), double(height), path.CStr());
                    // Moves past the rest of the block, so the caller can go on with the next
                    // font. Pages loaded so far stay with this object until Reset.
                    SkipToClosingBrace(lexer);
                    return false;
                }
                // The order in texFiles sets the page index that the tcs lines refer to.
                pages.push_back(page);
            }
        } else if (t.Equals("Symbols")) {
            ResetSymbols();
            lexer.ReadToken(&t);  // "{"
            while (lexer.ReadToken(&t) && !IsCloseBrace(t)) {
                if (!t.Equals("Symbol")) continue;
                SymbolInfo s;
                lexer.ReadToken(&t);  // "{"
                // A glyph that fails is left out and remembered in ok, and reading goes on with
                // the next one.
                if (!s.LoadFromFile(lexer, fontDesc.isHieroglyphic) || !AddSymbol(s)) ok = false;
            }
        }
    }
    if (!closed) {
        // A file that ends inside its font block is cut: what was read of it
        // is not a font.
        VK2_ERROR("Font file '%s' ends inside the block of font %s_%.3f", fileName ? fileName : "",
                  fontDesc.fontName.CStr(), double(height));
        return false;
    }
    if (IsValid()) {
        // Done even when a glyph failed, so the set has its screen metrics although false is
        // returned.
        ScaleMetrics();
        if (ok) return true;
    }
    VK2_ERROR("FontInternal %s_%.3f was loaded from file with errors", fontDesc.fontName.CStr(), double(height));
    return false;
}

// Appends the font to out and exports its pages into the directory. When an export fails, the text
// is still written to the end and the result is false.
bool FontInternal::SaveToFile(std::string& out, const char* directory) const {
    if (!IsValid()) return false;
    bool ok = true;
    char line[128];
    out += "\nFont\n{\n\t";
    AppendFontDescText(out, fontDesc);
    std::snprintf(line, sizeof line, "\n\tfontHeightInPonts %.4f", double(height));
    out += line;
    std::snprintf(line, sizeof line, "\n\tfontHeightInPixels %.4f", double(fontHeightInPixels));
    out += line;
    std::snprintf(line, sizeof line, "\n\tsymbolAverageWidth %.4f", double(symbolAverageWidth));
    out += line;
    out += "\n\ttexFiles ";
    for (size_t n = 0; n < pages.size(); ++n) {
        const std::string name = MakeFontTextureFileName(int(n));
        PathString path(directory ? directory : "");
        PathAppendCStr(path, name.c_str());
        const bool exported =
            pages[n] && pages[n]->texMap && rend::ExportTexMap(pages[n]->texMap, path.CStr(), rend::kExportTga);
        ok = ok && exported;
        // Only the file name is listed, without the directory, which is how LoadFromFile expects
        // it.
        out += "\"" + name + "\"";
        if (n + 1 < pages.size()) out += " ";
    }
    out += "\n\tSymbols\n\t{";
    for (size_t i = 0; i < symbols.size(); ++i)
        if (IsOrdinaryCharacterSlot(i) && symbols[i].character != 0)
            symbols[i].SaveToFile(out, fontDesc.isHieroglyphic);
    out += "\n\t}";
    out += "\n}";
    return ok;
}

// Takes over the glyphs this font lacks and keeps its own where both have one. Slot i means the
// same character in both, because hieroglyphic fonts share one slot table and equal descriptions
// make the other font hieroglyphic too.
bool FontInternal::Merge(FontInternal* other) {
    if (!other) return false;
    if (!fontDesc.isHieroglyphic) {
        VK2_ERROR("FontInternal::Merge(): font is not hieroglyphic - '%s %d %f'", fontDesc.fontName.CStr(),
                  fontDesc.codePage, double(height));
        return false;
    }
    // A font scaled from another one takes no glyphs.
    if (base) {
        VK2_ERROR("FontInternal::Merge(): id secondary font - '%s %d %f'", fontDesc.fontName.CStr(),
                  fontDesc.codePage, double(height));
        return false;
    }
    if (fontDesc != other->fontDesc) {
        VK2_ERROR("FontManager::MergeFonts(): fonts are not match - '%s %d %f' and '%s %d %f'",
                  fontDesc.fontName.CStr(), fontDesc.codePage, double(height), other->fontDesc.fontName.CStr(),
                  other->fontDesc.codePage, double(other->height));
        return false;
    }
    for (size_t i = 0; i < other->symbols.size(); ++i) {
        const SymbolInfo& s = other->symbols[i];
        if (s.character == 0 || (i < symbols.size() && symbols[i].character != 0)) continue;
        rend::Texture* page = other->GetPage(s.page);
        if (!page) continue;  // a glyph without its page is not taken over
        int32_t index = -1;
        for (size_t p = 0; p < pages.size(); ++p)
            if (pages[p] == page || (pages[p] && std::strcmp(PageName(pages[p]), PageName(page)) == 0)) {
                index = int32_t(p);
                break;
            }
        if (index < 0) {
            // A reference of its own lets the other font be destroyed after the merge.
            rend::AddTextureRef(page);
            pages.push_back(page);
            index = int32_t(pages.size() - 1);
        }
        SymbolInfo copy = s;
        // The page index counts in the other font's list and must be changed to this one's: its
        // page 0 becomes index 2 when this font already had two different pages.
        copy.page = index;
        AddSymbol(copy);
    }
    return true;
}

}  // namespace vk2
