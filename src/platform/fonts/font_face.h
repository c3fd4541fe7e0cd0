// Installed fonts for the UI's glyph pages: a face matched for a description
// at a pixel height, its text metrics, the ABC widths of a character and the
// character drawn as grey coverage into a page buffer. Faces are found through
// fontconfig (the system configuration, or a private one over one directory
// for reproducible tests and tools) and rendered with FreeType, hinted, at
// 96 dots per inch.
// Main thread only: the library and the configuration are process-wide.
#pragma once

#include <cstdint>
#include <memory>

namespace vk2::plat {

// Limits font matching to the font files of one directory: a configuration
// of its own, without configuration files, so that no installed font and no
// system rule applies. Null or "" goes back to the system configuration.
// False (the previous configuration kept) when the directory cannot be read.
bool UseFontDirectory(const char* directory);

struct FontFaceRequest {
    const char* family = "";
    bool bold = false;
    bool italic = false;
    bool monospaced = false;
    int codePage = 0;     // decides the language asked for; 0 none
    int pixelHeight = 0;  // character height (em size) in pixels
};

struct FontTextMetrics {
    int height = 0;        // ascent + descent
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
    bool trueType = false;    // a scalable face
    bool monospaced = false;  // every glyph advances alike
};

// A glyph's widths in pixels: a = space before the ink, b = ink width,
// c = space after (advance - a - b).
struct GlyphWidths {
    int a = 0;
    uint32_t b = 0;
    int c = 0;
};

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The best match for the request (a missing family takes fontconfig's
    // choice); null when nothing can be opened or sized. A face lighter than
    // asked is emboldened, an upright one asked italic is slanted.
    static std::unique_ptr<FontFace> Open(const FontFaceRequest& request);

    // The rasterizer library and its version, e.g. "freetype 2.13.2": what
    // glyphs kept from another start were drawn with.
    static const char* RasterizerVersion();

    const FontTextMetrics& Metrics() const { return m_metrics; }
    // The family and the file that served the request.
    const char* FamilyName() const;
    const char* FilePath() const { return m_path; }
    bool HasGlyph(char32_t character) const;
    // False when the face cannot load the character's glyph.
    bool GetWidths(char32_t character, GlyphWidths* out);
    // Draws the character's coverage (0..255) at the text point (x, y), the
    // top left of its cell: the ink lands at x + a, y + ascent - glyph top.
    // Pixels outside the buffer are left alone; ink is combined by maximum.
    bool Draw(char32_t character, uint8_t* pixels, int width, int height, int pitch, int x, int y);

private:
    FontFace() = default;
    bool LoadGlyph(char32_t character);

    struct Impl;
    Impl* m_impl = nullptr;
    FontTextMetrics m_metrics;
    char m_path[1024] = {};
};

}  // namespace vk2::plat
