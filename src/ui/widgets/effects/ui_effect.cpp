/*
 * Runs live UI effects: it steps an animation's time, writes the keyed tracks into objects and
 * sprites, passes object changes on to linked windows and layers, and draws the sprites. Time is a
 * fraction of one cycle, so UiEffect::Update turns dt into a fraction and RunTracks samples each
 * track there. Objects draw nothing themselves; their setters call Notify, which walks the links.
 * Those calls can reach window callbacks that destroy the effect, so code holds a copy of the
 * shared alive flag and tests it before touching members again. A pool updates and renders its
 * effects in entry order and deletes those it created.
 */
#include "ui/widgets/effects/ui_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_wnd_rect_natives.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "ui/widgets/resources/ui_resource_kinds.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// Links store handles and resolve them at each use, so a window that has gone gives null here
// instead of a stale pointer. A handle to a UI object that is not a Wnd also gives null.
Wnd* ResolveWnd(UiHandle h) {
    if (h < 0 || !g_uiManager) return nullptr;
    UiObj* o = g_uiManager->GetWndByHandle(h);
    return (o && o->IsKindOf(Wnd::s_classInfo)) ? static_cast<Wnd*>(o) : nullptr;
}

// Compares the squared distance, so the threshold is about 0.032 units. Smaller moves are dropped
// by the setters without being stored, so slow drift is measured from the last accepted value and
// gets through once it adds up.
bool Far(float ax, float ay, float bx, float by) {
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy > 0.001f;
}

// Key index and fraction of an interpolated component with K keys.
void KeyAt(uint32_t K, float t, uint32_t& k, float& f) {
    if (K <= 1) {
        k = 0, f = 0.0f;
        return;
    }
    // K keys span K - 1 intervals. With K = 5 and t = 0.6, s is 2.4, giving key 2 and fraction
    // 0.4, a blend of keys 2 and 3.
    const float s = float(K - 1) * t;
    k = uint32_t(uint8_t(int32_t(s)));
    f = s - float(k);
    // Guarded: the time stays below 1, yet a key past the last is never read.
    if (k >= K - 1) k = K - 2, f = 1.0f;
}

// Blends each of the four bytes on its own with w in 1/256 steps. From 0 to 255 at w = 128 a byte
// becomes (255 * 128) >> 8 = 127. The weight stops at 255, so b itself is never reached by this
// route and callers handle fraction 1 themselves.
uint32_t LerpColour(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t ca = int32_t((a >> s) & 0xFF), cb = int32_t((b >> s) & 0xFF);
        out |= uint32_t(uint8_t(ca + (((cb - ca) * int32_t(w)) >> 8))) << s;
    }
    return out;
}

// The same blend for texture coordinates with w in 1/65536 steps: from 0 to 2048 at w = 32768
// gives 1024.
int16_t LerpFixed(int16_t a, int16_t b, uint32_t w) {
    return int16_t(int32_t(a) + ((int32_t(b - a) * int32_t(w)) >> 16));
}

// Writes only the components the track's keyword names; the others keep what the vertices already
// hold. StartAnimation depends on this and restores the defaults first.
void WriteSprite(SpriteInstance& sp, const EffectTrack& tr, float t) {
    const EffectTrackKind& k = *tr.kind;
    // The track and the sprite's grid may disagree on the vertex count, so the smaller one limits
    // the writes. The stride between keys must still be the track's own count, vn, or later keys
    // would be read from the wrong place.
    const uint32_t n = std::min<uint32_t>(tr.counts[0], uint32_t(sp.rows) * sp.cols);
    Quad2DVertex* v = sp.vertices;
    if (!v || n == 0) return;
    const uint32_t vn = tr.counts[0];
    if (k.pos) {
        const uint32_t K = tr.counts[1];
        uint32_t key = 0;
        float f = 0.0f;
        if (k.pos == 1) KeyAt(K, t, key, f);
        const float* a = tr.pos.data() + size_t(key) * vn * 2;
        // Only an interpolated track with more than one key has a next key to read. Otherwise b
        // equals a, and the blend returns the key unchanged.
        const float* b = (k.pos == 1 && K > 1) ? a + size_t(vn) * 2 : a;
        for (uint32_t i = 0; i < n; ++i) {
            v[i].x = a[2 * i] + (b[2 * i] - a[2 * i]) * f;
            v[i].y = a[2 * i + 1] + (b[2 * i + 1] - a[2 * i + 1]) * f;
        }
    }
    if (k.uv) {
        const uint32_t K = tr.counts[2];
        uint32_t key = 0;
        float f = 0.0f;
        if (k.uv == 1) KeyAt(K, t, key, f);
        // Stepped keys do not blend, and each holds for 1/K of the cycle, unlike the K - 1
        // intervals of KeyAt. With K = 4 and t = 0.6, 2.4 truncates to key 2.
        if (k.uv == 3) key = std::min<uint32_t>(uint32_t(uint8_t(int32_t(float(K) * t))), K - 1);
        const int16_t* a = tr.uv.data() + size_t(key) * vn * 2;
        const int16_t* b = (k.uv == 1 && K > 1) ? a + size_t(vn) * 2 : a;
        const uint32_t w = uint32_t(uint16_t(int32_t(f * 65536.0f)));
        // At f = 1 the weight 65536 wraps to 0 in 16 bits and would give key a instead of b, so
        // the full step is taken directly. The colour and opacity weights wrap the same way at
        // 256.
        const bool whole = f >= 1.0f;
        for (uint32_t i = 0; i < n; ++i) {
            v[i].u = whole ? b[2 * i] : LerpFixed(a[2 * i], b[2 * i], w);
            v[i].v = whole ? b[2 * i + 1] : LerpFixed(a[2 * i + 1], b[2 * i + 1], w);
        }
    }
    if (k.col) {
        const uint32_t K = tr.counts[3];
        uint32_t key = 0;
        float f = 0.0f;
        if (k.col == 1) KeyAt(K, t, key, f);
        const uint32_t* a = tr.colour.data() + size_t(key) * vn;
        const uint32_t* b = (k.col == 1 && K > 1) ? a + vn : a;
        const uint32_t w = uint32_t(uint8_t(int32_t(f * 256.0f)));
        const bool whole = f >= 1.0f;
        for (uint32_t i = 0; i < n; ++i) v[i].colour = whole ? b[i] : LerpColour(a[i], b[i], w);
    }
}

// Object tracks lay out counts differently from sprite tracks: counts[0] is the number of position
// keys and counts[1] the number of opacity keys.
void WriteObject(EffectObject& o, const EffectTrack& tr, float t, const std::shared_ptr<bool>& alive) {
    const EffectTrackKind& k = *tr.kind;
    if (k.pos) {
        const uint32_t K = tr.counts[0];
        uint32_t key = 0;
        float f = 0.0f;
        if (k.pos == 1) KeyAt(K, t, key, f);
        const float* a = tr.pos.data() + size_t(key) * 2;
        const float* b = (k.pos == 1 && K > 1) ? a + 2 : a;
        o.SetPos(a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f);
        // SetPos may have run a window callback that destroyed the effect, and the object o with
        // it.
        if (!*alive) return;
    }
    if (k.op) {
        const uint32_t K = tr.counts[1];
        uint32_t key = 0;
        float f = 0.0f;
        if (k.op == 1) KeyAt(K, t, key, f);
        const uint8_t* a = tr.opacity.data() + key;
        const uint8_t* b = (k.op == 1 && K > 1) ? a + 1 : a;
        const uint32_t w = uint32_t(uint8_t(int32_t(f * 256.0f)));
        const uint8_t value = f >= 1.0f ? *b : uint8_t(int32_t(*a) + (((int32_t(*b) - int32_t(*a)) * int32_t(w)) >> 8));
        o.SetOpacity(value);
    }
}

}  // namespace

// --- Objects and links. ----------------------------------------------------------------------

void EffectObject::Notify(int32_t mask) {
    if (!owner || mask == 0) return;
    // The copy keeps the flag readable after the effect is destroyed. It must be tested before
    // wndLinks or layerLinks, because both live inside the effect.
    const std::shared_ptr<bool> alive = owner->AliveToken();
    ++owner->m_notifyDepth;
    // Links are read by index and copied: a window callback may unlink.
    for (size_t i = 0; *alive && i < wndLinks.size(); ++i) {
        const EffectWndLink link = wndLinks[i];
        ApplyToWnd(link, mask & link.mask);
    }
    for (size_t i = 0; *alive && i < layerLinks.size(); ++i) {
        const EffectLayerLink link = layerLinks[i];
        ApplyToLayer(link, mask & link.mask);
    }
    // The depth is lowered only when the effect survived; otherwise owner points at freed memory.
    if (*alive) --owner->m_notifyDepth;
}

// Pushes the chosen parts of the object's state to one window. Only the visible, position and size
// bits have an effect on a window.
void EffectObject::ApplyToWnd(const EffectWndLink& link, int32_t mask) {
    Wnd* w = ResolveWnd(link.window);
    if (!w || mask == 0) return;
    const std::shared_ptr<bool> alive = owner->AliveToken();
    if (mask & kEffVisible) {
        const uint32_t style = w->GetStyle();
        // Style bit 1 means hidden, so it is cleared to show the window and set to hide it.
        w->SetStyle(visible ? (style & ~1u) : (style | 1u));
        // SetStyle may have destroyed the effect or the window, so both are checked again before
        // the next step.
        if (!*alive || !(w = ResolveWnd(link.window))) return;
    }
    if (mask & kEffPosition) {
        // Object coordinates are scaled first and then offset by the effect's position: x = 10
        // with scale 2 and effect x = 100 gives 120.
        const UiPoint p{x * owner->m_scaleX + owner->m_x, y * owner->m_scaleY + owner->m_y};
        UiRect r = w->GetRect();
        // The point is taken through the window's own space into its parent's, and the result
        // becomes the rectangle's origin. Width and height are left as they were.
        const UiPoint local = w->PointToParent(w->PointToWindow(p));
        r.x = local.x, r.y = local.y;
        w->SetRect(r);
        if (!*alive || !(w = ResolveWnd(link.window))) return;
    }
    if (mask & kEffSize) {
        UiRect r = w->GetRect();
        // The local w is the window pointer and hides the object's width, hence this->w.
        r.w = this->w * owner->m_scaleX, r.h = h * owner->m_scaleY;
        w->SetRect(r);
    }
}

void EffectObject::ApplyToLayer(const EffectLayerLink& link, int32_t mask) {
    Wnd* w = ResolveWnd(link.window);
    if (!w || mask == 0) return;
    const std::shared_ptr<bool> alive = owner->AliveToken();
    // Besides returning the layer, this refreshes the captured w, which the code after each call
    // relies on. It gives null once the effect or the window is gone, so it is called again after
    // every step that may run callbacks.
    auto layerNow = [&]() -> WndLayer* {
        w = *alive ? ResolveWnd(link.window) : nullptr;
        return w ? w->GetLayer(link.layer, 0, -1) : nullptr;
    };
    // The cast to EffectLayer is valid only for layers of type kLayerEffect; every other layer
    // yields no pool.
    auto poolOf = [](WndLayer* l) -> UiEffectsPool* {
        return (l && l->type == kLayerEffect) ? static_cast<UiEffectsPool*>(static_cast<EffectLayer*>(l)->GetEffectsPool())
                                              : nullptr;
    };
    if (mask & kEffVisible) {
        if (!layerNow()) return;
        w->SetLayerVisible(visible, link.layer, 0);
    }
    if (mask & kEffPosition) {
        WndLayer* l = layerNow();
        if (!l) return;
        const UiPoint p{x * owner->m_scaleX + owner->m_x, y * owner->m_scaleY + owner->m_y};
        // A layer that holds effects has each of its effects moved, while any other layer has its
        // rectangle moved. Size below goes to the rectangle in both cases.
        if (UiEffectsPool* pool = poolOf(l)) {
            for (int32_t i = 0; *alive && i < pool->Count(); ++i) {
                UiEffect* e = pool->At(i);
                // An effect in the middle of its own notification is skipped. Without that, an
                // effect linked to a layer that contains it would call itself without end.
                if (e && !e->Notifying()) e->SetPos(p.x, p.y);
                // SetPos on a nested effect may remove the layer or change its pool, so the loop
                // stops unless the same pool is still there.
                if (!(l = layerNow()) || poolOf(l) != pool) break;
            }
        } else {
            UiRect r = w->GetLayerRectQuat(link.layer, 0);
            const UiPoint local = w->PointToWindow(p);
            r.x = local.x, r.y = local.y;
            w->SetLayerRect(r, link.layer, 0);
        }
    }
    if (mask & kEffSize) {
        if (!layerNow()) return;
        UiRect r = w->GetLayerRectQuat(link.layer, 0);
        r.w = this->w * owner->m_scaleX, r.h = h * owner->m_scaleY;
        w->SetLayerRect(r, link.layer, 0);
    }
    if (mask & kEffOpacity) {
        WndLayer* l = layerNow();
        if (!l) return;
        // Multiplies the object's opacity by the effect's alpha, the top byte of m_colour: 128 and
        // 128 give 16384 / 255, truncated to 64.
        const uint32_t a = uint32_t(float(opacity) * float(owner->m_colour >> 24) * (1.0f / 255.0f));
        if (UiEffectsPool* pool = poolOf(l)) {
            for (int32_t i = 0; *alive && i < pool->Count(); ++i) {
                UiEffect* e = pool->At(i);
                if (e && !e->Notifying()) e->SetAlpha(a);
                if (!(l = layerNow()) || poolOf(l) != pool) break;
            }
        } else {
            l->SetColor((l->colour & 0x00FFFFFFu) | (a << 24));
        }
    }
}

// Used to return an object to its defined state. Parts that already match are skipped, so linked
// windows hear only about real differences.
void EffectObject::ApplyDef(const EffectObjectDef& d) {
    if (Far(x, y, d.x, d.y)) SetPos(d.x, d.y);
    if (Far(w, h, d.w, d.h)) SetSize(d.w, d.h);
    if (opacity != d.opacity) SetOpacity(d.opacity);
    if (visible != d.visible) SetVisible(d.visible);
}

void EffectObject::SetPos(float px, float py) {
    if (!Far(x, y, px, py)) return;
    x = px, y = py;
    Notify(kEffPosition);
}
void EffectObject::SetSize(float sw, float sh) {
    if (!Far(w, h, sw, sh)) return;
    w = sw, h = sh;
    Notify(kEffSize);
}
void EffectObject::SetOpacity(uint8_t o) {
    if (o == opacity) return;
    opacity = o;
    Notify(kEffOpacity);
}
void EffectObject::SetVisible(bool v) {
    if (v == visible) return;
    visible = v;
    Notify(kEffVisible);
}

// Linking the same window again replaces its mask instead of adding a second link. The current
// state is sent at once, so the window does not wait for the next change. A window that does not
// resolve is still recorded.
void EffectObject::LinkWnd(UiHandle window, int32_t mask) {
    for (EffectWndLink& l : wndLinks)
        if (l.window == window) {
            l.mask = mask;
            const EffectWndLink copy = l;
            ApplyToWnd(copy, mask);
            return;
        }
    wndLinks.push_back({window, mask});
    ApplyToWnd(wndLinks.back(), mask);
}

// The last link fills the gap, so link order is not kept. The window is not told and stays as the
// effect last left it.
void EffectObject::UnlinkWnd(UiHandle window) {
    for (size_t i = 0; i < wndLinks.size(); ++i)
        if (wndLinks[i].window == window) {
            wndLinks[i] = wndLinks.back();
            wndLinks.pop_back();
            return;
        }
}

bool EffectObject::LinkLayer(UiHandle window, int32_t layer, int32_t mask) {
    Wnd* w = ResolveWnd(window);
    // Unlike a window link, a layer link is refused unless the window and the layer exist at this
    // moment.
    if (!w || layer < 0 || w->GetNumAppearances() <= 0 || layer >= w->GetNumLayers() || !w->GetLayer(layer, 0, -1))
        return false;
    for (EffectLayerLink& l : layerLinks)
        if (l.window == window && l.layer == layer) {
            l.mask = mask;
            const EffectLayerLink copy = l;
            ApplyToLayer(copy, mask);
            return true;
        }
    layerLinks.push_back({window, layer, mask});
    // Passed as a copy because a callback may link or unlink and so move the vector's storage.
    const EffectLayerLink copy = layerLinks.back();
    ApplyToLayer(copy, mask);
    return true;
}

void EffectObject::UnlinkLayer(UiHandle window, int32_t layer) {
    for (size_t i = 0; i < layerLinks.size(); ++i)
        if (layerLinks[i].window == window && layerLinks[i].layer == layer) {
            layerLinks[i] = layerLinks.back();
            layerLinks.pop_back();
            return;
        }
}

// --- Sprites. --------------------------------------------------------------------------------

void SpriteInstance::SetTexture(UiResourceHandle handle) {
    if (handle == texture || !g_uiManager) return;
    if (texture != kUiResourceNone) g_uiManager->ReleaseResourceHandle(texture);
    texture = handle;
    if (texture != kUiResourceNone && !g_uiManager->ReferenceResourceHandle(texture)) {
        // An invalid handle holds nothing; the sprite then draws nothing.
    }
}

void SpriteInstance::Draw(float x, float y, float scaleX, float scaleY, uint32_t colour) const {
    // Rows and cols count vertices, not cells, so fewer than two either way forms no quad. A 3 by
    // 4 grid draws 2 * 3 = 6 quads.
    if (!visible || texture == kUiResourceNone || rows < 2 || cols < 2 || !vertices) return;
    UiTextureArea area;
    if (!GetUiTextureArea(texture, area)) return;  // the texture no longer resolves
    UiQuadDrawer* d = UiQuadDrawer::Get();
    if (!d) return;
    // Texture coordinates are fixed point with 2048 as 1.0, and a sprite's are relative to its
    // texture's area. For an area from 0.5 to 0.75, U0 is 1024 and DU is 512, so u = 1024 maps to
    // 1024 + 256 = 1280.
    const int32_t U0 = int32_t(area.u0 * 2048.0f), V0 = int32_t(area.v0 * 2048.0f);
    const int32_t DU = int32_t(area.u1 * 2048.0f) - U0, DV = int32_t(area.v1 * 2048.0f) - V0;
    if (blend != 2) d->PushBlend(blend);
    d->SetTexture(texture);
    auto out = [&](const Quad2DVertex& v) {
        Quad2DVertex o;
        o.x = v.x * scaleX + x;
        o.y = v.y * scaleY + y;
        o.u = int16_t(U0 + ((int32_t(v.u) * DU) >> 11));
        o.v = int16_t(V0 + ((int32_t(v.v) * DV) >> 11));
        uint32_t c = 0;
        // Each channel is multiplied by the effect's colour and divided by 255, so a fully white,
        // opaque effect colour leaves the vertex colour unchanged.
        for (int s = 0; s < 32; s += 8) c |= ((((v.colour >> s) & 0xFF) * ((colour >> s) & 0xFF)) / 255) << s;
        o.colour = c;
        return o;
    };
    for (uint32_t r = 0; r + 1 < rows; ++r)
        for (uint32_t c = 0; c + 1 < cols; ++c) {
            // The corners go round the cell: top left, top right, bottom right, bottom left in
            // grid terms.
            const Quad2DVertex q[4] = {out(vertices[r * cols + c]), out(vertices[r * cols + c + 1]),
                                       out(vertices[(r + 1) * cols + c + 1]), out(vertices[(r + 1) * cols + c])};
            if (!DebugText::AppendQuad(q)) break;  // the frame's batch is full
        }
    if (blend != 2) d->PopBlend();
}

// --- The effect. -----------------------------------------------------------------------------

UiEffect::UiEffect() = default;

// Takes over the caller's reference on the resource, which the destructor gives back. If the
// handle is not an effect resource with a definition, the effect stays empty and animations refuse
// to start.
UiEffect::UiEffect(UiResourceHandle resource, int32_t owner) : m_resource(resource), m_owner(owner) {
    IUiResource* r = g_uiManager ? g_uiManager->GetResourceByHandle(resource) : nullptr;
    if (r && (r->GetResourceType() & kResEffect)) m_def = static_cast<UiResourceEffect*>(r)->Def();
    if (!m_def) return;
    m_def->AddRef();
    const SpriteEffectDef& d = *m_def;
    m_objects.resize(d.objectCount);
    for (uint32_t i = 0; i < d.objectCount; ++i) {
        // Objects point back at this effect, so it must stay at one address for its whole life.
        m_objects[i].owner = this;
        m_objects[i].ApplyDef(d.objects[i]);
    }
    if (d.spriteCount == 0) return;
    // Each effect animates its own copy of the vertices. The sprites keep raw pointers into it, so
    // m_vertices must not be resized afterwards.
    m_vertices = d.vertices;
    m_sprites.resize(d.spriteCount);
    for (uint32_t j = 0; j < d.spriteCount; ++j) {
        const SpriteDef& s = d.sprites[j];
        SpriteInstance& si = m_sprites[j];
        si.texture = s.texture;
        // If no reference was obtained the handle is cleared, so the destructor does not release a
        // count that was never taken.
        if (si.texture != kUiResourceNone && g_uiManager && !g_uiManager->ReferenceResourceHandle(si.texture))
            si.texture = kUiResourceNone;
        si.blend = s.blend, si.rows = s.rows, si.cols = s.cols, si.visible = s.visible;
        si.vertices = m_vertices.data() + s.first;
    }
}

UiEffect::~UiEffect() {
    *m_alive = false;
    // Walks a copy, because Forget calls LeavePool, which erases from m_pools.
    for (UiEffectsPool* p : std::vector<UiEffectsPool*>(m_pools)) p->Forget(this);
    for (SpriteInstance& s : m_sprites) {
        if (s.texture != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(s.texture);
        s.texture = kUiResourceNone;
    }
    SpriteEffectDef::Release(m_def);
    if (m_resource != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(m_resource);
}

void UiEffect::JoinPool(UiEffectsPool* pool) {
    if (std::find(m_pools.begin(), m_pools.end(), pool) == m_pools.end()) m_pools.push_back(pool);
}
void UiEffect::LeavePool(UiEffectsPool* pool) {
    m_pools.erase(std::remove(m_pools.begin(), m_pools.end(), pool), m_pools.end());
}

const char* UiEffect::CurrentAnimationName() const {
    if (!m_playing || !m_def) return "";
    // The animations are sorted by name, so m_anim is not a position in this list and has to be
    // searched for. It is the row number in the track table.
    for (const SpriteEffectAnim& a : m_def->anims)
        if (a.index == m_anim) return a.name.CStr();
    return "";
}

bool UiEffect::StartAnimation(const char* name, float speed) {
    const SpriteEffectAnim* a = m_def ? m_def->FindAnim(name) : nullptr;
    // An unknown name or a speed that is not finite also stops whatever was playing.
    if (!a || !std::isfinite(speed)) {
        m_playing = false;
        return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_playing = true;
    // The rate is in cycles per unit of dt. Speed 1 with a cycle time of 2 gives 0.5, so
    // Update(0.5) advances the time by 0.25. A result that is not finite becomes 0, which holds
    // the animation still.
    m_rate = speed / a->cycleTime;
    if (!std::isfinite(m_rate)) m_rate = 0.0f;
    // A negative speed plays backwards, so it begins at the last usable time.
    m_time = speed >= 0.0f ? 0.0f : kEffectMaxTime;
    m_anim = a->index;
    m_looped = a->mode == 0;
    const uint32_t objectMask = a->objectMask, spriteMask = a->spriteMask;
    for (uint32_t i = 0; i < m_objects.size(); ++i) {
        m_objects[i].ApplyDef(m_def->objects[i]);
        if (!*alive) return false;
        // Bit i of the mask shows object i: a mask of 5 shows objects 0 and 2 and hides the rest.
        // Sprites use their own mask in the same way.
        m_objects[i].SetVisible(((objectMask >> i) & 1u) != 0);
        if (!*alive) return false;
    }
    for (uint32_t j = 0; j < m_sprites.size(); ++j) {
        const SpriteDef& s = m_def->sprites[j];
        // Puts the default vertices back, since the new tracks may write only some components and
        // would otherwise leave values from the previous animation.
        std::copy_n(m_def->vertices.data() + s.first, size_t(s.rows) * s.cols, m_sprites[j].vertices);
        m_sprites[j].visible = ((spriteMask >> j) & 1u) != 0;
    }
    // A zero step writes the starting pose now instead of at the next frame.
    Update(0.0f);
    return *alive;
}

// Replays the current animation in its present direction. Unlike StartAnimation it does not
// restore defaults or visibility.
void UiEffect::RestartAnimation() {
    if (!m_def || m_anim < 0 || uint32_t(m_anim) >= m_def->animCount) return;
    m_time = m_rate >= 0.0f ? 0.0f : kEffectMaxTime;
    m_playing = true;
    Update(0.0f);
}

void UiEffect::ResumeAnimation() {
    if (m_def && m_anim >= 0 && uint32_t(m_anim) < m_def->animCount) m_playing = true;
}

// The time is a fraction of the cycle, so changing the rate does not make the pose jump.
void UiEffect::SetAnimationSpeed(float speed) {
    if (!m_def || m_anim < 0 || !std::isfinite(speed)) return;
    for (const SpriteEffectAnim& a : m_def->anims)
        if (a.index == m_anim) {
            m_rate = speed / a.cycleTime;
            if (!std::isfinite(m_rate)) m_rate = 0.0f;
            return;
        }
}

void UiEffect::SetAnimationTime(float t) {
    if (!std::isfinite(t)) return;
    // Only stores the time, as a fraction of the cycle; the tracks are written at the next Update
    // while playing.
    m_time = std::clamp(t, 0.0f, kEffectMaxTime);
}

void UiEffect::Update(float dt) {
    if (!m_playing || !m_def || !std::isfinite(dt)) return;
    float t = m_time + m_rate * dt;
    if (!std::isfinite(t)) t = m_rate >= 0.0f ? kEffectMaxTime : 0.0f;
    if (t >= 1.0f || t < 0.0f) {
        if (m_looped) {
            // Wraps in both directions: 1.25 becomes 0.25 and -0.25 becomes 0.75. A tiny negative
            // time can round up to exactly 1, which the next line pulls back below it.
            t = t - std::floor(t);
            if (!(t >= 0.0f) || t > kEffectMaxTime) t = t > 0.5f ? kEffectMaxTime : 0.0f;
        } else {
            // A one-shot animation stops at the end it ran into. The tracks still run below, so
            // the final pose is written.
            t = t > 0.0f ? kEffectMaxTime : 0.0f;
            m_playing = false;
        }
    }
    m_time = t;
    RunTracks();
}

void UiEffect::RunTracks() {
    const SpriteEffectDef& d = *m_def;
    if (m_anim < 0 || uint32_t(m_anim) >= d.animCount) return;
    const std::shared_ptr<bool> alive = m_alive;
    // Tracks are stored one row per animation, objects before sprites. With 5 elements, 3 of them
    // objects, sprite 1 of animation 2 is at 10 + 3 + 1 = 14.
    const size_t row = size_t(m_anim) * d.totalElements;
    for (uint32_t i = 0; i < m_objects.size() && i < d.totalElements; ++i) {
        const EffectTrack& tr = d.tracks[row + i];
        // The kind must match the element, because counts and the data arrays are laid out
        // differently for objects and sprites.
        if (tr.kind && tr.kind->object) {
            WriteObject(m_objects[i], tr, m_time, alive);
            if (!*alive) return;
        }
    }
    for (uint32_t j = 0; j < m_sprites.size() && d.objectCount + j < d.totalElements; ++j) {
        const EffectTrack& tr = d.tracks[row + d.objectCount + j];
        if (tr.kind && !tr.kind->object) WriteSprite(m_sprites[j], tr, m_time);
    }
}

void UiEffect::Render() const {
    for (const SpriteInstance& s : m_sprites) s.Draw(m_x, m_y, m_scaleX, m_scaleY, m_colour);
}

void UiEffect::NotifyAll(int32_t mask) {
    const std::shared_ptr<bool> alive = m_alive;
    for (size_t i = 0; *alive && i < m_objects.size(); ++i) m_objects[i].Notify(mask);
}

void UiEffect::SetPos(float x, float y) {
    m_x = x, m_y = y;
    // While a notification is running the new value is only stored, which keeps links that lead
    // back here from recursing.
    if (!Notifying()) NotifyAll(kEffPosition);
}
void UiEffect::SetScale(float x, float y) {
    m_scaleX = x, m_scaleY = y;
    // Scale also moves linked windows, since an object's position is multiplied by it.
    if (!Notifying()) NotifyAll(kEffPosition | kEffSize);
}
void UiEffect::SetAlpha(uint32_t a) {
    // Only the low 8 bits are used, so 256 becomes 0 rather than fully opaque.
    m_colour = (m_colour & 0x00FFFFFFu) | ((a & 0xFFu) << 24);
    if (!Notifying()) NotifyAll(kEffOpacity);
}
void UiEffect::SetColor(uint32_t c) {
    m_colour = (m_colour & 0xFF000000u) | (c & 0x00FFFFFFu);
    if (!Notifying()) NotifyAll(kEffColor);
}

EffectObject* UiEffect::ObjectByName(const char* name) {
    if (!m_def || !name || !*name) return nullptr;
    return Object(m_def->FindObject(name));
}
SpriteInstance* UiEffect::SpriteByName(const char* name) {
    if (!m_def || !name || !*name) return nullptr;
    return Sprite(m_def->FindSprite(name));
}

bool UiEffect::LinkWnd(const char* object, UiHandle window, int32_t mask) {
    EffectObject* o = window == kUiHandleNone ? nullptr : ObjectByName(object);
    if (!o) return false;
    o->LinkWnd(window, mask);
    return true;
}

// A null or empty name unlinks the window from every object, while a name that is not found
// unlinks nothing.
void UiEffect::UnlinkWnd(const char* object, UiHandle window) {
    if (object && *object) {
        if (EffectObject* o = ObjectByName(object)) o->UnlinkWnd(window);
        return;
    }
    for (EffectObject& o : m_objects) o.UnlinkWnd(window);
}

bool UiEffect::LinkLayer(const char* object, UiHandle window, int32_t layer, int32_t mask) {
    if (window == kUiHandleNone || layer < 0) return false;
    EffectObject* o = ObjectByName(object);
    return o && o->LinkLayer(window, layer, mask);
}

void UiEffect::UnlinkLayer(const char* object, UiHandle window, int32_t layer) {
    if (object && *object) {
        if (EffectObject* o = ObjectByName(object)) o->UnlinkLayer(window, layer);
        return;
    }
    for (EffectObject& o : m_objects) o.UnlinkLayer(window, layer);
}

// --- The pool. -------------------------------------------------------------------------------

UiEffectsPool::~UiEffectsPool() {
    *m_alive = false;
    Clear();
}

void UiEffectsPool::Reserve(int32_t count) {
    if (count <= 0) return;
    if (count >= kMaxEntries) {
        VK2_ERROR("EffectsPool::Reserve(): %d entries is over the limit of %d", count, kMaxEntries);
        return;
    }
    m_entries.reserve(size_t(count));
}

UiEffect* UiEffectsPool::AddEffect(const char* name, int32_t owner) {
    if (!name || !*name || !g_uiManager) return nullptr;
    // The look-up takes the reference the new effect keeps.
    const UiResourceHandle h = AcquireUiEffectResource(name);
    if (h == kUiResourceNone) return nullptr;
    auto* e = new UiEffect(h, owner);
    // Marked as owned, so the pool deletes this effect when its entry is removed or the pool is
    // cleared.
    m_entries.push_back({e, true});
    e->JoinPool(this);
    return e;
}

int32_t UiEffectsPool::IndexOf(const UiEffect* effect) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].effect == effect) return int32_t(i);
    return -1;
}

// Adds an effect the pool does not own and will not delete. One already present keeps its entry
// and its ownership, and its index is returned.
int32_t UiEffectsPool::PushEffect(UiEffect* effect) {
    if (!effect) return -1;
    const int32_t i = IndexOf(effect);
    if (i >= 0) return i;
    m_entries.push_back({effect, false});
    effect->JoinPool(this);
    return Count() - 1;
}

// Expects the entry to be out of m_entries already. The effect forgets this pool only when no
// other entry still names it.
void UiEffectsPool::Drop(Entry e) {
    if (IndexOf(e.effect) < 0) e.effect->LeavePool(this);
    if (e.owned) delete e.effect;
}

void UiEffectsPool::RemoveEffectById(int32_t index) {
    if (index < 0 || index >= Count()) return;
    const Entry e = m_entries[size_t(index)];
    // Erased before the effect is deleted, so code reached from the destructor does not find the
    // dying effect in the list.
    m_entries.erase(m_entries.begin() + index);
    Drop(e);
}

void UiEffectsPool::RemoveEffect(UiEffect* effect) {
    // An effect that is not in the pool gives index -1, which the range check rejects.
    if (effect) RemoveEffectById(IndexOf(effect));
}

void UiEffectsPool::PopEffect() {
    if (!m_entries.empty()) RemoveEffectById(Count() - 1);
}

void UiEffectsPool::SwapEffects(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    std::swap(m_entries[size_t(a)], m_entries[size_t(b)]);
}

void UiEffectsPool::Clear() {
    // Taken out first: a destructor may reach this pool again.
    std::vector<Entry> old;
    old.swap(m_entries);
    // All effects leave the pool before any is deleted, so this pass never touches one that an
    // earlier deletion took down.
    for (const Entry& e : old) e.effect->LeavePool(this);
    for (const Entry& e : old)
        if (e.owned) delete e.effect;
}

// Called from the effect's destructor, so entries are removed without deleting, even owned ones.
void UiEffectsPool::Forget(UiEffect* effect) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.effect == effect; }),
                    m_entries.end());
    effect->LeavePool(this);
}

void UiEffectsPool::Update(float dt) {
    const std::shared_ptr<bool> alive = m_alive;
    // Goes by index because callbacks may add or remove entries, which would invalidate iterators.
    // The flag is tested first in case the pool itself was destroyed.
    for (size_t i = 0; *alive && i < m_entries.size(); ++i) m_entries[i].effect->Update(dt);
}

void UiEffectsPool::Render() const {
    for (const Entry& e : m_entries) e.effect->Render();
}

void UiEffectsPool::StopAnimation() {
    for (const Entry& e : m_entries) e.effect->StopAnimation();
}

// Several entries can share a name; the first in pool order is returned.
UiEffect* UiEffectsPool::ByName(const char* name) const {
    if (!name) return nullptr;
    for (const Entry& e : m_entries)
        if (std::strcmp(e.effect->GetName(), name) == 0) return e.effect;
    return nullptr;
}

}  // namespace vk2
