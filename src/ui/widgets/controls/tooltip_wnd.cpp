/*
 * Sizes and places a tooltip around its text. Show does the whole job on each call: it sets the
 * text, measures it within the maximum size, adds the edges, limits the size, moves the window
 * below the cursor image and onto the screen, and fits the text layer inside. The property methods
 * only store the layer number, edges and size limits, so a change takes effect at the next Show.
 */
#include "ui/widgets/controls/tooltip_wnd.h"

#include "ui/fonts/font_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/services/ui_widget_services.h"
#include "ui/widgets/controls/control_properties.h"

namespace vk2 {

namespace {

enum TooltipPropertyId : int32_t {
    kPropTextLayer = 95,
    kPropTextEdges = 96,
    kPropMinSize = 97,
    kPropMaxSize = 98,
};

const UiPropertyRecord kTooltipProperties[] = {
    {kPropTextLayer, "textLayer", 1},
    {kPropTextEdges, "textEdges", 1},
    {kPropMinSize, "minSize", 1},
    {kPropMaxSize, "maxSize", 1},
};

// Without a manager or a current cursor the height is 0, and the tooltip starts at the given point
// itself.
float CursorHeight() {
    if (!g_uiManager) return 0.0f;
    const Cursor* cursor = g_uiManager->GetCursorByHandle(g_uiManager->CurrentCursor());
    return cursor ? cursor->GetHeight() : 0.0f;
}

UiObj* NewTooltip() { return new UiTooltipWnd(); }

}  // namespace

// A maximum size has to be set beforehand: at its initial 0 by 0 the window is limited to no size
// at all.
void UiTooltipWnd::Show(const char16_t* text, float x, float y) {
    if (textLayer == -1) return;
    SetText(text ? text : u"", textLayer, 0);
    const float l = textEdges[0], t = textEdges[1], r = textEdges[2], b = textEdges[3];
    // The text may use what the edges leave of the maximum size: 300 by 200 with edges 8, 4, 8, 4
    // leaves 284 by 192.
    const TextRect area{0, 0, maxSize[0] - (r + l), maxSize[1] - (t + b)};
    TextRect measured;
    if (FontManager* fm = GetFontManager())
        fm->MeasureText(text ? text : u"", GetFont(textLayer, 0), area, GetTextFormatFlags(textLayer, 0), &area,
                        kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &measured);
    float w = r + measured.w + l;
    // The maximum is tested first and so prevails over a larger minimum. A text 100 wide with
    // edges of 8 needs 116, which a minimum of 150 raises to 150.
    w = w > maxSize[0] ? maxSize[0] : w < minSize[0] ? minSize[0] : w;
    float h = t + measured.h + b;
    h = h > maxSize[1] ? maxSize[1] : h < minSize[1] ? minSize[1] : h;
    // The cursor height is added before the screen limit, so the final position stays on the
    // screen: with y 750, cursor height 32 and window height 40, 782 becomes 728.
    y += CursorHeight();
    x = x > 1024.0f - w ? 1024.0f - w : x < 0.0f ? 0.0f : x;
    y = y > 768.0f - h ? 768.0f - h : y < 0.0f ? 0.0f : y;
    SetRect(UiRect{x, y, w, h});
    // The layer rectangle is relative to the window and uses the limited size, so a window 150
    // wide with edges of 8 gives the text 134.
    SetLayerRect(UiRect{l, t, w - r - l, h - b - t}, textLayer, 0);
}

const UiPropertyRecord* UiTooltipWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = controls::FindIn(kTooltipProperties, name)) return r;
    return Wnd::FindProperty(name);
}

const UiPropertyRecord* UiTooltipWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = controls::FindIn(kTooltipProperties, id)) return r;
    return Wnd::FindPropertyById(id);
}

void UiTooltipWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    controls::PushIds(kTooltipProperties, ids);
}

void UiTooltipWnd::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    controls::PushNames(kTooltipProperties, names);
}

bool UiTooltipWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextLayer: out.SetInt(textLayer); return true;
        case kPropTextEdges: out.SetVector4(textEdges[0], textEdges[1], textEdges[2], textEdges[3]); return true;
        case kPropMinSize: out.SetVector2(minSize[0], minSize[1]); return true;
        case kPropMaxSize: out.SetVector2(maxSize[0], maxSize[1]); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool UiTooltipWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropTextLayer: out.SetInt(-1); return true;
        case kPropTextEdges: out.SetVector4(0, 0, 0, 0); return true;
        case kPropMinSize:
        case kPropMaxSize: out.SetVector2(0, 0); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

bool UiTooltipWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    // Sizes and edges are converted from the reference resolution to the 1024 by 768 screen that
    // Show works in. At 1280 by 960 a maximum of 300 by 200 is stored as 240 by 160.
    const float sx = reference.width > 0 ? 1024.0f / reference.width : 1.0f;
    const float sy = reference.height > 0 ? 768.0f / reference.height : 1.0f;
    switch (id) {
        case kPropTextLayer: textLayer = value.AsInt(); return true;
        case kPropTextEdges: {
            const auto v = value.AsVector4();
            textEdges[0] = v[0] * sx, textEdges[1] = v[1] * sy, textEdges[2] = v[2] * sx, textEdges[3] = v[3] * sy;
            return true;
        }
        case kPropMinSize:
        case kPropMaxSize: {
            const auto v = value.AsVector2();
            float* size = id == kPropMinSize ? minSize : maxSize;
            size[0] = v[0] * sx, size[1] = v[1] * sy;
            return true;
        }
        default: return Wnd::SetProperty(id, value, reference);
    }
}

void InstallTooltipClass() { DefaultUiClassRegistry::SetFactory("TooltipWnd", NewTooltip); }

}  // namespace vk2
