// The player character's spawn and life cycle: precaching its def, Spawn
// and PostSpawn, the form change between the human and the mutant model,
// the typed spawning of weapons, shield and grenades, the placement on the
// ground when a level starts and the replacement by a fresh player.
#include <algorithm>
#include <cmath>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/traces.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

// PostSpawn renames every player to this, and ReplacePlayer spawns the new one under it.
constexpr const char* kPlayerName = "Player";
constexpr const char* kShieldDef = "PlayerShield";
// Bit 28 of the render pins (pin 15): the player and the monsters set it.
constexpr uint32_t kCharacterPinBit = 1u << 28;
// How far below its place DropToGround looks for the ground, and how high
// above the hit it stands.
constexpr float kDropDepth = 20.0f;
constexpr float kDropLift = 0.05f;

// Folds a missing def and an invalid table into one null. The pointer leads into the def itself,
// so it must not outlive it.
const ScriptDict* DefTable(const EntityDef* def) { return def && def->table.IsValid() ? &def->table : nullptr; }

// An empty value counts as missing, so callers test one pointer and then have a usable name.
const char* DefString(const EntityDef* def, const char* key) {
    const ScriptDict* table = DefTable(def);
    const char* value = nullptr;
    if (!table || !table->GetString(key, value) || !value || !*value) return nullptr;
    return value;
}

// Spawns from the def and keeps the entity only when it is of the class.
BaseEntity* SpawnTyped(const char* defName, const char* className) {
    EntityContainer* container = GetEntityContainer();
    if (!container || !defName || !*defName) return nullptr;
    BaseEntity* entity = container->SpawnEntityByDefName(defName, nullptr);
    if (!entity) return nullptr;
    // The class can be checked only on a live entity, so a mismatch has to be removed again. An
    // unregistered class name ends the same way, and callers see null for every failure.
    const ClassInfo* record = FindClassInfo(className);
    if (!record || !entity->IsKindOf(*record)) {
        VK2_ERROR("PlayerCharacter: def '%s' is no %s, its entity is removed", defName, className);
        entity->Remove();
        return nullptr;
    }
    return entity;
}

}  // namespace

// These wrappers tie each kind of equipment to the class name its def must produce. The name has
// to match the class registry, or every spawn of that kind is removed.
BaseEntity* PlayerCharacter::SpawnMeleeWeapon(const char* defName) { return SpawnTyped(defName, "MeleeWeaponBase"); }
BaseEntity* PlayerCharacter::SpawnRangedWeapon(const char* defName) { return SpawnTyped(defName, "WeaponBase"); }
BaseEntity* PlayerCharacter::SpawnShield(const char* defName) { return SpawnTyped(defName, "Shield"); }
BaseEntity* PlayerCharacter::SpawnHandGrenade(const char* defName) { return SpawnTyped(defName, "HandGrenade"); }
BaseEntity* PlayerCharacter::SpawnRollingGrenade(const char* defName) {
    return SpawnTyped(defName, "RollingGrenade");
}

// --- Precaching.

bool PlayerCharacter::PrecacheDef(const char* defName) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs && defName ? defs->Find(defName) : nullptr;
    // Only an unknown def fails. Missing model keys, fire defs or a missing model manager are
    // skipped and the result is still true.
    if (!def) return false;
    if (rend::ModelManager* models = rend::GetModelManager())
        for (const char* key : {"model", "mutantModel", "transitionModel"})
            if (const char* name = DefString(def, key)) models->Precache(name, false);
    for (const char* key : {"fire_once_def", "fire_auto_def"})
        if (const char* name = DefString(def, key)) BaseEntity::PrecacheDef(name);
    return true;
}

bool PlayerCharacter::Precache() { return PrecacheDef(GetEntityDefName()); }

// --- Spawn.

const char* PlayerCharacter::DefModel(const char* key) const { return DefString(GetDef(), key); }

void PlayerCharacter::SetModelKeepingTransform(const char* modelName) {
    // The transform is taken before the model is set and written back after, so the swap can't
    // move the character.
    const Matrix44 world = GetWorldTransform();
    SetModelByName(nullptr, modelName);
    SetTransform(world);
}

void PlayerCharacter::Spawn(const ScriptDict& defTable) {
    BaseCharacter::Spawn(defTable);

    float v = 0.0f;
    // GetFloat fills v only when the key exists, so a missing key leaves the member at the value
    // it already had. The same pattern serves the other settings.
    if (defTable.GetFloat("start_rotation_angle", v)) m_startRotationAngle = v;
    m_startRotationAngle = std::min(m_startRotationAngle, 70.0f);
    if (defTable.GetFloat("stop_rotation_angle", v)) m_stopRotationAngle = v;
    // The stop angle is held between 5 and 20: a def value of 3 becomes 5, and 45 becomes 20.
    if (m_stopRotationAngle < 5.0f) m_stopRotationAngle = 5.0f;
    if (m_stopRotationAngle > 20.0f) m_stopRotationAngle = 20.0f;
    if (defTable.GetFloat("aircontrol_speed", v)) m_airControlSpeed = v;
    if (defTable.GetFloat("safe_fall_height", v)) m_safeFallHeight = v;
    // The safe height is settled first because it is the lower limit of the fatal one. Safe 5 with
    // fatal 3 gives 5 for both.
    m_safeFallHeight = std::max(m_safeFallHeight, 0.0f);
    if (defTable.GetFloat("fatal_fall_height", v)) m_fatalFallHeight = v;
    m_fatalFallHeight = std::max(m_fatalFallHeight, m_safeFallHeight);

    if (defTable.GetFloat("fire_auto_energy", v)) m_fireAutoEnergy = v;
    if (defTable.GetFloat("fire_once_energy", v)) m_fireOnceEnergy = v;
    if (defTable.GetFloat("rage_damage_scale", v)) m_rageDamageScale = v;
    if (defTable.GetFloat("rage_gib_probability", v)) m_rageGibProbability = v;

    // The weapons' set-up from the def; the weapon entities join with the
    // weapon classes.
    m_useMeleeWeapon = defTable.GetBoolDefault("use_melee_weapon", true);

    const char* shieldBone = nullptr;
    int bone = 0;
    // A negative result from FindBone is raised to 0, so the shield binds to bone 0 when no bone
    // is named or found.
    if (defTable.GetString("shield_bone", shieldBone) && shieldBone && *shieldBone) bone = std::max(FindBone(shieldBone), 0);
    if (BaseEntity* shield = SpawnShield(kShieldDef)) {
        BindToBone(bone, shield, this);
        m_shield = shield->GetHandle();
    } else {
        VK2_ERROR("Can't spawn player shield");
        m_shield = kNoEntity;
    }
    // Posted whether or not the shield spawned, so listeners can meet kNoEntity in m_shield.
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgPlayerShield, 0, 0});

    SetFlag(EntityFlags::kDamageable, true);

    // Clearing first leaves idle as the one queued state.
    m_stateThread.ClearStates();
    m_stateThread.QueueState(PlayerState::kIdle);

    // A player that spawns in melee mode takes the mutant model at once. The change is marked as
    // finished, so UpdateModelChange does not play the transition.
    if (m_meleeMode) {
        m_isMutant = true;
        m_mutantChanging = false;
        m_mutantChangeTime = -1.0f;
        if (const char* mutant = DefModel("mutantModel")) SetModelKeepingTransform(mutant);
    }

    ReadRangedWeaponDef(defTable);
    ReadMeleeDef(defTable);

    if (EntityRenderInstance* instance = GetRenderInstance()) {
        instance->pinWord |= kCharacterPinBit;
        instance->pinMask |= kCharacterPinBit;
        instance->changed = true;
    }
}

bool PlayerCharacter::PostSpawn() {
    // A failed base step stops here, before the player takes the name or the carried state.
    if (!BaseCharacter::PostSpawn()) return false;
    if (EntityContainer* container = GetEntityContainer()) container->RenameEntity(GetHandle(), kPlayerName);
    ApplyCarryState();
    return true;
}

// --- Form change.

void PlayerCharacter::StartFormChange(bool toMutant) {
    // Turning back midway mirrors the progress, so the blend continues from where it stands. At
    // 0.3 towards the mutant t is 0.3; reversed, the time becomes 0.7 and t = 1 - 0.7 is 0.3
    // again.
    if (m_mutantChanging && m_isMutant != toMutant && m_mutantChangeTime >= 0.0f)
        m_mutantChangeTime = std::clamp(1.0f - m_mutantChangeTime, 0.0f, 1.0f);
    else if (!m_mutantChanging)
        m_mutantChangeTime = -1.0f;
    m_isMutant = toMutant;
    m_mutantChanging = true;
}

void PlayerCharacter::UpdateModelChange() {
    if (!m_mutantChanging) return;
    // The first call of a change swaps in the transition model, then goes on to set the blend for
    // time 0.
    if (m_mutantChangeTime < 0.0f) {
        if (const char* transition = DefModel("transitionModel")) ChangeModelKeepAnimation(transition);
        m_mutantChangeTime = 0.0f;
    }
    // The time is advanced at the end of a call, so the final model arrives on the call after it
    // reaches 1.
    if (m_mutantChangeTime >= 1.0f) {
        if (const char* form = DefModel(m_isMutant ? "mutantModel" : "model")) ChangeModelKeepAnimation(form);
        m_mutantChanging = false;
        m_modelBlendEnabled = false;
        return;
    }
    const float t = m_isMutant ? m_mutantChangeTime : 1.0f - m_mutantChangeTime;
    if (!m_modelBlendEnabled) {
        m_modelBlendEnabled = true;
        if (EntityRenderInstance* instance = GetRenderInstance()) instance->changed = true;
    }
    // Maps t from 0..1 to -1.5..1.0, crossing zero at t = 0.6.
    m_modelBlend = t * 2.5f - 1.5f;
    const float changeTime = cvars::game_mutantChangeTime.GetFloat();
    // With a change time of 2 seconds, a frame of 0.02 adds 0.01. A zero or negative setting
    // completes the change on the next call and avoids the division.
    m_mutantChangeTime += changeTime > 0.0f ? GameClock::delta / changeTime : 1.0f;
}

// --- Placement and replacement.

void PlayerCharacter::DropToGround(const Vec3& position, PlayerCharacter* player, const Vec3& direction) {
    if (!player || player->IsDead()) return;
    Vec3 at = position;
    TraceResult hit;
    // The trace leaves out the player, whose own body could otherwise be taken for the ground.
    TraceLineIgnoring(player, position, position - Vec3{0.0f, kDropDepth, 0.0f}, hit, 3,
                      static_cast<uint32_t>(player->m_clipMask));
    // With no ground in reach the player stays at the given position. A hit at height 10 puts him
    // at 10.05.
    if (hit.count > 0) at = hit.point + Vec3{0.0f, kDropLift, 0.0f};
    const Vec3 flat{direction.x, 0.0f, direction.z};
    // A direction pointing straight up or down has no flat part to face along, so the current
    // facing is kept.
    const Vec3 facing = flat.Length() > 1e-6f ? flat : player->GetDirection();
    player->SetPositionDirection(facing, at);
    player->TeleportPhysics();
}

bool PlayerCharacter::ReplacePlayer(const char* defName) {
    PlayerCharacter* old = s_player;
    // A set s_previousPlayer refuses a second replacement, including one started while the new
    // player spawns.
    if (!old || s_previousPlayer) return false;
    EntityContainer* container = GetEntityContainer();
    if (!container) return false;

    s_previousPlayer = old;
    // Cleared so that the check below can tell whether the spawn registered itself as the player.
    s_player = nullptr;
    BaseEntity* spawned = container->SpawnEntityByDefName(defName, kPlayerName);
    PlayerCharacter* fresh = s_player;
    // The def may yield nothing or an entity that is not the current player. Either way the spawn
    // is removed and both pointers are restored, leaving the old player in charge.
    if (!spawned || !fresh || spawned != fresh) {
        if (spawned) spawned->Remove();
        s_player = old;
        s_previousPlayer = nullptr;
        return false;
    }

    // The new player is placed before its physics is created, so the physics starts from the old
    // player's position.
    fresh->SetPositionDirection(old->GetDirection(), old->GetPos());
    fresh->CreatePhysics();
    old->ResetAbilities();

    fresh->godMode = old->godMode;
    fresh->energizer = old->energizer;
    fresh->undying = old->undying;
    fresh->SetFlag(EntityFlags::kNoTarget, old->HasFlag(EntityFlags::kNoTarget));

    // Health and energy carry over as fractions: 50 of 100 becomes 100 of 200. An old maximum of
    // zero would divide by zero, so the new player then keeps its spawn value.
    if (old->GetMaxHealth() > 0.0f)
        fresh->SetHealth(old->GetHealth() / old->GetMaxHealth() * fresh->GetMaxHealth());
    if (old->m_maxEnergy > 0.0f) fresh->m_energy = old->m_energy / old->m_maxEnergy * fresh->m_maxEnergy;

    // The weapon is spawned anew from the same def, not handed over, and only if the new player
    // uses melee weapons and has none yet.
    if (BaseEntity* weapon = old->MeleeWeapon(); weapon && fresh->m_useMeleeWeapon && !fresh->MeleeWeapon()) {
        if (BaseEntity* copy = SpawnMeleeWeapon(weapon->GetEntityDefName())) {
            fresh->m_meleeWeapon = copy->GetHandle();
            // The melee bone comes from the player's def, while the ranged one below comes from
            // the weapon's own def.
            const char* bone = DefString(fresh->GetDef(), "melee_weapon_lp");
            BindToBoneByName(copy, fresh, bone ? bone : "LP_right");
            if (!old->m_meleeMode) copy->SetDrawingDisabled(true);
        }
    }
    if (BaseEntity* weapon = old->RangedWeapon(); weapon && fresh->m_useRangedWeapon && !fresh->RangedWeapon()) {
        if (BaseEntity* copy = SpawnRangedWeapon(weapon->GetEntityDefName())) {
            fresh->m_rangedWeapon = copy->GetHandle();
            const char* bone = DefString(copy->GetDef(), "bind_bone");
            BindToBoneByName(copy, fresh, bone ? bone : "LP_left");
            // The two hiding tests are opposites, so just the copy that fits the old player's mode
            // is drawn.
            if (old->m_meleeMode) copy->SetDrawingDisabled(true);
        }
    }

    for (int i = 0; i < kPlayerAmmoTypes; ++i) fresh->m_ammo[i] = old->m_ammo[i];
    fresh->m_grenadeCount = old->m_grenadeCount;
    fresh->m_alreadyHadGrenades = old->m_alreadyHadGrenades;
    // Only indices 0 to 2 are taken over. With 0 on the new player and 2 on the old, the previous
    // index becomes 0 and the current 2.
    if (old->m_curWeaponIdx != fresh->m_curWeaponIdx && old->m_curWeaponIdx >= 0 && old->m_curWeaponIdx <= 2) {
        fresh->m_prevWeaponIdx = fresh->m_curWeaponIdx;
        fresh->m_curWeaponIdx = old->m_curWeaponIdx;
    }
    // The mask is copied before UpdateAbilities so that the update runs with the old player's
    // permissions.
    fresh->m_alowedAbilities = old->m_alowedAbilities;
    fresh->UpdateAbilities();

    GameClock::timeFactor = 1.0f;
    // Everything above reads from the old player, so he is removed last, and the message goes out
    // once the new one is complete.
    old->Remove();
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgPlayerReplaced, 0, 0});
    return true;
}

}  // namespace vk2::ai
