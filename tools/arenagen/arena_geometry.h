#pragma once
// The arena's ground and building: the landscape file with its maps and
// surface textures, and the zone file set "levels/work/arena" (.mdl with the
// yard's and the rooms' zones and portals, .mdf, .mdp with the collision
// boxes of floors, walls, roofs and barriers).
#include <cstdint>
#include <string>
#include <vector>

#include "arena_layout.h"
#include "level_kit.h"

namespace arenagen {

using levelkit::Files;
using levelkit::Random;
using levelkit::Text;

// The hills: flat yard, noise round it, a dip under the building's floor.
Terrain BuildTerrain(Random& r);

// Adds the landscape, its surface description, light and colour maps and
// surface textures. False when a writer refuses its input.
bool AddLandscape(Files& files, const Terrain& terrain, Random& r);

// Adds the zone file set and its textures.
bool AddBuilding(Files& files, Random& r);

}  // namespace arenagen
