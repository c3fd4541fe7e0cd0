// A font's rasterized glyphs kept in the user's cache folder, so that a
// later start takes them from a file instead of rasterizing the face again.
// A file is named by what was asked for (face, style, size, page layout) and
// holds what it was made from (the face file's path, size and time, the
// rasterizer's version, the format's version): a file made from another face
// file or rasterizer is stale and made again; a broken one is ignored with
// one log line. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/fonts/font_internal.h"

namespace vk2 {

// The folder of the cache files; "" (the default) keeps no cache.
void SetGlyphCacheFolder(const std::string& folder);
const std::string& GlyphCacheFolder();

struct CachedGlyphs {
    float fontHeightInPixels = 0;
    float symbolAverageWidth = 0;
    int pageWidth = 0, pageHeight = 0;
    std::vector<SymbolInfo> symbols;           // the placed glyphs, in order
    std::vector<std::vector<uint8_t>> pages;   // coverage, pageWidth x pageHeight each
};

struct GlyphCacheKey {
    std::string request;  // "" when the font is not cached
    std::string source;   // the face file's identity and the versions
};

// The key of an ordinary font's glyphs; an empty request when there is no
// cache folder or the face file cannot be read.
GlyphCacheKey MakeGlyphCacheKey(const FontDesc& desc, float height, int margin, int pageWidth, int pageHeight,
                                int drawPage, const char* facePath, const char* rasterizerVersion);
std::string GlyphCacheFilePath(const GlyphCacheKey& key);

// False when there is no file for the key, it is stale or it is broken (the
// last with one log line).
bool LoadCachedGlyphs(const GlyphCacheKey& key, CachedGlyphs* out);
// Writes the file through a temporary one; false (logged) on failure.
bool SaveCachedGlyphs(const GlyphCacheKey& key, const CachedGlyphs& glyphs);

}  // namespace vk2
