#pragma once
// The one physics world of the running game: the Bullet world while a level
// is loaded, fixed 1/64 s sub-steps with interpolated transforms, the pair
// records handed to the entity layer after each sub-step, the table of 64
// physics materials, deferred deletion, queries and body factories.
//
// The world's own operations, the factories and the queries belong to the
// main thread; object operations follow the thread rule (physics_object.h).
#include <cstdint>

#include "core/math/matrix44.h"
#include "physics/physics_types.h"

class btRigidBody;
class btTransform;
class btTypedConstraint;
class btConvexShape;

namespace vk2 {

class ScriptDict;
class PhysicsObject;
struct PhysicsJoint;
class PhysicsDynamicsWorld;
struct CollisionBodyRecord;
struct DebugPrimitiveLists;
class PhysicsVehicle;
class PhysicsController;
struct PhysicsVehicleParams;

// Dynamic body parameters: material (null: "Default"), mass and damping.
struct PhysicsBodyParams {
    PhysicsMaterial* material = nullptr;
    float mass = 10.0f;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
};

// The seams the game logic fills: the per-sub-step hooks and the entity
// layer's collections of contact and touch records. Unset entries do nothing.
struct PhysicsWorldHooks {
    void (*preStep)() = nullptr;
    void (*postStep)() = nullptr;
    void (*collectContacts)(const ContactRecord* records, int count) = nullptr;
    void (*collectTouches)(int count, const ContactRecord* records) = nullptr;
};

class PhysicsWorld {
public:
    static constexpr int kMaterialCount = 64;
    static constexpr int kGroupCount = 32;
    static constexpr float kSubStep = 1.0f / 64.0f;
    static constexpr float kMaxSpeed = 900.0f;
    // The largest float below 900 squared.
    static constexpr float kMaxSpeedSq = 809999.9375f;
    // Contact points farther apart than this are not recorded.
    static constexpr float kRecordDistance = 0.04f;

    // --- Lifecycle.
    static bool Init();
    static void Shutdown();
    static bool CreateWorld();
    static void DestroyWorld();
    static bool HasWorld();

    // --- The frame.
    static void Step(float frameTime);
    static bool FetchResult();
    static void DispatchContactEvents();
    static void DeletePendingObjects();
    static void RemoveObject(PhysicsObject* object);
    // Marks the handle, takes the constraint out of the world and queues it.
    static void RemoveJoint(PhysicsJoint* joint);
    // The vehicle leaves the world at once; it and its chassis are deleted
    // by the next DeletePendingObjects.
    static void RemoveVehicle(PhysicsVehicle* vehicle);
    static void RemoveController(PhysicsController* controller);
    static void DeactivateAllBodies();
    // Re-adds a body so that group, mask and flag changes take effect; the
    // body keeps its own gravity.
    static void ReAddBody(btRigidBody* body);

    // --- Materials.
    static PhysicsMaterial* CreatePhysicsMaterial(const char* name, const ScriptDict& table,
                                                  void* userValue);
    static void RemovePhysicsMaterial(PhysicsMaterial* material);
    static void ResetMaterials();
    // The slot when the index is below 64 and the slot is in use, else null.
    static PhysicsMaterial* GetMaterialSlot(int index);
    static PhysicsMaterial* DefaultMaterial();
    static int MaterialIndex(const PhysicsMaterial* material);

    // --- State reads.
    static PhysicsDynamicsWorld* GetBulletWorld();
    static bool IsStepping();
    static uint64_t SteppingThread();
    static const Vec3& Gravity();
    static const Vec3& DownDirection();
    static float Accumulator();
    static int SubStepCount();
    static int SubStepIndex();
    static float InterpolationFraction();
    static uint32_t GetCollisionGroupMask(int group);
    static void SetCollisionGroupMask(int group, uint32_t mask);
    static int32_t CurrentStepId();
    static int32_t NextStepId();
    static void SetNextStepId(int32_t id);
    static int InterpolationCount();
    static int VehicleCount();
    static PhysicsVehicle* GetVehicle(int index);
    static PhysicsObject* InterpolationObject(int index);
    static btRigidBody* FixedBody();
    static DebugPrimitiveLists* DebugLists();

    static void SetHooks(const PhysicsWorldHooks& hooks);
    static const PhysicsWorldHooks& Hooks();

    // --- Queries (main thread; a Bullet world must exist).
    static PhysicsObject* RayTest(const Vec3& start, const Vec3& end, RayHit& hit, uint32_t kinds,
                                  uint32_t mask);
    static void RayTestAll(const Vec3& start, const Vec3& end, RayHitCallback& callback,
                           uint32_t kinds, uint32_t mask);
    static void SweepSphereTest(const Vec3& start, const Vec3& displacement, float radius,
                                RayHitCallback& callback, uint32_t kinds, uint32_t mask);
    static void QuerySphere(const Vec3& centre, OverlapCallback& callback, float radius,
                            uint32_t kinds, uint32_t mask, bool exact);
    static void QueryBox(OverlapCallback& callback, uint32_t kinds, const OrientedBox& box,
                         uint32_t mask);

    // --- Factories: null when the body cannot be made (for example during
    // a step); on null nothing is left behind.
    static PhysicsObject* CreatePlane(float normalY, float constant);
    static PhysicsObject* CreateStaticBox(PhysicsMaterial* material, const Vec3& halfExtents,
                                          const Matrix44& transform, int group);
    static PhysicsObject* CreateStaticSphere(PhysicsMaterial* material, float radius,
                                             const Vec3& position, int group);
    static PhysicsObject* CreateStaticCapsule(PhysicsMaterial* material, float radius,
                                              float height, const Matrix44& transform, int group);
    static PhysicsObject* CreateStaticCylinder(PhysicsMaterial* material, float radius,
                                               float halfLength, const Matrix44& transform,
                                               int axis, int group);
    static PhysicsObject* CreateStaticModel(PhysicsMaterial* material,
                                            const CollisionBodyRecord& body,
                                            const Matrix44& transform, int group);
    // The samples stay owned by the caller and must outlive the body.
    static PhysicsObject* CreateHeightfield(int cellsAcross, int cellsAlong, float scaleX,
                                            float scaleZ, const float* samples, float heightRange,
                                            const Matrix44& transform);
    static PhysicsObject* CreateBox(const Matrix44& bodyOffset, const Matrix44& transform,
                                    const Vec3& halfExtents, int group,
                                    const PhysicsBodyParams& params);
    static PhysicsObject* CreateSphere(const Matrix44& bodyOffset, const Vec3& position,
                                       float radius, int group, const PhysicsBodyParams& params);
    static PhysicsObject* CreateCylinder(const Matrix44& bodyOffset, const Matrix44& transform,
                                         float radius, float halfLength, int group,
                                         const PhysicsBodyParams& params, int axis);
    static PhysicsObject* CreateModel(const CollisionBodyRecord& body, const Matrix44& transform,
                                      const PhysicsBodyParams& params);
    // The chassis of the body record's non-wheel shapes with Bullet's raycast
    // vehicle and four wheels; null when the body cannot be made.
    static PhysicsVehicle* CreateVehicle(const Matrix44& transform, const CollisionBodyRecord& body,
                                         const PhysicsVehicleParams& params,
                                         PhysicsMaterial* material);
    // A kinematic character controller over a ghost object of the shape
    // (owned from here on) at the position; null during a step.
    static PhysicsController* CreateController(btConvexShape* shape, const Vec3& position,
                                               float stepHeight);
    // Null when neither object is given.
    static PhysicsJoint* CreatePointJoint(const Vec3& pivotA, const Vec3& pivotB,
                                          PhysicsObject* objectA, PhysicsObject* objectB);
    static PhysicsJoint* CreateConeTwistJoint(const Matrix44& frameA, PhysicsObject* objectA,
                                              PhysicsObject* objectB, const Matrix44& frameB,
                                              float twistSpan, float swingSpan2,
                                              float swingSpan1, float softness, float biasFactor,
                                              float relaxationFactor);
};

}  // namespace vk2
