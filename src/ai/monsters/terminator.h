#pragma once
// The Terminator: a heavy monster with a chain gun in its left hand. It
// fires at range, strikes with the gun at close range, and is not killed
// outright: the first lethal hit drops it to its knees with one point of
// health; it then rises with part of its health back, is finished by a
// fatality, or is killed by explosive damage.
#include "ai/base_monster.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

class WeaponChainGun;

namespace TerminatorState {
constexpr int kEstablishLineOfFire = 41;
constexpr int kRangeAttack = 25;
}  // namespace TerminatorState

namespace TerminatorActivity {
constexpr int kAttackRotLeft = 30;
constexpr int kAttackRotRight = 31;
constexpr int kAttackRotBackLeft = 32;
constexpr int kAttackRotBackRight = 33;
constexpr int kStandFire = 34;
constexpr int kKneeHurtDown = 132;
constexpr int kKneeHurt = 133;
constexpr int kKneeHurtUp = 134;
constexpr int kFatality = 186;
}  // namespace TerminatorActivity

class Terminator : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Terminator();
    ~Terminator() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    int ScaleDamageByHitBox(DamageInfo& info) override;
    bool CanDoFatality(BaseEntity* attacker) override;
    int GetFatalityActivity() override { return TerminatorActivity::kFatality; }
    void OnFatalityStart(BaseEntity* player) override;
    void OnFatalityEnd(BaseEntity* player) override;
    bool IsStunned() override;
    void Update() override;
    void PostThink() override;
    void SpawnAdditionalEntities() override;
    void OnInactiveChanged(bool inactive) override;
    void SelectActivity() override;
    void OnKilled(const DamageInfo& info) override;
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    bool SetState(int stateId, bool force) override;
    int SelectIdleState() override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;
    bool ReactToDamage(const DamageInfo& info) override;

    // The chain gun, null when none or gone.
    WeaponChainGun* GetGun() const;
    // The gun's three operations (nothing without a gun).
    void FireGun();
    void SpinGun();
    void StopGun();

    int StateApproaching(int& stage);
    int StateEstablishLOS(int& stage);
    int StateRangeAttack(int& stage);
    int StateMeleeAttack(int& stage);
    int StateKneelDown(int& stage);
    int StateDissolve(int& stage);

    EntityHandle m_rangedWeapon = kNoEntity;
    MeleeAttack m_meleeAttack;
    bool m_isFiring = false;
    bool m_pain = false;
    float m_painTime = 4.0f;
    float m_prepareFireTimeout = 0.0f;
};

}  // namespace vk2::ai
