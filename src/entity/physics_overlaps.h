#pragma once
// Overlap queries for game code: which bodies touch a sphere or a box, also
// across the borders of the looping world, and whether anything touches a
// sphere. `ai_visualizeOverlaps` 1 draws every queried volume, 2 also its
// wrapped copies.
#include <cstdint>

#include "core/math/vec3.h"
#include "physics/physics_types.h"

namespace vk2 {
class PhysicsObject;
}

namespace vk2::ai {

// A fixed-size result list on the caller's stack: results past 128 are
// dropped.
class OverlapResults : public OverlapCallback {
public:
    static constexpr int32_t kCapacity = 128;
    void Report(PhysicsObject* object) override;
    void Clear() { count = 0; }

    uint32_t reserved = 0;
    int32_t count = 0;
    PhysicsObject* objects[kCapacity] = {};
};

// Debug colours of the queried volumes.
constexpr uint32_t kOverlapVolumeColour = 0xFFFFFF00u;
constexpr uint32_t kOverlapHitColour = 0xFFAAAA00u;
constexpr uint32_t kOverlapBoundsColour = 0xFFFFFFFFu;
constexpr uint32_t kOverlapCopyColour = 0xAAAAAA00u;

// Bounds-test sphere query at the centre and at each wrapped copy; one
// object may appear more than once.
void PhysicsQuerySphere(const Vec3& centre, OverlapResults& results, float radius, uint32_t kinds,
                        uint32_t mask);
void PhysicsQuerySphereNoWrap(const Vec3& centre, OverlapResults& results, float radius, uint32_t kinds,
                              uint32_t mask);
// The world's oriented-box query, without wrapping.
void PhysicsQueryBox(uint32_t mask, uint32_t kinds, OverlapResults& results, const OrientedBox& box);
// Vehicles (collision group 13) touching the box, wrapped into the world.
void PhysicsQueryVehiclesInBox(OverlapResults& results, const OrientedBox& box);
// True when anything overlaps the sphere; `exact` selects the exact test in
// place of the bounds test.
bool PhysicsTestSphere(bool exact, uint32_t kinds, uint32_t mask, const Vec3& centre, float radius);

PhysicsAabb OrientedBoxBounds(const OrientedBox& box);

}  // namespace vk2::ai
