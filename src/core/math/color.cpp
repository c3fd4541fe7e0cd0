/*
 * Converts packed colours to hue, saturation and value and back. Both directions number the six
 * hue sectors alike, so the second undoes the first apart from rounding.
 */
#include "core/math/color.h"

namespace vk2 {

void RgbToHsv(uint32_t rgb, float& value, float& saturation, float& hue) {
    const float r = static_cast<float>((rgb >> 16) & 0xFF);
    const float g = static_cast<float>((rgb >> 8) & 0xFF);
    const float b = static_cast<float>(rgb & 0xFF);

    // Hexcone sextants, tested in a fixed order; anything else is grey.
    float h;
    float mx, mn;
    // The strict comparison in each branch guarantees mx > mn, so neither the hue division nor the
    // saturation division meets a zero. For 0xFF8000, hue is 128 / 255, about 0.5.
    if (r > g && g >= b) {
        h = (g - b) / (r - b); mx = r; mn = b;
    } else if (g >= r && r > b) {
        h = 1.0f + (g - r) / (g - b); mx = g; mn = b;
    } else if (g > b && b >= r) {
        h = 2.0f + (b - r) / (g - r); mx = g; mn = r;
    } else if (b >= g && g > r) {
        h = 3.0f + (b - g) / (b - r); mx = b; mn = r;
    } else if (b > r && r >= g) {
        h = 4.0f + (r - g) / (b - g); mx = b; mn = g;
    } else if (r >= b && b > g) {
        h = 5.0f + (r - b) / (r - g); mx = r; mn = g;
    } else {
        // Reached when all three channels are equal, black included, so red alone gives the value.
        hue = 0.0f;
        saturation = 0.0f;
        value = r / 255.0f;
        return;
    }
    hue = h;
    value = mx / 255.0f;
    saturation = (mx - mn) / mx;
}

uint32_t HsvToRgb(float hue, float saturation, float value) {
    // Negative hues and NaN would otherwise truncate into sector 0.
    if (!(hue >= 0.0f) || hue >= 6.0f) return 0;
    const float top = value * 255.0f;
    const float bottom = (1.0f - saturation) * top;
    const float span = top - bottom;
    float r, g, b;
    // The middle channel rises in even sectors and falls in odd ones. Hue 0.5 at full saturation
    // and value gives green 127.5, hence 0xFF7F00.
    switch (static_cast<int>(hue)) {
        case 0: r = top; g = bottom + span * hue; b = bottom; break;
        case 1: g = top; r = bottom + span * (2.0f - hue); b = bottom; break;
        case 2: g = top; r = bottom; b = bottom + span * (hue - 2.0f); break;
        case 3: b = top; g = bottom + span * (4.0f - hue); r = bottom; break;
        case 4: b = top; r = bottom + span * (hue - 4.0f); g = bottom; break;
        case 5: r = top; b = bottom + span * (6.0f - hue); g = bottom; break;
        default: return 0;
    }
    // Truncates, then clamps so that an oversized channel cannot carry into its neighbour.
    const auto channel = [](float c) -> uint32_t {
        const int v = static_cast<int>(c);
        return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    return channel(r) * 65536u + channel(g) * 256u + channel(b);
}

}  // namespace vk2
