/*
 * Keeps the one physics world: builds and tears down its Bullet parts, advances it in fixed
 * sub-steps, and turns the results into blended transforms and contact records. Everything lives
 * in the single state object returned by PhysicsState(), which the static methods read and change.
 * Init comes before CreateWorld, and Step does nothing until a world exists. Within a step, each
 * sub-step simulates, then FetchResult gathers moving objects and contacts, then
 * DispatchContactEvents hands the records to the hooks and empties them. Removal has two stages:
 * the Remove calls take things out of Bullet and queue them, and DeletePendingObjects frees them
 * later.
 */
#include "physics/physics_world.h"

#include <new>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "physics/contact_weight.h"
#include "physics/physics_dispatch.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world_state.h"
#include "platform/os/thread_name.h"

namespace vk2 {

// Each pool hands out slots of exactly one class's size, so a derived class with more members
// would not fit in its base's slot.
PhysicsWorldState::PhysicsWorldState()
    : objectPool(sizeof(PhysicsObject)), jointPool(sizeof(PhysicsJoint)),
      vehiclePool(sizeof(PhysicsVehicle)), controllerPool(sizeof(PhysicsController))
{
}

// The state is built on the first call, so callers do not depend on the order in which static
// objects are initialised.
PhysicsWorldState& PhysicsState()
{
    static PhysicsWorldState state;
    return state;
}

namespace {

constexpr char kMainScript[] = "GameData/physics/main.lua";

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

}  // namespace

// Runs the start-up script; defined with the script-driven parts.
void RunPhysicsStartupScript(const char* path);

// Prepares pools and lists only; the Bullet world comes from CreateWorld. A repeated call returns
// true without running the script again.
bool PhysicsWorld::Init()
{
    PhysicsWorldState& s = PhysicsState();
    InstallPhysicsAllocator();
    if (s.initialised)
        return true;
    RegisterMemPool(&PhysicsPool());
    s.objectPool.Prime();
    s.jointPool.Prime();
    s.vehiclePool.Prime();
    s.controllerPool.Prime();
    s.contacts.Init(64);
    s.touches.Init(64);
    s.interpolation.Reserve(32);
    s.debugLists.Reserve(4);
    s.pendingJoints.Reserve(32);
    s.pendingObjects.Reserve(32);
    s.vehicles.Reserve(32);
    s.pendingVehicles.Reserve(32);
    s.pendingControllers.Reserve(32);
    // The script runs after the pools and lists are ready but while initialised is still false.
    RunPhysicsStartupScript(kMainScript);
    GetPhysicsDebugDrawer().SetLists(&s.debugLists);
    GetPhysicsDebugDrawer().SetBufferIndex(0);
    s.initialised = true;
    return true;
}

// Undoes Init and clears initialised, so a later Init sets everything up again.
void PhysicsWorld::Shutdown()
{
    PhysicsWorldState& s = PhysicsState();
    // The world goes first: DestroyWorld returns queued objects to the pools and clears lists that
    // are freed below.
    if (s.world)
        DestroyWorld();
    s.contacts.Free();
    s.touches.Free();
    PhysicsObject::FreeIdStack();
    s.interpolation.Free();
    s.debugLists.FreeAll();
    GetPhysicsDebugDrawer().SetLists(nullptr);
    s.pendingJoints.Free();
    s.pendingObjects.Free();
    s.vehicles.Free();
    s.pendingVehicles.Free();
    s.pendingControllers.Free();
    s.vehiclePool.ReleasePages();
    s.controllerPool.ReleasePages();
    s.objectPool.ReleasePages();
    s.jointPool.ReleasePages();
    UnregisterMemPool(&PhysicsPool());
    s.initialised = false;
}

// Builds a fresh world, destroying an existing one first. Gravity is taken from the state, while
// group masks, materials, step ids and contact lists start over.
bool PhysicsWorld::CreateWorld()
{
    PhysicsWorldState& s = PhysicsState();
    InstallPhysicsAllocator();
    if (s.world) {
        VK2_ERROR("PhysicsWorld::CreateWorld: a world exists already; it is destroyed first");
        DestroyWorld();
    }
    for (uint32_t& mask : s.groupMasks)
        mask = 0;

    // Bullet's world only borrows these helpers and does not delete them, so every object made
    // with new here needs its own delete in DestroyWorld.
    s.configuration = new PhysicsCollisionConfiguration(PhysicsCollisionConfiguration::DefaultInfo());
    s.dispatcher = new PhysicsDispatcher(s.configuration);
    s.solver = new PhysicsConstraintSolver();
    s.broadphase = new btDbvtBroadphase();
    s.ghostPairCallback = new btGhostPairCallback();

    s.compoundCreate = new PhysicsCompoundCreateFunc();
    s.compoundSwappedCreate = new PhysicsCompoundSwappedCreateFunc();
    s.compoundSwappedCreate->m_swapped = true;
    // Fills the compound row and column of the dispatcher's table. At i ==
    // COMPOUND_SHAPE_PROXYTYPE both calls write the same cell and the second wins, so a pair of
    // two compounds gets the swapped function.
    for (int i = 0; i < MAX_BROADPHASE_COLLISION_TYPES; ++i) {
        s.dispatcher->registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, i, s.compoundCreate);
        s.dispatcher->registerCollisionCreateFunc(i, COMPOUND_SHAPE_PROXYTYPE,
                                                  s.compoundSwappedCreate);
    }

    // Zero mass makes the body static to Bullet. It has no shape or motion state and is not added
    // to the world here.
    btRigidBody::btRigidBodyConstructionInfo fixedInfo(0, nullptr, nullptr, btVector3(0, 0, 0));
    s.fixedBody = new btRigidBody(fixedInfo);

    s.world = new PhysicsDynamicsWorld(s.dispatcher, s.broadphase, s.solver, s.configuration);
    s.world->setGravity(btVector3(s.gravity.x, s.gravity.y, s.gravity.z));
    // Bullet then refreshes the bounds of active objects only; a sleeping object that is moved by
    // hand needs its bounds updated separately.
    s.world->setForceUpdateAllAabbs(false);
    // The world interpolates the shown transforms itself: motion states get
    // the body's transform at the end of each step, not one step behind.
    s.world->setLatencyMotionStateInterpolation(false);
    // Without this callback Bullet's ghost objects are never told about overlapping pairs and
    // their overlap lists stay empty.
    s.broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(s.ghostPairCallback);

    s.accumulator = 0.0f;
    s.subStepCount = 0;
    s.subStepIndex = 0;
    s.fraction = 0.0f;
    s.contacts.Clear();
    s.touches.Clear();
    PhysicsObject::ResetIds();

    s.stepping = 0;
    s.steppingThread = 0;
    // The first sub-step takes id 1 and raises nextStepId to 2.
    s.nextStepId = 1;
    s.currentStepId = 1;
    ResetMaterials();
    return true;
}

// Safe order of teardown matters more than symmetry with CreateWorld: each part goes before the
// parts it still uses.
void PhysicsWorld::DestroyWorld()
{
    PhysicsWorldState& s = PhysicsState();
    // This runs before the world test, so objects queued while no world exists are freed as well.
    DeletePendingObjects();
    if (!s.world)
        return;
    // The world's destructor still uses the broadphase and dispatcher to release the proxies of
    // objects left in it, so it must run before either is deleted.
    delete s.world;
    s.world = nullptr;
    delete s.fixedBody;
    s.fixedBody = nullptr;
    // The dispatcher goes before the configuration that owns its pools.
    delete s.dispatcher;
    s.dispatcher = nullptr;
    delete s.configuration;
    s.configuration = nullptr;
    delete s.solver;
    s.solver = nullptr;
    delete s.broadphase;
    s.broadphase = nullptr;
    delete s.ghostPairCallback;
    s.ghostPairCallback = nullptr;
    delete s.compoundCreate;
    s.compoundCreate = nullptr;
    delete s.compoundSwappedCreate;
    s.compoundSwappedCreate = nullptr;
    // Bullet's profiling tree is not built into the Debian library, so
    // there is nothing of it to empty.

    s.stepping = 0;
    s.steppingThread = 0;
    for (uint32_t& mask : s.groupMasks)
        mask = 0;
    ResetMaterials();
    s.contacts.Clear();
    s.touches.Clear();
    s.interpolation.Clear();
}

bool PhysicsWorld::HasWorld()
{
    return PhysicsState().world != nullptr;
}

// Adds the frame time to the accumulator, runs as many whole sub-steps as fit, and carries the
// remainder to the next frame. The stepping flag stays set through the blending at the end, even
// on a frame that runs no sub-step.
void PhysicsWorld::Step(float frameTime)
{
    PhysicsWorldState& s = PhysicsState();
    if (!s.world)
        return;
    s.stepping = 1;
    s.steppingThread = plat::CurrentThreadId();
    s.accumulator += frameTime;
    s.fraction = 0.0f;

    if (s.accumulator >= kSubStep) {
        int n = 0;
        // An accumulator worth 2.5 sub-steps gives n = 2 and leaves half a sub-step. Counting
        // before running lets the hooks read the final SubStepCount during the first sub-step.
        while (s.accumulator >= kSubStep) {
            s.accumulator -= kSubStep;
            ++n;
        }
        s.subStepCount = n;
        PhysicsDebugDrawer& drawer = GetPhysicsDebugDrawer();
        for (int k = 0; k < n; ++k) {
            s.subStepIndex = k;
            s.currentStepId = s.nextStepId;
            s.nextStepId += 1;
            // After id -1 the increment gives 0, which is replaced by 1, so the counter passes
            // over 0 here.
            if (s.currentStepId == -1)
                s.nextStepId = 1;
            // Drawing from the hooks and the simulation goes to buffer 2, cleared each time so
            // that it holds one sub-step's output; index 0 is selected again afterwards.
            drawer.SetBufferIndex(2);
            s.debugLists.ClearBuffer(2);
            if (s.hooks.preStep)
                s.hooks.preStep();
            // Passing the same value as time and as fixed step, with a limit of one, makes Bullet
            // take exactly one step and leaves nothing in its own accumulator.
            s.world->stepSimulation(kSubStep, 1, kSubStep);
            if (s.hooks.postStep)
                s.hooks.postStep();
            drawer.SetBufferIndex(0);
            // Runs inside the loop so that records of different sub-steps are never mixed; the
            // interpolation list is rebuilt each time and the last one is used below.
            FetchResult();
            DispatchContactEvents();
        }
    } else {
        s.subStepCount = 0;
    }

    // The factor must stay the reciprocal of kSubStep, since f is the remainder as a share of one
    // sub-step and has to stay below 1.
    const float f = s.accumulator * 64.0f;
    s.fraction = f;
    // Blends between the last two simulated transforms, so shown objects trail the simulation by
    // up to one sub-step. With f = 0.25, x going from 2 to 4 is shown at 2 * 0.75 + 4 * 0.25 =
    // 2.5. Without a new sub-step the same pair is blended again with a larger f.
    for (PhysicsObject* object : s.interpolation) {
        PhysicsMotionState* ms = object->GetMotionState();
        if (!ms)
            continue;
        const Matrix44 previous = BtTransformToMatrix44(ms->m_previousEntityTransform);
        const Matrix44 current = BtTransformToMatrix44(ms->m_currentEntityTransform);
        const Vec3 position =
            previous.GetTranslation() * (1.0f - f) + current.GetTranslation() * f;
        const Quat rotation = Quat::Slerp(previous.GetQuat(), current.GetQuat(), f);
        Matrix44 blended = Matrix44::FromQuat(rotation);
        // Translation sits in row 3 of the matrix, so it is written after the rotation has been
        // built.
        blended.SetRow(3, position, 1.0f);
        object->SetStoredTransform(blended);
    }
    for (PhysicsVehicle* vehicle : s.vehicles) {
        // The blend is plain linear: 6.2 and 6.4 at f = 0.5 show 6.3. Wrapping only one of the two
        // angles would make the wheel appear to spin backwards.
        for (VehicleWheelInfo& wheel : vehicle->wheels)
            wheel.shownRotation = (1.0f - f) * wheel.previousRotation + f * wheel.rotation;
    }

    s.steppingThread = 0;
    s.stepping = 0;
}

// Rebuilds the interpolation list and fills the contact and touch lists from Bullet's manifolds.
// It returns true in every case, also without a world.
bool PhysicsWorld::FetchResult()
{
    PhysicsWorldState& s = PhysicsState();
    if (!s.world)
        return true;
    s.interpolation.Clear();
    btAlignedObjectArray<btRigidBody*>& bodies = s.world->getNonStaticRigidBodies();
    s.interpolation.Reserve(bodies.size());
    for (int i = 0; i < bodies.size(); ++i) {
        btRigidBody* body = bodies[i];
        const btVector3 v = body->getLinearVelocity();
        // Comparing squares avoids a root for ordinary bodies. A body at twice kMaxSpeed has its
        // velocity halved and keeps its direction; spin is not limited. Contact records below read
        // the velocity after this limit.
        if (v.length2() > kMaxSpeedSq)
            body->setLinearVelocity(v * (kMaxSpeed / v.length()));
        if (PhysicsMotionState* ms = static_cast<PhysicsMotionState*>(body->getMotionState())) {
            // Bad transforms are only logged; the body still goes through the rest of the loop.
            if (!IsFiniteTransform(ms->m_previousEntityTransform))
                VK2_ERROR("%s: NaN or INF!", "vk2::PhysicsWorld::FetchResult");
            if (!IsFiniteTransform(ms->m_currentEntityTransform))
                VK2_ERROR("%s: NaN or INF!", "vk2::PhysicsWorld::FetchResult");
        }
        PhysicsObject* object = static_cast<PhysicsObject*>(body->getUserPointer());
        if (object && !object->IsRemovalPending())
            s.interpolation.PushBack(object);
    }

    btDispatcher* dispatcher = s.world->getDispatcher();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        PhysicsObject* o0 = static_cast<PhysicsObject*>(manifold->getBody0()->getUserPointer());
        PhysicsObject* o1 = static_cast<PhysicsObject*>(manifold->getBody1()->getUserPointer());
        // Bullet keeps a manifold while two bounds overlap, even with no contact point in it, so
        // empty ones are passed over. Bodies without a user pointer have no object to report.
        if (!o0 || !o1 || o0->IsRemovalPending() || o1->IsRemovalPending() ||
            manifold->getNumContacts() == 0)
            continue;
        ContactRecord record;
        // The object with the smaller id comes first, whichever order Bullet chose: ids 7 and 3
        // are stored as 3, 7.
        const bool swap = o1->GetId() < o0->GetId();
        PhysicsObject* ordered[2] = {swap ? o1 : o0, swap ? o0 : o1};
        for (int i = 0; i < 2; ++i) {
            record.objects[i] = ordered[i];
            ordered[i]->GetTransform(record.transforms[i]);
        }
        // If either object has no contact response the pair is a touch, recorded with objects and
        // transforms only; points and velocities are not filled in.
        if ((o0->GetFlags() | o1->GetFlags()) & ObjectFlags::kNoContactResponse) {
            s.touches.Insert(record);
            continue;
        }
        int taken = 0;
        // Keeps at most four points. A positive distance is a gap, so points further apart than
        // kRecordDistance are dropped, as are those weighted below 1; a pair with no point left
        // gives no record.
        for (int p = 0; p < manifold->getNumContacts() && taken < 4; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > kRecordDistance || GetContactWeight(point) < 1.0f)
                continue;
            ContactPoint& out = record.points[taken++];
            out.position = ToVec3(point.getPositionWorldOnB());
            out.normal = ToVec3(point.m_normalWorldOnB);
            out.impulse = point.getAppliedImpulse();
            out.distance = point.getDistance();
        }
        if (taken == 0)
            continue;
        record.pointCount = taken;
        for (int i = 0; i < 2; ++i) {
            const btRigidBody* body = ordered[i]->GetBody();
            // The velocities before come from values saved on the object, because the body itself
            // already holds the solved ones.
            record.velocitiesBefore[i] = ordered[i]->m_preSolveLinearVelocity;
            record.angularVelocitiesBefore[i] = ordered[i]->m_preSolveAngularVelocity;
            record.velocitiesAfter[i] = body ? ToVec3(body->getLinearVelocity()) : Vec3();
            record.angularVelocitiesAfter[i] = body ? ToVec3(body->getAngularVelocity()) : Vec3();
        }
        s.contacts.Insert(record);
    }
    return true;
}

// Records are cleared whether or not a hook is set, so a hook must copy what it wants to keep.
void PhysicsWorld::DispatchContactEvents()
{
    PhysicsWorldState& s = PhysicsState();
    if (s.hooks.collectContacts)
        s.hooks.collectContacts(s.contacts.Records(), s.contacts.Count());
    // This hook takes the count first and the records second, the reverse of the contact hook.
    if (s.hooks.collectTouches)
        s.hooks.collectTouches(s.touches.Count(), s.touches.Records());
    s.contacts.Clear();
    s.touches.Clear();
}

// Takes the object out of the world at once but leaves its memory valid until
// DeletePendingObjects. The pending flag makes a second call do nothing, which keeps the object
// from being queued and freed twice.
void PhysicsWorld::RemoveObject(PhysicsObject* object)
{
    PhysicsWorldState& s = PhysicsState();
    if (!object || object->IsRemovalPending())
        return;
    // Dropped here so that Step's blending does not visit an object that may be freed; the swap
    // changes the order of the list.
    s.interpolation.RemoveValueSwap(object);
    object->SetRemovalPending(true);
    // A body without a broadphase handle is not in the world, so there is nothing to remove.
    if (s.world && object->GetBody() && object->GetBody()->getBroadphaseHandle())
        s.world->removeRigidBody(object->GetBody());
    s.pendingObjects.PushBack(object);
}

void PhysicsWorld::RemoveJoint(PhysicsJoint* joint)
{
    PhysicsWorldState& s = PhysicsState();
    if (!joint || joint->removalPending)
        return;
    joint->removalPending = 1;
    if (s.world && joint->constraint)
        s.world->removeConstraint(joint->constraint);
    s.pendingJoints.PushBack(joint);
}

// Frees everything queued by the removals. The pools supply raw slots, so destructors are called
// by hand before a slot is returned; joints only need their constraint deleted.
void PhysicsWorld::DeletePendingObjects()
{
    PhysicsWorldState& s = PhysicsState();
    // Constraints refer to their bodies, so joints are deleted before the objects.
    for (PhysicsJoint* joint : s.pendingJoints) {
        delete joint->constraint;
        joint->constraint = nullptr;
        s.jointPool.Free(joint);
    }
    for (PhysicsVehicle* vehicle : s.pendingVehicles) {
        vehicle->~PhysicsVehicle();
        s.vehiclePool.Free(vehicle);
    }
    for (PhysicsObject* object : s.pendingObjects) {
        object->~PhysicsObject();
        s.objectPool.Free(object);
    }
    for (PhysicsController* controller : s.pendingControllers) {
        controller->~PhysicsController();
        s.controllerPool.Free(controller);
    }
    s.pendingJoints.Clear();
    s.pendingVehicles.Clear();
    s.pendingObjects.Clear();
    s.pendingControllers.Clear();
}

// Asks bodies to sleep rather than forcing it: Bullet puts an island to sleep in a later step only
// if no body in it is still active.
void PhysicsWorld::DeactivateAllBodies()
{
    PhysicsWorldState& s = PhysicsState();
    if (!s.world)
        return;
    btCollisionObjectArray& objects = s.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(objects[i]);
        if (!body)
            continue;
        const int state = body->getActivationState();
        // These two states opt out of Bullet's normal sleeping and are left as they are.
        if (state == DISABLE_SIMULATION || state == DISABLE_DEACTIVATION)
            continue;
        if (body->getCollisionFlags() &
            (btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT))
            continue;
        body->setActivationState(WANTS_DEACTIVATION);
    }
}

// Removing and adding again makes Bullet create a new proxy and sort the body by its current
// flags.
void PhysicsWorld::ReAddBody(btRigidBody* body)
{
    PhysicsWorldState& s = PhysicsState();
    // A body that is out of the world (its removal is pending) stays out.
    if (!s.world || !body || !body->getBroadphaseHandle())
        return;
    // Adding a body normally overwrites its gravity with the world's, so its own value is saved
    // and put back.
    const btVector3 gravity = body->getGravity();
    s.world->removeRigidBody(body);
    s.world->addRigidBody(body);
    body->setGravity(gravity);
}

// --- State reads.

PhysicsDynamicsWorld* PhysicsWorld::GetBulletWorld() { return PhysicsState().world; }
bool PhysicsWorld::IsStepping() { return PhysicsState().stepping != 0; }
uint64_t PhysicsWorld::SteppingThread() { return PhysicsState().steppingThread; }
const Vec3& PhysicsWorld::Gravity() { return PhysicsState().gravity; }
const Vec3& PhysicsWorld::DownDirection() { return PhysicsState().down; }
float PhysicsWorld::Accumulator() { return PhysicsState().accumulator; }
int PhysicsWorld::SubStepCount() { return PhysicsState().subStepCount; }
int PhysicsWorld::SubStepIndex() { return PhysicsState().subStepIndex; }
float PhysicsWorld::InterpolationFraction() { return PhysicsState().fraction; }
int32_t PhysicsWorld::CurrentStepId() { return PhysicsState().currentStepId; }
int32_t PhysicsWorld::NextStepId() { return PhysicsState().nextStepId; }
// The next sub-step takes this id, and counting goes on from there.
void PhysicsWorld::SetNextStepId(int32_t id) { PhysicsState().nextStepId = id; }
int PhysicsWorld::VehicleCount() { return PhysicsState().vehicles.Count(); }
PhysicsVehicle* PhysicsWorld::GetVehicle(int index)
{
    PhysicsWorldState& s = PhysicsState();
    return index >= 0 && index < s.vehicles.Count() ? s.vehicles[index] : nullptr;
}
int PhysicsWorld::InterpolationCount() { return PhysicsState().interpolation.Count(); }
btRigidBody* PhysicsWorld::FixedBody() { return PhysicsState().fixedBody; }
DebugPrimitiveLists* PhysicsWorld::DebugLists() { return &PhysicsState().debugLists; }
void PhysicsWorld::SetHooks(const PhysicsWorldHooks& hooks) { PhysicsState().hooks = hooks; }
const PhysicsWorldHooks& PhysicsWorld::Hooks() { return PhysicsState().hooks; }

// Null outside the list. Each sub-step rebuilds the list and removals reorder it, so an index
// should not be kept.
PhysicsObject* PhysicsWorld::InterpolationObject(int index)
{
    PhysicsWorldState& s = PhysicsState();
    return index >= 0 && index < s.interpolation.Count() ? s.interpolation[index] : nullptr;
}

uint32_t PhysicsWorld::GetCollisionGroupMask(int group)
{
    if (group < 0 || group >= kGroupCount)
        return 0;
    return PhysicsState().groupMasks[group];
}

// CreateWorld and DestroyWorld zero every mask, so masks have to be set after the world is
// created. An invalid group is logged here, while the getter quietly returns 0.
void PhysicsWorld::SetCollisionGroupMask(int group, uint32_t mask)
{
    if (group < 0 || group >= kGroupCount) {
        VK2_ERROR("PhysicsWorld::SetCollisionGroupMask: group %d is outside 0..31", group);
        return;
    }
    PhysicsState().groupMasks[group] = mask;
}

}  // namespace vk2
