#pragma once
// The energy shield a character raises in front of itself, bound to its
// bearer as a child. Raised, it takes the hits aimed at the bearer: it
// passes a share of bullet and melee damage on, throws part of a melee blow
// back at the attacker, and fires each bullet that strikes it back after
// the bullet's travel time. Raising and lowering fade its look through a
// material parameter and a dynamic light.
#include <cstdint>

#include "actors/weapons/hitscan.h"
#include "entity/base_entity.h"

namespace vk2::ai {

// A bullet that struck the shield, waiting to be fired back.
struct ReturnShot {
    float damage = 0.0f;
    float speed = 0.0f;
    float mass = 0.0f;
    float fireTime = 0.0f;  // game time
    float range = 0.0f;     // what is left of the bullet's range
    Vec3 point;
};

class Shield : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr uint32_t kMaxReturnShots = 8;
    static constexpr int kMaxLevel = 5;
    // The entity as a shield, or null.
    static Shield* Cast(BaseEntity* entity);

    Shield();
    ~Shield() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    void Remove() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void TakeDamage(const DamageInfo& info) override;
    // Raised: a body in collision group 7; lowered: none needed (true).
    bool CreatePhysics() override;

    // Scales of the level (tables indexed by level; "damage_scale" by the
    // damage level) and the look and model of the level.
    void SetLevel(int level, int damageLevel);
    void Activate();
    void Deactivate();
    void DeactivateImmediately();
    bool IsActive() const { return m_active; }
    // A bullet struck the shield hitDistance along its path of that range.
    void OnBulletHit(const Vec3& point, float hitDistance, float damage, float speed, float mass, float range);
    // Where a return shot from the point goes (inside the spread cone).
    Vec3 GetReturnDirection(const Vec3& point);
    void FireReturnShots();
    void EnableLight(bool on);
    void UpdateLight();

    void SetAimingPoint(const Vec3& point) { m_aimingPoint = point; }
    uint32_t GetReturnShotCount() const { return m_returnShotCount; }
    const ReturnShot& GetReturnShot(uint32_t i) const { return m_returnShots[i]; }
    int GetLookLevel() const { return m_lookLevel; }
    uint8_t GetLightIndex() const { return m_lightIndex; }

    // --- Fields (descriptor order).
    bool m_active = false;
    Vec3 m_aimingPoint;
    float m_damageScale = 0.3f;
    float m_shotDispersion = 0.034906585f;  // 2 degrees
    float m_returnDamageScale = 0.5f;
    float m_returnMeleeDamageScale = 0.0f;
    float m_renderValue = 0.0f;

private:
    bool HasLightEnabled() const;
    uint32_t m_returnShotCount = 0;
    ReturnShot m_returnShots[kMaxReturnShots];
    ShotImpactRecord m_impact;
    int m_lookLevel = 0;
    uint8_t m_lightIndex = 255;
};

void RegisterShieldClass();

}  // namespace vk2::ai
