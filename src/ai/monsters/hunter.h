#pragma once
// The Hunter: a fast, small monster with two claws and a long tongue. It
// leaps at its enemy, jumps back after some attacks, hides from shots it
// cannot answer, turns its head toward what interests it and, with no
// enemy, devours the monster corpses it finds nearby.
#include "ai/base_monster.h"
#include "entity/melee_attack.h"

namespace vk2::ai {

namespace HunterState {
constexpr int kTakeCover = 45;
constexpr int kConsume = 60;
constexpr int kJumpAttack = 61;
constexpr int kAfterAttack = 62;
}  // namespace HunterState

namespace HunterActivity {
constexpr int kStandJump = 20;
constexpr int kFall = 22;
constexpr int kStandLanding = 24;
constexpr int kStandAttack = 26;
constexpr int kStandAttack2 = 27;
constexpr int kStandAttack3 = 28;
constexpr int kKnockDownLeft = 45;
constexpr int kKnockDownRight = 46;
constexpr int kEvade = 141;
constexpr int kAggressiveIdle = 145;
constexpr int kThreat = 146;
constexpr int kDevour = 174;
constexpr int kFatality = 183;
constexpr int kCustom1Start = 210;
constexpr int kCustom1Loop = 211;
}  // namespace HunterActivity

class Hunter : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Hunter();
    ~Hunter() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Remove() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    // While falling from a leap, what it runs into takes the collision speed.
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    void DrawAIDebugInfo() override;
    int GetFatalityActivity() override { return HunterActivity::kFatality; }
    void OnFatalityStart(BaseEntity* player) override;
    void OnFatalityEnd(BaseEntity* player) override;
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void SelectActivity() override;
    void OnEnemyChanged(BaseEntity* enemy) override;
    void PlayPain() override;
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    bool SetState(int stateId, bool force) override;
    int SelectIdleState() override;
    int SelectCombatState() override;
    int GetDeathActivity(const DamageInfo& info) override;
    void NavigationStep() override;
    float GetRotationSpeed() override;

    // The gait toward the goal: RUN stays unless the goal is near (below 3
    // while running, else 4, and less than 2 up or down) or the route 5
    // ahead turns away (beyond 40 degrees while running, else 20).
    static int ChooseGait(int activity, bool running, float goalDistance, float goalHeight, float yawAhead);
    // A corpse it may devour, null when none (at most every 4 s).
    BaseMonster* FindCorpse();
    // The attack of the yaw to the enemy (sets the attack bone and box).
    int ChooseAttack();
    void EndSwing() { m_meleeAttack.timeLeft = 0.0f; }
    void UpdateSwing(bool leap);
    // The corpse being devoured released (its user cleared when it is us).
    void ReleaseCorpse();

    void ActionConsumeMonster(const ActionArgs& args);
    void ActionJumpAttack(const ActionArgs& args);
    void ActionWatchEntity(const ActionArgs& args);

    int StateAttack(int& stage);
    int StateAfterAttack(int& stage);
    int StateJumpAttack(int& stage);
    int StateConsume(int& stage);
    int StatePlayActivity(int& stage);
    int StateTakeCover(int& stage);

    MeleeAttack m_meleeAttack;
    int32_t m_attackBone = -1;
    bool m_isPullingCorpse = false;
    Vec3 m_jumpSpeed;
    Vec3 m_addDisplacement;
    int32_t m_rightClawBoneIdx = -1;
    int32_t m_leftClawBoneIdx = -1;
    int32_t m_tongueBoneIdx = -1;
    EntityHandle m_corpseToConsume = kNoEntity;
    EntityHandle m_watchEntity = kNoEntity;
    float m_pullStartDist = 0.0f;
    Vec3 m_pullOrigin;
    Vec3 m_pullDestination;
    float m_pullStartTime = 0.0f;
    float m_corpseSearchTimer = 0.0f;
};

}  // namespace vk2::ai
