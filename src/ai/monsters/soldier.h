#pragma once
// The soldier: a human rifleman who carries a ranged weapon entity, fights at
// range with aimed bursts, takes cover, evades, throws hand grenades, strikes
// with the weapon butt, talks to its squad and plants its feet. The class,
// its descriptor and overrides are in soldier.cpp; aiming, firing and the
// fire states in soldier_fire.cpp; the combat choice and the movement states
// in soldier_tactics.cpp; grenades in soldier_grenades.cpp; speech in
// soldier_speech.cpp.
#include <cstdint>

#include "ai/base_monster.h"
#include "ai/monsters/leg_ik.h"
#include "core/math/vec3.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

class WeaponBase;

// The soldier's own state ids (the shared ones are in MonsterState).
namespace SoldierState {
constexpr int kIdle = 1;
constexpr int kCombat = 16;
constexpr int kApproaching = 17;
constexpr int kMeleeAttack = 23;
constexpr int kRangeAttack = 25;
constexpr int kRoam = 30;
constexpr int kEvade = 31;
constexpr int kThrow = 36;
constexpr int kPatrol = 40;
constexpr int kEstablishLineOfFire = 41;
constexpr int kPressAttack = 42;
constexpr int kTakeCoverFromDamage = 43;
constexpr int kTakeCoverFromBestSound = 44;
constexpr int kTakeCover = 45;
constexpr int kTakeCoverShooting = 46;
constexpr int kRetreat = 47;
constexpr int kWaitInCover = 48;
constexpr int kReturnToIdle = 51;
constexpr int kHideAndReload = 52;
constexpr int kForceGrenade = 53;
constexpr int kStandFire = 54;
constexpr int kReload = 86;
}  // namespace SoldierState
constexpr int kSoldierStateCount = 21;

// Squad attack slots of the soldiers: two firing slots, the grenade slot.
constexpr int kSoldierFireSlotFirst = 0;
constexpr int kSoldierFireSlotLast = 1;
constexpr int kSoldierGrenadeSlot = 4;

// The soldier's character type.
constexpr int kSoldierCharacterType = 8;

class Soldier : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Soldier();
    ~Soldier() override;

    // The entity as a soldier, or null.
    static Soldier* Cast(BaseEntity* entity);

    // --- Overridden operations (soldier.cpp unless noted).
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    // The base think, then foot placement while the game runs.
    void Think() override;
    // After the base binding: the home point; hold_position clears do_patrol.
    bool PostSpawn() override;
    void SetModel(rend::RenderModel* model, int skin) override;
    void TakeDamage(const DamageInfo& info) override;
    int OnEntityKilled(BaseEntity* victim, const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return kSoldierCharacterType; }
    // A sword or club hit from behind does four times the damage.
    int ScaleDamageByHitBox(DamageInfo& info) override;
    void OnSquadMemberDied() override;
    int GetFatalityActivity() override;
    void OnFatalityStart(BaseEntity* player) override;
    void OnFatalityEnd(BaseEntity* player) override;
    // The accuracy of the weapon's n-th shot (soldier_fire.cpp).
    float GetShotAccuracy(int shots) override;
    // The base update, the weapon and the melee sweep, speech, the aim.
    void Update() override;
    void SpawnAdditionalEntities() override;
    // Hides or shows the weapon with the soldier; hiding stops its fire.
    void OnInactiveChanged(bool inactive) override;
    void OnEnemyChanged(BaseEntity* enemy) override;
    void PlayPain() override;
    // The weapon is dropped first, then the base reaction and the death
    // sentence.
    void OnKilled(const DamageInfo& info) override;
    // An accepted change also ends the swing, the fire and the evade.
    bool SetState(int stateId, bool force) override;
    int SelectCombatState() override;  // soldier_tactics.cpp
    BaseEntity* ChooseEnemy(BaseEntity* best, BaseEntity* candidate) override;
    // InAttackReach, the blocked flags and CanRangeAttack (soldier_fire.cpp).
    void UpdateAttackFlags() override;
    int GetHearingMask() override { return m_holdPosition ? 1 : 5; }
    int GetStimulusPriority(const Stimulus& stimulus) override;
    int TranslateActivity(int activity) override;
    float GetRotationSpeed() override { return 180.0f; }

    // --- Weapon, aim and fire (soldier_fire.cpp).
    WeaponBase* GetWeapon() const;
    void UpdateAim();
    void StartFiring();
    void StopFiring();
    // Fire while CanRangeAttack holds, with the goal's activity to match.
    void RunningFire();
    void TurnToEnemy();
    // Turns the whole body toward the enemy at the rotation speed: the
    // animated body has no upper-body aim of its own, so this brings the
    // barrel onto the target.
    void KeepFacingEnemy();
    bool IsClipEmpty() const;
    bool IsAmmoLow() const;
    void RefillClip();
    void DropWeapon(const DamageInfo& info);
    // The speed a dropped weapon is thrown with for the killing damage.
    float WeaponThrowImpulse(const DamageInfo& info) const;

    // --- Combat choice and movement (soldier_tactics.cpp).
    int SelectHoldPositionCombatState();
    int SelectMobileCombatState();
    bool TakeCoverFromEnemy(bool acceptSpot);
    bool TakeCoverFromOwnPosition();
    bool MoveToFirePosition();
    bool StartRetreat();
    bool IsGoalHiddenFromEnemy();
    // Replaces the enemy's facing target by its last known position.
    void FaceEnemy(float weight);
    // The grenade rule of both choices: the enemy seen under 4 s ago, the
    // check with the remembered position and the grenade slot.
    bool TryGrenadeFromMemory();

    // --- Grenades (soldier_grenades.cpp).
    bool CheckGrenadeThrow(bool useMemory);
    bool PlanGrenadeToss(const Vec3& target);
    bool PlanDirectToss(const Vec3& eye, const Vec3& target);
    bool PlanHighToss(const Vec3& eye, const Vec3& target);
    bool IsTossPathClear(const Vec3& apex, const Vec3& eye, const Vec3& target);
    void ReleaseGrenade();
    void ActionForceGrenade(const ActionArgs& args);
    BaseEntity* GetForceGrenadeTarget() const;

    // --- Speech (soldier_speech.cpp). Each answers whether it was said.
    // The name "%s%d" of the base with the voice number.
    void FormatSentenceName(const char* base, char* out, int size) const;
    // Hands the sentence to the voice output (no gate, no timing).
    void PlaySentence(const char* base);
    // The gate every sentence passes: no cinematic, the kind's time reached
    // (the death sentence skips the kind).
    bool SentenceAllowed(int kind) const;
    bool SayCombat();
    bool SayLostEnemy();
    bool SayEnemyKilled();
    bool SayNewEnemy(BaseEntity* enemy);
    bool SayPain();
    bool SayDeath();
    bool SayTeammateDied();
    bool SaySuspiciousSound();
    bool SayIncomingGrenade(bool explosive);
    bool SayThrowGrenade();
    bool SayReload();
    // The speech checks of every update: the lost enemy and the teammate
    // death announcement.
    void UpdateSpeech();

    // --- States, in descriptor order.
    int StateIdle(int& stage);                    // soldier_tactics.cpp
    int StatePatrol(int& stage);                  // soldier_tactics.cpp
    int StateRangeAttack(int& stage);             // soldier_fire.cpp
    int StateEvade(int& stage);                   // soldier_tactics.cpp
    int StateMeleeAttack(int& stage);             // soldier_tactics.cpp
    int StateStandAimFire(int& stage);            // soldier_fire.cpp
    int StateApproaching(int& stage);             // soldier_tactics.cpp
    int StateTakeCover(int& stage);               // soldier_tactics.cpp
    int StateTakeCoverShooting(int& stage);       // soldier_tactics.cpp
    int StateTakeCoverFromDamage(int& stage);     // soldier_tactics.cpp
    int StateTakeCoverFromBestSound(int& stage);  // soldier_tactics.cpp
    int StateWaitInCover(int& stage);             // soldier_tactics.cpp
    int StateEstablishLOS(int& stage);            // soldier_tactics.cpp
    int StatePressAttack(int& stage);             // soldier_tactics.cpp
    int StateReturnToIdle(int& stage);            // soldier_tactics.cpp
    int StateRoam(int& stage);                    // soldier_tactics.cpp
    int StateRetreat(int& stage);                 // soldier_tactics.cpp
    int StateThrowGrenade(int& stage);            // soldier_grenades.cpp
    int StateHideAndReload(int& stage);           // soldier_fire.cpp
    int StateReload(int& stage);                  // soldier_fire.cpp
    int StateForceGrenade(int& stage);            // soldier_grenades.cpp

    // --- Members, in descriptor order (all saved).
    EntityHandle m_rangedWeapon = kNoEntity;
    bool m_atomaticWeapon = true;
    MeleeAttack m_melee;
    bool m_doPatrol = false;
    bool m_holdPosition = false;
    int32_t m_numGrenades = 1;
    Vec3 m_spawnOrigin;
    float m_maxAimYaw = 45.0f;
    Vec3 m_curAimingDir;
    Vec3 m_curAimingPoint;
    bool m_weaponBlockedByFriend = false;
    bool m_weaponBlockedByStatic = false;
    float m_timeLastHaveEnemy = -3.4028235e38f;
    int32_t m_stepsToEvade = 1;
    int32_t m_voicePackIdx = 0;
    bool m_needToAnounceTeammateDeath = false;
    float m_lastTimeTeammateDied = 0.0f;
    float m_minFireTimeout = 1.0f;
    float m_maxFireTimeout = 2.5f;
    float m_minNoFireTimeout = 0.5f;
    float m_maxNoFireTimeout = 1.0f;
    float m_minAccuracy = 0.5f;
    float m_maxAccuracy = 2.0f;
    int32_t m_maxAccuracyShot = 15;
    float m_grenadeCheckTimer = 0.0f;  // a game-time stamp
    Vec3 m_vecTossVelocity;
    EntityHandle m_forceGrenadeTarget = kNoEntity;
    EntityHandle m_lastDamageSource = kNoEntity;
    LegIK m_legIK;

    // --- Run-time state outside the descriptor.
    // Set by the evade while the dodge runs.
    bool m_evading = false;
    // The aim of the upper body off the facing (degrees), moved toward the
    // target by UpdateAim.
    float m_aimYaw = 0.0f;
    float m_aimPitch = 0.0f;
};

}  // namespace vk2::ai
