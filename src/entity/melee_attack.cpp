/*
 * Turns the motion of a striking part into hits. Start arms the swing and stores the first pose;
 * each Update then blends from the stored pose to the new one and passes every intermediate pose
 * to StrikeTest, which queries physics with the oriented box, filters the bodies found, records
 * their entities and deals the damage. The hit list and the two struck flags last for the whole
 * swing, so a target met again in a later sub-step or frame is skipped. hitsAtUpdateStart marks
 * where the current update's entries begin in that list, which is how GetNewHit finds them.
 */
#include "entity/melee_attack.h"

#include <algorithm>
#include <cmath>

#include "core/console/cvar_table.h"
#include "core/math/quat.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_commands.h"
#include "entity/game_materials.h"
#include "entity/physics_overlaps.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "physics/physics_object.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {
namespace {

// One sub-step for every 12 ms of frame time.
constexpr float kSubStepsPerSecond = 83.333336f;
constexpr float kMinStep = 0.01f;
constexpr uint32_t kMaskDynamic = 0xc1;
constexpr uint32_t kMaskWithStatic = 0x11c3;
constexpr uint32_t kExtraGroupMask = 0x30;

BaseEntity* EntityOf(PhysicsObject* object)
{
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

// Derived classes match too. A name that is not registered yields false.
bool IsClass(const BaseEntity* entity, const char* name)
{
    const ClassInfo* info = FindClassInfo(name);
    return entity && info && vk2::IsKindOf(entity->GetClassInfo(), info);
}

// A solid body is one that does not move in the simulation (the level's
// walls and floors) or a standing shield. Kinematic bodies (the battle
// pieces, moved by their animation) carry the dynamic flag and are struck
// like any other body: they take the damage.
bool IsSolid(PhysicsObject* object, BaseEntity* entity)
{
    return (object->GetFlags() & ObjectFlags::kDynamic) == 0 || IsClass(entity, "StaticShield");
}

// The player character, through the hooks its side sets; null without one.
BaseEntity* CurrentPlayerCharacter()
{
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    return hooks ? hooks->Entity() : nullptr;
}

void DrawBox(const Matrix44& m, const Vec3& mn, const Vec3& mx, uint32_t colour)
{
    rend::DebugBox box;
    box.min = mn;
    box.max = mx;
    rend::DebugDrawBox(box, m, colour);
}

}  // namespace

// Rounds up, so a 16 ms frame (1.33) takes 2 steps and a 50 ms frame (4.17) takes 5. The floor of
// 1 keeps the division by the step count in Update valid for a zero frame time.
int MeleeSubSteps(float frameTime)
{
    const int n = static_cast<int>(std::ceil(frameTime * kSubStepsPerSecond));
    return n < 1 ? 1 : n;
}

// Heavier bodies gain less speed: with an impulse of 100, mass 50 gives 2 and mass 5 would give 20
// but is held at 8. The negated test also sends a NaN mass to the fixed 8, before the division.
float MeleePushSpeed(float mass)
{
    if (!(mass > 0.0f))
        return 8.0f;
    return std::clamp(cvars::game_baseHitImpulse.GetFloat() / mass, 0.0f, 8.0f);
}

MeleeAttack::MeleeAttack()
{
    for (EntityHandle& h : hitList)
        h = kNoEntity;
}

void MeleeAttack::Start(float duration, const Matrix44& transform)
{
    timeLeft = duration;
    // Resetting the count is enough to empty the list, since readers stop at hitCount and old
    // handles beyond it are not looked at.
    hitCount = 0;
    hitsAtUpdateStart = 0;
    playerStruck = false;
    solidStruck = false;
    previousTransform = transform;
    sweepDirection = {};
    if (cvars::cl_debugMelee.GetInt())
        DrawBox(transform, boxMin, boxMax, 0xff008000u);
}

int MeleeAttack::Update(const Matrix44& transform, float frameTime, uint32_t damageType,
                        const char* impactType, float damageScale, BaseEntity* attacker)
{
    // Time is tested before it is reduced, so the update in which it runs out still sweeps in
    // full: with 0.01 left, a 0.016 frame strikes once more and the next one returns 0.
    if (timeLeft <= 0.0f)
        return 0;
    timeLeft -= frameTime;
    if (!attacker)
        attacker = owner;
    hitsAtUpdateStart = hitCount;
    const int steps = (flags & MeleeFlags::kSubStep) ? MeleeSubSteps(frameTime) : 1;
    // Both end poses are taken before the loop because StrikeTest overwrites previousTransform
    // with each pose it tests.
    const Quat q0 = previousTransform.GetQuat();
    const Quat q1 = transform.GetQuat();
    const Vec3 t0 = previousTransform.GetTranslation();
    const Vec3 t1 = transform.GetTranslation();
    const bool debug = cvars::cl_debugMelee.GetInt() != 0;
    for (int k = 1; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        Matrix44 m = Matrix44::FromQuat(Quat::Slerp(q0, q1, t));
        m.SetTranslation(t0 + (t1 - t0) * t);
        // The last step uses the caller's matrix itself, so the sweep ends exactly on the given
        // pose and not on one rebuilt from a quaternion.
        if (k == steps)
            m = transform;
        StrikeTest(m, damage * damageScale, damageType, impactType, attacker);
        if (debug) {
            // The hit colour is decided on the last step only, when the strikes of all sub-steps
            // are in hitCount.
            const uint32_t colour =
                k < steps ? 0xffaaaaaau : (hitCount > hitsAtUpdateStart ? 0xffff0000u : 0xff00ff00u);
            DrawBox(m, boxMin, boxMax, colour);
        }
    }
    return hitCount - hitsAtUpdateStart;
}

bool MeleeAttack::StrikeTest(const Matrix44& m, float damageAmount, uint32_t damageType,
                             const char* impactType, BaseEntity* attacker)
{
    const Vec3 delta = m.GetTranslation() - previousTransform.GetTranslation();
    // A pose within 0.01 of the last tested one on every axis is skipped without being stored, so
    // slow movement adds up over several calls until it passes the limit. Only translation counts
    // here, not rotation. The gate also keeps a near-zero delta away from GetNormalized.
    if ((std::fabs(delta.x) < kMinStep && std::fabs(delta.y) < kMinStep && std::fabs(delta.z) < kMinStep) ||
        hitCount >= kMaxHits)
        return false;
    sweepDirection = delta.GetNormalized();
    previousTransform = m;

    OrientedBox box;
    // The box corners are in the part's own space, so only the centre needs the full transform;
    // the size stays local and the orientation carries the rotation.
    box.centre = m.TransformPoint((boxMin + boxMax) * 0.5f);
    box.halfExtents = (boxMax - boxMin) * 0.5f;
    box.orientation = m.GetQuat();
    uint32_t mask = kMaskDynamic;
    uint32_t mode = 2;
    // Once a solid body was struck, the static groups are left out of the query for the rest of
    // the swing.
    if ((flags & MeleeFlags::kQueryStatic) && !solidStruck) {
        mask = kMaskWithStatic;
        mode = 3;
    }
    if (flags & MeleeFlags::kExtraGroups)
        mask |= kExtraGroupMask;
    OverlapResults results;
    PhysicsQueryBox(mask, mode, results, box);
    // The first strike of a swing makes a noise the monsters hear.
    bool noisePending = (flags & MeleeFlags::kNoise) && hitCount == 0;

    struct Strike {
        BaseEntity* entity;
        PhysicsObject* body;
        Vec3 point;
    };
    // Strikes are gathered here and the damage is dealt after the loop, so no TakeDamage call runs
    // while the query results are still being walked.
    Strike strikes[kMaxHits];
    int strikeCount = 0;
    BaseEntity* player = CurrentPlayerCharacter();
    const Matrix44 inverse = Matrix44::InvertRigid(m);
    for (int i = 0; i < results.count && hitCount < kMaxHits; ++i) {
        PhysicsObject* body = results.objects[i];
        BaseEntity* entity = EntityOf(body);
        if (!entity || entity == owner || entity == attacker)
            continue;
        if (!(flags & MeleeFlags::kHitFriends) && owner && BaseEntity::IsFriend(owner, entity))
            continue;
        // A shield counts as the player when the player is its parent; other shields are passed
        // over.
        const bool shield = IsClass(entity, "Shield");
        const bool isPlayer = player && (entity == player || (shield && entity->GetParent() == player));
        if (shield && !isPlayer)
            continue;
        // The player and the player's shield share one flag, so whichever comes first in the
        // results takes the strike and the other is ignored until the next Start.
        if (isPlayer) {
            if (playerStruck)
                continue;
            playerStruck = true;
        }
        const bool solid = IsSolid(body, entity);
        // One solid body is accepted per swing. It enters the hit list and gets an impact effect,
        // but neither damage nor a push.
        if (solid) {
            if (solidStruck)
                continue;
            solidStruck = true;
        }
        // An entity with several bodies shows up several times in the results; the handle check
        // lets only the first through.
        if (IsInHitList(entity->GetHandle()))
            continue;
        hitList[hitCount++] = entity->GetHandle();

        // The contact point is the body's position moved into the part's space, clamped to the box
        // and moved back. With the default box, a body at local (1, 0.1, 0) gives a contact at
        // local (0.2, 0.1, 0).
        Vec3 bodyPos;
        body->GetPosition(bodyPos);
        Vec3 local = inverse.TransformPoint(bodyPos);
        local = {std::clamp(local.x, boxMin.x, boxMax.x), std::clamp(local.y, boxMin.y, boxMax.y),
                 std::clamp(local.z, boxMin.z, boxMax.z)};
        const Vec3 contact = m.TransformPoint(local);
        if (!solid && strikeCount < kMaxHits)
            strikes[strikeCount++] = {entity, body, contact};

        if ((flags & MeleeFlags::kImpactEffect) || solid) {
            // The effect name comes from the caller first, then from the owner's "impact_type",
            // then falls back to "sword".
            const char* impact = impactType;
            if (!impact || !*impact) {
                impact = "sword";
                if (owner && owner->GetDef())
                    impact = owner->GetDef()->table.GetStringDefault("impact_type", "sword");
            }
            if (GameMaterial* material = GameMaterialManager::FromPhysics(body->GetMaterial()))
                material->PlayImpactEffect(contact, -sweepDirection, impact, entity, -1, 0);
        }
        if ((flags & MeleeFlags::kPush) && !solid)
            body->AddForceAtPos(sweepDirection * MeleePushSpeed(body->GetMass()), contact, 2);
        if (noisePending)
            if (StimulusList* stimuli = StimulusList::Get()) {
                // The noise is placed at the striker's centre, and at the contact only when there
                // is neither attacker nor owner. Without a stimulus list it stays pending for the
                // next body.
                BaseEntity* source = attacker ? attacker : owner;
                stimuli->Add(owner, source ? source->GetBoundsCenter() : contact, StimulusKind::kNoise, 20.0f, 0.3f,
                             StimulusKey::kMeleeHit, entity);
                noisePending = false;
            }
        if (cvars::cl_debugMelee.GetInt())
            rend::DebugDrawLineBuffered(contact, contact + sweepDirection, 0xff00ff00u);
    }
    // With zero damage the strikes still count as hits, with their effects, pushes and noise; only
    // TakeDamage is left out.
    if (damageAmount > 0.0f) {
        for (int i = 0; i < strikeCount; ++i) {
            DamageInfo info;
            info.InitWithDirection(sweepDirection, strikes[i].point, damageAmount, owner, attacker, damageType);
            info.body = strikes[i].body;
            strikes[i].entity->TakeDamage(info);
        }
    }
    return strikeCount > 0;
}

// Index 0 is the first hit of the last update: with 2 earlier hits and 1 new one, i = 0 reads
// hitList[2] and i = 1 returns null.
BaseEntity* MeleeAttack::GetNewHit(int i) const
{
    const int index = hitsAtUpdateStart + i;
    if (i < 0 || index < 0 || index >= hitCount || index >= kMaxHits)
        return nullptr;
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(hitList[index]) : nullptr;
}

bool MeleeAttack::WasHit(const BaseEntity* entity) const
{
    if (!entity)
        return false;
    // The player is answered from the flag, because a strike on the player's shield records the
    // shield's handle and not the player's.
    if (entity == CurrentPlayerCharacter())
        return playerStruck;
    return IsInHitList(entity->GetHandle());
}

bool MeleeAttack::IsInHitList(EntityHandle handle) const
{
    for (int i = 0; i < hitCount && i < kMaxHits; ++i)
        if (hitList[i] == handle)
            return true;
    return false;
}

// The order of the fields must match Load exactly. The owner pointer is not written, so it has to
// be set again by whoever holds the swing.
void MeleeAttack::Save(SaveGame& save) const
{
    save.WriteByte(flags);
    save.WriteFloat(timeLeft);
    save.WriteFloat(damage);
    save.WriteVec3(boxMin);
    save.WriteVec3(boxMax);
    save.WriteBool(playerStruck);
    save.WriteBool(solidStruck);
    save.WriteInt(hitsAtUpdateStart);
    save.WriteVec3(sweepDirection);
    save.WriteMatrix(previousTransform);
    save.WriteUInt(static_cast<uint32_t>(hitCount));
    for (int i = 0; i < hitCount; ++i)
        save.WriteUInt(static_cast<uint32_t>(hitList[i]));
}

void MeleeAttack::Load(SaveGame& save)
{
    save.ReadByte(flags);
    save.ReadFloat(timeLeft);
    save.ReadFloat(damage);
    save.ReadVec3(boxMin);
    save.ReadVec3(boxMax);
    save.ReadBool(playerStruck);
    save.ReadBool(solidStruck);
    save.ReadInt(hitsAtUpdateStart);
    save.ReadVec3(sweepDirection);
    save.ReadMatrix(previousTransform);
    // What follows is read only while the image holds it; the counts stay
    // within the list whatever the image says.
    uint32_t count = 0;
    if (!save.ReadUInt(count)) {
        hitCount = std::clamp(hitCount, 0, kMaxHits);
        hitsAtUpdateStart = std::clamp(hitsAtUpdateStart, 0, hitCount);
        return;
    }
    int kept = 0;
    // Handles beyond the list's size are still read, so that the next reader starts at the right
    // place: of 20 saved handles all 20 are consumed and 16 kept.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t handle = 0;
        if (!save.ReadUInt(handle))
            break;
        if (kept < kMaxHits)
            hitList[kept++] = static_cast<EntityHandle>(handle);
    }
    hitCount = kept;
    hitsAtUpdateStart = std::clamp(hitsAtUpdateStart, 0, hitCount);
}

}  // namespace vk2::ai
