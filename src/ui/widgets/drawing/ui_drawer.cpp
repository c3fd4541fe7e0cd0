/*
 * Turns rectangles, rotated rectangles, free quads and vertex streams into four-vertex quads, laid
 * out on a virtual screen of 1024 x 768 whatever the display's size. A drawing call looks up its
 * texture handle, bends the coordinates into the texture's area where they are relative to it, and
 * has SetTexture bind the image before vertices are appended. Buffered vertices take the material
 * state in force when they are submitted, so SetTexture, PushBlend, PopBlend and EndMask flush
 * before they alter it. m_blendDepth and m_maskActive record what scripts have opened, and
 * CloseScriptState unwinds both.
 */
#include "ui/widgets/drawing/ui_drawer.h"

#include <algorithm>
#include <cmath>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "ui/manager/ui_manager.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

namespace {
constexpr int32_t kMsgRenderSync = 125;
// SetTexture compares both address fields: one image drawn wrapped and then clamped needs two
// submits.
constexpr uint32_t kAddressBits = rend::kTexAddressUMask | rend::kTexAddressVMask;
}  // namespace

// The type bits are tested before the cast, since the value pointer itself carries no type. On
// false, out stays as the caller made it; SetTexture counts on that to get a null texture from a
// bad handle.
bool GetUiTextureArea(UiResourceHandle handle, UiTextureArea& out) {
    IUiResource* r = g_uiManager ? g_uiManager->GetResourceByHandle(handle) : nullptr;
    if (!r || !(r->GetResourceType() & (kResTexture | kResDynTexture))) return false;
    const auto* v = static_cast<const UiTextureValue*>(r->GetValuePtr());
    if (!v || !v->texture) return false;
    out.texture = v->texture;
    out.u0 = v->u0, out.v0 = v->v0, out.u1 = v->u1, out.v1 = v->v1;
    return true;
}

void UiTextureSize(const rend::Texture* texture, float& width, float& height) {
    uint32_t w = 0, h = 0;
    if (texture) rend::GetTextureSize(texture, &w, &h);
    width = float(w), height = float(h);
}

// A null texture reports width 0, so the && stops before flags is read. A true result also
// promises a width above zero, which DrawRepeatedRect divides by.
bool UiTextureWrapsU(const rend::Texture* texture) {
    float w, h;
    UiTextureSize(texture, w, h);
    return w > 0.0f && (texture->flags & rend::kTexAddressUMask) == rend::kAddressWrap;
}

bool UiTextureWrapsV(const rend::Texture* texture) {
    float w, h;
    UiTextureSize(texture, w, h);
    return h > 0.0f && ((texture->flags & rend::kTexAddressVMask) >> rend::kTexAddressVShift) == rend::kAddressWrap;
}

// Rects that merely touch pass the first test and give a rect without width or height: {0, 0, 10,
// 10} and {10, 0, 5, 10} give {10, 0, 0, 10}. Callers treat a result as empty when both w and h
// are 0.
UiRect ClipUiRect(const UiRect& a, const UiRect& b) {
    if (a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h) return UiRect{};
    UiRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.w = std::min(a.x + a.w, b.x + b.w) - r.x;
    r.h = std::min(a.y + a.h, b.y + b.h) - r.y;
    return r;
}

// Moves each coordinate by the share of rect that was cut off its side. With rect x 0, w 100, clip
// x 25, w 50 and u from 0 to 1, uL becomes 0.25 and uR 1 + 25 / 100 * (0 - 1) = 0.75. A division
// is reached when a clip edge lies inside rect, so rect.w or rect.h is above zero there.
UiRect ClipRectWithTcs(const UiRect& clip, const UiRect& rect, float& uL, float& vT, float& uR, float& vB) {
    if (rect.x > clip.x + clip.w || clip.x > rect.x + rect.w || rect.y > clip.y + clip.h ||
        clip.y > rect.y + rect.h)
        return UiRect{};
    const UiRect r = ClipUiRect(rect, clip);
    if (r.w == 0.0f && r.h == 0.0f) return r;
    // The uncut values are kept because the right and bottom edges are worked out from them after
    // uL and vT may have moved.
    const float l = uL, t = vT, rr = uR, b = vB;
    if (rect.x < r.x) uL = l + (r.x - rect.x) / rect.w * (rr - l);
    if (rect.x + rect.w > r.x + r.w) uR = rr + ((rect.x + rect.w) - (r.x + r.w)) / rect.w * (l - rr);
    if (rect.y < r.y) vT = t + (r.y - rect.y) / rect.h * (b - t);
    if (rect.y + rect.h > r.y + r.h) vB = b + ((rect.y + rect.h) - (r.y + r.h)) / rect.h * (t - b);
    return r;
}

// Since y grows downwards on the virtual screen, a positive angle turns clockwise there: at 90
// degrees the offset (1, 0) becomes (0, 1). Both offsets are taken before either coordinate is
// overwritten.
void RotatePoints(float cx, float cy, float points[4][2], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        const float x = points[i][0] - cx, y = points[i][1] - cy;
        points[i][0] = cx + x * c - y * s;
        points[i][1] = cy + y * c + x * s;
    }
}

// ---------------------------------------------------------------------------

UiQuadDrawer::UiQuadDrawer() {
    SetClassInfo(&s_classInfo);
    // No material exists yet, so this sets nothing but the four scale factors.
    UpdateScreenMapping();
}

UiQuadDrawer::~UiQuadDrawer() {
    DropMaterial();
    m_targetHandle = -1;
}

UiQuadDrawer* UiQuadDrawer::Get() {
    UiDrawer* d = g_uiManager ? g_uiManager->Drawer() : nullptr;
    return ClassCast<UiQuadDrawer>(d, s_classInfo);
}

// Drops the old instance first, so a failure leaves the drawer with no material and not with a
// stale one. The reference taken here is given back by DropMaterial, which goes by m_ownsMaterial.
bool UiQuadDrawer::MakeMaterial() {
    DropMaterial();
    if (!rend::GetMaterialManager()) return false;
    rend::Material* m = rend::CreateMaterialFromPattern(rend::FindMaterialPattern("misc\\ui"));
    m_material = rend::CreateMaterialInstance(m);
    if (!m_material) return false;
    rend::AddInstanceRef(m_material);
    m_ownsMaterial = true;
    // The same pins as the text batch's instance of the pattern.
    const uint32_t word = (m_material->pinWord & ~(7u << 17)) | (1u << 16);
    // The word has bits 17 to 19 cleared and bit 16 set; stamp is touched when that really changes
    // something.
    if (word != m_material->pinWord) {
        m_material->pinWord = word;
        m_material->stamp = 255;
    }
    return true;
}

void UiQuadDrawer::AttachMaterial(rend::MaterialInstance* instance) {
    // Must come first, while m_ownsMaterial still speaks of the old instance; after the swap the
    // old reference would be lost.
    DropMaterial();
    m_material = instance;
    m_ownsMaterial = false;
    UpdateScreenMapping();
}

// Forgets the bound texture together with the instance, because the texture is a parameter of that
// instance. If m_boundHandle were kept, SetTexture would return early and a new instance would
// never be given the texture.
void UiQuadDrawer::DropMaterial() {
    if (m_material && m_ownsMaterial) rend::ReleaseInstanceRef(m_material);
    m_material = nullptr;
    m_ownsMaterial = false;
    if (m_boundTexture) rend::ReleaseTexture(m_boundTexture);
    m_boundTexture = nullptr;
    m_boundHandle = kUiResourceNone;
}

bool UiQuadDrawer::CreateDeviceObjects() {
    const bool ok = MakeMaterial();
    // The mask array holds three elements from the start (empty until a mask
    // is drawn), so the shader's three samplers always have a slot each.
    if (m_material) {
        rend::MaterialParamValue* slot = m_material->GetParam(kMaskTexturesParam);
        if (slot && slot->type == rend::kValueTextureArray) {
            // Starts at the present count, so elements the array already has are left alone.
            for (uint32_t i = slot->inl.textures.count; i < 3; ++i)
                rend::SetMaterialParamTextureElement(slot, nullptr, i);
        } else {
            VK2_WARNING("UiDrawer: the UI material has no mask texture array");
        }
    }
    UpdateScreenMapping();
    // A missing mask array is merely logged; the result speaks for the material alone.
    return ok;
}

void UiQuadDrawer::ReleaseDeviceObjects() {
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgRenderSync, 0, 0});
    DropMaterial();
}

bool UiQuadDrawer::RecreateDeviceObjects() {
    const bool ok = MakeMaterial();
    UpdateScreenMapping();
    return ok;
}

// The shader's mapping is fixed to the virtual screen, while the scale factors follow the display.
// At 1920 x 1080 m_scaleX is 1.875 and m_scaleY 1.40625, and the inverse pair leads from pixels
// back to virtual units. Run it again after a resolution change or a new material.
void UiQuadDrawer::UpdateScreenMapping() {
    static const float kScreen[4] = {2.0f / 1024.0f, -2.0f / 768.0f, 0.0f, 0.0f};
    if (m_material)
        if (rend::MaterialParamValue* slot = m_material->GetParam(kScreenParam))
            rend::SetMaterialParamFloat4(slot, kScreen);
    const float w = cvars::r_width.GetFloat(), h = cvars::r_height.GetFloat();
    // A resolution of no size keeps the mapping of the virtual screen.
    const float rw = w > 0.0f ? w : 1024.0f, rh = h > 0.0f ? h : 768.0f;
    m_invScaleX = 1024.0f / rw;
    m_invScaleY = 768.0f / rh;
    m_scaleX = rw / 1024.0f;
    m_scaleY = rh / 768.0f;
}

void UiQuadDrawer::Flush() { DebugText::FlushVertices(m_material); }

void UiQuadDrawer::EndUiDrawing() {
    Flush();
    m_drawing = false;
}

// A handle that names no texture binds null. When another handle shares the bound image, as two
// areas of one atlas do, nothing is flushed and m_boundHandle keeps the earlier handle, so such
// handles take the longer comparison each time.
void UiQuadDrawer::SetTexture(UiResourceHandle handle) {
    if (handle == m_boundHandle) return;
    UiTextureArea area;
    GetUiTextureArea(handle, area);
    rend::Texture* t = area.texture;
    // The same image with the same addressing draws on without a change.
    if (m_boundTexture && t && t->texMap == m_boundTexture->texMap &&
        (t->flags & kAddressBits) == (m_boundTexture->flags & kAddressBits))
        return;
    Flush();
    m_boundHandle = handle;
    // The drawer holds its own reference to the bound texture until the next bind or DropMaterial.
    if (t) rend::AddTextureRef(t);
    if (m_boundTexture) rend::ReleaseTexture(m_boundTexture);
    m_boundTexture = t;
    rend::CmdSetTextureParam(t, m_material, kTextureParam);
}

bool UiQuadDrawer::Emit(const float p[4][2], const float uv[4][2], UiResourceHandle texture, uint32_t colour) {
    // Has to precede the append: SetTexture may flush, and a quad already in the buffer would go
    // out with the previous texture.
    SetTexture(texture);
    Quad2DVertex q[4];
    for (int i = 0; i < 4; ++i) q[i] = {p[i][0], p[i][1], Quad2DCoord(uv[i][0]), Quad2DCoord(uv[i][1]), colour};
    return DebugText::AppendQuad(q);  // past the frame's 8192 quads the quad is dropped
}

// The coordinates passed in are relative to the resource's area, not to the whole texture.
// Clipping comes first and works on the relative values; the mapping into the area follows.
void UiQuadDrawer::DrawClippedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture,
                                   uint32_t colour, float uL, float vT, float uR, float vB) {
    const UiRect r = ClipRectWithTcs(clip, rect, uL, vT, uR, vB);
    if (r.w == 0.0f && r.h == 0.0f) return;
    UiTextureArea a;
    if (!GetUiTextureArea(texture, a)) return;
    const float du = a.u1 - a.u0, dv = a.v1 - a.v0;
    // In an area from 0.5 to 0.75 a relative 0.5 becomes 0.5 + 0.25 * 0.5 = 0.625.
    uL = a.u0 + du * uL, uR = a.u0 + du * uR;
    vT = a.v0 + dv * vT, vB = a.v0 + dv * vB;
    const float p[4][2] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    const float uv[4][2] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
    const bool drawn = Emit(p, uv, texture, colour);
    // An opaque picture at full alpha under the frame's blend (source alpha)
    // hides the scene wholly there: the scene need not shade those pixels.
    if (drawn && m_drawing && m_blendDepth == 0 && !m_maskActive && (colour >> 24) == 0xFFu &&
        a.texture->texMap && a.texture->texMap->opaque)
        rend::NoteOpaqueScreenRect(r.x / 1024.0f, r.y / 768.0f, (r.x + r.w) / 1024.0f, (r.y + r.h) / 768.0f);
}

// On a wrapping axis the image keeps its pixel size and repeats: 300 units over a texture 128 wide
// give 300 / 128 = 2.34 repeats. An axis that does not wrap is stretched once across the rect.
void UiQuadDrawer::DrawRepeatedRect(const UiRect& rect, const UiRect& clip, UiResourceHandle texture,
                                    uint32_t colour) {
    if ((rect.w == 0.0f && rect.h == 0.0f) || (clip.w == 0.0f && clip.h == 0.0f)) return;
    UiTextureArea a;
    if (!GetUiTextureArea(texture, a)) return;
    float tw, th;
    UiTextureSize(a.texture, tw, th);
    const float ru = UiTextureWrapsU(a.texture) ? rect.w / tw : 1.0f;
    const float rv = UiTextureWrapsV(a.texture) ? rect.h / th : 1.0f;
    DrawClippedRect(rect, clip, texture, colour, 0.0f, 0.0f, ru, rv);
}

// The corners are turned in display pixels and then brought back to virtual units. At 1920 x 1080
// a virtual unit is 1.875 pixels wide but 1.40625 high, so turning in virtual units would skew the
// picture.
void UiQuadDrawer::DrawRotatedRect(float w, float h, UiResourceHandle texture, uint32_t colour, float angle,
                                   float cx, float cy) {
    UiTextureArea a;
    if (!GetUiTextureArea(texture, a)) return;
    const float px = m_scaleX * cx, py = m_scaleY * cy;
    const float hw = m_scaleX * w * 0.5f, hh = m_scaleY * h * 0.5f;
    float p[4][2] = {{px - hw, py - hh}, {px + hw, py - hh}, {px + hw, py + hh}, {px - hw, py + hh}};
    RotatePoints(px, py, p, angle);
    for (auto& pt : p) pt[0] *= m_invScaleX, pt[1] *= m_invScaleY;
    const float uv[4][2] = {{a.u0, a.v0}, {a.u1, a.v0}, {a.u1, a.v1}, {a.u0, a.v1}};
    Emit(p, uv, texture, colour);
}

// uvRect says where on the screen the span uL..uR, vT..vB lies, and rect shows a part of it. With
// uvRect x 0, w 200, u from 0 to 1 and rect x 50, w 100, the edges get u 0.25 and 0.75, and a
// pivot at px 100 gets 0.5. Widths and heights of both rects are divisors and must not be zero.
void UiQuadDrawer::DrawRotatedUVRect(const UiRect& rect, const UiRect& uvRect, UiResourceHandle texture,
                                     uint32_t colour, float angle, float px, float py, float uL, float vT,
                                     float uR, float vB) {
    UiTextureArea a;
    if (!GetUiTextureArea(texture, a)) return;
    const float du = a.u1 - a.u0, dv = a.v1 - a.v0;
    uL = a.u0 + du * uL, uR = a.u0 + du * uR;
    vT = a.v0 + dv * vT, vB = a.v0 + dv * vB;
    const float uLeft = uL + (rect.x - uvRect.x) / uvRect.w * (uR - uL);
    const float uRight = uL + (rect.x + rect.w - uvRect.x) / uvRect.w * (uR - uL);
    const float vTop = vT + (rect.y - uvRect.y) / uvRect.h * (vB - vT);
    const float vBottom = vT + (rect.y + rect.h - uvRect.y) / uvRect.h * (vB - vT);
    const float pu = uLeft + (px - rect.x) / rect.w * (uRight - uLeft);
    const float pv = vTop + (py - rect.y) / rect.h * (vBottom - vTop);
    float uv[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    RotatePoints(pu, pv, uv, angle);
    const float p[4][2] = {
        {rect.x, rect.y}, {rect.x + rect.w, rect.y}, {rect.x + rect.w, rect.y + rect.h}, {rect.x, rect.y + rect.h}};
    Emit(p, uv, texture, colour);
}

void UiQuadDrawer::DrawGeneralQuad(const float points[4][2], const float uvs[4][2], UiResourceHandle texture,
                                   uint32_t colour) {
    // The area serves as a test of the handle alone: the uvs are not mapped into it and so refer
    // to the whole texture.
    UiTextureArea a;
    if (!GetUiTextureArea(texture, a)) return;
    Emit(points, uvs, texture, colour);
}

void UiQuadDrawer::DrawVertexStream(const VertexStream& stream) {
    if (stream.vertices.empty()) return;
    UiTextureArea a;
    if (!GetUiTextureArea(stream.texture, a)) return;
    Quad2DBuffer& b = GetQuad2DBuffer();
    if (!b.vertices) return;
    // The comparison keeps the unsigned subtraction from wrapping round when the buffer is at or
    // past its limit.
    const uint32_t room = b.count < Quad2DBuffer::kMaxVertices ? Quad2DBuffer::kMaxVertices - b.count : 0;
    // Rounds down to whole quads: 10 vertices with room for 6 give 6 / 4 * 4 = 4.
    const uint32_t n = std::min<uint32_t>(uint32_t(stream.vertices.size()), room) / 4 * 4;
    if (n == 0) return;
    SetTexture(stream.texture);
    std::copy_n(stream.vertices.data(), n, b.vertices + b.count);
    b.count += n;
}

// Takes one to three masks, the number of samplers the shader has. Quads drawn from here until
// EndMask are submitted with the mask state.
bool UiQuadDrawer::BeginMasks(int32_t count, const UiResourceHandle* textures, const UiRect* rects) {
    if (count < 1 || count > 3 || !textures || !rects) return false;
    UiTextureArea area[3];
    if (!GetUiTextureArea(textures[0], area[0])) return false;
    rend::CmdSetTextureArrayParam(area[0].texture, m_material, 0);
    Flush();
    float values[12] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (!GetUiTextureArea(textures[i], area[i])) return false;
            rend::CmdSetTextureArrayParam(area[i].texture, m_material, uint32_t(i));
        }
        const UiTextureArea& t = area[i];
        const UiRect& r = rects[i];
        // Four values per mask, a scale and an offset for x and y, that carry a texture coordinate
        // to a screen position from 0 to 1. For a rect with x 256, w 512 and a full area, ax is
        // 0.5 and the offset 0.25, so u 0 lands at 0.25 and u 1 at 0.75. The area must have an
        // extent on both axes.
        const float ax = r.w / (1024.0f * (t.u1 - t.u0)), ay = r.h / (768.0f * (t.v1 - t.v0));
        values[i * 4 + 0] = ax;
        values[i * 4 + 1] = ay;
        values[i * 4 + 2] = r.x / 1024.0f - ax * t.u0;
        values[i * 4 + 3] = r.y / 768.0f - ay * t.v0;
    }
    rend::CmdSetPin(m_material, kMaskCountPin, uint32_t(count));
    rend::CmdSetFloat4ArrayParam(m_material, values, uint32_t(count));
    m_maskActive = true;
    return true;
}

void UiQuadDrawer::EndMask() {
    // The masked quads must be submitted while the pin still holds their mask count.
    Flush();
    rend::CmdSetPin(m_material, kMaskCountPin, 0);
    m_maskActive = false;
}

void UiQuadDrawer::PushBlend(int32_t mode) {
    // Quads already buffered belong to the blend mode before this one.
    Flush();
    rend::CmdPushBlendMode(mode);
    ++m_blendDepth;
}

// An unmatched pop is refused before any command is written, so m_blendDepth cannot go below zero.
bool UiQuadDrawer::PopBlend() {
    if (m_blendDepth <= 0) {
        VK2_WARNING("UiDrawer::PopBlend(): no blend mode was pushed");
        return false;
    }
    Flush();
    rend::CmdPopBlendMode();
    --m_blendDepth;
    return true;
}

// Without this, state a script left open would carry over into later drawing. The loop ends
// because every successful PopBlend lowers the depth by one.
void UiQuadDrawer::CloseScriptState() {
    if (m_blendDepth > 0)
        VK2_WARNING("UiDrawer: %d blend mode(s) left pushed at the end of the UI frame are popped", m_blendDepth);
    while (m_blendDepth > 0) PopBlend();
    if (m_maskActive) {
        VK2_WARNING("UiDrawer: a mask left open at the end of the UI frame is ended");
        EndMask();
    }
}

void UiQuadDrawer::RenderToTexFinish() {
    m_targetHandle = -1;
    UpdateScreenMapping();
    // Must stand before the end command, so that quads meant for the target are queued ahead of
    // it.
    Flush();
    rend::AppendRenderCommand(rend::kOpRenderToTexEnd);
}

UiDrawer* CreateUiQuadDrawer() { return new UiQuadDrawer(); }

}  // namespace vk2
