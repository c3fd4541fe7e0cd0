/*
 * Finds a font file through fontconfig, opens it with FreeType and delivers 8-bit glyph coverage
 * with its metrics. UseFontDirectory chooses whether later searches look in one folder or in the
 * system's fonts. FontFace::Open runs the search, notes which styles have to be imitated and
 * scales the metrics to the requested pixel height. GetWidths and Draw both go through LoadGlyph,
 * which keeps the last rendered character in the face's single glyph slot.
 */
#include "platform/fonts/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vk2::plat {
namespace {

// Created on first use and shared by every face; it is not freed here, so closing a face leaves it
// usable.
FT_Library g_library = nullptr;
FcConfig* g_privateConfig = nullptr;  // null: the system configuration

FT_Library Library() {
    // After a failed start the pointer is null again, so the next call makes another attempt.
    if (!g_library && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    return g_library;
}

FcConfig* Config() {
    if (g_privateConfig) return g_privateConfig;
    // Runs once, and its result is kept, a failure included. It is not reached while a private
    // directory is in use.
    static bool initialised = FcInit() == FcTrue;
    return initialised ? FcConfigGetCurrent() : nullptr;
}

// The language fontconfig is asked to cover for a Windows code page.
const char* LanguageForCodePage(int codePage) {
    switch (codePage) {
        case 874: return "th";
        case 932: return "ja";
        case 936: return "zh-cn";
        case 949: return "ko";
        case 950: return "zh-tw";
        case 1250: return "pl";
        case 1251: return "ru";
        case 1252: return "en";
        case 1253: return "el";
        case 1254: return "tr";
        case 1255: return "he";
        case 1256: return "ar";
        case 1257: return "lt";
        case 1258: return "vi";
        // For other code pages Open adds no language to the search.
        default: return nullptr;
    }
}

// Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

// Affects only later calls of Open. A face that is already open has its own copies of the path and
// family name and keeps nothing of the configuration.
bool UseFontDirectory(const char* directory) {
    // Null or empty returns to the system configuration.
    if (!directory || !*directory) {
        if (g_privateConfig) FcConfigDestroy(g_privateConfig);
        g_privateConfig = nullptr;
        return true;
    }
    struct stat st {};
    if (stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    FcConfig* config = FcConfigCreate();
    if (!config) return false;
    // No configuration file is read; only the user's cache folder is named,
    // so that scanning the directory can keep its cache.
    static const char kCacheOnly[] =
        "<?xml version=\"1.0\"?><fontconfig><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kCacheOnly), FcFalse);
    if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(directory))) {
        FcConfigDestroy(config);
        return false;
    }
    // The old configuration is dropped only once the new one is complete, so a failure above
    // leaves the earlier choice in force.
    if (g_privateConfig) FcConfigDestroy(g_privateConfig);
    g_privateConfig = config;
    return true;
}

struct FontFace::Impl {
    FT_Face face = nullptr;
    // These two mark styles that the matched file lacks and LoadGlyph has to imitate.
    bool embolden = false;
    bool oblique = false;
    // The character whose rendered glyph the face's slot holds: the widths
    // and the drawing of one glyph, asked one after the other, render it once.
    bool loadedValid = false;
    // Meaningful only while loadedValid is set.
    char32_t loaded = 0;
    // A copy, because fontconfig's string is freed with the match in Open.
    char family[128] = {};
};

// Closes the face before the record that holds it; the shared library stays.
FontFace::~FontFace() {
    if (m_impl) {
        if (m_impl->face) FT_Done_Face(m_impl->face);
        delete m_impl;
    }
}

// Returns null on failure. The search yields the nearest font rather than an exact one, so the
// result can have another family, weight or slant than requested.
std::unique_ptr<FontFace> FontFace::Open(const FontFaceRequest& request) {
    FcConfig* config = Config();
    FT_Library library = Library();
    if (!config || !library || request.pixelHeight <= 0) return nullptr;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family ? request.family : ""));
    const int weight = request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    if (request.italic) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    if (request.monospaced) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    if (const char* lang = LanguageForCodePage(request.codePage))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    // Both substitutions have to precede FcFontMatch: the first applies the configuration's rules,
    // the second fills in whatever the pattern still leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;

    FcChar8* file = nullptr;
    // These values hold when the match does not state the property.
    int index = 0, matchWeight = FC_WEIGHT_REGULAR, matchSlant = FC_SLANT_ROMAN;
    FcChar8* family = nullptr;
    std::unique_ptr<FontFace> face;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchWeight);
        FcPatternGetInteger(match, FC_SLANT, 0, &matchSlant);
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        FT_Face ft = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &ft) == 0) {
            // From here on the FontFace owns ft, so each early return below closes it through the
            // destructor.
            face.reset(new FontFace());
            face->m_impl = new Impl();
            face->m_impl->face = ft;
            // Bold is imitated only if the match is lighter than bold, and a slant only if the
            // match is upright; otherwise the effect would be applied twice.
            face->m_impl->embolden = request.bold && matchWeight < FC_WEIGHT_BOLD;
            face->m_impl->oblique = request.italic && matchSlant == FC_SLANT_ROMAN;
            std::snprintf(face->m_path, sizeof face->m_path, "%s", reinterpret_cast<const char*>(file));
            std::snprintf(face->m_impl->family, sizeof face->m_impl->family, "%s",
                          family ? reinterpret_cast<const char*>(family) : "");
        }
    }
    // The file and family strings belong to the match, so they had to be copied before this.
    FcPatternDestroy(match);
    if (!face) return nullptr;

    FT_Face ft = face->m_impl->face;
    // The width 0 means the same as the height. The requested height becomes the size of the em
    // square, not of the text line.
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(request.pixelHeight)) != 0) return nullptr;
    FontTextMetrics& m = face->m_metrics;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 && ft->units_per_EM > 0 && os2->version != 0xFFFF) {
        // Converts font units to pixels. At height 16 with 2048 units per em, an ascent of 1854
        // becomes 14.48 and so 14, and a descent of 434 becomes 3; the line height is then 17,
        // more than the 16 requested.
        const double s = double(request.pixelHeight) / double(ft->units_per_EM);
        m.ascent = RoundToInt(os2->usWinAscent * s);
        m.descent = RoundToInt(os2->usWinDescent * s);
        m.aveCharWidth = RoundToInt(os2->xAvgCharWidth * s);
    } else {
        // FreeType gives these in 1/64 pixel, hence the shift by 6. Its descender is negative
        // below the baseline, while m.descent is positive.
        m.ascent = static_cast<int>(ft->size->metrics.ascender >> 6);
        m.descent = static_cast<int>(-(ft->size->metrics.descender >> 6));
        // Half the widest advance serves as an estimate of the average.
        m.aveCharWidth = static_cast<int>(ft->size->metrics.max_advance >> 6) / 2;
    }
    m.height = m.ascent + m.descent;
    m.trueType = FT_IS_SCALABLE(ft);
    m.monospaced = FT_IS_FIXED_WIDTH(ft);
    return face;
}

const char* FontFace::RasterizerVersion() {
    static char text[48] = {};
    // An empty buffer means not formatted yet. If FreeType cannot start, the zeros are formatted
    // and kept.
    if (!text[0]) {
        FT_Int major = 0, minor = 0, patch = 0;
        if (FT_Library library = Library()) FT_Library_Version(library, &major, &minor, &patch);
        std::snprintf(text, sizeof text, "freetype %d.%d.%d", int(major), int(minor), int(patch));
    }
    return text;
}

// The text belongs to the face and is valid only as long as the face exists.
const char* FontFace::FamilyName() const { return m_impl ? m_impl->family : ""; }

bool FontFace::HasGlyph(char32_t character) const {
    // Index 0 is the font's missing-glyph entry. LoadGlyph does not reject it and would render
    // that glyph, so a caller has to ask here to tell the difference.
    return m_impl && FT_Get_Char_Index(m_impl->face, character) != 0;
}

// Leaves the rendered bitmap in the face's slot, where it lasts until another character is loaded.
// The callers check m_impl first, since it is used here without a test.
bool FontFace::LoadGlyph(char32_t character) {
    FT_Face ft = m_impl->face;
    if (m_impl->loadedValid && m_impl->loaded == character) return true;
    // Loading overwrites the slot, so the old entry is given up first; if a step below fails, the
    // slot is not taken for a finished glyph.
    m_impl->loadedValid = false;
    if (FT_Load_Char(ft, character, FT_LOAD_DEFAULT) != 0) return false;
    // Both effects reshape the outline, so they must come before rendering turns it into a bitmap.
    // Glyphs that are stored as bitmaps keep their plain look.
    if (ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (m_impl->oblique) FT_GlyphSlot_Oblique(ft->glyph);
        if (m_impl->embolden) FT_GlyphSlot_Embolden(ft->glyph);
    }
    if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    m_impl->loadedValid = true;
    m_impl->loaded = character;
    return true;
}

bool FontFace::GetWidths(char32_t character, GlyphWidths* out) {
    if (!m_impl || !out || !LoadGlyph(character)) return false;
    const FT_GlyphSlot g = m_impl->face->glyph;
    // Rounds from 1/64 pixel to the nearest whole one: 600 gives 632 >> 6 = 9, and 620 gives 652
    // >> 6 = 10.
    const int advance = static_cast<int>((g->advance.x + 32) >> 6);
    out->a = g->bitmap_left;
    out->b = g->bitmap.width;
    // The three widths add up to the advance: with an advance of 10, a of 1 and b of 7, c is 2. It
    // turns negative when the ink reaches past the advance.
    out->c = advance - out->a - static_cast<int>(out->b);
    return true;
}

// The point x, y is the pen position at the top of the text line, not on the baseline. Parts
// outside the target are clipped, and a glyph without ink, such as a space, still returns true.
bool FontFace::Draw(char32_t character, uint8_t* pixels, int width, int height, int pitch, int x, int y) {
    if (!m_impl || !pixels || !LoadGlyph(character)) return false;
    const FT_GlyphSlot g = m_impl->face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int left = x + g->bitmap_left;
    // The baseline lies one ascent below y, and bitmap_top counts upwards from it: y 20, ascent 14
    // and bitmap_top 11 put the first row at 23.
    const int top = y + m_metrics.ascent - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const int py = top + static_cast<int>(row);
        if (py < 0 || py >= height) continue;
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = pixels + static_cast<ptrdiff_t>(py) * pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            const int px = left + static_cast<int>(col);
            if (px < 0 || px >= width) continue;
            // One-bit bitmaps keep the leftmost pixel in the highest bit: column 10 is bit 5 of
            // byte 1. A set bit becomes full coverage, 255.
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255 : src[col];
            // Keeping the larger value lets neighbouring glyphs overlap without erasing each
            // other; earlier contents of the buffer stay as well.
            dst[px] = std::max(dst[px], v);
        }
    }
    return true;
}

}  // namespace vk2::plat
