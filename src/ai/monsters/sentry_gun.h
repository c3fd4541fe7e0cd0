#pragma once
// The sentry gun: a stationary turret built on BaseMonster for its senses,
// enemy choice, health and state thread, with a static body instead of a
// walking character. It folds out and in, tracks an enemy inside a limited
// cone by turning its gun joint at a fixed speed, raises an alarm and fires
// hitscan shells at a fixed rate after a short delay, and pings while it
// guards. The static-body helpers at the end are shared with the disrupter.
#include <cstdint>

#include "actors/weapons/hitscan.h"
#include "actors/weapons/weapon_base.h"
#include "ai/base_monster.h"

namespace vk2::ai {

class SaveGame;

namespace SentryState {
constexpr int kInactive = 12;
constexpr int kGuard = 13;
constexpr int kDeactivate = 14;
constexpr int kActivate = 15;
}  // namespace SentryState

namespace SentryActivity {
constexpr int kOpen = 7;
constexpr int kClose = 8;
constexpr int kFire = 15;
}  // namespace SentryActivity

// Sound cue ids: the burst loop and its tail.
constexpr int32_t kSentryLoopChannel = 1;
constexpr int32_t kSentryTailChannel = 3;
// The gun's cone (degrees).
constexpr float kSentryYawLimit = 45.0f;
constexpr float kSentryPitchMin = -12.0f;
constexpr float kSentryPitchMax = 25.0f;

class SentryGun : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static SentryGun* Cast(BaseEntity* entity);

    SentryGun();
    ~SentryGun() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Load(xml::Node node) override;
    // After the image: speeds, rates and angles no gun could hold are put
    // back to their defaults (a turn that never reaches its target would
    // keep the fold-in from ending).
    void LoadRuntime(SaveGame& save) override;
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    int GetUseableType() override;
    bool CreatePhysics() override;
    // An emplacement stands where it was placed: it neither walks nor falls.
    void MoveByVelocity(const Vec3&, float) override {}
    void DestroyPhysics() override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    int GetCharacterType() override { return 16; }
    void OnActiveChanged(bool active) override;
    void OnInactiveChanged(bool inactive) override;
    void OnHitImpulse(const DamageInfo& info) override { (void)info; }
    void OnKilled(const DamageInfo& info) override;
    void OnDied(BaseEntity* killer) override;
    bool SetState(int stateId, bool force) override;
    void UpdateSenses() override;
    int GetHearingMask() override { return 0; }

    // --- Actions.
    void ActionActivateGun(const ActionArgs& args);
    void ActionDeactivateGun(const ActionArgs& args);
    void ActionToggleGun(const ActionArgs& args);
    // Switches the gun and queues the state that folds it out or in.
    void SwitchGun(bool on);

    // --- States.
    int StateInactive(int& stage);
    int StateGuard(int& stage);
    int StateActivate(int& stage);
    int StateDeactivate(int& stage);

    // --- Steps of the guard (public for the tests).
    void TrackTarget();
    // True when neither angle moved.
    bool TurnStep();
    void Shoot();
    void UpdateBurstSounds();
    void Ping();
    void SetActivityEffect(int mode);

    // --- Reflected members.
    EntityHandle m_shootEffect = kNoEntity;
    EntityHandle m_activityEffect = kNoEntity;
    int32_t m_curActivityEffect = 0;
    bool m_startTurnedOff = false;
    bool m_gunActive = true;
    bool m_shooting = false;
    bool m_playTailSound = false;
    bool m_targetVisible = false;
    float m_idealYaw = 0.0f;  // the gun's, not BaseMonster's body yaw
    float m_idealPitch = 0.0f;
    float m_curYaw = 0.0f;
    float m_curPitch = 0.0f;
    Vec3 m_curDir{0.0f, 0.0f, -1.0f};
    float m_turningSpeed = 50.0f;
    float m_fireRate = 120.0f;
    float m_shotDispersion = 0.0f;
    float m_fireRange = 35.0f;
    float m_timeoutFoundEnemy = 1.0f;
    float m_timeoutLostEnemy = 1.0f;
    float m_timeoutBeforeShoot = 0.0f;
    float m_nextTimeToShoot = 0.0f;
    float m_lastTimeSeenEnemy = -10.0f;
    float m_nextPingTime = 0.0f;
    float m_shellSpeed = 800.0f;
    float m_shellMass = 0.03f;
    float m_shellDamage = 1.0f;

    // --- Unreflected.
    MuzzleFlash m_flash;
    ShotImpactRecord m_shotRecord;
    int m_gunBone = -1;
};

// --- The static emplacement's physics (the sentry gun and the disrupter).
namespace emplacement {
// The def's "turning_speed": 0, negative or not finite is an ERROR naming
// the def, and the default (50) stands.
float ReadTurningSpeed(BaseMonster& m, const ScriptDict& def);
// After the static body is built: a monster placed inactive (or flagged
// so) is hidden, posed at no activity, its collision and hit boxes off.
void AfterBodyCreated(BaseMonster& m);
// The collision switch: on in group 0, off in group 2.
void SetCollision(BaseMonster& m, bool active);
// One byte: 1 with a body. Loading 1 without a body builds it, 0 with one
// drops it, no byte changes nothing.
void SaveState(BaseMonster& m, SaveGame& save);
void LoadState(BaseMonster& m, SaveGame& save);
}  // namespace emplacement

}  // namespace vk2::ai
