// The layers a window draws itself with, as the window sees them: the plain
// layer (type -1, draws nothing) and the typed layer classes with the fields
// and operations the window reads and calls. The typed classes are abstract
// here; the widgets library derives the concrete layers from them and hands
// their factories to SetWndLayerFactory.
#pragma once

#include <cstdint>

#include "core/registry/class_registry.h"
#include "core/text/fixed_string.h"
#include "ui/fonts/font_desc.h"
#include "ui/locale/wstr.h"
#include "ui/objects/ui_handle.h"

namespace vk2 {

class ScriptDict;
class Wnd;

using UiResourceHandle = int32_t;
constexpr UiResourceHandle kUiResourceNone = -1;

// left, top, width, height in virtual units.
struct UiRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

enum WndLayerType : int32_t {
    kLayerPlain = -1,
    kLayerTexture = 1,
    kLayerMask = 2,
    kLayerFrame = 4,
    kLayerText = 8,
    kLayerVertexStream = 16,
    kLayerPacket = 32,
    kLayerEffect = 64,
};

enum WndLayerStyle : uint32_t {
    kLayerResizable = 0x1,
    kLayerCentered = 0x2,
    kLayerFixLeft = 0x4,
    kLayerFixTop = 0x8,
    kLayerFixRight = 0x10,
    kLayerFixBottom = 0x20,
    kLayerOwnerDraw = 0x40,  // the window's script draws it (F_DrawLayer)
};

// The names of the layer types ("DUMMY", "TEXTURE", "MASK", "FRAME",
// "TEXT", "VERTEX_STREAM"; 32 and 64 have none) and of the layer styles
// ("WLS_RESIZABLE" ... "WLS_OWNERDRAW"). Null or 0 when unknown.
const char* LayerTypeName(int32_t type);
int32_t LayerTypeByName(const char* name, int32_t fallback);
const char* LayerStyleName(uint32_t flag);
uint32_t LayerStyleByName(const char* name);
// Blank-, tab-, CR- or LF-separated names of a flag table ORed together;
// false (with what was read) when a word names no flag.
bool ParseFlagWords(const char* text, uint32_t (*byName)(const char*), uint32_t& out);

// True when the layer's type is one of the typed bits of mask (1 .. 64); the
// plain layer has none. A mask of -1 wants any layer, plain ones included.
bool LayerHasWantedType(const class WndLayer* layer, int32_t mask);

class WndLayer : public vk2Unk {
public:
    // "WndLayer": parent vk2Unk; its script methods come with the widgets.
    static ClassInfo s_classInfo;

    WndLayer() { SetClassInfo(&s_classInfo); }
    ~WndLayer() override = default;

    virtual void SetRect(const UiRect& r) { rect = r; }
    virtual void SetColor(uint32_t c) { colour = c; }
    // The layer's screen rectangle and the part of it that may be drawn.
    virtual void Draw(const UiRect& screen, const UiRect& visible) {
        (void)screen;
        (void)visible;
    }
    // Reads the keys every layer has: false for an entry whose integer
    // "layerType" is another type; "rect" (pixels of the reference size of
    // the screen, or of 1280 x 960 for a stretched entry without an aspect
    // table) or "rectAbs" (virtual units), first from the entry's aspect
    // table "asp_<ratio>", "color", "visible", "layerStyle", "blendMode".
    virtual bool Load(const ScriptDict& entry, bool stretch);
    // Rect, colour, visible, layer style and blend mode; false for none or a
    // layer of another type.
    virtual bool CopyFrom(const WndLayer* source);
    virtual void OnResetDevice() {}
    virtual void ReleaseResources() {}
    // Text layers lay their text out again; the others refresh themselves.
    virtual void ReacquireResources() {}
    // Re-fits the layer to a new window size by its layer style.
    virtual void Layout(float newWidth, float newHeight, float oldWidth, float oldHeight);

    int32_t Type() const { return type; }

    UiRect rect;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t type = kLayerPlain;
    bool visible = true;
    uint32_t layerStyle = 0;
    int32_t blendMode = 2;
    UiHandle owner = kUiHandleNone;
};

class TextureLayer : public WndLayer {
public:
    TextureLayer() { type = kLayerTexture; }

    virtual bool SetTextureByName(const char* name) = 0;
    virtual bool SetTextureHandle(UiResourceHandle handle) = 0;
    virtual void SetDefaultTextureCoordinates() = 0;
    // Whether u0 .. v1 are what SetDefaultTextureCoordinates would give.
    virtual bool HasDefaultTextureCoordinates() const = 0;

    FixedString<59> textureName;
    UiResourceHandle texture = kUiResourceNone;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

class MaskLayer : public TextureLayer {
public:
    MaskLayer() { type = kLayerMask; }

    virtual bool SetMaskTextureByName(const char* name) = 0;
    virtual bool SetMaskTextureHandle(UiResourceHandle handle) = 0;

    UiResourceHandle maskTexture = kUiResourceNone;
    FixedString<59> maskTextureName;
    UiRect maskRect;
};

class FrameLayer : public WndLayer {
public:
    FrameLayer() { type = kLayerFrame; }

    virtual bool SetFrameByName(const char* name) = 0;

    FixedString<59> frameName;
    UiResourceHandle frame = kUiResourceNone;
};

// A font as a text layer names it.
struct UiFontStyle {
    int32_t handle = -1;
    FixedString<59> patternName;
    FontDesc desc;
    bool scaledForResolution = true;
    float height = -1.0f;
};

class TextLayer : public WndLayer {
public:
    static constexpr int32_t kDefaultSpacing = -666;

    TextLayer() { type = kLayerText; }

    // Draws a text (the one of the normal appearance's layer of the slot).
    virtual void DrawText(const UiRect& screen, const UiRect& visible, const char16_t* text) = 0;
    // A copy of the formatting; the text too when belongsToNormal is set.
    virtual bool CopyFromText(const TextLayer* source, bool belongsToNormal) = 0;
    // Own text (null: empty); drops the STRING handle and asks for a layout.
    virtual void SetText(const char16_t* text) = 0;
    // Empties the own text, keeps and references the handle, asks for a layout.
    virtual void SetTextHandle(UiResourceHandle handle) = 0;
    virtual void SetFont(int32_t fontHandle) = 0;
    // The layer's text object, refilled from the STRING resource first when
    // a handle is set.
    virtual WStr* GetTextObject() = 0;

    uint32_t formatFlags = 0x11;
    UiFontStyle font;
    bool dirty = true;
    int32_t charSpacing = kDefaultSpacing;
    int32_t wordSpacing = kDefaultSpacing;
    int32_t lineSpacing = kDefaultSpacing;
    UiResourceHandle stringHandle = kUiResourceNone;
    WStr text;
};

class VertexStreamLayer : public WndLayer {
public:
    VertexStreamLayer() { type = kLayerVertexStream; }
    virtual vk2Unk* GetVertexStream() = 0;
    // The stream follows the window to a new screen position.
    virtual void UpdatePosition(float x, float y) = 0;
};

class PacketLayer : public WndLayer {
public:
    PacketLayer() { type = kLayerPacket; }
    virtual vk2Unk* GetPacketDrawing() = 0;
};

class EffectLayer : public WndLayer {
public:
    EffectLayer() { type = kLayerEffect; }
    virtual vk2Unk* GetEffectsPool() = 0;
    // Starts the effects after loading; false on failure.
    virtual bool Start() = 0;
    virtual void UpdateEffects(float dt) = 0;
    // Every effect of the pool to (x, y), its sprites refreshed.
    virtual void MoveEffectsTo(float x, float y) = 0;

    bool updatable = true;
    bool main = false;
};

// Builds a layer of one type with its defaults; null when that fails.
using WndLayerFactory = WndLayer* (*)();
// The factory of a type (-1 and the typed values above); false for another
// value. Null takes a factory back. Type -1 starts with the plain layer.
bool SetWndLayerFactory(int32_t type, WndLayerFactory factory);
WndLayerFactory GetWndLayerFactory(int32_t type);

// A new layer of the type, or null (no factory, unknown type, failed copy).
// An owner window gives the layer its handle when the layer has none; a
// prototype is copied (a text layer through CopyFromText with copyText).
WndLayer* CreateWndLayer(int32_t type, const WndLayer* prototype, Wnd* owner, bool copyText);

}  // namespace vk2
