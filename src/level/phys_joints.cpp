/*
 * Ties bodies of one or two named entities together with a physics constraint and keeps a list of
 * the joint entities. A joint enters the list in its constructor; CreateJoints later finds its
 * entities and bodies by name and index and hands them to the joint's CreateJoint, where the
 * spherical kind checks its limits and anchor before it builds a cone-twist constraint. Breaking a
 * joint fires its break event and removes the entity. A saved game stores only a sleep flag and a
 * handle for each joint, so Load rebuilds the list and leaves the constraints to CreateJoints.
 */
#include "level/phys_joints.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstddef>

#include "app/devtools/debug_draw_queue.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/physics_shared.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai {

ClassInfo* PhysJointEntity_Base::s_record = nullptr;
ClassInfo* PhysSphericalJointEntity::s_record = nullptr;

namespace {

// Size of the array for an entity's bodies, which limits a usable body index to 31.
constexpr int kMaxBodies = 32;
constexpr float kAnchorTolerance = 0.05f;
constexpr float kDegreesToRadians = 0.017453292f;

// Inside [lo, hi], bounds included; NaN lies outside.
bool InRange(float value, float lo, float hi) { return value >= lo && value <= hi; }

// Also null when the calling thread may not touch physics, so callers must treat null as unknown
// and not as a missing body.
PhysicsObject* BodyA(const PhysicsJoint* joint) {
    if (!joint || !joint->constraint || !PhysicsThreadAllowed()) return nullptr;
    return static_cast<PhysicsObject*>(joint->constraint->getRigidBodyA().getUserPointer());
}

bool IsAsleep(const PhysicsObject* object) { return object && object->IsSleeping(); }

// The joint leaves the world; its bodies wake, so that a resting one falls.
void DropJoint(PhysicsJoint*& joint) {
    if (!joint) return;
    // The bodies are reached through the joint, so they are woken before it is removed. The
    // pointer is taken by reference and cleared, which makes a second call do nothing.
    if (PhysicsObject* a = BodyA(joint)) a->WakeUp();
    if (PhysicsObject* b = joint->GetObjectB()) b->WakeUp();
    PhysicsWorld::RemoveJoint(joint);
    joint = nullptr;
}

// The anchor in the entity's frame lies within its box grown by the tolerance.
bool AnchorInside(BaseEntity* entity, const Vec3& anchor) {
    // In the entity's own frame a turned box becomes an upright one, and three interval tests are
    // enough. With an upper bound of 1.0, a coordinate of 1.04 passes and 1.06 fails.
    const Matrix44 inverse = Matrix44::InvertRigid(entity->GetWorldTransform());
    const Vec3 local = inverse.TransformPoint(anchor);
    Vec3 lo, hi;
    entity->GetLocalBounds(lo, hi);
    for (int a = 0; a < 3; ++a)
        if (!(local[a] >= lo[a] - kAnchorTolerance && local[a] <= hi[a] + kAnchorTolerance)) return false;
    return true;
}

// Links both ways and tests first, because CreateJoints and Load may each link the same pair.
void LinkWith(PhysJointEntity_Base* joint, BaseEntity* entity) {
    if (!entity) return;
    if (!joint->HasContactLink(entity)) joint->AddContactLink(entity);
    if (!entity->HasContactLink(joint)) entity->AddContactLink(joint);
}

void SleepMainBody(BaseEntity* entity) {
    PhysicsObject* object = entity ? entity->GetPhysicsObject() : nullptr;
    // Static and kinematic bodies and objects without a body are left alone.
    if (object && (object->GetFlags() & ObjectFlags::kDynamic) && !object->IsKinematic() && object->GetBody())
        object->GetBody()->setActivationState(ISLAND_SLEEPING);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& PhysJointEntity_Base::StaticClassDesc() {
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
    static const ClassDescEntry entries[] = {
        DescProperty("m_entity0", offsetof(PhysJointEntity_Base, m_entity0), PROP_NAME, k, "entity0"),
        DescProperty("m_entity1", offsetof(PhysJointEntity_Base, m_entity1), PROP_NAME, k, "entity1"),
        DescProperty("m_body0", offsetof(PhysJointEntity_Base, m_body0), PROP_INT, k, "body0"),
        DescProperty("m_body1", offsetof(PhysJointEntity_Base, m_body1), PROP_INT, k, "body1"),
        DescAction("ActionBreak", "Break", static_cast<ActionHandler>(&PhysJointEntity_Base::ActionBreak)),
        DescProperty("m_breakEvent", offsetof(PhysJointEntity_Base, m_breakEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnBreak"),
    };
    // The count comes from the array itself, so a new entry needs no second change.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "PhysJointEntity_Base", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& PhysSphericalJointEntity::StaticClassDesc() {
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
    static const ClassDescEntry entries[] = {
        DescProperty("m_twist", offsetof(PhysSphericalJointEntity, m_twist), PROP_FLOAT, k, "twist"),
        DescProperty("m_swing1", offsetof(PhysSphericalJointEntity, m_swing1), PROP_FLOAT, k, "swing1"),
        DescProperty("m_swing2", offsetof(PhysSphericalJointEntity, m_swing2), PROP_FLOAT, k, "swing2"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "PhysSphericalJointEntity", &PhysJointEntity_Base::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

PhysJointEntity_Base::PhysJointEntity_Base() {
    if (!s_record) RegisterJointClasses();
    SetClassInfo(s_record);
    SetUpdating(false);
    SetFlag(EntityFlags::kNothingToRender, true);
    // Shrinks the box round its centre to a tenth of its size: bounds of -1 and 1 give c = 0 and h
    // = 0.1, so -0.1 and 0.1.
    const Vec3 c = (m_localMin + m_localMax) * 0.5f;
    const Vec3 h = (m_localMax - m_localMin) * 0.05f;
    m_localMin = c - h;
    m_localMax = c + h;
    PhysJointManager::Get().Add(this);
}

PhysJointEntity_Base::~PhysJointEntity_Base() {
    // The list holds plain pointers, so the entity must leave it before its memory goes.
    PhysJointManager::Get().Drop(this);
    m_breakEvent.Clear();
}

void PhysJointEntity_Base::DestroyPhysics() {
    // The constraint goes before the base class cleans up; without a joint this step does nothing.
    DropJoint(m_joint);
    BaseEntity::DestroyPhysics();
}

void PhysJointEntity_Base::OnBreak(BaseEntity*) {
    // Fired before Remove, while this entity can still be named as the sender.
    m_breakEvent.Fire(Variant{}, nullptr, this);
    Remove();
}

void PhysJointEntity_Base::ActionBreak(const ActionArgs&) {
    // The event fires only if a joint was really there, but the entity is removed either way. The
    // joint is dropped first, so the bodies are already free when the event runs.
    if (m_joint) {
        DropJoint(m_joint);
        m_breakEvent.Fire(Variant{}, nullptr, this);
    }
    Remove();
}

void PhysJointEntity_Base::DrawDebug() {}
void PhysJointEntity_Base::DrawDebugInfo(bool, uint32_t, uint32_t, float) {}
// The base class has no constraint of its own, so a plain base joint is reported as failed by
// CreateJoints.
bool PhysJointEntity_Base::CreateJoint(PhysicsObject*, PhysicsObject*) { return false; }

PhysSphericalJointEntity::PhysSphericalJointEntity() {
    if (!s_record) RegisterJointClasses();
    // The base constructor has set its own record, and this call replaces it with the derived one.
    SetClassInfo(s_record);
}

bool PhysSphericalJointEntity::CreateJoint(PhysicsObject* body0, PhysicsObject* body1) {
    const Matrix44 frame = GetWorldTransform();
    const Vec3 anchor = frame.GetTranslation();
    struct Limit {
        const char* name;
        float value, lo, hi;
    };
    // Limits are in degrees with the bounds included: a twist of 10 passes, 9.9 is refused. The
    // first bad one ends the creation.
    const Limit limits[3] = {{"twist", m_twist, 10.0f, 360.0f},
                             {"swing1", m_swing1, 5.0f, 180.0f},
                             {"swing2", m_swing2, 5.0f, 180.0f}};
    for (const Limit& l : limits) {
        if (InRange(l.value, l.lo, l.hi)) continue;
        VK2_ERROR("PhysSphericalJointEntity: Failed create joint '%s'! Invalid %s limit value '%.3f' value!",
                  GetName(), l.name, l.value);
        return false;
    }
    // A null body, which stands for a side without an entity, has no volume to check and is passed
    // over.
    for (PhysicsObject* body : {body0, body1}) {
        BaseEntity* owner = body ? static_cast<BaseEntity*>(body->m_owner) : nullptr;
        if (!owner || AnchorInside(owner, anchor)) continue;
        VK2_ERROR("PhysSphericalJointEntity: Failed create joint '%s'! Anchor outside entity '%s' volume!",
                  GetName(), owner->GetName());
        return false;
    }
    // swing2 goes in ahead of swing1, so swapping the two would exchange the cone's angles.
    // Degrees turn into radians here: 180 becomes about 3.1416.
    m_joint = CreateConeTwistJointAtFrame(body0, body1, frame, m_twist * kDegreesToRadians,
                                          m_swing2 * kDegreesToRadians, m_swing1 * kDegreesToRadians);
    return m_joint != nullptr;
}

void PhysSphericalJointEntity::DrawDebugInfo(bool, uint32_t, uint32_t, float) {
    if (!DebugDraw::Get()) return;
    const Vec3 anchor = GetWorldTransform().GetTranslation();
    bool outside = false;
    // Looks the entities up by name, so the anchor can be checked even when no joint was made.
    if (EntityContainer* container = GetEntityContainer())
        for (const EntityName* name : {&m_entity0, &m_entity1})
            if (BaseEntity* e = container->GetEntityByName(name->CStr()); e && !AnchorInside(e, anchor))
                outside = true;
    DebugDraw::AddSphere(anchor, 0.05f, 0.5f, outside ? 0xFFFF0000u : 0xFF00FF00u);
}

PhysJointManager& PhysJointManager::Get() {
    static PhysJointManager manager;
    return manager;
}

void PhysJointManager::Add(PhysJointEntity_Base* joint) {
    if (m_joints.size() == m_joints.capacity()) m_joints.reserve(m_joints.empty() ? 1 : m_joints.size() * 2);
    // The joint remembers its place, which lets Drop find it without a search.
    joint->m_listIndex = static_cast<int32_t>(m_joints.size());
    m_joints.push_back(joint);
}

void PhysJointManager::Drop(PhysJointEntity_Base* joint) {
    const int32_t i = joint->m_listIndex;
    joint->m_listIndex = -1;
    // The stored index alone is not enough: the slot must really hold this joint, or another one
    // would be removed.
    if (i < 0 || i >= Count() || m_joints[static_cast<size_t>(i)] != joint) return;
    // The last joint fills the gap, so the order is not kept: dropping A from A, B, C leaves C, B,
    // and C's index becomes 0.
    m_joints[static_cast<size_t>(i)] = m_joints.back();
    m_joints[static_cast<size_t>(i)]->m_listIndex = i;
    m_joints.pop_back();
}

bool PhysJointManager::CreateJoints() {
    EntityContainer* container = GetEntityContainer();
    // One failed joint does not stop the others; it only turns the overall result to false.
    bool result = true;
    for (PhysJointEntity_Base* joint : m_joints) {
        // Made already (a second call after a reload): kept as it is.
        if (joint->GetJoint()) continue;
        const char* name = joint->GetName();
        BaseEntity* entities[2] = {nullptr, nullptr};
        const EntityName* names[2] = {&joint->m_entity0, &joint->m_entity1};
        bool failed = false;
        for (int k = 0; k < 2 && !failed; ++k) {
            // One side may stay without a name and then passes a null body on; both sides empty is
            // refused in the next loop.
            if (names[k]->IsEmpty()) continue;
            entities[k] = container ? container->GetEntityByName(names[k]->CStr()) : nullptr;
            if (!entities[k]) {
                VK2_ERROR("PhysJointManager: Failed create joint '%s'! Entity '%s' not found!", name,
                          names[k]->CStr());
                failed = true;
            }
        }
        PhysicsObject* bodies[2] = {nullptr, nullptr};
        const int32_t indices[2] = {joint->m_body0, joint->m_body1};
        for (int k = 0; k < 2 && !failed; ++k) {
            // Tested on the second pass, which a first side without an entity reaches because it
            // is simply skipped.
            if (k == 1 && !entities[0] && !entities[1]) {
                VK2_ERROR("PhysJointManager: Failed create joint '%s'! No entities attached!", name);
                failed = true;
                break;
            }
            BaseEntity* e = entities[k];
            if (!e) continue;
            // The links are made before the bodies are checked, so they stay even if the joint
            // fails afterwards.
            LinkWith(joint, e);
            PhysicsObject* objects[kMaxBodies] = {};
            const int n = e->GetPhysicsObjects(objects, kMaxBodies);
            if (n <= 0) {
                VK2_ERROR("PhysJointManager: Failed create joint '%s'! Entity '%s' without physics!", name,
                          e->GetName());
                failed = true;
            } else if (indices[k] < 0 || indices[k] >= n) {
                VK2_ERROR("PhysJointManager: Failed create joint '%s'! Invalid index 'body%d'!", name, k);
                failed = true;
            } else {
                bodies[k] = objects[indices[k]];
            }
        }
        if (!failed && !joint->CreateJoint(bodies[0], bodies[1])) {
            VK2_ERROR("PhysJointManager: Failed create joint '%s'!", name);
            failed = true;
        }
        if (failed) result = false;
    }
    return result;
}

void PhysJointManager::Save(SaveGame& save) const {
    save.WriteUInt(static_cast<uint32_t>(m_joints.size()));
    for (const PhysJointEntity_Base* joint : m_joints) {
        const PhysicsJoint* pj = joint->GetJoint();
        PhysicsObject* first = BodyA(pj);
        const btRigidBody* fixed = PhysicsWorld::FixedBody();
        // A joint held by the world's fixed body says nothing about sleep on that side, so the
        // other body is asked instead.
        if (first && fixed && first == fixed->getUserPointer()) first = nullptr;
        const PhysicsObject* asked = first ? first : (pj ? pj->GetObjectB() : nullptr);
        // One byte and one handle for each joint, in list order; Load must read them in the same
        // order. A joint without a constraint writes 0.
        save.WriteByte(IsAsleep(asked) ? 1 : 0);
        save.WriteInt(joint->GetHandle());
    }
}

bool PhysJointManager::Load(SaveGame& save) {
    // The indices are reset before the list is emptied, because the duplicate check below takes an
    // index of 0 or more to mean already listed.
    for (PhysJointEntity_Base* joint : m_joints) joint->m_listIndex = -1;
    m_joints.clear();
    uint32_t count = 0;
    if (!save.ReadUInt(count)) return false;
    // Five bytes an entry: a count beyond the image's room is broken.
    if (count > save.Remaining() / 5) {
        VK2_ERROR("PhysJointManager: %u joints do not fit the saved game", count);
        save.Refuse();
        return false;
    }
    EntityContainer* container = GetEntityContainer();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t sleeping = 0;
        int32_t handle = kNoEntity;
        // A short read ends the load, and joints added up to then stay in the list.
        if (!save.ReadByte(sleeping) || !save.ReadHandle(handle)) return false;
        BaseEntity* entity = container ? container->GetEntity(handle) : nullptr;
        auto* joint = (entity && PhysJointEntity_Base::s_record && entity->IsKindOf(*PhysJointEntity_Base::s_record))
                          ? static_cast<PhysJointEntity_Base*>(entity)
                          : nullptr;
        // A handle that leads to no entity or to another class is skipped, and the remaining
        // entries are still read.
        if (!joint) {
            VK2_ERROR("PhysJointManager: saved joint %d is no joint entity", handle);
            continue;
        }
        // A handle listed twice would put the joint in the list twice, and
        // its removal would drop only one of the two.
        if (joint->m_listIndex >= 0) {
            VK2_ERROR("PhysJointManager: saved joint %d is listed twice", handle);
            continue;
        }
        for (const EntityName* name : {&joint->m_entity0, &joint->m_entity1}) {
            BaseEntity* e = (container && !name->IsEmpty()) ? container->GetEntityByName(name->CStr()) : nullptr;
            LinkWith(joint, e);
            if (e && sleeping == 1) SleepMainBody(e);
        }
        // A null joint is what makes a later CreateJoints build the constraint; it skips joints
        // that already have one.
        joint->m_joint = nullptr;
        Add(joint);
    }
    return true;
}

void RegisterJointClasses() {
    // Both records are filled together, so either constructor may trigger the registration.
    PhysJointEntity_Base::s_record = FillEntityClassRecord("PhysJointEntity_Base", sizeof(PhysJointEntity_Base),
                                                           &CreateClassInstance<PhysJointEntity_Base>, nullptr);
    PhysSphericalJointEntity::s_record =
        FillEntityClassRecord("PhysSphericalJointEntity", sizeof(PhysSphericalJointEntity),
                              &CreateClassInstance<PhysSphericalJointEntity>, nullptr);
}

}  // namespace vk2::ai
