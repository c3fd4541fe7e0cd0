#pragma once
// The surgeon: keeps its distance and breeds. It gives birth to parasites
// from two birth bones into its squad (which it must belong to), strikes
// with two hand boxes when an enemy comes within reach, and otherwise flees.
#include <cstdint>

#include "ai/base_monster.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

namespace SurgeonState {
constexpr int kBorn = 70;
}  // namespace SurgeonState

class Surgeon : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Surgeon* Cast(BaseEntity* entity);

    // Seconds between births; squads this big breed no more.
    static constexpr float kBirthInterval = 5.0f;
    static constexpr uint32_t kBreedingSquadLimit = 5;

    Surgeon();
    ~Surgeon() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    bool PostSpawn() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    // Walks by its animation's root motion.
    void MoveByVelocity(const Vec3& velocity, float dt) override { MoveCharacter(velocity * dt, dt); }
    int GetCharacterType() override { return 32; }
    void PostThink() override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;

    // The members of its squad, 0 without one.
    uint32_t SquadSize() const;
    // One parasite at the bone; false (logged) when the birth fails.
    bool GiveBirth(int bone);

    int StateBorn(int& stage);
    int StateAttack(int& stage);
    int StateFlee(int& stage);

    int32_t m_leftBornBone = -1;
    int32_t m_rightBornBone = -1;
    float m_parasiteBornTimer = 0.0f;
    MeleeAttack m_melee1;
    MeleeAttack m_melee2;
    int32_t m_meleeBone1 = -1;
    int32_t m_meleeBone2 = -1;
    float m_meleeAttackTimeout = 0.0f;
};

}  // namespace vk2::ai
