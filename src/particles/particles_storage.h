#pragma once
// The particle storage: the one object of the particle library. It keeps
// the effect definitions sorted by name (the "particles" folder, content
// folders, files loaded on demand, and the built-in default effect), the
// pools and batch geometries, and the free-standing effects spawned by name
// (updated, drawn and released when finished). It is the entities' particle
// backend while it lives.
#include <cstdint>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::ai {
struct ParticleEffectInstance;
class SaveGame;
}

namespace vk2::rend {

class ParticleEffect;
struct Geometry;

constexpr uint32_t kMaxEffectPathLength = 251;
extern const char* const kDefaultEffectText;
extern const char* const kDefaultEffectName;

struct ParticleStats {
    uint32_t particles = 0;        // every playing effect's particles
    uint32_t instancesInUse = 0;   // effect records in use
    uint32_t instancesCut = 0;     // effect records cut from pages
    uint32_t blocksInUse = 0;
    uint32_t blocksAllocated = 0;
    uint32_t systemRecordsCut = 0;
};

class ParticlesStorage {
public:
    // Makes the storage (LoadAll) and installs it as the entities' backend.
    static ParticlesStorage* Create();
    static void Destroy();

    void LoadAll();
    ParticleEffect* FindEffect(const char* name) const;
    // As FindEffect; an absent name is loaded from its ".psys" file
    // silently (none when it cannot be).
    ParticleEffect* GetEffect(const char* name);
    bool LoadEffects(const char* folder);
    void SpawnEffect(const char* name, const Matrix44& transform, float distance);
    void SpawnEffectAt(const Vec3& point, const char* name);
    void Update(float dt);
    void Draw();
    void KillUnattachedEffects();
    // The free-standing effects in the save image: their count, then each
    // record in spawn order. LoadRuntime appends the records it reads and
    // answers false (logged) at the first damaged one.
    void SaveRuntime(ai::SaveGame& save) const;
    bool LoadRuntime(ai::SaveGame& save);
    uint32_t GetTotalParticleCount() const;
    ParticleStats Stats() const;

    ParticleEffect* DefaultEffect() const { return m_default; }
    uint32_t EffectCount() const { return uint32_t(m_effects.size()); }
    ParticleEffect* EffectAt(uint32_t i) const { return i < m_effects.size() ? m_effects[i] : nullptr; }
    uint32_t FreeStandingCount() const { return uint32_t(m_instances.size()); }
    ai::ParticleEffectInstance* FreeStandingAt(uint32_t i) const {
        return i < m_instances.size() ? m_instances[i] : nullptr;
    }

private:
    ParticlesStorage() = default;
    ~ParticlesStorage();
    void Release();
    void SortEffects();
    // Loads every "<folder>/*.psys" file; skipping names already present.
    void LoadFolder(const char* folder, bool skipKnown);
    ai::ParticleEffectInstance* AllocInstance();
    void FreeInstance(ai::ParticleEffectInstance* instance);

    std::vector<ParticleEffect*> m_effects;
    ParticleEffect* m_default = nullptr;
    std::vector<ai::ParticleEffectInstance*> m_instances;
    Geometry* m_sprites = nullptr;
    Geometry* m_trails = nullptr;
};

// The running storage, null outside its life.
ParticlesStorage* GetParticlesStorage();

}  // namespace vk2::rend
