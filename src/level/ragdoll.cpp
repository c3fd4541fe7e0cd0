/*
 * Builds jointed physics bodies from a model's skeleton and carries poses between bones and
 * bodies. SpawnRagdoll creates the entity named by a source's def, and Init copies the source's
 * pose before CreatePhysics places the bodies on it. From then on UpdateFromPhysics moves the
 * bones after the bodies, while the teleport and kinematic methods push bone poses the other way.
 * Think runs from the creation of the bodies until they settle. OnChop spawns several separate
 * parts instead, posing them by bone name.
 */
#include "level/ragdoll.h"

#include <cmath>
#include <cstdio>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/particle_effect.h"
#include "entity/physics_shared.h"
#include "physics/collision_model.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* RagdollEntity::s_record = nullptr;

namespace {

// Counts constructed objects: the constructor raises it and the destructor lowers it, so a ragdoll
// counts until its destruction.
int g_liveRagdolls = 0;
constexpr int kSettledGroup = 5;

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// Reads count numbers separated by white space, which strtof skips. Too few numbers, infinity or
// NaN give false, and out may then be partly written; text after the last number is ignored.
bool ParseFloats(const char* text, float* out, int count) {
    if (!text || !*text) return false;
    const char* at = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(at, &end);
        if (end == at || !std::isfinite(out[i])) return false;
        at = end;
    }
    return true;
}

// Trailing text is accepted, so "7x" gives 7. The caller checks the range.
bool ParseIndex(const char* text, int& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    out = static_cast<int>(v);
    return true;
}

// An index outside the skeleton, or a missing model, gives the fixed name "__World__" instead of
// null, so the result can go straight to FindBone.
const char* BoneName(const rend::RenderModel* model, int bone) {
    if (!model || bone < 0 || uint32_t(bone) >= model->skeleton.BoneCount()) return "__World__";
    return model->skeleton.bones[bone].name;
}

// The -1 for a bad index also ends the climb in CreatePhysics, which goes on while the parent is 0
// or more.
int BoneParent(const rend::RenderModel* model, int bone) {
    if (!model || bone < 0 || uint32_t(bone) >= model->skeleton.BoneCount()) return -1;
    return model->skeleton.bones[bone].parent;
}

}  // namespace

int RagdollEntity::LiveCount() { return g_liveRagdolls; }

RagdollEntity::RagdollEntity() {
    if (!s_record) RegisterRagdollClass();
    SetClassInfo(s_record);
    // There is nothing to time until CreatePhysics has made bodies and turns updating on.
    SetUpdating(false);
    SetFlag(EntityFlags::kBlocksSight, false);
    ++g_liveRagdolls;
}

RagdollEntity::~RagdollEntity() { --g_liveRagdolls; }

void RagdollEntity::Think() {
    m_countdown -= GameClock::delta;
    // The first body stands for the whole ragdoll: once it sleeps, the settling ends before the
    // countdown does.
    const bool firstSleeps = !m_bodies.empty() && m_bodies.front().object && m_bodies.front().object->IsSleeping();
    if (m_countdown > 0.0f && !firstSleeps) return;
    if (PhysicsThreadAllowed())
        for (Body& b : m_bodies)
            if (b.object) b.object->SetCollisionGroup(kSettledGroup);
    SetUpdating(false);
}

bool RagdollEntity::Save(xml::Node node) {
    if (!AnimatedEntity::Save(node)) return false;
    // Brings the bone transforms up to date before they are read for writing.
    UpdateBoneTransforms();
    char text[128];
    for (uint32_t i = 0; i < m_boneCount; ++i) {
        const Matrix44 m = GetBoneTransform(static_cast<int>(i));
        const Vec3 p = m.GetTranslation();
        const Quat q = m.GetQuat();
        xml::Node bone = xml::AppendChild(node, "Bone");
        std::snprintf(text, sizeof text, "%d", static_cast<int>(i));
        bone.append_attribute("idx") = text;
        std::snprintf(text, sizeof text, "%.3f %.3f %.3f", p.x, p.y, p.z);
        bone.append_attribute("pos") = text;
        std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", q.x, q.y, q.z, q.w);
        bone.append_attribute("rot") = text;
    }
    return true;
}

bool RagdollEntity::Load(xml::Node node) {
    if (!AnimatedEntity::Load(node)) return false;
    // Bone poses need a render instance, so a node cannot be applied without one.
    if (!m_renderInstance) return false;
    for (xml::Node bone = node.child("Bone"); bone; bone = bone.next_sibling("Bone")) {
        int index = -1;
        if (!ParseIndex(bone.attribute("idx").value(), index)) return false;
        if (index < 0 || uint32_t(index) >= m_boneCount) {
            // A bone number beyond the model is logged and skipped, while unreadable text fails
            // the whole load. Bones set before such a failure keep their new pose.
            VK2_ERROR("Can't setup ragdoll default bones in model '%s' - uncompatible model bones number", GetName());
            continue;
        }
        float p[3], r[4];
        if (!ParseFloats(bone.attribute("pos").value(), p, 3) || !ParseFloats(bone.attribute("rot").value(), r, 4))
            return false;
        Quat q{r[0], r[1], r[2], r[3]};
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A zero rotation has no direction to normalise.
        if (!(len > 1e-6f)) return false;
        // Save writes three decimals, so a stored rotation is seldom of exact unit length: 0.707 0
        // 0 0.707 has a length of about 0.99985. FromQuat gets a unit quaternion.
        q = q.GetNormalized();
        Matrix44 m = Matrix44::FromQuat(q);
        m.SetTranslation(Vec3{p[0], p[1], p[2]});
        SetBoneTransform(index, m);
    }
    UpdateBoneTransforms();
    return true;
}

bool RagdollEntity::PostSpawn() {
    if (!AnimatedEntity::PostSpawn()) return false;
    if (EntityRenderInstance* instance = m_renderInstance) {
        const uint32_t field = 0xFu << kRenderPin0Shift;
        // Clears the four bits of pin 0 and marks them as set in the mask. The instance keeps the
        // value, and a render entity that already exists gets it at once through the hooks, each
        // of which may be null.
        instance->pinWord &= ~field;
        instance->pinMask |= field;
        instance->changed = true;
        const EntityRenderHooks& hooks = GetEntityRenderHooks();
        if (instance->renderEntity) {
            if (hooks.setPin) hooks.setPin(instance->renderEntity, kRenderPin0, 0);
            if (hooks.setMaterialParam) hooks.setMaterialParam(instance->renderEntity, 0, 0.0f);
        }
    }
    return true;
}

bool RagdollEntity::Init(BaseEntity* source) {
    if (!source) return false;
    // Poses are copied by index, not by name, so equal counts are required and both skeletons must
    // also list their bones in the same order.
    if (source->GetBoneCount() != m_boneCount) {
        VK2_ERROR("Can't init ragdoll %s' - uncompatible base entity %s model!", GetName(), source->GetName());
        return false;
    }
    source->UpdateBoneTransforms();
    for (uint32_t i = 0; i < m_boneCount; ++i)
        SetBoneTransform(static_cast<int>(i), source->GetBoneTransform(static_cast<int>(i)));
    UpdateBoneTransforms();
    return CreatePhysics();
}

bool RagdollEntity::CreatePhysics() {
    // The mass is read from the def once and kept, so bodies rebuilt after DestroyPhysics use the
    // same value.
    if (!m_massRead) {
        m_mass = (m_def && m_def->table.IsValid()) ? m_def->table.GetFloatDefault("mass", 10.0f) : 10.0f;
        m_massRead = true;
    }
    // A repeated call is harmless: existing bodies stay and the result is true.
    if (!m_bodies.empty()) return true;
    const rend::ModelPhysics* physics = GetCollisionModel();
    const rend::RenderModel* model = GetModel();
    if (!physics || !physics->collision.IsLoaded() || !model) return false;
    const CollisionModel& collision = physics->collision;
    int named = 0;
    for (int i = 0; i < collision.BodyCount(); ++i)
        if (FindBone(collision.Body(i).name) >= 0) ++named;
    // Besides refusing a model that shares no bone names with its collision data, this keeps the
    // mass division below from dividing by zero.
    if (named == 0) return false;
    PhysicsBodyParams params;
    params.material = PhysicsMaterialOf(m_def ? &m_def->physics : nullptr);
    // The total mass is split evenly over the bodies that have a bone: a mass of 10 over 5 bodies
    // gives 2 each.
    params.mass = m_mass / static_cast<float>(named);
    if (m_def) {
        params.linearDamping = m_def->physics.damping;
        params.angularDamping = m_def->physics.rotDamping;
    }
    UpdateBoneTransforms();
    for (int i = 0; i < collision.BodyCount(); ++i) {
        const int bone = FindBone(collision.Body(i).name);
        if (bone < 0) continue;
        PhysicsObject* object = PhysicsWorld::CreateModel(collision.Body(i), GetBoneTransform(bone), params);
        // Bodies that cannot be created are left out, so objects in m_bodies are not null when
        // added. The pose methods below rely on that and use them unchecked.
        if (!object) continue;
        object->m_owner = this;
        m_bodies.push_back({object, bone});
    }
    // Each body hangs on the body of its nearest ancestor bone.
    for (const Body& b : m_bodies) {
        // Runs after the bodies have been made, since a parent may come later in the collision
        // list than its child. Bones without a body are passed over: if a hand and an upper arm
        // have bodies but the forearm has none, the hand hangs on the upper arm. The joint sits at
        // the child bone's origin, and a body without such an ancestor gets no joint.
        for (int up = BoneParent(model, b.bone); up >= 0; up = BoneParent(model, up)) {
            PhysicsObject* parent = GetBodyForBone(up);
            if (!parent) continue;
            if (PhysicsJoint* joint = CreatePointJointAtPoint(parent, b.object, GetBoneTransform(b.bone).GetTranslation()))
                m_joints.push_back(joint);
            break;
        }
    }
    if (m_bodies.empty()) return false;
    m_physicsObject = m_bodies.front().object;
    m_countdown = kSettleTime;
    SetUpdating(true);
    return true;
}

void RagdollEntity::DestroyPhysics() {
    // Joints go before the bodies they connect.
    for (PhysicsJoint* joint : m_joints) PhysicsWorld::RemoveJoint(joint);
    m_joints.clear();
    for (Body& b : m_bodies)
        if (b.object) {
            // The link back to the entity is cut before the object is handed over for removal.
            b.object->m_owner = nullptr;
            PhysicsWorld::RemoveObject(b.object);
        }
    m_bodies.clear();
    m_physicsObject = nullptr;
    m_physicsDesc = 0;
}

int RagdollEntity::GetPhysicsObjects(PhysicsObject** objects, int capacity) {
    // Extra bodies are dropped when the array is too small: 12 bodies with a capacity of 8 give 8.
    // A negative capacity writes nothing and returns 0.
    const int n = static_cast<int>(m_bodies.size()) < capacity ? static_cast<int>(m_bodies.size()) : capacity;
    for (int i = 0; i < n; ++i) objects[i] = m_bodies[static_cast<size_t>(i)].object;
    return n < 0 ? 0 : n;
}

PhysicsObject* RagdollEntity::GetBodyForBone(int bone) {
    for (const Body& b : m_bodies)
        if (b.bone == bone) return b.object;
    return nullptr;
}

int RagdollEntity::GetBoneForBody(PhysicsObject* object) {
    for (const Body& b : m_bodies)
        if (b.object == object) return b.bone;
    return -1;
}

void RagdollEntity::UpdateFromPhysics() {
    // Without bodies the loop would leave the box inside out, with its minimum above its maximum,
    // and that would become the bounds.
    if (m_bodies.empty()) return;
    Vec3 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    Vec3 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (const Body& b : m_bodies) {
        Matrix44 t;
        b.object->GetTransform(t);
        SetBoneTransform(b.bone, t);
        const PhysicsAabb box = b.object->GetWorldAabb();
        for (int a = 0; a < 3; ++a) {
            if (box.min[a] < lo[a]) lo[a] = box.min[a];
            if (box.max[a] > hi[a]) hi[a] = box.max[a];
        }
    }
    UpdateBoneTransforms();
    Vec3 localMin, localMax;
    // The merged box is in world space while the entity keeps local bounds. InvertRigid expects a
    // world transform made of rotation and translation without scale.
    TransformBounds(Matrix44::InvertRigid(GetWorldTransform()), lo, hi, localMin, localMax);
    SetLocalBounds(localMin, localMax);
}

void RagdollEntity::TeleportPhysics() {
    for (const Body& b : m_bodies) b.object->Teleport(GetBoneTransform(b.bone));
}

void RagdollEntity::MovePhysicsKinematic() {
    for (const Body& b : m_bodies) b.object->MoveKinematic(GetBoneTransform(b.bone));
}

void RagdollEntity::UpdateKinematicPhysics(const BoneMask& bones) {
    // Moves just the bodies whose bones are in the mask; the others are left to the simulation.
    for (const Body& b : m_bodies)
        if (bones.Has(static_cast<uint32_t>(b.bone))) b.object->MoveKinematic(GetBoneTransform(b.bone));
}

void RagdollEntity::LoadPhysicsState(SaveGame& save) {
    AnimatedEntity::LoadPhysicsState(save);
    // Keeps the rule set by CreatePhysics that m_physicsObject is the first body, whatever the
    // base class has put there.
    if (!m_bodies.empty()) m_physicsObject = m_bodies.front().object;
}

RagdollEntity* SpawnRagdoll(BaseEntity* e, bool playSound, bool playEffect) {
    if (!e) return nullptr;
    const EntityDef* def = e->GetDef();
    // Sound and effect come before the checks below, so they play even when no ragdoll results.
    if (playSound) BaseEntity::PlayDefSound("ragdoll_sound", e, 0, 0);
    if (playEffect) BaseEntity::PlayDefEffectAtMatrix(e, "ragdoll_fx", e->GetWorldTransform(), 100.0f);
    const char* name = (def && def->table.IsValid()) ? def->table.GetStringDefault("ragdoll", nullptr) : nullptr;
    EntityContainer* container = GetEntityContainer();
    if (!name || !*name || !container) return nullptr;
    BaseEntity* spawned = container->SpawnEntityByDefName(name, nullptr);
    if (!spawned) return nullptr;
    // The def name is free text and may produce another class. The check must precede the cast,
    // and an entity of the wrong kind is removed again.
    if (!RagdollEntity::s_record || !spawned->IsKindOf(*RagdollEntity::s_record)) {
        spawned->Remove();
        return nullptr;
    }
    auto* ragdoll = static_cast<RagdollEntity*>(spawned);
    // The source entity stays in place; hiding or removing it is up to the caller. A ragdoll whose
    // Init fails is removed, so the caller gets either a working one or null.
    if (ragdoll->Init(e)) return ragdoll;
    VK2_ERROR("SpawnRagdoll: Init failed!");
    ragdoll->Remove();
    return nullptr;
}

// Fills out with the parts made and returns their number. The caller's array needs room for
// kMaxChopParts entries.
int HumanEntity::OnChop(BaseEntity* e, BaseEntity** out) {
    if (!e) return 0;
    const EntityDef* def = e->GetDef();
    const Vec3 p = e->GetPos();
    BaseEntity::PlayDefSound("chop_sound", e, 0, 0);
    BaseEntity::PlayDefEffectAtMatrix(e, "chop_fx", e->GetWorldTransform(), 100.0f);
    ScriptDict list;
    EntityContainer* container = GetEntityContainer();
    if (!def || !def->table.IsValid() || !def->table.GetDict(list, "chop_gibs") || !container) return 0;
    int count = list.GetLength();
    // The limit applies to list entries, not to parts made, so a failed entry is not replaced by
    // one beyond the limit.
    if (count > kMaxChopParts) count = kMaxChopParts;
    int made = 0;
    e->UpdateBoneTransforms();
    for (int i = 0; i < count; ++i) {
        ScriptDict entry;
        if (!list.GetDictAt(entry, i)) continue;
        const char* partDef = entry.GetStringDefault("def", nullptr);
        if (!partDef || !*partDef) {
            VK2_ERROR("HumanEntity::OnChop: empty def name for def '%s'", DefNameOf(e));
            continue;
        }
        BaseEntity* part = container->SpawnEntityByDefName(partDef, nullptr);
        if (!part) {
            VK2_ERROR("HumanEntity::OnChop: bad def name '%s' for def '%s'!", partDef, DefNameOf(e));
            continue;
        }
        const rend::RenderModel* model = part->GetRenderInstance() ? part->GetModel() : nullptr;
        for (uint32_t b = 0; b < part->GetBoneCount(); ++b) {
            const char* boneName = model ? BoneName(model, static_cast<int>(b)) : "__World__";
            // Parts have their own, usually smaller skeletons, so poses are matched by bone name
            // rather than by index as in Init. An unmatched bone is logged and keeps its spawned
            // pose, and the part is still made.
            const int source = e->FindBone(boneName);
            if (source < 0) {
                VK2_ERROR("HumanEntity::OnChop: model skeletons has a different structure!");
                continue;
            }
            part->SetBoneTransform(static_cast<int>(b), e->GetBoneTransform(source));
        }
        part->UpdateBoneTransforms();
        // The pose has to be complete by now, because CreatePhysics places bodies by the bone
        // transforms.
        if (!part->CreatePhysics()) {
            VK2_ERROR("SpawnChopRagdoll: can't create physics!");
            part->Remove();
            continue;
        }
        // Results stay packed: if the second of three entries fails, out[0] and out[1] hold the
        // first and third parts.
        out[made++] = part;
        if (cvars::cl_debugGibs.GetInt() != 0) {
            PhysicsObject* objects[32] = {};
            const int n = part->GetPhysicsObjects(objects, 32);
            // With the debug variable on, up to 32 bodies of a part are made kinematic, so the
            // part holds its pose for inspection.
            for (int k = 0; k < n; ++k)
                if (objects[k]) objects[k]->SetKinematic(true);
        }
        const char* fxName = entry.GetStringDefault("fx", nullptr);
        if (fxName && *fxName)
            if (EffectEntity* fx = BaseEntity::CreateEffectEntity()) {
                fx->SetEffectByName(fxName);
                fx->SetPosition(p);
                fx->StartPlaying(true);
                // The effect starts at the chopped entity's position and becomes a child of the
                // part unless the entry sets "bindfx" to false.
                if (entry.GetBoolDefault("bindfx", true)) part->AddChild(fx);
            }
    }
    return made;
}

void RegisterRagdollClass() {
    RagdollEntity::s_record =
        FillEntityClassRecord("RagdollEntity", sizeof(RagdollEntity), &CreateClassInstance<RagdollEntity>, nullptr);
}

}  // namespace vk2::ai
