/*
 * Ties Bullet's simulation to the physics objects. Building the world installs three hooks: the
 * pair filter decides which pairs may form, the near callback collides formed pairs and stores
 * both bodies' velocities from before solving, and the debug drawer turns draw calls into records.
 * Filter and callback find a PhysicsObject through Bullet's user pointer. The drawer writes to its
 * current buffer, and only while it has lists.
 */
#include "physics/physics_world_hooks.h"

#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btQuickprof.h>

#include "core/kernel/logger.h"
#include "physics/contact_weight.h"
#include "physics/physics_object.h"
#include "physics/physics_world_state.h"

namespace vk2 {

namespace {

// The cast is unchecked, so a collision object must carry null or a PhysicsObject as its user
// pointer.
PhysicsObject* ObjectOf(const btCollisionObject* body)
{
    return body ? static_cast<PhysicsObject*>(body->getUserPointer()) : nullptr;
}

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

}  // namespace

// Bullet keeps the plain addresses given here, so the drawer and the filter must outlive the
// world; one is a function static, the other a member of the shared state.
PhysicsDynamicsWorld::PhysicsDynamicsWorld(btCollisionDispatcher* dispatcher,
                                           btBroadphaseInterface* broadphase,
                                           btConstraintSolver* solver,
                                           btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
      m_broadphase(broadphase)
{
    setDebugDrawer(&GetPhysicsDebugDrawer());
    dispatcher->setNearCallback(WrapNearCallback);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&PhysicsState().pairFilter);
}

PhysicsDynamicsWorld::~PhysicsDynamicsWorld()
{
    m_manifoldScratch.clear();
}

// Bullet asks when a pair is about to form, not on each step, so a later change of flags, group or
// mask leaves existing pairs alone until the body is re-added.
bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                                btBroadphaseProxy* proxy1) const
{
    const btCollisionObject* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const btCollisionObject* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const PhysicsObject* oa = ObjectOf(a);
    const PhysicsObject* ob = ObjectOf(b);
    if (!oa || !ob) {
        // Bullet objects of other kinds (ghosts, query objects) keep Bullet's
        // own group test.
        return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
               (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    }
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject())
        return false;
    // The flag sits on one object and is tested against the kind of the other, hence both orders.
    if ((a->isStaticObject() && (ob->GetFlags() & ObjectFlags::kIgnoreStatic)) ||
        (b->isStaticObject() && (oa->GetFlags() & ObjectFlags::kIgnoreStatic)))
        return false;
    if ((a->isKinematicObject() && (ob->GetFlags() & ObjectFlags::kIgnoreKinematic)) ||
        (b->isKinematicObject() && (oa->GetFlags() & ObjectFlags::kIgnoreKinematic)))
        return false;
    if ((oa->GetFlags() | ob->GetFlags()) & ObjectFlags::kCollisionsOff)
        return false;
    // Both sides must agree: group 2 with mask 4 against group 4 with mask 1 fails, since 2 & 1 is
    // 0 although 4 & 4 is not.
    return (oa->GetGroup() & ob->GetMask()) != 0 && (ob->GetGroup() & oa->GetMask()) != 0;
}

void WrapNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& dispatchInfo)
{
    BT_PROFILE("WrapNearCallback");
    btCollisionObject* colObj0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    btCollisionObject* colObj1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    btCollisionObjectWrapper obj0Wrap(nullptr, colObj0->getCollisionShape(), colObj0,
                                      colObj0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper obj1Wrap(nullptr, colObj1->getCollisionShape(), colObj1,
                                      colObj1->getWorldTransform(), -1, -1);
    // Created once and kept on the pair, so later steps reuse the algorithm together with its
    // contact manifold.
    if (!pair.m_algorithm)
        pair.m_algorithm = dispatcher.findAlgorithm(&obj0Wrap, &obj1Wrap, nullptr,
                                                    BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm)
        return;

    PhysicsManifoldResult result(&obj0Wrap, &obj1Wrap);
    pair.m_algorithm->processCollision(&obj0Wrap, &obj1Wrap, dispatchInfo, &result);

    PhysicsDynamicsWorld* world = PhysicsState().world;
    btManifoldArray localScratch;
    // The shared array keeps its storage across resize(0), which spares an allocation per pair,
    // but near callbacks of one world must not run in parallel.
    btManifoldArray& manifolds = world ? world->ManifoldScratch() : localScratch;
    manifolds.resize(0);
    // This asks only whether a manifold exists. It may hold no points, so bodies that are near but
    // not touching get their velocities stored too.
    pair.m_algorithm->getAllContactManifolds(manifolds);
    if (manifolds.size() == 0)
        return;
    manifolds.resize(0);

    PhysicsObject* objects[2] = {ObjectOf(colObj0), ObjectOf(colObj1)};
    const btCollisionObject* bodies[2] = {colObj0, colObj1};
    for (int i = 0; i < 2; ++i) {
        const btRigidBody* body = btRigidBody::upcast(bodies[i]);
        if (!objects[i] || !body)
            continue;
        // Bullet detects collisions before it runs the constraint solver, so these velocities do
        // not yet contain the response to this step's contacts.
        objects[i]->m_preSolveLinearVelocity = ToVec3(body->getLinearVelocity());
        objects[i]->m_preSolveAngularVelocity = ToVec3(body->getAngularVelocity());
    }
}

uint32_t PackDebugColor(const btVector3& color)
{
    // A component of 255 scales to 1 and back to 255, so (255, 128, 0) packs to 0xFFFF8000. The
    // mask keeps the low eight bits and does not clamp: 256 becomes 0.
    auto channel = [](btScalar c) -> uint32_t {
        const float scaled = static_cast<float>(c) * 0.003921569f * 255.0f;
        return static_cast<uint32_t>(static_cast<int64_t>(std::lround(scaled))) & 0xFFu;
    };
    return 0xFF000000u | (channel(color.x()) << 16) | (channel(color.y()) << 8) |
           channel(color.z());
}

// The capacity applies to each list separately: five kinds in three buffers make 15 reservations.
void DebugPrimitiveLists::Reserve(int capacity)
{
    for (int b = 0; b < kBuffers; ++b) {
        lines[b].Reserve(capacity);
        triangles[b].Reserve(capacity);
        boxes[b].Reserve(capacity);
        spheres[b].Reserve(capacity);
        contacts[b].Reserve(capacity);
    }
}

void DebugPrimitiveLists::ClearBuffer(int buffer)
{
    lines[buffer].Clear();
    triangles[buffer].Clear();
    boxes[buffer].Clear();
    spheres[buffer].Clear();
    contacts[buffer].Clear();
}

void DebugPrimitiveLists::FreeAll()
{
    for (int b = 0; b < kBuffers; ++b) {
        lines[b].Free();
        triangles[b].Free();
        boxes[b].Free();
        spheres[b].Free();
        contacts[b].Free();
    }
}

void PhysicsDebugDrawer::drawLine(const btVector3& from, const btVector3& to,
                                  const btVector3& color)
{
    if (m_lists)
        m_lists->lines[m_buffer].PushBack({ToVec3(from), ToVec3(to), PackDebugColor(color)});
}

void PhysicsDebugDrawer::drawLine(const btVector3& from, const btVector3& to,
                                  const btVector3& fromColor, const btVector3&)
{
    drawLine(from, to, fromColor);
}

void PhysicsDebugDrawer::drawBox(const btVector3& bbMin, const btVector3& bbMax,
                                 const btVector3& color)
{
    if (m_lists)
        m_lists->boxes[m_buffer].PushBack({ToVec3(bbMin), ToVec3(bbMax), PackDebugColor(color)});
}

void PhysicsDebugDrawer::drawSphere(const btVector3& p, btScalar radius, const btVector3& color)
{
    if (m_lists)
        m_lists->spheres[m_buffer].PushBack(
            {ToVec3(p), static_cast<float>(radius), PackDebugColor(color)});
}

// The alpha argument is dropped; the packed colour is fully opaque.
void PhysicsDebugDrawer::drawTriangle(const btVector3& v0, const btVector3& v1,
                                      const btVector3& v2, const btVector3& color, btScalar)
{
    if (m_lists)
        m_lists->triangles[m_buffer].PushBack(
            {{ToVec3(v0), ToVec3(v1), ToVec3(v2)}, PackDebugColor(color)});
}

void PhysicsDebugDrawer::drawTriangle(const btVector3& v0, const btVector3& v1,
                                      const btVector3& v2, const btVector3&, const btVector3&,
                                      const btVector3&, const btVector3& color, btScalar alpha)
{
    drawTriangle(v0, v1, v2, color, alpha);
}

// Colours are fixed, red for the point and green for the normal, and the caller's is ignored. A
// point (1, 2, 3) with normal (0, 1, 0) gets a line to (1, 2.2, 3).
void PhysicsDebugDrawer::drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB,
                                          btScalar, int, const btVector3&)
{
    if (!m_lists)
        return;
    const Vec3 point = ToVec3(pointOnB);
    const Vec3 tip = point + ToVec3(normalOnB) * 0.2f;
    m_lists->contacts[m_buffer].PushBack({point, 0xFFFF0000u, point, tip, 0xFF00FF00u});
}

void PhysicsDebugDrawer::reportErrorWarning(const char* warningString)
{
    VK2_ERROR("[PHYSICS ERROR] : %s", warningString ? warningString : "");
}

void PhysicsDebugDrawer::draw3dText(const btVector3&, const char*) {}

// Built on the first call and shared by successive worlds, so its lists pointer and buffer index
// carry over from one world to the next.
PhysicsDebugDrawer& GetPhysicsDebugDrawer()
{
    static PhysicsDebugDrawer drawer;
    return drawer;
}

}  // namespace vk2
