#pragma once
// The two index geometries every sprite and trail batch draws, built once
// by the particle storage: 216 quads whose vertices carry a corner and the
// particle number (2i and 3i for two and three registers a particle), and
// 24 chains of six quads joining the points of a trail's registers.
#include <cstdint>

namespace vk2::rend {

struct Geometry;

constexpr uint32_t kSpriteQuads = 216;
constexpr uint32_t kTrailChains = 24;
constexpr uint32_t kTrailSegments = 6;
constexpr uint32_t kVertexTypeX2I2 = 23;

// Built with one reference each; null without a render device.
Geometry* BuildSpriteQuadGeometry();
Geometry* BuildTrailChainGeometry();

// The storage's geometries (null when none).
Geometry* GetSpriteQuadGeometry();
Geometry* GetTrailChainGeometry();
void SetBatchGeometries(Geometry* sprites, Geometry* trails);

}  // namespace vk2::rend
