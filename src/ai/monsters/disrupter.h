#pragma once
// The disrupter: a stationary emplacement on BaseMonster that never walks.
// It turns toward an enemy inside a wide cone and, after a short delay,
// plays a looping firing animation whose "ai_attack2" frame commands launch
// disrupter projectiles from its "Fire_01" bone. Its static body, collision
// switch and physics byte are the sentry gun's.
#include "ai/base_monster.h"

namespace vk2::ai {

// Frame command kind that launches a bolt ("ai_attack2").
constexpr int kDisrupterFireCommand = 14;
// The firing cone (degrees): a clear shot within, the aim clamped at.
constexpr float kDisrupterShotYaw = 55.0f;
constexpr float kDisrupterYawClamp = 65.0f;
constexpr float kDisrupterPitchLimit = 40.0f;
constexpr float kDisrupterMinDistance = 0.8f;

class Disrupter : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Disrupter* Cast(BaseEntity* entity);

    Disrupter();

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    // After the image: a turning speed or aim no emplacement could hold is
    // put back to its default.
    void LoadRuntime(SaveGame& save) override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    int GetCharacterType() override { return 4; }
    void OnActiveChanged(bool active) override;
    void UpdateCorpse() override {}
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void SelectActivity() override;
    void OnHitImpulse(const DamageInfo& info) override { (void)info; }
    void OnKilled(const DamageInfo& info) override;
    bool SetState(int stateId, bool force) override;
    void UpdateAttackFlags() override;
    int GetHearingMask() override { return 0; }

    int StateGuard(int& stage);
    // Launches one bolt from "Fire_01" (nothing without the bone).
    void FireProjectile();
    bool HasClearShot() const { return (m_flagsC & MonsterFlagC::kInAttackReach) != 0; }

    // --- Reflected members.
    float m_idealYaw = 0.0f;  // the aim's, not BaseMonster's body yaw
    float m_idealPitch = 0.0f;
    float m_turningSpeed = 50.0f;
    float m_shotDispersion = 0.0f;
    float m_timeoutFoundEnemy = 1.0f;
    float m_timeoutLostEnemy = 1.0f;

    // Unreflected: the missing fire bone is reported once.
    bool m_reportedNoFireBone = false;
};

}  // namespace vk2::ai
