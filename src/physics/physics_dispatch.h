#pragma once
// What the physics world puts between Bullet's broadphase and its collision
// algorithms: the dispatcher and its pair walk, the collision configuration
// that selects the heightfield algorithm, the compound algorithm with its own
// manifold, and the two shapes of our own.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include "core/math/vec3.h"

class btRaycastVehicle;

namespace vk2 {

class PhysicsDispatcher : public btCollisionDispatcher {
public:
    explicit PhysicsDispatcher(btCollisionConfiguration* configuration)
        : btCollisionDispatcher(configuration)
    {
    }
    ~PhysicsDispatcher() override = default;

    // Walks the pairs with PhysicsPairCallback.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache,
                                   const btDispatcherInfo& dispatchInfo,
                                   btDispatcher* dispatcher) override;
};

// Runs the near callback for each pair whose bodies need collision.
class PhysicsPairCallback : public btOverlapCallback {
public:
    PhysicsPairCallback(const btDispatcherInfo& dispatchInfo, btCollisionDispatcher* dispatcher)
        : m_dispatchInfo(dispatchInfo), m_dispatcher(dispatcher)
    {
    }
    // Never removes the pair (false).
    bool processOverlap(btBroadphasePair& pair) override;

private:
    const btDispatcherInfo& m_dispatchInfo;
    btCollisionDispatcher* m_dispatcher;
};

// Bullet's default configuration that also selects the convex-versus-
// heightfield algorithm for every pair of a convex shape and a heightfield.
class PhysicsCollisionConfiguration : public btDefaultCollisionConfiguration {
public:
    explicit PhysicsCollisionConfiguration(const btDefaultCollisionConstructionInfo& info);
    ~PhysicsCollisionConfiguration() override;

    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0,
                                                                    int proxyType1) override;

    // Room in the algorithm pool for the algorithms of our own.
    static btDefaultCollisionConstructionInfo DefaultInfo();

private:
    btCollisionAlgorithmCreateFunc* m_heightfieldCreate;
    btCollisionAlgorithmCreateFunc* m_heightfieldSwappedCreate;
};

// Bullet's compound algorithm plus a manifold of its own, which lives from
// the algorithm's creation to its destruction (the vehicle's wheel contacts
// go there). Pairs are processed as Bullet does; then each wheel of the
// compound's vehicle that stands on the other object with its suspension
// stretched beyond rest adds a point of weight 0.6 at its hard point.
ATTRIBUTE_ALIGNED16(class) PhysicsCompoundAlgorithm : public btCompoundCollisionAlgorithm {
public:
    PhysicsCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                             const btCollisionObjectWrapper* body0Wrap,
                             const btCollisionObjectWrapper* body1Wrap, bool isSwapped);
    ~PhysicsCompoundAlgorithm() override;

    btPersistentManifold* OwnManifold() const { return m_ownManifold; }

    void processCollision(const btCollisionObjectWrapper* body0Wrap,
                          const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo,
                          btManifoldResult* resultOut) override;
    void getAllContactManifolds(btManifoldArray& manifoldArray) override;

private:
    btPersistentManifold* m_ownManifold;
};

struct PhysicsCompoundCreateFunc : public btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0Wrap,
                                                   const btCollisionObjectWrapper* body1Wrap) override;
};

struct PhysicsCompoundSwappedCreateFunc : public btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0Wrap,
                                                   const btCollisionObjectWrapper* body1Wrap) override;
};

// A static plane whose bounding box covers only its solid side, so that
// bodies above a floor do not even form a broadphase pair with it.
ATTRIBUTE_ALIGNED16(class) PhysicsPlaneShape : public btStaticPlaneShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    PhysicsPlaneShape(const Vec3& normal, float constant);
    ~PhysicsPlaneShape() override = default;

    // The fixed box, whatever the transform.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
};

// A compound shape whose bounding box always contains an extra box (the
// space the vehicle's wheels sweep).
ATTRIBUTE_ALIGNED16(class) PhysicsCompoundShape : public btCompoundShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    PhysicsCompoundShape() : btCompoundShape(true) {}
    ~PhysicsCompoundShape() override;

    void recalculateLocalAabb() override;

    btVector3 m_extraMin{0, 0, 0};
    btVector3 m_extraMax{0, 0, 0};
    btRaycastVehicle* m_vehicle = nullptr;
    btAlignedObjectArray<btPersistentManifold*> m_manifoldScratch;
};

}  // namespace vk2
