#pragma once
// Debug text: fixed-pitch text at screen positions for the console and the
// developer overlays. Each visible character becomes one textured quad in
// the shared 2D quad buffer; a caller's batch becomes one draw command with
// the debug text material. Callers push a blend mode, select a font, set the
// colour, draw, and end with Flush, which pops the blend mode. Main thread.
#include <cstdint>

namespace vk2::rend {
struct MaterialInstance;
struct Texture;
}  // namespace vk2::rend

namespace vk2 {

// One glyph of a debug font: bearings and width in pixels and the texture
// rectangle in 0..1.
struct DebugGlyph {
    float a = 0, b = 0, c = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

// How the debug text reaches the fonts: the UI's font manager implements it
// and registers it at start-up (the fonts live above this library).
class DebugFontSource {
public:
    virtual ~DebugFontSource() = default;
    // A font by description (face name, code page) and pixel height; -1
    // when none can be had.
    virtual int CreateFont(const char* face, int codePage, float height) = 0;
    // The font's height and its character width in units of a 1024-pixel
    // wide screen; false for an unknown id.
    virtual bool GetMetrics(int font, float* height, float* charWidth) = 0;
    // The glyph of a byte; false when the font has none.
    virtual bool GetGlyph(int font, unsigned char character, DebugGlyph* out) = 0;
    virtual rend::Texture* GetTexture(int font) = 0;
};

void SetDebugFontSource(DebugFontSource* source);
DebugFontSource* GetDebugFontSource();

namespace DebugText {

constexpr const char* kFontFace = "Lucida Console";
constexpr int kFontCodePage = 1251;

// Colours of "^0" .. "^7" (ARGB).
extern const uint32_t kColourTable[8];

// The three fonts (ids, -1 when missing): 8, 16 and 6 pixels.
int Font8();
int Font16();
int Font6();

// The current text colour (ARGB), white at first.
uint32_t& TextColour();
float LineHeight();
float CharWidth();
int CurrentFont();

// Listener, fonts, material; the projection and the 8-pixel font. False
// when the material cannot be made (start-up carries on without text).
bool Init();
void Shutdown();
void UpdateProjection();
// The projection the material holds ({2/w, -2/h, 0, 0}).
const float* Projection();
// Makes the font current; an unknown id leaves no font current (one ERROR).
void SetFont(int font);
void Printf(float x, float y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void PrintfRaw(float x, float y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Draws text of `count` characters (no format).
void DrawText(float x, float y, const char* text, int count, bool colourCodes);
// Console cells: low byte the character, high byte the colour index.
void DrawCells(const uint16_t* cells, float x, float y, int count, uint8_t opacity);
// The draw command of the quads queued since the last flush, then the pop.
void Flush();
rend::MaterialInstance* Material();

// Sees every text a caller draws (position, text, character count, colour),
// for tests and tools; null for none.
using TextObserver = void (*)(float x, float y, const char* text, int count, uint32_t colour);
void SetTextObserver(TextObserver observer);

}  // namespace DebugText

}  // namespace vk2
