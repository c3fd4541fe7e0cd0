#pragma once
// Conversions between packed 0xAARRGGBB colours and hue/saturation/value.

#include <cstdint>

namespace vk2 {

// Hue in sextants, 0 <= hue < 6; value and saturation in [0, 1]. Alpha ignored.
// Grey gives hue 0 and saturation 0.
void RgbToHsv(uint32_t rgb, float& value, float& saturation, float& hue);

// Packed 0x00RRGGBB; a hue outside [0, 6) gives 0.
uint32_t HsvToRgb(float hue, float saturation, float value);

}  // namespace vk2
