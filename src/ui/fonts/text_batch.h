// The glyph batcher: turns a laid-out text into textured quads in the shared
// 2D quad buffer, one per visible glyph, cut exactly where the text is
// clipped, snapped to pixel centres, with one draw per run of glyphs on the
// same page and up to three mask textures. It is also the font manager's own
// 128-line layout, so that a text is laid out into it and drawn from there.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/fonts/text_layout.h"

namespace vk2 {

namespace rend {
struct MaterialInstance;
struct Texture;
}  // namespace rend

class TextBatch : public FixedTextLayout<128, 30> {
public:
    // Parameters and pins of the "misc\ui" material the batch drives.
    static constexpr uint32_t kPageParam = 39;
    static constexpr uint32_t kMaskTexturesParam = 45;
    static constexpr uint32_t kMaskRectsParam = 32;
    static constexpr uint32_t kScreenScaleParam = 29;
    static constexpr uint32_t kHomemadePin = 11;
    static constexpr uint32_t kMaskCountPin = 13;

    TextBatch() = default;
    ~TextBatch() override;
    TextBatch(const TextBatch&) = delete;
    TextBatch& operator=(const TextBatch&) = delete;

    // A new instance of the "misc\ui" material; true.
    bool Init();
    // Drops the material instance.
    void ReleaseMaterial();
    void UpdateProjection();
    void DrawLayout(const TextLayout& layout, const char16_t* text, const FontInternal* font);
    void SetMask(rend::Texture* t1, const TextRect& r1, rend::Texture* t2 = nullptr, const TextRect* r2 = nullptr,
                 rend::Texture* t3 = nullptr, const TextRect* r3 = nullptr);
    void ClearMask();
    void SetPixelMode(bool on);

    rend::MaterialInstance* material = nullptr;
    rend::Texture* currentTexture = nullptr;
    int32_t blendMode = 2;
    bool open = false;
    bool pixelMode = false;
    bool maskActive = false;
    bool snapX = true, snapY = true;
    float pixelToVirtualX = 1.0f, pixelToVirtualY = 1.0f;
    float virtualToPixelX = 1.0f, virtualToPixelY = 1.0f;
    float screenScale[4] = {2.0f / 1024.0f, -2.0f / 768.0f, 0, 0};

private:
    struct Pen;
    void DrawGlyph(const char16_t* text, int i, const TextLine& line, const TextSpan& span, float charSpacing,
                   const FontInternal* font, Pen& pen);
    void SetTexture(rend::Texture* texture, bool homemade);
    void Submit();
    void Flush();
};

}  // namespace vk2
