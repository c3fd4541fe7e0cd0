#include "core/math/ray.h"

#include <cmath>

namespace vk2 {

Vec3 ScreenPointToRayDir(const Matrix44& view, const Vec2& point, float p00, float p11,
                         float width, float height) {
    const float sx = (2.0f * point.x / width - 1.0f) / p00;
    const float sy = -(2.0f * point.y / height - 1.0f) / p11;
    // The transpose of the view's rotation undoes it.
    const Vec3 dir{view.m[0][0] * sx + view.m[0][1] * sy + view.m[0][2],
                   view.m[1][0] * sx + view.m[1][1] * sy + view.m[1][2],
                   view.m[2][0] * sx + view.m[2][1] * sy + view.m[2][2]};
    return dir.GetNormalized();
}

float RayPlaneIntersect(const Vec3& dir, const Vec3& origin, const Plane& plane) {
    static constexpr float kTolerance = 0.00001f;
    const Vec3& n = plane.normal;
    const float dist = n.Dot(n * plane.distance - origin);
    if (std::fabs(dist) < kTolerance) return 0.0f;
    const float den = dir.Dot(n);
    if (std::fabs(den) < kTolerance) return -1.0f;
    return dist / den;
}

namespace {

// One face pair along axis a: the face facing the ray, if any. u and v are
// the two other axes, in which the hit must lie.
bool HitFace(const Vec3& origin, const Vec3& dir, const BoundingBox& box, int a, int u, int v,
             Vec3& hit) {
    Plane face;
    if (dir[a] < 0.0f) {
        face.normal[a] = 1.0f;
        face.distance = box.max[a];
    } else if (dir[a] > 0.0f) {
        face.normal[a] = -1.0f;
        face.distance = -box.min[a];
    } else {
        return false;
    }
    const float t = RayPlaneIntersect(dir, origin, face);
    if (!(t >= 0.0f && t <= 100.0f)) return false;
    hit = origin + dir * t;
    return box.min[u] <= hit[u] && hit[u] <= box.max[u] && box.min[v] <= hit[v] &&
           hit[v] <= box.max[v];
}

}  // namespace

bool RayBoxIntersect(const Vec3& origin, const Vec3& dir, const BoundingBox& box, Vec3& hit) {
    if (HitFace(origin, dir, box, 2, 0, 1, hit)) return true;
    if (HitFace(origin, dir, box, 1, 0, 2, hit)) return true;
    return HitFace(origin, dir, box, 0, 1, 2, hit);
}

bool SegmentIntersectsBox(const Vec3& a, const Vec3& b, const Vec3& boxMin, const Vec3& boxMax) {
    const Vec3 e = (boxMax - boxMin) * 0.5f;        // box half extents
    const Vec3 c = (boxMin + boxMax) * 0.5f;        // box centre
    const Vec3 h = (b - a) * 0.5f;                  // segment half direction
    const Vec3 m = (a + b) * 0.5f - c;              // segment midpoint, box-relative
    const Vec3 ah{std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};

    // The box axes.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(m[i]) > e[i] + ah[i]) return false;
    }
    // The segment direction crossed with each box axis.
    if (std::fabs(m.y * h.z - m.z * h.y) > e.y * ah.z + e.z * ah.y) return false;
    if (std::fabs(m.z * h.x - m.x * h.z) > e.x * ah.z + e.z * ah.x) return false;
    if (std::fabs(m.x * h.y - m.y * h.x) > e.x * ah.y + e.y * ah.x) return false;
    return true;
}

}  // namespace vk2
