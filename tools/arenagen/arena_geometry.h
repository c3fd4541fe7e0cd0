#pragma once
// The arena's ground and building: the landscape file with its maps and
// surface textures, and the zone file set "levels/work/arena" (.mdl with the
// yard's and the rooms' zones and portals, .mdf, .mdp with the collision
// boxes of floors, walls, roofs and barriers).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "arena_layout.h"

namespace arenagen {

// splitmix64: the tool's own generator, the same on every platform.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Unit() { return float(Next() >> 40) / float(1u << 24); }
    float Range(float a, float b) { return a + (b - a) * Unit(); }
};

// Files by their path below the output folder.
using Files = std::map<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// The hills: flat yard, noise round it, a dip under the building's floor.
Terrain BuildTerrain(Random& r);

// Adds the landscape, its surface description, light and colour maps and
// surface textures. False when a writer refuses its input.
bool AddLandscape(Files& files, const Terrain& terrain, Random& r);

// Adds the zone file set and its textures.
bool AddBuilding(Files& files, Random& r);

}  // namespace arenagen
