// The window's layers per appearance: inheritance and copy on first change,
// the setters and getters, text, resize, and the drawing of the subtree.
#include <cmath>
#include <cstring>

#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// As a bit mask, -1 has every bit set, so it lets through any layer type.
constexpr int32_t kAnyType = -1;
// Mask layers are accepted by the texture setters and getters, which then treat them as
// TextureLayer through AsTexture.
constexpr int32_t kTextureTypes = kLayerTexture | kLayerMask;

// Absorbs rounding in rectangles: 100.0 and 100.0005 count as equal, 100.0 and 100.01 do not.
bool Near(float a, float b) { return std::fabs(a - b) <= 0.001f; }
bool NearRect(const UiRect& a, const UiRect& b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.w, b.w) && Near(a.h, b.h);
}
// Null and the empty string count as the same text.
bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// These casts check nothing at run time. The caller must have matched the layer's type first,
// which the type masks below take care of.
TextureLayer* AsTexture(WndLayer* l) { return static_cast<TextureLayer*>(l); }
MaskLayer* AsMask(WndLayer* l) { return static_cast<MaskLayer*>(l); }
FrameLayer* AsFrame(WndLayer* l) { return static_cast<FrameLayer*>(l); }
TextLayer* AsText(WndLayer* l) { return static_cast<TextLayer*>(l); }

}  // namespace

// The lists own their layers. They are emptied as well, so that no freed pointer stays behind.
void Wnd::DestroyLayers() {
    for (auto& list : m_layers) {
        for (WndLayer* layer : list) delete layer;
        list.clear();
    }
}

void Wnd::SetStyle(uint32_t bits) {
    // Has to be worked out before m_style is overwritten, as it compares the new bits with the
    // old.
    const bool appearancesNew = (bits & kWndAppearances) && !(m_style & kWndAppearances);
    // Must be set before TakeKeyboardFocus, which reads m_style; under the old style this window
    // could take the focus again instead of an ancestor.
    m_style = bits;
    // A window that may no longer take the focus hands it to an ancestor.
    if ((bits & kWndNoFocus) && g_uiManager && g_uiManager->FocusWnd() == GetUiHandle() &&
        GetUiHandle() != kUiHandleNone)
        TakeKeyboardFocus();
    // The count of lists grows but is not lowered here when the style is removed again; the layers
    // in those lists stay.
    if (appearancesNew && m_listsInUse < 3) m_listsInUse = 3;
    if (!CallScript(kCbUpdateAppearance, nullptr)) UpdateAppearance();
}

// Chooses the appearance in order of rank: grayed wins over focused, and a window without
// kWndAppearances is normal in either state.
void Wnd::UpdateAppearance() {
    if (!(m_style & kWndAppearances))
        m_appearance = WA_NORMAL;
    else if (m_style & kWndGrayed)
        m_appearance = WA_GRAYED;
    else if (g_uiManager && g_uiManager->FocusWnd() == GetUiHandle() && GetUiHandle() != kUiHandleNone)
        m_appearance = WA_FOCUSED;
    else
        m_appearance = WA_NORMAL;
}

// Turns a layer argument into a slot index. -1 picks the first layer of a wanted type in the
// normal list, so one slot number serves every appearance. An explicit index is checked for range
// alone; its type is left to the caller.
int32_t Wnd::ResolveSetterIndex(int32_t layer, int32_t appearance, int32_t typeMask) const {
    (void)appearance;
    const auto& normal = m_layers[WA_NORMAL];
    if (layer == -1) {
        for (size_t i = 0; i < normal.size(); ++i)
            if (normal[i] && LayerHasWantedType(normal[i], typeMask)) return static_cast<int32_t>(i);
        return -1;
    }
    return (layer >= 0 && layer < GetNumLayers()) ? layer : -1;
}

// Finds the layer that an appearance shows: its own if the slot is filled, otherwise the one of
// the fallback appearance. Getters and drawing go through here, so an inherited layer reads like
// an own one.
WndLayer* Wnd::ResolveRead(int32_t layer, int32_t appearance, int32_t typeMask) const {
    if (appearance < 0 || appearance >= GetNumAppearances() || appearance >= m_listsInUse) return nullptr;
    const int32_t i = ResolveSetterIndex(layer, appearance, typeMask);
    if (i < 0) return nullptr;
    int32_t a = appearance;
    // The guard limits the steps to the number of lists, in case the fallbacks lead round in a
    // circle.
    for (int guard = 0; a >= 0 && a < kMaxAppearanceLists && guard < kMaxAppearanceLists; ++guard) {
        const auto& list = m_layers[a];
        // The first filled slot decides. If its type is not wanted, the result is null and no
        // further appearance is tried.
        if (size_t(i) < list.size() && list[size_t(i)])
            return LayerHasWantedType(list[size_t(i)], typeMask) ? list[size_t(i)] : nullptr;
        if (!(m_style & kWndAppearances)) return nullptr;
        a = GetFallbackAppearance(a);
    }
    return nullptr;
}

WndLayer* Wnd::FindLayerForRead(int32_t layer, int32_t appearance, int32_t typeMask) const {
    return ResolveRead(layer, appearance, typeMask);
}

// Unlike ResolveRead, this looks in the list of the given appearance alone, without falling back.
WndLayer* Wnd::GetLayer(int32_t layer, int32_t appearance, int32_t typeMask) const {
    if (appearance < 0 || appearance >= GetNumAppearances() || appearance >= m_listsInUse) return nullptr;
    const int32_t i = ResolveSetterIndex(layer, appearance, typeMask);
    if (i < 0) return nullptr;
    const auto& list = m_layers[appearance];
    if (size_t(i) >= list.size()) return nullptr;
    WndLayer* l = list[size_t(i)];
    return LayerHasWantedType(l, typeMask) ? l : nullptr;
}

// The common path of the setters, with copy on first change. Setting a colour on focused slot 2
// while that slot is empty copies the layer it falls back to into the focused list and colours the
// copy; the source keeps its colour. apply writes the value, and equal tells whether a layer
// already has it.
template <typename Apply, typename Equal>
bool Wnd::SetOnLayer(int32_t layer, int32_t appearance, int32_t typeMask, Apply apply, Equal equal) {
    if (appearance < 0 || appearance >= GetNumAppearances() || appearance >= m_listsInUse) return false;
    const int32_t i = ResolveSetterIndex(layer, appearance, typeMask);
    if (i < 0) return false;
    auto& own = m_layers[appearance];
    // An own layer is written directly, without asking equal, and the result is true even when the
    // value does not change.
    if (size_t(i) < own.size() && own[size_t(i)] && LayerHasWantedType(own[size_t(i)], typeMask)) {
        apply(own[size_t(i)]);
        return true;
    }
    // Without appearances there is no layer to inherit from, so an empty slot means failure.
    if (!(m_style & kWndAppearances)) return false;
    WndLayer* source = nullptr;
    int32_t a = appearance;
    for (int guard = 0; a >= 0 && a < kMaxAppearanceLists && guard < kMaxAppearanceLists; ++guard) {
        const auto& list = m_layers[a];
        if (size_t(i) < list.size() && list[size_t(i)]) {
            source = list[size_t(i)];
            break;
        }
        a = GetFallbackAppearance(a);
    }
    // If the inherited layer already shows the value, no copy is made and the slot goes on
    // following its source. The result is then false, so false does not always mean that the layer
    // is missing.
    if (!source || !LayerHasWantedType(source, typeMask) || equal(source)) return false;
    // A list that has been empty so far gets its full length here, with null in the slots that
    // still inherit.
    if (own.size() < size_t(GetNumLayers())) own.resize(size_t(GetNumLayers()), nullptr);
    WndLayer* copy = CreateWndLayer(source->type, source, this, appearance == WA_NORMAL);
    if (!copy) return false;
    delete own[size_t(i)];
    own[size_t(i)] = copy;
    apply(copy);
    return true;
}

// Takes ownership of layer in every case: it is stored, or deleted when the place is not valid.
// The caller must not use the pointer after false.
bool Wnd::PlaceLayer(WndLayer* layer, int32_t index, int32_t appearance) {
    if (!layer) return false;
    if (index < 0 || appearance < 0 || appearance >= m_listsInUse ||
        (appearance != WA_NORMAL && index >= GetNumLayers())) {
        delete layer;
        return false;
    }
    if (layer->owner == kUiHandleNone) layer->owner = GetUiHandle();
    auto& list = m_layers[appearance];
    if (appearance == WA_NORMAL) {
        // Only the normal list may grow by index: index 5 in a list of 3 gives 6 slots, with 3 and
        // 4 null. Other appearances must stay below GetNumLayers().
        if (list.size() <= size_t(index)) {
            list.resize(size_t(index) + 1, nullptr);
            // The other lists in use keep the normal list's length.
            for (int32_t a = 1; a < m_listsInUse; ++a)
                if (!m_layers[a].empty()) m_layers[a].resize(list.size(), nullptr);
        }
    } else if (list.size() < size_t(GetNumLayers())) {
        list.resize(size_t(GetNumLayers()), nullptr);
    }
    // A layer already in the slot is replaced and freed.
    delete list[size_t(index)];
    list[size_t(index)] = layer;
    return true;
}

WndLayer* Wnd::CreateLayer(int32_t type, int32_t index, int32_t appearance) {
    WndLayer* layer = CreateWndLayer(type, nullptr, this, false);
    // PlaceLayer has already deleted the layer when it returns false, so nothing is left to free
    // here.
    if (!layer || !PlaceLayer(layer, index, appearance)) return nullptr;
    return layer;
}

// Expects m_rect to hold the new size already and takes the former one as arguments. Callers that
// pass the current size as the old one lay out without a resize.
void Wnd::LayoutLayers(float oldWidth, float oldHeight) {
    for (int32_t a = 0; a < m_listsInUse; ++a)
        for (WndLayer* layer : m_layers[a])
            if (layer) layer->Layout(m_rect.w, m_rect.h, oldWidth, oldHeight);
}

void Wnd::ValidateMainEffectPos() {
    // Effects draw in screen units: a nested window's effects take its
    // screen position, not its place in the parent.
    const UiPoint p = AbsolutePosition();
    // Effects are moved in the normal list alone, and there just those marked main.
    for (WndLayer* layer : m_layers[WA_NORMAL])
        if (layer && layer->type == kLayerEffect && static_cast<EffectLayer*>(layer)->main)
            static_cast<EffectLayer*>(layer)->MoveEffectsTo(p.x, p.y);
}

// ---------------------------------------------------------------------------
// Setters

bool Wnd::SetColor(uint32_t c, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kAnyType, [&](WndLayer* l) { l->SetColor(c); },
                      [&](WndLayer* l) { return l->colour == c; });
}

bool Wnd::SetLayerRect(const UiRect& r, int32_t layer, int32_t app) {
    return SetOnLayer(
        layer, app, kAnyType,
        [&](WndLayer* l) {
            // The rectangle is set before Layout runs, with equal old and new sizes, as the window
            // itself keeps its size.
            l->SetRect(r);
            l->Layout(m_rect.w, m_rect.h, m_rect.w, m_rect.h);
        },
        [&](WndLayer* l) { return NearRect(l->rect, r); });
}

bool Wnd::SetLayerVisible(bool v, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kAnyType, [&](WndLayer* l) { l->visible = v; },
                      [&](WndLayer* l) { return l->visible == v; });
}

bool Wnd::SetFrame(const char* name, int32_t layer, int32_t app) {
    // A null name and an empty one compare as equal, so neither makes a copy of a layer that has
    // no frame name.
    return SetOnLayer(layer, app, kLayerFrame, [&](WndLayer* l) { AsFrame(l)->SetFrameByName(name); },
                      [&](WndLayer* l) { return SameText(AsFrame(l)->frameName.CStr(), name); });
}

bool Wnd::SetTexture(const char* name, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->SetTextureByName(name); },
                      [&](WndLayer* l) { return SameText(AsTexture(l)->textureName.CStr(), name); });
}

bool Wnd::SetTextureHandle(UiResourceHandle h, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->SetTextureHandle(h); },
                      [&](WndLayer* l) { return AsTexture(l)->texture == h; });
}

bool Wnd::SetTextureU0(float v, int32_t layer, int32_t app) {
    // Texture coordinates are compared exactly, unlike rectangles, so even a tiny difference gives
    // the appearance its own layer.
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->u0 = v; },
                      [&](WndLayer* l) { return AsTexture(l)->u0 == v; });
}
bool Wnd::SetTextureV0(float v, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->v0 = v; },
                      [&](WndLayer* l) { return AsTexture(l)->v0 == v; });
}
bool Wnd::SetTextureU1(float v, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->u1 = v; },
                      [&](WndLayer* l) { return AsTexture(l)->u1 == v; });
}
bool Wnd::SetTextureV1(float v, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->v1 = v; },
                      [&](WndLayer* l) { return AsTexture(l)->v1 == v; });
}

bool Wnd::SetTextureCoordinates(float u0, float v0, float u1, float v1, int32_t layer, int32_t app) {
    // Writes and compares the four values together, so an inherited layer is copied if at least
    // one of them differs.
    return SetOnLayer(
        layer, app, kTextureTypes,
        [&](WndLayer* l) {
            TextureLayer* t = AsTexture(l);
            t->u0 = u0, t->v0 = v0, t->u1 = u1, t->v1 = v1;
        },
        [&](WndLayer* l) {
            const TextureLayer* t = AsTexture(l);
            return t->u0 == u0 && t->v0 == v0 && t->u1 == u1 && t->v1 == v1;
        });
}

bool Wnd::SetDefaultTextureCoordinates(int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kTextureTypes, [&](WndLayer* l) { AsTexture(l)->SetDefaultTextureCoordinates(); },
                      [&](WndLayer* l) { return AsTexture(l)->HasDefaultTextureCoordinates(); });
}

bool Wnd::SetMaskRectQuat(const UiRect& r, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kLayerMask, [&](WndLayer* l) { AsMask(l)->maskRect = r; },
                      [&](WndLayer* l) { return NearRect(AsMask(l)->maskRect, r); });
}

bool Wnd::SetMaskTexture(const char* name, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kLayerMask, [&](WndLayer* l) { AsMask(l)->SetMaskTextureByName(name); },
                      [&](WndLayer* l) { return SameText(AsMask(l)->maskTextureName.CStr(), name); });
}

bool Wnd::SetMaskTextureHandle(UiResourceHandle h, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kLayerMask, [&](WndLayer* l) { AsMask(l)->SetMaskTextureHandle(h); },
                      [&](WndLayer* l) { return AsMask(l)->maskTexture == h; });
}

bool Wnd::SetFont(int32_t font, int32_t layer, int32_t app) {
    // SetFont compares the handle stored in the layer's font, and the layer's own method makes the
    // change; the setters for flags and spacing below write the field directly and set dirty
    // themselves.
    return SetOnLayer(layer, app, kLayerText, [&](WndLayer* l) { AsText(l)->SetFont(font); },
                      [&](WndLayer* l) { return AsText(l)->font.handle == font; });
}

// dirty marks the text layer as changed; the three spacing setters below follow the same pattern.
bool Wnd::SetTextFormatFlags(uint32_t flags, int32_t layer, int32_t app) {
    return SetOnLayer(
        layer, app, kLayerText,
        [&](WndLayer* l) {
            AsText(l)->formatFlags = flags;
            AsText(l)->dirty = true;
        },
        [&](WndLayer* l) { return AsText(l)->formatFlags == flags; });
}

bool Wnd::SetTextCharSpacing(int32_t s, int32_t layer, int32_t app) {
    return SetOnLayer(
        layer, app, kLayerText,
        [&](WndLayer* l) {
            AsText(l)->charSpacing = s;
            AsText(l)->dirty = true;
        },
        [&](WndLayer* l) { return AsText(l)->charSpacing == s; });
}
bool Wnd::SetTextWordSpacing(int32_t s, int32_t layer, int32_t app) {
    return SetOnLayer(
        layer, app, kLayerText,
        [&](WndLayer* l) {
            AsText(l)->wordSpacing = s;
            AsText(l)->dirty = true;
        },
        [&](WndLayer* l) { return AsText(l)->wordSpacing == s; });
}
bool Wnd::SetTextLineSpacing(int32_t s, int32_t layer, int32_t app) {
    return SetOnLayer(
        layer, app, kLayerText,
        [&](WndLayer* l) {
            AsText(l)->lineSpacing = s;
            AsText(l)->dirty = true;
        },
        [&](WndLayer* l) { return AsText(l)->lineSpacing == s; });
}

bool Wnd::SetBlendMode(int32_t mode, int32_t layer, int32_t app) {
    return SetOnLayer(layer, app, kAnyType, [&](WndLayer* l) { l->blendMode = mode; },
                      [&](WndLayer* l) { return l->blendMode == mode; });
}

// ---------------------------------------------------------------------------
// Text: the normal appearance's text layer holds the text of its slot.

namespace {

// Finds the slot whose normal layer holds the text. -1 takes the first text layer, while an
// explicit index must itself name a text layer; otherwise the result is -1.
int32_t NormalTextIndex(const std::vector<WndLayer*>& normal, int32_t layer) {
    if (layer == -1) {
        for (size_t i = 0; i < normal.size(); ++i)
            if (normal[i] && normal[i]->type == kLayerText) return static_cast<int32_t>(i);
        return -1;
    }
    if (layer < 0 || size_t(layer) >= normal.size() || !normal[size_t(layer)] ||
        normal[size_t(layer)]->type != kLayerText)
        return -1;
    return layer;
}

}  // namespace

// Stores the text in the normal layer, whichever appearance is asked for. DrawLayerClipped fetches
// it from there for the other appearances too.
bool Wnd::SetText(const char16_t* text, int32_t layer, int32_t appearance) {
    (void)appearance;
    const int32_t i = NormalTextIndex(m_layers[WA_NORMAL], layer);
    if (i < 0) return false;
    AsText(m_layers[WA_NORMAL][size_t(i)])->SetText(text);
    // Text layers of the other appearances show the same text with their own settings, so they are
    // marked as changed as well.
    for (int32_t a = 1; a < m_listsInUse; ++a) {
        const auto& list = m_layers[a];
        if (size_t(i) < list.size() && list[size_t(i)] && list[size_t(i)]->type == kLayerText)
            AsText(list[size_t(i)])->dirty = true;
    }
    return true;
}

// Works like SetText, but the normal layer receives a string handle instead of the characters.
bool Wnd::SetTextHandle(UiResourceHandle handle, int32_t layer, int32_t appearance) {
    (void)appearance;
    const int32_t i = NormalTextIndex(m_layers[WA_NORMAL], layer);
    if (i < 0) return false;
    AsText(m_layers[WA_NORMAL][size_t(i)])->SetTextHandle(handle);
    for (int32_t a = 1; a < m_listsInUse; ++a) {
        const auto& list = m_layers[a];
        if (size_t(i) < list.size() && list[size_t(i)] && list[size_t(i)]->type == kLayerText)
            AsText(list[size_t(i)])->dirty = true;
    }
    return true;
}

const char16_t* Wnd::GetText(int32_t layer) const {
    const int32_t i = NormalTextIndex(m_layers[WA_NORMAL], layer);
    if (i < 0) return nullptr;
    TextLayer* t = AsText(m_layers[WA_NORMAL][size_t(i)]);
    // A text object, where the layer has one, takes precedence over the text stored in the layer.
    if (WStr* obj = t->GetTextObject()) return obj->GetText();
    return t->text.GetText();
}

UiResourceHandle Wnd::GetTextHandle(int32_t layer) const {
    const int32_t i = NormalTextIndex(m_layers[WA_NORMAL], layer);
    return i < 0 ? kUiResourceNone : AsText(m_layers[WA_NORMAL][size_t(i)])->stringHandle;
}

// Goes through GetLayer and the normal list, so effects of other appearances are not found here.
vk2Unk* Wnd::GetEffectsPool(int32_t layer) const {
    WndLayer* l = GetLayer(layer, WA_NORMAL, kLayerEffect);
    return l ? static_cast<EffectLayer*>(l)->GetEffectsPool() : nullptr;
}

// ---------------------------------------------------------------------------
// Getters

uint32_t Wnd::GetColor(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kAnyType);
    // The getters answer with a fixed default when no layer fits, so a caller cannot tell a
    // missing layer from one that has this value. The default here is opaque white.
    return l ? l->colour : 0xFFFFFFFFu;
}
UiRect Wnd::GetLayerRectQuat(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kAnyType);
    return l ? l->rect : UiRect{};
}
UiRect Wnd::GetMaskRectQuat(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerMask);
    return l ? AsMask(l)->maskRect : UiRect{};
}
bool Wnd::IsLayerVisible(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kAnyType);
    // A missing layer counts as not visible.
    return l && l->visible;
}
int32_t Wnd::GetBlendMode(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kAnyType);
    return l ? l->blendMode : 2;
}
UiResourceHandle Wnd::GetFrame(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerFrame);
    return l ? AsFrame(l)->frame : kUiResourceNone;
}
const char* Wnd::GetFrameName(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerFrame);
    // The pointer refers to the layer's own string, so it must not be kept beyond a change or
    // removal of the layer.
    return l ? AsFrame(l)->frameName.CStr() : nullptr;
}
UiResourceHandle Wnd::GetTexture(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    return l ? AsTexture(l)->texture : kUiResourceNone;
}
const char* Wnd::GetTextureName(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    return l ? AsTexture(l)->textureName.CStr() : nullptr;
}
UiResourceHandle Wnd::GetMaskTexture(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerMask);
    return l ? AsMask(l)->maskTexture : kUiResourceNone;
}
const char* Wnd::GetMaskTextureName(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerMask);
    return l ? AsMask(l)->maskTextureName.CStr() : nullptr;
}
float Wnd::GetTextureU0(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    return l ? AsTexture(l)->u0 : 0.0f;
}
float Wnd::GetTextureV0(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    return l ? AsTexture(l)->v0 : 0.0f;
}
float Wnd::GetTextureU1(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    // Together with 0 for U0 and V0, the default of 1 describes the whole texture.
    return l ? AsTexture(l)->u1 : 1.0f;
}
float Wnd::GetTextureV1(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kTextureTypes);
    return l ? AsTexture(l)->v1 : 1.0f;
}
int32_t Wnd::GetFont(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerText);
    return l ? AsText(l)->font.handle : -1;
}
uint32_t Wnd::GetTextFormatFlags(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerText);
    return l ? AsText(l)->formatFlags : 0u;
}
int32_t Wnd::GetTextCharSpacing(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerText);
    return l ? AsText(l)->charSpacing : TextLayer::kDefaultSpacing;
}
int32_t Wnd::GetTextWordSpacing(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerText);
    return l ? AsText(l)->wordSpacing : TextLayer::kDefaultSpacing;
}
int32_t Wnd::GetTextLineSpacing(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerText);
    return l ? AsText(l)->lineSpacing : TextLayer::kDefaultSpacing;
}
vk2Unk* Wnd::GetVertexStream(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerVertexStream);
    // The cast relies on ResolveRead having matched kLayerVertexStream; GetPacketDrawing does the
    // same with its type.
    return l ? static_cast<VertexStreamLayer*>(l)->GetVertexStream() : nullptr;
}
vk2Unk* Wnd::GetPacketDrawing(int32_t layer, int32_t app) const {
    WndLayer* l = ResolveRead(layer, app, kLayerPacket);
    return l ? static_cast<PacketLayer*>(l)->GetPacketDrawing() : nullptr;
}

// Reads the whole rectangle, possibly an inherited one, changes one value and writes it back. An
// appearance without its own layer thus gets a copy that keeps the other three values. Changing
// the left or top edge moves the layer without resizing it.
bool Wnd::SetLayerLeft(float v, int32_t layer, int32_t app) {
    UiRect r = GetLayerRectQuat(layer, app);
    r.x = v;
    return SetLayerRect(r, layer, app);
}
bool Wnd::SetLayerTop(float v, int32_t layer, int32_t app) {
    UiRect r = GetLayerRectQuat(layer, app);
    r.y = v;
    return SetLayerRect(r, layer, app);
}
bool Wnd::SetLayerWidth(float v, int32_t layer, int32_t app) {
    UiRect r = GetLayerRectQuat(layer, app);
    r.w = v;
    return SetLayerRect(r, layer, app);
}
bool Wnd::SetLayerHeight(float v, int32_t layer, int32_t app) {
    UiRect r = GetLayerRectQuat(layer, app);
    r.h = v;
    return SetLayerRect(r, layer, app);
}

// ---------------------------------------------------------------------------
// Drawing

void Wnd::Draw(const WndDrawContext& context) {
    // Nothing is visible when both clip sizes are 0, which is also what disjoint rectangles yield.
    // A clip with just one size at 0 does not stop the drawing.
    if (context.clipWidth == 0.0f && context.clipHeight == 0.0f) return;
    const int32_t n = GetNumLayers();
    const bool layers = !(m_style & kWndNoLayers);
    // Layers below m_firstOverlayLayer go beneath the children, the rest on top. With 5 layers and
    // the overlay at 3, the order is 0 to 2, the children, then 3 and 4. kWndNoLayers suppresses
    // the window's own layers, but the children are still drawn.
    if (layers) DrawLayers(context, 0, m_firstOverlayLayer == -1 ? n : std::min(m_firstOverlayLayer, n));
    DrawChildren(context);
    if (layers && m_firstOverlayLayer != -1 && m_firstOverlayLayer < n)
        DrawLayers(context, m_firstOverlayLayer, n - m_firstOverlayLayer);
}

void Wnd::DrawLayers(const WndDrawContext& context, int32_t first, int32_t count) {
    for (int32_t i = std::max(first, 0); i < first + count; ++i) {
        // Resolved slot by slot: a focused list that has a layer in slot 2 alone draws that one
        // and takes the other slots from the fallback.
        WndLayer* layer = ResolveRead(i, m_appearance, kAnyType);
        if (!layer || !layer->visible) continue;
        // The script draws such a layer itself. It receives the window's rectangle, the clip
        // rectangle and the layer index, and the built-in drawing is skipped.
        if (layer->layerStyle & kLayerOwnerDraw) {
            CallScript(kCbDrawLayer, nullptr,
                       {context.x, context.y, context.width, context.height, context.clipX, context.clipY,
                        context.clipWidth, context.clipHeight, i});
            continue;
        }
        DrawLayerClipped(context, layer, i);
    }
}

void Wnd::DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) {
    // A layer's rectangle is relative to its window: x 10 in a window at 100 is drawn at 110.
    const UiRect screen{context.x + layer->rect.x, context.y + layer->rect.y, layer->rect.w, layer->rect.h};
    const UiRect clip{context.clipX, context.clipY, context.clipWidth, context.clipHeight};
    const UiRect visible = IntersectUiRects(screen, clip);
    if (visible.w == 0.0f && visible.h == 0.0f) return;
    // The text comes from the normal layer through GetText, while font and format are those of the
    // layer resolved for the current appearance.
    if (layer->type == kLayerText)
        AsText(layer)->DrawText(screen, visible, GetText(index));
    else
        layer->Draw(screen, visible);
}

// Draws the children in sibling order, so that later ones cover earlier ones.
void Wnd::DrawChildren(const WndDrawContext& context) {
    const UiRect clip{context.clipX, context.clipY, context.clipWidth, context.clipHeight};
    for (Wnd* child = m_firstChild; child;) {
        // Taken before the child is drawn, since its script callback may unlink it.
        Wnd* next = child->GetNextSibling();
        const UiRect r = child->GetRect();
        const UiPoint p = child->AbsolutePosition();
        // The child's clip is cut down to the parent's, so it can shrink but not grow on the way
        // down. A child from 90 to 140 in a clip from 0 to 100 gets a clip at 90 of width 10.
        const UiRect childClip = IntersectUiRects(UiRect{p.x, p.y, r.w, r.h}, clip);
        WndDrawContext c;
        // The full rectangle is passed beside the clip, so layers keep their place and size when
        // part of the child is hidden.
        c.x = p.x, c.y = p.y, c.width = r.w, c.height = r.h;
        c.clipX = childClip.x, c.clipY = childClip.y, c.clipWidth = childClip.w, c.clipHeight = childClip.h;
        // A script that handles the draw callback replaces the child's built-in drawing, including
        // that of its own children.
        if (!child->CallScript(kCbDraw, nullptr,
                               {c.x, c.y, c.width, c.height, c.clipX, c.clipY, c.clipWidth, c.clipHeight}))
            child->Draw(c);
        child = next;
    }
}

// Draws one layer of the current appearance without testing kLayerOwnerDraw, so a call from a
// script's layer callback does not lead back into that callback.
void Wnd::DrawLayer(const WndDrawContext& context, int32_t index) {
    WndLayer* layer = ResolveRead(index, m_appearance, kAnyType);
    if (layer && layer->visible) DrawLayerClipped(context, layer, index);
}

}  // namespace vk2
