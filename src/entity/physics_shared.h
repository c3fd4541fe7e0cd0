#pragma once
// Entity physics parameters and the body builders: a def's physics table
// read into parameters, boxes, spheres, capsules, cylinders and simple model
// bodies built through the world's static or dynamic factories with the
// physics material of the game material, the joint builders that express
// world frames in the bodies' own frames, poses turned into velocities, and
// the once-a-frame hand-over of physics results to the entities.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {
class ScriptDict;
class PhysicsObject;
struct PhysicsJoint;
struct PhysicsMaterial;
class CollisionModel;
}  // namespace vk2

namespace vk2::ai {

class GameMaterial;

struct PhysicsShared {
    GameMaterial* material = nullptr;  // null: the default game material
    float mass = 10.0f;
    float damping = 0.1f;
    float rotDamping = 0.1f;
};

void ReadPhysicsParams(PhysicsShared& out, const ScriptDict& table);

PhysicsObject* CreateBoxBody(const Matrix44* bodyOffset, const PhysicsShared* params, const Vec3& halfExtents,
                             const Matrix44& transform, bool isStatic, int group);
PhysicsObject* CreateSphereBody(const Matrix44* bodyOffset, const PhysicsShared* params, float radius,
                                const Matrix44& transform, bool isStatic, int group);
PhysicsObject* CreateCapsuleBody(const PhysicsShared* params, int group, float radius, float height,
                                 const Matrix44& transform);
PhysicsObject* CreateCylinderBody(const Matrix44* bodyOffset, const PhysicsShared* params, float radius,
                                  float halfHeight, const Matrix44& transform, bool isStatic, int group, int axis);
PhysicsObject* CreateModelBody(const PhysicsShared* params, const CollisionModel& model, const Matrix44& transform,
                               bool isStatic);

PhysicsJoint* CreatePointJointAtPoint(PhysicsObject* a, PhysicsObject* b, const Vec3& point);
PhysicsJoint* CreateConeTwistJointAtFrame(PhysicsObject* a, PhysicsObject* b, const Matrix44& worldFrame,
                                          float span0, float span1, float span2);
// A world frame in the frame of a body at bodyTransform.
Matrix44 FrameInBody(const Matrix44& bodyTransform, const Matrix44& worldFrame);
// A world point in the frame of a body at bodyTransform.
Vec3 PointInBody(const Matrix44& bodyTransform, const Vec3& point);

void SetVelocitiesFromPoses(const Vec3* firstPositions, const Vec3* secondPositions, float timeStep, int count,
                            PhysicsObject* const* bodies, const Quat* firstRotations, const Quat* secondRotations,
                            float scale);
// Axis times angle of the rotation from first to second, zero for equal
// rotations.
Vec3 RotationVector(const Quat& first, const Quat& second);

struct Plane {
    Vec3 normal;
    float d = 0.0f;
};
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);

// Delivers the touch and contact events of the last step, then lets the
// owners of the moved objects take their transforms.
void UpdateEntitiesFromPhysics();

// The world's hooks before and after each fixed sub-step (set by the game
// logic): each runs its list of passes in the order they were added (the
// level's weather forces, the vehicles).
void PhysicsPreStep();
void PhysicsPostStep();

// A pass run before (or after) every fixed sub-step. The lists are small and
// fixed; adding a pass already listed does nothing and gives true; a full
// list logs an ERROR and gives false.
using PhysicsStepPass = void (*)();
constexpr int kMaxPhysicsStepPasses = 4;
bool AddPhysicsStepPass(bool before, PhysicsStepPass pass);
void RemovePhysicsStepPass(bool before, PhysicsStepPass pass);

// The physics material a builder hands the factories for these parameters.
PhysicsMaterial* PhysicsMaterialOf(const PhysicsShared* params);

}  // namespace vk2::ai
