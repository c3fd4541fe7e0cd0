#pragma once
// Convex shapes against heightfield terrain. The triangles under the body are
// still found by the heightfield and tested with GJK/EPA, but each contact is
// built from the triangle's plane, so every contact normal is a face normal
// of the terrain and bodies do not catch on the seams between triangles.
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

class btManifoldResult;
class btPersistentManifold;
struct btCollisionObjectWrapper;

namespace vk2 {

ATTRIBUTE_ALIGNED16(class) btConvexHeightfieldTriangleCallback : public btTriangleCallback {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    btConvexHeightfieldTriangleCallback(btDispatcher* dispatcher,
                                        const btCollisionObjectWrapper* convexWrap,
                                        const btCollisionObjectWrapper* heightfieldWrap);
    ~btConvexHeightfieldTriangleCallback() override;

    // Keeps what processTriangle needs and computes the search box.
    void Prepare(btScalar triangleMargin, const btDispatcherInfo& dispatchInfo,
                 const btCollisionObjectWrapper* convexWrap,
                 const btCollisionObjectWrapper* heightfieldWrap, btManifoldResult* resultOut);
    void ClearWrappers()
    {
        m_convexWrap = nullptr;
        m_heightfieldWrap = nullptr;
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override;
    // Adds the contacts found by processTriangle. Where the triangles' planes
    // agree, a contact whose witness lies on an edge shared with another
    // touched triangle merges with that triangle's face contact, or moves
    // under the body's deepest point when no face contact is there, so that
    // an edge beside the body gives no off-centre push.
    void Flush();

    const btVector3& AabbMin() const { return m_aabbMin; }
    const btVector3& AabbMax() const { return m_aabbMax; }

    const btCollisionObjectWrapper* m_convexWrap;
    const btCollisionObjectWrapper* m_heightfieldWrap;
    btVector3 m_aabbMin;
    btVector3 m_aabbMax;
    btManifoldResult* m_resultOut = nullptr;
    btDispatcher* m_dispatcher;
    const btDispatcherInfo* m_dispatchInfo = nullptr;
    btScalar m_triangleMargin = 0;
    int m_triangleCount = 0;
    btPersistentManifold* m_manifold;

    struct Candidate {
        btVector3 corners[3];     // heightfield frame
        btVector3 normal;         // heightfield frame, facing up
        btScalar plane;           // normal . point on the plane
        btVector3 witness;        // heightfield frame
        btVector3 support;        // on the plane under the body's deepest point
        btScalar supportDepth;    // the depth measured there
        btScalar witnessDepth;
        int partId;
        int triangleIndex;
        int sharedEdge;           // -1, or the edge (0..2) the witness lies on
        bool onSharedEdge;
    };
    btAlignedObjectArray<Candidate> m_candidates;
};

ATTRIBUTE_ALIGNED16(class) btConvexHeightfieldCollisionAlgorithm
    : public btActivatingCollisionAlgorithm {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    btConvexHeightfieldCollisionAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                          const btCollisionObjectWrapper* body0Wrap,
                                          const btCollisionObjectWrapper* body1Wrap,
                                          bool isSwapped);
    ~btConvexHeightfieldCollisionAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0Wrap,
                          const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo,
                          btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                   const btDispatcherInfo& dispatchInfo,
                                   btManifoldResult* resultOut) override;
    void getAllContactManifolds(btManifoldArray& manifoldArray) override;

    bool IsSwapped() const { return m_isSwapped; }

    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
            const btCollisionObjectWrapper* body1Wrap) override;
    };
    struct SwappedCreateFunc : public btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
            const btCollisionObjectWrapper* body1Wrap) override;
    };

private:
    bool m_isSwapped;
    btConvexHeightfieldTriangleCallback m_callback;
};

}  // namespace vk2
