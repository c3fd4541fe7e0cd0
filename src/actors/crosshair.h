#pragma once
// The HUD crosshair of the player character: a centre cross and four ticks
// whose distance follows the aim's smoothed steadiness, coloured by what
// lies under it; on a turret, one small cross where each barrel points.
#include <cstdint>

#include "core/math/vec2.h"

namespace vk2::ai {

class PlayerCharacter;

struct CrosshairLine {
    Vec2 a;
    Vec2 b;
    uint32_t colour = 0;  // 0xAARRGGBB
};

struct CrosshairLines {
    static constexpr int kCapacity = 12;
    CrosshairLine lines[kCapacity];
    int count = 0;
    void Add(const Vec2& a, const Vec2& b, uint32_t colour) {
        if (count < kCapacity) lines[count++] = CrosshairLine{a, b, colour};
    }
};

// The crosshair's lines for the player on a screen of that size, after the
// smoothed accuracy followed its target over the frame time; false (no
// lines, the smoothed value kept) when nothing is drawn: a dead player, a
// turret, neither ranged mode nor a raised shield nor swarm isolation, or a
// target accuracy that is not finite.
bool BuildCrosshair(PlayerCharacter& player, float frameTime, int width, int height, CrosshairLines& out);

// The tick distance in pixels for a smoothed accuracy.
int CrosshairTickDistance(float smoothed);

}  // namespace vk2::ai
