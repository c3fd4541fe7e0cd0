/*
 * Connects custom collision handling to Bullet. The dispatcher sends overlapping pairs through its
 * own callback, and the collision configuration picks the heightfield algorithms for convex
 * against terrain and leaves other pairs to Bullet. The compound algorithm runs Bullet's child
 * collisions first, then adds contacts for a vehicle's wheels in a second manifold of its own. The
 * algorithms are built in dispatcher memory, so the configuration's element size has to cover
 * them. The two shape classes change only the bounds that Bullet sees.
 */
#include "physics/physics_dispatch.h"

#include <new>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btQuickprof.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "physics/contact_weight.h"
#include "physics/heightfield_collision.h"

namespace vk2 {

void PhysicsDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache,
                                                  const btDispatcherInfo& dispatchInfo,
                                                  btDispatcher* dispatcher)
{
    PhysicsPairCallback callback(dispatchInfo, this);
    pairCache->processAllOverlappingPairs(&callback, dispatcher, dispatchInfo);
}

// Filters the pair by the dispatcher's own rules, then leaves the narrow phase to the near
// callback.
bool PhysicsPairCallback::processOverlap(btBroadphasePair& pair)
{
    BT_PROFILE("processOverlap");
    btCollisionObject* body0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    btCollisionObject* body1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (m_dispatcher->needsCollision(body0, body1))
        m_dispatcher->getNearCallback()(pair, *m_dispatcher, m_dispatchInfo);
    // Returning true would tell the pair cache to remove the pair.
    return false;
}

// The algorithm pool has fixed-size elements, so the request is the larger of the two custom
// algorithms. A further algorithm allocated through the dispatcher would have to be included here
// if it were bigger.
btDefaultCollisionConstructionInfo PhysicsCollisionConfiguration::DefaultInfo()
{
    btDefaultCollisionConstructionInfo info;
    int size = static_cast<int>(sizeof(PhysicsCompoundAlgorithm));
    if (static_cast<int>(sizeof(btConvexHeightfieldCollisionAlgorithm)) > size)
        size = static_cast<int>(sizeof(btConvexHeightfieldCollisionAlgorithm));
    info.m_customCollisionAlgorithmMaxElementSize = size;
    return info;
}

PhysicsCollisionConfiguration::PhysicsCollisionConfiguration(
    const btDefaultCollisionConstructionInfo& info)
    : btDefaultCollisionConfiguration(info)
{
    // Aligned allocation with placement new means plain delete cannot be used, so the destructor
    // calls each object's destructor and then frees its memory.
    void* mem = btAlignedAlloc(sizeof(btConvexHeightfieldCollisionAlgorithm::CreateFunc), 16);
    m_heightfieldCreate = new (mem) btConvexHeightfieldCollisionAlgorithm::CreateFunc;
    mem = btAlignedAlloc(sizeof(btConvexHeightfieldCollisionAlgorithm::SwappedCreateFunc), 16);
    m_heightfieldSwappedCreate = new (mem) btConvexHeightfieldCollisionAlgorithm::SwappedCreateFunc;
    // Marks the function as one that takes its bodies in reverse order, the flag Bullet keeps for
    // its own swapped create functions.
    m_heightfieldSwappedCreate->m_swapped = true;
}

PhysicsCollisionConfiguration::~PhysicsCollisionConfiguration()
{
    m_heightfieldCreate->~btCollisionAlgorithmCreateFunc();
    btAlignedFree(m_heightfieldCreate);
    m_heightfieldSwappedCreate->~btCollisionAlgorithmCreateFunc();
    btAlignedFree(m_heightfieldSwappedCreate);
}

btCollisionAlgorithmCreateFunc* PhysicsCollisionConfiguration::getCollisionAlgorithmCreateFunc(
    int proxyType0, int proxyType1)
{
    // Rows before these in Bullet's table never involve a heightfield, so
    // checking them first keeps the selection order.
    if (btBroadphaseProxy::isConvex(proxyType0) && proxyType1 == TERRAIN_SHAPE_PROXYTYPE)
        return m_heightfieldCreate;
    // The order of the types picks the variant: box then terrain takes the plain one, terrain then
    // box the swapped one. Terrain against terrain matches neither test and goes to Bullet's
    // table.
    if (btBroadphaseProxy::isConvex(proxyType1) && proxyType0 == TERRAIN_SHAPE_PROXYTYPE)
        return m_heightfieldSwappedCreate;
    return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(proxyType0, proxyType1);
}

// The extra manifold is separate from those of the compound's children, so the wheel points can be
// cleared on each pass without losing the children's cached contacts.
PhysicsCompoundAlgorithm::PhysicsCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0Wrap,
                                                   const btCollisionObjectWrapper* body1Wrap,
                                                   bool isSwapped)
    : btCompoundCollisionAlgorithm(ci, body0Wrap, body1Wrap, isSwapped),
      m_ownManifold(ci.m_dispatcher1->getNewManifold(body0Wrap->getCollisionObject(),
                                                     body1Wrap->getCollisionObject()))
{
}

PhysicsCompoundAlgorithm::~PhysicsCompoundAlgorithm()
{
    if (m_ownManifold)
        m_dispatcher->releaseManifold(m_ownManifold);
}

void PhysicsCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                                const btCollisionObjectWrapper* body1Wrap,
                                                const btDispatcherInfo& dispatchInfo,
                                                btManifoldResult* resultOut)
{
    // The children's contacts are handled first and do not depend on there being a vehicle, so the
    // early returns below skip only the wheel contacts.
    btCompoundCollisionAlgorithm::processCollision(body0Wrap, body1Wrap, dispatchInfo, resultOut);
    if (!m_ownManifold)
        return;
    const btCollisionObjectWrapper* compoundWrap = m_isSwapped ? body1Wrap : body0Wrap;
    const btCollisionObjectWrapper* otherWrap = m_isSwapped ? body0Wrap : body1Wrap;
    // The cast gives null for an ordinary compound shape, which then behaves just as in Bullet.
    const PhysicsCompoundShape* shape =
        dynamic_cast<const PhysicsCompoundShape*>(compoundWrap->getCollisionShape());
    btRaycastVehicle* vehicle = shape ? shape->m_vehicle : nullptr;
    if (!vehicle)
        return;
    // The wheel points are made anew on every pass.
    m_ownManifold->clearManifold();
    PhysicsManifoldResult result(body0Wrap, body1Wrap);
    result.setPersistentManifold(m_ownManifold);
    for (int i = 0; i < vehicle->getNumWheels() && i < 4; ++i) {
        const btWheelInfo& wheel = vehicle->getWheelInfo(i);
        const btWheelInfo::RaycastInfo& info = wheel.m_raycastInfo;
        // Wheels of one vehicle can stand on different objects. Each pair takes only the wheels
        // whose ray hit its other body, so a wheel is not counted against the wrong ground.
        if (!info.m_isInContact || info.m_groundObject != otherWrap->getCollisionObject())
            continue;
        const btScalar depth = wheel.m_suspensionRestLength1 - info.m_suspensionLength;
        if (depth >= 0)
            continue;
        // The normal points from the second body to the first: up the wheel
        // toward the chassis when the chassis comes first.
        const btVector3 normal =
            m_isSwapped ? info.m_wheelDirectionWS : -info.m_wheelDirectionWS;
        result.addContactPoint(normal, info.m_hardPointWS, depth, btScalar(0.6));
    }
}

// The wheel manifold is listed only while it holds points, so the caller gets no empty entry from
// it.
void PhysicsCompoundAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray)
{
    btCompoundCollisionAlgorithm::getAllContactManifolds(manifoldArray);
    if (m_ownManifold && m_ownManifold->getNumContacts() > 0)
        manifoldArray.push_back(m_ownManifold);
}

btCollisionAlgorithm* PhysicsCompoundCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    // Allocates for the derived class, which is larger than Bullet's compound algorithm by at
    // least its manifold pointer. Null means the dispatcher had no memory to give.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(PhysicsCompoundAlgorithm));
    if (!mem)
        return nullptr;
    return new (mem) PhysicsCompoundAlgorithm(ci, body0Wrap, body1Wrap, false);
}

btCollisionAlgorithm* PhysicsCompoundSwappedCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(PhysicsCompoundAlgorithm));
    if (!mem)
        return nullptr;
    // Passing true records that the compound is the second body, which processCollision uses to
    // tell the chassis from the ground.
    return new (mem) PhysicsCompoundAlgorithm(ci, body0Wrap, body1Wrap, true);
}

// Starts from a practically unbounded box and closes it on one side in y. For a level plane facing
// up at constant 3, the top is y = 3. Facing down with constant -3, the height is again 3 but
// becomes the bottom.
PhysicsPlaneShape::PhysicsPlaneShape(const Vec3& normal, float constant)
    : btStaticPlaneShape(btVector3(normal.x, normal.y, normal.z), constant)
{
    const btScalar big = btScalar(1e18);
    m_localAabbMin.setValue(-big, -big, -big);
    m_localAabbMax.setValue(big, big, big);
    const btScalar height = getPlaneNormal().y() * constant;
    if (normal.y >= 0)
        m_localAabbMax.setY(height);
    else
        m_localAabbMin.setY(height);
}

// The transform is not used, so the box matches a body at the identity transform and does not
// follow one that is moved.
void PhysicsPlaneShape::getAabb(const btTransform&, btVector3& aabbMin, btVector3& aabbMax) const
{
    aabbMin = m_localAabbMin;
    aabbMax = m_localAabbMax;
}

PhysicsCompoundShape::~PhysicsCompoundShape()
{
    m_manifoldScratch.clear();
}

// Bullet's version rebuilds the box from the children, so the extra bounds must be merged after
// it. Children spanning y 0 to 1 with an extra minimum of -0.5 and a maximum of 0.8 give -0.5 to
// 1: the extras can widen the box but not shrink it.
void PhysicsCompoundShape::recalculateLocalAabb()
{
    btCompoundShape::recalculateLocalAabb();
    m_localAabbMin.setMin(m_extraMin);
    m_localAabbMax.setMax(m_extraMax);
}

}  // namespace vk2
