#pragma once
// The game clock: turns the engine's real frame time into game time. Pauses,
// a fixed step, a clamp of long frames and two scale factors act on the
// game delta; after a resume three frames are clamped so that a long pause
// does not become one huge step. Advanced once per frame by the
// application; main thread only.
#include <cstdint>

namespace vk2 {

// Longest frame the clock lets through unless timer_avoidFrameClamp is set.
constexpr float kGameClockMaxFrame = 0.1f;
// Frames clamped after the resume broadcast.
constexpr int32_t kGameClockResumeFrames = 3;

struct GameClock {
    static float gameTime;   // sum of the game deltas since Reset
    static float realTime;   // engine time given at the last Advance
    static float delta;      // game delta of the frame
    static float invDelta;   // 1 / delta, 0 for a zero delta
    static float realDelta;  // engine frame delta given at the last Advance
    static int32_t frameCount;  // raised by the frame handler before each Advance
    static float timeFactor;    // 1 after Reset; slow motion and the like
    static int32_t resumeClamp;  // frames still clamped after a resume

    // Zeroes the clock, sets the time factor to 1 and (the first time) puts
    // the clock's listener on the bus, which hears the resume broadcast.
    static void Reset();
    // The game delta of a real frame delta, without side effects.
    static float ComputeDelta(float realFrameDelta);
    static void Advance(float engineTime, float realFrameDelta);
    // Removes the listener from the bus (shutdown).
    static void Shutdown();
};

// lowViolence as a bool.
bool IsLowViolence();

}  // namespace vk2
