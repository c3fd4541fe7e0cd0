/*
 * Draws a finished layout as textured quads. DrawLayout pushes the blend mode and walks lines and
 * spans, and DrawGlyph cuts each glyph by the clip values stored in the layout before it queues a
 * quad. Quads pile up in the shared buffer until SetTexture meets another page or Flush ends the
 * text; Submit then draws them with the material as it stands. Init comes before drawing, since it
 * creates the material instance that carries the page, the mask and the screen scale.
 */
#include "ui/fonts/text_batch.h"

#include <cmath>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/texture/texture_ref.h"
#include "ui/fonts/font_internal.h"

namespace vk2 {

// pen is the left edge of the last character and advance its width, still to be added: the next
// character starts at pen + advance.
struct TextBatch::Pen {
    float y = 0, height = 0, pen = 0, advance = 0;
    uint32_t colour = 0xFFFFFFFFu;
};

TextBatch::~TextBatch() { ReleaseMaterial(); }

void TextBatch::ReleaseMaterial() {
    // The page is forgotten along with the instance; otherwise SetTexture could take it for
    // already set and skip it on a new instance.
    if (material) rend::ReleaseInstanceRef(material);
    material = nullptr;
    currentTexture = nullptr;
}

bool TextBatch::Init() {
    ReleaseMaterial();
    if (rend::GetMaterialManager()) {
        rend::Material* m = rend::CreateMaterialFromPattern(rend::FindMaterialPattern("misc\\ui"));
        material = rend::CreateMaterialInstance(m);
        if (material) {
            rend::AddInstanceRef(material);
            const uint32_t word = (material->pinWord & ~(7u << 17)) | (1u << 16);
            if (word != material->pinWord) {
                material->pinWord = word;
                material->stamp = 255;
            }
        }
    }
    UpdateProjection();
    return true;
}

void TextBatch::UpdateProjection() {
    // The full screen width maps to a span of 2, and y is flipped. Outside pixel mode the screen
    // is 1024 x 768 units whatever its size: at 1920 x 1080 virtualToPixelX is 1.875 and
    // virtualToPixelY 1.40625.
    const float W = float(cvars::r_width.GetInt()), H = float(cvars::r_height.GetInt());
    if (pixelMode) {
        screenScale[0] = 2.0f / W;
        screenScale[1] = -2.0f / H;
        pixelToVirtualX = pixelToVirtualY = virtualToPixelX = virtualToPixelY = 1.0f;
    } else {
        screenScale[0] = 2.0f / 1024.0f;
        screenScale[1] = -2.0f / 768.0f;
        pixelToVirtualX = 1024.0f / W;
        pixelToVirtualY = 768.0f / H;
        virtualToPixelX = W / 1024.0f;
        virtualToPixelY = H / 768.0f;
    }
    screenScale[2] = screenScale[3] = 0;
    if (material)
        if (rend::MaterialParamValue* slot = material->GetParam(kScreenScaleParam))
            rend::SetMaterialParamFloat4(slot, screenScale);
}

void TextBatch::SetPixelMode(bool on) {
    pixelMode = on;
    UpdateProjection();
}

void TextBatch::Submit() {
    DebugText::FlushVertices(material);
}

void TextBatch::SetTexture(rend::Texture* texture, bool homemade) {
    if (currentTexture && texture && rend::TextureDeviceHandle(currentTexture) == rend::TextureDeviceHandle(texture) &&
        currentTexture->texMap == texture->texMap)
        return;
    // Queued quads belong to the old page, so they are drawn before the parameter changes.
    Submit();
    currentTexture = texture;
    rend::CmdSetTextureParam(texture, material, kPageParam);
    rend::CmdSetPin(material, kHomemadePin, homemade ? 1 : 0);
}

void TextBatch::Flush() {
    // Drawn before the pop, so that the quads still get the blend mode DrawLayout pushed.
    Submit();
    rend::CmdPopBlendMode();
    open = false;
}

void TextBatch::DrawGlyph(const char16_t* text, int i, const TextLine& line, const TextSpan& span,
                          float charSpacing, const FontInternal* font, Pen& c) {
    if (text[i] == u' ') {
        // A space makes no quad; its width comes from the line, where justification may have
        // widened it.
        c.pen += c.advance;
        c.advance = line.spaceWidth;
        return;
    }
    const SymbolInfo* g = font->GetSymbol(text[i]);
    rend::Texture* page = g ? font->GetPage(g->page) : nullptr;
    // The pen is left alone, so a character without a glyph or page takes no room.
    if (!g || !page) return;
    const float p = c.pen + c.advance;
    const float A = g->virtualA, B = g->virtualB, C = g->virtualC, adv = g->advance;
    // A negative A moves the quad's left edge back, and a negative C adds nothing to the width: A
    // = -1, B = 10, C = 2 gives a quad 12 wide starting at p - 1.
    const float W = std::max(A, 0.0f) + B + std::max(C, 0.0f);
    float uLeft = g->uLeft, vTop = g->vTop, uRight = g->uRight, vBottom = g->vBottom;
    const float u0 = g->uLeft, u1 = g->uRight, v0 = g->vTop, v1 = g->vBottom;
    float left = p + std::min(A, 0.0f), width = W;
    // The texture is cut in proportion to the quad: with W = 10, A = 0 and cutLeft = 4 the width
    // becomes 6 and uLeft moves 40% of the way to u1.
    if (i == span.firstVisibleChar && span.cutLeft != 0 && W > 0) {
        const float cx = p + span.cutLeft;
        if (cx >= left) {
            width = W - (cx - left);
            uLeft = u0 + (u1 - u0) * (cx - left) / W;
            left = cx;
        }
    }
    if (i == span.lastVisibleChar && span.cutRight != 0 && W > 0) {
        // cutRight is measured from the end of the advance, which includes the letter spacing.
        // With A = 0, adv = 10, W = 10, spacing 3 and cutRight 2, cr = p + 11 is limited to p + 10
        // and the glyph stays whole.
        float cr = p + adv + charSpacing - span.cutRight;
        const float cellRight = p + std::min(A, 0.0f) + W;
        cr = std::min(cr, cellRight);
        uRight = u1 - (u1 - u0) * (cellRight - cr) / W;
        width = cr - left;
    }
    const float F = font->symbolHeight;
    float top = line.y, height = F;
    if (line.clipTop != 0 && F > 0) {
        top = line.y + line.clipTop;
        height = F - line.clipTop;
        vTop = v0 + (v1 - v0) * line.clipTop / F;
    }
    if (line.clipBottom != 0 && F > 0) {
        // line.height includes the line spacing, F does not. With F = 20, line.height = 24,
        // clipBottom = 6 and no top cut, the visible height is 18 and vBottom moves up by 2/20 of
        // the glyph.
        height = line.y + line.height - line.clipBottom - top;
        vBottom = v1 - (v1 - v0) * (F - line.height + line.clipBottom) / F;
    }
    if (snapX) left = (std::floor(virtualToPixelX * left) + 0.5f) * pixelToVirtualX;
    if (snapY) top = (std::floor(virtualToPixelY * top) + 0.5f) * pixelToVirtualY;
    SetTexture(page, font->fontDesc.creationType == kFontHomemade);
    const Quad2DVertex quad[4] = {
        {left, top, Quad2DCoord(uLeft), Quad2DCoord(vTop), c.colour},
        {left + width, top, Quad2DCoord(uRight), Quad2DCoord(vTop), c.colour},
        {left + width, top + height, Quad2DCoord(uRight), Quad2DCoord(vBottom), c.colour},
        {left, top + height, Quad2DCoord(uLeft), Quad2DCoord(vBottom), c.colour},
    };
    DebugText::AppendQuad(quad);  // past the frame's 8192 quads the glyph is dropped
    c.pen = p;
    c.advance = adv + charSpacing;
}

void TextBatch::DrawLayout(const TextLayout& layout, const char16_t* text, const FontInternal* font) {
    if (!font || !text || !*text || layout.lineCount == 0) return;
    const int length = int(std::char_traits<char16_t>::length(text));
    // All indices are tested before the blend mode is pushed, because a return after the push
    // would skip the pop in Flush.
    for (uint32_t l = 0; l < layout.lineCount; ++l) {
        const TextLine& line = layout.Line(l);
        for (uint32_t s = 0; s < line.spanCount; ++s) {
            const TextSpan& span = line.Span(s);
            if (span.firstVisibleChar < 0 || span.firstVisibleChar >= length || span.lastVisibleChar < 0 ||
                span.lastVisibleChar >= length)
                return;  // made for another text
        }
    }
    rend::CmdPushBlendMode(blendMode);
    open = true;
    for (uint32_t l = 0; l < layout.lineCount; ++l) {
        const TextLine& line = layout.Line(l);
        if (line.hidden || line.spanCount == 0) continue;
        Pen c;
        c.y = line.y;
        c.height = font->symbolHeight;
        for (uint32_t s = 0; s < line.spanCount; ++s) {
            const TextSpan& span = line.Span(s);
            if (span.hidden || span.firstVisibleChar == -1 || span.lastVisibleChar == -1) continue;
            c.pen = line.x + span.visiblePenStart;
            c.advance = 0;
            c.colour = span.colour;
            for (int i = span.firstVisibleChar; i <= span.lastVisibleChar; ++i)
                DrawGlyph(text, i, line, span, layout.charSpacing, font, c);
        }
    }
    Flush();
}

void TextBatch::SetMask(rend::Texture* t1, const TextRect& r1, rend::Texture* t2, const TextRect* r2,
                        rend::Texture* t3, const TextRect* r3) {
    if (!t1) return;
    rend::CmdSetTextureArrayParam(t1, material, 0);
    Submit();
    // Size first, then offset, as fractions of 1024 x 768: a rectangle at 256, 192 of 512 x 384
    // packs to 0.5, 0.5, 0.25, 0.25.
    auto pack = [](const TextRect& r, float* out) {
        out[0] = r.w / 1024.0f;
        out[1] = r.h / 768.0f;
        out[2] = r.x / 1024.0f;
        out[3] = r.y / 768.0f;
    };
    float values[12] = {};
    pack(r1, values);
    uint32_t count = 1;
    // The third mask counts only when the second is present, so the masks in use fill the slots
    // from 0 without a gap.
    if (t2 && r2) {
        rend::CmdSetTextureArrayParam(t2, material, 1);
        pack(*r2, values + 4);
        count = 2;
        if (t3 && r3) {
            rend::CmdSetTextureArrayParam(t3, material, 2);
            pack(*r3, values + 8);
            count = 3;
        }
    }
    rend::CmdSetPin(material, kMaskCountPin, count);
    rend::CmdSetFloat4ArrayParam(material, values, count);
    maskActive = true;
}

void TextBatch::ClearMask() {
    // Text queued under the mask is drawn while the mask count still applies.
    Submit();
    rend::CmdSetPin(material, kMaskCountPin, 0);
    maskActive = false;
}

}  // namespace vk2
