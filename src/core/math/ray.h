#pragma once
// Ray, segment and picking helpers.

#include "core/math/matrix44.h"
#include "core/math/plane.h"
#include "core/math/vec2.h"

namespace vk2 {

// World-space unit direction of the view ray through a screen pixel. p00 and
// p11 are the projection's horizontal and vertical scales; the view matrix
// maps world to camera space.
Vec3 ScreenPointToRayDir(const Matrix44& view, const Vec2& point, float p00, float p11,
                         float width, float height);

// Ray parameter of the hit: 0 when the origin lies on the plane (even for a
// parallel ray), -1 when the ray is parallel to it.
float RayPlaneIntersect(const Vec3& dir, const Vec3& origin, const Plane& plane);

// Tests the faces that face the ray (Z, then Y, then X) for 0 <= t <= 100.
// hit receives the point of every in-range face plane, even one that misses.
bool RayBoxIntersect(const Vec3& origin, const Vec3& dir, const BoundingBox& box, Vec3& hit);

// Separating-axis test of the segment a-b against a box (touching counts).
bool SegmentIntersectsBox(const Vec3& a, const Vec3& b, const Vec3& boxMin, const Vec3& boxMax);
inline bool SegmentIntersectsBox(const Vec3& a, const Vec3& b, const BoundingBox& box) {
    return SegmentIntersectsBox(a, b, box.min, box.max);
}

}  // namespace vk2
