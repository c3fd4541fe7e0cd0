#pragma once
// The playing side of an effect: one ParticleSystemInstance per system of
// the effect (its blocks of live particles, template, orientation store,
// emission state), and EffectSystems, the particle systems behind an
// effect record (ai::ParticleEffectInstance): the effect update over the
// record's clock and flags, drawing, moves and emitter control. Both come
// from pools of their own.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "entity/particle_effect.h"
#include "particles/particle_pools.h"
#include "particles/particle_system.h"
#include "world/scene_item.h"

namespace vk2::rend {

class ParticleEffect;

struct ParticleSystemInstance {
    const ParticleSystem* system = nullptr;
    ParticleBlockList blocks;
    Particle tmpl{};
    Quat* orientations = nullptr;  // one per record of every block, or null
    bool emitting = false;
    bool initialEmitted = false;
    float spawnCarry = 0.0f;

    static ParticleSystemInstance* AllocFromPool();
    static void ReturnToPool(ParticleSystemInstance* instance);
    static void FreePool();
    static size_t LiveInPool();
    // The most records in use at once (cut from the pool's pages).
    static size_t RecordsCut();

    void Create(const ParticleSystem* definition);
    // Trail record, orientation store and blocks given back.
    void Destroy();
    void StartEmitting() { emitting = true; }
    void StopEmitting() {
        emitting = false;
        initialEmitted = false;
    }
    void ClearEmitting() { emitting = false; }
    void Restart();
    void Update(float dt, uint16_t time16, float k, const Matrix44& transform, const Vec3& ownerVelocity,
                float rate);
    void SetTransform(const Matrix44& m, const Matrix44& old, bool teleport);
    void GetBounds(Vec3& lo, Vec3& hi) const;
    // B, each block's count and live particles, the total, the template,
    // the emission bytes and carry, then the trails (when the system has
    // them). Load answers false on a record it refuses.
    void Save(ai::SaveGame& save) const;
    bool Load(ai::SaveGame& save);
};

class EffectSystems final : public ai::ParticleSystems {
public:
    EffectSystems(const ParticleEffect& effect, const Matrix44& world);
    ~EffectSystems() override;

    uint32_t GetSystemCount() const override { return m_count; }
    uint32_t GetParticleCount() const override;
    void Update(ai::ParticleEffectInstance& effect, float frameTime, const Vec3& velocity) override;
    void Draw(const ai::ParticleEffectInstance& effect) override;
    void Teleport(const Matrix44& m, const Matrix44& old) override;
    void SetTransform(const Matrix44& m, const Matrix44& old) override;
    void StartEmitting() override;
    void PauseEmitting() override;
    void StopEmitting() override;
    void Restart() override;
    void Reset() override;
    void Save(ai::SaveGame& save) const override;
    bool Load(ai::SaveGame& save) override;
    float GetCycleTime() const override;
    void LoadedAt(const Matrix44& world) override;

    // Stops the record: not playing, time 0, emission off.
    void Stop(ai::ParticleEffectInstance& effect);
    void GetBounds(Vec3& lo, Vec3& hi) const;
    const ParticleEffect& Effect() const { return *m_effect; }
    ParticleSystemInstance* SystemAt(uint32_t i) const { return i < m_count ? m_systems[i] : nullptr; }
    const LightIndexList& Lights() const { return m_lights; }
    LightIndexList& Lights() { return m_lights; }

    // Null when the pool has no room (the new-expression then gives null).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);
    static void FreePool();
    static size_t LiveInPool();
    // The particles of every live systems object (entities' and
    // free-standing effects).
    static uint32_t TotalParticles();

private:
    void PointSceneItemAtLights(uint16_t item);

    const ParticleEffect* m_effect;
    uint32_t m_count = 0;
    ParticleSystemInstance* m_systems[kMaxEffectSystems] = {};
    LightIndexList m_lights;
    uint16_t m_item = 0xFFFF;  // the scene item last pointed at the lights
    EffectSystems* m_prevLive = nullptr;
    EffectSystems* m_nextLive = nullptr;
};

}  // namespace vk2::rend
