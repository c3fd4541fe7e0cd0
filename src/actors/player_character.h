#pragma once
// The player character of the action game: a character with a melee
// (mutant) and a ranged (human) form, its weapon, shield and grenade
// references, energy and abilities, and an 18-state state machine. This
// file holds the class, its members with their defaults, the descriptor,
// the melee slots, the current-player reference, the save image, spawn,
// the form change, the placement on the ground and the replacement by a
// fresh player (player_character.cpp, player_spawn.cpp), the per-frame
// update (player_think.cpp), and the state choice with the locomotion
// states (player_locomotion.cpp).
#include <cstdint>
#include <memory>

#include "actors/base_character.h"
#include "core/math/vec3.h"
#include "entity/melee_attack.h"
#include "entity/move_input.h"
#include "entity/perception_memory.h"
#include "entity/slash_tail.h"
#include "entity/state_thread.h"

namespace vk2::rend {
struct FrameCommand;
}  // namespace vk2::rend

namespace vk2::ai {

// Shared state ids of the player's states.
namespace PlayerState {
constexpr int kIdle = 1;
constexpr int kRelax = 3;
constexpr int kMeleeAttack = 23;
constexpr int kMeleeAttack2 = 24;
constexpr int kRangeAttack = 25;
constexpr int kThreat = 33;
constexpr int kCastedAway = 34;
constexpr int kThrow = 36;
constexpr int kFall = 77;
constexpr int kMove = 79;
constexpr int kJump = 80;
constexpr int kBlock = 81;
constexpr int kHarvest = 82;
constexpr int kPickingUpWeapon = 83;
constexpr int kAlienView = 84;
constexpr int kDoSwarmIsolate = 85;
constexpr int kReload = 86;
constexpr int kRollGrenade = 87;
}  // namespace PlayerState

// Bus messages the player posts.
constexpr int32_t kMsgPlayerShield = 50009;
constexpr int32_t kMsgPlayerReplaced = 50025;

constexpr int kPlayerAbilityCount = 7;
constexpr int kMaxAbilityLevel = 5;
constexpr int kPlayerAmmoTypes = 3;
constexpr int kPlayerMeleeSlots = 4;
constexpr int kPlayerMaxBodies = 32;
constexpr int kPlayerPropertyCount = 139;
constexpr int kPlayerStateCount = 18;
// A crouching player walks at this part of its pace and its steps carry as
// far.
constexpr float kCrouchPace = 0.5f;

struct PlayerMeleeSlot {
    PlayerMeleeSlot();
    MeleeAttack attack;
    std::unique_ptr<SlashTail> slashTail;
    int32_t joint = -1;  // -1: the slot is empty
    Vec3 tailOffset{0.0f, -0.5f, 0.0f};
    float startTime = 0.0f;
    float stopTime = 0.0f;
    bool kick = false;
    bool needToStart = false;
    bool needToStop = false;
};

// One body of the multi-body record.
struct PlayerBody {
    PhysicsObject* object = nullptr;
    uint32_t words[2] = {0, 0};
};

class PlayerCharacter : public BaseCharacter {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    // The current player, and the outgoing one during ReplacePlayer.
    static PlayerCharacter* s_player;
    static PlayerCharacter* s_previousPlayer;

    PlayerCharacter();
    ~PlayerCharacter() override;

    static PlayerCharacter* Cast(BaseEntity* entity);

    // --- Overridden operations.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    int GetPhysicsObjects(PhysicsObject** objects, int capacity) override;
    int GetBoneForBody(PhysicsObject* object) override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void MovePhysicsKinematic() override;
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    int GetCharacterType() override { return 2; }
    // The character's debug drawing, then its state queue (state and stage
    // a line) under it.
    void DrawDebug() override;
    void SetElevator(BaseEntity* entity, const Vec3& normal, int materialId) override;

    // --- Spawn and life cycle.
    // Loads the models and precaches the fire defs of a player def; false
    // when there is no such def.
    static bool PrecacheDef(const char* defName);
    // Places the player on the ground below the position (within 20 units),
    // looking along the direction; nothing for a dead player.
    static void DropToGround(const Vec3& position, PlayerCharacter* player, const Vec3& direction);
    // Replaces the current player by one spawned from the def, carrying its
    // state over; false (the old player staying) when refused.
    static bool ReplacePlayer(const char* defName);
    // Starts the change to the melee (mutant) or the ranged (human) form.
    void StartFormChange(bool toMutant);
    void UpdateModelChange();
    // Typed spawning: null (and the spawned entity removed) for another class.
    static BaseEntity* SpawnMeleeWeapon(const char* defName);
    static BaseEntity* SpawnRangedWeapon(const char* defName);
    static BaseEntity* SpawnShield(const char* defName);
    static BaseEntity* SpawnHandGrenade(const char* defName);
    static BaseEntity* SpawnRollingGrenade(const char* defName);

    // --- The weapon references, resolved at each use (null when gone).
    BaseEntity* MeleeWeapon() const;
    BaseEntity* NewMeleeWeapon() const;
    BaseEntity* RangedWeapon() const;
    BaseEntity* NewRangedWeapon() const;
    BaseEntity* Resolve(EntityHandle handle) const;

    // --- Abilities (their effects join with the combat states).
    // Stores the two levels of an ability, each clamped to 0..5; a
    // disallowed ability gets 0 and 0.
    void SetAbilityLevels(int ability, int level1, int level2, bool forced);
    // Re-reads every ability's levels from the gene puzzle.
    void UpdateAbilities();
    // Ends rage mode, alien view, swarm isolation and the ear ringing.
    void ResetAbilities();
    void OnLeaveRageMode();
    bool IsAbilityAllowed(int ability) const {
        return ability >= 0 && ability < kPlayerAbilityCount && (m_alowedAbilities & (1 << ability)) != 0;
    }

    // --- The per-frame update (player_think.cpp).
    // Multiplies the global frame time by the player's slow-motion factor;
    // returns the unscaled time, which Think puts back at its end.
    float UpdateTimeScale();
    void UpdateUseTarget();
    void UpdateUsing();
    void UpdatePoseParameters(float frameTime);
    void UpdateHeadLook();
    void ApplyAirControl();
    // Turns toward the direction by the wrapped yaw difference times
    // min(frame time x char_cameraSmothInert, 1).
    void RotateTowards(const Vec3& direction);
    // The point of the camera's view ray nearest the player, at or ahead of
    // the eye.
    Vec3 GetCameraAimPoint();
    // The camera's horizontal view direction and yaw change, the aim yaw
    // the view wants and the turn on the spot it asks for.
    void UpdateCameraInput(const Vec3& eye, const Vec3& viewDirection);
    bool IsRunningActivity() const;
    // mover_debug: the sweep of hull wg_hullType 5 units along the camera's
    // view.
    void DrawMoveSweep();

    // --- State machine.
    // Switches to a state from outside the state machine (see the rules in
    // player_character.cpp); false when the current state keeps running.
    bool ForceState(int stateId);
    // The state the requests and flags ask for, first match of eleven.
    int SelectState();
    // The weapon at rest: no aim or fire request and its lower timer run
    // out, or aiming at a friend, or blocked by a wall.
    bool IsWeaponLowered() const;
    bool HasFireEnergy() const;
    // Damage by the height fallen since m_fallStartHeight (every landing
    // rumbles the pad); true when damage was dealt.
    bool ApplyFallDamage();
    // The weapon's variant of an activity, when it has one.
    int TranslateActivity(int activity);
    bool HasSequenceFor(int activity) const;
    // The id of the first queued state, 0 when none.
    int CurrentStateId() const;
    void ResetRelaxTimer();
    bool IsJumping() const { return m_jumpStage != 0 && m_jumpStage != 4; }
    bool IsDead() const { return HasFlag(EntityFlags::kDead); }

    // --- Input set from outside (the console commands, the pad).
    void SetMoveKey(int axis, int key, bool pressed) { m_moveInput.SetKey(axis, key, pressed); }
    void SetMoveStick(float x, float y) { m_moveInput.SetAnalog(x, y); }
    void RequestJump() { m_wantJump = true; }
    // The person's commands beyond walking, jumping and the attacks
    // (player_input.cpp): crouching held (a slower, quieter walk), a hand
    // grenade thrown or a rolling grenade rolled, the entity in reach used
    // (or the turret left), the next or the previous weapon taken up.
    void SetCrouch(bool on) { m_wantCrouch = on; }
    bool IsCrouching() const { return m_wantCrouch && !IsDead(); }
    void CommandGrenade(bool roll);
    void CommandUse();
    void CommandSwitchWeapon(int step);
    // The nearest usable entity within reach of the player's feet.
    EntityHandle FindUseTarget();

    // --- Stage handlers of the 18 states.
    int StateIdle(int& stage);
    int StateRelax(int& stage);
    int StateMove(int& stage);
    int StateJump(int& stage);
    int StateFall(int& stage);
    int StateFire(int& stage);
    int StateHit(int& stage);
    int StateFatality(int& stage);
    int StateThrow(int& stage);
    int StateRoll(int& stage);
    int StateBlock(int& stage);
    int StateHarvest(int& stage);
    int StateCastedAway(int& stage);
    int StateThreat(int& stage);
    int StateInfravision(int& stage);
    int StateSwarmIsolate(int& stage);
    int StatePickingUpWeapon(int& stage);
    int StateReload(int& stage);

    // --- Actions.
    void ActionEnableDrawing(const ActionArgs& args);

    // --- Weapon handling, script interface, crosshair (player_weapons.cpp, player_script.cpp, crosshair.cpp)
    // The def keys of the ranged weapon and the energy shots, and of the
    // melee weapon and the four melee slots (Spawn reads both).
    void ReadRangedWeaponDef(const ScriptDict& def);
    void ReadMeleeDef(const ScriptDict& def);
    // Mode switching (the form change follows the mode).
    void EnableRangedMode();
    void EnableMeleeMode();
    // 0 melee, 1 and 2 ranged; false (nothing changed) when refused.
    bool SelectWeapon(int index, bool playSound);
    void ShowMeleeWeapon();
    void ShowRangedWeapon();
    void SetWeaponsHidden(bool hide);
    // Inventory: false when nothing was added.
    bool AddAmmo(int type, int count);
    bool AddGrenades(int count);
    void GiveSword();
    void GiveAKM();
    void GiveShotgun();
    void EquipRangedWeapon(BaseEntity* weapon);
    void EquipMeleeWeapon(BaseEntity* weapon);
    void FinishPickUp();
    void ApplyCarryState();
    // Fire and reload requests.
    void SetWantFire(bool on);
    bool CanRefill() const;
    bool IsClipEmpty() const;
    void StartReload();
    // The clip refilled at once from the reserve.
    void QuickReload();
    bool CanPlayReloadActivity() const;
    void StopFire();
    void ResetLowerTimer();
    void FireOnce();
    bool IsAiming() const;
    void StopAiming();
    // Shield and turret.
    void ActivateShield();
    void DeactivateShield();
    // False when refused (firing, hitting, already on a turret, no turret).
    bool EnterTurret(BaseEntity* turret);
    // False while the using delay runs.
    bool LeaveTurret();
    void ClearTurretUse();
    BaseEntity* GetTurret() const;
    // The per-frame steps: aim trace, melee swing windows, fire, fade-in.
    void UpdateAim();
    void UpdateMelee(float frameTime);
    void StopMelee();
    void UpdateFire(float frameTime);
    void UpdateWeaponFade(float frameTime);
    void FireProjectile(bool single);
    int GetThrowBone() const;
    void ThrowGrenade();
    // The aim trace's length: 1.1 x the weapon's range, at least 100; 300
    // without a ranged weapon.
    float AimTraceLength() const;
    // The attack commands of the battle bindings: melee blows or kicks in
    // melee mode, a fire request or a reload in ranged mode.
    void CommandAttack();
    void CommandAttack2();
    // A touched pick-up is taken.
    void PickUpItem(BaseEntity* item) override;
    // The script methods of the class record (player_script.cpp).
    static const ScriptMethod* ScriptMethods();
    // The aim's steadiness factor (larger is steadier).
    float GetAccuracy() const;
    void PlayWeaponChangeSound();
    // The HUD crosshair of the current player (crosshair.cpp).
    void DrawCrosshair();
    void DrawTurretCrosshairs();
    // The crosshair's smoothed accuracy, kept for the whole run (tests reset it).
    static float s_crosshairAccuracy;
    static bool s_crosshairAccuracySet;

    // --- Combat, abilities, harvest and fatality, damage (player_combat.cpp, player_abilities.cpp, player_harvest.cpp, player_damage.cpp)
    // Frame commands of the player's animations (grenade release, hit
    // windows, footsteps, the harvest and fatality commands).
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    void TakeDamage(const DamageInfo& info) override;
    void OnPain(const DamageInfo& info) override;
    void Killed(const DamageInfo& info) override;
    // The player as attacker: the flesh hit time, and in rage mode health
    // from sword and club hits and the kill slow motion.
    void OnHitOther(BaseEntity* victim, const DamageInfo& info, float& amount) override;
    // While rising or falling the body bumped into takes the jump's speed
    // as physics damage that knocks it away.
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    // Whether the bump of that velocity hurts the entity (rising or falling).
    bool BumpHurts() const { return m_jumpStage == 2 || m_jumpStage == 3; }

    // Combat states' helpers.
    // Automatic fire: a ranged weapon entity in automatic mode, or without
    // one no aim request.
    bool IsAutomaticFire() const;
    // The standing fire activity (automatic: the cycle or the turn on the
    // spot) and the moving one, translated.
    int StandFireActivity();
    int MoveFireActivity();
    void PlayAlliesAttackFailedSound();
    // The melee attack's start asks the aimed-at monster: false (the attack
    // refused) for a friend; a fatality candidate becomes m_fatalityTarget.
    bool ConsultMeleeTarget();
    // Plays the sound the player def names under key; nothing without one.
    void PlayDefSoundKey(const char* key);

    // Abilities and energy.
    void SetAbilityAllowed(int ability, bool allowed);
    // True with energizer (nothing taken) or when the energy covers the
    // amount (taken).
    bool SpendEnergy(float amount);
    // Health + amount within 0..maximum; true when it grew.
    bool Heal(float amount, bool playSound);
    void CmdBlock(bool on);
    void CmdAlienView(bool on);
    void OnEnterRageMode();
    void SetAlienView(bool on);
    void SetSwarmIsolate(bool on);
    void StopSwarmIsolate();
    void UpdateRageMode();
    void UpdateAlienView();
    void UpdateRegeneration();
    void ResetRegenerateTimer();
    void PlayAbilityFailedSound();

    // Harvest and fatality.
    bool StartHarvest();
    void UpdateHarvestApproach();
    void UpdateHarvest();
    void EndHarvest();
    void OnHarvestPuzzleComplete(int ignored, bool completed);
    void OnHarvestHealthUnit(int ignored, int count);
    void OnHarvestEnergyUnit(int ignored, int count);
    void OnHarvestGeneUnit(int ignored, int count);
    void StartFatality();
    // time < 0: the rest of the animation.
    void OnFatalityHarvest(float time);
    void OnFatalityRagdoll();
    void UpdateSoulTransfer();
    void EndFatality();
    bool CanStartFatality(BaseEntity* monster);
    bool RollFatality(BaseEntity* monster);
    // The def's "harvest_effect" at the harvested corpse, cocoon or the
    // named bone (ai_start_pull).
    void PlayHarvestEffect(const char* boneName);

    // Damage, pain and death.
    void CastAway(const DamageInfo& info);
    void CheckExplosionRing(const DamageInfo& info);
    void UpdateExplosionRing();
    void FreezeDeathPose();

    // --- Run-time members outside the descriptor.
    PlayerMeleeSlot m_meleeSlots[kPlayerMeleeSlots];
    MoveInput m_moveInput;
    int32_t m_abilityLevels2[kPlayerAbilityCount] = {};
    int32_t m_abilityLevels1[kPlayerAbilityCount] = {};
    int32_t m_ammo[kPlayerAmmoTypes] = {};
    int32_t m_maxAmmo[kPlayerAmmoTypes] = {100, 100, 100};
    Vec3 m_groundNormal;
    int32_t m_groundMaterial = 0;
    int32_t m_physicsBodyCount = 0;
    PlayerBody m_physicsBodies[kPlayerMaxBodies];
    int32_t m_physicsBodyBones[kPlayerMaxBodies] = {};
    // The multi-body record is the entity's physics body list.
    bool m_multiBodyInUse = false;
    // The model instance's blend parameter of the form change (its enabled
    // flag and value).
    bool m_modelBlendEnabled = false;
    float m_modelBlend = 0.0f;
    // The camera's yaw of the last frame (degrees), none before the first.
    float m_lastCameraYaw = 0.0f;
    bool m_hasCameraYaw = false;
    // Crouching is held (not saved: a loaded game starts standing).
    bool m_wantCrouch = false;

    // --- The descriptor's properties (saved, in this order).
    bool godMode = false;
    bool energizer = false;
    bool undying = false;
    bool rageMode = false;
    bool m_useMeleeWeapon = false;
    EntityHandle m_meleeWeapon = kNoEntity;
    EntityHandle m_newMeleeWeapon = kNoEntity;
    float m_meleeDamageScale = 1.0f;
    float m_meleeAnimRestTime;
    float m_meleeStartExceedTime = 0.0f;
    float m_meleeStopExceedTime = 0.0f;
    bool m_meleeNeedToStart = false;
    bool m_meleeNeedToStop = false;
    int32_t m_rotDir = 0;
    Vec3 m_castedAwayDir;
    Vec3 m_castedAwayAddDisp;
    int32_t m_jumpStage = 0;
    bool m_moveJump = false;
    float m_moveJumpYaw = 0.0f;
    float m_fallTime = 0.3f;
    float m_slideTime = 0.0f;
    float m_fallStartHeight = 0.0f;
    Vec3 m_jumpSpeed;
    float m_safeFallHeight = 2.0f;
    float m_fatalFallHeight = 10.0f;
    bool m_isHitting = false;
    bool m_meleeHitKick = false;
    bool m_isFiring = false;
    bool m_isBlockActive = false;
    bool m_isHarvesting = false;
    bool m_isPickingUpMelee = false;
    bool m_isPickingUpRanged = false;
    bool m_isCastedAway = false;
    bool m_fatalityMode = false;
    bool m_meleeMode = true;
    bool m_wantJump = false;
    bool m_wantFire = false;
    bool m_wantReload = false;
    bool m_wantThrowGrenade = false;
    bool m_wantBlocking = false;
    bool m_wantAim = false;
    bool m_wantHarvest = false;
    bool m_breakCombo = false;
    EntityHandle m_aimingEntity = kNoEntity;
    Vec3 m_aimingPoint;
    bool m_aimingToFriendly = false;
    int32_t m_hitInCombo = 0;
    float m_lastTimeOfFirstAttack = 0.0f;
    float m_kickTimeout = 0.0f;
    float m_desiredAimYaw = 0.0f;
    float m_currentAimYaw = 0.0f;
    float m_currentAimPitch = 0.0f;
    float m_currentMoveRoll = 0.0f;
    float m_desiredMoveRoll = 0.0f;
    float m_cameraDeltaYaw = 0.0f;
    int32_t m_alowedAbilities = 0;
    float m_maxEnergy = 0.0f;
    float m_energy = 0.0f;
    float m_airControlSpeed = 1.5f;
    float m_startRotationAngle = 70.0f;
    float m_stopRotationAngle = 5.0f;
    float m_stateTimer = -1.0f;
    float m_relaxTimer = 5.0f;
    float m_lastMeleeHitFleshTime = 0.0f;
    float m_reloadDelay = 0.0f;
    float m_fireOnceDelay = 0.0f;
    int32_t m_grenadeCount = 0;
    int32_t m_maxGrenadeCount = 10;
    bool m_alreadyHadGrenades = false;
    bool m_rollGrenade = false;
    float m_rollGrenadeEnergy = 50.0f;
    bool m_useRangedWeapon = true;
    bool m_weaponBlockedByWall = false;
    float m_weaponLowerTimer = 0.0f;
    int32_t m_fireJoint = -1;
    float m_timeFromLastShot = 0.0f;
    float m_timeBetweenShots = 0.5f;
    float m_shotDispersion = 0.0f;
    EntityHandle m_rangedWeapon = kNoEntity;
    EntityHandle m_newRangedWeapon = kNoEntity;
    EntityHandle m_turret = kNoEntity;
    EntityHandle m_shield = kNoEntity;
    float m_weaponEnergy = 0.0f;
    float m_weaponMaxEnergy = 0.0f;
    float m_weaponEnergyRegenerateRate = 50.0f;
    float m_fireAutoEnergy = 20.0f;
    float m_fireOnceEnergy = 80.0f;
    float m_weaponTransparencyVal = 1.0f;
    float m_rangeDamageScale = 1.0f;
    EntityHandle m_grenade = kNoEntity;
    int32_t m_curWeaponIdx = 0;
    int32_t m_prevWeaponIdx = 0;
    int32_t m_weaponIdxBeforeRage = 0;
    Vec3 m_addDisplacement;
    Vec3 m_cameraDir{0.0f, 0.0f, -1.0f};
    EntityHandle m_harvestCorpse = kNoEntity;
    EntityHandle m_harvestCocoon = kNoEntity;
    float m_harvestTime = 0.0f;
    bool m_harvestPuzzleComplete = false;
    EntityHandle m_fatalityTarget = kNoEntity;
    bool m_isMutant = false;
    bool m_mutantChanging = false;
    float m_mutantChangeTime = 0.0f;
    EntityStateThread m_stateThread{this};
    bool m_using = false;
    EntityHandle m_usingEntity = kNoEntity;
    float m_turretUsingDelay = 0.0f;
    EntityHandle m_wouldBeUsedEntity = kNoEntity;
    float m_healthAbsorbInRage = 0.2f;
    float m_healthRegenerateRate = 0.0f;
    float m_rageEnergyToActivate = 10.0f;
    float m_rageEnergyCost = 50.0f;
    float m_alienViewEnergyToActivate = 5.0f;
    float m_alienViewEnergyCost = 20.0f;
    float m_shieldEnergyToActivate = 5.0f;
    float m_shieldEnergyCost = 0.1f;
    float m_swarmIsolateEnergy = 100.0f;
    float m_timeToIsolateFromSwarm = 10.0f;
    float m_healthRegenerateTimer = 0.0f;
    float m_rageDamageScale = 4.0f;
    float m_rageObtainedDamageScale = 0.0f;
    float m_harvestSoulScale = 1.0f;
    float m_harvestGeneProb = 0.1f;
    float m_rageGibProbability = 1.0f;
    float m_harvestSoulLeft = 0.0f;
    float m_harvestHealthLeft = 0.0f;
    float m_paralyzeTime = 0.0f;
    float m_poisoningTimer = 0.0f;
    float m_poisoningRate = 0.0f;
    float m_poisoningFullTimer = 0.0f;
    float m_normalSlomoScale = 1.0f;
    float m_slomoDeadlyStrikeTimeout = -1.0f;
    bool m_alienView = false;
    float m_lastPainSoundTime = 0.0f;
    float m_lastPainTime = 0.0f;
    // The head-look targets.
    FacingTargets m_headTargets;
    bool m_doSwarmIsolate = false;
    bool m_explosionRing = false;
    float m_explosionRingStarted = -1.0f;

private:
    // The activity choice of the locomotion states (player_locomotion.cpp).
    int IdleActivity();
    int RunActivity();
    int JumpActivity();
    int FallActivity(bool loop);
    int LandingActivity(bool hurt);
    int TurnActivity(bool left);
    // The camera's view turned by m_moveJumpYaw, and the turns toward it.
    Vec3 JumpDirection() const;
    void TurnInAir();
    void TurnWhileLanding();
    // m_addDisplacement grows by the frame's part of m_jumpSpeed's horizontal.
    void CarryJumpSpeed();
    // A jump request in the air, honoured after enough sliding.
    bool WantsAirJump() const;

    // The name of the def's model under key, null when the def names none.
    const char* DefModel(const char* key) const;
    void SetModelKeepingTransform(const char* modelName);
    // Hides or shows the weapon of the other form.
    void HideOtherFormWeapon();
    // The throw and roll states: the spawned grenade (null: the request is
    // dropped and the player goes idle) held on the throwing bone while
    // `activity` plays with the weapons hidden; then let go of.
    int HoldGrenade(BaseEntity* grenade, const char* activity);
    int LetGoOfGrenade();
    // Rage, harvest and fatality: the weapon index is kept to come back to
    // (m_weaponIdxBeforeRage) and the melee form taken up when it can be.
    void TakeUpMeleeForm();
};

// True only when the current player is set and is the entity.
bool IsCurrentPlayer(const BaseEntity* entity);

}  // namespace vk2::ai
