#pragma once
// Immediate and debug drawing recorders: each appends one render command
// (opcodes 25 to 57) to the recording list. Small shapes keep their numbers
// in the float4 pool; shapes of many vertices write them into the debug
// vertex buffer and keep the range in the command. The executor draws them
// as lines (debug_lines.h); a record that finds no room in the debug vertex
// buffer after it was appended becomes opcode 23 (no operation) and writes
// no vertices. Records 50 and 55 hold one texture reference each, dropped
// when the record is executed or discarded.
//
// Alphas in 0..1 are stored as alpha x 255, rounded, in bits 24-31 of the
// colour; the blend word is then 2 when alpha is below 1, else 0.
//
// Pointers stored in the float4 pool (the pool forms of opcodes 29) take
// eight bytes each.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec2.h"
#include "core/math/vec3.h"

namespace vk2::rend {

struct Texture;

struct DebugVertex {
    float x, y, z;
    uint32_t colour;
};

constexpr uint32_t kDebugVertexCapacity = 4096;

// The buffer is made at device creation; its count returns to 0 at every
// swap of the command lists.
void InitDebugVertexBuffer();
void ShutdownDebugVertexBuffer();
void ResetDebugVertexBuffer();
uint32_t DebugVertexCount();
const DebugVertex* DebugVertices();

struct DebugBox {
    Vec3 min, max;
};
struct DebugOrientedBox {
    Vec3 centre, halfExtents;
    Quat rotation;
};

void DebugDrawLineBuffered(const Vec3& a, const Vec3& b, uint32_t colour);
void DebugDrawLineStrip(const Vec3* points, uint32_t count, uint32_t strideBytes, bool closed, bool keepInPool,
                        uint32_t colour);
void DebugDrawArc(const Matrix44& m, float angle, uint32_t colour);
void DebugDrawLines(const float* segments, const uint32_t* colours, uint32_t count, uint32_t segmentStrideBytes,
                    uint32_t colourStrideBytes, bool keepInPool, const Matrix44& m);
void DebugDrawPoints(const Vec3* points, const uint32_t* colours, uint32_t count, uint32_t pointStrideBytes,
                     uint32_t colourStrideBytes, bool keepInPool);
void DebugDrawLine(const Vec3& a, const Vec3& b, uint32_t colour);
void DebugDrawLineAlt(const Vec3& a, const Vec3& b, uint32_t colour);
void DebugDrawCapsule(const Vec3& a, const Vec3& b, float radius, uint32_t colour);
void DebugDrawSphere(const Vec3& centre, float radius, uint32_t colour);
void DebugDrawRadius(const Vec3& centre, float radius, uint32_t colour);
void DebugDrawRadiusHeight(float radius, float height, const Matrix44& m, uint32_t colour);
void DebugDrawBox(const DebugBox& box, const Matrix44& m, uint32_t colour);
void DebugDrawOrientedBox(const DebugOrientedBox& box, uint32_t colour);
void DebugDrawFrustum(const Vec3& eye, const Matrix44& view, float fovY, float aspect, float nearDistance,
                      float farDistance, uint32_t colour);
void DebugDrawAxes(const Matrix44& m);
void DebugDrawAxesAt(const Vec3& position, const Matrix44& m);
void DebugDrawPoint(const Vec3& position, float radius, float alpha, uint32_t colour);
void DebugDrawBoxAlpha(const DebugBox& box, const Matrix44& m, float alpha, uint32_t colour);
void DebugDrawTexturedBox(const DebugBox& box, const Matrix44& m, Texture* texture, float tileSize, float alpha);
void DrawLine2D(const Vec2& a, const Vec2& b, uint32_t colour);
void DrawPolyline2D(const Vec2* points, uint32_t count, bool closed, uint32_t colour);
void DrawTexturedRect2D(Texture* texture, const Vec2& a, const Vec2& b, uint32_t colour, uint32_t blend);
// The scene colour target shown as it is over the whole screen of `size`
// pixels: a copy of the scene texture, left out at execution when the
// scene's passes drew straight into the back buffer (which this makes them
// do when the back buffer fits).
void DrawScenePresentation(const Vec2& size);
void DrawRect2D(const Vec2& a, const Vec2& b, uint32_t blend, float alpha, uint32_t colour);
void DrawTwoColourRect2D(const Vec2& a, const Vec2& b);

}  // namespace vk2::rend
