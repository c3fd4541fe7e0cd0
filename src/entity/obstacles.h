#pragma once
// The obstacle registry: one record per entity that moving things steer
// around, each with up to four boxes in the entity's frame, in registration
// order; and the blinking of trafficator glow. Records come from pooled
// blocks recycled through a free list. Main thread only.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/base_entity.h"

namespace vk2::ai {

constexpr uint32_t kMaxObstacles = 256;
constexpr uint32_t kMaxObstacleBoxes = 4;
constexpr uint32_t kMaxObstaclesFound = 32;
// Records in one pool block.
constexpr uint32_t kObstaclesPerBlock = 255;

struct Obstacle {
    EntityHandle entity = kNoEntity;
    uint32_t boxCount = 0;
    ObstacleBox boxes[kMaxObstacleBoxes];

    // Appends a box; false (and an error) with four present.
    bool AddBox(const Vec3& min, const Vec3& max, int id);
    // The world matrix of the record's entity, which must be alive.
    const Matrix44& GetWorldTransform() const;
};

// A new record for the entity, null when the registry is full.
Obstacle* RegisterObstacle(BaseEntity* entity);
// Takes the record out of the list, the rest keeping their order; a record
// the list does not hold changes nothing.
void UnregisterObstacle(Obstacle* record);
// Entities within radius of point (nearest wrapped copy), in list order,
// never excluded, at most 32; the count found.
uint32_t FindObstaclesInRadius(float radius, const Vec3& point, const BaseEntity* excluded,
                               BaseEntity* out[kMaxObstaclesFound]);
// Allocates the first pool block when there is none (the container's start).
void ReserveObstacleBlock();
// Gives every pool block back and empties the list and free list.
void FreeObstacles();

uint32_t ObstacleCount();
Obstacle* ObstacleAt(uint32_t index);
// Pool blocks held (tests and statistics).
uint32_t ObstacleBlockCount();

// --- Trafficator glow: entries blink their render pin 0 near the camera.
void AddTrafficator(EntityHandle entity);
void ClearTrafficators();
// Once per frame, from the entity container's think.
void UpdateTrafficatorGlow();
// The entry's lit flag (tests); false for an unlisted entity.
bool IsTrafficatorLit(EntityHandle entity);

}  // namespace vk2::ai
