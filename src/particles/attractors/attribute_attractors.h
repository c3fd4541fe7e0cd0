#pragma once
// The attribute attractors as templates: the attribute, the source kinds,
// the mode and the frame are template arguments, so the per-particle loop
// of each kind runs with everything fixed and tests nothing per particle.
#include <cmath>
#include <cstdint>

#include "core/lexan/lexan.h"
#include "core/kernel/logger.h"
#include "particles/attractor.h"
#include "particles/attractors/value_sources.h"
#include "particles/particle_pools.h"

namespace vk2::rend {

enum class Attribute { Opacity, ScaleX, ScaleY, Twist, FrameIdx, PropPP, Position, Velocity, Color, Rotation };
enum class AttractMode { Set, Add, Mult };

namespace attract {

// The low 16 bits of the integer part of v x scale (NaN as 0, saturated).
inline uint16_t Store16(float v, float scale) { return ToFixed16(v, scale); }
inline uint16_t Add16(uint16_t field, float v, float k, float scale) {
    return uint16_t(uint32_t(field) + uint32_t(SaturateToInt(k * v * scale)));
}
// field x v^k, the field read as unsigned; a factor that is no number
// (a negative v) changes nothing.
inline uint16_t Mult16(uint16_t field, float factor) {
    if (std::isnan(factor)) return field;
    return uint16_t(uint32_t(SaturateToInt(factor * float(field))));
}

inline uint16_t& Field16(Particle& p, Attribute a) {
    switch (a) {
        case Attribute::ScaleX: return p.scaleX;
        case Attribute::ScaleY: return p.scaleY;
        case Attribute::Twist: return reinterpret_cast<uint16_t&>(p.twist);
        case Attribute::FrameIdx: return p.frameIdx;
        default: return p.propPP;
    }
}
constexpr float ScaleOf(Attribute a) {
    return a == Attribute::FrameIdx || a == Attribute::PropPP ? 65536.0f : 1024.0f;
}

// d . R transposed: a world direction into the effect's frame.
inline Vec3 IntoFrame(const Matrix44& m, const Vec3& d) {
    return {d.Dot(m.GetRow(0)), d.Dot(m.GetRow(1)), d.Dot(m.GetRow(2))};
}

}  // namespace attract

// One source: opacity, scaleX, scaleY, twist, frameIdx, propPP (set, add,
// mult) and position and velocity (mult).
template <Attribute A, AttractMode M, class Source>
class OneSourceAttractor final : public Attractor {
public:
    bool Parse(Lexan& lexer) override { return source.Read(lexer); }
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float, uint16_t time,
               float k) override {
        Particle* ps = block.particles;
        if constexpr (A == Attribute::Position || A == Attribute::Velocity) {
            static_assert(M == AttractMode::Mult);
            const Vec3 t = transform.GetTranslation();
            for (uint8_t i = first; i < end; ++i) {
                Particle& p = ps[i];
                const float f = std::pow(source.Sample(p, time), k);
                if (std::isnan(f)) continue;
                if constexpr (A == Attribute::Velocity) {
                    p.velocity = p.velocity * f;
                } else {
                    const Vec3 local = attract::IntoFrame(transform, p.position - t);
                    p.position = transform.TransformVector(local * f) + t;
                }
            }
        } else if constexpr (A == Attribute::Opacity) {
            static_assert(M == AttractMode::Set);
            for (uint8_t i = first; i < end; ++i) {
                Particle& p = ps[i];
                p.color = (p.color & 0x00FFFFFFu) | ColourByte(source.Sample(p, time)) << 24;
            }
        } else {
            constexpr float scale = attract::ScaleOf(A);
            for (uint8_t i = first; i < end; ++i) {
                Particle& p = ps[i];
                const float v = source.Sample(p, time);
                uint16_t& field = attract::Field16(p, A);
                if constexpr (M == AttractMode::Set) field = attract::Store16(v, scale);
                else if constexpr (M == AttractMode::Add) field = attract::Add16(field, v, k, scale);
                else field = attract::Mult16(field, std::pow(v, k));
            }
        }
    }

    Source source;
};

namespace attract {
using ::vk2::rend::ColourByte;

// Writes a three-component attribute (set or add) from s.
template <Attribute A, bool Add, bool Global>
struct TripleWriter {
    const Matrix44& m;
    Vec3 t;
    float k;
    void operator()(Particle& p, const Vec3& s) const {
        if constexpr (A == Attribute::Color) {
            static_assert(!Add);
            p.color = (p.color & 0xFF000000u) | ColourByte(s.x) << 16 | ColourByte(s.y) << 8 | ColourByte(s.z);
        } else if constexpr (A == Attribute::Rotation) {
            uint16_t* f[3] = {reinterpret_cast<uint16_t*>(&p.twist), &p.frameIdx,
                              reinterpret_cast<uint16_t*>(&p.rotationZ)};
            const float c[3] = {s.x, s.y, s.z};
            for (int j = 0; j < 3; ++j) *f[j] = Add ? Add16(*f[j], c[j], k, 1024.0f) : Store16(c[j], 1024.0f);
        } else {
            Vec3& field = A == Attribute::Position ? p.position : p.velocity;
            if constexpr (Global) {
                if constexpr (Add) field += s * k;
                else field = A == Attribute::Position ? t + s : s;
            } else {
                const Vec3 r = m.TransformVector(s);
                if constexpr (Add) field += r * k;
                else field = A == Attribute::Position ? r + t : r;
            }
        }
    }
};

}  // namespace attract

// Three ramps x, y, z sampled at the particle's age: colour, position,
// velocity and rotation, set in the effect's frame.
template <Attribute A>
class RampTripleAttractor final : public Attractor {
public:
    bool Parse(Lexan& lexer) override {
        LexanToken t;
        if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
        while (lexer.ReadToken(&t)) {
            if (t.IsChar('}')) return true;
            Ramp* r = t.Equals("x") ? &x : t.Equals("y") ? &y : t.Equals("z") ? &z : nullptr;
            if (!r) {
                VK2_ERROR("Unknown token '%s'", t.Text().CStr());
                return false;
            }
            if (!r->Read(lexer)) return false;
        }
        return true;
    }
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float, uint16_t,
               float k) override {
        const attract::TripleWriter<A, false, false> write{transform, transform.GetTranslation(), k};
        for (uint8_t i = first; i < end; ++i) {
            Particle& p = block.particles[i];
            write(p, Vec3{x.Evaluate(p.age), y.Evaluate(p.age), z.Evaluate(p.age)});
        }
    }

    Ramp x, y, z;
};

// Three components each from its own source: colour, rotation, position and
// velocity; Add adds s x k; Global takes s in world axes.
template <Attribute A, bool Add, bool Global, class SX, class SY, class SZ>
class TripleAttractor final : public Attractor {
public:
    bool Parse(Lexan& lexer) override {
        LexanToken t;
        if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
        while (lexer.ReadToken(&t)) {
            if (t.IsChar('}')) return true;
            bool ok;
            if (t.Equals("x")) ok = x.Read(lexer);
            else if (t.Equals("y")) ok = y.Read(lexer);
            else if (t.Equals("z")) ok = z.Read(lexer);
            else {
                VK2_ERROR("Unknown token '%s'", t.Text().CStr());
                return false;
            }
            if (!ok) return false;
        }
        return true;
    }
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float, uint16_t time,
               float k) override {
        const attract::TripleWriter<A, Add, Global> write{transform, transform.GetTranslation(), k};
        for (uint8_t i = first; i < end; ++i) {
            Particle& p = block.particles[i];
            // x, then y, then z: the random draws come in that order.
            const float sx = x.Sample(p, time);
            const float sy = y.Sample(p, time);
            const float sz = z.Sample(p, time);
            write(p, Vec3{sx, sy, sz});
        }
    }

    SX x;
    SY y;
    SZ z;
};

}  // namespace vk2::rend
