// Entity physics parameters and body builders.
#include "entity/physics_shared.h"

#include <cmath>

#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "physics/collision_model.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

// Turns shared parameters into physics bodies, places joints given in world space and drives the
// work around a physics step. The body builders accept null parameters, which fall back to this
// default set, and pick a static or a dynamic factory; static bodies take only the material from
// the parameters. The joint helpers convert a world point or frame into each body's own space
// first. Registered passes run before and after the step in the order they were added, and
// UpdateEntitiesFromPhysics hands the results to the owning entities.
const PhysicsShared kDefaults;

GameMaterial* DefaultGameMaterial() {
    GameMaterialManager* m = GameMaterialManager::Get();
    return m ? m->GetDefault() : nullptr;
}

// The material is looked up from the original pointer and not from p, because PhysicsMaterialOf
// does its own fallback to the default game material when the parameters or their material are
// null.
PhysicsBodyParams BodyParams(const PhysicsShared* params) {
    const PhysicsShared& p = params ? *params : kDefaults;
    PhysicsBodyParams out;
    out.material = PhysicsMaterialOf(params);
    out.mass = p.mass;
    out.linearDamping = p.damping;
    out.angularDamping = p.rotDamping;
    return out;
}

}  // namespace

PhysicsMaterial* PhysicsMaterialOf(const PhysicsShared* params) {
    GameMaterial* m = params && params->material ? params->material : DefaultGameMaterial();
    // Null is the world's "Default" material in the factories.
    return m ? m->GetPhysicsMaterial() : nullptr;
}

void ReadPhysicsParams(PhysicsShared& out, const ScriptDict& table) {
    // Resetting first means an invalid table yields the plain defaults and nothing from an earlier
    // read survives.
    out = kDefaults;
    if (!table.IsValid()) return;
    const char* name = nullptr;
    if (table.GetString("material", name) && name) {
        GameMaterialManager* manager = GameMaterialManager::Get();
        GameMaterial* m = manager ? manager->Find(name) : nullptr;
        // An unknown name is logged but not fatal. The default can be null too when there is no
        // material manager, hence the second check before InitTireSounds.
        if (!m) {
            m = DefaultGameMaterial();
            VK2_ERROR("Specified invalid material name 'material = %s'!", name);
        }
        out.material = m;
        if (m) m->InitTireSounds();
    }
    table.GetFloat("mass", out.mass);
    table.GetFloat("damping", out.damping);
    table.GetFloat("rot_damping", out.rotDamping);
}

PhysicsObject* CreateBoxBody(const Matrix44* bodyOffset, const PhysicsShared* params, const Vec3& halfExtents,
                             const Matrix44& transform, bool isStatic, int group) {
    // A static box ignores bodyOffset, mass and damping.
    if (isStatic) return PhysicsWorld::CreateStaticBox(PhysicsMaterialOf(params), halfExtents, transform, group);
    return PhysicsWorld::CreateBox(bodyOffset ? *bodyOffset : Matrix44{}, transform, halfExtents, group,
                                   BodyParams(params));
}

// Only the translation of the transform is used, in both branches; its rotation is dropped.
PhysicsObject* CreateSphereBody(const Matrix44* bodyOffset, const PhysicsShared* params, float radius,
                                const Matrix44& transform, bool isStatic, int group) {
    if (isStatic)
        return PhysicsWorld::CreateStaticSphere(PhysicsMaterialOf(params), radius, transform.GetTranslation(), group);
    return PhysicsWorld::CreateSphere(bodyOffset ? *bodyOffset : Matrix44{}, transform.GetTranslation(), radius,
                                      group, BodyParams(params));
}

// The capsule is static whatever the parameters say, so mass and damping have no effect here.
PhysicsObject* CreateCapsuleBody(const PhysicsShared* params, int group, float radius, float height,
                                 const Matrix44& transform) {
    return PhysicsWorld::CreateStaticCapsule(PhysicsMaterialOf(params), radius, height, transform, group);
}

// The two factories take axis and group in a different order. Both are plain ints, so the compiler
// will not notice a swap.
PhysicsObject* CreateCylinderBody(const Matrix44* bodyOffset, const PhysicsShared* params, float radius,
                                  float halfHeight, const Matrix44& transform, bool isStatic, int group, int axis) {
    if (isStatic)
        return PhysicsWorld::CreateStaticCylinder(PhysicsMaterialOf(params), radius, halfHeight, transform, axis,
                                                  group);
    return PhysicsWorld::CreateCylinder(bodyOffset ? *bodyOffset : Matrix44{}, transform, radius, halfHeight, group,
                                        BodyParams(params), axis);
}

PhysicsObject* CreateModelBody(const PhysicsShared* params, const CollisionModel& model, const Matrix44& transform,
                               bool isStatic) {
    // This check must come before Body(0) is read. It and the next two apply to static models as
    // well; only the shape type test is limited to dynamic ones.
    if (model.BodyCount() != 1) {
        VK2_ERROR("Invalid model! For simple dynamic physics only one body allowed!");
        return nullptr;
    }
    if (model.JointCount() > 0) {
        VK2_ERROR("Invalid model! For simple dynamic physics joint not allowed!");
        return nullptr;
    }
    const CollisionBodyRecord& body = model.Body(0);
    if (body.shapeCount != 1 || !body.firstShape) {
        VK2_ERROR("Invalid model! To many shapes for bullet! Use only one shape!");
        return nullptr;
    }
    const int type = body.firstShape->type;
    if (!isStatic && (type == 0 || type == 4 || type == 6 || type == 7)) {
        VK2_ERROR("Invalid model! Invalid shape type for dynamic object!");
        return nullptr;
    }
    if (isStatic) return PhysicsWorld::CreateStaticModel(PhysicsMaterialOf(params), body, transform, 0);
    return PhysicsWorld::CreateModel(body, transform, BodyParams(params));
}

// Dotting with the matrix rows undoes the rotation without an inverse, which holds only while the
// rows are unit length and perpendicular. For a body at (10, 0, 0) whose first row is (0, 0, -1),
// the point (10, 0, -3) gives d = (0, 0, -3) and a local x of 3.
Vec3 PointInBody(const Matrix44& t, const Vec3& point) {
    const Vec3 d = point - t.GetTranslation();
    return Vec3{t.m[0][0] * d.x + t.m[0][1] * d.y + t.m[0][2] * d.z,
                t.m[1][0] * d.x + t.m[1][1] * d.y + t.m[1][2] * d.z,
                t.m[2][0] * d.x + t.m[2][1] * d.y + t.m[2][2] * d.z};
}

Matrix44 FrameInBody(const Matrix44& bodyTransform, const Matrix44& worldFrame) {
    // Row vectors: a frame in the body is the world frame times the inverse
    // of the body's transform.
    return Matrix44::Multiply(worldFrame, Matrix44::InvertRigid(bodyTransform));
}

PhysicsJoint* CreatePointJointAtPoint(PhysicsObject* a, PhysicsObject* b, const Vec3& point) {
    // Equal pointers cover both a body joined to itself and two null bodies.
    if (a == b) return nullptr;
    Vec3 pivotA, pivotB;
    Matrix44 t;
    if (a) {
        a->GetTransform(t);
        pivotA = PointInBody(t, point);
    }
    if (b) {
        b->GetTransform(t);
        pivotB = PointInBody(t, point);
    }
    return PhysicsWorld::CreatePointJoint(pivotA, pivotB, a, b);
}

PhysicsJoint* CreateConeTwistJointAtFrame(PhysicsObject* a, PhysicsObject* b, const Matrix44& worldFrame,
                                          float span0, float span1, float span2) {
    // A null body keeps the world frame unchanged, so that side of the joint is fixed in world
    // space.
    Matrix44 frameA = worldFrame, frameB = worldFrame, t;
    if (a) {
        a->GetTransform(t);
        frameA = FrameInBody(t, worldFrame);
    }
    if (b) {
        b->GetTransform(t);
        frameB = FrameInBody(t, worldFrame);
    }
    return PhysicsWorld::CreateConeTwistJoint(frameA, a, b, frameB, span0, span1, span2, 0.5f, 0.0f, 1.0f);
}

// Returns the relative rotation as an axis scaled by its angle in radians. The vector part has
// length s, the sine of half the angle, so dividing by s gives the unit axis. With s and w both
// 0.7071 the angle is 2 * acos(0.7071), about 1.571, a quarter turn.
Vec3 RotationVector(const Quat& first, const Quat& second) {
    // conj(second) * first, Hamilton product.
    const Quat c{-second.x, -second.y, -second.z, second.w};
    const Quat& f = first;
    Quat q;
    q.w = c.w * f.w - c.x * f.x - c.y * f.y - c.z * f.z;
    q.x = c.w * f.x + c.x * f.w + c.y * f.z - c.z * f.y;
    q.y = c.w * f.y - c.x * f.z + c.y * f.w + c.z * f.x;
    q.z = c.w * f.z + c.x * f.y - c.y * f.x + c.z * f.w;
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s < 1e-7f) return Vec3{};  // no rotation, no axis
    float w = q.w;
    // Rounding can push w just past 1, where acos would return NaN.
    if (w > 1.0f) w = 1.0f;
    if (w < -1.0f) w = -1.0f;
    const float angle = 2.0f * std::acos(w);
    return Vec3{q.x / s * angle, q.y / s * angle, q.z / s * angle};
}

void SetVelocitiesFromPoses(const Vec3* firstPositions, const Vec3* secondPositions, float timeStep, int count,
                            PhysicsObject* const* bodies, const Quat* firstRotations, const Quat* secondRotations,
                            float scale) {
    // A step of zero or less gives zero velocities instead of a division by zero. With scale 1 and
    // a step of 0.05 the factor is 20, so a move of 0.1 units becomes 2 units per second.
    const float factor = timeStep > 0.0f ? scale / timeStep : 0.0f;
    for (int i = 0; i < count; ++i) {
        if (!bodies[i]) continue;
        const Vec3 d = secondPositions[i] - firstPositions[i];
        bodies[i]->SetLinearVelocity(Vec3{d.x * factor, d.y * factor, d.z * factor});
        const Vec3 r = RotationVector(firstRotations[i], secondRotations[i]);
        bodies[i]->SetAngularVelocity(Vec3{r.x * factor, r.y * factor, r.z * factor});
    }
}

// The order of the points sets the side the normal faces: swapping a and b flips it. The small
// term under the root keeps points on one line from dividing by zero; they yield a zero normal.
// Points p on the plane satisfy Dot(normal, p) = d, without a minus sign.
Plane PlaneFromPoints(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = Cross(a - c, b - c);
    const float inv = 1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z + 1.1920929e-7f);
    Plane p;
    p.normal = Vec3{n.x * inv, n.y * inv, n.z * inv};
    p.d = Dot(p.normal, a);
    return p;
}

namespace {

struct StepPasses {
    PhysicsStepPass passes[kMaxPhysicsStepPasses] = {};
    int count = 0;
};

// Function-local statics are built on first use, so a pass can be registered during static
// initialisation of another source file.
StepPasses& Passes(bool before) {
    static StepPasses pre, post;
    return before ? pre : post;
}

void RunPasses(const StepPasses& list) {
    for (int i = 0; i < list.count; ++i) list.passes[i]();
}

}  // namespace

bool AddPhysicsStepPass(bool before, PhysicsStepPass pass) {
    if (!pass) return false;
    StepPasses& list = Passes(before);
    // Adding a pass twice succeeds without a second entry. Testing this before the capacity lets a
    // repeated add succeed even when the list is full.
    for (int i = 0; i < list.count; ++i)
        if (list.passes[i] == pass) return true;
    if (list.count >= kMaxPhysicsStepPasses) {
        VK2_ERROR("Too many physics %s-step passes (maximum allowed '%d')", before ? "pre" : "post",
                  kMaxPhysicsStepPasses);
        return false;
    }
    list.passes[list.count++] = pass;
    return true;
}

void RemovePhysicsStepPass(bool before, PhysicsStepPass pass) {
    StepPasses& list = Passes(before);
    for (int i = 0; i < list.count; ++i) {
        if (list.passes[i] != pass) continue;
        // Closing the gap by shifting keeps the remaining passes in their order. One removal is
        // enough because the add refuses duplicates.
        for (int j = i + 1; j < list.count; ++j) list.passes[j - 1] = list.passes[j];
        list.passes[--list.count] = nullptr;
        return;
    }
}

void PhysicsPreStep() { RunPasses(Passes(true)); }
void PhysicsPostStep() { RunPasses(Passes(false)); }

void UpdateEntitiesFromPhysics() {
    ProcessTouchEvents();
    const int count = PhysicsWorld::InterpolationCount();
    for (int i = 0; i < count; ++i) {
        PhysicsObject* object = PhysicsWorld::InterpolationObject(i);
        // The cast is unchecked, so an object whose owner is not a BaseEntity must carry
        // kNoTransformUpdate.
        if (!object || (object->m_ownerFlags & OwnerFlags::kNoTransformUpdate) || !object->m_owner) continue;
        static_cast<BaseEntity*>(object->m_owner)->UpdateFromPhysics();
    }
}

}  // namespace vk2::ai
