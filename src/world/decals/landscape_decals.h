#pragma once
// Landscape sectors as decal receivers: a leaf that draws a sector gets one
// more decal target after its meshes, the decal builders' view of that
// sector's grid (level decals with the from-last flag start there).
#include "world/decals/decal_builders.h"

namespace vk2::rend {

class Landscape;
struct LandscapeSector;

// The builders' view of one sector: grid, heights, vertex block, the
// landscape's template grid and its cell query.
LandscapeDecalSector MakeLandscapeDecalSector(const Landscape& landscape, const LandscapeSector& sector);

namespace Scene {
// Rebuilds each zone's decal targets so that every leaf holding a landscape
// sector ends its run with that sector's target. Runs after the sectors are
// attached to their leaves; the views live until the next level's call.
void AttachLandscapeDecalTargets();
}  // namespace Scene

}  // namespace vk2::rend
