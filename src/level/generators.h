#pragma once
// Two animated mechanisms with a static body, each run by a state thread:
// the monster button, pressed by a hit inside its trigger box (it reports
// "OnActivated" and closes; "Open" opens it again; material parameter 0
// follows its animations), and the generator, switched on and off by
// actions or by use: while on it plays its idle animation, a work effect and
// a looping work sound that follows the start-up and shut-down, pauses when
// it has been out of view for 3 seconds, and can be destroyed.
#include "entity/action_events.h"
#include "entity/animated_entity.h"
#include "entity/state_thread.h"

namespace vk2::ai {

class MonsterButton : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kStateOpening = 7, kStateClosing = 9;

    MonsterButton();
    ~MonsterButton() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    bool PostSpawn() override;
    void DrawDebug() override;
    // A hit inside the trigger box presses the button; its health stays.
    void TakeDamage(const DamageInfo& info) override;
    bool CreatePhysics() override;
    // Glow bit 28 of the render pins: set when the alien view may make the
    // button glow and level > 0.
    void SetPinFlag(int level);

    void SetClosed(bool closed);
    // The trigger box in the world: axis-aligned, the rotation left out.
    void GetTriggerBox(Vec3& min, Vec3& max);
    bool IsDisabled() const { return m_disabled; }
    // The last value handed to material parameter 0.
    float GetGlow() const { return m_glow; }

    void ActionActivateAndClose(const ActionArgs& args);
    void ActionOpen(const ActionArgs& args);
    int StateClosing(int& stage);
    int StateOpening(int& stage);

    EntityStateThread m_stateThread{this};
    Vec3 m_triggerHalfExtents{0.5f, 0.5f, 0.5f};
    Vec3 m_triggerTranslation;
    bool m_startClosed = false;
    bool m_disabled = false;
    bool m_needAlienViewGlow = true;
    ActionList m_activatedEvent;

private:
    void SetGlow(float value);
    float m_glow = 0.0f;
};

class Generator : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kStateInactive = 12, kStateActive = 13, kStateDeactivate = 14, kStateActivate = 15;
    static constexpr int kWorkCue = 6;
    // Out of view for longer than this, a running generator pauses.
    static constexpr float kUnseenPause = 3.0f;

    Generator();
    ~Generator() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    bool Load(xml::Node node) override;
    // Without a level-file node the generator starts as Load would start it.
    bool PostSpawn() override;
    // Toggles m_active; the states follow. False: a use lasts one frame.
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    int GetUseableType() override { return m_active ? 6 : 5; }
    void Killed(const DamageInfo& info) override;
    bool CreatePhysics() override;

    // The camera within 10 units, or drawn this frame.
    bool IsNearOrInView();
    // The work sound's level: x > 0 with the listener within 10 units plays
    // cue 6 at that volume, anything else stops it.
    void SetWorkSoundLevel(float x);
    float GetGlow() const { return m_glow; }
    int CurrentStateId() const;

    void ActionActivate(const ActionArgs& args);
    void ActionDeactivate(const ActionArgs& args);
    void ActionSetUsable(const ActionArgs& args);
    void ActionSetUnusable(const ActionArgs& args);
    int StateInactive(int& stage);
    int StateActivate(int& stage);
    int StateWork(int& stage);
    int StateDeactivate(int& stage);

    bool m_active = false;
    bool m_usable = true;
    float m_lastTimeInPVS = 0.0f;
    EntityHandle m_workEffect = kNoEntity;
    EntityStateThread m_stateThread{this};
    ActionList m_activateEvent;
    ActionList m_deactivateEvent;

private:
    void StartFromSwitch();
    void SetGlow(float value);
    class EffectEntity* WorkEffect() const;
    float m_glow = 0.0f;
    bool m_started = false;  // Load (or PostSpawn) queued the first state
};

void RegisterButtonGeneratorClasses();

}  // namespace vk2::ai
