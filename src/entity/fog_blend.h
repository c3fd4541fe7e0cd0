#pragma once
// A fog blend: five fog values moving from their start values to targets
// over a duration, starting at a game time (-1 when no blend runs). The
// colour blends per byte as fractions of 255, rounded to the nearest byte.
#include <cstdint>

namespace vk2::ai {

struct FogValues {
    uint32_t color = 0x10101010u;
    float start = 0.0f;
    float end = 1000.0f;
    float power = 1.0f;
    float threshold = 1.0f;
};

// Each value start + (target - start) x f; the colour per channel.
FogValues LerpFog(const FogValues& from, const FogValues& to, float f);

struct FogBlend {
    FogValues from;
    FogValues to;
    float startTime = -1.0f;

    bool Running() const { return startTime >= 0.0f; }
    void Start(const FogValues& current, const FogValues& target, float now) {
        from = current;
        to = target;
        startTime = now;
    }
    // The values at game time now; past start + duration (or at once for a
    // duration of 0 or less) the targets, and the blend ends.
    FogValues Step(float now, float duration);
};

}  // namespace vk2::ai
