// One glyph set: a face at one size with its glyph records and texture
// pages, rasterised from an installed font, read from a font file, or
// derived from a loaded one at another size. The glyph slot schemes
// (ordinary fonts by ANSI byte, hieroglyphic fonts by a process-wide slot
// numbering), the conversion of pixel metrics into the UI's virtual
// 1024 x 768 units, font files and the merging of hieroglyphic fonts.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/registry/class_registry.h"
#include "ui/fonts/font_desc.h"

namespace vk2 {

class Lexan;

namespace rend {
struct Texture;
}

struct SymbolInfo {
    uint16_t character = 0;  // 0: empty slot
    float abcA = 0, abcB = 0, abcC = 0;
    int32_t page = -1;
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
    float advance = 0;
    float virtualA = 0, virtualB = 0, virtualC = 0;

    // Reads the keys of a Symbol block after its "{", up to its "}".
    bool LoadFromFile(Lexan& lexer, bool isHieroglyphic);
    void SaveToFile(std::string& out, bool isHieroglyphic) const;
};

// Ordinary fonts: the byte code of a character in the system ANSI page.
uint16_t AnsiSlotOf(char16_t character);
// Hieroglyphic fonts: the shared slot number of a character, 0xFFFF none.
uint16_t HieroglyphSlotOf(char16_t character);
// Every character back to none, the counter to 0 (language changes).
void ResetHieroglyphSlotTable();
uint16_t HieroglyphSlotCounter();

struct CachedGlyphs;
namespace plat {
class FontFace;
}

class FontInternal : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    static constexpr int kHieroglyphSlots = 95;
    static constexpr int kOrdinarySlots = 256;

    FontInternal();
    ~FontInternal() override;

    void Reset();
    void ReleasePages();
    void ResetSymbols();
    bool IsValid() const;
    void ScaleMetrics();

    const SymbolInfo* GetSymbol(char16_t character) const;
    rend::Texture* GetSymbolTexture(char16_t character) const;
    rend::Texture* GetPage(int32_t index) const;
    rend::Texture* GetDefaultTexture() const;
    bool AddSymbol(const SymbolInfo& record);

    // Rasterises the installed face for the description at `height` points.
    // pageWidth/pageHeight -1: chosen by the pixel height. A glyph wider than
    // a page less 4 pixels is skipped (logged).
    bool CreateFromTtf(const FontDesc& desc, float height, bool allowHomemade, int pageWidth, int pageHeight,
                       int margin, const std::u16string* symbolSet);
    // Places and draws the glyphs row by row into coverage pages of `out`'s
    // size; false when a glyph cannot be placed even on an empty page.
    bool RasterizeGlyphs(plat::FontFace& face, const std::vector<char16_t>& drawn,
                         const std::vector<char16_t>& recorded, int margin, CachedGlyphs* out) const;
    // A page of 32-bit pixels appended to `pages`.
    bool CreateFontTexture(const uint32_t* pixels, int width, int height);
    bool DeriveScaled(FontInternal* baseFont, const FontDesc& desc, float h);

    // Reads a Font block's rest after the fontHeightInPonts value; page
    // files are found in the directory of fileName.
    bool LoadFromFile(Lexan& lexer, const char* fileName, const FontDesc& desc, float h);
    // Appends the Font block to out and exports the pages into directory.
    bool SaveToFile(std::string& out, const char* directory) const;
    bool Merge(FontInternal* other);
    std::string MakeFontTextureFileName(int page) const;

    bool IsOrdinaryCharacterSlot(size_t slot) const {
        return fontDesc.isHieroglyphic || (slot >= 32 && slot <= 255);
    }

    FontDesc fontDesc;
    float height = 0;
    FontInternal* base = nullptr;
    std::vector<SymbolInfo> symbols;
    std::vector<rend::Texture*> pages;
    float fontHeightInPixels = 0;
    float symbolHeight = 0;
    float symbolAverageWidth = 0;
};

// The page size for a description at a pixel height.
void ChooseFontTexturePageSize(const FontDesc& desc, int pixelHeight, int* width, int* height);
// trunc(96 x points / 72 + 0.5).
int FontPixelHeight(float points);

}  // namespace vk2
