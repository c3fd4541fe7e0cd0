#pragma once
// The explorer: a light monster that wanders between the level's
// "ExplorePoint" tag points and scans them with a beam; in combat it strikes
// with its wrists, blinds the player with a flash from a distance (one flash
// cooldown shared by all explorers) and panics after enough damage.
#include "ai/base_monster.h"
#include "entity/melee_attack.h"
#include "entity/perception_memory.h"

namespace vk2::ai {

class Explorer : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Explorer* Cast(BaseEntity* entity);

    // The game time before which no explorer flashes.
    static float s_flashCooldown;
    // Seconds of the cooldown when the script gives none (or a broken one).
    static constexpr float kDefaultFlashTimeout = 10.0f;

    Explorer();
    ~Explorer() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void OnPain(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void PostThink() override;
    void SelectActivity() override;
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    bool SetState(int stateId, bool force) override;
    int SelectIdleState() override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;
    int GetHearingMask() override;
    float GetRotationSpeed() override;

    // Whether the local player sees the explorer: inside the active camera's
    // frustum and in the line of sight of the player's eye.
    bool IsSeenByPlayer();
    // The flash of frame command 14: blinds when seen and then starts the
    // shared cooldown; nothing at all when not seen.
    void Flash();
    bool IsPanicking() const;

    int StateFlee(int& stage);
    int StateTakeCoverFromDamage(int& stage);
    int StateAttack(int& stage);
    int StateFlashAttack(int& stage);
    int StateExploration(int& stage);

    float m_panicTimer = 0.0f;
    float m_panicDamage = 100.0f;
    int32_t m_firstHitBone = -1;
    int32_t m_secondHitBone = -1;
    float m_minFlashDist = 3.0f;
    float m_maxFlashDist = 10.0f;
    int32_t m_curHitBone = -1;
    bool m_meleeAttackMiss = false;
    MeleeAttack m_meleeAttack;
    bool m_scanning = false;
    EntityHandle m_exploreTarget = kNoEntity;
    FacingTargets m_headAimTargets;

private:
    TagPoint* ExploreTarget() const;
    void ReleaseExploreTarget();
    void EndSwing();
    float DefPanicDamage() const;
    float DefPanicTimeout() const;
};

}  // namespace vk2::ai
