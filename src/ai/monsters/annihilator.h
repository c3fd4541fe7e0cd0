#pragma once
// The annihilator: a heavy four-legged rammer. It gallops at its enemy with
// a ram box on its head, knocks monsters and the player aside with a hip
// box while it walks and turns, stamps at enemies close by, fires a bolt,
// and is stunned when a charge ends against something solid.
#include "ai/base_monster.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

namespace AnnihilatorState {
constexpr int kRangeAttack = 25;
constexpr int kStampAttack = 23;
constexpr int kRamAttack = 71;
constexpr int kFlee = 22;
constexpr int kPain = 26;
constexpr int kThreat = 33;
constexpr int kEstablishLineOfFire = 41;
}  // namespace AnnihilatorState

class Annihilator : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Annihilator* Cast(BaseEntity* entity);

    Annihilator();
    ~Annihilator() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    bool PostSpawn() override;
    void OnPain(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 32; }
    bool IsStunned() override;
    void PostThink() override;
    void SelectActivity() override;
    void OnHitImpulse(const DamageInfo& info) override { (void)info; }
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    bool SetState(int stateId, bool force) override;
    int SelectCombatState() override;
    void UpdateSenses() override;
    BaseEntity* ChooseEnemy(BaseEntity* best, BaseEntity* candidate) override;
    void UpdateAttackFlags() override;
    void NavigationStep() override;
    float GetRotationSpeed() override;

    // --- States.
    int StateRangeAttack(int& stage);
    int StateStampAttack(int& stage);
    int StateRamAttack(int& stage);
    int StateFlee(int& stage);
    int StatePain(int& stage);
    int StateThreat(int& stage);
    int StateEstablishLOS(int& stage);

    // --- Steps (public for the tests).
    // The frame's ram and hip sweeps by the current activity.
    void UpdateSwings(float dt);
    // One entity the ram (or the hip) struck this frame.
    void StrikeWithRam(BaseEntity* hit);
    void StrikeWithHip(BaseEntity* hit);
    void FireProjectile();
    // Whether the aimed direction lies within the gun's cone about the fire bone.
    bool IsAimedWithinCone(const Vec3& forward, const Vec3& aimed) const;
    void ShakeCamera();
    // The stamp's blow to the characters around it.
    void Stamp();
    // Whether a charge may keep running (the route's RUN): false walks.
    bool KeepsRunning();

    // --- Reflected members.
    MeleeAttack m_ramAttack;
    MeleeAttack m_hipAttack;
    int32_t m_ramBone = -1;
    int32_t m_hipBone = -1;
    int32_t m_fireBone = -1;
    float m_fireProbability = 0.8f;
    Vec3 m_curAimingPoint;
    float m_shakeRadius = 20.0f;
    float m_shakeAmplitude = 1.0f;
    float m_shakeFrequency = 4.0f;
    float m_shakeTime = 0.5f;
    float m_stampDamage = 100.0f;
    float m_stampRadius = 4.0f;
    bool m_staticHited = false;

    // --- Run-time only: the damage level shown by material parameter 0,
    // the gib chance of a rammed monster.
    float m_damageLevel = 0.0f;
    float m_monsterGibProbability = 0.3f;
    // The ram struck the player during the charge (kept across the swing's
    // restarts, which clear the swing's own record).
    bool m_ramStruckPlayer = false;
};

}  // namespace vk2::ai
