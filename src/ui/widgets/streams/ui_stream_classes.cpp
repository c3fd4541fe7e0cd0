// The script faces of VertexStream and PacketDrawing, and the stream and
// packet layers.
#include <cmath>
#include <string>

#include "core/console/cvar_table.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "ui/widgets/streams/ui_stream_layers.h"
#include "ui/window/wnd.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

// --- VertexStream. ---------------------------------------------------------------------------
UiVertexStream* S(A* a) { return static_cast<UiVertexStream*>(a->Self<VertexStream>(VertexStream::s_classInfo)); }
// The four floats stand for left, top, width and height, the same layout GetQuadRect returns. They
// are copied out at once, so reading further arguments cannot change the result.
UiRect QuatArg(A* a, int i) {
    const float* q = a->GetQuat(i);
    return UiRect{q[0], q[1], q[2], q[3]};
}

// The returned number is the count of values pushed for the script: 0 for setters, 1 for a getter
// that has an answer. Indices are passed on unchanged, so vertex 0 and quad 0 are the first.
// Arguments are read even when the object is null, and only the operation itself is skipped.
const ScriptMethod kStreamMethods[] = {
    {"SetCapacity", [](A* a) { auto* s = S(a); const uint32_t n = a->GetUInt(1); if (s) s->Reserve(n); return 0; }},
    {"GetCapacity", [](A* a) { auto* s = S(a); return U(a, s ? s->Capacity() : 0u); }},
    {"SetSize", [](A* a) { auto* s = S(a); const uint32_t n = a->GetUInt(1); if (s) s->SetSize(n); return 0; }},
    {"GetSize", [](A* a) { auto* s = S(a); return U(a, s ? uint32_t(s->vertices.size()) : 0u); }},
    {"Clear", [](A* a) { if (auto* s = S(a)) s->Clear(); return 0; }},
    {"PushVertex",
     [](A* a) {
         auto* s = S(a);
         const float* p = a->GetVec3(1);
         // Only x and y of the vector matter; z is dropped. Both are copied into locals before the
         // next arguments are read.
         const float x = p[0], y = p[1];
         const uint32_t c = a->GetUInt(2);
         const float u = a->GetFloat(3), v = a->GetFloat(4);
         if (s) s->PushVertex(x, y, c, u, v);
         return 0;
     }},
    {"PushQuad",
     [](A* a) {
         auto* s = S(a);
         const UiRect r = QuatArg(a, 1);
         const uint32_t c = a->GetUInt(2);
         const float u0 = a->GetFloat(3), v0 = a->GetFloat(4), u1 = a->GetFloat(5), v1 = a->GetFloat(6);
         if (s) s->PushQuad(r, c, u0, v0, u1, v1);
         return 0;
     }},
    {"PopVertices", [](A* a) { auto* s = S(a); const uint32_t n = a->GetUInt(1); if (s) s->PopVertices(n); return 0; }},
    {"PopQuads", [](A* a) { auto* s = S(a); const uint32_t n = a->GetUInt(1); if (s) s->PopQuads(n); return 0; }},
    {"SwapVertices",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1), j = a->GetUInt(2);
         if (s) s->SwapVertices(i, j);
         return 0;
     }},
    {"SwapQuads",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1), j = a->GetUInt(2);
         if (s) s->SwapQuads(i, j);
         return 0;
     }},
    {"SetVertex",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         const float* p = a->GetVec3(2);
         const float x = p[0], y = p[1];
         const uint32_t c = a->GetUInt(3);
         const float u = a->GetFloat(4), v = a->GetFloat(5);
         if (s) s->SetVertex(i, x, y, c, u, v);
         return 0;
     }},
    {"SetQuad",
     [](A* a) {
         auto* s = S(a);
         const uint32_t q = a->GetUInt(1);
         const UiRect r = QuatArg(a, 2);
         const uint32_t c = a->GetUInt(3);
         const float u0 = a->GetFloat(4), v0 = a->GetFloat(5), u1 = a->GetFloat(6), v1 = a->GetFloat(7);
         if (s) s->SetQuad(q, r, c, u0, v0, u1, v1);
         return 0;
     }},
    {"SetPos",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         const float* p = a->GetVec3(2);
         if (s) s->SetPos(i, p[0], p[1]);
         return 0;
     }},
    {"SetQuadRect",
     [](A* a) {
         auto* s = S(a);
         const uint32_t q = a->GetUInt(1);
         const UiRect r = QuatArg(a, 2);
         if (s) s->SetQuadRect(q, r);
         return 0;
     }},
    {"GetPos",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         // A null object or an index outside the stream pushes nothing, so the script can tell a
         // missing vertex from one at 0, 0.
         if (!s || !s->HasVertex(i)) return 0;
         a->PushVec3(Vec3(s->vertices[i].x, s->vertices[i].y, 0.0f));
         return 1;
     }},
    {"GetQuadRect",
     [](A* a) {
         auto* s = S(a);
         const uint32_t q = a->GetUInt(1);
         if (!s || !s->HasQuad(q)) return 0;
         // Quad q owns four consecutive vertices from q * 4 on, so quad 3 starts at vertex 12. The
         // index is widened before the multiplication, which keeps a large q from wrapping at 32
         // bits where size_t is wider.
         const Quad2DVertex* v = s->vertices.data() + size_t(q) * 4;
         Quat r;
         // Vertices 0 and 2 are opposite corners, and their difference is the size: corners (10,
         // 20) and (110, 70) give 10, 20, 100, 50.
         r.x = v[0].x, r.y = v[0].y, r.z = v[2].x - v[0].x, r.w = v[2].y - v[0].y;
         a->PushQuat(r);
         return 1;
     }},
    {"SetColor",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1), c = a->GetUInt(2);
         if (s) s->SetColor(i, c);
         return 0;
     }},
    {"SetQuadColor",
     [](A* a) {
         auto* s = S(a);
         const uint32_t q = a->GetUInt(1), c = a->GetUInt(2);
         if (s) s->SetQuadColor(q, c);
         return 0;
     }},
    {"SetColorOnRange",
     [](A* a) {
         auto* s = S(a);
         const uint32_t f = a->GetUInt(1), n = a->GetUInt(2), c = a->GetUInt(3);
         if (s) s->SetColorOnRange(f, n, c);
         return 0;
     }},
    {"GetColor",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         return s && s->HasVertex(i) ? U(a, s->vertices[i].colour) : 0;
     }},
    {"SetTcs",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         const float u = a->GetFloat(2), v = a->GetFloat(3);
         if (s) s->SetTcs(i, u, v);
         return 0;
     }},
    {"SetQuadTcs",
     [](A* a) {
         auto* s = S(a);
         const uint32_t q = a->GetUInt(1);
         const float u0 = a->GetFloat(2), v0 = a->GetFloat(3), u1 = a->GetFloat(4), v1 = a->GetFloat(5);
         if (s) s->SetQuadTcs(q, u0, v0, u1, v1);
         return 0;
     }},
    {"GetU",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         return s && s->HasVertex(i) ? F(a, UiVertexStream::ReadCoord(s->vertices[i].u)) : 0;
     }},
    {"GetV",
     [](A* a) {
         auto* s = S(a);
         const uint32_t i = a->GetUInt(1);
         return s && s->HasVertex(i) ? F(a, UiVertexStream::ReadCoord(s->vertices[i].v)) : 0;
     }},
    {"SetTexture", [](A* a) { auto* s = S(a); const int h = a->GetInt(1); if (s) s->SetTexture(h); return 0; }},
    {"GetTexture", [](A* a) { auto* s = S(a); return I(a, s ? s->texture : -1); }},
    {nullptr, nullptr},
};

// --- PacketDrawing. --------------------------------------------------------------------------
UiPacketDrawing* D(A* a) { return static_cast<UiPacketDrawing*>(a->Self<vk2Unk>(g_packetDrawingClassInfo)); }

// Names the part of a DrawPacket that holds the value: i, u, f[0], all four of f, the first three
// of f, or text.
enum ValueType { kInt, kUInt, kFloat, kRect, kTriple, kText };
// Indexed by packet kind, so the order must follow the kind constants. An entry too many fails to
// compile, but a missing one at the end would silently become kInt, the enum's zero value.
constexpr ValueType kValueTypes[kPacketKindCount] = {
    kText, kInt, kUInt, kRect, kRect, kInt, kRect, kInt, kRect, kInt, kRect, kInt, kUInt, kTriple, kFloat, kFloat, kTriple,
};

// Reads argument i as the value of a packet of kind K.
template <int K>
void ReadValue(A* a, int i, DrawPacket& p) {
    // The kind is set here together with the value, so a packet filled by this function cannot
    // carry the value type of another kind. Fields the kind does not use keep their initial state.
    p.kind = K;
    switch (kValueTypes[K]) {
        case kInt: p.i = a->GetInt(i); break;
        case kUInt: p.u = a->GetUInt(i); break;
        case kFloat: p.f[0] = a->GetFloat(i); break;
        case kRect: {
            const float* q = a->GetQuat(i);
            for (int k = 0; k < 4; ++k) p.f[k] = q[k];
            break;
        }
        case kTriple: {
            const float* v = a->GetVec3(i);
            for (int k = 0; k < 3; ++k) p.f[k] = v[k];
            break;
        }
        case kText: {
            // An argument that yields no WStr gives an empty text. Otherwise the characters are
            // copied into the packet, which then no longer depends on the script's string object.
            auto* w = static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
            p.text = w ? w->Text() : std::u16string();
            break;
        }
    }
}

// One string object, created on first use and marked as engine owned, serves all text getters.
// Each text getter call overwrites what the previous one put there, so the content must not be
// relied on across calls.
WStr& SharedText() {
    static WStr* text = [] {
        auto* w = new WStr();
        w->SetEngineOwned(true);
        return w;
    }();
    return *text;
}

// Pushes the packet's value, or the default of the kind when p is null. A getter for a missing
// packet thus still returns one value, unlike the vertex getters above, which return none.
template <int K>
int PushValue(A* a, const DrawPacket* p) {
    DrawPacket def;  // the replay state's default of the kind
    def.kind = K;
    // The defaults are spelled out per kind: -1 for the handles, mode 2 for blending, 0xFFFFFFFF
    // for the colour, and 1 for the last two numbers of the texture coordinates. A kind not listed
    // uses the packet's initial values.
    if (K == kPacketTexture || K == kPacketMaskTexture1 || K == kPacketMaskTexture2 || K == kPacketFont) def.i = -1;
    if (K == kPacketBlendMode) def.i = 2;
    if (K == kPacketColor) def.u = 0xFFFFFFFFu;
    if (K == kPacketTextureUV) def.f[2] = def.f[3] = 1.0f;
    // Bound by reference, so a stored text is not copied just to be read.
    const DrawPacket& v = p ? *p : def;
    switch (kValueTypes[K]) {
        case kInt: return I(a, v.i);
        case kUInt: return U(a, v.u);
        case kFloat: return F(a, v.f[0]);
        case kRect: {
            Quat q;
            q.x = v.f[0], q.y = v.f[1], q.z = v.f[2], q.w = v.f[3];
            a->PushQuat(q);
            return 1;
        }
        case kTriple: a->PushVec3(Vec3(v.f[0], v.f[1], v.f[2])); return 1;
        case kText: {
            WStr& w = SharedText();
            w.Assign(v.text.c_str());
            return O(a, &w);
        }
    }
    return 0;
}

// Reads the value even without an object, then appends a complete packet of kind K at the end of
// the list.
template <int K>
int Push(A* a) {
    UiPacketDrawing* d = D(a);
    DrawPacket p;
    ReadValue<K>(a, 1, p);
    if (d) d->Append(p);
    return 0;
}
// Takes the value as argument 1 and the index as argument 2, the reverse of the stream setters,
// which take the index first.
template <int K>
int Set(A* a) {
    UiPacketDrawing* d = D(a);
    DrawPacket p;
    ReadValue<K>(a, 1, p);
    const uint32_t index = a->GetUInt(2);
    // The lookup asks for index and kind together, and the whole packet is replaced only when it
    // finds one. Otherwise the call changes nothing.
    if (DrawPacket* t = d ? d->Find(index, K) : nullptr) *t = p;
    return 0;
}
// Here the index is argument 1, since there is no value to pass. A failed lookup reaches PushValue
// as null and comes back as the kind's default.
template <int K>
int Get(A* a) {
    UiPacketDrawing* d = D(a);
    const uint32_t index = a->GetUInt(1);
    return PushValue<K>(a, d ? d->Find(index, K) : nullptr);
}

// Expands one name into three table rows: Text with kPacketText gives PushText, SetText and
// GetText, each bound to the template instance of that kind.
#define VK2_PACKET_METHODS(Name, K) {"Push" #Name, Push<K>}, {"Set" #Name, Set<K>}, {"Get" #Name, Get<K>}
const ScriptMethod kPacketMethods[] = {
    {"SetCapacity", [](A* a) { auto* d = D(a); const uint32_t n = a->GetUInt(1); if (d) d->Reserve(n); return 0; }},
    {"GetSize", [](A* a) { auto* d = D(a); return U(a, d ? d->Size() : 0u); }},
    {"Reset", [](A* a) { if (auto* d = D(a)) d->Reset(); return 0; }},
    {"PopItems", [](A* a) { auto* d = D(a); const uint32_t n = a->GetUInt(1); if (d) d->PopItems(n); return 0; }},
    {"SwapItems",
     [](A* a) {
         auto* d = D(a);
         const uint32_t i = a->GetUInt(1), j = a->GetUInt(2);
         if (d) d->SwapItems(i, j);
         return 0;
     }},
    {"Draw", [](A* a) { if (auto* d = D(a)) d->Draw(); return 0; }},
    VK2_PACKET_METHODS(Text, kPacketText),
    // The texture packet's setter and getter are SetTexture / GetTexture.
    VK2_PACKET_METHODS(Texture, kPacketTexture),
    VK2_PACKET_METHODS(Color, kPacketColor),
    VK2_PACKET_METHODS(Rect, kPacketRect),
    VK2_PACKET_METHODS(ClipRect, kPacketClipRect),
    VK2_PACKET_METHODS(MaskTexture1, kPacketMaskTexture1),
    VK2_PACKET_METHODS(MaskRect1, kPacketMaskRect1),
    VK2_PACKET_METHODS(MaskTexture2, kPacketMaskTexture2),
    VK2_PACKET_METHODS(MaskRect2, kPacketMaskRect2),
    VK2_PACKET_METHODS(BlendMode, kPacketBlendMode),
    VK2_PACKET_METHODS(TextureUV, kPacketTextureUV),
    VK2_PACKET_METHODS(Font, kPacketFont),
    VK2_PACKET_METHODS(TextFormatFlags, kPacketTextFormatFlags),
    VK2_PACKET_METHODS(TextSpacings, kPacketTextSpacings),
    VK2_PACKET_METHODS(Angle, kPacketAngle),
    VK2_PACKET_METHODS(UVAngle, kPacketUVAngle),
    VK2_PACKET_METHODS(RotationCenter, kPacketRotationCenter),
    {nullptr, nullptr},
};
#undef VK2_PACKET_METHODS

vk2Unk* NewStream() { return new UiVertexStream(); }
vk2Unk* NewPackets() { return new UiPacketDrawing(); }

// Answers null for a negative handle, a missing manager, an unknown handle or an object that is
// not a window. The kind test is what makes the downcast valid.
Wnd* OwnerWnd(UiHandle h) {
    if (h < 0 || !g_uiManager) return nullptr;
    UiObj* o = g_uiManager->GetWndByHandle(h);
    return (o && o->IsKindOf(Wnd::s_classInfo)) ? static_cast<Wnd*>(o) : nullptr;
}

// A list of exactly n numbers; false otherwise (out keeps what was read).
bool Numbers(const ScriptDict& entry, const char* key, int n, float* out) {
    ScriptDict list;
    if (entry.GetFieldType(key) != kScriptTable || !entry.GetDict(list, key)) return false;
    if (list.GetLength() != n) return false;
    for (int i = 0; i < n; ++i)
        if (!list.GetFloatAt(i, out[i])) return false;
    return true;
}

// Gives the layer factories the WndLayer* return type they are registered with; the creators above
// return vk2Unk* for class records instead.
template <typename T>
WndLayer* Make() {
    return new T();
}

}  // namespace

ClassInfo UiVertexStreamLayer::s_classInfo("VertexStreamLayer", sizeof(UiVertexStreamLayer),
                                           CreateClassInstance<UiVertexStreamLayer>, DestroyClassInstance,
                                           &WndLayer::s_classInfo);
ClassInfo UiPacketLayer::s_classInfo("PacketLayer", sizeof(UiPacketLayer), CreateClassInstance<UiPacketLayer>,
                                     DestroyClassInstance, &WndLayer::s_classInfo);

// --- Stream layer. ---------------------------------------------------------------------------

UiVertexStreamLayer::UiVertexStreamLayer() : m_stream(new UiVertexStream()) { SetClassInfo(&s_classInfo); }
// The layer is the sole owner of its stream. CopyFrom therefore copies the contents and never the
// pointer, which would otherwise be deleted twice.
UiVertexStreamLayer::~UiVertexStreamLayer() { delete m_stream; }

// The vertices hold absolute positions, so following the window means shifting them all by the
// distance from the last origin. With an origin at x 100, a call with 110 moves them by 10.
void UiVertexStreamLayer::UpdatePosition(float x, float y) {
    // The origin stays as it is when a move is skipped, so tiny steps add up and are applied once
    // their sum passes 0.001 on either axis.
    if (std::fabs(x - originX) <= 0.001f && std::fabs(y - originY) <= 0.001f) return;
    m_stream->Offset(x - originX, y - originY);
    originX = x, originY = y;
}

// Both rectangles are ignored because the vertices already carry their final position. Mode 2 is
// drawn without touching the blend stack; for other modes the push and the pop must stay paired
// around the draw.
void UiVertexStreamLayer::Draw(const UiRect&, const UiRect&) {
    UiQuadDrawer* d = UiQuadDrawer::Get();
    if (!d) return;
    if (blendMode != 2) d->PushBlend(blendMode);
    d->DrawVertexStream(*m_stream);
    if (blendMode != 2) d->PopBlend();
}

// Appends one quad per entry. An entry that is not a dictionary is skipped, and one with unusable
// texture coordinates is still added with the full texture; both make the result false while
// reading goes on. A refused push ends the loop, and the quads added so far remain.
bool UiVertexStreamLayer::ReadQuads(const ScriptDict& list, float refW, float refH, float ox, float oy) {
    bool ok = true;
    const int n = list.GetLength();
    // Four vertices per entry on top of those present: 8 vertices and 3 entries ask for 20. The
    // clamp keeps a negative length from turning into a huge unsigned number.
    m_stream->Reserve(uint32_t(m_stream->vertices.size()) + uint32_t(std::max(n, 0)) * 4u);
    float tw = 0.0f, th = 0.0f;
    // Texture coordinates in the script are in texels and need this size to be normalised, which
    // is why Load sets the texture before it reads a list.
    UiTextureSize(g_uiManager ? g_uiManager->GetTextureByHandle(m_stream->texture) : nullptr, tw, th);
    for (int i = 0; i < n; ++i) {
        ScriptDict e;
        if (!list.GetDictAt(e, i)) {
            ok = false;
            continue;
        }
        UiRect r;
        Quat q;
        // "rect" is in units of the reference resolution and gets scaled, while "rectAbs" is taken
        // as it stands and is looked at only when "rect" is unusable. An entry with neither keeps
        // the rectangle as constructed and does not count as a failure.
        if (e.GetFieldType("rect") == kScriptQuat && e.GetQuat("rect", q))
            r = ScaleRectToVirtual(refW, refH, UiRect{q.x, q.y, q.z, q.w});
        else if (e.GetFieldType("rectAbs") == kScriptQuat && e.GetQuat("rectAbs", q))
            r = UiRect{q.x, q.y, q.z, q.w};
        r.x += ox, r.y += oy;
        float uv[4] = {0, 0, 1, 1};
        if (e.GetFieldType("tcs") != kScriptNil) {
            float t[4];
            if (tw > 0.0f && th > 0.0f && Numbers(e, "tcs", 4, t)) {
                // The input is left, top, width, height and the output two corners. On a 256 by
                // 128 texture, 64, 32, 64, 32 becomes 0.25, 0.25, 0.5, 0.5.
                uv[0] = t[0] / tw, uv[1] = t[1] / th, uv[2] = (t[0] + t[2]) / tw, uv[3] = (t[1] + t[3]) / th;
            } else {
                ok = false;
            }
        }
        // The layer's own colour applies unless the entry has a numeric one, so it has to be
        // loaded before the lists are read.
        uint32_t c = colour;
        if (e.GetFieldType("color") == kScriptNumber) e.GetColor(c);
        if (!m_stream->PushQuad(r, c, uv[0], uv[1], uv[2], uv[3])) return false;
    }
    return ok;
}

// Works like ReadQuads on single vertices, but is stricter: an entry without a position or without
// "tcs" makes the result false, though its vertex is still pushed with zeros so that later
// vertices keep their place.
bool UiVertexStreamLayer::ReadVertices(const ScriptDict& list, float refW, float refH, float ox, float oy) {
    bool ok = true;
    const int n = list.GetLength();
    float tw = 0.0f, th = 0.0f;
    UiTextureSize(g_uiManager ? g_uiManager->GetTextureByHandle(m_stream->texture) : nullptr, tw, th);
    for (int i = 0; i < n; ++i) {
        ScriptDict e;
        if (!list.GetDictAt(e, i)) {
            ok = false;
            continue;
        }
        float p[2] = {0, 0};
        if (Numbers(e, "pos", 2, p)) {
            // Scales from the reference resolution to the 1024 by 768 virtual screen. With a
            // reference of 1280 by 1024, the position 640, 512 becomes 512, 384.
            p[0] = p[0] * 1024.0f / refW, p[1] = p[1] * 768.0f / refH;
        } else if (!Numbers(e, "posAbs", 2, p)) {
            // Reset because Numbers may have stored the first value before it failed on the
            // second.
            p[0] = p[1] = 0.0f;
            ok = false;
        }
        float t[2] = {0, 0};
        if (Numbers(e, "tcs", 2, t)) {
            // A texture side of unknown size gives coordinate 0 instead of a division by zero, and
            // unlike in ReadQuads this does not count as a failure.
            t[0] = tw > 0.0f ? t[0] / tw : 0.0f, t[1] = th > 0.0f ? t[1] / th : 0.0f;
        } else {
            t[0] = t[1] = 0.0f;
            ok = false;
        }
        uint32_t c = colour;
        if (e.GetFieldType("color") == kScriptNumber) e.GetColor(c);
        if (!m_stream->PushVertex(p[0] + ox, p[1] + oy, c, t[0], t[1])) return false;
    }
    return ok;
}

// Reads the base layer first, then texture, capacity and one vertex list; the list depends on the
// earlier steps. A base failure returns before the stream is touched. A false result from the list
// still leaves the vertices that were read in the stream.
bool UiVertexStreamLayer::Load(const ScriptDict& entry, bool stretch) {
    if (!WndLayer::Load(entry, stretch)) return false;
    const char* name = nullptr;
    if (entry.GetFieldType("texture") == kScriptString && entry.GetString("texture", name) && name && *name &&
        g_uiManager) {
        const UiResourceHandle h = g_uiManager->GetResourceHandleByName(name, kResTexture);
        // The stream is given the handle before the one obtained by the lookup is released. A
        // failed lookup passes kUiResourceNone on and has nothing to release.
        m_stream->SetTexture(h);
        if (h != kUiResourceNone) g_uiManager->ReleaseResourceHandle(h);
    }
    int capacity = 0;
    if (entry.GetFieldType("capacity") == kScriptNumber && entry.GetInt("capacity", capacity) && capacity > 0)
        m_stream->Reserve(uint32_t(capacity));
    const float sw = cvars::r_width.GetFloat(), sh = cvars::r_height.GetFloat();
    ScriptDict aspect;
    const std::string aspectKey = std::string("asp_") + GetAspectRatioName(sw, sh);
    const bool hasAspect = entry.GetDict(aspect, aspectKey.c_str());
    // The ratio is height over width, so 1920 by 1080 gives 0.5625. A width of 0 falls back to
    // 0.75, that is 4:3, and avoids the division.
    const AspectReference screen = GetNearestAspectRatio(sw != 0.0f ? sh / sw : 0.75f);
    // With stretch, lists placed directly in the entry are measured against the 4:3 reference
    // whatever the screen is. Lists in the aspect section always use the screen's own reference.
    const AspectReference plain = stretch ? GetNearestAspectRatio(0.75f) : screen;
    Wnd* w = OwnerWnd(owner);
    // The position added to each vertex read below. Without an owner window the layer's current
    // origin is used.
    const UiPoint o = w ? w->AbsolutePosition() : UiPoint{originX, originY};
    bool result = true;
    ScriptDict list;
    // Looks for the list in the section for the screen's aspect ratio first and in the entry
    // itself second, and sets the reference size that belongs to the place found. On false the
    // sizes stay as they were, so a reader may run only after true: it divides by them.
    auto from = [&](const char* key, float& rw, float& rh) {
        if (hasAspect && aspect.GetFieldType(key) == kScriptTable && aspect.GetDict(list, key)) {
            rw = float(screen.width), rh = float(screen.height);
            return true;
        }
        if (entry.GetFieldType(key) == kScriptTable && entry.GetDict(list, key)) {
            rw = float(plain.width), rh = float(plain.height);
            return true;
        }
        return false;
    };
    float rw = 0, rh = 0;
    // Quads win over vertices: a "vertices" list is read only when neither place has a "quads"
    // table.
    if (from("quads", rw, rh))
        result = ReadQuads(list, rw, rh, o.x, o.y);
    else if (from("vertices", rw, rh))
        result = ReadVertices(list, rw, rh, o.x, o.y);
    // Records the position the vertices now include, so the next UpdatePosition adds only real
    // movement. For a window at 100, 50 and an origin left at 0, 0, it would shift them by 100, 50
    // a second time.
    if (w) originX = o.x, originY = o.y;
    return result;
}

// Accepts only a source of exactly this class, which the cast below needs. The base copy comes
// last in the condition, so a null or foreign source is refused before anything here changes.
bool UiVertexStreamLayer::CopyFrom(const WndLayer* source) {
    if (!source || source->GetClassInfo() != &s_classInfo || !WndLayer::CopyFrom(source)) return false;
    const auto* other = static_cast<const UiVertexStreamLayer*>(source);
    m_stream->CopyFrom(*other->m_stream);
    // The vertices stand for the other's origin; without it the first
    // follow would add the whole window position again.
    originX = other->originX, originY = other->originY;
    return true;
}

// --- Packet layer. ---------------------------------------------------------------------------

UiPacketLayer::UiPacketLayer() : m_packets(new UiPacketDrawing()) { SetClassInfo(&s_classInfo); }
// The packet list belongs to this layer alone, from the constructor to here.
UiPacketLayer::~UiPacketLayer() { delete m_packets; }

void UiPacketLayer::Draw(const UiRect&, const UiRect&) { m_packets->Draw(); }

// Fills the records of the two script classes with the creators and sizes of the concrete types;
// each size must match what its creator makes. The layer classes got theirs in their ClassInfo
// definitions, so they only need a window layer factory and a script name.
void InstallStreamClasses() {
    VertexStream::s_classInfo.methods = kStreamMethods;
    VertexStream::s_classInfo.create = NewStream;
    VertexStream::s_classInfo.instanceSize = sizeof(UiVertexStream);
    g_packetDrawingClassInfo.methods = kPacketMethods;
    g_packetDrawingClassInfo.create = NewPackets;
    g_packetDrawingClassInfo.instanceSize = sizeof(UiPacketDrawing);
    SetWndLayerFactory(kLayerVertexStream, Make<UiVertexStreamLayer>);
    SetWndLayerFactory(kLayerPacket, Make<UiPacketLayer>);
    SetUiScriptClassRecord("VertexStream", &VertexStream::s_classInfo);
    SetUiScriptClassRecord("PacketDrawing", &g_packetDrawingClassInfo);
    SetUiScriptClassRecord("VertexStreamLayer", &UiVertexStreamLayer::s_classInfo);
    SetUiScriptClassRecord("PacketLayer", &UiPacketLayer::s_classInfo);
}

}  // namespace vk2
