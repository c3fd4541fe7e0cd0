#pragma once
// Two usable mechanisms with a static body: the switch lever, pulled once
// (it plays OPEN and reports use, and when it may be used many times resets
// after a delay by playing CLOSE), and the valve, a wheel turned while
// used: its value rises towards a maximum, drives a pose parameter, runs
// back while nobody turns it and completes the valve for good at the top.
#include "entity/action_events.h"
#include "entity/animated_entity.h"
#include "entity/state_thread.h"

namespace vk2::ai {

class SwitchLever : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kStateOpen = 6, kStateClose = 8;

    SwitchLever();
    ~SwitchLever() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;
    bool PostSpawn() override { return AnimatedEntity::PostSpawn(); }
    // Starts a pull unless one is done or under way; false, so a player's
    // use lasts one frame.
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    int GetUseableType() override { return 5; }
    bool CreatePhysics() override;
    // Level 1 or more sets the glow bit (28) of the render pins.
    void SetPinFlag(int level);

    void ActionUse(const ActionArgs& args);
    void ActionSetUsable(const ActionArgs& args);
    void ActionSetUnusable(const ActionArgs& args);
    int StateOpen(int& stage);
    int StateClose(int& stage);

    EntityHandle m_activator = kNoEntity;
    float m_resetTime = 0.0f;
    EntityStateThread m_stateThread{this};
    bool m_usableManyTimes = false;
    bool m_used = false;
    ActionList m_startUsingEvent;
    ActionList m_usedEvent;
    ActionList m_startResetingEvent;
    ActionList m_resetEvent;

private:
    BaseEntity* Activator() const;
};

class Valve : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kWorkCue = 6;

    Valve();
    ~Valve() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    // Turns the valve by one frame; true while the user may go on.
    bool Use(BaseEntity* user, BaseEntity* caller, int how) override;
    int GetUseableType() override { return 7; }
    bool CreatePhysics() override;

    void ActionUse(const ActionArgs& args);
    // The value clamped, then the pose value from it.
    void UpdateValue();
    float GetPoseValue() const { return m_poseValue; }

    float m_curValue = -180.0f;
    float m_nextTimeToDecrease = 0.0f;
    float m_increaseSpeed = 30.0f;
    float m_decreaseSpeed = 30.0f;
    float m_startValue = -180.0f;
    float m_maxValue = 540.0f;
    float m_minPoseValue = -180.0f;
    float m_maxPoseValue = 180.0f;
    float m_resetTime = 0.0f;
    bool m_usableManyTimes = false;
    bool m_used = false;
    bool m_playWorkSoundOnDecrease = false;
    ActionList m_startUsingEvent;
    ActionList m_usedEvent;
    ActionList m_startResetingEvent;
    ActionList m_resetEvent;

private:
    void StartWorkSound();
    float m_poseValue = 0.0f;
};

// The value wrapped into [low, high] by whole steps of (high - low): above
// the range it lands in (low, high], below it in [low, high). A range of 0
// or less, or a value or end that is not finite, gives low.
float WrapPoseValue(float value, float low, float high);

void RegisterLeverClasses();

}  // namespace vk2::ai
