// Ray, sweep and overlap queries. Every candidate passes the same filter on
// object kind and collision group instead of Bullet's group words.
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <cmath>

#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_state.h"

namespace vk2 {

namespace {

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

Vec3 ToVec3(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

PhysicsObject* ObjectOf(const btCollisionObject* body)
{
    return body ? static_cast<PhysicsObject*>(body->getUserPointer()) : nullptr;
}

PhysicsMaterial* MaterialOf(const btCollisionObject* body)
{
    const btCollisionShape* shape = body ? body->getCollisionShape() : nullptr;
    return shape ? static_cast<PhysicsMaterial*>(shape->getUserPointer()) : nullptr;
}

bool PhysicsQueryFilter(const btCollisionObject* candidate, uint32_t kinds, uint32_t mask)
{
    const PhysicsObject* object = ObjectOf(candidate);
    if (!object || (object->GetFlags() & ObjectFlags::kCollisionsOff))
        return false;
    const uint32_t kind = candidate->isStaticObject() ? QueryKinds::kStatic : QueryKinds::kMoving;
    if (!(kinds & kind))
        return false;
    return (object->GetGroup() & mask) != 0;
}

const btCollisionObject* ProxyBody(const btBroadphaseProxy* proxy)
{
    return proxy ? static_cast<const btCollisionObject*>(proxy->m_clientObject) : nullptr;
}

bool FilterProxy(const btBroadphaseProxy* proxy, uint32_t kinds, uint32_t mask)
{
    return proxy && PhysicsQueryFilter(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                       kinds, mask);
}

struct FilteredClosestRay : public btCollisionWorld::ClosestRayResultCallback {
    FilteredClosestRay(const btVector3& from, const btVector3& to, uint32_t kinds, uint32_t mask)
        : ClosestRayResultCallback(from, to), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask);
    }
    uint32_t m_kinds;
    uint32_t m_mask;
};

struct ReportingRay : public btCollisionWorld::RayResultCallback {
    ReportingRay(const btVector3& from, const btVector3& to, RayHitCallback& callback,
                 uint32_t kinds, uint32_t mask)
        : m_from(from), m_to(to), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask) && !m_callback.Skips(ObjectOf(ProxyBody(proxy)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override
    {
        const btScalar f = result.m_hitFraction;
        const btCollisionObject* body = result.m_collisionObject;
        btVector3 normal = normalInWorld ? result.m_hitNormalLocal
                                         : body->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.length2() > 0)
            normal.normalize();
        RayHit hit;
        hit.object = ObjectOf(body);
        hit.material = MaterialOf(body);
        hit.normal = ToVec3(normal);
        hit.point = ToVec3(m_from * (1 - f) + m_to * f);
        hit.distance = static_cast<float>((m_to - m_from).length() * f);
        m_collisionObject = body;
        m_callback.Report(&hit);
        return f;
    }
    btVector3 m_from;
    btVector3 m_to;
    RayHitCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// False when the box lies farther from the centre than the reach: a sphere
// swept within that reach cannot touch it. The broadphase passes every box
// whose bounds overlap the sweep's, and a turned box's bounds are much
// larger than the box.
bool BoxOutOfReach(const btCollisionObject* body, const btVector3& centre, btScalar reach)
{
    const btCollisionShape* shape = body ? body->getCollisionShape() : nullptr;
    if (!shape || shape->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return false;
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btVector3 local = body->getWorldTransform().invXform(centre);
    btVector3 nearest = local;
    nearest.setMax(-half);
    nearest.setMin(half);
    return (nearest - local).length2() > reach * reach;
}

struct ReportingSweep : public btCollisionWorld::ConvexResultCallback {
    ReportingSweep(RayHitCallback& callback, uint32_t kinds, uint32_t mask, const btVector3& from,
                   const btVector3& to, btScalar radius)
        : m_callback(callback), m_kinds(kinds), m_mask(mask), m_centre((from + to) * btScalar(0.5)),
          // The sphere's margin of contact is Bullet's, kept on top.
          m_reach(radius + (to - from).length() * btScalar(0.5) + btScalar(0.05))
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!FilterProxy(proxy, m_kinds, m_mask))
            return false;
        const btCollisionObject* body = ProxyBody(proxy);
        return !BoxOutOfReach(body, m_centre, m_reach) && !m_callback.Skips(ObjectOf(body));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorld) override
    {
        const btCollisionObject* body = result.m_hitCollisionObject;
        const btVector3 normal = normalInWorld
                                     ? result.m_hitNormalLocal
                                     : body->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        RayHit hit;
        hit.object = ObjectOf(body);
        hit.material = MaterialOf(body);
        hit.normal = ToVec3(normal);
        hit.point = ToVec3(result.m_hitPointLocal);
        hit.distance = static_cast<float>(result.m_hitFraction);
        m_callback.Report(&hit);
        // Bullet passes on only hits below this: a hit as near as the
        // collector's best still reaches it (it may take the later of two
        // equal hits), and the bound never reaches 0, where Bullet would
        // stop looking at the other candidates.
        const btScalar bound = std::nextafter(static_cast<btScalar>(m_callback.sweepBound), btScalar(2));
        if (bound < m_closestHitFraction) m_closestHitFraction = bound;
        return result.m_hitFraction;
    }
    RayHitCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
    btVector3 m_centre;
    btScalar m_reach;
};

// Broadphase candidates judged by bounding boxes only.
struct SphereBoxCandidates : public btBroadphaseAabbCallback {
    SphereBoxCandidates(const btVector3& centre, btScalar radius, OverlapCallback& callback,
                        uint32_t kinds, uint32_t mask)
        : m_centre(centre), m_radius(radius), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        // The nearest point of the candidate's box to the centre.
        btVector3 nearest = m_centre;
        nearest.setMax(proxy->m_aabbMin);
        nearest.setMin(proxy->m_aabbMax);
        if ((nearest - m_centre).length2() > m_radius * m_radius)
            return true;
        if (FilterProxy(proxy, m_kinds, m_mask))
            m_callback.Report(ObjectOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        return true;
    }
    btVector3 m_centre;
    btScalar m_radius;
    OverlapCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

// Candidates whose shapes really touch the query object; each once.
struct ExactOverlap : public btCollisionWorld::ContactResultCallback {
    ExactOverlap(const btCollisionObject* probe, OverlapCallback& callback, uint32_t kinds,
                 uint32_t mask)
        : m_probe(probe), m_callback(callback), m_kinds(kinds), m_mask(mask)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return FilterProxy(proxy, m_kinds, m_mask);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                             int, const btCollisionObjectWrapper* wrap1, int, int) override
    {
        if (point.getDistance() > 0)
            return 0;
        const btCollisionObject* other = wrap0->getCollisionObject() == m_probe
                                             ? wrap1->getCollisionObject()
                                             : wrap0->getCollisionObject();
        // Contact points of one candidate arrive together.
        if (other == m_last)
            return 0;
        m_last = other;
        if (PhysicsObject* object = ObjectOf(other))
            m_callback.Report(object);
        return 0;
    }
    const btCollisionObject* m_probe;
    const btCollisionObject* m_last = nullptr;
    OverlapCallback& m_callback;
    uint32_t m_kinds;
    uint32_t m_mask;
};

}  // namespace

PhysicsObject* PhysicsWorld::RayTest(const Vec3& start, const Vec3& end, RayHit& hit,
                                     uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return nullptr;
    const btVector3 from = ToBt(start);
    const btVector3 to = ToBt(end);
    FilteredClosestRay result(from, to, kinds, mask);
    world->rayTest(from, to, result);
    if (!result.hasHit())
        return nullptr;
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() > 0)
        normal.normalize();
    hit.object = ObjectOf(result.m_collisionObject);
    hit.material = MaterialOf(result.m_collisionObject);
    hit.normal = ToVec3(normal);
    hit.point = ToVec3(result.m_hitPointWorld);
    hit.distance = static_cast<float>((to - from).length() * result.m_closestHitFraction);
    return hit.object;
}

void PhysicsWorld::RayTestAll(const Vec3& start, const Vec3& end, RayHitCallback& callback,
                              uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    ReportingRay result(ToBt(start), ToBt(end), callback, kinds, mask);
    world->rayTest(result.m_from, result.m_to, result);
}

void PhysicsWorld::SweepSphereTest(const Vec3& start, const Vec3& displacement, float radius,
                                   RayHitCallback& callback, uint32_t kinds, uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    btSphereShape sphere(radius);
    btTransform from = btTransform::getIdentity();
    btTransform to = btTransform::getIdentity();
    from.setOrigin(ToBt(start));
    to.setOrigin(ToBt(start + displacement));
    ReportingSweep result(callback, kinds, mask, from.getOrigin(), to.getOrigin(), radius);
    world->convexSweepTest(&sphere, from, to, result, 0);
}

void PhysicsWorld::QuerySphere(const Vec3& centre, OverlapCallback& callback, float radius,
                               uint32_t kinds, uint32_t mask, bool exact)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    const btVector3 c = ToBt(centre);
    if (!exact) {
        SphereBoxCandidates candidates(c, radius, callback, kinds, mask);
        const btVector3 r(radius, radius, radius);
        world->getBroadphase()->aabbTest(c - r, c + r, candidates);
        return;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t = btTransform::getIdentity();
    t.setOrigin(c);
    probe.setWorldTransform(t);
    ExactOverlap result(&probe, callback, kinds, mask);
    world->contactTest(&probe, result);
}

void PhysicsWorld::QueryBox(OverlapCallback& callback, uint32_t kinds, const OrientedBox& box,
                            uint32_t mask)
{
    PhysicsDynamicsWorld* world = PhysicsState().world;
    if (!world)
        return;
    btBoxShape shape(ToBt(box.halfExtents));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    const Quat& q = box.orientation;
    probe.setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(box.centre)));
    ExactOverlap result(&probe, callback, kinds, mask);
    world->contactTest(&probe, result);
}

}  // namespace vk2
