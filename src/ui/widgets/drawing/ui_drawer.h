// The UI's 2D drawer: every UI quad of a frame goes into the shared 2D quad
// buffer and is drawn with one instance of the "misc\ui" material; a change
// of texture, blend mode or mask first submits the quads written since the
// last submit, so that the drawing order holds. One drawer, made by the UI
// manager through the factory RegisterUiWidgets installs, reached by the
// layers and frames through g_uiManager->Drawer() and by scripts as the
// global object "UiDrawer". Main thread only.
#pragma once

#include <cstdint>

#include "ui/manager/ui_resources.h"

namespace vk2 {

namespace rend {
struct MaterialInstance;
struct Texture;
}  // namespace rend

class VertexStream;

// A texture resource's render texture and its area (0..1) in it.
struct UiTextureArea {
    rend::Texture* texture = nullptr;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};
// The area of a TEXTURE or DYN_TEXTURE resource; false for any other handle.
bool GetUiTextureArea(UiResourceHandle handle, UiTextureArea& out);
// Whether the texture repeats horizontally / vertically (its address bits);
// a texture of no size counts as not repeating.
bool UiTextureWrapsU(const rend::Texture* texture);
bool UiTextureWrapsV(const rend::Texture* texture);
// Pixel size of the texture, 0 x 0 when it has none.
void UiTextureSize(const rend::Texture* texture, float& width, float& height);

// Cuts rect to clip and moves the texture coordinates with the cut. A rect
// outside the clip gives {0, 0, 0, 0} with the coordinates kept.
UiRect ClipRectWithTcs(const UiRect& clip, const UiRect& rect, float& uL, float& vT, float& uR, float& vB);
// The intersection, {0, 0, 0, 0} when the two do not touch.
UiRect ClipUiRect(const UiRect& a, const UiRect& b);
// Turns four points about a centre by an angle (radians).
void RotatePoints(float cx, float cy, float points[4][2], float angle);

class UiQuadDrawer : public UiDrawer {
public:
    // "UiDrawer": parent vk2Unk, the drawing natives.
    static ClassInfo s_classInfo;
    static constexpr uint32_t kScreenParam = 29;
    static constexpr uint32_t kMaskRectsParam = 32;
    static constexpr uint32_t kTextureParam = 39;
    static constexpr uint32_t kMaskTexturesParam = 45;
    static constexpr uint32_t kMaskCountPin = 13;

    UiQuadDrawer();
    ~UiQuadDrawer() override;

    // The manager's drawer, when it is one of these.
    static UiQuadDrawer* Get();

    bool CreateDeviceObjects() override;
    void ReleaseDeviceObjects() override;
    bool RecreateDeviceObjects() override;
    void UpdateScreenMapping() override;
    void EndUiDrawing() override;
    void SetDrawing(bool drawing) override { m_drawing = drawing; }
    bool IsDrawing() const override { return m_drawing; }

    void DrawClippedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture, uint32_t colour,
                         float uL, float vT, float uR, float vB) override;
    void DrawRepeatedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture,
                          uint32_t colour) override;
    bool BeginMasks(int32_t count, const UiResourceHandle* textures, const UiRect* rects) override;
    void EndMask() override;
    void PushBlend(int32_t mode) override;
    bool PopBlend() override;
    void CloseScriptState() override;

    // Without clipping, turned rigidly on the screen about (cx, cy).
    void DrawRotatedRect(float w, float h, UiResourceHandle texture, uint32_t colour, float angle, float cx,
                         float cy);
    // The rectangle stays; its texture turns inside it about the pivot.
    void DrawRotatedUVRect(const UiRect& rect, const UiRect& uvRect, UiResourceHandle texture, uint32_t colour,
                           float angle, float px, float py, float uL, float vT, float uR, float vB);
    // Four corners (top-left, top-right, bottom-right, bottom-left) and
    // their texture coordinates as they are; nothing for a handle that
    // names no texture.
    void DrawGeneralQuad(const float points[4][2], const float uvs[4][2], UiResourceHandle texture,
                         uint32_t colour);
    // The stream's whole quads that fit, with its texture; nothing for a
    // stream whose texture is no texture resource.
    void DrawVertexStream(const VertexStream& stream);
    // Ends a render-to-texture pass of the UI.
    void RenderToTexFinish();

    // Binds the texture of a handle (flushing first) unless the same image
    // with the same addressing is bound already.
    void SetTexture(UiResourceHandle handle);
    // Submits the quads written since the last submit.
    void Flush();

    rend::MaterialInstance* Material() const { return m_material; }
    // Draws with an instance the caller keeps (no reference is taken, and
    // none is given back); null returns to no material.
    void AttachMaterial(rend::MaterialInstance* instance);
    UiResourceHandle BoundHandle() const { return m_boundHandle; }
    bool MaskActive() const { return m_maskActive; }
    int32_t BlendDepth() const { return m_blendDepth; }
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }

private:
    bool MakeMaterial();
    void DropMaterial();
    // False when the frame's quad buffer was full (nothing drawn).
    bool Emit(const float points[4][2], const float uvs[4][2], UiResourceHandle texture, uint32_t colour);

    rend::MaterialInstance* m_material = nullptr;
    bool m_ownsMaterial = false;
    UiResourceHandle m_boundHandle = kUiResourceNone;
    rend::Texture* m_boundTexture = nullptr;
    bool m_maskActive = false;
    bool m_drawing = false;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_invScaleX = 1.0f, m_invScaleY = 1.0f;
    int32_t m_targetHandle = -1;
    int32_t m_blendDepth = 0;
};

// The drawer the UI manager makes.
UiDrawer* CreateUiQuadDrawer();
void InstallUiDrawerClass();

}  // namespace vk2
