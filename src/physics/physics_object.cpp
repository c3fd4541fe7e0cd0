/*
 * Ties a Bullet body to its game object and keeps their frames in step: the motion state holds the
 * entity's transform and the body's offset in it, and the body's world frame is entity * offset.
 * Moves write the motion state, and most of them then the body and its broadphase box. Where a
 * method asks PhysicsThreadAllowed, a refused call does nothing or returns a default. Objects and
 * joint handles come from pools in the shared world state, while a body, its motion state and its
 * shape are freed together by DeleteRigidBody.
 */
#include "physics/physics_object.h"

#include <cmath>
#include <new>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "core/kernel/logger.h"
#include "physics/physics_world_state.h"
#include "platform/os/thread_name.h"

namespace vk2 {

namespace {

// A local static is built on first use, so it does not depend on the start-up order of other
// globals. FreeIdStack gives its memory back before the program's end would.
PhysicsArray<int32_t>& IdStack()
{
    static PhysicsArray<int32_t> stack;
    return stack;
}

int32_t g_idCounter = 0;

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// Logs a value that failed the finite test; the caller then leaves the value
// unused.
bool CheckFinite(bool finite, const char* operation)
{
    if (!finite)
        VK2_ERROR("%s: NaN or INF!", operation);
    return finite;
}

void ClearAabb(PhysicsAabb& box)
{
    box.min = Vec3();
    box.max = Vec3();
}

PhysicsAabb ShapeAabb(const btCollisionShape* shape, const btTransform& t)
{
    btVector3 mn, mx;
    shape->getAabb(t, mn, mx);
    return {ToVec3(mn), ToVec3(mx)};
}

}  // namespace

// True when no step runs, or when the caller is the stepping thread itself, so code called from
// inside the step can still use objects.
bool PhysicsThreadAllowed()
{
    const PhysicsWorldState& s = PhysicsState();
    return !s.stepping || plat::CurrentThreadId() == s.steppingThread;
}

// --- Conversions and finite tests.

btTransform Matrix44ToBtTransform(const Matrix44& m)
{
    // Matrix44 keeps its axes in rows and the translation in row 3, while Bullet multiplies column
    // vectors. The basis is therefore transposed: m[1][0] lands in row 0, column 1. The fourth
    // column is dropped, and any scale would pass into the basis, which Bullet expects to be a
    // pure rotation.
    btMatrix3x3 basis(m.m[0][0], m.m[1][0], m.m[2][0],
                      m.m[0][1], m.m[1][1], m.m[2][1],
                      m.m[0][2], m.m[1][2], m.m[2][2]);
    return btTransform(basis, btVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
}

// The same transposition backwards, with the fourth column filled in as 0, 0, 0, 1.
Matrix44 BtTransformToMatrix44(const btTransform& t)
{
    Matrix44 m;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = b[c][r];
        m.m[r][3] = 0.0f;
    }
    m.m[3][0] = t.getOrigin().x();
    m.m[3][1] = t.getOrigin().y();
    m.m[3][2] = t.getOrigin().z();
    m.m[3][3] = 1.0f;
    return m;
}

// Nine floats of rotation already in Bullet's row order, so nothing is transposed here, then the
// origin in v[9] to v[11].
btTransform Transform3x4ToBtTransform(const float* v)
{
    btMatrix3x3 basis(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return btTransform(basis, btVector3(v[9], v[10], v[11]));
}

bool IsFiniteVec3(const Vec3& v)
{
    return IsFiniteFloat(v.x) && IsFiniteFloat(v.y) && IsFiniteFloat(v.z);
}

// Tests the fourth column too, although the conversion to Bullet drops it: a NaN there still makes
// Teleport refuse the matrix.
bool IsFiniteMatrix44(const Matrix44& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!IsFiniteFloat(m.m[r][c]))
                return false;
    return true;
}

bool IsFiniteTransform(const btTransform& t)
{
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r)
        if (!IsFiniteVec3(ToVec3(b[r])))
            return false;
    return IsFiniteVec3(ToVec3(t.getOrigin()));
}

// --- Motion state.

void PhysicsMotionState::getWorldTransform(btTransform& worldTrans) const
{
    // Bullet calls this when the body is constructed and, for kinematic bodies, while stepping.
    // That is how MoveKinematic's transform reaches the body.
    worldTrans = m_currentEntityTransform * m_bodyOffset;
}

void PhysicsMotionState::setWorldTransform(const btTransform& worldTrans)
{
    // The old value has to be saved before the next line replaces it. That line undoes
    // getWorldTransform: body = entity * offset, so entity = body * inverse offset.
    m_previousEntityTransform = m_currentEntityTransform;
    m_currentEntityTransform = worldTrans * m_bodyOffset.inverse();
}

// --- Construction and destruction.

PhysicsObject::PhysicsObject()
{
    // Returned ids are used again first, last returned first. With 0, 1 and 2 in use, destroying 1
    // makes the next object 1 again; the one after it gets 3.
    PhysicsArray<int32_t>& stack = IdStack();
    if (!stack.Empty()) {
        m_id = stack.Back();
        stack.PopBack();
    } else {
        m_id = g_idCounter++;
    }
}

PhysicsObject::~PhysicsObject()
{
    // If the stack can't grow, the id is simply not used again; the counter still gives out fresh
    // ones.
    IdStack().PushBack(m_id);
    if (m_body) {
        DeleteRigidBody(m_body);
        m_body = nullptr;
    }
}

// Both have to go together: with the counter alone at 0, an id left on the stack would be given
// out twice. Objects still alive would share their ids with new ones.
void PhysicsObject::ResetIds()
{
    IdStack().Clear();
    g_idCounter = 0;
}

void PhysicsObject::FreeIdStack()
{
    IdStack().Free();
}

void PhysicsObject::AttachBody(btRigidBody* body)
{
    if (!PhysicsThreadAllowed())
        return;
    m_body = body;
    if (!body)
        return;
    // The way back from Bullet to the object; GetObjectB reads it.
    body->setUserPointer(this);
    // With a motion state m_transform gets the entity's frame, not the body's, which differs by
    // the offset.
    if (PhysicsMotionState* ms = GetMotionState())
        m_transform = BtTransformToMatrix44(ms->m_currentEntityTransform);
    else
        m_transform = BtTransformToMatrix44(body->getWorldTransform());
    // Cleared first, as the flags may stem from an earlier body. Bullet marks a body of mass 0 as
    // static, so mass decides kDynamic here.
    m_flags &= ~(ObjectFlags::kVehicleChassis | ObjectFlags::kDynamic | ObjectFlags::kKinematic);
    if (!body->isStaticObject())
        m_flags |= ObjectFlags::kDynamic;
    if (body->isKinematicObject())
        m_flags |= ObjectFlags::kKinematic;
}

// On a null result the body still belongs to the caller, who has to delete it; MakeStatic and
// MakeDynamic do so.
PhysicsObject* PhysicsObject::Create(int groupIndex, btRigidBody* body)
{
    PhysicsWorldState& s = PhysicsState();
    if (groupIndex < 0 || groupIndex >= PhysicsWorld::kGroupCount) {
        VK2_ERROR("PhysicsObject::Create: collision group %d is outside 0..31", groupIndex);
        return nullptr;
    }
    if (!s.world || !body)
        return nullptr;
    // The object comes from the pool and not from "new", hence the placement construction below.
    void* item = AllocPhysicsObject();
    if (!item)
        return nullptr;
    PhysicsObject* object = new (item) PhysicsObject();
    object->AttachBody(body);
    // Group and mask are set before the body enters the world, so nothing that runs on adding
    // meets an object without them. Group 5 is stored as the bit 0x20.
    object->m_mask = s.groupMasks[groupIndex];
    object->m_group = 1u << groupIndex;
    s.world->addRigidBody(body);
    return object;
}

// The cast requires that a body given to an object has a PhysicsMotionState or none. Static bodies
// have none, so callers must expect null.
PhysicsMotionState* PhysicsObject::GetMotionState() const
{
    return m_body ? static_cast<PhysicsMotionState*>(m_body->getMotionState()) : nullptr;
}

PhysicsObject* AllocPhysicsObject()
{
    // FixedItemPool places items on multiples of 16, so a type with a stricter alignment could not
    // live there.
    static_assert(alignof(PhysicsObject) <= 16);
    return static_cast<PhysicsObject*>(PhysicsState().objectPool.Alloc());
}

PhysicsJoint* AllocJointHandle()
{
    return static_cast<PhysicsJoint*>(PhysicsState().jointPool.Alloc());
}

// Takes nothing over when it returns null: the motion state and the shape stay with the caller.
btRigidBody* CreateRigidBody(PhysicsMotionState* motionState, PhysicsMaterial* material,
                             btCollisionShape* shape, float mass)
{
    PhysicsWorldState& s = PhysicsState();
    if (s.stepping || !shape)
        return nullptr;
    if (!s.world) {
        VK2_ERROR("CreateRigidBody: there is no physics world");
        return nullptr;
    }
    if (!material)
        material = &s.materials[0];
    btVector3 inertia(0, 0, 0);
    // Mass 0 is Bullet's sign for a static body, whose inertia stays zero.
    if (mass != 0.0f)
        shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
    // The body gets copies, so a later change to the slot does not reach it. The shape's user
    // pointer, set below, is what leads back to the slot.
    info.m_friction = material->friction;
    info.m_restitution = material->restitution;
    shape->setUserPointer(material);
    return new btRigidBody(info);
}

// Bullet's compound does not own its children, so they are deleted first, at any depth. A shape
// used by two bodies or two compounds would be deleted twice; each needs its own.
void DeleteCollisionShape(btCollisionShape* shape)
{
    if (!shape)
        return;
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        btCompoundShape* compound = static_cast<btCompoundShape*>(shape);
        for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
            DeleteCollisionShape(compound->getChildShape(i));
    }
    delete shape;
}

// Frees the motion state and the shape along with the body. Joints on the body must be gone by
// now, as Bullet asserts that no constraint still refers to it.
void DeleteRigidBody(btRigidBody* body)
{
    if (!body)
        return;
    PhysicsWorldState& s = PhysicsState();
    // A body has a broadphase handle only while it is in a world, so one that
    // PhysicsObject::Create refused skips the removal.
    if (s.world && body->getBroadphaseHandle())
        s.world->removeRigidBody(body);
    // Both pointers are read before the body that holds them is deleted.
    btMotionState* motionState = body->getMotionState();
    btCollisionShape* shape = body->getCollisionShape();
    delete body;
    delete motionState;
    DeleteCollisionShape(shape);
}

// --- Queries.

bool PhysicsObject::IsStaticOrKinematic() const
{
    return PhysicsThreadAllowed() && m_body && m_body->isStaticOrKinematicObject();
}

bool PhysicsObject::IsKinematic() const
{
    return PhysicsThreadAllowed() && m_body && m_body->isKinematicObject();
}

// A body with its simulation disabled counts as sleeping too; one that merely wants to be
// deactivated does not.
bool PhysicsObject::IsSleeping() const
{
    if (!PhysicsThreadAllowed() || !m_body)
        return false;
    const int state = m_body->getActivationState();
    return state == ISLAND_SLEEPING || state == DISABLE_SIMULATION;
}

bool PhysicsObject::IsSimulationEnabled() const
{
    return PhysicsThreadAllowed() && m_body && m_body->getActivationState() != DISABLE_SIMULATION;
}

bool PhysicsObject::IsNoContactResponse() const
{
    return PhysicsThreadAllowed() && (m_flags & ObjectFlags::kNoContactResponse) != 0;
}

void PhysicsObject::GetTransform(Matrix44& out) const
{
    // A refused call leaves "out" as it was, so callers should set it beforehand.
    if (!PhysicsThreadAllowed())
        return;
    if (PhysicsMotionState* ms = GetMotionState())
        out = BtTransformToMatrix44(ms->m_currentEntityTransform);
    else
        out = m_transform;
}

// Reads the cached m_transform, whereas GetTransform prefers the motion state that Bullet writes
// to.
void PhysicsObject::GetPosition(Vec3& out) const
{
    if (PhysicsThreadAllowed())
        out = m_transform.GetTranslation();
}

void PhysicsObject::GetRotation(Quat& out) const
{
    if (PhysicsThreadAllowed())
        out = m_transform.GetQuat();
}

Vec3 PhysicsObject::GetLinearVelocity() const
{
    if (!PhysicsThreadAllowed() || !IsDynamic() || !m_body)
        return {};
    return ToVec3(m_body->getLinearVelocity());
}

Vec3 PhysicsObject::GetAngularVelocity() const
{
    if (!PhysicsThreadAllowed() || !IsDynamic() || !m_body)
        return {};
    return ToVec3(m_body->getAngularVelocity());
}

Vec3 PhysicsObject::GetVelocityAtPoint(const Vec3& worldPoint) const
{
    if (!PhysicsThreadAllowed() || !IsDynamic() || !m_body)
        return {};
    // The velocity at a point is v + w x r, with r measured from the body's origin, its centre of
    // mass. A body turning at (0, 2, 0) moves a point at r = (1, 0, 0) with (0, 0, -2).
    const btVector3 rel = ToBt(worldPoint) - m_body->getWorldTransform().getOrigin();
    return ToVec3(m_body->getLinearVelocity() + m_body->getAngularVelocity().cross(rel));
}

// Bullet stores 1 / mass: 0.25 gives 4. An inverse mass of 0 stands for a body that can't be
// pushed, and the largest float is returned instead of dividing by zero.
float PhysicsObject::GetMass() const
{
    if (!IsDynamic() || !m_body || m_body->getInvMass() == 0)
        return 3.4028235e38f;
    return 1.0f / m_body->getInvMass();
}

void PhysicsObject::GetMotionTransform(Matrix44& out) const
{
    if (!PhysicsThreadAllowed())
        return;
    PhysicsMotionState* ms = IsDynamic() ? GetMotionState() : nullptr;
    out = ms ? BtTransformToMatrix44(ms->m_bodyOffset) : Matrix44{};
}

void PhysicsObject::GetMotionPosition(Vec3& out) const
{
    if (!PhysicsThreadAllowed())
        return;
    PhysicsMotionState* ms = IsDynamic() ? GetMotionState() : nullptr;
    out = ms ? ToVec3(ms->m_bodyOffset.getOrigin()) : Vec3();
}

PhysicsAabb PhysicsObject::GetWorldAabb() const
{
    PhysicsAabb box;
    // A refused call or a missing body gives this cleared box, which callers can't tell apart from
    // a result by any flag.
    ClearAabb(box);
    if (!PhysicsThreadAllowed() || !m_body)
        return box;
    return ShapeAabb(m_body->getCollisionShape(), m_body->getWorldTransform());
}

// The transform is taken as the body's frame. The motion state's offset is not applied, so an
// entity transform must be multiplied by it first.
PhysicsAabb PhysicsObject::GetShapeAabb(const Matrix44& transform) const
{
    PhysicsAabb box;
    ClearAabb(box);
    if (!PhysicsThreadAllowed() || !m_body)
        return box;
    return ShapeAabb(m_body->getCollisionShape(), Matrix44ToBtTransform(transform));
}

PhysicsAabb PhysicsObject::GetLocalAabb() const
{
    PhysicsAabb box;
    ClearAabb(box);
    if (!PhysicsThreadAllowed() || !m_body)
        return box;
    return ShapeAabb(m_body->getCollisionShape(), btTransform::getIdentity());
}

PhysicsMaterial* PhysicsObject::GetMaterial() const
{
    if (!PhysicsThreadAllowed() || !m_body)
        return nullptr;
    return static_cast<PhysicsMaterial*>(m_body->getCollisionShape()->getUserPointer());
}

int PhysicsObject::GetCollisionGroup() const
{
    if (!PhysicsThreadAllowed())
        return 0;
    // The bit count is undefined for 0, so an object without a group answers 32, one past the last
    // group. Otherwise the bit becomes its index again: 0x20 gives 5.
    if (m_group == 0)
        return 32;
    return __builtin_ctz(m_group);
}

// --- Setters and actions.

void PhysicsObject::SetKinematic(bool on)
{
    // Static objects and vehicle chassis can't be switched.
    if (!PhysicsThreadAllowed() || !m_body || !IsDynamic() ||
        (m_flags & ObjectFlags::kVehicleChassis))
        return;
    if (on) {
        // Bullet's flag and the object's own change together, because MoveKinematic tests the one
        // and UpdateBroadphaseBounds the other.
        m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_flags |= ObjectFlags::kKinematic;
        // Kept awake for good, since a kinematic body moves by its motion state and has no
        // velocity from forces that would keep it active.
        m_body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        m_body->setCollisionFlags(m_body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        m_flags &= ~ObjectFlags::kKinematic;
        m_body->setActivationState(WANTS_DEACTIVATION);
    }
    // Makes both transforms equal, so no movement from before the switch is left between them.
    if (PhysicsMotionState* ms = GetMotionState())
        ms->m_previousEntityTransform = ms->m_currentEntityTransform;
    // Bullet settles a body's filtering when it enters the world, so the new flag counts fully
    // only after it is added again.
    PhysicsWorld::ReAddBody(m_body);
}

// Writes the motion state alone. Bullet fetches the body's new place from there in the next step,
// so until then the body and m_transform stay where they were.
void PhysicsObject::MoveKinematic(const Matrix44& transform)
{
    if (!PhysicsThreadAllowed() || !m_body || !(m_flags & ObjectFlags::kKinematic))
        return;
    // Tested after the conversion, so the matrix's fourth column plays no part here.
    const btTransform t = Matrix44ToBtTransform(transform);
    if (!CheckFinite(IsFiniteTransform(t), "vk2::PhysicsObject::MoveKinematic"))
        return;
    if (PhysicsMotionState* ms = GetMotionState()) {
        ms->m_currentEntityTransform = t;
        ms->m_previousEntityTransform = t;
    }
}

// Makes no thread test of its own; both Teleport overloads do it first.
void PhysicsObject::SetBodyTransform(const Matrix44& transform)
{
    PhysicsMotionState* ms = GetMotionState();
    if (!ms || !m_body)
        return;
    const btTransform t = Matrix44ToBtTransform(transform);
    // Setting both leaves no path between the old and the new place.
    ms->m_previousEntityTransform = t;
    ms->m_currentEntityTransform = t;
    btTransform bodyTransform;
    ms->getWorldTransform(bodyTransform);
    m_body->setWorldTransform(bodyTransform);
    // Bullet feeds motion states from the interpolation transform, so a stale one would pull the
    // entity back towards its old place.
    m_body->setInterpolationWorldTransform(bodyTransform);
    UpdateBroadphaseBounds();
}

// Lets a kinematic body move inside an enlarged tree leaf, so small moves don't rebuild the tree.
// Expects a body; SetBodyTransform has tested it.
void PhysicsObject::UpdateBroadphaseBounds()
{
    PhysicsWorldState& s = PhysicsState();
    if (!s.world || !m_body->getBroadphaseHandle())
        return;
    // Without slack, or for a body that is not kinematic, the world computes and stores the exact
    // box itself.
    if (m_broadphaseSlack <= 0.0f || !m_body->isKinematicObject()) {
        s.world->updateSingleAabb(m_body);
        return;
    }
    // The bounds as the world computes them, with the contact threshold.
    btVector3 low, high;
    m_body->getCollisionShape()->getAabb(m_body->getWorldTransform(), low, high);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    low -= threshold;
    high += threshold;
    // The cast requires the world's broadphase to be Bullet's dynamic tree, as other kinds use
    // different proxies.
    auto* proxy = static_cast<btDbvtProxy*>(m_body->getBroadphaseHandle());
    // Either setAabb call below stores the box it is given in the proxy, so the exact bounds have
    // to be written after it.
    btBroadphaseInterface* broadphase = s.world->getBroadphase();
    if (proxy->leaf && proxy->leaf->volume.Contain(btDbvtVolume::FromMM(low, high))) {
        // Still inside its leaf: the broadphase keeps the leaf (and counts
        // the body as moving, as any update does).
        broadphase->setAabb(proxy, proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), s.world->getDispatcher());
    } else {
        // With a threshold of 0.02 and a slack of 0.5, a box from 0 to 1 has bounds of -0.02 to
        // 1.02 and a leaf of at least -0.52 to 1.52. A move by 0.3 gives 0.28 to 1.32, still
        // inside, so the leaf stays.
        const btVector3 slack(m_broadphaseSlack, m_broadphaseSlack, m_broadphaseSlack);
        broadphase->setAabb(proxy, low - slack, high + slack, s.world->getDispatcher());
    }
    // The bounds that queries judge candidates by stay exact.
    proxy->m_aabbMin = low;
    proxy->m_aabbMax = high;
}

// Takes the entity's transform, not the body's. Velocities are kept, so a moving body goes on
// moving from its new place.
void PhysicsObject::Teleport(const Matrix44& transform)
{
    if (!PhysicsThreadAllowed() || !IsDynamic())
        return;
    if (!CheckFinite(IsFiniteMatrix44(transform), "vk2::PhysicsObject::Teleport"))
        return;
    m_transform = transform;
    SetBodyTransform(m_transform);
}

void PhysicsObject::Teleport(const Vec3& position)
{
    if (!PhysicsThreadAllowed() || !IsDynamic())
        return;
    if (!CheckFinite(IsFiniteVec3(position), "vk2::PhysicsObject::Teleport"))
        return;
    // The rotation is the one in the cached m_transform.
    m_transform.SetTranslation(position);
    SetBodyTransform(m_transform);
}

// Works on static bodies as well, unlike Teleport. With a motion state it changes the current
// entity transform alone; the previous one and m_transform keep their values.
void PhysicsObject::SetRealTransform(const Matrix44& transform)
{
    if (!PhysicsThreadAllowed() || !m_body)
        return;
    if (!CheckFinite(IsFiniteMatrix44(transform), "vk2::PhysicsObject::SetRealTransform"))
        return;
    btTransform bodyTransform;
    if (PhysicsMotionState* ms = GetMotionState()) {
        ms->m_currentEntityTransform = Matrix44ToBtTransform(transform);
        ms->getWorldTransform(bodyTransform);
    } else {
        m_transform = transform;
        bodyTransform = Matrix44ToBtTransform(transform);
    }
    m_body->setWorldTransform(bodyTransform);
    PhysicsWorldState& s = PhysicsState();
    // Bullet does not refresh the box when a transform is set, and queries would go on finding the
    // body at its old place.
    if (s.world && m_body->getBroadphaseHandle())
        s.world->updateSingleAabb(m_body);
}

void PhysicsObject::SetLinearVelocity(const Vec3& velocity)
{
    if (!PhysicsThreadAllowed() || !IsMovable() || !m_body)
        return;
    if (!CheckFinite(IsFiniteVec3(velocity), "vk2::PhysicsObject::SetLinearVelocity"))
        return;
    // Bullet does not wake a sleeping body for this, nor for the forces below; WakeUp does that.
    m_body->setLinearVelocity(ToBt(velocity));
}

void PhysicsObject::SetAngularVelocity(const Vec3& velocity)
{
    if (!PhysicsThreadAllowed() || !IsMovable() || !m_body)
        return;
    if (!CheckFinite(IsFiniteVec3(velocity), "vk2::PhysicsObject::SetAngularVelocity"))
        return;
    m_body->setAngularVelocity(ToBt(velocity));
}

void PhysicsObject::AddForce(const Vec3& force, int mode)
{
    if (!PhysicsThreadAllowed() || !IsMovable() || !m_body)
        return;
    if (!CheckFinite(IsFiniteVec3(force), "vk2::PhysicsObject::AddForce"))
        return;
    // Mode 0 gathers a force that acts over the next step. Mode 1 is an impulse and changes the
    // velocity at once: 8 on a mass of 4 adds 2. Other modes do nothing here.
    if (mode == 0)
        m_body->applyCentralForce(ToBt(force));
    else if (mode == 1)
        m_body->applyCentralImpulse(ToBt(force));
}

// Turns the vector from the body's frame into the world's and adds it to the velocity, so mass and
// step length play no part.
void PhysicsObject::AddLocalForce(const Vec3& force)
{
    if (!PhysicsThreadAllowed() || !IsMovable() || !m_body)
        return;
    if (!CheckFinite(IsFiniteVec3(force), "vk2::PhysicsObject::AddLocalForce"))
        return;
    const btVector3 world = m_body->getWorldTransform().getBasis() * ToBt(force);
    m_body->setLinearVelocity(m_body->getLinearVelocity() + world);
}

void PhysicsObject::AddForceAtPos(const Vec3& force, const Vec3& worldPoint, int mode)
{
    if (!PhysicsThreadAllowed() || !IsMovable() || !m_body)
        return;
    // Both are tested (and may log) before either is used.
    const bool forceOk = CheckFinite(IsFiniteVec3(force), "vk2::PhysicsObject::AddForceAtPos");
    const bool pointOk = CheckFinite(IsFiniteVec3(worldPoint), "vk2::PhysicsObject::AddForceAtPos");
    if (!forceOk || !pointOk)
        return;
    // Bullet wants the point relative to the centre of mass but in world axes, so the origin is
    // subtracted and nothing is rotated.
    const btVector3 rel = ToBt(worldPoint) - m_body->getWorldTransform().getOrigin();
    // Modes 0 and 1 are as in AddForce, with a torque from the lever arm. Mode 2 multiplies by the
    // mass first, so the vector is the change of the centre's velocity whatever the body weighs.
    if (mode == 0)
        m_body->applyForce(ToBt(force), rel);
    else if (mode == 1)
        m_body->applyImpulse(ToBt(force), rel);
    else if (mode == 2)
        m_body->applyImpulse(ToBt(force) * GetMass(), rel);
}

void PhysicsObject::AddTorque(const Vec3& torque, int mode)
{
    if (!PhysicsThreadAllowed())
        return;
    // The value is tested before the body, so a bad torque is logged even for an object that can't
    // move.
    if (!CheckFinite(IsFiniteVec3(torque), "vk2::PhysicsObject::AddTorque"))
        return;
    if (!IsMovable() || !m_body)
        return;
    if (mode == 0)
        m_body->applyTorque(ToBt(torque));
    else if (mode == 1)
        m_body->applyTorqueImpulse(ToBt(torque));
}

// Adds to the spin directly, as AddLocalForce does to the velocity; the body's inertia plays no
// part.
void PhysicsObject::AddLocalTorque(const Vec3& torque)
{
    if (!PhysicsThreadAllowed())
        return;
    if (!CheckFinite(IsFiniteVec3(torque), "vk2::PhysicsObject::AddLocalTorque"))
        return;
    if (!IsMovable() || !m_body)
        return;
    const btVector3 world = m_body->getWorldTransform().getBasis() * ToBt(torque);
    m_body->setAngularVelocity(m_body->getAngularVelocity() + world);
}

void PhysicsObject::SetLinearDamping(float damping)
{
    if (!PhysicsThreadAllowed() || !m_body)
        return;
    // Bullet sets both dampings in one call, so the angular one is passed back unchanged.
    m_body->setDamping(damping, m_body->getAngularDamping());
}

void PhysicsObject::UpdateMass(float mass)
{
    if (!PhysicsThreadAllowed() || !IsDynamic() || !m_body)
        return;
    if (!CheckFinite(IsFiniteFloat(mass), "vk2::PhysicsObject::UpdateMass"))
        return;
    btVector3 inertia(0, 0, 0);
    // Inertia grows with the mass, so it is computed again from the shape; the old one would make
    // the body turn as if it still had its old weight.
    m_body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    m_body->setMassProps(mass, inertia);
    // Brings the world-space tensor in line with the new local inertia at the body's present
    // rotation.
    m_body->updateInertiaTensor();
}

void PhysicsObject::WakeUp()
{
    if (PhysicsThreadAllowed() && IsDynamic() && m_body)
        m_body->activate(true);
}

// Contacts are still found but push nothing. The material callback flag makes Bullet call its
// contact-added callback for them.
void PhysicsObject::SetNoContactResponse()
{
    if (!PhysicsThreadAllowed() || !m_body)
        return;
    m_body->setCollisionFlags(m_body->getCollisionFlags() |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE |
                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_flags |= ObjectFlags::kNoContactResponse;
}

void PhysicsObject::EnableCollision(bool on)
{
    if (!PhysicsThreadAllowed())
        return;
    // The flag is kept even without a body. With one, the body is added again so that the change
    // takes hold.
    if (on)
        m_flags &= ~ObjectFlags::kCollisionsOff;
    else
        m_flags |= ObjectFlags::kCollisionsOff;
    if (m_body)
        PhysicsWorld::ReAddBody(m_body);
}

void PhysicsObject::SetIgnoreKinematic()
{
    if (!PhysicsThreadAllowed())
        return;
    m_flags |= ObjectFlags::kIgnoreKinematic;
    if (m_body)
        PhysicsWorld::ReAddBody(m_body);
}

bool PhysicsObject::SetCollisionGroup(int index)
{
    if (!PhysicsThreadAllowed())
        return false;
    if (index < 0 || index >= PhysicsWorld::kGroupCount) {
        VK2_ERROR("vk2::PhysicsObject::SetCollisionGroup: group index %d is outside 0..31", index);
        return false;
    }
    m_group = 1u << index;
    // The mask is copied now, so later changes to the group's mask do not reach this object until
    // the group is set again.
    m_mask = PhysicsState().groupMasks[index];
    if (m_body)
        PhysicsWorld::ReAddBody(m_body);
    return true;
}

void PhysicsObject::SetMaterial(PhysicsMaterial* material)
{
    if (!PhysicsThreadAllowed() || !m_body)
        return;
    if (!material)
        material = PhysicsWorld::DefaultMaterial();
    // The body's two copies and the shape's pointer have to change together, as GetMaterial and
    // RemovePhysicsMaterial go by the pointer while Bullet uses the copies.
    m_body->setFriction(material->friction);
    m_body->setRestitution(material->restitution);
    m_body->getCollisionShape()->setUserPointer(material);
}

// --- Joints.

PhysicsJoint* PhysicsJoint::Create(btTypedConstraint* constraint)
{
    PhysicsWorldState& s = PhysicsState();
    void* item = AllocJointHandle();
    // The constraint belongs to this function from the call on, so it is deleted when there is no
    // handle to hold it.
    if (!item) {
        delete constraint;
        return nullptr;
    }
    PhysicsJoint* joint = new (item) PhysicsJoint();
    // The caller still gets a handle, but with a null constraint, which the methods below test
    // for. A non-null result is therefore no proof that a joint exists.
    if (!PhysicsThreadAllowed() || !s.world) {
        // Bullet cannot take a constraint from another thread while it steps.
        delete constraint;
        return joint;
    }
    joint->constraint = constraint;
    // The true switches off collisions between the two joined bodies.
    s.world->addConstraint(constraint, true);
    return joint;
}

PhysicsObject* PhysicsJoint::GetObjectB() const
{
    if (!PhysicsThreadAllowed() || !constraint)
        return nullptr;
    return static_cast<PhysicsObject*>(constraint->getRigidBodyB().getUserPointer());
}

namespace {

const PhysicsMotionState* MotionStateOf(const btRigidBody& body)
{
    return static_cast<const PhysicsMotionState*>(body.getMotionState());
}

// Gives the body's world frame, entity * offset, the same product that getWorldTransform hands to
// Bullet.
btTransform EntityOf(const PhysicsMotionState* ms)
{
    return ms->m_currentEntityTransform * ms->m_bodyOffset;
}

// Undoes the conversion in AnchorJoint. With an offset of 1 up, a body point (0, 2, 0) becomes (0,
// 3, 0) again, the value the joint was created with.
Matrix44 FrameInEntity(const btRigidBody& body, const btTransform& frame)
{
    const PhysicsMotionState* ms = MotionStateOf(body);
    const btTransform offset = ms ? ms->m_bodyOffset : btTransform::getIdentity();
    return BtTransformToMatrix44(offset * frame);
}

// The joint's anchor on one side, in that side's body frame (a point joint's
// pivot as a frame without rotation). False for the other joint types.
bool AnchorFrame(const btTypedConstraint& constraint, bool sideB, btTransform* out)
{
    if (constraint.getConstraintType() == POINT2POINT_CONSTRAINT_TYPE) {
        const auto& p2p = static_cast<const btPoint2PointConstraint&>(constraint);
        *out = btTransform(btMatrix3x3::getIdentity(), sideB ? p2p.getPivotInB() : p2p.getPivotInA());
        return true;
    }
    if (constraint.getConstraintType() == CONETWIST_CONSTRAINT_TYPE) {
        const auto& cone = static_cast<const btConeTwistConstraint&>(constraint);
        *out = sideB ? cone.getBFrame() : cone.getAFrame();
        return true;
    }
    return false;
}

// A refused thread, a missing constraint or a joint of another type gives the default matrix.
Matrix44 JointFrame(const btTypedConstraint* constraint, bool sideB)
{
    btTransform frame;
    if (!PhysicsThreadAllowed() || !constraint || !AnchorFrame(*constraint, sideB, &frame))
        return {};
    return FrameInEntity(sideB ? constraint->getRigidBodyB() : constraint->getRigidBodyA(), frame);
}

}  // namespace

// Side A is preferred. B is used when A has no motion state, as with a static body. While the
// joint is strained the two anchors can lie apart, so the side matters.
Vec3 PhysicsJoint::GetWorldPivot() const
{
    if (!PhysicsThreadAllowed() || !constraint)
        return {};
    const PhysicsMotionState* msA = MotionStateOf(constraint->getRigidBodyA());
    const PhysicsMotionState* msB = MotionStateOf(constraint->getRigidBodyB());
    btTransform frame;
    if (msA && AnchorFrame(*constraint, false, &frame))
        return ToVec3(EntityOf(msA) * frame.getOrigin());
    if (msB && AnchorFrame(*constraint, true, &frame))
        return ToVec3(EntityOf(msB) * frame.getOrigin());
    return {};
}

Matrix44 PhysicsJoint::GetFrameA() const
{
    return JointFrame(constraint, false);
}

Matrix44 PhysicsJoint::GetFrameB() const
{
    return JointFrame(constraint, true);
}

}  // namespace vk2
