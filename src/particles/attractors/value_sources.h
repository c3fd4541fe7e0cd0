#pragma once
// Value sources of the attribute attractors: a fixed value, a ramp over the
// particle's life, and 1-D and 2-D tables indexed by 16-bit fractions of
// 65536 (the particle's age, its propPP, the effect's cycle time or a random
// draw). Sampling works in 16-bit fixed point: the index is a shift, the
// fraction the low 16 bits, no division per particle.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "particles/particle.h"
#include "platform/random.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

// The most values one ramp or table holds.
constexpr uint32_t kMaxSourcePoints = 1022;

// The inputs a table can be indexed by.
enum class SourceInput { Lifetime, PropPP, Time, Rand };

// A fresh random input: 2 x (rand() mod 32767), even, at most 65532.
inline uint32_t RandomInput() { return 2u * (uint32_t(plat::Random()) % 32767u); }

template <SourceInput I>
inline uint32_t InputOf(const Particle& p, uint16_t time) {
    if constexpr (I == SourceInput::Lifetime) return p.age;
    else if constexpr (I == SourceInput::PropPP) return p.propPP;
    else if constexpr (I == SourceInput::Time) return time;
    else return RandomInput();
}

// value x 255 rounded to the nearest (ties to even), low 8 bits; below 0
// (or NaN) gives 0.
inline uint32_t ColourByte(float v) {
    const float x = v * 255.0f;
    if (!(x >= 0.0f)) return 0;
    float s = x + 8388608.0f;
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    return bits & 0xFFu;
}

// "{ value v }"; a block without the key leaves 0.
bool ReadValueSource(Lexan& lexer, float* value);

struct Ramp {
    std::vector<uint16_t> times;  // fractions of the life, 65535 the end
    std::vector<float> values;    // already mapped to min .. max

    // "{ min_value a max_value b num_points n { t w ... } }"; false
    // without a points block or without a pair in it.
    bool Read(Lexan& lexer);
    // Holds the first value before the first time, the last after the last;
    // a ramp without points gives 0.
    float Evaluate(uint16_t t) const;
};

struct Table1D {
    uint16_t last = 0;                 // number of points - 1
    std::vector<float> points{0.0f};   // a table never read is one point 0

    // "{ num_points n { p0 p1 ... } }"; without a points block one point 0.
    bool Read(Lexan& lexer);
    float Sample(uint32_t q) const {
        if (last == 0) return points[0];
        const uint32_t v = uint32_t(last) * q;
        const uint32_t i = v >> 16;
        const float f = float(v & 65535u) * (1.0f / 65536.0f);
        return points[i] + (points[i + 1] - points[i]) * f;
    }
};

struct Table2D {
    uint16_t lastRow = 0, lastColumn = 0;
    std::vector<float> values{0.0f};  // row by row, lastColumn + 1 per row

    // "{ num_columns c num_rows r { v00 v01 ... } }"; without a block 1 x 1
    // holding 0.
    bool Read(Lexan& lexer);
    float Sample(uint32_t a, uint32_t b) const {
        const uint32_t ra = uint32_t(lastRow) * a, cb = uint32_t(lastColumn) * b;
        const uint32_t row = ra >> 16, col = cb >> 16;
        const float fr = float(ra & 65535u) * (1.0f / 65536.0f);
        const float fc = float(cb & 65535u) * (1.0f / 65536.0f);
        const uint32_t stride = uint32_t(lastColumn) + 1;
        const float* r0 = values.data() + row * stride + col;
        // One column or one row: the neighbour that does not exist is the
        // value itself (its weight is 0 anyway).
        const uint32_t dc = lastColumn ? 1 : 0;
        const uint32_t dr = lastRow ? stride : 0;
        const float top = r0[0] + (r0[dc] - r0[0]) * fc;
        const float* r1 = r0 + dr;
        const float bottom = r1[0] + (r1[dc] - r1[0]) * fc;
        return top + (bottom - top) * fr;
    }
};

// The source kinds as the attractor templates use them: each reads its
// block and samples one particle.
struct ValueSource {
    float value = 0.0f;
    bool Read(Lexan& lexer) { return ReadValueSource(lexer, &value); }
    float Sample(const Particle&, uint16_t) const { return value; }
};

struct RampSource {
    Ramp ramp;
    bool Read(Lexan& lexer) { return ramp.Read(lexer); }
    float Sample(const Particle& p, uint16_t) const { return ramp.Evaluate(p.age); }
};

template <SourceInput I>
struct Table1DSource {
    Table1D table;
    bool Read(Lexan& lexer) { return table.Read(lexer); }
    float Sample(const Particle& p, uint16_t time) const { return table.Sample(InputOf<I>(p, time)); }
};

template <SourceInput A, SourceInput B>
struct Table2DSource {
    Table2D table;
    bool Read(Lexan& lexer) { return table.Read(lexer); }
    float Sample(const Particle& p, uint16_t time) const {
        const uint32_t a = InputOf<A>(p, time);
        const uint32_t b = InputOf<B>(p, time);
        return table.Sample(a, b);
    }
};

}  // namespace vk2::rend
