#pragma once
// A fog zone. While enabled, the nearest fogscape the camera sees within 100
// units becomes the current one, and the environment settings blend the fog
// to its values over g_fogBlendTime. Fogscapes list themselves with the
// global environment settings when spawned and leave the list when removed;
// they never think themselves: the environment settings visit them.
#include "entity/base_entity.h"
#include "entity/fog_blend.h"

namespace vk2::ai {

class EnvFogscape : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    static constexpr float kNearDistanceSq = 10000.0f;  // 100 units

    EnvFogscape();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Remove() override;
    bool PostSpawn() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;

    // The entity as a fogscape, or null when it is not one.
    static EnvFogscape* Cast(BaseEntity* entity);
    // Makes f the current fogscape when it is enabled, seen and nearer than
    // the current one (a tie keeps the current one).
    static void Update(EnvFogscape* f);
    // Within 100 units of the scene camera, with a free line of sight.
    static bool IsNearCamera(EnvFogscape* f);
    // Squared distance to the scene camera.
    float CameraDistanceSq();
    FogValues GetFogValues() const { return {m_fogColor, m_fogStart, m_fogEnd, m_fogPower, m_fogThreshold}; }

    void ActionEnable(const ActionArgs&) { m_enabled = true; }
    void ActionDisable(const ActionArgs&) { m_enabled = false; }

    uint32_t m_fogColor = 0x10101010u;
    float m_fogStart = 0.0f;
    float m_fogEnd = 1000.0f;
    float m_fogPower = 1.0f;
    float m_fogThreshold = 1.0f;
    float m_fadeTime = 1.0f;  // stored only: fogscape blends take g_fogBlendTime
    bool m_enabled = true;
};

}  // namespace vk2::ai
