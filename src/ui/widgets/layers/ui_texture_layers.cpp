// The texture, mask and frame layers.
#include <cmath>
#include <string>

#include "core/console/cvar_table.h"
#include "core/math/quat.h"
#include "script/script_dict.h"
#include "script/script_types.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/layers/ui_layers.h"
#include "ui/widgets/layers/ui_layer_support.h"
#include "ui/window/wnd.h"

namespace vk2 {

// --- Shared handle keeping. ------------------------------------------------------------

void ReleaseLayerHandle(UiResourceHandle& handle) {
    // The handle ends as none even without a manager, so a second call has nothing left to
    // release.
    if (handle != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(handle);
    handle = kUiResourceNone;
}

// Callers store the result without referencing it again and later release it, so the handle found
// by name is treated as already carrying a reference.
UiResourceHandle FindLayerResource(const char* name, uint32_t typeFlag) {
    if (!name || !*name || !g_uiManager) return kUiResourceNone;
    return g_uiManager->GetResourceHandleByName(name, int32_t(typeFlag));
}

// The name is stored even when nothing is found, which lets a later ReacquireResources try again.
// The lookup uses the stored copy, so this attempt and later ones search for the same characters.
void SetNamedHandle(UiResourceHandle& handle, FixedString<59>& stored, const char* name, uint32_t typeFlag) {
    ReleaseLayerHandle(handle);
    stored = name ? name : "";
    handle = FindLayerResource(stored.CStr(), typeFlag);
}

void SetHandleDirect(UiResourceHandle& handle, FixedString<59>& stored, UiResourceHandle h) {
    // Setting the handle already held must not release it, as that could drop the last reference
    // before a new one is taken.
    if (h == handle) return;
    ReleaseLayerHandle(handle);
    IUiResource* r = g_uiManager ? g_uiManager->GetResourceByHandle(h) : nullptr;
    // The name is taken from the resource itself, so that ReacquireResources can find it again by
    // name. An unknown handle, or one that cannot be referenced, clears both handle and name.
    if (r && g_uiManager->ReferenceResourceHandle(h)) {
        handle = h;
        stored = r->GetName();
    } else {
        stored.Clear();
    }
}

// The name is copied even when the source holds no handle, so a copy of a layer whose resources
// are released can still reacquire them by name.
void CopyHandle(UiResourceHandle& handle, FixedString<59>& stored, UiResourceHandle from, const char* name) {
    ReleaseLayerHandle(handle);
    stored = name;
    if (from != kUiResourceNone && g_uiManager && g_uiManager->ReferenceResourceHandle(from)) handle = from;
}

// Looks for the rectangle in four places, the table for the current aspect ratio before the entry
// itself, and in each the converted key before the absolute one. If none holds a quaternion the
// result is false and out keeps its old value, so callers can set a default beforehand.
bool ReadEntryRect(const ScriptDict& entry, const char* key, const char* absKey, UiRect& out) {
    const float sw = cvars::r_width.GetFloat(), sh = cvars::r_height.GetFloat();
    // The ratio is height over width: 1024 by 768 gives 0.75, which is also the fallback when the
    // width is 0 and cannot be divided by.
    const AspectReference ref = GetNearestAspectRatio(sw != 0.0f ? sh / sw : 0.75f);
    ScriptDict aspect;
    const std::string aspectKey = std::string("asp_") + GetAspectRatioName(sw, sh);
    const bool hasAspect = entry.GetDict(aspect, aspectKey.c_str());
    auto read = [&](const ScriptDict& t, const char* k, bool convert) {
        Quat q;
        if (t.GetFieldType(k) != kScriptQuat || !t.GetQuat(k, q)) return false;
        // The quaternion is just a carrier of four numbers here: z is the width and w the height.
        const UiRect r{q.x, q.y, q.z, q.w};
        out = convert ? ScaleRectToVirtual(float(ref.width), float(ref.height), r) : r;
        return true;
    };
    // Evaluation stops at the first read that succeeds, so the order of the terms is the order of
    // precedence.
    return (hasAspect && (read(aspect, key, true) || read(aspect, absKey, false))) || read(entry, key, true) ||
           read(entry, absKey, false);
}

// --- Texture coordinates. ---------------------------------------------------------------

namespace {

// The texture is stretched once over the layer, except on an axis where it wraps: there it repeats
// at its own size, so a layer 256 wide with a texture 64 wide gets u1 = 4. The values follow the
// texture and rect at the time of the call; SetTextureByName does not work them out again.
void DefaultCoordinates(TextureLayer& l) {
    l.u0 = l.v0 = 0.0f;
    l.u1 = l.v1 = 1.0f;
    UiTextureArea a;
    if (!GetUiTextureArea(l.texture, a)) return;
    float w, h;
    UiTextureSize(a.texture, w, h);
    if (UiTextureWrapsU(a.texture)) l.u1 = l.rect.w / w;
    if (UiTextureWrapsV(a.texture)) l.v1 = l.rect.h / h;
}

// Repeats the sums of DefaultCoordinates for the present rect and texture. On a wrapping axis,
// coordinates that were default stop being so once the layer's size changes.
bool IsDefault(const TextureLayer& l) {
    float u1 = 1.0f, v1 = 1.0f;
    UiTextureArea a;
    if (GetUiTextureArea(l.texture, a)) {
        float w, h;
        UiTextureSize(a.texture, w, h);
        if (UiTextureWrapsU(a.texture)) u1 = l.rect.w / w;
        if (UiTextureWrapsV(a.texture)) v1 = l.rect.h / h;
    }
    // Exact comparison works because DefaultCoordinates gets its values by the same divisions.
    return l.u0 == 0.0f && l.v0 == 0.0f && l.u1 == u1 && l.v1 == v1;
}

// Reads "tcs" / "tcs0"; false for an entry that is not four numbers.
bool ReadCoordinates(TextureLayer& l, const ScriptDict& entry) {
    const float sw = cvars::r_width.GetFloat(), sh = cvars::r_height.GetFloat();
    ScriptDict aspect;
    const std::string aspectKey = std::string("asp_") + GetAspectRatioName(sw, sh);
    const bool hasAspect = entry.GetDict(aspect, aspectKey.c_str());
    const ScriptDict* from = nullptr;
    const char* key = nullptr;
    // The table for the aspect ratio comes first, so its coordinates override those of the entry.
    const ScriptDict* tables[2] = {hasAspect ? &aspect : nullptr, &entry};
    for (const ScriptDict* t : tables) {
        if (!t) continue;
        // The first key found wins, "tcs" before "tcs0". If its value is malformed the search does
        // not move on to another key; the function returns false.
        for (const char* k : {"tcs", "tcs0"})
            if (!from && t->GetFieldType(k) != kScriptNil) from = t, key = k;
    }
    if (!from) {
        DefaultCoordinates(l);
        return true;
    }
    ScriptDict list;
    // The numbers are gathered in a local array, so an entry that fails halfway leaves the layer's
    // coordinates as they were.
    float v[4];
    if (!from->GetDict(list, key) || list.GetLength() != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (list.GetTypeAt(i) != kScriptNumber || !list.GetFloatAt(i, v[i])) return false;
    // Index 3 is the terminator in "tcs" and '0' in "tcs0". Only "tcs" is in pixels and gets
    // divided; "tcs0" is used as it stands.
    if (key[3] == '\0') {
        // Pixels of the resource's own area; an axis of no size stays as given.
        UiTextureArea a;
        if (GetUiTextureArea(l.texture, a)) {
            float w, h;
            UiTextureSize(a.texture, w, h);
            // An area from u 0.25 to 0.5 of a texture 256 wide is 64 pixels across, so a "tcs"
            // value of 16 becomes 0.25. The absolute value keeps the size positive for a mirrored
            // area.
            const float pw = std::fabs(a.u1 - a.u0) * w, ph = std::fabs(a.v1 - a.v0) * h;
            if (pw != 0.0f) v[0] /= pw, v[2] /= pw;
            if (ph != 0.0f) v[1] /= ph, v[3] /= ph;
        }
    }
    l.u0 = v[0], l.v0 = v[1], l.u1 = v[2], l.v1 = v[3];
    return true;
}

// The texture must be set before the coordinates are read, because both the pixel conversion and
// the defaults ask for its size. A texture that is not found does not fail the load; malformed
// coordinates do.
bool LoadTexturePart(TextureLayer& l, const ScriptDict& entry) {
    const char* name = nullptr;
    if (entry.GetFieldType("texture") == kScriptString && entry.GetString("texture", name)) l.SetTextureByName(name);
    return ReadCoordinates(l, entry);
}

// Mode 2 needs no push. The two tests must stay alike, or the drawer's blend stack would go out of
// balance.
void DrawTextureQuad(TextureLayer& l, const UiRect& screen, const UiRect& visible) {
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    if (!d) return;
    if (l.blendMode != 2) d->PushBlend(l.blendMode);
    d->DrawClippedRect(screen, visible, l.texture, l.colour, l.u0, l.v0, l.u1, l.v1);
    if (l.blendMode != 2) d->PopBlend();
}

void CopyTexturePart(TextureLayer& to, const TextureLayer& from) {
    CopyHandle(to.texture, to.textureName, from.texture, from.textureName.CStr());
    to.u0 = from.u0, to.v0 = from.v0, to.u1 = from.u1, to.v1 = from.v1;
}

}  // namespace

// --- TextureLayer. -----------------------------------------------------------------------

UiTextureLayer::UiTextureLayer() { SetClassInfo(&s_classInfo); }
UiTextureLayer::~UiTextureLayer() { ReleaseLayerHandle(texture); }

// The result tells whether a texture is now held; on false the name is still remembered.
bool UiTextureLayer::SetTextureByName(const char* name) {
    SetNamedHandle(texture, textureName, name, kResTexture);
    return texture != kUiResourceNone;
}

bool UiTextureLayer::SetTextureHandle(UiResourceHandle h) {
    SetHandleDirect(texture, textureName, h);
    return texture != kUiResourceNone;
}

void UiTextureLayer::SetDefaultTextureCoordinates() { DefaultCoordinates(*this); }
bool UiTextureLayer::HasDefaultTextureCoordinates() const { return IsDefault(*this); }

void UiTextureLayer::DrawTexture(const UiRect& screen, const UiRect& visible) {
    DrawTextureQuad(*this, screen, visible);
}
void UiTextureLayer::Draw(const UiRect& screen, const UiRect& visible) { DrawTexture(screen, visible); }

bool UiTextureLayer::Load(const ScriptDict& entry, bool stretch) {
    // A failure in the base class ends the load before the texture or its coordinates are touched.
    if (!WndLayer::Load(entry, stretch)) return false;
    return LoadTexturePart(*this, entry);
}

bool UiTextureLayer::CopyFrom(const WndLayer* source) {
    // Classes derived from this one are accepted as a source too, whereas the mask and frame
    // layers demand the exact class.
    if (!WndLayer::CopyFrom(source) || !source->IsKindOf(s_classInfo)) return false;
    CopyTexturePart(*this, *static_cast<const TextureLayer*>(source));
    return true;
}

// The name is left alone, since it is all that ReacquireResources has to go by.
void UiTextureLayer::ReleaseResources() { ReleaseLayerHandle(texture); }
void UiTextureLayer::ReacquireResources() {
    // Releasing first keeps the references balanced if this is called while the texture is still
    // held.
    ReleaseLayerHandle(texture);
    texture = FindLayerResource(textureName.CStr(), kResTexture);
}

// --- MaskLayer. --------------------------------------------------------------------------

UiMaskLayer::UiMaskLayer() { SetClassInfo(&s_classInfo); }
UiMaskLayer::~UiMaskLayer() {
    ReleaseLayerHandle(texture);
    ReleaseLayerHandle(maskTexture);
}

bool UiMaskLayer::SetTextureByName(const char* name) {
    SetNamedHandle(texture, textureName, name, kResTexture);
    return texture != kUiResourceNone;
}
bool UiMaskLayer::SetTextureHandle(UiResourceHandle h) {
    SetHandleDirect(texture, textureName, h);
    return texture != kUiResourceNone;
}
void UiMaskLayer::SetDefaultTextureCoordinates() { DefaultCoordinates(*this); }
bool UiMaskLayer::HasDefaultTextureCoordinates() const { return IsDefault(*this); }
bool UiMaskLayer::SetMaskTextureByName(const char* name) {
    SetNamedHandle(maskTexture, maskTextureName, name, kResTexture);
    return maskTexture != kUiResourceNone;
}
bool UiMaskLayer::SetMaskTextureHandle(UiResourceHandle h) {
    SetHandleDirect(maskTexture, maskTextureName, h);
    return maskTexture != kUiResourceNone;
}

void UiMaskLayer::Draw(const UiRect& screen, const UiRect& visible) {
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    if (!d) return;
    // The member has to be reached through this, as the local of the same name hides it even in
    // its own initializer. The mask rectangle is relative to the owner window; without an owner it
    // is taken as screen coordinates.
    Wnd* owner = g_uiManager->GetWindow(this->owner);
    const UiRect maskOnScreen = owner ? owner->ToScreen(maskRect) : maskRect;
    // A missing mask draws without one.
    const bool masked = d->BeginMasks(1, &maskTexture, &maskOnScreen);
    DrawTextureQuad(*this, screen, visible);
    // EndMask belongs only to a BeginMasks that returned true.
    if (masked) d->EndMask();
}

// The result depends on the base fields and the texture coordinates alone. A missing mask texture
// or mask rectangle leaves the present one in place and is no failure.
bool UiMaskLayer::Load(const ScriptDict& entry, bool stretch) {
    if (!WndLayer::Load(entry, stretch)) return false;
    const bool ok = LoadTexturePart(*this, entry);
    const char* name = nullptr;
    if (entry.GetFieldType("maskTexture") == kScriptString && entry.GetString("maskTexture", name))
        SetMaskTextureByName(name);
    ReadEntryRect(entry, "maskRect", "maskRectAbs", maskRect);
    return ok;
}

bool UiMaskLayer::CopyFrom(const WndLayer* source) {
    if (!WndLayer::CopyFrom(source) || source->GetClassInfo() != &s_classInfo) return false;
    const auto* m = static_cast<const MaskLayer*>(source);
    CopyTexturePart(*this, *m);
    // The mask gets a reference of its own, separate from that of the texture, as the destructor
    // releases both.
    CopyHandle(maskTexture, maskTextureName, m->maskTexture, m->maskTextureName.CStr());
    maskRect = m->maskRect;
    return true;
}

void UiMaskLayer::ReleaseResources() {
    ReleaseLayerHandle(texture);
    ReleaseLayerHandle(maskTexture);
}
void UiMaskLayer::ReacquireResources() {
    // Both handles are dropped before either lookup, and both names survive that for the two lines
    // below.
    ReleaseResources();
    texture = FindLayerResource(textureName.CStr(), kResTexture);
    maskTexture = FindLayerResource(maskTextureName.CStr(), kResTexture);
}

// --- FrameLayer. -------------------------------------------------------------------------

UiFrameLayer::UiFrameLayer() { SetClassInfo(&s_classInfo); }
UiFrameLayer::~UiFrameLayer() { ReleaseLayerHandle(frame); }

bool UiFrameLayer::SetFrameByName(const char* name) {
    SetNamedHandle(frame, frameName, name, kResFrame);
    return frame != kUiResourceNone;
}

// The pointer is looked up anew for each use and not kept, so Draw must test it for null.
WndFrame* UiFrameLayer::Frame() const {
    return g_uiManager ? static_cast<WndFrame*>(g_uiManager->GetWndFrameByHandle(frame)) : nullptr;
}

void UiFrameLayer::Draw(const UiRect& screen, const UiRect& visible) {
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    WndFrame* f = Frame();
    if (!d || !f) return;
    if (blendMode != 2) d->PushBlend(blendMode);
    // The frame draws itself; the layer adds only its colour and blend mode.
    f->Draw(screen, visible, colour);
    if (blendMode != 2) d->PopBlend();
}

bool UiFrameLayer::Load(const ScriptDict& entry, bool stretch) {
    if (!WndLayer::Load(entry, stretch)) return false;
    const char* name = nullptr;
    // The outcome of the lookup is ignored, so an entry whose frame is not found still loads and
    // simply draws nothing.
    if (entry.GetFieldType("frame") == kScriptString && entry.GetString("frame", name)) SetFrameByName(name);
    return true;
}

bool UiFrameLayer::CopyFrom(const WndLayer* source) {
    // The exact class is needed for the cast below.
    if (!WndLayer::CopyFrom(source) || source->GetClassInfo() != &s_classInfo) return false;
    const auto* f = static_cast<const FrameLayer*>(source);
    CopyHandle(frame, frameName, f->frame, f->frameName.CStr());
    return true;
}

void UiFrameLayer::ReleaseResources() { ReleaseLayerHandle(frame); }
// Works from the stored name, as the texture layers do, and releases first for the same reason.
void UiFrameLayer::ReacquireResources() {
    ReleaseLayerHandle(frame);
    frame = FindLayerResource(frameName.CStr(), kResFrame);
}

}  // namespace vk2
