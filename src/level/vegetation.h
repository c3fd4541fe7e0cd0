#pragma once
// A plant or tree on a race level: its trunk is a capsule collider that is
// either solid ("hard_physic", also an obstacle vehicles steer around) or
// flexible, passed through by vehicles; a vehicle touching a flexible plant
// that is on screen bends it away, playing its FALL animation once.
#include <cstdint>

#include "entity/animated_entity.h"

namespace vk2::ai {

class Vegetation : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kActivityFall = 22;
    static constexpr int kFlexibleGroup = 3;  // touched, never pushing
    static constexpr int kHardGroup = 0;

    Vegetation();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;
    bool SetProperty(const char* key, const char* text) override;
    bool CreatePhysics() override;
    void StartTouch(BaseEntity* other) override;

    // The scale clamped to 0.1..128; with a model, the local bounds are the
    // model's times the scale.
    void SetScale(float scale);
    bool IsFlexible() const { return m_flexible; }
    bool IsHardPhysic() const { return m_hardPhysic; }
    bool IsBent() const { return m_bent; }

    float m_scale = 1.0f;
    float m_trunkRadius = 1.0f;
    float m_trunkLength = 1.0f;
    bool m_flexible = false;
    bool m_hardPhysic = false;
    bool m_bent = false;

private:
    // The hard trunk's obstacle box, 1.5 trunk radii around it.
    void AddTrunkObstacle();
};

void RegisterVegetationClass();

}  // namespace vk2::ai
