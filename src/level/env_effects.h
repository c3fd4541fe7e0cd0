#pragma once
// Environment effects that level designers fire through actions: a camera
// shake, a screen fade, a pusher of named physics entities, a blood decal
// projected once onto the surface behind it, and a static energy shield
// whose glow, hum and collision fade in and out as it is switched. The
// shake and the fade are carried out by the player view; these entities
// only hand it their settings.
#include <cstdint>

#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class EnvShake : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    EnvShake();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;

    void ActionStartShake(const ActionArgs& args);
    void ActionSetAmplitude(const ActionArgs& args);
    void ActionSetFrequency(const ActionArgs& args);
    void ActionSetRadius(const ActionArgs& args);
    void ActionSetDuration(const ActionArgs& args);
    // The shake's centre: the local player with "player_oriented" when one
    // exists, else the shaker.
    Vec3 ShakeCentre();

    float m_amplitude = 0.8f;
    float m_frequency = 80.0f;
    float m_radius = 30.0f;
    float m_duration = 5.0f;
    bool m_playerOriented = false;
};

class EnvFade : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    EnvFade();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;

    void ActionSetColor(const ActionArgs& args);
    void ActionSetAlpha(const ActionArgs& args);
    void ActionSetTime(const ActionArgs& args);
    void ActionStart(const ActionArgs& args);

    // An opaque colour of three channels 0..1 (each clamped first), each
    // the integer part of channel x 255.
    static uint32_t ColorFromChannels(const Vec3& rgb);

    uint32_t m_color = 0xFF000000u;
    float m_alpha = 1.0f;
    float m_fadeTime = 2.0f;
};

class PhysPusher : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr float kSpin = 7.853982f;  // 2.5 pi radians a second

    PhysPusher();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void DrawDebug() override;

    void ActionTrigger(const ActionArgs& args);

    int32_t m_impactMode = 0;  // 0 force, 1 impulse, 2 set velocity
    EntityName m_target1;
    EntityName m_target2;
    EntityName m_target3;
    EntityName m_target4;
    float m_value = 0.0f;
    bool m_atPos = true;
};

class BloodSplatDecal : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr float kRayLength = 10.0f;

    BloodSplatDecal();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;
    bool PostSpawn() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;

    void ActionProject(const ActionArgs& args);

    float m_maxSize = 2.0f;
    bool m_projectOnStart = true;
};

class StaticShield : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kHumCue = 6;
    static constexpr int kHiddenPin = 14;
    static constexpr float kFadeRate = 0.5f;  // intensity a second
    static constexpr float kHumRangeSq = 400.0f;

    StaticShield();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool Load(xml::Node node) override;
    void LoadRuntime(SaveGame& save) override;
    bool SetProperty(const char* key, const char* text) override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;

    void ActionActivate(const ActionArgs& args);
    void ActionDeactivate(const ActionArgs& args);

    // Nothing with "only_shield"; else the width clamped to 2..20, the
    // joints "joint_left" and "joint_right" (those the model has) moved to
    // -+width/2 and the local bounds' x extent with them.
    void SetWidth(float width);
    // Switches the collider's collisions; the glow follows in Think.
    void SetActive(bool on);
    // The body the shield switches: the entity's own with "only_shield",
    // else the shield body, else whatever body the entity has.
    PhysicsObject* Collider() const;

    PhysicsObject* m_shieldBody = nullptr;
    float m_width = 5.0f;
    float m_renderValue = 0.0f;
    bool m_active = true;
    bool m_onlyShield = false;

private:
    void SetParam(int slot, float value);
    void SetPin(int pin, uint32_t value);
    // Parameter 0 and pin 14 for the intensity.
    void ShowIntensity();
    void StopHum();
};

void RegisterEnvEffectClasses();

}  // namespace vk2::ai
