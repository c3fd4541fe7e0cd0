/*
 * Computes the fog for one moment of a blend; Step turns game time into a fraction and LerpFog
 * mixes the values.
 */
#include "entity/fog_blend.h"

#include <cmath>

namespace vk2::ai {

FogValues LerpFog(const FogValues& a, const FogValues& b, float f) {
    FogValues out;
    uint32_t color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a.color >> shift) & 0xFFu) / 255.0f;
        const float cb = static_cast<float>((b.color >> shift) & 0xFFu) / 255.0f;
        long v = std::lround((ca + (cb - ca) * f) * 255.0f);
        // An f outside 0 to 1 could leave the byte range and spill into the neighbouring channel.
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        color |= static_cast<uint32_t>(v) << shift;
    }
    out.color = color;
    out.start = a.start + (b.start - a.start) * f;
    out.end = a.end + (b.end - a.end) * f;
    out.power = a.power + (b.power - a.power) * f;
    out.threshold = a.threshold + (b.threshold - a.threshold) * f;
    return out;
}

FogValues FogBlend::Step(float now, float duration) {
    // A zero duration would divide 0 by 0 in the first frame: apply at once.
    if (duration <= 0.0f || now > startTime + duration) {
        startTime = -1.0f;
        return to;
    }
    // Started at 10 with duration 2, time 11 gives f = 0.5. Time 12 gives f = 1 with the blend
    // still running; the first later step ends it.
    return LerpFog(from, to, (now - startTime) / duration);
}

}  // namespace vk2::ai
