#pragma once
// The race's plan, shared by the ground, the zone and the scene writers:
// a closed road of about 1.5 km round the middle of a hilly landscape
// (256 x 256 cells of 4 units round the origin, 8 x 8 sectors), driven
// anticlockwise seen from above; a lake across the road, spanned by a
// bridge; concrete walls on the outside of three bends. The road's samples
// are 4 units apart along its centre line; sample 0 is the start line.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec3.h"
#include "level_kit.h"

namespace racegen {

using levelkit::Random;

constexpr uint32_t kLandCells = 256;
constexpr uint32_t kSectorCells = 32;
constexpr float kCell = 4.0f;
constexpr float kLandHalf = kLandCells * kCell * 0.5f;

constexpr float kRoadLength = 1500.0f;
constexpr float kStep = 4.0f;         // between the centre line's samples
constexpr float kRoadHalf = 4.0f;     // the drivable width's half
constexpr float kDirtEdge = 6.0f;     // the dirt verge to here from the centre
constexpr float kGrassEdge = 9.0f;    // then the grass verge
constexpr float kFlatEdge = 10.0f;    // the ground is the road's height to here
constexpr float kBlend = 30.0f;       // and meets the hills over this

// The bridge: its deck's half length along the road and half width; the
// lake's half axes along and across the road, its bed and water below the deck.
constexpr float kDeckHalfLength = 16.0f, kDeckHalfWidth = 5.0f, kDeckThickness = 0.7f;
constexpr float kLakeAlong = 12.0f, kLakeAcross = 45.0f;
constexpr float kLakeDepth = 6.0f, kWaterBelowDeck = 2.5f;

// An upright box turned about y: its centre, its axis along (level, unit),
// and its half extents along that axis, up and across.
struct Block {
    vk2::Vec3 centre, along;
    float halfLength, halfHeight, halfWidth;
    uint32_t slot;  // the zone's material slot
};

struct Course {
    std::vector<vk2::Vec3> centre;   // y: the road's height
    std::vector<vk2::Vec3> tangent;  // level, unit
    std::vector<float> heights;      // (kLandCells + 1)^2, row-major in z
    int bridge = 0;                  // the sample under the bridge's middle
    std::vector<int> walls;          // the samples the walls stand by
    std::vector<int> wallSides;      // +1 left of the road, -1 right

    int Count() const { return int(centre.size()); }
    int Wrap(int i) const { return ((i % Count()) + Count()) % Count(); }
    // Left of the road at sample i (level, unit).
    vk2::Vec3 Left(int i) const;
    // The point `side` units left of sample i (negative: right) on the ground.
    vk2::Vec3 Beside(int i, float side) const;
    // The landscape's height at (x, z), as its triangles hold it.
    float GroundAt(float x, float z) const;
    // The bridge's deck, its two railings and the walls.
    std::vector<Block> Blocks() const;
    float DeckTop() const { return centre[size_t(bridge)].y; }
};

Course BuildCourse(Random& r);

// The turn about y (x y z w) that sends an entity's forward (-z) along dir.
vk2::Vec3 Level(const vk2::Vec3& v);
std::string YawToward(const vk2::Vec3& dir);

}  // namespace racegen
