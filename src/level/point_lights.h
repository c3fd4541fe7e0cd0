#pragma once
// The placeable dynamic point light (PointLight): a light of the world
// scene that can flicker and pulse its radii by letter strings, be switched
// on and off, and remove itself after one play; the explosions' short flash
// (SpawnExplosionLight); and the level files' boolean attribute reader.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "core/xml/xml_document.h"
#include "entity/base_entity.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

class PointLight : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static PointLight* Cast(BaseEntity* entity);

    // The frames hold the flicker string and the expand string, each with
    // a copy of its first letter behind its last.
    static constexpr int kAnimFrames = 128;
    static constexpr int kMaxFlicker = 127;       // F
    static constexpr int kMaxFlickerExpand = 126;  // F + E

    PointLight();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    void Remove() override;
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;
    void SetTransform(const Matrix44& m) override;
    void MoveTransform(const Matrix44& m) override;

    void TurnOn();
    void TurnOff();
    // False (ERROR, nothing changed) for a text of 128 letters or more.
    bool SetFlicker(const char* text);
    // False (ERROR, nothing changed) when F + E + 1 would pass 127.
    bool SetExpand(const char* text);

    void ActionTurnOn(const ActionArgs&) { TurnOn(); }
    void ActionTurnOff(const ActionArgs&) { TurnOff(); }

    bool IsOn() const { return m_lightIndex != rend::kNoLight; }
    uint8_t LightIndex() const { return m_lightIndex; }
    const rend::LightDesc& Light() const { return m_light; }
    rend::LightDesc& Light() { return m_light; }
    const uint8_t* Frames() const { return m_frames; }

    uint8_t m_lightIndex = rend::kNoLight;
    rend::LightDesc m_light;
    uint8_t m_frames[kAnimFrames] = {};
    int32_t m_flickerSize = 0;
    int32_t m_expandSize = 0;
    float m_animTime = 0.0f;
    float m_fps = 30.0f;
    bool m_killAfterPlay = false;
    bool m_startOff = false;

private:
    // The value of the letter at a frame position.
    float FrameValue(int index) const;
    // The scene's record moves with the entity.
    void FollowTransform();
};

// A short flash: the def "Lights_PointLight" at the position with both radii
// and both colours, playing the cl_explosionLightPattern letters once over
// the duration, then gone. Null when the def does not spawn a PointLight.
PointLight* SpawnExplosionLight(const Vec3& position, float innerRadius, float outerRadius, uint32_t color,
                                float duration);

// Reads a boolean attribute of a level node into out: true for a known word
// of either list (any case), false (out unchanged) for a missing node or
// attribute or any other text, an empty one included.
bool ParseBool(xml::Node node, const char* attribute, bool& out);

void RegisterPointLightClass();

}  // namespace vk2::ai
