#pragma once
// The plasma bolt that the player's energy weapon and several monster kinds
// fire: an entity without physics that flies straight along its facing,
// sweeps the way it travelled for hits, damages, pushes and alerts what it
// hits, can be sent back by shields, carries a flickering light, an optional
// attached effect and a looping sound, and after an impact flashes an
// impact light for half a second before it removes itself.
#include <cstddef>
#include <cstdint>

#include "actors/launched_projectile.h"
#include "core/math/vec3.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class GameMaterial;

class DisrupterProjectile : public BaseEntity, public LaunchedProjectile {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static DisrupterProjectile* Cast(BaseEntity* entity);

    // Instances come from the class pool of 16 KB pages, emptied when the
    // entity container is cleared.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    static size_t LiveInstances();

    // The sound slot of the looping flight sound.
    static constexpr int32_t kFlightSoundSlot = 6;
    static constexpr uint32_t kReflectingGroup = 12;

    // What one hit did to the bolt.
    enum ImpactResult { kPassed = 0, kPlaced = 1, kExploded = 2 };

    DisrupterProjectile();
    ~DisrupterProjectile() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Remove() override;
    // Saved values out of their range are put back; the lights are made
    // anew (scene light indices do not outlive the scene).
    void LoadRuntime(SaveGame& save) override;

    // LaunchedProjectile: the player's energy shot.
    void Launch(EntityHandle owner, float damageScale) override;

    // The shooter (or whoever sent the bolt back): takes its relationship
    // group; null: no owner.
    void SetOwner(BaseEntity* owner);
    BaseEntity* GetOwner() const;

    void FlyThink();
    void ImpactThink();
    // One hit along the frame's way (velocity v) at point P with normal N.
    int Impact(const Vec3& velocity, BaseEntity* entity, PhysicsObject* body, GameMaterial* material,
               const Vec3& point, const Vec3& normal);
    // The impact light's last parameter t seconds after the impact.
    static float ImpactFlash(float t);

    // --- Reflected members, all saved.
    bool m_lanchedByPlayer = false;
    float m_radius = 0.1f;
    float m_speed = 80.0f;
    float m_mass = 0.0f;
    float m_flyTime = 0.0f;
    float m_damageVal = 10.0f;
    float m_ttl = 10.0f;
    uint32_t m_color = 0xff8ce7ffu;
    EntityHandle m_owner = kNoEntity;
    EntityHandle m_effect = kNoEntity;
    float m_impactTime = 0.0f;

    // --- Run-time members (255: no light).
    uint8_t m_lightHandle = 255;
    uint8_t m_lightHandleImpact = 255;

private:
    void CreateFlightLight();
    void CreateImpactLight(const Vec3& position);
    void RemoveLights();
    void ReleaseEffect();
    void Explode(const Vec3& point, const Vec3& normal);
    // Faces the bolt along the direction just off the point.
    void PlaceAfterReflection(const Vec3& point, const Vec3& direction);
};

// Frees the class pool's pages once no bolt is alive (the container was
// cleared).
void FreeDisrupterProjectilePool();

}  // namespace vk2::ai
