#pragma once
// The packings of particle values into float shader constants: integers
// written into the low mantissa bits of floats of a fixed exponent, which
// the particle shaders take apart again.
#include <cstdint>
#include <cstring>

namespace vk2::rend {

inline float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline uint32_t BitsOfFloat(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// 32768 + (256 a + b) / 256 for two colour bytes.
inline float PackP(uint32_t a, uint32_t b) { return FloatFromBits(0x47000000u | (a & 0xFFu) << 8 | (b & 0xFFu)); }
// 8192 + v / 1024 for a 16-bit size field.
inline float PackS(uint16_t v) { return FloatFromBits(0x46000000u + v); }
// 8224 + t / 1024 for the signed twist field.
inline float PackT(int16_t t) { return FloatFromBits(uint32_t(0x46008000 + int32_t(t))); }
// 128 + (frameIdx AND mask) / 65536.
inline float PackF(uint16_t frameIdx, uint16_t mask) { return FloatFromBits(0x43000000u | (frameIdx & mask)); }
// 65536 + v + f / 128 with f the 7-bit frame fraction.
inline float PackG(uint16_t v, uint16_t frameIdx, uint16_t mask) {
    const uint32_t f = (uint32_t(frameIdx) >> 9) & (uint32_t(mask) >> 9);
    return FloatFromBits(((uint32_t(v) + 0x8F0000u) << 7) | f);
}
// 16384 + a + b / 512.
inline float PackV(uint32_t a, uint32_t b) { return FloatFromBits(0x46800000u + 512u * a + b); }
// 4096 + sx / 16 + ((sy + 32768) >> 5) / 2048, sx / 16 a whole number so
// that the two fields do not overlap (scaleX in the integer part, scaleY in
// the 11 fraction bits).
inline float PackM(uint16_t sx, int16_t sy) {
    return 4096.0f + float(sx >> 4) + float((int32_t(sy) + 32768) >> 5) / 2048.0f;
}
// 2048 + a + b / 4096 for two quaternion components in [-1, 1].
inline float PackQ(float qa, float qb) {
    const uint32_t a = uint16_t(int32_t((qa + 1.0f) * 32768.0f)) >> 5;
    const uint32_t b = uint16_t(int32_t((qb + 1.0f) * 32768.0f)) >> 4;
    return 2048.0f + float(a) + float(b) / 4096.0f;
}

}  // namespace vk2::rend
