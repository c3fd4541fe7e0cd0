/*
 * Lays out text as a row of fixed-advance glyph quads and queues them in the shared 2D quad
 * buffer. Init obtains the fonts and the material; SetFont derives the line height and character
 * advance from the screen size and binds the font's texture, and the draw calls then read that
 * shared state. Printf and PrintfRaw format into one static buffer and pass it to DrawText, which,
 * like DrawCells, walks the characters and hands the visible ones to GlyphQuad. Flush submits the
 * queued vertices with the material. A bus message refreshes the projection.
 */
#include "app/debug_text/debug_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"

namespace vk2 {

namespace {

// Not owned: nothing here frees the source, so it must outlive its use by Init, SetFont and the
// draw calls.
DebugFontSource* g_source = nullptr;
DebugText::TextObserver g_observer = nullptr;

struct State {
    int fonts[3] = {-1, -1, -1};
    int current = -1;
    float lineHeight = 0;
    float charWidth = 0;
    rend::Texture* texture = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    rend::MaterialInstance* material = nullptr;
    float projection[4] = {0, 0, 0, 0};
    char format[512] = {};
};
State g_state;

class ResizeListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override
    {
        if (message.id == 107)
            DebugText::UpdateProjection();
    }
};
ResizeListener g_listener;
int g_listenerIndex = -1;

// One glyph quad; false when the frame's quads are used up.
void GlyphQuad(unsigned char c, float x, float top, float bottom, uint32_t colour)
{
    DebugGlyph g;
    if (!g_source || !g_source->GetGlyph(g_state.current, c, &g))
        return;
    // A negative left bearing shifts the quad left, while a positive one widens it. With x = 10.3,
    // a = -1, b = 7, c = 1, left is floor(9.3) + 0.5 = 9.5 and right is 9.5 + 7 + 0 + 1 = 17.5.
    float left = std::floor(x + std::fmin(g.a, 0.0f)) + 0.5f;
    float right = left + g.b + std::fmax(g.a, 0.0f) + std::fmax(g.c, 0.0f);
    Quad2DVertex q[4] = {
        {left, top, Quad2DCoord(g.s0), Quad2DCoord(g.t0), colour},
        {right, top, Quad2DCoord(g.s1), Quad2DCoord(g.t0), colour},
        {right, bottom, Quad2DCoord(g.s1), Quad2DCoord(g.t1), colour},
        {left, bottom, Quad2DCoord(g.s0), Quad2DCoord(g.t1), colour},
    };
    DebugText::AppendQuad(q);
}

}  // namespace

void SetDebugFontSource(DebugFontSource* source)
{
    g_source = source;
}

DebugFontSource* GetDebugFontSource()
{
    return g_source;
}

namespace DebugText {

const uint32_t kColourTable[8] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u,
                                  0xFF0000FFu, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};

int Font8() { return g_state.fonts[0]; }
int Font16() { return g_state.fonts[1]; }
int Font6() { return g_state.fonts[2]; }
// Returns a reference: callers assign through it, and the colour stays in force for later DrawText
// calls.
uint32_t& TextColour() { return g_state.colour; }
float LineHeight() { return g_state.lineHeight; }
float CharWidth() { return g_state.charWidth; }
int CurrentFont() { return g_state.current; }
const float* Projection() { return g_state.projection; }
rend::MaterialInstance* Material() { return g_state.material; }

bool Init()
{
    // The index is kept until Shutdown, so a repeated Init does not register the listener twice.
    if (MessageBus* bus = GetMessageBus(); bus && g_listenerIndex < 0) {
        g_listenerIndex = bus->AddListener(&g_listener);
        if (g_listenerIndex >= 0) {
            bus->EnableListener(g_listenerIndex, true);
            bus->Subscribe(g_listenerIndex, 107);
        }
    }
    static const float kHeights[3] = {8.0f, 16.0f, 6.0f};
    for (int i = 0; i < 3; ++i) {
        g_state.fonts[i] = g_source ? g_source->CreateFont(kFontFace, kFontCodePage, kHeights[i]) : -1;
        if (g_state.fonts[i] < 0)
            VK2_ERROR("DebugText::Init(): no debug font of %d pixels", int(kHeights[i]));
    }
    if (!g_state.material && rend::GetMaterialManager()) {
        rend::Material* m = rend::CreateMaterialFromPattern(rend::FindMaterialPattern("misc\\UI"));
        g_state.material = rend::CreateMaterialInstance(m);
        if (g_state.material) {
            rend::AddInstanceRef(g_state.material);
            // Gives the four bits 16 to 19 the value 1 (17 to 19 cleared, 16 set) and leaves the
            // other bits alone.
            uint32_t pins = (g_state.material->pinWord & ~0x000E0000u) | 0x00010000u;
            if (pins != g_state.material->pinWord) {
                g_state.material->pinWord = pins;
                g_state.material->stamp = 255;
            }
        }
    }
    // Both calls write to the material when there is one, so they follow its creation.
    UpdateProjection();
    SetFont(g_state.fonts[0]);
    return g_state.material != nullptr;
}

void Shutdown()
{
    if (g_state.material)
        rend::ReleaseInstanceRef(g_state.material);
    g_state.material = nullptr;
    if (g_listenerIndex >= 0) {
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(g_listenerIndex);
        g_listenerIndex = -1;
    }
    g_state.fonts[0] = g_state.fonts[1] = g_state.fonts[2] = -1;
    g_state.current = -1;
    g_state.texture = nullptr;
}

void UpdateProjection()
{
    float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // Scales w pixels to 2 units (w = 1024 gives 0.00195) and flips y; a size of zero yields 0
    // instead of a division by zero.
    g_state.projection[0] = w > 0 ? 2.0f / w : 0.0f;
    g_state.projection[1] = h > 0 ? -2.0f / h : 0.0f;
    g_state.projection[2] = g_state.projection[3] = 0.0f;
    if (g_state.material)
        if (rend::MaterialParamValue* slot = g_state.material->GetParam(rend::kParamUserParam0Float4))
            rend::SetMaterialParamFloat4(slot, g_state.projection);
}

void SetFont(int font)
{
    float height = 0, width = 0;
    if (font < 0 || !g_source || !g_source->GetMetrics(font, &height, &width)) {
        // Passing a negative id while no font is current stays silent, so Init does not report a
        // missing first font twice.
        if (font >= 0 || g_state.current >= 0)
            VK2_ERROR("DebugText::SetFont(): unknown font %d", font);
        g_state.current = -1;
        g_state.texture = nullptr;
        return;
    }
    g_state.current = font;
    // Font sizes refer to a 1024 x 768 screen: a height of 16 with r_height 1536 gives 32 pixels.
    // Both metrics keep the screen size of this call until the next SetFont.
    g_state.lineHeight = float(cvars::r_height.GetInt()) * height / 768.0f;
    g_state.charWidth = width * float(cvars::r_width.GetInt()) / 1024.0f;
    g_state.texture = g_source->GetTexture(font);
    // Quads still queued get their draw command after this one, so flush before switching to a
    // font with another texture.
    if (g_state.material && g_state.texture)
        rend::CmdSetTextureParam(g_state.texture, g_state.material, rend::kParamDiffuseSampler);
}

void SetTextObserver(TextObserver observer)
{
    g_observer = observer;
}

void DrawText(float x, float y, const char* text, int count, bool colourCodes)
{
    // Runs before the font check, so text is observed even when no font is current. The text may
    // be the shared format buffer, which the next Printf overwrites; an observer that keeps it
    // must copy.
    if (g_observer && text)
        g_observer(x, y, text, count, g_state.colour);
    if (g_state.current < 0 || !text)
        return;
    float top = std::floor(y) + 0.5f;
    float bottom = top + g_state.lineHeight;
    uint32_t colour = g_state.colour;
    for (int i = 0; i < count && text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A colour code takes no width and changes only the local colour: "^1Hi" draws a red H at
        // x and i one advance further. A '^' at the end or before any other character is drawn as
        // it is.
        if (colourCodes && c == '^' && i + 1 < count && text[i + 1] >= '0' && text[i + 1] <= '7') {
            colour = kColourTable[text[i + 1] - '0'];
            ++i;
            continue;
        }
        if (c != ' ')
            GlyphQuad(c, x, top, bottom, colour);
        x += g_state.charWidth;
    }
}

void Printf(float x, float y, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The result is the untruncated length, so 600 characters return 600 although 511 are stored;
    // DrawText then stops at the terminator. Empty output or a formatting error draws nothing.
    int n = std::vsnprintf(g_state.format, sizeof g_state.format, fmt, args);
    va_end(args);
    if (n > 0)
        DrawText(x, y, g_state.format, n, true);
}

void PrintfRaw(float x, float y, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(g_state.format, sizeof g_state.format, fmt, args);
    va_end(args);
    if (n > 0)
        DrawText(x, y, g_state.format, n, false);
}

void DrawCells(const uint16_t* cells, float x, float y, int count, uint8_t opacity)
{
    if (g_state.current < 0 || !cells)
        return;
    float top = std::floor(y) + 0.5f;
    float bottom = top + g_state.lineHeight;
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(cells[i] & 0xFF);
        // Only the low three bits of the high byte pick the colour, and opacity replaces the
        // table's alpha: cell 0x0141 at opacity 128 is 'A' in 0x80FF0000.
        uint32_t colour = (uint32_t(opacity) << 24) | (kColourTable[(cells[i] >> 8) & 7] & 0x00FFFFFFu);
        if (c != ' ')
            GlyphQuad(c, x, top, bottom, colour);
        x += g_state.charWidth;
    }
}

void Flush()
{
    // The pop below runs even when no quads are queued, so every Flush needs its own earlier push.
    FlushVertices(g_state.material);
    rend::CmdPopBlendMode();
}

}  // namespace DebugText

}  // namespace vk2
