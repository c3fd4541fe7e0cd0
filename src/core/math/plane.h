#pragma once
// Planes and axis-aligned boxes.

#include "core/math/vec3.h"

namespace vk2 {

// Signed distance of p is n.p - d. View volumes keep normals pointing out, so
// a positive distance means outside.
struct Plane {
    Vec3 normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vec3& n, float d) : normal(n), distance(d) {}

    constexpr float SignedDistance(const Vec3& p) const { return normal.Dot(p) - distance; }
    constexpr Plane Negated() const { return {-normal, -distance}; }
};

// {min.x, min.y, min.z, max.x, max.y, max.z}. Corner k takes max.x when bit 0
// of k is set, max.y for bit 1 and max.z for bit 2 (corner 0 = min, 7 = max).
struct BoundingBox {
    Vec3 min;
    Vec3 max;

    constexpr BoundingBox() = default;
    constexpr BoundingBox(const Vec3& mn, const Vec3& mx) : min(mn), max(mx) {}

    constexpr Vec3 GetCorner(int k) const {
        return {(k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z};
    }
    float GetHalfDiagonal() const { return (max - min).Length() * 0.5f; }
    static float GetHalfDiagonal(const BoundingBox& b) { return b.GetHalfDiagonal(); }
};

static_assert(sizeof(BoundingBox) == 24);

}  // namespace vk2
