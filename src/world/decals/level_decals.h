#pragma once
// Level decals: the "decals.dat" files of a level's decal folders, placed
// once per load onto the leaves they reach (flat parts clipped to a leaf's
// box, or one part per decal target of a leaf).
#include <cstdint>

#include "core/math/vec3.h"
#include "world/decals/decals_system.h"

namespace vk2::rend {

constexpr uint32_t kLevelDecalSignature = 4;
constexpr uint32_t kLevelDecalRecordSize = 88;
constexpr uint32_t kMaxLevelDecalParts = 9;

struct LevelDecalRecord {
    char name[32];
    Vec3 centre, direction, uAxis;
    float sizeV = 0, sizeDirection = 0, sizeU = 0, alpha = 0;
    uint32_t flags = 0;  // bit 0 flat, bit 1 last mesh only
};

// The placement of a record: halves (sizeU, sizeV, sizeDirection) / 2, both
// alphas the record's.
void MakeLevelDecalPlacement(const LevelDecalRecord& record, const DecalDescription* description,
                             DecalPlacement* out);

// Reads a file image: false (with an ERROR) for a wrong signature; records
// with non-finite fields or fields beyond 1e7 in size, sizes <= 0 or a zero
// or parallel direction and uAxis are skipped with an ERROR; a short file
// gives its whole records.
bool ReadLevelDecalFile(const uint8_t* bytes, uint32_t size, const char* fileName, const char* folder,
                        void (*place)(const LevelDecalRecord& record, void* user), void* user);

struct QuadTreeNode;
// A leaf's receiver id (its decal slot), made with the leaf's lights on first use.
uint32_t LeafDecalReceiver(DecalsSystem* decals, QuadTreeNode* leaf);

namespace Scene {
void LoadLevelDecals();
uint32_t PlaceLevelDecal(const LevelDecalRecord& record, DecalHandle handles[kMaxLevelDecalParts]);
}  // namespace Scene

}  // namespace vk2::rend
