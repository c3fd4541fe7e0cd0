#pragma once
// A scripted gun placed in levels: an invisible entity that fires hitscan
// bullets along its facing direction, automatically at its fire rate while
// "StartFire" has it on, or one shot per "FireOnce". It is its own
// inflictor and attacker, so the relationship group it is given decides
// whom it harms.
#include "actors/weapons/hitscan.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class BulletLauncherEntity : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static BulletLauncherEntity* Cast(BaseEntity* entity);

    BulletLauncherEntity();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    // While on: one shot each time a full interval has built up (at most
    // one a frame).
    void Think() override;

    void ActionStartFire(const ActionArgs& args);
    void ActionStopFire(const ActionArgs& args);
    void ActionFireOnce(const ActionArgs& args);
    // One shot along the facing direction.
    void Fire();

    float m_timeBetweenShots = 0.5f;
    float m_shotDispersion = 0.174533f;  // 10 degrees
    float m_fireRange = 300.0f;
    float m_bulletSpeed = 200.0f;
    float m_bulletMass = 0.03f;
    float m_bulletDamage = 1.0f;
    float m_timeFromLastShot = 0.5f;
    EntityHandle m_shotEffect = kNoEntity;
    bool m_playEndSound = false;

private:
    void StartShotEffect();
    ShotImpactRecord m_impact;
};

void RegisterBulletLauncherClasses();

}  // namespace vk2::ai
