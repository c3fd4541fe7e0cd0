/*
 * Collects debug shapes during a frame and turns them into render commands in one pass. The static
 * Add calls write through g_debugDraw into a fixed array by way of Append, and
 * RecordDebugDrawQueue reads the same shape slots back, so writer and reader must agree on the
 * layout of each kind. Text takes another path: it is projected with the active camera and drawn
 * at once, without entering the queue. The tool textures are separate state, loaded and released
 * by explicit calls.
 */
#include "app/devtools/debug_draw_queue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2 {

// The order matters: ToolTexture takes an index into this list.
const char* const kToolTextureNames[kToolTextureCount] = {
    "textures/misc/Toolstrigger.dds",       "textures/misc/Toolstriggerhurt.dds",
    "textures/misc/Toolsclip.dds",          "textures/misc/Toolsplayerclip.dds",
    "textures/misc/Toolsnpcclip.dds",       "textures/misc/ToolsclipAllButLOS.dds",
    "textures/misc/ToolsPhysicsClip.dds",   "textures/misc/Toolvehicleclip.dds",
    "textures/misc/Toolscheckpoint.dds",    "textures/misc/Toolsforcefield.dds",
    "textures/misc/ToolsObstacle.dds",
};

namespace {

DebugDraw* g_debugDraw = nullptr;

void PutVec3(float* out, const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec3 GetVec3(const float* in)
{
    return Vec3{in[0], in[1], in[2]};
}

}  // namespace

DebugDraw* DebugDraw::Get()
{
    return g_debugDraw;
}

// Stores the pointer without taking ownership, so the object must outlive its use here; null
// switches the static calls off.
void DebugDraw::Set(DebugDraw* queue)
{
    g_debugDraw = queue;
}

// Built on first use. Calling this does not install the object: the Add calls stay idle until Set
// receives it.
DebugDraw& DebugDraw::Shared()
{
    static DebugDraw shared;
    return shared;
}

// Returns null once 300 records are queued, and the callers then drop the shape silently. The
// record is reset first because Clear only zeroes the count and leaves old contents behind.
DebugPrimitive* DebugDraw::Append(int32_t kind, float parameter, uint32_t colour)
{
    if (count_ >= kDebugPrimitiveCapacity)
        return nullptr;
    DebugPrimitive& p = primitives_[count_++];
    p = DebugPrimitive{};
    p.kind = kind;
    p.parameter = parameter;
    p.colour = colour;
    return &p;
}

void DebugDraw::AddLine(const Vec3& a, const Vec3& b, float parameter, uint32_t colour)
{
    if (!g_debugDraw)
        return;
    if (DebugPrimitive* p = g_debugDraw->Append(kDebugLine, parameter, colour)) {
        PutVec3(p->shape, a);
        PutVec3(p->shape + 3, b);
    }
}

void DebugDraw::AddLineKind1(const Vec3& a, const Vec3& b, float parameter, uint32_t colour)
{
    if (!g_debugDraw)
        return;
    if (DebugPrimitive* p = g_debugDraw->Append(kDebugLineKind1, parameter, colour)) {
        PutVec3(p->shape, a);
        PutVec3(p->shape + 3, b);
    }
}

// Boxes leave shape 0-5 at zero and start at 6; RecordDebugDrawQueue reads the same offsets.
void DebugDraw::AddBox(const OrientedBox& box, float parameter, uint32_t colour)
{
    if (!g_debugDraw)
        return;
    if (DebugPrimitive* p = g_debugDraw->Append(kDebugBox, parameter, colour)) {
        PutVec3(p->shape + 6, box.centre);
        PutVec3(p->shape + 9, box.halfExtents);
        p->shape[12] = box.orientation.x;
        p->shape[13] = box.orientation.y;
        p->shape[14] = box.orientation.z;
        p->shape[15] = box.orientation.w;
    }
}

void DebugDraw::AddTransformedBox(const Matrix44& world, const Vec3& min, const Vec3& max, uint32_t colour,
                                  float parameter)
{
    // AddBox makes this test too; making it here saves building the box when nothing is installed.
    if (!g_debugDraw)
        return;
    AddBox(MakeOrientedBox(min, max, world), parameter, colour);
}

void DebugDraw::AddSphere(const Vec3& centre, float radius, float parameter, uint32_t colour)
{
    if (!g_debugDraw)
        return;
    if (DebugPrimitive* p = g_debugDraw->Append(kDebugSphere, parameter, colour)) {
        PutVec3(p->shape, centre);
        p->shape[3] = radius;
    }
}

void DebugDraw::AddPoint(const Vec3& position, uint32_t colour, float parameter)
{
    if (!g_debugDraw)
        return;
    if (DebugPrimitive* p = g_debugDraw->Append(kDebugPoint, parameter, colour))
        PutVec3(p->shape, position);
}

// Draws a finished string at a projected point. The blend push comes before the projection is
// known, so every path must reach the flush at the end, even when nothing is printed.
void DebugDraw::Text(const Vec3& point, uint32_t colour, int lineOffset, bool centred, const char* text)
{
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    Vec3 screen;
    const bool projected = WorldToScreen(point, screen);
    DebugText::TextColour() = colour;
    if (projected && screen.z > 0.0f) {
        float x = screen.x;
        // Moves the start left by half the text's width: 10 characters 8 pixels wide shift it by
        // 40 pixels.
        if (centred)
            x -= float(std::strlen(text)) * DebugText::CharWidth() * 0.5f;
        DebugText::DrawText(x, screen.y + DebugText::LineHeight() * float(lineOffset), text, int(std::strlen(text)),
                            true);
    }
    // The flush pops the push above.
    DebugText::Flush();
}

void DebugDraw::TextAt3D(const Vec3& point, uint32_t colour, int lineOffset, const char* format, ...)
{
    // Leaving here is fine without a flush, as nothing has been pushed yet. The camera test also
    // means the projection in Text has a camera to work with.
    if (!g_debugDraw || !rend::GetActiveCamera())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Text(point, colour, lineOffset, false, text);
}

void DebugDraw::TextAt3DCentered(const Vec3& point, uint32_t colour, int lineOffset, const char* format, ...)
{
    if (!g_debugDraw || !rend::GetActiveCamera())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Text(point, colour, lineOffset, true, text);
}

void DebugDraw::LoadToolTextures()
{
    if (!rend::GetDevice())
        return;
    for (int i = 0; i < kToolTextureCount; ++i) {
        // Filled slots are skipped, so calling again adds no second reference and only retries
        // textures that failed before.
        if (toolTextures_[i])
            continue;
        toolTextures_[i] = rend::LoadTextureFromFile(kToolTextureNames[i], 2);
        if (toolTextures_[i])
            rend::AddTextureRef(toolTextures_[i]);
    }
}

void DebugDraw::ReleaseToolTextures()
{
    for (rend::Texture*& texture : toolTextures_) {
        if (texture)
            rend::ReleaseTexture(texture);
        // Clearing the slot prevents a second release and lets LoadToolTextures fill it again.
        texture = nullptr;
    }
}

rend::Texture* DebugDraw::ToolTexture(int index) const
{
    return index >= 0 && index < kToolTextureCount ? toolTextures_[index] : nullptr;
}

// Divides by view depth and maps the result around the screen centre, with y flipped so that up in
// view space is a smaller pixel row. With w 1280, h 720, both projection scales 1 and a view
// position of (1, 1, 2), x is 640 + 1280 / 4 = 960 and y is 360 - 720 / 4 = 180. Only the two
// diagonal scales of the projection are used. The depth is not checked here, so callers must test
// out.z before trusting x and y.
Vec3 ProjectToScreen(const Vec3& point, const Matrix44& view, const Matrix44& projection, float w, float h)
{
    const Vec3 v = view.TransformPoint(point);
    Vec3 out;
    out.x = w * 0.5f + w * v.x * projection.m[0][0] / (2.0f * v.z);
    out.y = h * 0.5f - h * v.y * projection.m[1][1] / (2.0f * v.z);
    out.z = v.z;
    return out;
}

// True means only that a camera was there; a point behind it also returns true, which is why Text
// tests the depth as well.
bool WorldToScreen(const Vec3& point, Vec3& out)
{
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera)
        return false;
    Matrix44 view, projection;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&projection);
    out = ProjectToScreen(point, view, projection, float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt()));
    return true;
}

// Draws in the order the shapes were added. Of the kinds here only the point passes its parameter
// on; for lines, boxes and spheres it has no effect on the drawing.
void RecordDebugDrawQueue()
{
    DebugDraw* queue = DebugDraw::Get();
    if (!queue)
        return;
    for (int i = 0; i < queue->Count(); ++i) {
        const DebugPrimitive& p = queue->At(i);
        switch (p.kind) {
            case kDebugLine: rend::DebugDrawLine(GetVec3(p.shape), GetVec3(p.shape + 3), p.colour); break;
            case kDebugLineKind1: rend::DebugDrawLineAlt(GetVec3(p.shape), GetVec3(p.shape + 3), p.colour); break;
            case kDebugBox: {
                rend::DebugOrientedBox box;
                box.centre = GetVec3(p.shape + 6);
                box.halfExtents = GetVec3(p.shape + 9);
                box.rotation = Quat{p.shape[12], p.shape[13], p.shape[14], p.shape[15]};
                rend::DebugDrawOrientedBox(box, p.colour);
                break;
            }
            // No Add call writes kind 4; it comes from callers changing the record returned by
            // Last, and uses the sphere's layout.
            case kDebugSphere:
            case kDebugSphereKind4: rend::DebugDrawSphere(GetVec3(p.shape), p.shape[3], p.colour); break;
            case kDebugPoint: {
                // The top byte of the colour is the alpha: 0x80 gives 128 / 255, about 0.5.
                const float alpha = float((p.colour >> 24) & 0xFF) / 255.0f;
                rend::DebugDrawPoint(GetVec3(p.shape), p.parameter, alpha, p.colour);
                break;
            }
            default: break;
        }
    }
    // Without this the same shapes would be drawn again next time and the array would fill up.
    queue->Clear();
}

}  // namespace vk2
