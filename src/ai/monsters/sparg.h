#pragma once
// The sparg: an agile monster that fades into invisibility while it moves
// into position, hides or waits, strikes in combos with two blades that
// leave a slash trail, fires plasma bolts from two fire bones and taunts.
#include "ai/base_monster.h"
#include "entity/melee_attack.h"
#include "entity/slash_tail.h"

namespace vk2::ai {

class Sparg : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Sparg* Cast(BaseEntity* entity);

    // Invisibility gained or lost per second.
    static constexpr float kFadeRate = 1.25f;

    Sparg();
    ~Sparg() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    bool PostSpawn() override;
    void PrepareRender() override;
    void TakeDamage(const DamageInfo& info) override;
    void Killed(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    bool IsIgnoredAsTarget() override { return m_invisibleVal == 1.0f; }
    void SetPinFlag(int level) override;
    bool CanDoFatality(BaseEntity* attacker) override;
    int GetFatalityActivity() override;
    void OnFatalityStart(BaseEntity* player) override;
    void OnFatalityEnd(BaseEntity* player) override;
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void PostThink() override;
    void SelectActivity() override;
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    bool SetState(int stateId, bool force) override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;
    float GetRotationSpeed() override;

    // The fade of one think and the material that shows it.
    void UpdateInvisibility(float dt);
    void ApplyInvisibility();
    void ActionInvisibleAndRemove(const ActionArgs& args);

    int StateApproaching(int& stage);
    int StateAttack(int& stage);
    int StateHide(int& stage);
    int StateEstablishLOS(int& stage);
    int StateFire(int& stage);
    int StateThreat(int& stage);
    int StateTakeCover(int& stage);
    int StateWaitInCover(int& stage);

    bool m_startInvisible = false;
    int32_t m_firstHitBone = -1;
    int32_t m_secondHitBone = -1;
    int32_t m_firstFireBone = -1;
    int32_t m_secondFireBone = -1;
    int32_t m_curHitBone = -1;
    int32_t m_hitInCombo = 0;
    MeleeAttack m_meleeAttack;
    SlashTail m_slashTail;
    bool m_meleeAttackMiss = false;
    bool m_invisibleAndRemove = false;
    bool m_invisible = false;
    float m_invisibleVal = 0.0f;
    Vec3 m_curAimingPoint;

private:
    void EndSwing();
    void FireBolt(bool second);
};

// The kinds' shared gib test (the sparg's and the gunner's).
bool HeavyKindShouldGib(const BaseEntity& monster, const DamageInfo& info, bool corpse);

}  // namespace vk2::ai
