#pragma once
// The marauder: a humanoid melee monster that swings the weapon it carries
// in its hand in its attack animation, at most once per
// "time_between_attacks" seconds. Senses, combat choice, approach, pain and
// death are BaseMonster's.
#include "ai/base_monster.h"

namespace vk2::ai {

class MeleeWeaponBase;

namespace MarauderState {
constexpr int kAttack = 23;
constexpr int kDestroy = 58;
}  // namespace MarauderState

// Frame commands of the attack animation: the swing opens and closes.
constexpr int kFrameCommandAttackStart = 31;
constexpr int kFrameCommandAttackStop = 32;
// The marauder's attack activity (STAND_ATTACK).
constexpr int kMarauderAttackActivity = 26;

class Marauder : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Marauder* Cast(BaseEntity* entity);

    Marauder();

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 8; }
    // BaseMonster's hit boxes; a model without hit boxes or bounds gets the
    // box of a standing figure.
    bool CreatePhysics() override;
    void Update() override;
    // Walks with the animation's velocity.
    void MoveByVelocity(const Vec3& velocity, float dt) override { MoveCharacter(velocity * dt, dt); }
    void SpawnAdditionalEntities() override;
    // Hides or shows the weapon with the marauder.
    void OnInactiveChanged(bool inactive) override;

    int StateMarauderAttack(int& stage);
    int StateDestroy(int& stage);

    // The held weapon, null when none or gone.
    MeleeWeaponBase* GetWeapon() const;

    // Found again among the children after a load (not saved).
    mutable EntityHandle m_weapon = kNoEntity;
    float m_distToWalkAfterRun = 5.0f;
    float m_timeBetweenAttacks = 7.0f;
    float m_nextAttackTime = 0.0f;  // a game-time stamp
};

}  // namespace vk2::ai
