#pragma once
// The level entity that holds a level's look: fog, the sun light's direction
// and colours, shadow parameters, post-effect colour remap and bloom, the
// exposure scale, the grass wind, the sun flare and ambient effect names.
// The renderer reads console variables and the script table "PostEffects";
// this entity pushes its values into them whenever a property changes and
// reads them back before the look is saved into a level file. It also runs
// the fog blend toward the current fogscape's values. The first one made is
// the global instance.
#include <string>

#include "core/math/vec3.h"
#include "entity/base_entity.h"
#include "entity/fog_blend.h"

namespace vk2::ai {

class EnvFogscape;

class EnvironmentSettings : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    static constexpr const char* kDefaultSunFlareTexture = "textures\\star_smooth";

    EnvironmentSettings();
    ~EnvironmentSettings() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    bool SetProperty(const char* key, const char* text) override;
    void DrawDebug() override;

    // Members into the console variables (in a fixed order), then the
    // post-effect fields.
    void ApplySettings();
    void PushPostEffectParams();
    // The reverse, before the entity is written to a level file.
    void ReadPostEffectParams();
    // Starts a blend from the current fog variables to these values.
    void BlendTo(const FogValues& target);
    const FogBlend& Blend() const { return m_blend; }

    // --- Fogscapes: at most 128 listed, two of them visited each think.
    static constexpr uint32_t kMaxFogscapes = 128;
    // Lists the fogscape; the 129th is refused (ERROR) and stays unlisted.
    void RegisterFogscape(EnvFogscape* fogscape);
    // Drops it from the list, keeping the order of the others; when it was
    // the current one there is none any more.
    void UnregisterFogscape(EnvFogscape* fogscape);
    // Blends from the current fog variables to the current fogscape's values.
    void BlendToFogscape();
    EnvFogscape* GetCurrentFogscape() const;
    void SetCurrentFogscape(EnvFogscape* fogscape);
    uint32_t GetFogscapeCount() const { return m_fogscapeCount; }
    // The listed fogscape at i; null for an empty entry.
    EnvFogscape* GetFogscape(uint32_t i) const;

    void ActionSetFogColor(const ActionArgs& args);
    void ActionSetFogPower(const ActionArgs& args);
    void ActionSetFogThreshold(const ActionArgs& args);
    void ActionSetFogStart(const ActionArgs& args);
    void ActionSetFogEnd(const ActionArgs& args);

    uint32_t m_fogColor = 0x10101010u;
    float m_fogPower = 1.0f;
    float m_fogStart = 0.0f;
    float m_fogEnd = 1000.0f;
    float m_fogThreshold = 1.0f;
    uint32_t m_ambientColor = 0xFFFFFFFFu;
    uint32_t m_diffuseColor = 0xFFFFFFFFu;
    uint32_t m_specularColor = 0xFFFFFFFFu;
    Vec3 m_lightDir{0.0f, -1.0f, 0.0f};
    float m_shadowDir = 40.0f;
    float m_shadowDistance = 20.0f;
    float m_shadowMaxHeight = 2.5f;
    uint32_t m_remapTinDelta = 0xFFFFFFFFu;
    uint32_t m_remapBias = 0;
    float m_remapBiasAlpha = 1.0f;
    float m_remapTinLerp = 0.5f;
    float m_bloomnessFactor = 1.0f;
    float m_exposureScale = 0.5f;
    float m_windYaw = 0.0f;
    EntityName m_areaEffect;
    EntityName m_areaEffect2;
    EntityName m_areaEffectOnSpeed;
    EntityName m_areaScreenEffect;
    // The sun flare starts at its console variables' defaults.
    float m_sunFlareSize = 100.0f;
    float m_sunFlareOccl = 0.5f;
    float m_sunFlareAngle = 150.0f;
    uint32_t m_sunFlareColor = 0x00C89682u;
    std::string m_sunFlareTexture;

private:
    FogBlend m_blend;
    EntityHandle m_fogscapes[kMaxFogscapes];
    uint32_t m_fogscapeCount = 0;
    uint32_t m_fogscapeCursor = 0;
    EntityHandle m_currentFogscape = kNoEntity;
};

// The global instance, null when none.
EnvironmentSettings* GetEnvironmentSettings();

}  // namespace vk2::ai
