#pragma once
// The game's debug draw queue: lines, oriented boxes, spheres and points
// that traces, weapons and monsters record during the frame, drawn once by
// the frame (RecordDebugDrawQueue) and then emptied; the projection of world
// points to screen pixels and text placed at world positions; and the
// editor tool textures that level volumes are drawn with.
//
// One object, reached through a global that the game logic sets at its
// start and clears at its end. Every static call does nothing while the
// global is null. Main thread.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/shared_math.h"
#include "core/math/vec3.h"

namespace vk2 {

namespace rend {
struct Texture;
}

enum DebugPrimitiveKind : int32_t {
    kDebugLine = 0,
    kDebugLineKind1 = 1,
    kDebugBox = 2,
    kDebugSphere = 3,
    kDebugSphereKind4 = 4,
    kDebugPoint = 5,
};

// Line: end points in shape 0-2 and 3-5; box: centre, half extents and
// quaternion in 6-15; sphere: centre in 0-2, radius in 3; point: 0-2.
struct DebugPrimitive {
    int32_t kind = 0;
    float parameter = 0;
    float shape[16] = {};
    uint32_t colour = 0;
};

constexpr int kDebugPrimitiveCapacity = 300;
constexpr int kToolTextureCount = 11;
extern const char* const kToolTextureNames[kToolTextureCount];

class DebugDraw {
public:
    DebugDraw() = default;
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    static DebugDraw* Get();
    static void Set(DebugDraw* queue);
    // The object the game logic installs.
    static DebugDraw& Shared();

    static void AddLine(const Vec3& a, const Vec3& b, float parameter, uint32_t colour);
    static void AddLineKind1(const Vec3& a, const Vec3& b, float parameter, uint32_t colour);
    static void AddBox(const OrientedBox& box, float parameter, uint32_t colour);
    static void AddTransformedBox(const Matrix44& world, const Vec3& min, const Vec3& max, uint32_t colour,
                                  float parameter);
    static void AddSphere(const Vec3& centre, float radius, float parameter, uint32_t colour);
    static void AddPoint(const Vec3& position, uint32_t colour, float parameter);

    // Text at a world point, `lineOffset` lines below its projection; a
    // point behind the camera prints nothing (the text is still flushed).
    static void TextAt3D(const Vec3& point, uint32_t colour, int lineOffset, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static void TextAt3DCentered(const Vec3& point, uint32_t colour, int lineOffset, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // Only with a render device: the 11 tool textures (flags 2), one
    // reference each. Releasing drops them and clears the slots.
    void LoadToolTextures();
    void ReleaseToolTextures();
    rend::Texture* ToolTexture(int index) const;

    int Count() const { return count_; }
    const DebugPrimitive& At(int index) const { return primitives_[index]; }
    // The record just added (callers that want kind 4 change it); null when
    // the queue is empty.
    DebugPrimitive* Last() { return count_ > 0 ? &primitives_[count_ - 1] : nullptr; }
    void Clear() { count_ = 0; }

private:
    DebugPrimitive* Append(int32_t kind, float parameter, uint32_t colour);
    static void Text(const Vec3& point, uint32_t colour, int lineOffset, bool centred, const char* text);

    rend::Texture* toolTextures_[kToolTextureCount] = {};
    int count_ = 0;
    DebugPrimitive primitives_[kDebugPrimitiveCapacity];
};

// The screen position and depth of a world point under a view and a
// projection on a screen of w x h pixels; meaningful for depth > 0.
Vec3 ProjectToScreen(const Vec3& point, const Matrix44& view, const Matrix44& projection, float w, float h);
// The same under the active camera and r_width x r_height; false (out
// untouched) without an active camera.
bool WorldToScreen(const Vec3& point, Vec3& out);

// Records the queued primitives as debug render commands (3D under the
// frame's view; a point's parameter is its size) and empties the queue.
void RecordDebugDrawQueue();

}  // namespace vk2
