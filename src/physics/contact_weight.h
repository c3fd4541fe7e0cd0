#pragma once
// Contact weights. Every contact point carries a weight: 1.0 for Bullet's
// ordinary contacts, the given value for contacts added with the weighted
// form of addContactPoint (zero friction and restitution). The solver scales
// the positional and velocity targets of a weighted point by its weight, so
// a weight below 1 gives a softer, weaker contact; the world's contact
// records leave out points of weight below 1.
//
// The weight travels with the point inside Bullet's manifold in the point's
// user data word (a tagged float; an empty word reads as 1.0), so it follows
// the point when Bullet reorders or replaces points.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace vk2 {

float GetContactWeight(const btManifoldPoint& point);
void SetContactWeight(btManifoldPoint& point, float weight);

// The contact result of the physics world's dispatch. Both forms refuse a
// point deeper than the manifold's contact breaking threshold, as Bullet's do.
class PhysicsManifoldResult : public btManifoldResult {
public:
    PhysicsManifoldResult() = default;
    PhysicsManifoldResult(const btCollisionObjectWrapper* body0Wrap,
                          const btCollisionObjectWrapper* body1Wrap)
        : btManifoldResult(body0Wrap, body1Wrap)
    {
    }

    // Bullet's combined friction and restitution, weight 1.
    void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld,
                         btScalar depth) override;
    // Zero friction and restitution, the given weight.
    void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld,
                         btScalar depth, btScalar weight);

private:
    void AddPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld,
                  btScalar depth, bool weighted, btScalar weight);
};

// Bullet's sequential impulse solver with the contact weight applied to
// every contact constraint it sets up.
class PhysicsConstraintSolver : public btSequentialImpulseConstraintSolver {
protected:
    void convertContacts(btPersistentManifold** manifoldPtr, int numManifolds,
                         const btContactSolverInfo& infoGlobal) override;
};

}  // namespace vk2
