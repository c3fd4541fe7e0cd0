// Every Bullet body of the game is made here: the shape, a motion state for
// a moving body, the rigid body with its material, and the object.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "core/kernel/logger.h"
#include "physics/collision_model.h"
#include "physics/physics_dispatch.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_state.h"

namespace vk2 {

namespace {

btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// Turns a null material into slot 0 of the table, so the factories can pass null on to mean
// "Default".
PhysicsMaterial* MaterialOrDefault(PhysicsMaterial* material)
{
    return material ? material : PhysicsWorld::DefaultMaterial();
}

// Bullet has one cylinder class per axis, and each takes half extents with the length in its own
// axis slot. Radius 0.5 and halfLength 2 on axis 0 give (2, 0.5, 0.5), on axis 2 (0.5, 0.5, 2).
// Any axis other than 0 or 2 means Y.
btCollisionShape* MakeCylinder(float radius, float halfLength, int axis)
{
    if (axis == 0)
        return new btCylinderShapeX(btVector3(halfLength, radius, radius));
    if (axis == 2)
        return new btCylinderShapeZ(btVector3(radius, radius, halfLength));
    return new btCylinderShape(btVector3(radius, halfLength, radius));
}

// Static bodies: mass 0, no motion state. Owns the shape from here on.
PhysicsObject* MakeStatic(btCollisionShape* shape, PhysicsMaterial* material,
                          const btTransform* transform, int group)
{
    if (!shape)
        return nullptr;
    // A null result (world stepping, or no world) means nothing took the shape over, so it has to
    // be deleted here or it would leak.
    btRigidBody* body = CreateRigidBody(nullptr, MaterialOrDefault(material), shape, 0.0f);
    if (!body) {
        DeleteCollisionShape(shape);
        return nullptr;
    }
    // The placement has to come before PhysicsObject::Create: without a motion state, AttachBody
    // copies the body's world transform into the object, and the broadphase box is computed when
    // the body enters the world.
    if (transform)
        body->setWorldTransform(*transform);
    // Create refuses a group outside 0..31 and can run out of pool items. The body then never
    // entered the world, and DeleteRigidBody frees its shape too, so the shape must not be deleted
    // separately.
    PhysicsObject* object = PhysicsObject::Create(group, body);
    if (!object)
        DeleteRigidBody(body);
    return object;
}

// Moving bodies: a motion state with the body offset and the entity transform.
PhysicsObject* MakeDynamic(btCollisionShape* shape, const btTransform& bodyOffset,
                           const btTransform& entityTransform, int group,
                           const PhysicsBodyParams& params)
{
    if (!shape)
        return nullptr;
    // The motion state has to exist before the body, because Bullet's rigid body constructor asks
    // it for the starting transform, which is entityTransform * bodyOffset.
    PhysicsMotionState* motionState = new PhysicsMotionState(bodyOffset, entityTransform);
    btRigidBody* body =
        CreateRigidBody(motionState, MaterialOrDefault(params.material), shape, params.mass);
    // No body was made, so the motion state and the shape both still belong to this function.
    if (!body) {
        delete motionState;
        DeleteCollisionShape(shape);
        return nullptr;
    }
    body->setDamping(params.linearDamping, params.angularDamping);
    // From here the body holds the motion state and the shape, and DeleteRigidBody frees all
    // three. Deleting one of them here as well would free it twice.
    PhysicsObject* object = PhysicsObject::Create(group, body);
    if (!object)
        DeleteRigidBody(body);
    return object;
}

// A frame without rotation, which is enough for spheres as turning them changes nothing.
btTransform PositionOnly(const Vec3& position)
{
    btTransform t = btTransform::getIdentity();
    t.setOrigin(ToBt(position));
    return t;
}

}  // namespace

// Only the Y part of the normal is free, so the plane is horizontal. It gets the default material,
// group 0 and no transform, which leaves the body at the identity: the constant alone sets its
// height.
PhysicsObject* PhysicsWorld::CreatePlane(float normalY, float constant)
{
    // The test stands before the "new", so a call refused during a step allocates nothing. The
    // other shape factories open with the same test.
    if (PhysicsState().stepping)
        return nullptr;
    return MakeStatic(new PhysicsPlaneShape(Vec3(0.0f, normalY, 0.0f), constant), nullptr, nullptr,
                      0);
}

// Sizes are half extents: (1, 2, 3) makes a box of 2 x 4 x 6 centred on the transform's origin.
PhysicsObject* PhysicsWorld::CreateStaticBox(PhysicsMaterial* material, const Vec3& halfExtents,
                                             const Matrix44& transform, int group)
{
    if (PhysicsState().stepping)
        return nullptr;
    const btTransform t = Matrix44ToBtTransform(transform);
    return MakeStatic(new btBoxShape(ToBt(halfExtents)), material, &t, group);
}

PhysicsObject* PhysicsWorld::CreateStaticSphere(PhysicsMaterial* material, float radius,
                                                const Vec3& position, int group)
{
    if (PhysicsState().stepping)
        return nullptr;
    const btTransform t = PositionOnly(position);
    return MakeStatic(new btSphereShape(radius), material, &t, group);
}

// Bullet's capsule stands along Y, and its height is the distance between the centres of the two
// end spheres. Radius 0.5 and height 1 give a total length of 2.
PhysicsObject* PhysicsWorld::CreateStaticCapsule(PhysicsMaterial* material, float radius,
                                                 float height, const Matrix44& transform,
                                                 int group)
{
    if (PhysicsState().stepping)
        return nullptr;
    const btTransform t = Matrix44ToBtTransform(transform);
    return MakeStatic(new btCapsuleShape(radius, height), material, &t, group);
}

// Takes half the length, whereas the capsule's height above is a full distance. MakeCylinder picks
// the axis.
PhysicsObject* PhysicsWorld::CreateStaticCylinder(PhysicsMaterial* material, float radius,
                                                  float halfLength, const Matrix44& transform,
                                                  int axis, int group)
{
    if (PhysicsState().stepping)
        return nullptr;
    const btTransform t = Matrix44ToBtTransform(transform);
    return MakeStatic(MakeCylinder(radius, halfLength, axis), material, &t, group);
}

// Builds the body from the record's first shape; a shapeCount above 1 adds nothing to it.
PhysicsObject* PhysicsWorld::CreateStaticModel(PhysicsMaterial* material,
                                               const CollisionBodyRecord& body,
                                               const Matrix44& transform, int group)
{
    if (PhysicsState().stepping || !body.firstShape || body.shapeCount <= 0)
        return nullptr;
    btCollisionShape* shape = ShapeFromRecord(*body.firstShape, 0.0f);
    if (!shape)
        return nullptr;
    // The shape's frame in its body, then the body's in the model, then the
    // placement (a level's boxes are placed by their shapes' frames alone).
    const btTransform t = Matrix44ToBtTransform(transform) * Transform3x4ToBtTransform(body.transform) *
                          Transform3x4ToBtTransform(body.firstShape->transform);
    // The product is applied right to left: a shape 1 up in its body, a body 2 up in the model and
    // a model placed at height 10, all without rotation, put the shape at height 13.
    return MakeStatic(shape, material, &t, group);
}

// The samples are the corners of the cells, so there must be (cellsAcross + 1) * (cellsAlong + 1)
// floats: 64 x 64 cells need 65 * 65 = 4225. Bullet keeps the pointer and copies nothing, so the
// array has to outlive the object.
PhysicsObject* PhysicsWorld::CreateHeightfield(int cellsAcross, int cellsAlong, float scaleX,
                                               float scaleZ, const float* samples,
                                               float heightRange, const Matrix44& transform)
{
    if (PhysicsState().stepping)
        return nullptr;
    if (!samples || cellsAcross <= 0 || cellsAlong <= 0) {
        VK2_ERROR("PhysicsWorld::CreateHeightfield: %d x %d cells and %s samples", cellsAcross,
                  cellsAlong, samples ? "some" : "no");
        return nullptr;
    }
    // Bullet centres a heightfield on the middle of its height limits. Limits symmetric about 0
    // keep that middle at 0, so samples keep their heights. The extra 0.01 on each side leaves a
    // flat field (heightRange 0) a box with some thickness. The 1 makes Y the up axis.
    btHeightfieldTerrainShape* shape = new btHeightfieldTerrainShape(
        cellsAcross + 1, cellsAlong + 1, samples, 1.0f, -heightRange - 0.01f,
        heightRange + 0.01f, 1, PHY_FLOAT, true);
    // Bullet spaces the samples 1 apart, and the scale stretches that to the cell size. With 10
    // cells across and scaleX 2 the field is 20 wide, from -10 to 10 around its origin. Heights
    // are not scaled.
    shape->setLocalScaling(btVector3(scaleX, 1.0f, scaleZ));
    const btTransform t = Matrix44ToBtTransform(transform);
    PhysicsObject* object = MakeStatic(shape, nullptr, &t, 1);
    // This sets the body's own copy; the default material's slot keeps its value. A later
    // SetMaterial on the object replaces the 0.1.
    if (object)
        object->GetBody()->setRestitution(0.1f);
    return object;
}

// The transform places the entity, and bodyOffset is the body's frame inside it. With an unrotated
// entity at height 5 and an offset of 1 up, the body starts at height 6.
PhysicsObject* PhysicsWorld::CreateBox(const Matrix44& bodyOffset, const Matrix44& transform,
                                       const Vec3& halfExtents, int group,
                                       const PhysicsBodyParams& params)
{
    if (PhysicsState().stepping)
        return nullptr;
    return MakeDynamic(new btBoxShape(ToBt(halfExtents)), Matrix44ToBtTransform(bodyOffset),
                       Matrix44ToBtTransform(transform), group, params);
}

// The entity starts without rotation, but bodyOffset may still carry one.
PhysicsObject* PhysicsWorld::CreateSphere(const Matrix44& bodyOffset, const Vec3& position,
                                          float radius, int group,
                                          const PhysicsBodyParams& params)
{
    if (PhysicsState().stepping)
        return nullptr;
    return MakeDynamic(new btSphereShape(radius), Matrix44ToBtTransform(bodyOffset),
                       PositionOnly(position), group, params);
}

PhysicsObject* PhysicsWorld::CreateCylinder(const Matrix44& bodyOffset, const Matrix44& transform,
                                            float radius, float halfLength, int group,
                                            const PhysicsBodyParams& params, int axis)
{
    if (PhysicsState().stepping)
        return nullptr;
    return MakeDynamic(MakeCylinder(radius, halfLength, axis), Matrix44ToBtTransform(bodyOffset),
                       Matrix44ToBtTransform(transform), group, params);
}

// The first shape's frame becomes the motion state's body offset, so the transform places the
// entity and not the shape. The object starts in group 0; SetCollisionGroup can move it.
PhysicsObject* PhysicsWorld::CreateModel(const CollisionBodyRecord& body, const Matrix44& transform,
                                         const PhysicsBodyParams& params)
{
    if (PhysicsState().stepping || !body.firstShape || body.shapeCount <= 0)
        return nullptr;
    btCollisionShape* shape = ShapeFromRecord(*body.firstShape, 0.0f);
    if (!shape)
        return nullptr;
    return MakeDynamic(shape, Transform3x4ToBtTransform(body.firstShape->transform),
                       Matrix44ToBtTransform(transform), 0, params);
}

namespace {

// A given object's body and its pivot in the body's frame.
btRigidBody* JointBody(PhysicsObject* object)
{
    return object ? object->GetBody() : nullptr;
}

// The cast holds because the bodies made here get a PhysicsMotionState or none. Bodies without one
// have no offset, so their object frame and body frame are the same.
btTransform BodyOffsetOf(const btRigidBody* body)
{
    const PhysicsMotionState* ms = static_cast<const PhysicsMotionState*>(body->getMotionState());
    return ms ? ms->m_bodyOffset : btTransform::getIdentity();
}

// Moves the anchors (points or frames) from the objects' frames into their
// bodies' frames. A missing body becomes the world's fixed body, anchored
// where the other body's anchor is now.
template <class Anchor>
void AnchorJoint(btRigidBody*& bodyA, btRigidBody*& bodyB, Anchor& inA, Anchor& inB, btRigidBody* fixedBody)
{
    // The body's frame is entity * offset, so a point known in the entity goes to the body through
    // the inverse offset. With an offset of 1 up, a pivot at (0, 3, 0) becomes (0, 2, 0).
    if (bodyA)
        inA = BodyOffsetOf(bodyA).inverse() * inA;
    if (bodyB)
        inB = BodyOffsetOf(bodyB).inverse() * inB;
    // Runs after both conversions, since it needs inB in B's body frame. The result is a world
    // position, which fits the fixed body's frame as long as that body sits at the identity. The
    // callers make sure that one body is there, or this would use a null pointer.
    if (!bodyA) {
        inA = bodyB->getWorldTransform() * inB;
        bodyA = fixedBody;
    }
    // Not reached with A already replaced above, because B is then a given body.
    if (!bodyB) {
        inB = bodyA->getWorldTransform() * inA;
        bodyB = fixedBody;
    }
}

}  // namespace

// There is no test for a running step here. PhysicsJoint::Create makes it and may return a handle
// whose constraint is null.
PhysicsJoint* PhysicsWorld::CreatePointJoint(const Vec3& pivotA, const Vec3& pivotB,
                                             PhysicsObject* objectA, PhysicsObject* objectB)
{
    PhysicsWorldState& s = PhysicsState();
    btRigidBody* bodyA = JointBody(objectA);
    btRigidBody* bodyB = JointBody(objectB);
    // One missing object is allowed and ties the other to the world. With both missing there would
    // be nothing to anchor.
    if ((!bodyA && !bodyB) || !s.world || !s.fixedBody) {
        VK2_ERROR("PhysicsWorld::CreatePointJoint: a joint needs at least one body");
        return nullptr;
    }
    btVector3 inA = ToBt(pivotA);
    btVector3 inB = ToBt(pivotB);
    AnchorJoint(bodyA, bodyB, inA, inB, s.fixedBody);
    // Create owns the constraint from here on and deletes it if it can't be added.
    return PhysicsJoint::Create(new btPoint2PointConstraint(*bodyA, *bodyB, inA, inB));
}

PhysicsJoint* PhysicsWorld::CreateConeTwistJoint(const Matrix44& frameA, PhysicsObject* objectA,
                                                 PhysicsObject* objectB, const Matrix44& frameB,
                                                 float twistSpan, float swingSpan2,
                                                 float swingSpan1, float softness,
                                                 float biasFactor, float relaxationFactor)
{
    PhysicsWorldState& s = PhysicsState();
    btRigidBody* bodyA = JointBody(objectA);
    btRigidBody* bodyB = JointBody(objectB);
    if ((!bodyA && !bodyB) || !s.world || !s.fixedBody) {
        VK2_ERROR("PhysicsWorld::CreateConeTwistJoint: a joint needs at least one body");
        return nullptr;
    }
    btTransform inA = Matrix44ToBtTransform(frameA);
    btTransform inB = Matrix44ToBtTransform(frameB);
    // Same path as for points, but the inverse offset multiplies whole frames, so the joint's axes
    // are turned into the body's frame as well.
    AnchorJoint(bodyA, bodyB, inA, inB, s.fixedBody);
    btConeTwistConstraint* cone = new btConeTwistConstraint(*bodyA, *bodyB, inA, inB);
    // Bullet's order is swing 1, swing 2, twist, the reverse of this function's parameters. All
    // are floats, so a swapped pair would compile unnoticed. The spans are in radians.
    cone->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
    return PhysicsJoint::Create(cone);
}

}  // namespace vk2
