#pragma once
// Game materials: what a surface is made of for gameplay. Every entry of the
// script table `Materials` ("GameData/materials/main.lua") becomes one
// material, kept in an array sorted by name; physics objects carry the
// physics material of their game material, traces report the game material
// they hit, and impacts play the effect tables of the material.
#include <cstdint>
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {
struct PhysicsMaterial;
}

namespace vk2::ai {

class BaseEntity;

// The game's own rand(): 15-bit values from the classic linear
// congruential generator, so that effect picks repeat under a seed.
void SeedRandom(uint32_t seed);
int GameRand();
constexpr int kGameRandMax = 32767;

// An impact decal handed to the entity that was hit.
struct ImpactDecal {
    const char* name = nullptr;
    Vec3 position;
    Vec3 normal;
    Vec3 tangent;
    Vec3 bitangent;
    float size = 1.0f;
    int bone = -1;
};
// Where impact decals go; the default hands them to the entity's AddDecal.
using ImpactDecalHook = void (*)(BaseEntity* entity, const ImpactDecal& decal);
void SetImpactDecalHook(ImpactDecalHook hook);

namespace ImpactFlags {
constexpr uint32_t kParticles = 0x1;
constexpr uint32_t kSound = 0x2;
constexpr uint32_t kDecal = 0x4;
}  // namespace ImpactFlags

class GameMaterial {
public:
    static constexpr const char* kDefaultSkidmark = "skidmark_default";

    const char* GetName() const { return m_name.CStr(); }
    int GetIndex() const { return m_index; }
    const ScriptDict& GetTable() const { return m_table; }
    PhysicsMaterial* GetPhysicsMaterial() const { return m_physics; }
    uint32_t GetEffectsColor() const { return m_effectsColor; }
    bool GetSuspensionOscillation() const { return m_suspensionOscillation; }
    const char* GetSkidSound() const { return m_skidSound.CStr(); }
    const char* GetTireSound() const { return m_tireSound.CStr(); }

    float GetDamageScale(uint32_t damageType) const;
    const char* GetSkidmarkName() const;
    const char* GetBloodSkidmarkName() const;
    void InitTireSounds();
    void PlayImpactEffect(const Vec3& position, const Vec3& normal, const char* effect, BaseEntity* entity,
                          int bone, uint32_t flags);
    void SpawnImpactDecal(const char* effect, const Vec3& position, const Vec3& normal, BaseEntity* entity,
                          int bone);
    void PlayVehicleCollisionSound(const Vec3& position);

private:
    friend class GameMaterialManager;
    bool GetEffect(const char* effect, ScriptDict& out) const;
    // An effect entity bound to the bone at the impact, gone once played.
    void PlayBoundImpactEffect(const Vec3& position, const Vec3& normal, const char* effect, BaseEntity* entity,
                               int bone);

    ScriptDict m_table;
    ScriptDict m_wheelsEffect;
    FixedString<59> m_name;
    PhysicsMaterial* m_physics = nullptr;
    bool m_tireSoundsReady = false;
    int m_index = -1;
    FixedString<35> m_skidSound;
    FixedString<35> m_tireSound;
    uint32_t m_effectsColor = 0x7F7F7F7Fu;
    bool m_suspensionOscillation = true;
};

class GameMaterialManager {
public:
    static constexpr const char* kScript = "GameData/materials/main.lua";

    static void Create();
    static void Destroy();
    static GameMaterialManager* Get();

    // Runs the script, then reads `Materials`.
    bool Load();
    // Reads the global table `Materials` as the script left it.
    bool LoadFromGlobals();
    void InitPhysics();
    void ReleasePhysics();

    GameMaterial* Find(const char* name) const;
    PhysicsMaterial* FindPhysicsMaterial(const char* name) const;
    GameMaterial* GetDefault() const;
    int GetDefaultIndex() const { return m_defaultIndex; }
    int Count() const { return static_cast<int>(m_materials.size()); }
    GameMaterial* At(int index) const;
    // The game material a physics material was made for (null for none).
    static GameMaterial* FromPhysics(const PhysicsMaterial* material);

private:
    void Release();

    ScriptDict m_table;
    std::vector<GameMaterial*> m_materials;
    int m_defaultIndex = -1;
};

}  // namespace vk2::ai
