// The script natives of the drawer (the methods of "UiDrawer"). Every
// argument is read before anything is drawn: a bad one raises the binding's
// error and leaves no half-done state.
#include <unordered_set>

#include "core/kernel/logger.h"
#include "core/math/quat.h"
#include "render/texture/texture.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/services/ui_widget_services.h"
#include "ui/widgets/drawing/ui_drawer.h"

namespace vk2 {

namespace {

using A = ScriptMethodArgs;

// The result can be null, so natives test it, and do so after their arguments are read.
UiQuadDrawer* Self(A* a) { return a->Self<UiQuadDrawer>(UiQuadDrawer::s_classInfo); }

// Takes four number arguments in a row: RectAt(a, 5) reads arguments 5 to 8.
UiRect RectAt(A* a, int first) {
    const float x = a->GetFloat(first), y = a->GetFloat(first + 1);
    const float w = a->GetFloat(first + 2), h = a->GetFloat(first + 3);
    return {x, y, w, h};
}

// Here a single quaternion argument carries a rect as x, y, width and height. The four floats are
// copied at once and the pointer is not kept.
UiRect QuatRect(A* a, int i) {
    const float* q = a->GetQuat(i);
    return {q[0], q[1], q[2], q[3]};
}

// Gives four numbers back to the script as one quaternion value. ClipRect packs a rect this way,
// ClipRectTcs the four texture coordinates.
void PushRect(A* a, float x, float y, float z, float w) {
    Quat q;
    q.x = x, q.y = y, q.z = z, q.w = w;
    a->PushQuat(q);
}

// The flag set here is one of the conditions under which DrawClippedRect reports an opaque rect to
// the renderer; drawing itself works without it.
int BeginUiDrawing(A* a) {
    if (UiQuadDrawer* d = Self(a)) d->SetDrawing(true);
    return 0;
}

int EndUiDrawing(A* a) {
    if (UiQuadDrawer* d = Self(a)) d->EndUiDrawing();
    return 0;
}

// Arguments: rect 1 to 4, clip 5 to 8, texture 9, colour 10, and 11 to 14 the coordinates relative
// to the texture's area.
int DrawImagedRect(A* a) {
    UiQuadDrawer* d = Self(a);
    const UiRect r = RectAt(a, 1), c = RectAt(a, 5);
    const int texture = a->GetInt(9);
    const uint32_t colour = a->GetUInt(10);
    const float u0 = a->GetFloat(11), v0 = a->GetFloat(12), u1 = a->GetFloat(13), v1 = a->GetFloat(14);
    if (d) d->DrawClippedRect(r, c, texture, colour, u0, v0, u1, v1);
    return 0;
}

int DrawImagedRectRepeat(A* a) {
    UiQuadDrawer* d = Self(a);
    const UiRect r = RectAt(a, 1), c = RectAt(a, 5);
    const int texture = a->GetInt(9);
    const uint32_t colour = a->GetUInt(10);
    if (d) d->DrawRepeatedRect(r, c, texture, colour);
    return 0;
}

// There is no clip argument. Size and centre are in virtual units, the angle in radians.
int DrawImagedRectRotated(A* a) {
    UiQuadDrawer* d = Self(a);
    const float w = a->GetFloat(1), h = a->GetFloat(2);
    const int texture = a->GetInt(3);
    const uint32_t colour = a->GetUInt(4);
    const float angle = a->GetFloat(5), cx = a->GetFloat(6), cy = a->GetFloat(7);
    if (d) d->DrawRotatedRect(w, h, texture, colour, angle, cx, cy);
    return 0;
}

// Both rects arrive as quaternions, which puts the texture at argument 3, the pivot at 6 and 7 and
// the coordinates at 8 to 11.
int DrawImagedRectRotatedUV(A* a) {
    UiQuadDrawer* d = Self(a);
    const UiRect r = QuatRect(a, 1), uv = QuatRect(a, 2);
    const int texture = a->GetInt(3);
    const uint32_t colour = a->GetUInt(4);
    const float angle = a->GetFloat(5), px = a->GetFloat(6), py = a->GetFloat(7);
    const float u0 = a->GetFloat(8), v0 = a->GetFloat(9), u1 = a->GetFloat(10), v1 = a->GetFloat(11);
    if (d) d->DrawRotatedUVRect(r, uv, texture, colour, angle, px, py, u0, v0, u1, v1);
    return 0;
}

// Points take arguments 1 to 8 and coordinates 9 to 16, as x, y pairs; corner 2 is read from 5 and
// 6 and from 13 and 14. Texture and colour follow as 17 and 18.
int DrawImagedRectGeneral(A* a) {
    UiQuadDrawer* d = Self(a);
    float p[4][2], uv[4][2];
    for (int i = 0; i < 4; ++i) p[i][0] = a->GetFloat(1 + 2 * i), p[i][1] = a->GetFloat(2 + 2 * i);
    for (int i = 0; i < 4; ++i) uv[i][0] = a->GetFloat(9 + 2 * i), uv[i][1] = a->GetFloat(10 + 2 * i);
    const int texture = a->GetInt(17);
    const uint32_t colour = a->GetUInt(18);
    if (d) d->DrawGeneralQuad(p, uv, texture, colour);
    return 0;
}

// Pure arithmetic on the arguments; the drawer's state plays no part, so the result of Self is
// dropped.
int ClipRect(A* a) {
    Self(a);
    const UiRect r1 = RectAt(a, 1), r2 = RectAt(a, 5);
    const UiRect r = ClipUiRect(r1, r2);
    PushRect(a, r.x, r.y, r.w, r.h);
    return 1;
}

// Returns the moved coordinates and not the cut rect. For a rect outside the clip they come back
// unchanged, so a script that must tell the two cases apart has to ask ClipRect as well. Note that
// ClipRectWithTcs takes the clip first, while the script passes it second.
int ClipRectTcs(A* a) {
    Self(a);
    const UiRect r = RectAt(a, 1), c = RectAt(a, 5);
    float u0 = a->GetFloat(9), v0 = a->GetFloat(10), u1 = a->GetFloat(11), v1 = a->GetFloat(12);
    ClipRectWithTcs(c, r, u0, v0, u1, v1);
    PushRect(a, u0, v0, u1, v1);
    return 1;
}

// n must be 1 to 3 to fit the arrays. The handles come first and the rects after them: with n = 2
// the textures are arguments 1 and 2 and the rects 3 and 4. Whether the masks could be set is not
// reported to the script.
int BeginMaskN(A* a, int n) {
    UiQuadDrawer* d = Self(a);
    UiResourceHandle textures[3];
    UiRect rects[3];
    for (int i = 0; i < n; ++i) textures[i] = a->GetInt(1 + i);
    for (int i = 0; i < n; ++i) rects[i] = QuatRect(a, 1 + n + i);
    if (d) d->BeginMasks(n, textures, rects);
    return 0;
}
int BeginMask(A* a) { return BeginMaskN(a, 1); }
int BeginMask2(A* a) { return BeginMaskN(a, 2); }
int BeginMask3(A* a) { return BeginMaskN(a, 3); }

int EndMask(A* a) {
    if (UiQuadDrawer* d = Self(a)) d->EndMask();
    return 0;
}

int PushBlend(A* a) {
    UiQuadDrawer* d = Self(a);
    const int mode = a->GetInt(1);
    if (d) d->PushBlend(mode);
    return 0;
}

// A pop without a push is logged by the drawer and raises nothing in the script.
int PopBlend(A* a) {
    if (UiQuadDrawer* d = Self(a)) d->PopBlend();
    return 0;
}

// Streams and packet drawings come from their class factories; until one
// is installed they give nil. What the scripts make here they release here,
// once; a layer's stream or drawing stays with its layer.
std::unordered_set<const vk2Unk*>& ScriptMade() {
    // Holds bare addresses and owns nothing. An address is taken out before its object is
    // destroyed, so a later object at the same address starts unlisted.
    static std::unordered_set<const vk2Unk*> made;
    return made;
}
// Pushes a value in either case, hence the fixed return of 1. A null object is not entered in the
// set.
int CreateByRecord(A* a, const ClassInfo& record) {
    Self(a);
    vk2Unk* o = record.create ? record.create() : nullptr;
    if (o) ScriptMade().insert(o);
    a->PushObject(o);
    return 1;
}
int ReleaseByRecord(A* a, const ClassInfo& record) {
    Self(a);
    vk2Unk* o = a->GetObject(1, record);
    if (!o) return 0;
    // The erase is test and removal in one: a count of 0 means the object was never made by a
    // script, and it is left alive for its owner.
    if (ScriptMade().erase(o) == 0) {
        VK2_ERROR("UiDrawer: Release%s(): the object was not made by CreateVertexStream/CreatePacketDrawing; it "
                  "stays",
                  record.name);
        return 0;
    }
    // Destroyed through the object's own class record and not the one passed in, so a derived
    // class is torn down by its own function.
    if (o->GetClassInfo()->destroy) o->GetClassInfo()->destroy(o);
    return 0;
}
int CreateVertexStream(A* a) { return CreateByRecord(a, VertexStream::s_classInfo); }
int ReleaseVertexStream(A* a) { return ReleaseByRecord(a, VertexStream::s_classInfo); }
int CreatePacketDrawing(A* a) { return CreateByRecord(a, g_packetDrawingClassInfo); }
int ReleasePacketDrawing(A* a) { return ReleaseByRecord(a, g_packetDrawingClassInfo); }

int DrawVertexStream(A* a) {
    UiQuadDrawer* d = Self(a);
    // The cast rests on GetObject having been asked for this class; a null stream draws nothing.
    auto* s = static_cast<VertexStream*>(a->GetObject(1, VertexStream::s_classInfo));
    if (d && s) d->DrawVertexStream(*s);
    return 0;
}

int RenderToTexFinish(A* a) {
    if (UiQuadDrawer* d = Self(a)) d->RenderToTexFinish();
    return 0;
}

// A missing or empty name does nothing. A handle without a texture still reaches the remap call,
// with a null texture.
int RemapTexture(A* a) {
    Self(a);
    const char* name = a->GetString(1);
    const int handle = a->GetInt(2);
    rend::Texture* t = g_uiManager ? g_uiManager->GetTextureByHandle(handle) : nullptr;
    if (name && *name) rend::RemapTextureByName(name, t);
    return 0;
}

// The table is passed on without a length, so the null pair must stay last and new natives go
// above it. The first string is the name scripts call.
const ScriptMethod kDrawerMethods[] = {
    {"BeginUiDrawing", BeginUiDrawing},
    {"EndUiDrawing", EndUiDrawing},
    {"DrawImagedRect", DrawImagedRect},
    {"DrawImagedRectRepeat", DrawImagedRectRepeat},
    {"DrawImagedRectRotated", DrawImagedRectRotated},
    {"DrawImagedRectRotatedUV", DrawImagedRectRotatedUV},
    {"DrawImagedRectGeneral", DrawImagedRectGeneral},
    {"ClipRect", ClipRect},
    {"ClipRectTcs", ClipRectTcs},
    {"BeginMask", BeginMask},
    {"BeginMask2", BeginMask2},
    {"BeginMask3", BeginMask3},
    {"EndMask", EndMask},
    {"PushBlend", PushBlend},
    {"PopBlend", PopBlend},
    {"CreateVertexStream", CreateVertexStream},
    {"ReleaseVertexStream", ReleaseVertexStream},
    {"DrawVertexStream", DrawVertexStream},
    {"CreatePacketDrawing", CreatePacketDrawing},
    {"ReleasePacketDrawing", ReleasePacketDrawing},
    {"RenderToTexFinish", RenderToTexFinish},
    {"RemapTexture", RemapTexture},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo UiQuadDrawer::s_classInfo("UiDrawer", sizeof(UiQuadDrawer), CreateClassInstance<UiQuadDrawer>,
                                    DestroyClassInstance, &vk2Unk::s_classInfo, kDrawerMethods);

// Must run before the UI manager makes its drawer, because the manager gets it from this factory.
void InstallUiDrawerClass() {
    SetUiDrawerFactory(CreateUiQuadDrawer);
    SetUiScriptClassRecord("UiDrawer", &UiQuadDrawer::s_classInfo);
}

}  // namespace vk2
