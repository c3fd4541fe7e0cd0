#pragma once
// Texture projectors: textured frusta that entities add anew every frame.
// Once per frame the projector pass finds which visible leaves and items
// each visible projector reaches and hands every distinct combination one
// set of projector parameters from the frame scratch memory.
#include <cstdint>
#include <vector>

#include "core/math/frustum.h"
#include "core/math/matrix44.h"
#include "core/math/plane.h"

namespace vk2::rend {

struct Texture;

struct Projector {
    float tanHalfFov = 0.0f;
    float aspect = 0.0f;
    float nearDist = 0.0f, farDist = 0.0f;
    Texture* texture = nullptr;  // one reference held while listed
    BoundingBox bounds;
    Vec3 nearCenter;
    Vec3 farCornerOffsets[4];
    Frustum frustum;
    // texMatrix (12 floats) and projParams (4), copied as one 64-byte block.
    float texMatrix[12] = {};
    float projParams[4] = {};
    uint32_t color = 0;
};

// One combination of projectors: k textures, k 64-byte parameter blocks
// and k colours, in the order of the projectors' bits.
struct ProjectorSet {
    uint32_t mask = 0;
    uint32_t count = 0;
    Texture** textures = nullptr;
    float* blocks = nullptr;   // 16 floats per projector
    float* colours = nullptr;  // 4 floats per projector
};

struct ProjectorCounters {
    uint32_t total = 0, visible = 0, leaves = 0, items = 0;
};

constexpr uint32_t kMaxVisibleProjectors = 32;

namespace Scene {

// Index in this frame's list, -1 (nothing added) for fov outside (0, pi),
// aspect <= 0, near < 0, far <= near or a value that is not finite.
// transform: right, up and forward in rows 0 to 2.
int32_t AddProjector(Texture* texture, const Matrix44& transform, const Vec3& apex, float fov, float aspect,
                     float nearDist, float farDist, uint32_t color);
// The per-frame projector pass (with g_drawProjectors non-zero).
void ApplyProjectors();
// Empties the frame's list, releasing its texture references.
void ClearProjectors();
// The list emptied, the counters and sets forgotten (scene shutdown).
void ResetProjectors();
const std::vector<Projector>& GetProjectors();
const ProjectorCounters& GetProjectorCounters();
// The sets built by the last pass, for inspection.
const std::vector<ProjectorSet>& GetProjectorSets();

}  // namespace Scene

}  // namespace vk2::rend
