#pragma once
// The race's ground: the landscape ("levels/work/race/track.land" with its
// surfaces, light and colour maps and surface textures) and the zone file
// set "levels/work/race/track" (one open zone, a leaf per landscape sector;
// the bridge's deck and railings, the walls and the lake's water as its
// parts; their collision boxes).
#include "race_course.h"

namespace racegen {

// The surfaces by their number in the land file.
enum Surface : uint8_t { kGrass = 0, kGrassVerge = 1, kDirtVerge = 2, kRoad = 3 };

// The surface at (x, z): the road, its verges, the grass; the lake's bed is dirt.
uint8_t SurfaceAt(const Course& c, float x, float z);

// False when a writer refuses its input.
bool AddLandscape(levelkit::Files& files, const Course& c, Random& r);
bool AddTrackZone(levelkit::Files& files, const Course& c, Random& r);

}  // namespace racegen
