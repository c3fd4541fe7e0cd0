#pragma once
// A trigger target that blends the fog from its current values to its own
// over its own time when its action ApplyFogSettings fires. It thinks only
// while a blend runs; a running blend cannot be restarted.
#include "entity/base_entity.h"
#include "entity/fog_blend.h"

namespace vk2::ai {

class EnvFog : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();

    EnvFog();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;

    void ApplyFogSettings();
    void ActionApplyFogSettings(const ActionArgs&) { ApplyFogSettings(); }

    uint32_t m_fogColor = 0x10101010u;
    float m_fogStart = 0.0f;
    float m_fogEnd = 1000.0f;
    float m_fogPower = 1.0f;
    float m_fogThreshold = 1.0f;
    float m_fadeTime = 1.0f;

private:
    FogBlend m_blend;
};

}  // namespace vk2::ai
