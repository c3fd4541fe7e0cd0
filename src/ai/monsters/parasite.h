#pragma once
// The parasite: a small monster that runs at its enemy and bursts on the
// first contact with a non-friend, dealing its damage; its burst (also its
// death) leaves a short stimulus that character type 4 hears. Surgeons give
// birth to parasites: a newborn one is hidden until its birth ends.
#include <cstdint>

#include "ai/base_monster.h"

namespace vk2::ai {

namespace ParasiteState {
constexpr int kBorn = 70;
}  // namespace ParasiteState

class Parasite : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Parasite* Cast(BaseEntity* entity);

    Parasite();

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    // No body, but a parasite born of a surgeon needs a success.
    bool CreatePhysics() override { return true; }
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    // Walks by its animation's root motion.
    void MoveByVelocity(const Vec3& velocity, float dt) override { MoveCharacter(velocity * dt, dt); }
    int GetCharacterType() override { return 4; }
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    void OnSteppedOn(BaseEntity* entity) override;
    // Bursts in place of a death animation.
    void OnKilled(const DamageInfo& info) override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;
    void NavigationStep() override;

    // Hidden, STATE_BORN queued alone.
    void StartBorn();
    // The contact attack on a touched entity.
    void Touch(BaseEntity* entity);
    // fromDeath: reached from Killed, which already ran OnDied.
    void Burst(bool fromDeath);

    int StateApproaching(int& stage);
    int StateBorn(int& stage);

    float m_damage = 5.0f;
    float m_paralyzeTime = 3.0f;
    int32_t m_genesToInfect = 3;
};

}  // namespace vk2::ai
