// World bounds and the looping world: positions leaving the world across an
// x or z border come back in at the opposite side; an x wrap also moves
// them by the height step.
#include <algorithm>

#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::rend::Scene {

// With a landscape its bounds lead: the first zone stretches them to its full height but in x and
// z only as far as its centre. Without one, the bounds are the union of all zone boxes, and with
// no zone either, a fixed box.
void ComputeWorldBounds() {
    SceneState& s = GetSceneState();
    if (const Landscape* l = GetLandscape()) {
        BoundingBox b = l->bounds;
        if (s.zoneCount > 0) {
            const BoundingBox& z = s.zones[0].zone->box;
            b.min.y = std::min(b.min.y, z.min.y);
            b.max.y = std::max(b.max.y, z.max.y);
            const float cx = (z.min.x + z.max.x) * 0.5f, cz = (z.min.z + z.max.z) * 0.5f;
            b.min.x = std::min(b.min.x, cx), b.max.x = std::max(b.max.x, cx);
            b.min.z = std::min(b.min.z, cz), b.max.z = std::max(b.max.z, cz);
        }
        s.worldBounds = b;
        return;
    }
    if (s.zoneCount == 0) {
        s.worldBounds = {{-1000.0f, -50.0f, -1000.0f}, {1000.0f, 1000.0f, 1000.0f}};
        return;
    }
    BoundingBox b = s.zones[0].zone->box;
    for (uint16_t i = 1; i < s.zoneCount; ++i) {
        const BoundingBox& z = s.zones[i].zone->box;
        for (int a = 0; a < 3; ++a) {
            b.min[a] = std::min(b.min[a], z.min[a]);
            b.max[a] = std::max(b.max[a], z.max[a]);
        }
    }
    s.worldBounds = b;
}

// Takes the bounds as they stand, so they must be computed first. The height step is not derived
// here.
void SetWrapFromBounds() {
    SceneState& s = GetSceneState();
    const BoundingBox& b = s.worldBounds;
    s.worldSize = {(b.max.x - b.min.x) * 0.5f * 2.0f, (b.max.y - b.min.y) * 0.5f * 2.0f,
                   (b.max.z - b.min.z) * 0.5f * 2.0f};
    s.wrapMinX = b.min.x;
    s.wrapMaxX = b.max.x;
    s.wrapMinZ = b.min.z;
    s.wrapMaxZ = b.max.z;
}

// Moves by one world size at most per axis. The upper border counts as outside: in a world from
// -100 to 100, x = 100 becomes -100 and 105 becomes -95.
Vec3 WrapPosition(const Vec3& p) {
    const SceneState& s = GetSceneState();
    Vec3 r = p;
    if (r.x < s.wrapMinX) {
        r.x += s.worldSize.x;
        r.y += s.wrapHeightStep;
    } else if (r.x >= s.wrapMaxX) {
        r.x -= s.worldSize.x;
        r.y -= s.wrapHeightStep;
    }
    if (r.z < s.wrapMinZ)
        r.z += s.worldSize.z;
    else if (r.z >= s.wrapMaxZ)
        r.z -= s.worldSize.z;
    return r;
}

Vec3 NearestWrappedPosition(const Vec3& point, const Vec3& reference) {
    const SceneState& s = GetSceneState();
    Vec3 r = point;
    const float dx = point.x - reference.x;
    const float sx = dx >= 0.0f ? 1.0f : -1.0f;
    // True when the distance is over half the world. With size 200, point 90 and reference -80 are
    // 170 apart, so the point becomes -110, only 30 away. The result may lie outside the world.
    if (2.0f * sx * dx > s.worldSize.x) {
        r.x -= sx * s.worldSize.x;
        r.y -= sx * s.wrapHeightStep;
    }
    const float dz = point.z - reference.z;
    const float sz = dz >= 0.0f ? 1.0f : -1.0f;
    if (2.0f * sz * dz > s.worldSize.z) r.z -= sz * s.worldSize.z;
    return r;
}

// t runs from b to a: 0 gives b and 1 gives a. The blend may cross the border, so it is wrapped at
// the end.
Vec3 InterpolateWrapped(const Vec3& a, const Vec3& b, float t) {
    const Vec3 n = NearestWrappedPosition(a, b);
    return WrapPosition(b + (n - b) * t);
}

Vec3 LerpWrappedPosition(const Vec3& from, const Vec3& to, float t) {
    // The ends are returned exactly as given, without wrapping.
    if (t <= 0.0f) return from;
    if (t >= 1.0f) return to;
    // The arguments are swapped because InterpolateWrapped starts at its second one.
    return InterpolateWrapped(to, from, t);
}

}  // namespace vk2::rend::Scene
