#pragma once
// A mounted gun placed in levels. Its owner (the player, who mounts it by
// using it) writes the yaw, the pitch and the fire flag; the turret fires
// shells by ray from up to four barrels in turn, with spread, tracers,
// impulses, impact effects and damage, a muzzle flash, camera shake, pad
// rumble and looping sounds. Scripts turn its base by quadrants of 90
// degrees. Damage to it goes to its owner, reduced by the def's armour,
// while it is manned and for a short time after. Unmanned, it swings back
// to rest.
#include <cstdint>

#include "actors/weapons/weapon_base.h"
#include "entity/action_events.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

class Turret : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Turret* Cast(BaseEntity* entity);
    static constexpr uint32_t kMaxBarrels = 4;
    // Sound cues: the firing loop, the tail.
    static constexpr int kLoopCue = 1;
    static constexpr int kTailCue = 3;

    Turret();
    ~Turret() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    void Remove() override;
    // The box becomes square about the vertical axis, so that it covers the
    // gun at every turn.
    bool PostSpawn() override;
    // After AnimatedEntity's: the barrels' bones, the shot effects and the
    // muzzle flash's four floats.
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override { BaseEntity::DrawDebug(); }
    // Mounting belongs to the player's weapon handling; false.
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    int GetUseableType() override { return 4; }
    // Passed to the owner (times "armour") while manned and for
    // game_turretDamageTimeout seconds after; the turret takes none itself.
    void TakeDamage(const DamageInfo& info) override;
    bool CreatePhysics() override { return false; }

    // Mounts (an owner) or leaves (null; the former owner is kept).
    void SetOwner(BaseEntity* owner);
    // One shot from the next barrel; the barrel's position (zero without
    // barrels, when nothing is fired).
    Vec3 FireShell();
    void UpdateQuadrant();
    void ApplyJointRotations();
    // The script methods: n clamped to 0..3; one quadrant right or left,
    // wrapping.
    void SetQuadrant(int n);
    void TurnRight();
    void TurnLeft();

    uint32_t BarrelCount() const { return m_barrelCount; }
    int BarrelBone(uint32_t i) const { return i < m_barrelCount ? m_barrels[i] : -1; }
    uint32_t EffectCount() const { return m_effectCount; }
    EntityHandle Effect(uint32_t i) const { return i < kMaxBarrels ? m_effects[i] : kNoEntity; }
    const MuzzleFlash& Flash() const { return m_flash; }
    BaseEntity* Owner() const;

    EntityHandle m_owner = kNoEntity;
    bool m_equiped = false;
    float m_equipedTimeout = 0.0f;  // game time
    int32_t m_curBarrel = -1;
    int32_t m_rotJoint = -1;
    int32_t m_aimJoint = -1;
    float m_timeBetweenShots = 0.4f;
    float m_shotDispersion = 0.0872665f;  // 5 degrees
    float m_firingRange = 300.0f;
    float m_shellSpeed = 300.0f;
    float m_shellMass = 0.01f;
    float m_shellDamage = 1.0f;
    bool m_fire = false;
    float m_timeFromLastShot = 0.0f;
    float m_minPitch = -0.785398f;
    float m_maxPitch = 0.785398f;
    float m_maxYaw = 3.141593f;
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    float m_shakeAmplitude = 0.1f;
    float m_shakeFrequency = 20.0f;
    bool m_playEndSound = false;
    int32_t m_curQuadrant = 0;
    Quat m_quadrantRot = Quat::Identity();
    float m_quadrantSpeed = 90.0f;
    float m_feedbackForce = 0.5f;
    ActionList m_equipEvent;

private:
    // Keeps the saved or scripted indices usable.
    void ClampIndices();

    uint32_t m_barrelCount = 0;
    int32_t m_barrels[kMaxBarrels] = {-1, -1, -1, -1};
    uint32_t m_effectCount = 0;
    EntityHandle m_effects[kMaxBarrels] = {kNoEntity, kNoEntity, kNoEntity, kNoEntity};
    MuzzleFlash m_flash;
};

void RegisterTurretClasses();
// The turret's, the bullet launcher's and the interface previews' records.
void RegisterTurretLauncherAndPreviewClasses();

}  // namespace vk2::ai
