// 32-bit MurmurHash2, in one call or over data that arrives in parts,
// and the finite-float check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk2 {

constexpr uint32_t kMurmurMultiplier = 0x5bd1e995u;

struct MurmurHash2State {
    uint32_t seed = 0;
    uint32_t h = 0;  // 0 = not started
};

// Mixes one piece. A state not yet started takes seed ^ length of this piece;
// each piece mixes its own 1 to 3 trailing bytes at its end. Hashes built in
// pieces therefore differ from one call over the whole, and stored checksums
// depend on exactly this form.
void MurmurHash2Update(MurmurHash2State& state, const void* bytes, size_t length);
// The final avalanche of a state.
uint32_t MurmurHash2Finish(const MurmurHash2State& state);
// One-call form: equals the published MurmurHash2 of the bytes with that seed.
uint32_t MurmurHash2(uint32_t seed, const void* bytes, size_t length);

// False for NaN and both infinities.
bool IsFiniteFloat(float value);

}  // namespace vk2
