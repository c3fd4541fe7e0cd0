/*
 * Computes a 32-bit hash by mixing four-byte words, then any trailing bytes, into a running state.
 * The one-call function runs a single update and the finishing step, which leaves the state itself
 * unchanged.
 */
#include "core/text/murmur_hash.h"

#include <cstring>

namespace vk2 {

void MurmurHash2Update(MurmurHash2State& state, const void* bytes, size_t length) {
    const uint32_t m = kMurmurMultiplier;
    const auto* data = static_cast<const unsigned char*>(bytes);
    // Null data counts as an empty piece, so a fresh state is seeded with length 0, whatever
    // length was passed.
    if (!data) length = 0;
    uint32_t h = state.h;
    if (h == 0) h = state.seed ^ static_cast<uint32_t>(length);
    while (length >= 4) {
        // Assembling the word from bytes gives the same hash on any byte order and needs no
        // aligned data.
        uint32_t k = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                     static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        length -= 4;
    }
    switch (length) {
    case 3: h ^= static_cast<uint32_t>(data[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m; break;
    default: break;
    }
    state.h = h;
}

uint32_t MurmurHash2Finish(const MurmurHash2State& state) {
    uint32_t h = state.h;
    h ^= h >> 13;
    h *= kMurmurMultiplier;
    h ^= h >> 15;
    return h;
}

uint32_t MurmurHash2(uint32_t seed, const void* bytes, size_t length) {
    MurmurHash2State state{seed, 0};
    MurmurHash2Update(state, bytes, length);
    return MurmurHash2Finish(state);
}

bool IsFiniteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // An exponent field of all ones marks infinity or NaN. For 1.0f the bits are 0x3F800000, so
    // the test passes.
    return (bits & 0x7F800000u) != 0x7F800000u;
}

}  // namespace vk2
