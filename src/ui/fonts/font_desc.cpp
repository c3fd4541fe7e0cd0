/*
 * Turns font descriptions and patterns, read from text blocks or script tables, into checked
 * records, and answers which description, height and spacings apply to a code page.
 * FontPattern::LoadFromFile walks one pattern block and hands the nested blocks to helpers,
 * ReadFontDesc among them. The block readers share one rule: on success they have consumed their
 * own closing brace, so the enclosing loop goes on at its next key. The queries go through
 * FindEntry, which turns code page -1 into the locale's current one at the moment of the call.
 */
#include "ui/fonts/font_desc.h"

#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "script/script_dict.h"
#include "script/script_types.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {
namespace {

// Indexed by the FontStyle values, so the order must follow the enum. The same words are written
// to font text and matched when it is read back.
constexpr const char* kStyleNames[] = {"NORMAL", "BOLD", "ITALIC", "BOLD_ITALIC"};
constexpr const char* kStyleShort[] = {"N", "B", "I", "BI"};

// The kind test keeps a quoted brace as data: a string token "}" does not end a block.
bool IsOpen(const LexanToken& t) { return t.IsChar('{') && t.Kind() != kTokenString; }
bool IsClose(const LexanToken& t) { return t.IsChar('}') && t.Kind() != kTokenString; }

// The next token as an integer with its sign; 0 for anything else.
int ReadIntToken(Lexan& lexer) {
    // A failed read gives 0, so a flag read through here becomes false.
    int v = 0;
    return lexer.ReadInt(&v) ? v : 0;
}
float ReadFloatToken(Lexan& lexer) {
    float v = 0;
    return lexer.ReadFloat(&v) ? v : 0.0f;
}

int CurrentCodePage(int codePage) { return codePage == -1 ? Vk2Locale::GetCodePage() : codePage; }

// Rounds a non-negative value to the nearest whole, halves up: 13.4 gives 13, 13.5 gives 14.
float MakeWhole(float v) { return std::trunc(v + 0.5f); }

}  // namespace

// A description needs a name, and a system font cannot be hieroglyphic. The code page is not
// checked.
bool FontDesc::IsValid() const {
    return !fontName.IsEmpty() && style >= 0 && style <= 3 && creationType >= 0 && creationType <= 1 &&
           !(isSystem && isHieroglyphic);
}

// Names are compared byte by byte, so case counts, and the length test first keeps memcmp inside
// both strings. Code page -1 is compared as it stands: it differs from the number of the current
// page.
bool FontDesc::operator==(const FontDesc& o) const {
    return fontName.Length() == o.fontName.Length() &&
           std::memcmp(fontName.CStr(), o.fontName.CStr(), fontName.Length()) == 0 && style == o.style &&
           creationType == o.creationType && isMonospaced == o.isMonospaced && codePage == o.codePage &&
           isHieroglyphic == o.isHieroglyphic && isSystem == o.isSystem;
}

const char* FontStyleName(int style) { return kStyleNames[(style >= 0 && style <= 3) ? style : 0]; }
const char* FontStyleShortName(int style) { return kStyleShort[(style >= 0 && style <= 3) ? style : 0]; }
const char* FontCreationTypeName(int type) { return type == kFontHomemade ? "HOMEMADE" : "WINDOWS"; }

int FontStyleFromName(const char* name) {
    for (int i = 0; i < 4; ++i)
        if (name && std::strcmp(name, kStyleNames[i]) == 0) return i;
    return kFontNormal;
}

// An unknown word gives HOMEMADE, while a block without the creationType key keeps the field's
// default, WINDOWS.
int FontCreationTypeFromName(const char* name) {
    return (name && std::strcmp(name, "WINDOWS") == 0) ? kFontWindows : kFontHomemade;
}

void SkipToClosingBrace(Lexan& lexer) {
    // Starts at 1 for the brace the caller has read. For "a { b } c }" the depth goes 1, 2, 1, 0,
    // and the token after the last brace stays unread for the caller.
    int depth = 1;
    LexanToken t;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (IsOpen(t)) ++depth;
        else if (IsClose(t)) --depth;
    }
}

bool ReadFontDesc(Lexan& lexer, FontDesc& desc, bool forceHomemade) {
    // The name survives the reset, so a block without a fontName key keeps the one the caller put
    // there.
    FontName keep = desc.fontName;
    desc = FontDesc();
    desc.fontName = keep;
    bool nameTooLong = false;
    LexanToken t;
    while (lexer.ReadToken(&t) && !IsClose(t)) {
        if (t.Equals("fontName")) {
            if (!lexer.ReadToken(&t)) break;
            if (t.Length() > FontName::Capacity()) {
                VK2_ERROR("FontDesc: font name '%s' is longer than %u characters", t.Text().CStr(),
                          FontName::Capacity());
                // Reading goes on after a refused name, so the closing brace is still consumed and
                // the caller resumes at the right depth.
                nameTooLong = true;
                desc.fontName.Clear();
            } else {
                desc.fontName.AssignRange(t.begin, t.end);
            }
        } else if (t.Equals("codePage")) {
            desc.codePage = ReadIntToken(lexer);
        } else if (t.Equals("isHieroglyphic")) {
            desc.isHieroglyphic = ReadIntToken(lexer) != 0;
        } else if (t.Equals("isMonospaced")) {
            desc.isMonospaced = ReadIntToken(lexer) != 0;
        } else if (t.Equals("isSystem")) {
            desc.isSystem = ReadIntToken(lexer) != 0;
        } else if (t.Equals("style")) {
            if (!lexer.ReadToken(&t)) break;
            desc.style = FontStyleFromName(t.Text().CStr());
        } else if (t.Equals("creationType")) {
            if (!lexer.ReadToken(&t)) break;
            desc.creationType = FontCreationTypeFromName(t.Text().CStr());
        }
    }
    // Done after the loop, so the position of a creationType key in the text cannot undo it.
    if (forceHomemade) desc.creationType = kFontHomemade;
    return !nameTooLong && desc.IsValid();
}

void AppendFontDescText(std::string& out, const FontDesc& desc) {
    char line[160];
    out += "\n\tFontDesc\n\t{";
    out += "\n\t\tfontName \"";
    out += desc.fontName.CStr();
    out += "\"";
    std::snprintf(line, sizeof line, "\n\t\tcodePage %d", desc.codePage);
    out += line;
    std::snprintf(line, sizeof line, "\n\t\tisHieroglyphic %d", desc.isHieroglyphic ? 1 : 0);
    out += line;
    std::snprintf(line, sizeof line, "\n\t\tisMonospaced %d", desc.isMonospaced ? 1 : 0);
    out += line;
    std::snprintf(line, sizeof line, "\n\t\tstyle \"%s\"", FontStyleName(desc.style));
    out += line;
    // A font read back from this block counts as homemade even when forceHomemade is false.
    out += "\n\t\tcreationType \"HOMEMADE\"";
    std::snprintf(line, sizeof line, "\n\t\tisSystem %d", desc.isSystem ? 1 : 0);
    out += line;
    out += "\n\t}";
}

bool ReadFontDescFromTable(const ScriptDict& table, FontDesc& desc) {
    // The old name is dropped here, unlike in ReadFontDesc, and style and creationType are numbers
    // instead of words. After a refusal for a long name the caller is left with defaults.
    desc = FontDesc();
    if (!table.IsValid()) return false;
    const char* name = nullptr;
    if (table.GetFieldType("fontName") == kScriptString && table.GetString("fontName", name) && name) {
        if (std::strlen(name) > FontName::Capacity()) {
            VK2_ERROR("FontDesc: font name '%s' is longer than %u characters", name, FontName::Capacity());
            return false;
        }
        desc.fontName = name;
    }
    // The type is tested first, so a string in this field leaves the default -1.
    if (table.GetFieldType("codePage") == kScriptNumber) table.GetInt("codePage", desc.codePage);
    table.GetBool("isHieroglyphic", desc.isHieroglyphic);
    table.GetBool("isMonospaced", desc.isMonospaced);
    table.GetBool("isSystem", desc.isSystem);
    if (table.GetFieldType("style") == kScriptNumber) table.GetInt("style", desc.style);
    if (table.GetFieldType("creationType") == kScriptNumber) table.GetInt("creationType", desc.creationType);
    // Also turns away numbers out of range, such as style 7.
    return desc.IsValid();
}

// --- patterns ---------------------------------------------------------------------

const FontPatternEntry* FontPattern::FindEntry(int codePage) const {
    // Resolved first, so a listed -1 is matched through anyCodePage and not by its number.
    codePage = CurrentCodePage(codePage);
    // An exact match wins over an any-page entry wherever they stand. With entries {-1} and
    // {1251}, page 1251 gets the second and page 1252 the first. The pointer returned leads into
    // entries and dies when the pattern is loaded again.
    for (const FontPatternEntry& e : entries)
        for (int cp : e.codePages)
            if (cp == codePage) return &e;
    for (const FontPatternEntry& e : entries)
        if (e.anyCodePage) return &e;
    return nullptr;
}

bool FontPattern::FindPredefinedFontHeightForResolution(float width, float height, float& out, int codePage) const {
    const FontPatternEntry* e = FindEntry(codePage);
    if (!e) {
        VK2_ERROR("FontManager::FontPattern::FindPredefinedFontHeightForResolution(): cannot find info for code "
                  "page '%d' in pattern '%s'",
                  CurrentCodePage(codePage), FirstName());
        return false;
    }
    // Only the exact screen size counts; nothing is interpolated. When no size matches, out is
    // left untouched and nothing is logged.
    for (const FontResolutionHeight& r : e->resolutionHeights)
        if (r.width == width && r.height == height) {
            out = r.fontHeight;
            return true;
        }
    return false;
}

FontDesc FontPattern::GetFontDesc(int codePage) const {
    const FontPatternEntry* e = FindEntry(codePage);
    // Without an entry the result has no name, so its IsValid() is false.
    return e ? e->fontDesc : FontDesc();
}
int FontPattern::GetDefaultCharSpacing(int codePage) const {
    const FontPatternEntry* e = FindEntry(codePage);
    return e ? e->defaultCharSpacing : 0;
}
int FontPattern::GetDefaultWordSpacing(int codePage) const {
    const FontPatternEntry* e = FindEntry(codePage);
    return e ? e->defaultWordSpacing : 0;
}
int FontPattern::GetDefaultLineSpacing(int codePage) const {
    const FontPatternEntry* e = FindEntry(codePage);
    return e ? e->defaultLineSpacing : 0;
}

// A height listed for the exact screen size is returned as it is. Otherwise the 1024x768 height
// grows with the screen width alone: 12 at width 1280 gives 12 * 1280 / 1024 = 15.
float FontPattern::GetFontHeightForScreen() const {
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    float height = 0;
    if (FindPredefinedFontHeightForResolution(w, h, height, -1)) return height;
    const FontPatternEntry* e = FindEntry(-1);
    if (!e) return 0;
    float v = e->baseHeight * w / 1024.0f;
    // WINDOWS fonts get a whole height: 10 at width 1366 is 13.34 and becomes 13. HOMEMADE ones
    // keep the fraction.
    return e->fontDesc.creationType == kFontWindows ? MakeWhole(v) : v;
}

namespace {

// `codePage` followed by integers on its line.
void ReadCodePageLine(Lexan& lexer, FontPatternEntry& entry) {
    LexanToken t;
    // The minus sign comes as a token of its own and is remembered for the next one. "-1 1251"
    // stores -1, sets anyCodePage, then stores 1251.
    bool negative = false;
    while (lexer.ReadTokenOnLine(&t)) {
        if (t.IsChar('-') && t.Kind() == kTokenPunctuation) {
            negative = true;
            continue;
        }
        if (t.Kind() == kTokenNumber) {
            int v = t.ToInt();
            if (negative) v = -v;
            entry.codePages.push_back(v);
            if (v == -1) entry.anyCodePage = true;
        }
        // Cleared after the token that follows the sign, so a sign cannot reach a later number.
        negative = false;
    }
}

void ReadResolutions(Lexan& lexer, FontPatternEntry& entry) {
    LexanToken t;
    lexer.ReadToken(&t);  // "{"
    while (lexer.ReadToken(&t) && !IsClose(t)) {
        if (!t.Equals("resolution")) continue;
        FontResolutionHeight r;
        lexer.ReadToken(&t);  // "{"
        // The inner loop takes the brace of one resolution block, the outer one the brace of the
        // whole list. Keys left out stay 0.
        while (lexer.ReadToken(&t) && !IsClose(t)) {
            if (t.Equals("screenSize")) {
                r.width = ReadFloatToken(lexer);
                r.height = ReadFloatToken(lexer);
            } else if (t.Equals("fontHeight")) {
                r.fontHeight = ReadFloatToken(lexer);
            }
        }
        entry.resolutionHeights.push_back(r);
    }
}

void ReadSpacings(Lexan& lexer, FontPatternEntry& entry) {
    LexanToken t;
    lexer.ReadToken(&t);  // "{"
    while (lexer.ReadToken(&t) && !IsClose(t)) {
        if (t.Equals("charSpacing")) entry.defaultCharSpacing = ReadIntToken(lexer);
        else if (t.Equals("wordSpacing")) entry.defaultWordSpacing = ReadIntToken(lexer);
        else if (t.Equals("lineSpacing")) entry.defaultLineSpacing = ReadIntToken(lexer);
    }
}

}  // namespace

bool FontPattern::LoadFromFile(Lexan& lexer) {
    // Cleared first, so a pattern object can be loaded again without keeping old names or entries.
    names.clear();
    entries.clear();
    LexanToken t;
    while (lexer.ReadToken(&t) && !IsClose(t)) {
        if (t.Equals("names")) {
            while (lexer.ReadTokenOnLine(&t)) {
                if (t.Kind() != kTokenString) continue;
                if (t.Length() > FontName::Capacity()) {
                    VK2_ERROR("FontPattern::LoadFromFile: name '%s' is longer than %u characters",
                              t.Text().CStr(), FontName::Capacity());
                    // Only this name is dropped; the pattern fails below if no name is left.
                    continue;
                }
                names.emplace_back(t.begin, t.end);
            }
            if (names.empty()) {
                VK2_ERROR("FontPattern::LoadFromFile: fail to load - pattern without any name");
                SkipToClosingBrace(lexer);
                return false;
            }
        } else if (t.Equals("byCodePage")) {
            FontPatternEntry entry;
            lexer.ReadToken(&t);  // "{"
            while (lexer.ReadToken(&t) && !IsClose(t)) {
                if (t.Equals("codePage")) {
                    ReadCodePageLine(lexer, entry);
                } else if (t.Equals("fontDesc")) {
                    lexer.ReadToken(&t);  // "{"
                    if (!ReadFontDesc(lexer, entry.fontDesc, false)) {
                        VK2_ERROR("FontPattern::LoadFromFile: fail to load - invalid FontDesc");
                        // ReadFontDesc has taken its own brace, so two blocks are still open:
                        // byCodePage and the pattern. Skipping both lets the caller go on with the
                        // next pattern.
                        SkipToClosingBrace(lexer);
                        SkipToClosingBrace(lexer);
                        return false;
                    }
                } else if (t.Equals("fontHeightsForResolution")) {
                    ReadResolutions(lexer, entry);
                } else if (t.Equals("defaultSpacings")) {
                    ReadSpacings(lexer, entry);
                }
            }
            // The 1024x768 height is the base that GetFontHeightForScreen scales from, so an entry
            // without it is refused.
            for (const FontResolutionHeight& r : entry.resolutionHeights)
                if (r.width == 1024.0f && r.height == 768.0f) {
                    entry.baseHeight = r.fontHeight;
                    break;
                }
            if (entry.baseHeight == 0.0f) {
                VK2_ERROR("FontPattern::LoadFromFilr: font height for resolution 1024*768 is not specified for "
                          "font pattern %s",
                          FirstName());
                // The loop above has consumed the byCodePage brace; only the pattern's is left.
                SkipToClosingBrace(lexer);
                return false;
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

}  // namespace vk2
