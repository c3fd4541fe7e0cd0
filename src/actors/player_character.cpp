// The player character's class: members and defaults, the descriptor,
// the current-player reference, the save image, the multi-body physics,
// the state selection and the abilities' bookkeeping.
#include "actors/player_character.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "actors/player_hooks.h"
#include "actors/player_state.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/console/cvar_table.h"
#include "entity/damage_info.h"
#include "entity/entity_defs.h"
#include "entity/physics_shared.h"
#include "render/model/render_model.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/slash_tail_draw.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai {

// Holds the player character's class data, its physics body and the rules for changing its state.
// The descriptor lists the saved members and ties state ids to their handlers; SaveRuntime and
// LoadRuntime carry the melee slots, ability levels and ammunition beside it. CreatePhysics makes
// one body and enters it both in m_physicsBodies and as m_physicsObject, and the physics overrides
// work on that record while m_multiBodyInUse holds, else they defer to the base class. State
// handlers answer with a stage result or with that of SwitchState, and ForceState breaks into a
// running state after undoing what that state had set.
ClassInfo* PlayerCharacter::s_record = nullptr;
// The player constructed last. The destructor clears this and the pointer below only where they
// still name the object being destroyed.
PlayerCharacter* PlayerCharacter::s_player = nullptr;
PlayerCharacter* PlayerCharacter::s_previousPlayer = nullptr;

namespace {

constexpr uint32_t kSaved = DescFlags::kSaved;
// The weapon indices: 0 melee, 1 and 2 ranged.
constexpr int32_t kMaxWeaponIndex = 2;
// The collision group of the player's capsule (the characters' group).
constexpr int kPlayerBodyGroup = 7;
constexpr int32_t kMsgRageMode = 50014;

float PlayerRelaxTimeout() { return cvars::game_playerRelaxTimeout.GetFloat(); }

// Puts the STATE_ key on an entry that DescState builds from the handler's name, id and method.
ClassDescEntry State(const char* key, const char* member, int id, int (PlayerCharacter::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

}  // namespace

// P(m_energy, PROP_FLOAT) gives the name "m_energy", its offset and the saved flag. Nothing checks
// the PROP_ type against the member's own type, so whoever changes one must change the other.
#define P(member, type) DescProperty(#member, offsetof(PlayerCharacter, member), type, kSaved, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& PlayerCharacter::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        P(godMode, PROP_BOOL),
        P(energizer, PROP_BOOL),
        P(undying, PROP_BOOL),
        P(rageMode, PROP_BOOL),
        P(m_useMeleeWeapon, PROP_BOOL),
        P(m_meleeWeapon, PROP_HANDLE),
        P(m_newMeleeWeapon, PROP_HANDLE),
        P(m_meleeDamageScale, PROP_FLOAT),
        P(m_meleeAnimRestTime, PROP_FLOAT),
        P(m_meleeStartExceedTime, PROP_FLOAT),
        P(m_meleeStopExceedTime, PROP_FLOAT),
        P(m_meleeNeedToStart, PROP_BOOL),
        P(m_meleeNeedToStop, PROP_BOOL),
        P(m_rotDir, PROP_INT),
        P(m_castedAwayDir, PROP_VECTOR),
        P(m_castedAwayAddDisp, PROP_VECTOR),
        P(m_jumpStage, PROP_INT),
        P(m_moveJump, PROP_BOOL),
        P(m_moveJumpYaw, PROP_FLOAT),
        P(m_fallTime, PROP_FLOAT),
        P(m_slideTime, PROP_FLOAT),
        P(m_fallStartHeight, PROP_FLOAT),
        P(m_jumpSpeed, PROP_VECTOR),
        P(m_safeFallHeight, PROP_FLOAT),
        P(m_fatalFallHeight, PROP_FLOAT),
        P(m_isHitting, PROP_BOOL),
        P(m_meleeHitKick, PROP_BOOL),
        P(m_isFiring, PROP_BOOL),
        P(m_isBlockActive, PROP_BOOL),
        P(m_isHarvesting, PROP_BOOL),
        P(m_isPickingUpMelee, PROP_BOOL),
        P(m_isPickingUpRanged, PROP_BOOL),
        P(m_isCastedAway, PROP_BOOL),
        P(m_fatalityMode, PROP_BOOL),
        P(m_meleeMode, PROP_BOOL),
        P(m_wantJump, PROP_BOOL),
        P(m_wantFire, PROP_BOOL),
        P(m_wantReload, PROP_BOOL),
        P(m_wantThrowGrenade, PROP_BOOL),
        P(m_wantBlocking, PROP_BOOL),
        P(m_wantAim, PROP_BOOL),
        P(m_wantHarvest, PROP_BOOL),
        P(m_breakCombo, PROP_BOOL),
        P(m_aimingEntity, PROP_HANDLE),
        P(m_aimingPoint, PROP_VECTOR),
        P(m_aimingToFriendly, PROP_BOOL),
        P(m_hitInCombo, PROP_INT),
        P(m_lastTimeOfFirstAttack, PROP_FLOAT),
        P(m_kickTimeout, PROP_FLOAT),
        P(m_desiredAimYaw, PROP_FLOAT),
        P(m_currentAimYaw, PROP_FLOAT),
        P(m_currentAimPitch, PROP_FLOAT),
        P(m_currentMoveRoll, PROP_FLOAT),
        P(m_desiredMoveRoll, PROP_FLOAT),
        P(m_cameraDeltaYaw, PROP_FLOAT),
        P(m_alowedAbilities, PROP_INT),
        P(m_maxEnergy, PROP_FLOAT),
        P(m_energy, PROP_FLOAT),
        P(m_airControlSpeed, PROP_FLOAT),
        P(m_startRotationAngle, PROP_FLOAT),
        P(m_stopRotationAngle, PROP_FLOAT),
        P(m_stateTimer, PROP_FLOAT),
        P(m_relaxTimer, PROP_FLOAT),
        P(m_lastMeleeHitFleshTime, PROP_FLOAT),
        P(m_reloadDelay, PROP_FLOAT),
        P(m_fireOnceDelay, PROP_FLOAT),
        P(m_grenadeCount, PROP_INT),
        P(m_maxGrenadeCount, PROP_INT),
        P(m_alreadyHadGrenades, PROP_BOOL),
        P(m_rollGrenade, PROP_BOOL),
        P(m_rollGrenadeEnergy, PROP_FLOAT),
        P(m_useRangedWeapon, PROP_BOOL),
        P(m_weaponBlockedByWall, PROP_BOOL),
        P(m_weaponLowerTimer, PROP_FLOAT),
        P(m_fireJoint, PROP_INT),
        P(m_timeFromLastShot, PROP_FLOAT),
        P(m_timeBetweenShots, PROP_FLOAT),
        P(m_shotDispersion, PROP_FLOAT),
        P(m_rangedWeapon, PROP_HANDLE),
        P(m_newRangedWeapon, PROP_HANDLE),
        P(m_turret, PROP_HANDLE),
        P(m_shield, PROP_HANDLE),
        P(m_weaponEnergy, PROP_FLOAT),
        P(m_weaponMaxEnergy, PROP_FLOAT),
        P(m_weaponEnergyRegenerateRate, PROP_FLOAT),
        P(m_fireAutoEnergy, PROP_FLOAT),
        P(m_fireOnceEnergy, PROP_FLOAT),
        P(m_weaponTransparencyVal, PROP_FLOAT),
        P(m_rangeDamageScale, PROP_FLOAT),
        P(m_grenade, PROP_HANDLE),
        P(m_curWeaponIdx, PROP_INT),
        P(m_prevWeaponIdx, PROP_INT),
        P(m_weaponIdxBeforeRage, PROP_INT),
        P(m_addDisplacement, PROP_VECTOR),
        P(m_cameraDir, PROP_VECTOR),
        P(m_harvestCorpse, PROP_HANDLE),
        P(m_harvestCocoon, PROP_HANDLE),
        P(m_harvestTime, PROP_FLOAT),
        P(m_harvestPuzzleComplete, PROP_BOOL),
        P(m_fatalityTarget, PROP_HANDLE),
        P(m_isMutant, PROP_BOOL),
        P(m_mutantChanging, PROP_BOOL),
        P(m_mutantChangeTime, PROP_FLOAT),
        DescProperty("m_stateThread", offsetof(PlayerCharacter, m_stateThread), PROP_SERIALIZED, kSaved, nullptr,
                     &EntityStateThreadSerializer::Instance()),
        P(m_using, PROP_BOOL),
        P(m_usingEntity, PROP_HANDLE),
        P(m_turretUsingDelay, PROP_FLOAT),
        P(m_wouldBeUsedEntity, PROP_HANDLE),
        P(m_healthAbsorbInRage, PROP_FLOAT),
        P(m_healthRegenerateRate, PROP_FLOAT),
        P(m_rageEnergyToActivate, PROP_FLOAT),
        P(m_rageEnergyCost, PROP_FLOAT),
        P(m_alienViewEnergyToActivate, PROP_FLOAT),
        P(m_alienViewEnergyCost, PROP_FLOAT),
        P(m_shieldEnergyToActivate, PROP_FLOAT),
        P(m_shieldEnergyCost, PROP_FLOAT),
        P(m_swarmIsolateEnergy, PROP_FLOAT),
        P(m_timeToIsolateFromSwarm, PROP_FLOAT),
        P(m_healthRegenerateTimer, PROP_FLOAT),
        P(m_rageDamageScale, PROP_FLOAT),
        P(m_rageObtainedDamageScale, PROP_FLOAT),
        P(m_harvestSoulScale, PROP_FLOAT),
        P(m_harvestGeneProb, PROP_FLOAT),
        P(m_rageGibProbability, PROP_FLOAT),
        P(m_harvestSoulLeft, PROP_FLOAT),
        P(m_harvestHealthLeft, PROP_FLOAT),
        P(m_paralyzeTime, PROP_FLOAT),
        P(m_poisoningTimer, PROP_FLOAT),
        P(m_poisoningRate, PROP_FLOAT),
        P(m_poisoningFullTimer, PROP_FLOAT),
        P(m_normalSlomoScale, PROP_FLOAT),
        P(m_slomoDeadlyStrikeTimeout, PROP_FLOAT),
        P(m_alienView, PROP_BOOL),
        P(m_lastPainSoundTime, PROP_FLOAT),
        P(m_lastPainTime, PROP_FLOAT),
        DescProperty("m_headTargets", offsetof(PlayerCharacter, m_headTargets), PROP_SERIALIZED, kSaved, nullptr,
                     &FacingTargets::Serializer()),
        P(m_doSwarmIsolate, PROP_BOOL),
        P(m_explosionRing, PROP_BOOL),
        P(m_explosionRingStarted, PROP_FLOAT),
        State("STATE_IDLE", "StateIdle", PlayerState::kIdle, &PlayerCharacter::StateIdle),
        State("STATE_RELAX", "StateRelax", PlayerState::kRelax, &PlayerCharacter::StateRelax),
        State("STATE_MOVE", "StateMove", PlayerState::kMove, &PlayerCharacter::StateMove),
        State("STATE_JUMP", "StateJump", PlayerState::kJump, &PlayerCharacter::StateJump),
        State("STATE_FALL", "StateFall", PlayerState::kFall, &PlayerCharacter::StateFall),
        State("STATE_RANGE_ATTACK", "StateFire", PlayerState::kRangeAttack, &PlayerCharacter::StateFire),
        State("STATE_MELEE_ATTACK", "StateHit", PlayerState::kMeleeAttack, &PlayerCharacter::StateHit),
        State("STATE_MELEE_ATTACK2", "StateFatality", PlayerState::kMeleeAttack2, &PlayerCharacter::StateFatality),
        State("STATE_THROW", "StateThrow", PlayerState::kThrow, &PlayerCharacter::StateThrow),
        State("STATE_ROLL_GRENADE", "StateRoll", PlayerState::kRollGrenade, &PlayerCharacter::StateRoll),
        State("STATE_BLOCK", "StateBlock", PlayerState::kBlock, &PlayerCharacter::StateBlock),
        State("STATE_HARVEST", "StateHarvest", PlayerState::kHarvest, &PlayerCharacter::StateHarvest),
        State("STATE_CASTED_AWAY", "StateCastedAway", PlayerState::kCastedAway, &PlayerCharacter::StateCastedAway),
        State("STATE_THREAT", "StateThreat", PlayerState::kThreat, &PlayerCharacter::StateThreat),
        State("STATE_ALIEN_VIEW", "StateInfravision", PlayerState::kAlienView, &PlayerCharacter::StateInfravision),
        State("STATE_DO_SWARM_ISOLATE", "StateSwarmIsolate", PlayerState::kDoSwarmIsolate,
              &PlayerCharacter::StateSwarmIsolate),
        State("STATE_PICKING_UP_WEAPON", "StatePickingUpWeapon", PlayerState::kPickingUpWeapon,
              &PlayerCharacter::StatePickingUpWeapon),
        State("STATE_RELOAD", "StateReload", PlayerState::kReload, &PlayerCharacter::StateReload),
        DescAction("ActionEnableDrawing", "EnableDrawing",
                   static_cast<ActionHandler>(&PlayerCharacter::ActionEnableDrawing)),
    };
    // Stops the build when an entry is added or removed without the header's counts; the 1 is the
    // drawing action at the end.
    static_assert(sizeof(entries) / sizeof(entries[0]) == kPlayerPropertyCount + kPlayerStateCount + 1);
    // Points into the entries above, which is why they are static as well. Both are built on the
    // first call.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "PlayerCharacter",
                                &BaseCharacter::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

// --- Construction.

PlayerMeleeSlot::PlayerMeleeSlot() : slashTail(std::make_unique<SlashTail>()) {
    // The low three flag bits on, the sub-step bit off.
    attack.flags = static_cast<uint8_t>((attack.flags | 0x07u) & ~0x10u);
}

PlayerCharacter::PlayerCharacter() : m_meleeAnimRestTime(std::numeric_limits<float>::max()) {
    // Before the class is registered there is no record to set, and the object keeps the class
    // info of its base.
    if (s_record) SetClassInfo(s_record);
    m_hullType = 0;
    m_clipMask = 5443;
    m_moveInput.SetKeys(1, 2, 3, 4);
    // The attack keeps a pointer back to the player; LoadRuntime sets it again around each
    // attack's load.
    for (PlayerMeleeSlot& slot : m_meleeSlots) slot.attack.owner = this;
    // The newest player becomes the current one on construction, before it is spawned.
    s_player = this;
}

PlayerCharacter::~PlayerCharacter() {
    // If a second player was made meanwhile, s_player names that one and must survive the end of
    // the first.
    if (s_player == this) s_player = nullptr;
    if (s_previousPlayer == this) s_previousPlayer = nullptr;
    m_stateThread.Release();
    for (PlayerMeleeSlot& slot : m_meleeSlots) slot.slashTail.reset();
}

PlayerCharacter* PlayerCharacter::Cast(BaseEntity* entity) {
    // Null for a null entity, for one of another class, and for any entity while the class is
    // unregistered. The static_cast rests on the IsKindOf test.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<PlayerCharacter*>(entity) : nullptr;
}

bool IsCurrentPlayer(const BaseEntity* entity) {
    // The first test keeps a null entity from counting as the player when there is no current
    // player, since null would equal null.
    return PlayerCharacter::s_player && entity == PlayerCharacter::s_player;
}

BaseEntity* PlayerCharacter::Resolve(EntityHandle handle) const {
    // Entities are kept as handles and looked up at each use, so callers must expect null: from
    // kNoEntity, without a container, or when the lookup finds nothing.
    EntityContainer* container = GetEntityContainer();
    return container && handle != kNoEntity ? container->GetEntity(handle) : nullptr;
}
BaseEntity* PlayerCharacter::MeleeWeapon() const { return Resolve(m_meleeWeapon); }
BaseEntity* PlayerCharacter::NewMeleeWeapon() const { return Resolve(m_newMeleeWeapon); }
BaseEntity* PlayerCharacter::RangedWeapon() const { return Resolve(m_rangedWeapon); }
BaseEntity* PlayerCharacter::NewRangedWeapon() const { return Resolve(m_newRangedWeapon); }

// --- Save image.

void PlayerCharacter::SaveRuntime(SaveGame& save) {
    // The image has no tags or names: LoadRuntime must read the same fields in the same order, the
    // base class first. A field added here needs its read at the same place there.
    BaseCharacter::SaveRuntime(save);
    for (PlayerMeleeSlot& slot : m_meleeSlots) {
        slot.attack.Save(save);
        slot.slashTail->Save(save);
        save.WriteInt(slot.joint);
        save.WriteBool(slot.kick);
        save.WriteBool(slot.needToStart);
        save.WriteBool(slot.needToStop);
        save.WriteVec3(slot.tailOffset);
        save.WriteFloat(slot.startTime);
        save.WriteFloat(slot.stopTime);
    }
    // The second levels are written before the first. The loader keeps that order; swapping it on
    // one side only would exchange the two tables.
    for (int32_t v : m_abilityLevels2) save.WriteInt(v);
    for (int32_t v : m_abilityLevels1) save.WriteInt(v);
    for (int32_t v : m_ammo) save.WriteInt(v);
    for (int32_t v : m_maxAmmo) save.WriteInt(v);
}

void PlayerCharacter::LoadRuntime(SaveGame& save) {
    BaseCharacter::LoadRuntime(save);
    // Each field only while its bytes remain; the rest keeps its value.
    for (PlayerMeleeSlot& slot : m_meleeSlots) {
        // An image that ends early leaves the remaining slots as they are. The test is made again
        // before the slash tail is loaded.
        if (save.Remaining() == 0) break;
        slot.attack.owner = this;
        slot.attack.Load(save);
        // Set once more after the load, so the attack points at this player whatever the load did
        // to the pointer.
        slot.attack.owner = this;
        if (save.Remaining() == 0) break;
        slot.slashTail->Load(save);
        // Read into a copy, so a failed read keeps the old joint. A saved -7 becomes -1, a saved 3
        // stays 3.
        int32_t joint = slot.joint;
        // A bone past the model's reads as bone 0 wherever it is used; a
        // negative one other than -1 (empty) is no bone at all.
        if (save.ReadInt(joint)) slot.joint = joint < -1 ? -1 : joint;
        save.ReadBool(slot.kick);
        save.ReadBool(slot.needToStart);
        save.ReadBool(slot.needToStop);
        save.ReadVec3(slot.tailOffset);
        save.ReadFloat(slot.startTime);
        save.ReadFloat(slot.stopTime);
    }
    // Ability levels outside 0..5 come back clamped.
    for (int32_t* levels : {m_abilityLevels2, m_abilityLevels1})
        for (int i = 0; i < kPlayerAbilityCount; ++i) {
            // The copy keeps the present level when the image has run out; only a value really
            // read is clamped and stored.
            int32_t v = levels[i];
            if (save.ReadInt(v)) levels[i] = std::clamp(v, 0, kMaxAbilityLevel);
        }
    for (int32_t& v : m_ammo) save.ReadInt(v);
    for (int32_t& v : m_maxAmmo) save.ReadInt(v);

    // Saved indices out of range are refused: the defaults stand.
    if (m_curWeaponIdx < 0 || m_curWeaponIdx > kMaxWeaponIndex) m_curWeaponIdx = 0;
    if (m_prevWeaponIdx < 0 || m_prevWeaponIdx > kMaxWeaponIndex) m_prevWeaponIdx = 0;
    if (m_weaponIdxBeforeRage < 0 || m_weaponIdxBeforeRage > kMaxWeaponIndex) m_weaponIdxBeforeRage = 0;
    // These three are saved through the descriptor's entries, not by SaveRuntime, and only their
    // ranges are checked here. A combo count of 6, for example, starts again at 0.
    if (m_jumpStage < 0 || m_jumpStage > 4) m_jumpStage = 0;
    if (m_rotDir < 0 || m_rotDir > 2) m_rotDir = 0;
    if (m_hitInCombo < 0 || m_hitInCombo > 5) m_hitInCombo = 0;
    // Negative counts become 0. The loop runs after the reading, so it also covers values that the
    // image did not supply.
    for (int32_t& v : m_ammo) v = std::max(v, 0);

    // A loaded player resumes no transient request.
    if (m_wantAim) m_wantAim = false;
    m_wantFire = false;
    m_wantBlocking = false;
    m_usingEntity = kNoEntity;
    m_using = false;
}

// --- Physics: one kinematic body of the hull on bone 0, from the feet up.
// The world's capsule factory makes only static capsules, which cannot
// follow the player: the body is a dynamic upright cylinder of the hull's
// radius and height made kinematic, which the player moves each frame.

namespace {
constexpr float kPlayerBodyHeight = 1.8f;
// The entity's origin is at the feet while the body is placed by its centre, so the 1.8 high
// cylinder is lifted by 0.9.
Matrix44 BodyOffset() { return Matrix44::FromTranslation({0.0f, 0.5f * kPlayerBodyHeight, 0.0f}); }
}  // namespace

bool PlayerCharacter::CreatePhysics() {
    // Any earlier body goes first, so a repeated call does not leave one behind in the world.
    DestroyPhysics();
    const float radius = GetHullRadius();
    const Matrix44 offset = BodyOffset();
    // A player without a def passes no shared physics parameters.
    const PhysicsShared* params = GetDef() ? &GetDef()->physics : nullptr;
    PhysicsObject* body = CreateCylinderBody(&offset, params, radius, 0.5f * kPlayerBodyHeight, GetWorldTransform(),
                                             false, kPlayerBodyGroup, 1);
    // The record is already empty at this point, as DestroyPhysics cleared it, so a failure leaves
    // the player without a body but in a consistent state.
    if (!body) {
        VK2_ERROR("PlayerCharacter '%s': the physics body could not be made", GetName());
        return false;
    }
    body->SetKinematic(true);
    // Leads from the body back to this entity; DestroyPhysics clears it on the bodies it removes
    // itself.
    body->m_owner = this;
    m_physicsBodyCount = 1;
    // The same body stands in the record and in m_physicsObject. DestroyPhysics relies on this to
    // tell the main body from the others, so the two must be set together.
    m_physicsBodies[0] = PlayerBody{body, {0, 0}};
    m_physicsBodyBones[0] = 0;
    m_multiBodyInUse = true;
    m_physicsObject = body;
    return true;
}

void PlayerCharacter::DestroyPhysics() {
    if (m_multiBodyInUse) {
        // The main body goes through the entity's own release (its touches
        // and contacts end with it); the record's other bodies here.
        for (int i = 0; i < m_physicsBodyCount && i < kPlayerMaxBodies; ++i) {
            PhysicsObject* body = m_physicsBodies[i].object;
            // The main body is left out here, as it would otherwise be removed twice: once from
            // the record and once by the entity's release.
            if (body && body != m_physicsObject) {
                body->m_owner = nullptr;
                // The world may already be gone, in which case there is nothing to remove the body
                // from.
                if (PhysicsWorld::HasWorld()) PhysicsWorld::RemoveObject(body);
            }
            m_physicsBodies[i] = PlayerBody{};
        }
        // The record is emptied before the entity's release runs, so nothing that asks for the
        // bodies during it meets an old pointer.
        m_physicsBodyCount = 0;
        m_multiBodyInUse = false;
        BaseEntity::DestroyPhysics();
    }
    BaseCharacter::DestroyPhysics();
}

int PlayerCharacter::GetPhysicsObjects(PhysicsObject** objects, int capacity) {
    // Without the record the entity has one body at most, and none is reported when there is no
    // room for it.
    if (!m_multiBodyInUse) {
        if (!m_physicsObject || capacity < 1 || !objects) return 0;
        objects[0] = m_physicsObject;
        return 1;
    }
    // Limited by the bodies held, the caller's room and the size of the record. With one body and
    // a capacity of 4 the answer is 1; a negative capacity ends as 0 below.
    const int n = std::min({m_physicsBodyCount, capacity, kPlayerMaxBodies});
    for (int i = 0; i < n; ++i) objects[i] = m_physicsBodies[i].object;
    return std::max(n, 0);
}

int PlayerCharacter::GetBoneForBody(PhysicsObject* object) {
    // Hit boxes are searched first: the box's index leads to the bone in the model. Without a
    // model, or with an index outside its boxes, the answer is bone 0.
    for (uint32_t i = 0; i < GetHitBoxCount(); ++i)
        if (GetHitBox(i).body == object) {
            const rend::RenderModel* model = GetModel();
            const int index = GetHitBox(i).index;
            return model && index >= 0 && index < model->hitBoxCount ? model->hitBoxes[index].bone : 0;
        }
    // Without the record an unmatched body counts as bone 0; with it, a body found nowhere gives
    // -1, which callers must not use as a bone index.
    if (!m_multiBodyInUse) return 0;
    for (int i = 0; i < m_physicsBodyCount && i < kPlayerMaxBodies; ++i)
        if (m_physicsBodies[i].object == object) return m_physicsBodyBones[i];
    return -1;
}

void PlayerCharacter::UpdateFromPhysics() {
    if (!m_multiBodyInUse) return BaseCharacter::UpdateFromPhysics();
    // The capsule follows the entity (kinematic): nothing comes back from it.
}

void PlayerCharacter::TeleportPhysics() {
    if (!m_multiBodyInUse) return BaseCharacter::TeleportPhysics();
    // Each body goes to the transform of its own bone, which is bone 0 for the one that
    // CreatePhysics makes. Empty places in the record are passed over.
    for (int i = 0; i < m_physicsBodyCount && i < kPlayerMaxBodies; ++i)
        if (PhysicsObject* body = m_physicsBodies[i].object) body->Teleport(GetBoneTransform(m_physicsBodyBones[i]));
}

void PlayerCharacter::MovePhysicsKinematic() {
    if (!m_multiBodyInUse) return BaseCharacter::MovePhysicsKinematic();
    for (int i = 0; i < m_physicsBodyCount && i < kPlayerMaxBodies; ++i)
        if (PhysicsObject* body = m_physicsBodies[i].object)
            body->MoveKinematic(GetBoneTransform(m_physicsBodyBones[i]));
}

void PlayerCharacter::SavePhysicsState(SaveGame& save) {
    // One byte 1 when the record is in use, else a byte 0 followed by one for the controller.
    // LoadPhysicsState depends on this difference in length.
    save.WriteByte(m_multiBodyInUse ? 1 : 0);
    if (!m_multiBodyInUse) save.WriteByte(m_controller ? 1 : 0);
}

void PlayerCharacter::LoadPhysicsState(SaveGame& save) {
    uint8_t inUse = 0;
    // With no byte to read the physics stays as it is.
    if (!save.ReadByte(inUse)) return;
    // Without the record a second byte (the controller's) follows: it is
    // consumed so that what comes after it reads from its own place.
    if (inUse != 1) {
        uint8_t controller = 0;
        save.ReadByte(controller);
        return;
    }
    // The bodies come from CreatePhysics after the load; a record in use is
    // made the body list again when its bodies exist.
    if (m_physicsBodyCount > 0 && m_physicsBodies[0].object) {
        m_multiBodyInUse = true;
        m_physicsObject = m_physicsBodies[0].object;
    }
}

void PlayerCharacter::SetElevator(BaseEntity* entity, const Vec3& normal, int materialId) {
    m_groundNormal = normal;
    m_groundMaterial = materialId;
    BaseCharacter::SetElevator(entity, normal, materialId);
}

// --- Drawing.

void PlayerCharacter::PrepareRender() {
    BaseCharacter::PrepareRender();
    std::vector<SlashTailVertex> vertices;
    for (PlayerMeleeSlot& slot : m_meleeSlots) {
        // Kicks leave no trail, so a slot marked as one is skipped even though it has a tail
        // object.
        if (slot.kick || !slot.slashTail) continue;
        slot.slashTail->BuildVertices(GameClock::gameTime, vertices);
        // One buffer serves all the slots, so each tail is drawn before the next is built. A tail
        // without vertices is not handed on.
        if (!vertices.empty()) DrawSlashTail(*slot.slashTail, vertices.data(), static_cast<int>(vertices.size()));
    }
}

void PlayerCharacter::HideOtherFormWeapon() {
    // The weapon of the form not in use is hidden: the ranged one in melee mode, the melee one
    // otherwise. An empty slot needs nothing.
    BaseEntity* other = m_meleeMode ? RangedWeapon() : MeleeWeapon();
    if (other) other->SetDrawingDisabled(true);
}

void PlayerCharacter::ActionEnableDrawing(const ActionArgs& args) {
    BaseEntity::ActionEnableDrawing(args);
    // Must come after the base handler, so that a general change of drawing does not leave the
    // other form's weapon visible.
    HideOtherFormWeapon();
}

// --- State selection and forcing.

int PlayerCharacter::CurrentStateId() const {
    const auto* head = m_stateThread.QueueHead();
    // An empty queue reads as 0, which ForceState takes to mean that no state is running.
    return head ? head->stateId : 0;
}

// Switches the state from outside its handler. False means that nothing was changed: no state
// runs, or the present one may not be interrupted by the one asked for.
bool PlayerCharacter::ForceState(int stateId) {
    using namespace PlayerState;
    const int current = CurrentStateId();
    if (current == 0) return false;
    // Threat and alien view are stances, not actions, and replace only the quiet states. In the
    // middle of a reload, for example, a request for Threat is refused while one for Block is
    // granted.
    if (stateId == kThreat || stateId == kAlienView) {
        if (current != kIdle && current != kRelax && current != kThreat && current != kAlienView) return false;
    } else {
        switch (current) {
            // A finisher, a throw through the air, a fall and a harvest cannot be broken off by
            // any request.
            case kMeleeAttack2:
            case kCastedAway:
            case kFall:
            case kHarvest:
                return false;
            case kMeleeAttack:
                // A handler that is cut off does not reach its own ending, so the flags it would
                // have cleared are cleared in these cases. A stale m_isHitting would, among other
                // things, make CmdBlock refuse.
                m_isHitting = false;
                break;
            case kThrow:
            case kRollGrenade:
                // The grenade not yet thrown goes with the throw, and its handle and the request
                // are cleared so that neither refers to it later.
                if (BaseEntity* grenade = Resolve(m_grenade)) grenade->Remove();
                m_grenade = kNoEntity;
                m_wantThrowGrenade = false;
                break;
            case kJump:
                // Hands the jump back to ordinary falling: gravity returns and the vertical speed
                // carries on from the jump's own, so a player rising at 3 goes on rising at 3
                // until gravity slows him.
                m_gravityEnabled = true;
                m_verticalSpeed = m_jumpSpeed.y;
                m_elevMemory = Vec3{};
                m_jumpStage = 0;
                break;
            case kBlock:
                m_wantBlocking = false;
                m_isBlockActive = false;
                break;
            case kPickingUpWeapon:
                m_isPickingUpMelee = false;
                m_isPickingUpRanged = false;
                break;
            default:
                break;
        }
    }
    // Comes after the cleanup, which depends on the state being left.
    m_stateThread.SwitchState(stateId);
    return true;
}

void PlayerCharacter::ResetRelaxTimer() { m_relaxTimer = PlayerRelaxTimeout(); }

// The combat states, for now, hand back to Idle; the locomotion states are
// in player_locomotion.cpp.
namespace {
// The result of SwitchState is also the handler's answer to the state thread, so handlers return
// it directly.
int BackToIdle(EntityStateThread& thread) { return thread.SwitchState(PlayerState::kIdle); }
}  // namespace

int PlayerCharacter::StateFire(int&) { return BackToIdle(m_stateThread); }
int PlayerCharacter::StateHit(int&) {
    // Cleared on the way out, as CmdBlock refuses to block while it holds.
    m_isHitting = false;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateFatality(int&) { return BackToIdle(m_stateThread); }
int PlayerCharacter::StateThrow(int&) {
    // The request is used up here, so that one press does not ask for a second throw.
    m_wantThrowGrenade = false;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateRoll(int&) {
    m_wantThrowGrenade = false;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateBlock(int&) {
    // Lasts as long as the request does: CmdBlock(false), starting alien view or losing the
    // ability clears it, and the next pass goes back to Idle.
    if (m_wantBlocking) return StageResult::kWait;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateHarvest(int&) {
    m_wantHarvest = false;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateInfravision(int&) { return BackToIdle(m_stateThread); }
int PlayerCharacter::StateSwarmIsolate(int&) { return BackToIdle(m_stateThread); }
int PlayerCharacter::StatePickingUpWeapon(int&) {
    // Both kinds of pick-up end together, as one state serves melee and ranged weapons.
    m_isPickingUpMelee = m_isPickingUpRanged = false;
    return BackToIdle(m_stateThread);
}
int PlayerCharacter::StateReload(int&) {
    m_wantReload = false;
    return BackToIdle(m_stateThread);
}

// --- Abilities.

void PlayerCharacter::SetAbilityLevels(int ability, int level1, int level2, bool forced) {
    if (ability < 0 || ability >= kPlayerAbilityCount) return;
    // Levels are held within 0 and kMaxAbilityLevel, so -2 is stored as 0; an ability that is not
    // allowed is stored as 0 in both tables.
    if (IsAbilityAllowed(ability)) {
        level1 = std::clamp(level1, 0, kMaxAbilityLevel);
        level2 = std::clamp(level2, 0, kMaxAbilityLevel);
    } else {
        level1 = level2 = 0;
    }
    const bool changed = m_abilityLevels2[ability] != level2 || m_abilityLevels1[ability] != level1;
    m_abilityLevels2[ability] = level2;
    m_abilityLevels1[ability] = level1;
    (void)changed;
    (void)forced;
}

void PlayerCharacter::UpdateAbilities() {
    // The last argument of the puzzle call chooses which of the two levels is asked for, 1 or 2,
    // matching the order of the parameters.
    for (int i = 0; i < kPlayerAbilityCount; ++i)
        SetAbilityLevels(i, CallPuzzleGetNumActiveGenes(i, 1), CallPuzzleGetNumActiveGenes(i, 2), true);
}

void PlayerCharacter::OnLeaveRageMode() {
    rageMode = false;
    CallPostEffect("StopRageMode");
    // The 0 reports that rage is over; without a bus the mode still ends and time still returns to
    // normal.
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgRageMode, 0, 0});
    GameClock::timeFactor = 1.0f;
}

void PlayerCharacter::ResetAbilities() {
    // Goes through OnLeaveRageMode, so the effect, the message and the time factor are dealt with
    // as in any other end of rage.
    if (rageMode) OnLeaveRageMode();
    if (m_alienView) {
        // The flag falls before the effect and the event, so what reacts to them finds the view
        // already off.
        m_alienView = false;
        CallPostEffect("EndAlienView");
        EnvPlayerState::FireOnDeactivateAlienView(this);
    }
    // Time is restored only if swarm isolation was really running.
    if (m_doSwarmIsolate) {
        m_doSwarmIsolate = false;
        GameClock::timeFactor = 1.0f;
    }
    m_explosionRing = false;
    m_explosionRingStarted = -1.0f;
}

}  // namespace vk2::ai
