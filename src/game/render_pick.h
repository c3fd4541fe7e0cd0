#pragma once
// Ray tests against what the frame draws, for the tools that act on the
// point under the mouse: the scene zones' decal-taking geometry and the
// visible entities' models (their marks surfaces and decal meshes, or their
// boxes when they have neither).
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2 {

namespace ai {
class BaseEntity;
}

struct RenderPickHit {
    float distance = 0.0f;  // along the unit ray
    Vec3 point;
    Vec3 normal;                     // facing the ray's origin
    ai::BaseEntity* entity = nullptr;  // null for a zone's geometry
};

// The nearest hit within length of the unit ray; entities only when asked.
bool PickRenderGeometry(const Vec3& origin, const Vec3& direction, float length, bool entities,
                        RenderPickHit* out);

// One triangle, both faces: the distance along the ray, or a negative value.
float RayTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace vk2
