/*
 * Advance passes the real frame delta through ComputeDelta, stores the result in the static clock
 * fields and uses up one clamped frame. A bus listener refills that count on the resume message.
 * Reset registers the listener only if a bus exists by then.
 */
#include "app/clock/game_clock.h"

#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"

namespace vk2 {

float GameClock::gameTime = 0.0f;
float GameClock::realTime = 0.0f;
float GameClock::delta = 0.0f;
float GameClock::invDelta = 0.0f;
float GameClock::realDelta = 0.0f;
int32_t GameClock::frameCount = 0;
float GameClock::timeFactor = 1.0f;
int32_t GameClock::resumeClamp = 0;

namespace {

class ClockListener : public BusListener {
public:
    void OnMessage(const BusMessage& m) override
    {
        if (m.id == kMsgResume)
            GameClock::resumeClamp = kGameClockResumeFrames;
    }
};

ClockListener g_listener;
int g_listenerSlot = -1;
MessageBus* g_listenerBus = nullptr;

}  // namespace

void GameClock::Reset()
{
    gameTime = realTime = delta = invDelta = realDelta = 0.0f;
    frameCount = 0;
    timeFactor = 1.0f;
    MessageBus* bus = GetMessageBus();
    // A repeated Reset on the same bus must not register the listener twice.
    if (bus && (g_listenerBus != bus || g_listenerSlot < 0)) {
        g_listenerSlot = bus->AddListener(&g_listener);
        g_listenerBus = bus;
    }
}

void GameClock::Shutdown()
{
    // The slot number belongs to the bus that issued it, so a replaced bus is left alone.
    if (g_listenerBus && g_listenerBus == GetMessageBus() && g_listenerSlot >= 0)
        g_listenerBus->RemoveListener(g_listenerSlot);
    g_listenerSlot = -1;
    g_listenerBus = nullptr;
}

float GameClock::ComputeDelta(float d)
{
    if (cvars::timer_uiPause.GetBool() || cvars::timer_sysPause.GetBool())
        return 0.0f;
    float base;
    // The resume clamp outranks the fixed step and timer_avoidFrameClamp: a 2.5 s frame gives 0.1,
    // or 0.05 with a time factor of 0.5 and a scale of 1.
    if (resumeClamp > 0)
        base = d < kGameClockMaxFrame ? d : kGameClockMaxFrame;
    else if (cvars::timer_fixedstep.GetBool())
        base = cvars::timer_fixedvalue.GetFloat();
    else if (cvars::timer_avoidFrameClamp.GetBool() || d < kGameClockMaxFrame)
        base = d;
    else
        base = kGameClockMaxFrame;
    // A string-typed scale reads 0.
    return base * timeFactor * cvars::timer_timeScale.GetFloat();
}

void GameClock::Advance(float engineTime, float realFrameDelta)
{
    const float d = ComputeDelta(realFrameDelta);
    // Lowered after ComputeDelta has read it, so three Advance calls see the clamp; paused frames
    // use it up too.
    if (resumeClamp > 0)
        --resumeClamp;
    gameTime += d;
    realTime = engineTime;
    realDelta = realFrameDelta;
    delta = d;
    invDelta = d != 0.0f ? 1.0f / d : 0.0f;
}

bool IsLowViolence()
{
    return cvars::lowViolence.GetBool();
}

}  // namespace vk2
