#pragma once
// What the physics layer plugs into Bullet's world: the world class itself,
// the pair filter on object flags and collision groups, the near callback
// that records pre-solve velocities, and the debug drawer that collects
// Bullet's debug primitives into the world's lists.
#include <cstdint>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btIDebugDraw.h>

#include "physics/physics_memory.h"
#include "physics/physics_types.h"

namespace vk2 {

class PhysicsDebugDrawer;

ATTRIBUTE_ALIGNED16(class) PhysicsDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    // Installs the debug drawer, the near callback and the pair filter.
    PhysicsDynamicsWorld(btCollisionDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                         btConstraintSolver* solver, btCollisionConfiguration* configuration);
    ~PhysicsDynamicsWorld() override;

    btBroadphaseInterface* Broadphase() const { return m_broadphase; }
    // Scratch space of the near callback.
    btManifoldArray& ManifoldScratch() { return m_manifoldScratch; }

private:
    btBroadphaseInterface* m_broadphase;
    btManifoldArray m_manifoldScratch;
};

// Decides from the objects' flags and collision groups which pairs may form.
class PhysicsPairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// The dispatcher's near callback: processes the pair discretely and, when the
// algorithm has manifolds, saves both bodies' velocities on their objects.
void WrapNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                      const btDispatcherInfo& dispatchInfo);

// Packs a debug colour of 0..255 components into 0xFFRRGGBB.
uint32_t PackDebugColor(const btVector3& color);

// Records of the debug primitive lists.
struct DebugLine {
    Vec3 from;
    Vec3 to;
    uint32_t color;
};
struct DebugTriangle {
    Vec3 corners[3];
    uint32_t color;
};
struct DebugBox {
    Vec3 min;
    Vec3 max;
    uint32_t color;
};
struct DebugSphere {
    Vec3 centre;
    float radius;
    uint32_t color;
};
struct DebugContact {
    Vec3 point;
    uint32_t pointColor;
    Vec3 from;
    Vec3 to;
    uint32_t lineColor;
};

// Three buffers of each primitive kind: 0 outside steps, 2 during a sub-step
// (emptied before each), 1 never current.
struct DebugPrimitiveLists {
    static constexpr int kBuffers = 3;
    PhysicsArray<DebugLine> lines[kBuffers];
    PhysicsArray<DebugTriangle> triangles[kBuffers];
    PhysicsArray<DebugBox> boxes[kBuffers];
    PhysicsArray<DebugSphere> spheres[kBuffers];
    PhysicsArray<DebugContact> contacts[kBuffers];

    void Reserve(int capacity);
    void ClearBuffer(int buffer);
    void FreeAll();
};

class PhysicsDebugDrawer : public btIDebugDraw {
public:
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& fromColor,
                  const btVector3& toColor) override;
    void drawBox(const btVector3& bbMin, const btVector3& bbMax, const btVector3& color) override;
    void drawSphere(const btVector3& p, btScalar radius, const btVector3& color) override;
    void drawTriangle(const btVector3& v0, const btVector3& v1, const btVector3& v2,
                      const btVector3& color, btScalar alpha) override;
    void drawTriangle(const btVector3& v0, const btVector3& v1, const btVector3& v2,
                      const btVector3& n0, const btVector3& n1, const btVector3& n2,
                      const btVector3& color, btScalar alpha) override;
    void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance,
                          int lifeTime, const btVector3& color) override;
    void reportErrorWarning(const char* warningString) override;
    void draw3dText(const btVector3& location, const char* text) override;
    void setDebugMode(int debugMode) override { m_debugMode = debugMode; }
    int getDebugMode() const override { return m_debugMode; }

    void SetLists(DebugPrimitiveLists* lists) { m_lists = lists; }
    DebugPrimitiveLists* Lists() const { return m_lists; }
    void SetBufferIndex(int index) { m_buffer = index; }
    int BufferIndex() const { return m_buffer; }

private:
    int m_buffer = 0;
    int m_debugMode = 0;
    DebugPrimitiveLists* m_lists = nullptr;
};

PhysicsDebugDrawer& GetPhysicsDebugDrawer();

}  // namespace vk2
