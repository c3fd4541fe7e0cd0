// The colour and flag functions the UI manager offers the scripts: pure
// operations on 32-bit 0xAARRGGBB values and bit sets.
#pragma once

#include <cstdint>

namespace vk2 {

constexpr uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}
// Byte 3 alpha, 2 red, 1 green, 0 blue.
constexpr uint32_t GetArgbByte(uint32_t argb, int byte) { return (argb >> (8 * byte)) & 0xFFu; }
constexpr uint32_t SetArgbByte(uint32_t argb, int byte, uint32_t value) {
    return (argb & ~(0xFFu << (8 * byte))) | ((value & 0xFFu) << (8 * byte));
}
constexpr bool HasBitFlag(uint32_t value, uint32_t flags) { return (value & flags) != 0; }
constexpr uint32_t SetBitFlag(uint32_t value, uint32_t flags) { return value | flags; }
constexpr uint32_t ResetBitFlag(uint32_t value, uint32_t flags) { return value & ~flags; }

}  // namespace vk2
