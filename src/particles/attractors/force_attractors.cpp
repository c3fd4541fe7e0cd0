/*
 * Pushes, bounces, swirls or wraps the particles of one block. Attractor::Parse feeds each key to
 * ParseKey, which stores some settings in the form the loops want, such as a squared distance or a
 * unit normal. Apply then brings the vectors into world axes where needed, once per call, and
 * walks the particles. The box rewrites positions; the other kinds change velocity alone, and the
 * plane and the box take no account of dt.
 */
#include "particles/attractors/force_attractors.h"

#include <cmath>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "particles/particle_pools.h"

namespace vk2::rend {

namespace {

bool ReadVec(Lexan& lexer, Vec3* v) {
    float f[3];
    // A failed read leaves *v as it was, so the default or the last good vector stays.
    if (!lexer.ReadFloatList(3, f)) return false;
    *v = {f[0], f[1], f[2]};
    return true;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

bool GravityAttractor::ParseKey(const char* token, Lexan& lexer) {
    const std::string_view k(token);
    if (k == "direction") return ReadVec(lexer, &direction);
    if (k == "position") return ReadVec(lexer, &position);
    if (k == "force") return lexer.ReadFloat(&force);
    return false;
}

void GravityAttractor::Apply(ParticleBlockEntry& block, const Matrix44& m, uint8_t first, uint8_t end, float dt,
                             uint16_t, float) {
    // The direction is not brought to unit length, so its length scales the pull: direction (0,
    // -2, 0), force 5 and dt 0.1 give a step of (0, -1, 0).
    Vec3 g = direction * force;
    if (!global) g = m.TransformVector(g);
    const Vec3 step = g * dt;
    for (uint8_t i = first; i < end; ++i) block.particles[i].velocity += step;
}

bool RadialAttractor::ParseKey(const char* token, Lexan& lexer) {
    const std::string_view k(token);
    if (k == "position") return ReadVec(lexer, &centre);
    if (k == "force") return lexer.ReadFloat(&force);
    if (k == "max_distance") {
        float d = 0.0f;
        if (!lexer.ReadFloat(&d)) return false;
        // Squared here so that Apply can compare it with d.Dot(d) and needs no square root; 3 is
        // kept as 9.
        maxDistanceSq = d * d;
        return true;
    }
    return false;
}

void RadialAttractor::Apply(ParticleBlockEntry& block, const Matrix44& m, uint8_t first, uint8_t end, float dt,
                            uint16_t, float) {
    const Vec3 c = global ? centre : m.TransformPoint(centre);
    const float f = force * dt;
    for (uint8_t i = first; i < end; ++i) {
        Particle& p = block.particles[i];
        const Vec3 d = p.position - c;
        // d keeps its length, so the push grows with distance: force 2 and dt 0.1 add 0.6 at 3
        // units from the centre. A positive force drives outwards, a negative one pulls in, and a
        // particle exactly at the limit is left alone.
        if (maxDistanceSq > d.Dot(d)) p.velocity += d * f;
    }
}

bool PlaneAttractor::ParseKey(const char* token, Lexan& lexer) {
    const std::string_view k(token);
    if (k == "point") {
        if (!ReadVec(lexer, &m_point)) return false;
    } else if (k == "normal") {
        Vec3 n;
        if (!ReadVec(lexer, &n)) return false;
        // Stored at unit length (the mirror needs it); a zero normal keeps
        // the last one.
        const float len = n.Length();
        if (len > 0.0f && std::isfinite(len)) m_normal = n * (1.0f / len);
    } else if (k == "resilience") {
        float r = 0.0f;
        if (!lexer.ReadFloat(&r)) return false;
        resilience = Clamp01(r);
    } else if (k == "friction") {
        float f = 0.0f;
        if (!lexer.ReadFloat(&f)) return false;
        oneMinusFriction = Clamp01(1.0f - f);
    } else {
        return false;
    }
    // Set again after each accepted key, so point and normal may come in either order. Point (0,
    // 2, 0) with normal (0, 1, 0) gives distance 2.
    normal = m_normal;
    distance = m_point.Dot(m_normal);
    return true;
}

void PlaneAttractor::Apply(ParticleBlockEntry& block, const Matrix44& m, uint8_t first, uint8_t end, float,
                           uint16_t, float) {
    Vec3 n = normal;
    float dn = distance;
    if (!global) {
        n = m.TransformVector(normal);
        // The plane's point nearest the origin is moved as a point and measured along the turned
        // normal. With distance 2, normal (0, 1, 0) and an effect shifted up by 5, it lands at (0,
        // 7, 0) and dn is 7.
        dn = m.TransformPoint(normal * distance).Dot(n);
    }
    for (uint8_t i = first; i < end; ++i) {
        Particle& p = block.particles[i];
        if (p.position.Dot(n) - dn > 0.0f) continue;
        const Vec3 v = p.velocity;
        // A particle behind the plane but already leaving keeps its velocity; mirroring it again
        // would send it back in.
        if (v.Dot(n) > 0.0f) continue;
        const float speed = v.Length();
        if (!(speed > 0.0f)) continue;
        const Vec3 u = v * (1.0f / speed);
        // Mirrors the heading, then scales the part along n by resilience and the part in the
        // plane by oneMinusFriction. Velocity (3, -4, 0) on normal (0, 1, 0) has speed 5 and r
        // (0.6, 0.8, 0); factors 0.5 and 0.75 give (2.25, 2, 0).
        const Vec3 r = u - n * (2.0f * u.Dot(n));
        const float rn = r.Dot(n);
        const Vec3 q = r - n * rn;
        p.velocity = (n * (resilience * rn) + q * oneMinusFriction) * speed;
    }
}

bool VortexAttractor::ParseKey(const char* token, Lexan& lexer) {
    const std::string_view k(token);
    if (k == "axis") return ReadVec(lexer, &axis);
    if (k == "position") return ReadVec(lexer, &centre);
    if (k == "force") {
        float f = 0.0f;
        if (!lexer.ReadFloat(&f)) return false;
        force = f * 0.22222222f;
        return true;
    }
    // The vortex reports its unknown keys itself.
    VK2_ERROR("Unknown token '%s'", token);
    SkipBlockAfterUnknownKey(lexer);
    // True keeps Attractor::Parse from logging the key again and skipping a second block.
    return true;
}

void VortexAttractor::Apply(ParticleBlockEntry& block, const Matrix44& m, uint8_t first, uint8_t end, float dt,
                            uint16_t, float) {
    const Vec3 c = m.TransformPoint(centre);
    const Vec3 a = global ? axis : m.TransformVector(axis);
    const float f = force * dt;
    for (uint8_t i = first; i < end; ++i) {
        Particle& p = block.particles[i];
        const Vec3 d = p.position - c;
        // The cross product d x a is at right angles to both, grows with the distance from the
        // axis and is zero on it: d (1, 0, 0) and a (0, 1, 0) give (0, 0, 1).
        const Vec3 x{d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x};
        p.velocity += x * f;
    }
}

bool UnitCubeAttractor::ParseKey(const char* token, Lexan& lexer) {
    const std::string_view k(token);
    if (k == "size_xz") return lexer.ReadFloat(&sizeXZ);
    if (k == "size_y") return lexer.ReadFloat(&sizeY);
    return false;
}

void UnitCubeAttractor::Apply(ParticleBlockEntry& block, const Matrix44& m, uint8_t first, uint8_t end, float,
                              uint16_t, float) {
    // A size must be positive and finite to be used, since fmod by zero gives NaN and would spoil
    // the positions.
    const bool wrapXZ = sizeXZ > 0.0f && std::isfinite(sizeXZ);
    const bool wrapY = sizeY > 0.0f && std::isfinite(sizeY);
    if (!wrapXZ && !wrapY) return;
    const float h = wrapXZ ? sizeXZ * 0.5f : 0.0f;
    const Vec3 c = m.TransformPoint(Vec3{0.0f, 0.0f, h});
    const Vec3 lo = c - Vec3{h, wrapY ? sizeY * 0.5f : 0.0f, h};
    for (uint8_t i = first; i < end; ++i) {
        Vec3& p = block.particles[i].position;
        if (wrapXZ) {
            // fmod keeps the sign of its first argument, so one size is added to bring offsets
            // down to -sizeXZ up to zero or more. With lo.x 0 and size 10, -3 becomes 7 and 12
            // becomes 2.
            p.x = lo.x + std::fmod(p.x - lo.x + sizeXZ, sizeXZ);
            p.z = lo.z + std::fmod(p.z - lo.z + sizeXZ, sizeXZ);
        }
        if (wrapY) p.y = lo.y + std::fmod(p.y - lo.y + sizeY, sizeY);
    }
}

}  // namespace vk2::rend
