#pragma once
// The engine's handle on one Bullet rigid body, the motion state that carries
// the owner's transform in and out of the simulation, and the joint handle.
//
// Thread rule: while the world steps, every operation here called from a
// thread other than the stepping thread does nothing (setters change nothing,
// queries give their defaults). Making a body is refused during a step on
// every thread.
#include <cstdint>

#include <LinearMath/btMotionState.h>
#include <LinearMath/btTransform.h>

#include "core/math/matrix44.h"
#include "core/text/murmur_hash.h"
#include "physics/physics_types.h"

class btRigidBody;
class btCollisionShape;
class btTypedConstraint;

namespace vk2 {

namespace ObjectFlags {
constexpr uint32_t kDynamic = 0x02;
constexpr uint32_t kKinematic = 0x04;
constexpr uint32_t kVehicleChassis = 0x08;
constexpr uint32_t kNoContactResponse = 0x10;
constexpr uint32_t kCollisionsOff = 0x20;
constexpr uint32_t kIgnoreStatic = 0x40;
constexpr uint32_t kIgnoreKinematic = 0x80;
}  // namespace ObjectFlags

namespace OwnerFlags {
constexpr uint32_t kSceneGeometry = 0x04;
constexpr uint32_t kNoTransformUpdate = 0x08;
constexpr uint32_t kLandscape = 0x20;
}  // namespace OwnerFlags

// Plain copies between the engine's row-vector matrices and Bullet's
// column-vector transforms.
btTransform Matrix44ToBtTransform(const Matrix44& m);
Matrix44 BtTransformToMatrix44(const btTransform& t);
// Twelve floats as collision model files store them: three basis rows in
// Bullet's order, then the origin.
btTransform Transform3x4ToBtTransform(const float* values);

bool IsFiniteVec3(const Vec3& v);
bool IsFiniteMatrix44(const Matrix44& m);
// IsFiniteFloat is the core's (core/text/murmur_hash.h).
bool IsFiniteTransform(const btTransform& t);

ATTRIBUTE_ALIGNED16(class) PhysicsMotionState : public btMotionState {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    PhysicsMotionState(const btTransform& bodyOffset, const btTransform& entityTransform)
        : m_bodyOffset(bodyOffset), m_previousEntityTransform(entityTransform),
          m_currentEntityTransform(entityTransform)
    {
    }

    // Current entity transform x body offset.
    void getWorldTransform(btTransform& worldTrans) const override;
    // Current becomes previous; current = body transform x inverse(body offset).
    void setWorldTransform(const btTransform& worldTrans) override;

    btTransform m_bodyOffset;
    btTransform m_previousEntityTransform;
    btTransform m_currentEntityTransform;
};

class PhysicsObject {
public:
    PhysicsObject();
    // Puts the id back and deletes the attached body with its motion state
    // and shapes. The memory goes back to the object pool separately.
    virtual ~PhysicsObject();
    // Keeps the body (its user pointer becomes this object), takes its
    // transform and derives the dynamic and kinematic flags.
    virtual void AttachBody(btRigidBody* body);

    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // Takes an object from the pool, attaches the body, gives it the group
    // and the world's mask for it, and adds the body to the world.
    static PhysicsObject* Create(int groupIndex, btRigidBody* body);

    // --- Queries.
    bool IsStaticOrKinematic() const;
    bool IsKinematic() const;
    bool IsSleeping() const;
    bool IsSimulationEnabled() const;
    bool IsNoContactResponse() const;
    void GetTransform(Matrix44& out) const;
    void GetPosition(Vec3& out) const;
    void GetRotation(Quat& out) const;
    Vec3 GetLinearVelocity() const;
    Vec3 GetAngularVelocity() const;
    Vec3 GetVelocityAtPoint(const Vec3& worldPoint) const;
    float GetMass() const;
    void GetMotionTransform(Matrix44& out) const;
    void GetMotionPosition(Vec3& out) const;
    PhysicsAabb GetWorldAabb() const;
    PhysicsAabb GetShapeAabb(const Matrix44& transform) const;
    PhysicsAabb GetLocalAabb() const;
    PhysicsMaterial* GetMaterial() const;
    int GetCollisionGroup() const;

    // --- Setters and actions.
    void SetKinematic(bool on);
    // Extra room around the body's bounds in the broadphase tree: its leaf
    // is rebuilt only when a move leaves it. For bodies that move every
    // frame and pair with nothing in the simulation (a character's hit
    // boxes); queries still judge by the exact bounds.
    void SetBroadphaseSlack(float units) { m_broadphaseSlack = units > 0.0f ? units : 0.0f; }
    void MoveKinematic(const Matrix44& transform);
    void Teleport(const Matrix44& transform);
    void Teleport(const Vec3& position);
    void SetRealTransform(const Matrix44& transform);
    void SetLinearVelocity(const Vec3& velocity);
    void SetAngularVelocity(const Vec3& velocity);
    // Mode 0 force, 1 impulse, at the centre of mass; other modes nothing.
    void AddForce(const Vec3& force, int mode);
    // A velocity change given in the body's frame.
    void AddLocalForce(const Vec3& force);
    // Mode 0 force, 1 impulse, 2 velocity change (impulse of mass x force).
    void AddForceAtPos(const Vec3& force, const Vec3& worldPoint, int mode);
    void AddTorque(const Vec3& torque, int mode);
    // An angular velocity change given in the body's frame.
    void AddLocalTorque(const Vec3& torque);
    void SetLinearDamping(float damping);
    void UpdateMass(float mass);
    void WakeUp();
    void SetNoContactResponse();
    void EnableCollision(bool on);
    void SetIgnoreKinematic();
    // Refused (false, an ERROR) for an index outside 0..31.
    bool SetCollisionGroup(int index);
    void SetMaterial(PhysicsMaterial* material);

    // --- Fields the world and the owners read and write directly.
    btRigidBody* GetBody() const { return m_body; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void AddFlags(uint32_t flags) { m_flags |= flags; }
    int32_t GetId() const { return m_id; }
    uint32_t GetGroup() const { return m_group; }
    uint32_t GetMask() const { return m_mask; }
    void SetGroupAndMask(uint32_t group, uint32_t mask)
    {
        m_group = group;
        m_mask = mask;
    }
    bool IsRemovalPending() const { return m_removalPending != 0; }
    void SetRemovalPending(bool pending) { m_removalPending = pending ? 1 : 0; }
    PhysicsMotionState* GetMotionState() const;
    // The stored transform (interpolated by the world after each step).
    const Matrix44& GetStoredTransform() const { return m_transform; }
    void SetStoredTransform(const Matrix44& m) { m_transform = m; }
    // Forgets the body without deleting it (its owner deletes it elsewhere).
    void DetachBody() { m_body = nullptr; }

    void* m_owner = nullptr;
    uint32_t m_ownerFlags = 0;
    Vec3 m_preSolveLinearVelocity;
    Vec3 m_preSolveAngularVelocity;

    // The id stack: ids are reused last returned first. Reset per world.
    static void ResetIds();
    static void FreeIdStack();

private:
    // The motion state's transforms both become the matrix, the body follows.
    void SetBodyTransform(const Matrix44& transform);
    bool IsDynamic() const { return (m_flags & ObjectFlags::kDynamic) != 0; }
    bool IsMovable() const
    {
        return (m_flags & (ObjectFlags::kDynamic | ObjectFlags::kKinematic)) ==
               ObjectFlags::kDynamic;
    }

    btRigidBody* m_body = nullptr;
    Matrix44 m_transform;
    uint32_t m_flags = 0;
    int32_t m_id = 0;
    uint32_t m_group = 0xFFFFFFFFu;
    uint32_t m_mask = 0xFFFFFFFFu;
    float m_broadphaseSlack = 0.0f;
    void UpdateBroadphaseBounds();
    int32_t m_removalPending = 0;
};

// One Bullet constraint between two bodies.
struct PhysicsJoint {
    btTypedConstraint* constraint = nullptr;
    uint8_t removalPending = 0;

    // Takes a handle from the pool and adds the constraint to the world with
    // collisions between its bodies disabled. From another thread during a
    // step the handle stays empty and the constraint is destroyed unused.
    static PhysicsJoint* Create(btTypedConstraint* constraint);

    PhysicsObject* GetObjectB() const;
    Vec3 GetWorldPivot() const;
    Matrix44 GetFrameA() const;
    Matrix44 GetFrameB() const;
};

// Refused (null) while a step runs. Friction and restitution come from the
// material, which becomes the shape's user pointer.
btRigidBody* CreateRigidBody(PhysicsMotionState* motionState, PhysicsMaterial* material,
                             btCollisionShape* shape, float mass);
// A compound shape deletes its children first.
void DeleteCollisionShape(btCollisionShape* shape);
// The body, then its motion state, then its shape.
void DeleteRigidBody(btRigidBody* body);

PhysicsObject* AllocPhysicsObject();
PhysicsJoint* AllocJointHandle();

// True when the thread rule lets the calling thread through.
bool PhysicsThreadAllowed();

}  // namespace vk2
