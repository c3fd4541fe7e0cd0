#pragma once
// Decal geometry: the source triangles a placement can touch, clipped to its
// six planes and written as fans of decal vertices. Each builder returns the
// writer's total count after it ran.
#include "render/geometry/decal_source.h"
#include "world/decals/decal_types.h"

namespace vk2::rend {

constexpr uint32_t kDecalMaxSelectedTriangles = 85;
constexpr float kDecalAlphaLimit = 7.99f;
// The largest coordinate, axis component or size a placement may hold: the
// builders' sums and products of such values stay finite.
constexpr float kDecalMaxValue = 1e7f;

// False for a placement with a non-finite value or one beyond kDecalMaxValue;
// the builders build nothing from it.
bool DecalPlacementUsable(const DecalPlacement& placement);

uint32_t BuildMeshDecal(DecalWriter* writer, const DecalPlacement& placement, const DecalSource& source,
                        bool immediate);
// box: min x, y, z, max x, y, z.
uint32_t BuildBoxDecal(DecalWriter* writer, const DecalPlacement& placement, const float box[6], bool immediate);

// The landscape sector fields the builder reads (filled by the landscape).
struct LandscapeDecalSector {
    const float* gridPositions = nullptr;  // x, z per grid vertex
    const float* heights = nullptr;        // y per grid vertex
    const uint8_t* vertexBlock = nullptr;  // Np and Ap, 8 bytes per grid vertex
    const int16_t* gridTexCoords = nullptr;  // u, v per grid vertex
    int32_t originX = 0, originZ = 0;
    float cellSize = 1.0f, invWidth = 0.0f, invHeight = 0.0f;
    // What gatherTriangles reads the cells from (the landscape and its sector).
    const void* landscape = nullptr;
    const void* sector = nullptr;
    // Index triples of the cells under the rectangle; returns the index count.
    uint32_t (*gatherTriangles)(const LandscapeDecalSector& sector, float minX, float minZ, float maxX, float maxZ,
                                uint16_t* out, uint32_t room) = nullptr;
};
uint32_t BuildLandscapeDecal(DecalWriter* writer, const DecalPlacement& placement,
                             const LandscapeDecalSector& sector, bool immediate);

// The packing of one vertex, shared with tests.
void PackDecalBp(const DecalPlacement& placement, uint8_t out[4]);
uint32_t DecalTimeCode(float gameTime);
void PackDecalT(const DecalPlacement& placement, float u, float v, bool immediate, uint32_t timeCode, float out[2]);

}  // namespace vk2::rend
