#pragma once
// A door that opens and closes by playing its model's OPEN and CLOSE
// activities, driven by the actions "Open", "Close" and "Toggle" (and the
// script methods Open and Close). It reports the start of opening, fully
// open (the frame command "open" of its OPEN animation), the start of
// closing and fully closed. It thinks through the always-think list while
// it moves and only then.
#include "entity/action_events.h"
#include "entity/animated_entity.h"
#include "entity/state_thread.h"

namespace vk2::ai {

class SimpleDoor : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    // m_state values.
    static constexpr int kOpening = 0, kOpen = 1, kClosing = 2, kClosed = 3;
    // State ids.
    static constexpr int kStateOpen = 6, kStateOpening = 7, kStateClosed = 8, kStateClosing = 9;

    SimpleDoor();
    ~SimpleDoor() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    bool PostSpawn() override;
    void DrawDebug() override;
    // The door has no body of its own.
    bool CreatePhysics() override { return false; }
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    void Open();
    void Close();
    void Toggle();

    void ActionOpen(const ActionArgs& args);
    void ActionClose(const ActionArgs& args);
    void ActionToggle(const ActionArgs& args);

    int StateOpening(int& stage);
    int StateOpen(int& stage);
    int StateClosing(int& stage);
    int StateClosed(int& stage);

    int GetState() const { return m_state; }
    EntityStateThread& StateMachine() { return m_stateThread; }
    const BoneMask& KinematicMask() const { return m_kinematicMask; }

    Vec3 m_sweepBoxOrigin;
    Vec3 m_sweepBoxHalfExt{0.5f, 0.5f, 0.5f};
    int32_t m_controlPoint = 0;
    float m_dps = 0.0f;
    int32_t m_state = kClosed;
    EntityStateThread m_stateThread{this};
    bool m_startOpened = false;
    bool m_playOpen = false;
    ActionList m_startOpening;
    ActionList m_fullyOpen;
    ActionList m_startClosing;
    ActionList m_fullyClosed;

private:
    void SwitchTo(int stateId);

    BoneMask m_kinematicMask;
};

// Shows the last frame of the activity's sequence, held (speed 0), when the
// model has one; false when it has none.
bool ShowLastFrameOf(AnimatedEntity* entity, int activity);

void RegisterDoorClass();

}  // namespace vk2::ai
