/*
 * Gathers in one struct what the physics layer keeps between calls: the Bullet world and its
 * parts, step counters, deletion queues, materials, pair maps and pools. Code reaches it through
 * PhysicsState(); the world's constructor takes the pair filter from it, and the near callback
 * looks up the current world there.
 */
#pragma once
// The world's fields, shared by the files of the physics layer. Other
// subsystems read them through PhysicsWorld.
#include <cstdint>

#include "core/math/vec3.h"
#include "physics/contact_map.h"
#include "physics/physics_memory.h"
#include "physics/physics_types.h"
#include "physics/physics_world.h"
#include "physics/physics_world_hooks.h"

class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btBroadphaseInterface;
class btOverlappingPairCallback;
struct btCollisionAlgorithmCreateFunc;
class btRigidBody;

namespace vk2 {

struct PhysicsWorldState {
    PhysicsDynamicsWorld* world = nullptr;
    uint8_t stepping = 0;
    uint64_t steppingThread = 0;
    Vec3 gravity{0.0f, -9.8f, 0.0f};
    Vec3 down{0.0f, -1.0f, 0.0f};
    float accumulator = 0.0f;
    int32_t subStepCount = 0;
    int32_t subStepIndex = 0;
    float fraction = 0.0f;
    uint32_t groupMasks[PhysicsWorld::kGroupCount] = {};
    int32_t nextStepId = 1;
    int32_t currentStepId = 1;

    // The struct declares no destructor and these are plain pointers, so destroying the state
    // frees none of them. The dispatcher and broadphase must outlive the world, whose destructor
    // still uses them to remove its proxies.
    btCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btConstraintSolver* solver = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btOverlappingPairCallback* ghostPairCallback = nullptr;
    btCollisionAlgorithmCreateFunc* compoundCreate = nullptr;
    btCollisionAlgorithmCreateFunc* compoundSwappedCreate = nullptr;
    btRigidBody* fixedBody = nullptr;
    // Held by value because Bullet stores only its address, which must stay valid as long as the
    // pair cache can call it.
    PhysicsPairFilter pairFilter;

    PhysicsArray<PhysicsObject*> interpolation;
    PhysicsArray<PhysicsJoint*> pendingJoints;
    PhysicsArray<PhysicsObject*> pendingObjects;
    PhysicsArray<PhysicsVehicle*> vehicles;
    PhysicsArray<PhysicsVehicle*> pendingVehicles;
    PhysicsArray<PhysicsController*> pendingControllers;

    // The slots lie inside the state, so a material's address does not move while the state lives.
    PhysicsMaterial materials[PhysicsWorld::kMaterialCount];
    uint64_t materialUse = 0;
    PhysicsMaterial* materialFree = nullptr;

    ContactMap contacts;
    ContactMap touches;
    DebugPrimitiveLists debugLists;

    FixedItemPool objectPool;
    FixedItemPool jointPool;
    FixedItemPool vehiclePool;
    FixedItemPool controllerPool;

    PhysicsWorldHooks hooks;
    bool initialised = false;

    PhysicsWorldState();
};

PhysicsWorldState& PhysicsState();

}  // namespace vk2
