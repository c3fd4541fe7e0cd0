// The drawing layers of a window: a textured quad, a masked textured quad,
// a window frame and a text. Each keeps the names of its resources so that
// it can look them up again after a reload, and holds one reference on each
// handle it keeps. They draw through the UI manager's drawer.
#pragma once

#include "ui/layers/wnd_layer.h"

namespace vk2 {

class TextLayout;
class WndFrame;

class UiTextureLayer : public TextureLayer {
public:
    // "TextureLayer": parent WndLayer.
    static ClassInfo s_classInfo;

    UiTextureLayer();
    ~UiTextureLayer() override;

    bool SetTextureByName(const char* name) override;
    bool SetTextureHandle(UiResourceHandle handle) override;
    void SetDefaultTextureCoordinates() override;
    bool HasDefaultTextureCoordinates() const override;

    void Draw(const UiRect& screen, const UiRect& visible) override;
    // The common keys, "texture", then "tcs" (pixels of the resource's area)
    // or "tcs0" (0 .. 1), first from the aspect table; without either the
    // default coordinates.
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;
    void ReleaseResources() override;
    void ReacquireResources() override;

protected:
    // The textured quad itself, between the blend push and pop.
    void DrawTexture(const UiRect& screen, const UiRect& visible);
};

class UiMaskLayer : public MaskLayer {
public:
    // "MaskLayer": parent TextureLayer.
    static ClassInfo s_classInfo;

    UiMaskLayer();
    ~UiMaskLayer() override;

    bool SetTextureByName(const char* name) override;
    bool SetTextureHandle(UiResourceHandle handle) override;
    void SetDefaultTextureCoordinates() override;
    bool HasDefaultTextureCoordinates() const override;
    bool SetMaskTextureByName(const char* name) override;
    bool SetMaskTextureHandle(UiResourceHandle handle) override;

    void Draw(const UiRect& screen, const UiRect& visible) override;
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;
    void ReleaseResources() override;
    void ReacquireResources() override;
};

class UiFrameLayer : public FrameLayer {
public:
    // "FrameLayer": parent WndLayer.
    static ClassInfo s_classInfo;

    UiFrameLayer();
    ~UiFrameLayer() override;

    bool SetFrameByName(const char* name) override;
    // The frame object of the handle; null when it names no FRAME resource.
    WndFrame* Frame() const;

    void Draw(const UiRect& screen, const UiRect& visible) override;
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;
    void ReleaseResources() override;
    void ReacquireResources() override;
};

class UiTextLayer : public TextLayer {
public:
    // "TextLayer": parent WndLayer.
    static ClassInfo s_classInfo;

    UiTextLayer();
    ~UiTextLayer() override;

    void SetRect(const UiRect& r) override;
    void SetColor(uint32_t c) override;
    // The own text, or the STRING resource's text when a handle is set.
    void Draw(const UiRect& screen, const UiRect& visible) override;
    bool Load(const ScriptDict& entry, bool stretch) override;
    bool CopyFrom(const WndLayer* source) override;
    void OnResetDevice() override { dirty = true; }
    void ReacquireResources() override { dirty = true; }

    // Lays the text out again only when it or what shapes it changed, then
    // draws it after the quads drawn before it.
    void DrawText(const UiRect& screen, const UiRect& visible, const char16_t* text) override;
    bool CopyFromText(const TextLayer* source, bool copyText) override;
    void SetText(const char16_t* text) override;
    void SetTextHandle(UiResourceHandle handle) override;
    void SetFont(int32_t fontHandle) override;
    WStr* GetTextObject() override;

    // A layout of those capacities when there is none.
    void ResizeTextFormatStructure(uint32_t lines, uint32_t spans);
    const TextLayout* GetLayout() const { return m_layout; }

private:
    void DestroyLayout();

    TextLayout* m_layout = nullptr;
    UiRect m_cachedScreen, m_cachedVisible;
};

// "TF_LEFT" ... "TF_IGNORE_FORMAT_SYMBOLS"; 0 or null when unknown.
uint32_t TextFormatFlagByName(const char* name);
const char* TextFormatFlagName(uint32_t flag);

// The layer factories of types 1, 2, 4 and 8 and the layer class records.
void InstallLayerClasses();

}  // namespace vk2
