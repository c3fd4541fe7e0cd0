/*
 * Edits a list of 2D vertices that share one texture handle, and replays recorded draw packets
 * through the quad drawer and the font manager. Vertex edits check their index or size first, so a
 * bad one changes nothing; four vertices in a row from the start of the list make one quad. In a
 * replay most packets only change the current state, and a text or texture packet draws with
 * whatever state has built up before it. Masks and text mode belong to that state and are closed
 * again at the end of the replay.
 */
#include "ui/widgets/streams/ui_vertex_stream.h"

#include <algorithm>
#include <cmath>

#include "core/kernel/logger.h"
#include "ui/fonts/font_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/drawing/ui_drawer.h"

namespace vk2 {

namespace {

// Texture coordinates are stored as 16-bit fixed point with 2048 steps to 1.0, so 0.5 becomes 1024
// and 20.0 stops at 32767. The bounds are tested before the cast because converting an
// out-of-range float to an integer is undefined; the negated test also catches NaN, which becomes
// 0.
int16_t Coord(float c) {
    const float f = c * 2048.0f;
    if (!(f > -32768.0f)) return f != f ? 0 : int16_t(-32768);
    if (f >= 32767.0f) return 32767;
    return int16_t(f);
}

// The corners run top left, top right, bottom right, bottom left. SetQuadTcs lists its coordinates
// in the same order, and the two must stay in step.
void Corners(const UiRect& r, float p[4][2]) {
    p[0][0] = r.x, p[0][1] = r.y;
    p[1][0] = r.x + r.w, p[1][1] = r.y;
    p[2][0] = r.x + r.w, p[2][1] = r.y + r.h;
    p[3][0] = r.x, p[3][1] = r.y + r.h;
}

TextRect ToText(const UiRect& r) { return TextRect{r.x, r.y, r.w, r.h}; }

}  // namespace

// --- Vertex stream. --------------------------------------------------------------------------

UiVertexStream::~UiVertexStream() { SetTexture(kUiResourceNone); }

// A bad index leaves x and y as the caller set them.
void UiVertexStream::GetVertexXY(int32_t index, float& x, float& y) const {
    if (index < 0 || size_t(index) >= vertices.size()) return;
    x = vertices[size_t(index)].x, y = vertices[size_t(index)].y;
}

bool UiVertexStream::Reserve(uint32_t n) {
    if (n > kMaxVertices) {
        VK2_ERROR("VertexStream: room for %u vertices is over the limit of %u", n, kMaxVertices);
        return false;
    }
    if (n > vertices.capacity()) vertices.reserve(n);
    return true;
}

// Added vertices are zeroed; a smaller size drops vertices from the end.
bool UiVertexStream::SetSize(uint32_t n) {
    if (!Reserve(n)) return false;
    vertices.resize(n, Quad2DVertex{});
    return true;
}

bool UiVertexStream::PushVertex(float x, float y, uint32_t colour, float u, float v) {
    if (!Reserve(uint32_t(vertices.size()) + 1)) return false;
    vertices.push_back({x, y, Coord(u), Coord(v), colour});
    return true;
}

// With 8 vertices in the stream, the size goes to 12 and the new quad is number 2, vertices 8 to
// 11.
bool UiVertexStream::PushQuad(const UiRect& r, uint32_t colour, float u0, float v0, float u1, float v1) {
    const uint32_t n = uint32_t(vertices.size());
    if (!SetSize(n + 4)) return false;
    SetQuad(n / 4, r, colour, u0, v0, u1, v1);
    return true;
}

void UiVertexStream::PopVertices(uint32_t n) { vertices.resize(vertices.size() - std::min<size_t>(n, vertices.size())); }

void UiVertexStream::PopQuads(uint32_t n) {
    // The product is taken in 64 bits: 0x40000000 quads would wrap to 0 vertices in 32 bits and
    // remove nothing instead of emptying the stream.
    const uint64_t want = uint64_t(n) * 4u;
    vertices.resize(vertices.size() - size_t(std::min<uint64_t>(want, vertices.size())));
}

void UiVertexStream::SwapVertices(uint32_t i, uint32_t j) {
    if (HasVertex(i) && HasVertex(j)) std::swap(vertices[i], vertices[j]);
}

void UiVertexStream::SwapQuads(uint32_t i, uint32_t j) {
    if (!HasQuad(i) || !HasQuad(j)) return;
    std::swap_ranges(vertices.begin() + size_t(i) * 4, vertices.begin() + size_t(i) * 4 + 4,
                     vertices.begin() + size_t(j) * 4);
}

void UiVertexStream::SetVertex(uint32_t i, float x, float y, uint32_t colour, float u, float v) {
    if (HasVertex(i)) vertices[i] = {x, y, Coord(u), Coord(v), colour};
}

void UiVertexStream::SetQuad(uint32_t q, const UiRect& r, uint32_t colour, float u0, float v0, float u1, float v1) {
    if (!HasQuad(q)) return;
    SetQuadRect(q, r);
    SetQuadColor(q, colour);
    SetQuadTcs(q, u0, v0, u1, v1);
}

void UiVertexStream::SetPos(uint32_t i, float x, float y) {
    if (HasVertex(i)) vertices[i].x = x, vertices[i].y = y;
}

void UiVertexStream::SetQuadRect(uint32_t q, const UiRect& r) {
    if (!HasQuad(q)) return;
    float p[4][2];
    Corners(r, p);
    for (int k = 0; k < 4; ++k) vertices[size_t(q) * 4 + k].x = p[k][0], vertices[size_t(q) * 4 + k].y = p[k][1];
}

void UiVertexStream::SetColor(uint32_t i, uint32_t colour) {
    if (HasVertex(i)) vertices[i].colour = colour;
}

void UiVertexStream::SetQuadColor(uint32_t q, uint32_t colour) {
    if (!HasQuad(q)) return;
    for (int k = 0; k < 4; ++k) vertices[size_t(q) * 4 + k].colour = colour;
}

void UiVertexStream::SetColorOnRange(uint32_t first, uint32_t count, uint32_t colour) {
    // The range is coloured whole or not at all. The 64-bit sum keeps a large first index from
    // wrapping round to a small end that would pass the test.
    if (count == 0 || uint64_t(first) + count > vertices.size()) return;
    for (uint32_t k = 0; k < count; ++k) vertices[first + k].colour = colour;
}

void UiVertexStream::SetTcs(uint32_t i, float u, float v) {
    if (HasVertex(i)) vertices[i].u = Coord(u), vertices[i].v = Coord(v);
}

void UiVertexStream::SetQuadTcs(uint32_t q, float u0, float v0, float u1, float v1) {
    if (!HasQuad(q)) return;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; ++k) {
        vertices[size_t(q) * 4 + k].u = Coord(uv[k][0]);
        vertices[size_t(q) * 4 + k].v = Coord(uv[k][1]);
    }
}

// The stream holds one reference on its texture: the old handle is released and the new one
// referenced, each only while the manager still knows it. The destructor passes kUiResourceNone to
// give the last reference back.
void UiVertexStream::SetTexture(UiResourceHandle handle) {
    if (g_uiManager && texture != kUiResourceNone && g_uiManager->IsResourceHandleValid(texture))
        g_uiManager->ReleaseResourceHandle(texture);
    texture = handle;
    if (g_uiManager && texture != kUiResourceNone && g_uiManager->IsResourceHandleValid(texture))
        g_uiManager->ReferenceResourceHandle(texture);
}

void UiVertexStream::Offset(float dx, float dy) {
    for (Quad2DVertex& v : vertices) v.x += dx, v.y += dy;
}

void UiVertexStream::CopyFrom(const UiVertexStream& other) {
    // Copying onto itself has to stop here, since the clear below would empty the source as well.
    if (&other == this) return;
    vertices.clear();
    // A vector may have grown its capacity past kMaxVertices, and Reserve would refuse such a
    // number, so it is capped first.
    Reserve(uint32_t(std::min<size_t>(other.vertices.capacity(), kMaxVertices)));
    SetTexture(other.texture);
    vertices = other.vertices;
}

// --- Packet drawing. -------------------------------------------------------------------------

bool UiPacketDrawing::Append(const DrawPacket& p) {
    if (m_packets.size() >= kMaxPackets) {
        VK2_ERROR("PacketDrawing: over %u packets; the packet is dropped", kMaxPackets);
        return false;
    }
    m_packets.push_back(p);
    return true;
}

void UiPacketDrawing::Reserve(uint32_t n) {
    if (n > kMaxPackets) {
        VK2_ERROR("PacketDrawing::SetCapacity(): %u packets is over the limit of %u", n, kMaxPackets);
        return;
    }
    m_packets.reserve(n);
}

void UiPacketDrawing::Reset() {
    m_packets.clear();
    m_s = State{};
}

void UiPacketDrawing::PopItems(uint32_t n) { m_packets.resize(m_packets.size() - std::min<size_t>(n, m_packets.size())); }

void UiPacketDrawing::SwapItems(uint32_t a, uint32_t b) {
    if (a < m_packets.size() && b < m_packets.size()) std::swap(m_packets[a], m_packets[b]);
}

// The kind test keeps a caller from changing, say, a rectangle packet as if it were a text. The
// pointer goes into the vector, so it must not be kept across calls that add, remove or swap
// packets.
DrawPacket* UiPacketDrawing::Find(uint32_t index, int32_t kind) {
    return (index < m_packets.size() && m_packets[index].kind == kind) ? &m_packets[index] : nullptr;
}

// A mask is ended by the side that began it, which textMode tells. The mode must therefore be
// switched only after this call.
void UiPacketDrawing::EndMasks() {
    if (!m_s.maskActive) return;
    if (m_s.textMode) {
        if (FontManager* f = GetFontManager()) f->EndMask();
    } else if (UiQuadDrawer* d = UiQuadDrawer::Get()) {
        d->EndMask();
    }
    m_s.maskActive = false;
}

// The first mask is required: a second one alone masks nothing. Text uses only the first, while
// the quad drawer takes both. If the mask can't begin, maskActive stays false and no end call
// follows.
void UiPacketDrawing::ApplyMasks() {
    if (m_s.maskActive || m_s.mask1 == kUiResourceNone) return;
    if (m_s.textMode) {
        rend::Texture* t = g_uiManager ? g_uiManager->GetTextureByHandle(m_s.mask1) : nullptr;
        FontManager* f = GetFontManager();
        if (!t || !f) return;
        f->BeginMask(t, ToText(m_s.maskRect1));
    } else {
        UiQuadDrawer* d = UiQuadDrawer::Get();
        if (!d) return;
        const UiResourceHandle tex[2] = {m_s.mask1, m_s.mask2};
        const UiRect rects[2] = {m_s.maskRect1, m_s.maskRect2};
        if (!d->BeginMasks(m_s.mask2 == kUiResourceNone ? 1 : 2, tex, rects)) return;
    }
    m_s.maskActive = true;
}

void UiPacketDrawing::RefreshMasks() {
    EndMasks();
    ApplyMasks();
    // Cleared even when no mask could begin, so the next try waits for another mask packet or a
    // change between text and textures.
    m_s.maskDirty = false;
}

void UiPacketDrawing::DrawText(const std::u16string& text) {
    UiQuadDrawer* d = UiQuadDrawer::Get();
    // Going from quads to text ends the quad drawer's mask, marks the masks dirty so that they
    // begin again on the font side, and stops the drawer before the font manager draws.
    if (!m_s.textMode) {
        EndMasks();
        m_s.maskDirty = true;
        if (d) d->EndUiDrawing();
        m_s.textMode = true;
    }
    if (m_s.maskDirty) RefreshMasks();
    FontManager* f = GetFontManager();
    if (!f) return;
    // Turns a spacing into an int without an undefined cast: NaN gives 0 and values beyond the int
    // range stop at its ends.
    auto spacing = [](float s) {
        if (!(s > -2147483648.0f)) return s != s ? 0 : int(-2147483647 - 1);
        return s >= 2147483647.0f ? 2147483647 : int(s);
    };
    const TextRect clip = ToText(m_s.clip);
    f->DrawText(text.c_str(), m_s.font, ToText(m_s.rect), m_s.colour, m_s.format, &clip, spacing(m_s.spacing[0]),
                spacing(m_s.spacing[1]), spacing(m_s.spacing[2]));
}

void UiPacketDrawing::DrawTexture(UiResourceHandle handle) {
    UiQuadDrawer* d = UiQuadDrawer::Get();
    if (!d) return;
    if (m_s.textMode) {
        EndMasks();
        m_s.maskDirty = true;
        d->SetDrawing(true);
        m_s.textMode = false;
    }
    if (m_s.maskDirty) RefreshMasks();
    const UiRect& r = m_s.rect;
    // A rectangle angle wins over a texture angle, and either counts only from 0.001 up. The
    // rotated rectangle gets just the size and centre, so the clip and texture coordinates have no
    // effect on it.
    if (std::fabs(m_s.angle) >= 0.001f) {
        d->DrawRotatedRect(r.w, r.h, handle, m_s.colour, m_s.angle, m_s.centre[0], m_s.centre[1]);
    } else if (std::fabs(m_s.uvAngle) >= 0.001f) {
        d->DrawRotatedUVRect(m_s.clip, r, handle, m_s.colour, m_s.uvAngle, m_s.centre[0], m_s.centre[1], m_s.uv[0],
                             m_s.uv[1], m_s.uv[2], m_s.uv[3]);
    } else {
        d->DrawClippedRect(r, m_s.clip, handle, m_s.colour, m_s.uv[0], m_s.uv[1], m_s.uv[2], m_s.uv[3]);
    }
}

// Leaves the drawer as Draw found it: back from text mode, no mask open, and the blend pushed at
// the start popped.
void UiPacketDrawing::Finish() {
    UiQuadDrawer* d = UiQuadDrawer::Get();
    if (m_s.textMode) {
        EndMasks();
        m_s.maskDirty = true;
        if (d) d->SetDrawing(true);
        m_s.textMode = false;
    }
    if (m_s.maskActive) {
        if (d) d->EndMask();
        m_s.maskActive = false;
    }
    if (d) d->PopBlend();
}

void UiPacketDrawing::Draw() {
    UiQuadDrawer* d = UiQuadDrawer::Get();
    // Returning before PushBlend keeps the blend stack balanced, as Finish is not reached.
    if (m_packets.empty() || !d) return;
    m_s = State{};
    d->PushBlend(2);
    for (const DrawPacket& p : m_packets) {
        switch (p.kind) {
            case kPacketColor: m_s.colour = p.u; break;
            case kPacketRect: m_s.rect = {p.f[0], p.f[1], p.f[2], p.f[3]}; break;
            case kPacketClipRect: m_s.clip = {p.f[0], p.f[1], p.f[2], p.f[3]}; break;
            case kPacketTextureUV: std::copy_n(p.f, 4, m_s.uv); break;
            case kPacketFont: m_s.font = p.i; break;
            case kPacketTextFormatFlags: m_s.format = p.u; break;
            case kPacketTextSpacings: std::copy_n(p.f, 3, m_s.spacing); break;
            case kPacketAngle: m_s.angle = p.f[0]; break;
            case kPacketUVAngle: m_s.uvAngle = p.f[0]; break;
            case kPacketRotationCenter: m_s.centre[0] = p.f[0], m_s.centre[1] = p.f[1]; break;
            // Mask packets only mark the masks dirty, so a texture and its rectangle set one after
            // the other cost one restart, at the next draw.
            case kPacketMaskTexture1: m_s.mask1 = p.i, m_s.maskDirty = true; break;
            case kPacketMaskRect1: m_s.maskRect1 = {p.f[0], p.f[1], p.f[2], p.f[3]}, m_s.maskDirty = true; break;
            case kPacketMaskTexture2: m_s.mask2 = p.i, m_s.maskDirty = true; break;
            case kPacketMaskRect2: m_s.maskRect2 = {p.f[0], p.f[1], p.f[2], p.f[3]}, m_s.maskDirty = true; break;
            case kPacketBlendMode:
                // Popping before pushing keeps exactly one blend of this drawing on the stack,
                // however many packets change it. The first comparison is with 2, the mode pushed
                // above and the default in State.
                if (p.i != m_s.blend) {
                    d->PopBlend();
                    d->PushBlend(p.i);
                    m_s.blend = p.i;
                }
                break;
            case kPacketText:
                if (!p.text.empty()) DrawText(p.text);
                break;
            case kPacketTexture:
                if (p.i != kUiResourceNone) DrawTexture(p.i);
                break;
            default: break;
        }
    }
    Finish();
}

}  // namespace vk2
