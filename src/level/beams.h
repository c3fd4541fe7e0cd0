#pragma once
// Beams: BeamEntity, a decorative light beam along the entity's local Y
// axis with up to two lens-flare halos at its origin; EnvBeam, a thin red
// laser between two entities (or straight ahead) that fires "OnTouched"
// whenever something the filter accepts crosses it. The streaks are slots
// of the particles' beam system.
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "level/lens_flare.h"

namespace vk2::ai {

class BeamEntity : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    BeamEntity();
    ~BeamEntity() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;
    void SetTransform(const Matrix44& m) override;
    void MoveTransform(const Matrix44& m) override;

    void UpdateBeamPoints();
    void RebuildBeam();
    // The halos' enabled flags from the has-halo members, and updating
    // exactly while one is on.
    void ApplyHalos();
    LensFlare* Halo(int i) const { return i == 0 ? m_halo1 : m_halo2; }
    int BeamSlot() const { return m_beamSlot; }

    static BeamEntity* Cast(BaseEntity* entity);

    int32_t m_beamSlot = -1;
    uint32_t m_color = 0xFFFFFFFFu;
    float m_size = 3.0f;
    float m_width = 1.0f;
    bool m_soft = false;
    bool m_hasHalo1 = false;
    LensFlare* m_halo1 = nullptr;
    bool m_hasHalo2 = false;
    LensFlare* m_halo2 = nullptr;
};

class EnvBeam : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr uint32_t kLaserColour = 0xFF500000u;
    static constexpr float kLaserWidth = 0.03f;
    static constexpr float kMaxLengthSq = 10000.0f;

    EnvBeam();
    ~EnvBeam() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;

    void UpdateBeamPoints();
    void ActiveThink();
    void TurnOn();
    void TurnOff();
    void ActionTurnOn(const ActionArgs& args);
    void ActionTurnOff(const ActionArgs& args);
    void ActionToggle(const ActionArgs& args);
    int BeamSlot() const { return m_beamSlot; }

    static EnvBeam* Cast(BaseEntity* entity);

    EntityHandle m_beamStart = kNoEntity;
    EntityName m_beamStartName;
    EntityHandle m_beamEnd = kNoEntity;
    EntityName m_beamEndName;
    EntityHandle m_filter = kNoEntity;
    EntityName m_filterName;
    Vec3 m_beamStartVec;
    Vec3 m_beamEndVec;
    int32_t m_beamSlot = -1;
    float m_beamIntensity = 1.0f;
    bool m_startDisabled = false;
    bool m_active = true;
    bool m_hitSomeone = false;
    ActionList m_touchedEvent;

private:
    void CreateLaser();
};

void RegisterBeamClasses();

}  // namespace vk2::ai
