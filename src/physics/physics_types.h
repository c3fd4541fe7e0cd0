#pragma once
// Plain records shared by the physics world, its queries and its users.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/math/shared_math.h"

namespace vk2 {

class PhysicsObject;

// One slot of the world's material table.
struct PhysicsMaterial {
    float friction = 0.5f;
    float restitution = 0.0f;
    // The game material that made the slot; while the slot is free, the next
    // free slot.
    void* userValue = nullptr;
};

// One point of a contact record, on the manifold's second body.
struct ContactPoint {
    Vec3 position;
    Vec3 normal;
    float impulse = 0.0f;
    float distance = 0.0f;  // negative: penetration
};

// One record per touching pair and sub-step; the object with the lower id is
// first. A touch record has the same layout with only transforms and objects.
struct ContactRecord {
    Matrix44 transforms[2];
    PhysicsObject* objects[2] = {nullptr, nullptr};
    Vec3 velocitiesBefore[2];
    Vec3 velocitiesAfter[2];
    Vec3 angularVelocitiesBefore[2];
    Vec3 angularVelocitiesAfter[2];
    int32_t pointCount = 0;
    ContactPoint points[4];
};

// The result of the single-hit ray query and of each reported ray or sweep hit.
struct RayHit {
    PhysicsObject* object = nullptr;
    PhysicsMaterial* material = nullptr;
    Vec3 normal;
    Vec3 point;
    // Rays: distance from the start. Sphere sweeps: the hit fraction.
    float distance = 0.0f;
};

class RayHitCallback {
public:
    virtual ~RayHitCallback() = default;
    virtual void Report(const RayHit* hit) = 0;
    // True for an object whose hits the collector would drop whatever they
    // are: the query passes it by without testing its shape.
    virtual bool Skips(const PhysicsObject* object) const { (void)object; return false; }
    // Sweeps: hits farther than this fraction can no longer change the
    // answer, so the query skips them. A collector that keeps only its
    // closest hit lowers it as it accepts hits; one that keeps all leaves 1.
    float sweepBound = 1.0f;
};

class OverlapCallback {
public:
    virtual ~OverlapCallback() = default;
    virtual void Report(PhysicsObject* object) = 0;
};

struct PhysicsAabb {
    Vec3 min;
    Vec3 max;
};

// Query kinds: which bodies a query may find.
namespace QueryKinds {
constexpr uint32_t kStatic = 1;
constexpr uint32_t kMoving = 2;  // dynamic and kinematic
constexpr uint32_t kAll = 3;
}  // namespace QueryKinds

}  // namespace vk2
