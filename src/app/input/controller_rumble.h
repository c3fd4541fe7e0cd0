#pragma once
// Game-pad rumble: per pad a short list of effects, each driving the two
// motors for a while. Every game-logic frame the strongest speed of each
// motor among a pad's running effects is sent to the pad.
#include <cstdint>

namespace vk2 {

constexpr int kRumblePads = 4;
constexpr int kMaxRumbleEffects = 16;

struct RumbleEffect {
    int32_t id;      // -1 = anonymous
    float timeLeft;  // seconds
    uint16_t left;   // left (low-frequency) motor speed
    uint16_t right;  // right (high-frequency) motor speed
};

// A strength 0..1 as a motor speed: strength x 65535 truncated, so 1.0 gives
// 65535 and 0.5 gives 32767. Strengths outside 0..1 (and NaN) are clamped.
uint16_t RumbleSpeed(float strength);

// Adds an effect to a pad (0..3), or, for an id other than -1 that the pad
// already runs, refreshes that effect's speeds and duration. A pad with 16
// effects ignores the request, and so does a pad index outside 0..3.
void AddControllerRumble(int pad, int id, float duration, uint16_t left, uint16_t right);
// The primary and secondary forms use the pad of the first and second player
// and do nothing when that player has no pad (or input is not started).
void AddPrimaryControllerRumble(int id, float strength, float duration);
void AddPrimaryControllerRumble2(int id, float rightStrength, float duration, float leftStrength);
void AddSecondaryControllerRumble(float strength, float duration);
void AddSecondaryControllerRumble2(int id, float rightStrength, float duration, float leftStrength);
void AddPadControllerRumble(int id, float strength, int pad, float duration);
void AddPadControllerRumble2(int id, float rightStrength, int pad, float duration, float leftStrength);

// Once per game-logic frame: drives every pad at the strongest speeds of its
// effects (zero while cl_rumble is 0) and ages the effects by the clock's
// real frame delta, dropping those that ran out (they still count in the
// frame in which they run out).
void UpdateControllerRumble();
// The same step with the frame delta and the cl_rumble switch given.
void UpdateControllerRumble(float realDelta, bool rumbleOn);
// Drops every effect and stops the motors of all four pads.
void ResetControllerRumble();

// The effects a pad runs, in the order they were added (for tests and tools).
int GetRumbleEffectCount(int pad);
const RumbleEffect* GetRumbleEffects(int pad);

}  // namespace vk2
