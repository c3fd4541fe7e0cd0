#pragma once
// The gunner: a ranged monster with a shield on each arm, raised while it
// advances, fires and waits and lowered when it relocates; it fires
// disrupter bolts from one bone and keeps moving under fire (evading,
// retreating from close enemies, changing its shooting spot, taking cover).
#include "ai/base_monster.h"

namespace vk2::ai {

class Shield;

class Gunner : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Gunner* Cast(BaseEntity* entity);

    Gunner();

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    void SpawnAdditionalEntities() override;
    void OnInactiveChanged(bool inactive) override;
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void SelectActivity() override;
    void OnDied(BaseEntity* killer) override;
    bool ShouldGib(const DamageInfo& info, bool corpse) override;
    int SelectCombatState() override;
    void UpdateAttackFlags() override;
    int GetHearingMask() override;

    // Both shields (a handle that no longer resolves is skipped).
    void RaiseShields();
    void LowerShields();
    void HideShields();
    void RemoveShields();
    Shield* LeftShield() const;
    Shield* RightShield() const;
    // The evade's side direction in world space: the perpendicular of the
    // last hit's direction (kept in the monster's own frame).
    Vec3 EvadeDirection();

    int StateApproaching(int& stage);
    int StateEstablishLOS(int& stage);
    int StateFire(int& stage);
    int StateRetreat(int& stage);
    int StateTakeCover(int& stage);
    int StateWaitInCover(int& stage);
    int StateEvade(int& stage);
    int StateChangeShootPos(int& stage);
    int StateTakeCoverFromBestSound(int& stage);
    int StatePain(int& stage);

    int32_t m_fireBone = -1;
    EntityHandle m_leftShield = kNoEntity;
    EntityHandle m_rightShield = kNoEntity;
    Vec3 m_curAimingDir{0.0f, 0.0f, -1.0f};
    float m_findCoverTimeout = 0.0f;

private:
    int MoveActivity();
    void FireBolt();
    EntityHandle SpawnShield(const char* bone);
};

}  // namespace vk2::ai
