#pragma once
// Thrown grenades. BaseGrenade holds the countdown, the contact sweep, the
// explosion and the noise that warns monsters; the hand grenade adds its
// own body at the throw, a ping that quickens as the countdown runs and
// resistance to kicks; the rolling grenade adds a dynamic light and an
// explosion that harms living monsters only.
#include <cstdint>

#include "entity/animated_entity.h"
#include "level/blast_wave.h"

namespace vk2::ai {

class EffectEntity;

// Seconds the thrower is ignored by the contact sweep after the throw.
constexpr float kGrenadeSkipOwnerTime = 0.2f;
constexpr uint32_t kGrenadeSweepKinds = 2;  // moving bodies
// Interval between pings by tenth of the countdown run (the last tenth
// pings only after 0.7 s).
constexpr float kGrenadePingIntervals[10] = {0.35f, 0.30f, 0.28f, 0.22f, 0.20f, 0.17f, 0.13f, 0.11f, 0.10f, 0.70f};
// The ping step of a countdown that ran (maxTime - countdown) of maxTime.
int GrenadePingStep(float maxTime, float countdown);

class BaseGrenade : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static BaseGrenade* Cast(BaseEntity* entity);

    BaseGrenade();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void Killed(const DamageInfo& info) override;
    bool CreatePhysics() override { return BaseEntity::CreatePhysics(); }

    // --- Operations added by this class, in this order.
    virtual void SetPinFlag(int on);
    virtual void Throw(const Vec3& velocity, BaseEntity* thrower);
    // The explosion set off at the position, or null.
    virtual PhysExplosion* Detonate(const Vec3& position);
    virtual bool CreateThrowPhysics() { return false; }
    virtual int GetSweepMask() { return 128; }

    BaseEntity* GetOwner() const;

    // --- Fields (descriptor order).
    EntityHandle m_owner = kNoEntity;
    float m_detonateCountdown = 0.0f;
    float m_skipOwnerCountdown = 0.0f;
    float m_sweepRadius = 1.0f;

protected:
    // A dynamic body from the model's collision model at the grenade's
    // place (mass 7); spin gives it a random angular velocity. False (ERROR
    // without a collision model) when none can be built.
    bool BuildThrowBody(bool spin);
};

class HandGrenade : public BaseGrenade {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    HandGrenade();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    // Kicks (a sword or club blow that casts away) do nothing.
    void TakeDamage(const DamageInfo& info) override;
    void Throw(const Vec3& velocity, BaseEntity* thrower) override;
    bool CreateThrowPhysics() override;
    int GetSweepMask() override { return 0x1080; }

    EffectEntity* PingEffect() const;

    float m_maxTime = 0.0f;
    float m_currentTime = 0.0f;
    EntityHandle m_pingEffect = kNoEntity;

private:
    void Ping();
};

// Leaves out of the damage every entity but a living monster.
class RollingGrenadeBlastFilter : public BlastFilter {
public:
    bool SkipDamage(BaseEntity* entity) override;
    bool SkipPush(BaseEntity*) override { return false; }
    static RollingGrenadeBlastFilter& Instance();
};

class RollingGrenade : public BaseGrenade {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    RollingGrenade();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override { BaseEntity::Spawn(defTable); }
    void Think() override;
    void Remove() override;
    // Two bytes: a body, then the physics attachment (none is ever made).
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    void Throw(const Vec3& velocity, BaseEntity* thrower) override;
    PhysExplosion* Detonate(const Vec3& position) override;
    // The hand grenade's body (mass 7) without spin, so that the throw
    // counts down, sweeps and lights.
    bool CreateThrowPhysics() override;

    void EnableLight(bool on);
    uint8_t GetLightIndex() const { return m_lightHandle; }

    uint8_t m_lightHandle = 255;
    void* m_attachment = nullptr;
};

void RegisterGrenadeClasses();

}  // namespace vk2::ai
