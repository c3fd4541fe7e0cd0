/*
 * Packs a weight into the user data pointer of a Bullet contact point and applies it when the
 * solver sets up its constraints. Both addContactPoint forms end in AddPoint, which builds the
 * point in the manifold's body order, stores it with its weight and then runs Bullet's global
 * callbacks. Later convertContacts reads the weight back through each constraint's contact point.
 * The word holds a 32-bit tag and a 32-bit float, so pointers must be 64 bits wide.
 */
#include "physics/contact_weight.h"

#include <cstdint>
#include <cstring>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btSolverConstraint.h>

namespace vk2 {

namespace {

// Low 32 bits of a weighted point's user data word; the float's bits sit in
// the high 32 bits.
constexpr uint64_t kWeightTag = 0x57474854u;  // "WGHT"

}  // namespace

float GetContactWeight(const btManifoldPoint& point)
{
    const uint64_t word = reinterpret_cast<uintptr_t>(point.m_userPersistentData);
    // A word without the tag, null included, counts as full weight instead of being read as a
    // float.
    if ((word & 0xFFFFFFFFu) != kWeightTag)
        return 1.0f;
    const uint32_t bits = static_cast<uint32_t>(word >> 32);
    float weight;
    std::memcpy(&weight, &bits, sizeof(weight));
    return weight;
}

void SetContactWeight(btManifoldPoint& point, float weight)
{
    if (weight == 1.0f) {
        point.m_userPersistentData = nullptr;
        return;
    }
    // For 0.5f the bits are 0x3F000000, so the word becomes 0x3F00000057474854.
    uint32_t bits;
    std::memcpy(&bits, &weight, sizeof(bits));
    const uint64_t word = (static_cast<uint64_t>(bits) << 32) | kWeightTag;
    point.m_userPersistentData = reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

void PhysicsManifoldResult::addContactPoint(const btVector3& normalOnBInWorld,
                                            const btVector3& pointInWorld, btScalar depth)
{
    AddPoint(normalOnBInWorld, pointInWorld, depth, false, 1.0f);
}

// A weight of exactly 1 still gives a point without friction or restitution, though it then reads
// back like an ordinary contact.
void PhysicsManifoldResult::addContactPoint(const btVector3& normalOnBInWorld,
                                            const btVector3& pointInWorld, btScalar depth,
                                            btScalar weight)
{
    AddPoint(normalOnBInWorld, pointInWorld, depth, true, weight);
}

void PhysicsManifoldResult::AddPoint(const btVector3& normalOnBInWorld,
                                     const btVector3& pointInWorld, btScalar depth, bool weighted,
                                     btScalar weight)
{
    btPersistentManifold* manifold = m_manifoldPtr;
    // Depth is a signed distance, negative when the bodies overlap, so this drops points whose gap
    // is wider than the threshold; deep overlaps pass.
    if (!manifold || depth > manifold->getContactBreakingThreshold())
        return;

    const btCollisionObject* body0 = m_body0Wrap->getCollisionObject();
    const btCollisionObject* body1 = m_body1Wrap->getCollisionObject();
    // The manifold keeps its own body order; the result's wrappers may be the
    // other way round.
    const bool isSwapped = manifold->getBody0() != body0;
    // Read before the point is stored, since adding it makes the count non-zero and the started
    // callback would never run.
    const bool isNewCollision = manifold->getNumContacts() == 0;

    // The given point lies on B: with normal (0, 1, 0) and depth -0.02, the point on A is 0.02
    // lower.
    const btVector3 pointA = pointInWorld + normalOnBInWorld * depth;
    const btCollisionObject* objA = isSwapped ? body1 : body0;
    const btCollisionObject* objB = isSwapped ? body0 : body1;
    const btVector3 localA = objA->getWorldTransform().invXform(pointA);
    const btVector3 localB = objB->getWorldTransform().invXform(pointInWorld);

    btManifoldPoint newPt(localA, localB, normalOnBInWorld, depth);
    newPt.m_positionWorldOnA = pointA;
    newPt.m_positionWorldOnB = pointInWorld;

    // Finds a stored point close to the new one by its local position on A, or gives -1. The local
    // points must therefore follow the manifold's body order.
    const int cacheIndex = manifold->getCacheEntry(newPt);

    // Weighted points also skip the bodies' contact stiffness and damping.
    if (weighted) {
        newPt.m_combinedFriction = 0;
        newPt.m_combinedRestitution = 0;
        newPt.m_combinedRollingFriction = 0;
        newPt.m_combinedSpinningFriction = 0;
    } else {
        newPt.m_combinedFriction = calculateCombinedFriction(body0, body1);
        newPt.m_combinedRestitution = calculateCombinedRestitution(body0, body1);
        newPt.m_combinedRollingFriction = calculateCombinedRollingFriction(body0, body1);
        newPt.m_combinedSpinningFriction = calculateCombinedSpinningFriction(body0, body1);
        if ((body0->getCollisionFlags() | body1->getCollisionFlags()) &
            btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING) {
            newPt.m_combinedContactDamping1 = calculateCombinedContactDamping(body0, body1);
            newPt.m_combinedContactStiffness1 = calculateCombinedContactStiffness(body0, body1);
            newPt.m_contactPointFlags |= BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING;
        }
    }
    if ((body0->getCollisionFlags() | body1->getCollisionFlags()) &
        btCollisionObject::CF_HAS_FRICTION_ANCHOR)
        newPt.m_contactPointFlags |= BT_CONTACT_FLAG_FRICTION_ANCHOR;

    btPlaneSpace1(newPt.m_normalWorldOnB, newPt.m_lateralFrictionDir1, newPt.m_lateralFrictionDir2);

    // The part and index values come in the wrappers' order and must be turned to the manifold's,
    // as the local points were.
    if (isSwapped) {
        newPt.m_partId0 = m_partId1;
        newPt.m_partId1 = m_partId0;
        newPt.m_index0 = m_index1;
        newPt.m_index1 = m_index0;
    } else {
        newPt.m_partId0 = m_partId0;
        newPt.m_partId1 = m_partId1;
        newPt.m_index0 = m_index0;
        newPt.m_index1 = m_index1;
    }

    // A full manifold gives up one of its points for the new one, so the returned index must be
    // used to find it.
    int insertIndex = cacheIndex;
    if (insertIndex >= 0)
        manifold->replaceContactPoint(newPt, insertIndex);
    else
        insertIndex = manifold->addManifoldPoint(newPt);

    // A replaced point keeps its old user data inside Bullet; the weight is
    // always that of the point just added.
    btManifoldPoint& stored = manifold->getContactPoint(insertIndex);
    SetContactWeight(stored, weighted ? static_cast<float>(weight) : 1.0f);

    // Runs after the weight is stored, so the callback sees the finished point and can change the
    // stored one directly.
    if (gContactAddedCallback &&
        ((body0->getCollisionFlags() | body1->getCollisionFlags()) &
         btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)) {
        const btCollisionObjectWrapper* obj0Wrap = isSwapped ? m_body1Wrap : m_body0Wrap;
        const btCollisionObjectWrapper* obj1Wrap = isSwapped ? m_body0Wrap : m_body1Wrap;
        (*gContactAddedCallback)(stored, obj0Wrap, newPt.m_partId0, newPt.m_index0, obj1Wrap,
                                 newPt.m_partId1, newPt.m_index1);
    }
    if (gContactStartedCallback && isNewCollision)
        gContactStartedCallback(manifold);
}

void PhysicsConstraintSolver::convertContacts(btPersistentManifold** manifoldPtr, int numManifolds,
                                              const btContactSolverInfo& infoGlobal)
{
    btSequentialImpulseConstraintSolver::convertContacts(manifoldPtr, numManifolds, infoGlobal);
    // The base call must come first, because it creates the rows scaled here. Friction rows sit in
    // another pool and aren't touched.
    for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
        const btManifoldPoint* point = static_cast<const btManifoldPoint*>(c.m_originalContactPoint);
        if (!point)
            continue;
        const float weight = GetContactWeight(*point);
        if (weight == 1.0f)
            continue;
        // With weight 0.25 a target of 8 becomes 2, and weight 0 leaves no target. The impulse
        // limits stay as Bullet set them.
        c.m_rhs *= weight;
        c.m_rhsPenetration *= weight;
    }
}

}  // namespace vk2
