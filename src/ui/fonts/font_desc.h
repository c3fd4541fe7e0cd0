// Font descriptions (which face, style, how its glyphs are made, code page,
// flags) and font patterns (named families of descriptions, one per group of
// code pages, with heights per screen resolution and default spacings).
// Descriptions are read from and written to text blocks and read from script
// tables; patterns come from the pattern file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {

class Lexan;
class ScriptDict;
class Stream;

using FontName = FixedString<35>;

enum FontStyle : int { kFontNormal = 0, kFontBold = 1, kFontItalic = 2, kFontBoldItalic = 3 };
enum FontCreationType : int { kFontWindows = 0, kFontHomemade = 1 };

struct FontDesc {
    FontName fontName;
    int style = kFontNormal;
    int creationType = kFontWindows;
    bool isMonospaced = false;
    int codePage = -1;
    bool isHieroglyphic = false;
    bool isSystem = false;

    bool IsValid() const;
    bool operator==(const FontDesc& o) const;
    bool operator!=(const FontDesc& o) const { return !(*this == o); }
};

const char* FontStyleName(int style);       // "NORMAL" ... ; "NORMAL" outside 0..3
const char* FontStyleShortName(int style);  // "N", "B", "I", "BI"
const char* FontCreationTypeName(int type); // "WINDOWS", "HOMEMADE"
int FontStyleFromName(const char* name);    // unknown: 0
int FontCreationTypeFromName(const char* name);  // unknown: 1

// Reads keys up to a "}" or the end of input. Every field but the name takes
// its default first; forceHomemade makes the creation type HOMEMADE whatever
// the text says. Returns the validity of what was read. A name longer than 35
// characters is refused (logged, invalid).
bool ReadFontDesc(Lexan& lexer, FontDesc& desc, bool forceHomemade);
// Appends the description block (creation type always HOMEMADE).
void AppendFontDescText(std::string& out, const FontDesc& desc);
// Defaults, then fontName, codePage, isHieroglyphic, isMonospaced, isSystem,
// style and creationType from the table; the validity.
bool ReadFontDescFromTable(const ScriptDict& table, FontDesc& desc);

struct FontResolutionHeight {
    float width = 0;
    float height = 0;
    float fontHeight = 0;
};

struct FontPatternEntry {
    std::vector<int> codePages;
    bool anyCodePage = false;
    FontDesc fontDesc;
    float baseHeight = 0;
    std::vector<FontResolutionHeight> resolutionHeights;
    int defaultCharSpacing = 0;
    int defaultWordSpacing = 0;
    int defaultLineSpacing = 0;
};

class IFontPattern {
public:
    virtual ~IFontPattern() = default;
    virtual void GetNames(std::vector<FontName>& out) const = 0;
    virtual bool FindPredefinedFontHeightForResolution(float width, float height, float& out,
                                                       int codePage) const = 0;
    virtual FontDesc GetFontDesc(int codePage) const = 0;
    virtual int GetDefaultCharSpacing(int codePage) const = 0;
    virtual int GetDefaultWordSpacing(int codePage) const = 0;
    virtual int GetDefaultLineSpacing(int codePage) const = 0;
};

class FontPattern : public IFontPattern {
public:
    ~FontPattern() override = default;
    void GetNames(std::vector<FontName>& out) const override { out = names; }
    bool FindPredefinedFontHeightForResolution(float width, float height, float& out, int codePage) const override;
    FontDesc GetFontDesc(int codePage) const override;
    int GetDefaultCharSpacing(int codePage) const override;
    int GetDefaultWordSpacing(int codePage) const override;
    int GetDefaultLineSpacing(int codePage) const override;

    // Reads the pattern after its opening brace, up to its closing one.
    bool LoadFromFile(Lexan& lexer);
    // The entry serving a code page (-1: the current one), or null.
    const FontPatternEntry* FindEntry(int codePage) const;
    // The height for the current screen (r_width x r_height).
    float GetFontHeightForScreen() const;
    const char* FirstName() const { return names.empty() ? "" : names.front().CStr(); }

    std::vector<FontName> names;
    std::vector<FontPatternEntry> entries;
};

// Skips tokens up to the brace closing a block whose opening brace was read.
void SkipToClosingBrace(Lexan& lexer);

}  // namespace vk2
