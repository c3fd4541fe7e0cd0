#pragma once
// The arena's plan, shared by the geometry, the scene and the graph writers.
// The landscape is 128 x 128 cells of 2 units round the origin (x and z
// from -128 to 128, 4 x 4 sectors); the yard is the flat middle of it, the
// hills rise round it. The world wraps at the landscape's edges, so its
// size also keeps the weather far from the yard on every side. The building stands north of the yard: three rooms of 12 x 12 in a
// row along x (room 1 from x -18, room 3 ending at 18; z from 10 to 22),
// its floor at y = 0 and its ceiling at kRoomHeight. The yard enters room 1
// through a doorway in its south wall; rooms 1 and 2, and 2 and 3, are
// joined by doorways in the walls between them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec3.h"
#include "level_kit.h"

namespace arenagen {

constexpr uint32_t kLandCells = 128;
constexpr uint32_t kSectorCells = 32;
constexpr float kCell = 2.0f;
constexpr float kLandHalf = kLandCells * kCell * 0.5f;

constexpr float kBuildingX0 = -18.0f, kBuildingX1 = 18.0f;
constexpr float kBuildingZ0 = 10.0f, kBuildingZ1 = 22.0f;
constexpr float kRoomHeight = 4.0f;
constexpr float kWall = 0.4f;        // wall thickness, centred on the room boundary
constexpr float kSlab = 0.4f;        // floor and roof thickness
constexpr float kDoorWidth = 2.0f;   // doorway width
constexpr float kDoorHeight = 3.0f;  // doorway height

// The yard's flat part: x and z inside these, the hills outside.
constexpr float kYardX0 = -40.0f, kYardX1 = 40.0f;
constexpr float kYardZ0 = -46.0f, kYardZ1 = 34.0f;

// Room k (0..2) spans x from RoomX0(k) to RoomX0(k) + 12.
inline float RoomX0(int k) { return kBuildingX0 + 12.0f * float(k); }

// The doorways: the yard's into room 1 (in the wall z = 10, centred on
// x = -12) and the two inner ones (in the walls x = -6 and x = 6, centred
// on z = 16).
constexpr float kEntranceX = -12.0f;
constexpr float kInnerDoorZ = 16.0f;

using levelkit::Box;

// The yard's concrete barriers (cover for the soldiers near the entrance),
// all north of z = 0 so that they share the building's yard leaves.
inline std::vector<Box> Barriers() {
    return {{{-6.5f, 0.0f, 1.0f}, {-3.5f, 1.2f, 1.5f}},
            {{-17.0f, 0.0f, 2.0f}, {-14.0f, 1.2f, 2.5f}},
            {{3.0f, 0.0f, 3.0f}, {6.0f, 1.2f, 3.5f}}};
}

// The ground height of the landscape at (x, z), the same that the land file
// holds at its grid points (the hills come from the seeded noise table).
struct Terrain {
    std::vector<float> heights;  // (kLandCells + 1)^2, row-major in z
    float At(float x, float z) const;
};

}  // namespace arenagen
