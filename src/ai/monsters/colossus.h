#pragma once
// The colossus: a giant walker. Two arms strike with hit boxes started by
// frame commands, both feet sweep the ground all the time (breaking
// breakables and throwing the player back unharmed), the whole body
// tramples what it walks into while it pursues, a bone fires a disrupter
// bolt, and footsteps and blows on the ground shake the player's view.
// Four behaviour modes, set by level actions, steer its combat choice
// (colossus_states.cpp).
#include <cstdint>

#include "ai/base_monster.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

// Behaviour modes (m_behavior).
namespace ColossusMode {
constexpr int kPursuit = 0;
constexpr int kPausePursuit = 1;
constexpr int kStand = 2;
constexpr int kFinalBattle = 3;
}  // namespace ColossusMode

// The colossus's own states besides the shared ones.
namespace ColossusState {
constexpr int kLowAttack = 24;
constexpr int kFire = 25;
constexpr int kThrowAway = 36;
constexpr int kStrafe = 38;
}  // namespace ColossusState

class Colossus : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Colossus* Cast(BaseEntity* entity);

    // Enemies it attacked three times, oldest first.
    static constexpr uint32_t kMaxAttackedEnemies = 16;

    Colossus();
    ~Colossus() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    // A count above 16 refuses the image; ids that no longer name an entity
    // are dropped.
    void LoadRuntime(SaveGame& save) override;
    void TakeDamage(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    // Walks by its animation's root motion.
    void MoveByVelocity(const Vec3& velocity, float dt) override { MoveCharacter(velocity * dt, dt); }
    int GetCharacterType() override { return 32; }
    float GetVisibilityScale() override { return 3.0f; }
    // Breakables it walks through break.
    void PickUpItem(BaseEntity* item) override;
    // A character under it is crushed.
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    bool IsStunned() override;
    void Update() override;
    void PostThink() override;
    void SelectActivity() override;
    void OnEnemyChanged(BaseEntity* enemy) override;
    void OnHitImpulse(const DamageInfo& info) override { (void)info; }
    bool SetState(int stateId, bool force) override;
    int SelectCombatState() override;                                     // colossus_states.cpp
    void UpdateSenses() override;
    BaseEntity* ChooseEnemy(BaseEntity* best, BaseEntity* candidate) override;  // colossus_states.cpp
    void UpdateAttackFlags() override;                                    // colossus_states.cpp
    int GetHearingMask() override { return 0; }
    void NavigationStep() override;
    float GetRotationSpeed() override { return 10.0f; }

    // --- Attacks.
    void FireProjectile();
    void ShakeView(const Vec3& position);
    void StopArmSwings();
    // The list upkeep when an attack state ends (three starts or more).
    void NoteAttackedEnemy();
    bool IsAttackedEnemy(const BaseEntity* entity) const;
    uint32_t AttackedEnemyCount() const { return m_attackedCount; }
    EntityHandle AttackedEnemy(uint32_t i) const { return m_attackedEnemies[i]; }
    // Whether the enemy is a turret or the local player riding a live one.
    bool EnemyOnTurret();

    // --- Actions (colossus_states.cpp).
    void ActionSetPursuitBehavior(const ActionArgs& args);
    void ActionSetPausePursuitBehavior(const ActionArgs& args);
    void ActionSetStandBehavior(const ActionArgs& args);
    void ActionSetFinalBattleBehavior(const ActionArgs& args);

    // --- States (colossus_states.cpp).
    int StateAttack(int& stage);
    int StateLowAttack(int& stage);
    int StateFire(int& stage);
    int StateThrowAway(int& stage);
    int StateApproaching(int& stage);
    int StateThreat(int& stage);
    int StatePain(int& stage);
    int StateIdleWait(int& stage);
    int StateRotateToEnemy(int& stage);
    int StateStrafe(int& stage);

    // --- Members (reflected ones keep their names).
    MeleeAttack m_meleeAttack1;
    int32_t m_hitBone1 = -1;
    MeleeAttack m_meleeAttack2;
    int32_t m_hitBone2 = -1;
    MeleeAttack m_footMelee1;
    int32_t m_footBone1 = -1;
    MeleeAttack m_footMelee2;
    int32_t m_footBone2 = -1;
    MeleeAttack m_rootMelee;
    int32_t m_fireBone = -1;
    float m_attackHeight = 3.0f;
    float m_distToAttackNear = 5.0f;
    float m_tooCloseDist = 7.0f;
    float m_shakeRadius = 20.0f;
    float m_shakeAmplitude = 1.0f;
    float m_shakeFrequency = 4.0f;
    float m_shakeTime = 0.5f;
    int32_t m_behavior = ColossusMode::kPursuit;
    Vec3 m_curAimingPoint;
    float m_offsetToEnemy = 0.0f;
    float m_fatalHealth = 100.0f;
    ActionList m_fatalHealthEvent;
    bool m_needPain = false;
    float m_painDamageScale = 5.0f;
    float m_damageBeforePain = 1000.0f;
    float m_timeToResetDamage = 5.0f;
    float m_damageTimeout = 0.0f;
    float m_commulativeDamage = 0.0f;
    int32_t m_numHitsToEnemy = 0;

    uint32_t m_attackedCount = 0;
    EntityHandle m_attackedEnemies[kMaxAttackedEnemies] = {};

    // The aim pose and the aiming point (dt: seconds of turning).
    void UpdateAim(float dt);

private:
    void UpdateLegs();
    void FootSweep(MeleeAttack& foot, int bone, float dt);
    void Trample(float dt);
};

}  // namespace vk2::ai
