// The hit-box bodies a character's subclasses build from its model: one
// kinematic box per entry of the model's hit-box table, at its bone, or one
// box of the entity's local bounds on the root when the model has none.
// Bullets, blows and vehicles find the character through these bodies.
#include <cmath>

#include "actors/base_character.h"
#include "core/kernel/logger.h"
#include "core/math/shared_math.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/game_materials.h"
#include "entity/physics_overlaps.h"
#include "entity/physics_shared.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"

namespace vk2::ai {

namespace {

// Heavy enough that the solver never takes a kinematic box for a light body.
constexpr float kHitBoxMass = 80.0f;
// A box flatter than this on some axis is no target.
constexpr float kMinHalfExtent = 1e-3f;
constexpr float kHitBoxBroadphaseSlack = 0.25f;

bool UsableHalfExtents(const Vec3& h) {
    return std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z) && h.x >= kMinHalfExtent &&
           h.y >= kMinHalfExtent && h.z >= kMinHalfExtent;
}

bool FiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A hit box takes the material its definition's physics names, else flesh:
// a shot into a character bleeds rather than sparks off "Default".
PhysicsMaterial* HitBoxMaterial(const EntityDef* def) {
    if (def && def->physics.material) return PhysicsMaterialOf(&def->physics);
    GameMaterialManager* manager = GameMaterialManager::Get();
    GameMaterial* flesh = manager ? manager->Find("Flesh") : nullptr;
    return flesh ? flesh->GetPhysicsMaterial() : PhysicsMaterialOf(nullptr);
}

}  // namespace

PhysicsObject* BaseCharacter::MakeHitBoxBody(int bone, const Vec3& centre, const Vec3& halfExtents) {
    PhysicsBodyParams params;
    params.mass = kHitBoxMass;
    params.material = HitBoxMaterial(m_def);
    PhysicsObject* body = PhysicsWorld::CreateBox(Matrix44::FromTranslation(centre), GetBoneTransform(bone),
                                                  halfExtents, kHitBoxGroupEnabled, params);
    if (!body) return nullptr;
    body->SetKinematic(true);
    // The boxes move with every step and pair with nothing: room for a few
    // frames' moves saves rebuilding their broadphase leaves each frame.
    body->SetBroadphaseSlack(kHitBoxBroadphaseSlack);
    body->m_owner = this;
    // The bodies follow the bones, never the other way round.
    body->m_ownerFlags |= OwnerFlags::kNoTransformUpdate;
    return body;
}

bool BaseCharacter::CreateHitBoxBodies() {
    if (m_hitBoxCount > 0) return true;
    if (!PhysicsWorld::HasWorld() || PhysicsWorld::IsStepping()) return false;
    const rend::RenderModel* model = GetModel();
    const int bones = static_cast<int>(GetBoneCount());
    const char* name = GetName() ? GetName() : "";
    if (model && model->hitBoxCount > 0) {
        const int count = model->hitBoxCount < rend::kMaxHitBoxes ? model->hitBoxCount : rend::kMaxHitBoxes;
        for (int i = 0; i < count && m_hitBoxCount < uint32_t(kMaxCharacterHitBoxes); ++i) {
            const rend::ModelHitBox& record = model->hitBoxes[i];
            const Vec3 centre{record.origin[0], record.origin[1], record.origin[2]};
            const Vec3 half{record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
            if (record.bone < 0 || record.bone >= bones || !FiniteVec(centre) || !UsableHalfExtents(half)) {
                VK2_ERROR("%s: hit box %d ('%s') has no usable bone or size, skipped", name, i,
                          record.boneName.CStr());
                continue;
            }
            PhysicsObject* body = MakeHitBoxBody(record.bone, centre, half);
            if (!body) break;
            AddHitBox(body, i, 1.0f);
        }
        return m_hitBoxCount > 0;
    }
    Vec3 low, high;
    GetLocalBounds(low, high);
    const Vec3 half = (high - low) * 0.5f;
    if (!FiniteVec(low) || !UsableHalfExtents(half)) {
        VK2_ERROR("%s: no hit boxes and no local bounds, the character cannot be hit", name);
        return false;
    }
    PhysicsObject* body = MakeHitBoxBody(0, (low + high) * 0.5f, half);
    if (!body) return false;
    AddHitBox(body, -1, 1.0f);
    return true;
}

bool BaseCharacter::HitBoxesEnabled() const {
    return m_hitBoxCount > 0 && m_hitBoxes[0].body &&
           m_hitBoxes[0].body->GetCollisionGroup() == kHitBoxGroupEnabled;
}

void BaseCharacter::ReportVehicleContacts() {
    if (!HitBoxesEnabled() || HasFlag(EntityFlags::kDead) || IsRemoved() || PhysicsWorld::IsStepping()) {
        m_vehicleContactCount = 0;
        return;
    }
    Vec3 low, high;
    GetLocalBounds(low, high);
    const rend::RenderModel* model = GetModel();
    if (!UsableHalfExtents((high - low) * 0.5f) && model && m_hitBoxes[0].index >= 0 &&
        m_hitBoxes[0].index < model->hitBoxCount) {
        const rend::ModelHitBox& record = model->hitBoxes[m_hitBoxes[0].index];
        for (int a = 0; a < 3; ++a) {
            low[a] = record.origin[a] - record.halfExtents[a];
            high[a] = record.origin[a] + record.halfExtents[a];
        }
    }
    if (!FiniteVec(low) || !UsableHalfExtents((high - low) * 0.5f)) return;
    OverlapResults found;
    PhysicsQueryVehiclesInBox(found, MakeOrientedBox(low, high, GetWorldTransform()));

    EntityHandle touching[kMaxVehicleContacts];
    uint32_t touchingCount = 0;
    const Vec3 centre = GetBoundsCenter();
    for (int32_t i = 0; i < found.count && touchingCount < kMaxVehicleContacts; ++i) {
        PhysicsObject* body = found.objects[i];
        BaseEntity* vehicle = body ? static_cast<BaseEntity*>(body->m_owner) : nullptr;
        if (!vehicle || vehicle == this || vehicle->IsRemoved()) continue;
        const EntityHandle handle = vehicle->GetHandle();
        bool seen = false;
        for (uint32_t k = 0; k < touchingCount; ++k) seen = seen || touching[k] == handle;
        if (seen) continue;
        touching[touchingCount++] = handle;
        bool before = false;
        for (uint32_t k = 0; k < m_vehicleContactCount; ++k) before = before || m_vehicleContacts[k] == handle;

        // The vehicle meets this character as a body it cannot move: the
        // part of its velocity that runs into the character is what the
        // contact takes away (the hit boxes, kinematic and of a group that
        // collides with nothing, never stop it themselves).
        Vec3 n = centre - vehicle->GetBoundsCenter();
        n.y = 0.0f;
        const float length = n.Length();
        n = length > 1e-4f ? n * (1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
        const Vec3 v = body->GetLinearVelocity();
        const float approach = Dot(v, n);
        ContactEvent ev;
        ev.state = before ? PairState::kContactOn : PairState::kContactBegin;
        ev.a = vehicle;
        ev.b = this;
        body->GetTransform(ev.matrixA);
        ev.matrixB = GetWorldTransform();
        ev.bodyA = body;
        ev.bodyB = m_hitBoxes[0].body;
        ev.motion[0] = v;
        ev.motion[2] = approach > 0.0f ? v - n * approach : v;
        ev.motion[4] = body->GetAngularVelocity();
        ev.motion[6] = ev.motion[4];
        ev.pointPosition = centre;
        ev.pointNormal = n;
        vehicle->OnContact(&ev, 0);
        // The contact may have killed or removed this character (it stays
        // allocated until the container deletes it).
        if (HasFlag(EntityFlags::kDead) || IsRemoved() || m_hitBoxCount == 0) {
            m_vehicleContactCount = 0;
            return;
        }
    }
    for (uint32_t k = 0; k < touchingCount; ++k) m_vehicleContacts[k] = touching[k];
    m_vehicleContactCount = touchingCount;
}

void BaseCharacter::FollowHitBoxes() {
    if (m_hitBoxCount == 0 || PhysicsWorld::IsStepping()) return;
    TeleportHitBoxes();
}

}  // namespace vk2::ai
