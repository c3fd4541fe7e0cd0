#pragma once
// The engine's one random generator. It reproduces the sequence of the
// classic C runtime generator the game's formulas were tuned with:
// x = x * 214013 + 2531011 (mod 2^32), result (x >> 16) & 0x7FFF.
// Never call the C library's rand(); call these.
#include <cstdint>

namespace vk2::plat {

constexpr int kRandMax = 32767;

// Seeds the generator (the initial seed is 1).
void SeedRandom(uint32_t seed);
// Next value in 0..32767.
int Random();

}  // namespace vk2::plat
