#pragma once
// Blasts: a short-lived entity that pushes every body within its radius and
// damages every damageable entity it reaches, then removes itself
// (BlastWave); the explosion other code spawns by def name and sets off
// (PhysExplosion); and a wave that travels along its facing as a growing box
// (DirectedBlastWave).
#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class GameMaterial;

// Decides, during a blast only, which entities are left out.
class BlastFilter {
public:
    virtual bool SkipDamage(BaseEntity* entity);
    virtual bool SkipPush(BaseEntity* entity);
    virtual ~BlastFilter() = default;
};

namespace BlastFlags {
constexpr int kNoPostEffect = 1 << 0;
constexpr int kNoStun = 1 << 1;
constexpr int kNeverGib = 1 << 2;
}  // namespace BlastFlags

class BlastWave : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kMaxDamaged = 128;

    BlastWave();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;

    void Blast();
    float GetFalloff(float distance) const;
    void PlaceImpactDecal();
    // The damage type the blast deals.
    uint32_t DamageType() const;

    float m_forceIntensity = 500.0f;
    float m_damageIntensity = 120.0f;
    float m_blastMinDistance = 0.0f;
    float m_blastMaxDistance = 50.0f;
    Vec3 m_upTerm{0.0f, 0.1f, 0.0f};
    bool m_velocityChange = false;
    float m_damageCoef = 1.0f;
    int32_t m_blastFlags = 0;
    bool m_applyShake = true;
    float m_shakeRadius = 100.0f;
    float m_shakeAmplitude = 5.0f;
    float m_shakeFrequency = 50.0f;
    float m_shakeDuration = 1.0f;
    EntityHandle m_owner = kNoEntity;
    bool m_actionOnOwner = true;
    bool m_findNearMaterial = true;
    bool m_checkOcclusion = false;
    bool m_applyDamage = true;

    BlastFilter* m_filter;
    GameMaterial* m_impactMaterial = nullptr;
};

class PhysExplosion : public BlastWave {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    PhysExplosion();
    ~PhysExplosion() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    void DrawDebug() override;

    void Explode(BaseEntity* activator);
    void ActionExplode(const ActionArgs& args) { Explode(args.activator); }

    EntityHandle m_activator = kNoEntity;
    bool m_noOcclusionCheck = false;
    ActionList m_explosionEvent;
};

// The explosion of that def at the position, not yet set off; null for an
// unknown def or one of another class (removed, ERROR).
PhysExplosion* SpawnPhysExplosion(const char* defName, const Vec3& position);

class DirectedBlastWave : public BaseEntity {
public:
    static ClassInfo* s_record;

    DirectedBlastWave();
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    void Remove() override;
    void DrawDebug() override;

    float m_intensity = 500.0f;
    float m_damageIntensity = 120.0f;
    float m_halfAngle = 0.2617994f;  // 15 degrees
    float m_travelled = 0.0f;
    float m_travelLimit = 30.0f;
    float m_speed = 50.0f;
    Vec3 m_upTerm{0.0f, 0.1f, 0.0f};
    bool m_velocityChange = false;
    bool m_applyShake = false;
    float m_shakeRadius = 30.0f;
    float m_shakeAmplitude = 5.0f;
    float m_shakeFrequency = 50.0f;
    float m_shakeDuration = 1.0f;
    EntityHandle m_effect = kNoEntity;
    Vec3 m_boxCentre;
    Vec3 m_boxHalfExtents;
    Quat m_boxRotation;
};

void RegisterBlastWaveClasses();

}  // namespace vk2::ai
