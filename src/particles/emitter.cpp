/*
 * Reads emitter blocks and turns an emission rate into new particles in a block list. Parse
 * handles the keys shared by both kinds and passes the rest to the kind's ParseKey. Emit works out
 * how many particles are due, keeps the leftover fraction in the caller's carry and calls the
 * kind's Spawn, which places and launches them. Animated rates, positions and rotations are key
 * arrays from the particle pools, sampled by a 16-bit time.
 */
#include "particles/emitter.h"

#include <cmath>
#include <cstring>

#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "particles/emission_routines.h"
#include "particles/particle_pools.h"

namespace vk2::rend {
namespace {

constexpr float kMinLifetime = 1.0f / 60.0f;
constexpr float kEpsilon = 1.1920929e-7f;

}  // namespace

Emitter* Emitter::Create(const char* kind) {
    if (!kind) return nullptr;
    if (std::strcmp(kind, "omni_emitter") == 0) return new OmniEmitter();
    if (std::strcmp(kind, "direct_emitter") == 0) return new DirectEmitter();
    return nullptr;
}

bool Emitter::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) return true;
        const auto word = t.Text();
        if (word == "position") {
            float v[3];
            if (!lexer.ReadFloatList(3, v)) return false;
            position = {v[0], v[1], v[2]};
        } else if (word == "rate") {
            if (!lexer.ReadFloat(&rate)) return false;
        } else if (word == "velocity") {
            if (!lexer.ReadFloat(&velocity)) return false;
        } else if (word == "velocity_rrange") {
            if (!lexer.ReadFloat(&velocityRange)) return false;
        } else if (word == "min_dist") {
            if (!lexer.ReadFloat(&minDist)) return false;
        } else if (word == "max_dist") {
            if (!lexer.ReadFloat(&maxDist)) return false;
        } else if (word == "speed_rate_factor") {
            float a = 0.0f, b = 1.0f;
            if (!lexer.ReadFloat(&a) || !lexer.ReadFloat(&b)) return false;
            // A first value of 0 would make the inverse infinite: always at
            // maximum speed.
            alwaysMaxSpeed = a == 0.0f;
            invMaxSpeed = alwaysMaxSpeed ? 0.0f : 1.0f / a;
            rateFactorAtMaxSpeed = b;
        } else if (word == "rate_animation") {
            int n = 0;
            if (!lexer.ReadInt(&n)) return false;
            if (n < 0 || n > int(kMaxRateKeys))
                return lexer.Error("Bad number of keys %d in rate animation", n);
            // Without pools the keys are still read, to keep the lexer in step, but the animation
            // stays absent.
            float* keys = n > 0 ? GetParticlePools() ? GetParticlePools()->AllocKeys(uint32_t(n)) : nullptr : nullptr;
            rateKeys = nullptr;
            rateIntervals = 0;
            LexanToken b;
            if (!lexer.ReadToken(&b) || !b.IsChar('{')) {
                VK2_ERROR("Expect token '{'");
                return true;
            }
            int read = 0;
            bool closed = false;
            while (lexer.ReadToken(&b)) {
                if (b.IsChar('}')) {
                    closed = true;
                    break;
                }
                float v = 0.0f;
                // A minus sign can arrive as a token of its own, so it may also start a key. Any
                // other token is put back and read as the emitter's next key.
                if (b.Kind() != kTokenNumber && !(b.IsChar('-'))) {
                    lexer.UnreadToken(b);
                    break;
                }
                lexer.UnreadToken(b);
                if (!lexer.ReadFloat(&v)) return false;
                if (read >= n) {
                    VK2_ERROR("Too many keys in rate animations");
                    break;
                }
                if (keys) keys[read] = v;
                ++read;
            }
            (void)closed;
            // Fewer keys than declared leave the animation absent.
            if (keys && read == n && n >= 2) {
                rateKeys = keys;
                // One interval less than keys, so a single key is no animation and leaves the
                // fixed rate in force.
                rateIntervals = uint16_t(n - 1);
            }
        } else {
            const Key k = ParseKey(word.CStr(), lexer);
            if (k == Key::kFailed) return false;
            if (k == Key::kUnknown) VK2_ERROR("Unknown token '%s'", word.CStr());
        }
    }
    return true;
}

// lifetime is in seconds, the result in 65536ths of a life per second. Lifetime 2 with range 1
// draws 1.5 to 2.5 s, and 2 s gives 32768. The floor caps the rate at 65536 x 60, and its negated
// test also catches NaN.
float Emitter::DrawAgeRate(float lifetime) const {
    float l = lifetime + RandomUnit() * lifetimeRange - lifetimeRange * 0.5f;
    // Every drawn lifetime is at least one frame at 60 per second.
    if (!(l >= kMinLifetime)) l = kMinLifetime;
    return 65536.0f / l;
}

// The range is the full width around the middle: velocity 10 with range 4 gives 8 to 12.
float Emitter::DrawSpeed() const { return velocity + RandomUnit() * velocityRange - velocityRange * 0.5f; }

uint32_t Emitter::Emit(ParticleBlockList& list, const Particle& tmpl, float& carry, float dt, uint16_t time16,
                       const Matrix44& transform, float rateMultiplier, const Vec3& ownerVelocity) {
    float r = rate;
    if (rateIntervals >= 1 && rateKeys) {
        uint32_t i;
        float f;
        KeyPosition(rateIntervals, time16, i, f);
        r = rateKeys[i] + (rateKeys[i + 1] - rateKeys[i]) * f;
    }
    r *= rateMultiplier;
    if (rateFactorAtMaxSpeed != 1.0f) {
        // An owner at half the maximum speed with a factor of 3 gets r x (1 + 2 x 0.5) = 2r; above
        // the maximum the factor stays at 3.
        const float s = alwaysMaxSpeed ? 1.0f : ClampUnit(ownerVelocity.Length() * invMaxSpeed);
        r *= 1.0f + (rateFactorAtMaxSpeed - 1.0f) * s;
    }
    // The carry lets fractions add up over frames: 100 a second at dt = 1/60 gives 1.67, emits 1
    // and carries 0.67; the next frame has 2.33 and emits 2.
    const float x = r * dt + carry;
    uint32_t n = uint16_t(uint32_t(SaturateToInt(x)));
    // A sum that is not finite restarts the carry at 0, so it cannot spoil later frames.
    const float fraction = std::isfinite(x) ? x - std::trunc(x) : 0.0f;
    carry = fraction;
    // Particles over the cap are dropped, not carried over.
    if (n > kMaxEmitPerFrame - 1) n = kMaxEmitPerFrame;
    if (n == 0) return 0;
    // Points back along the owner's path of this frame. Spawn scales it by a random 0 to 1 for
    // each particle, which spreads them over the path instead of bunching them at one place: 600
    // units a second at 1/60 s spreads them over 10 units.
    const Vec3 offset = -ownerVelocity * GetKernelClock().frameDelta;
    return Spawn(list, tmpl, n, time16, transform, offset);
}

// Each keyframe in the text has seven numbers, a position and a quaternion; floats says how many
// are kept, 3 or 7. keys and intervals are written only after the closing brace, so a failed read
// leaves them as they were.
bool Emitter::ParseTransAnimation(Lexan& lexer, uint32_t floats, uint32_t maxKeys, float*& keys,
                                  uint16_t& intervals) {
    int n = 0;
    if (!lexer.ReadInt(&n)) return false;
    if (n < 0 || uint32_t(n) > maxKeys) return lexer.Error("Bad number of keyframes %d in transformation animation", n);
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) {
        VK2_ERROR("Expect token '{'");
        return false;
    }
    float* k = n > 0 && GetParticlePools() ? GetParticlePools()->AllocKeys(uint32_t(n) * floats) : nullptr;
    for (int i = 0; i < n; ++i) {
        float p[3], q[4];
        if (!lexer.ReadFloatList(3, p) || !lexer.ReadFloatList(4, q))
            return lexer.Error("Cannot read transformation keyframe animations array");
        if (!k) continue;
        float* dst = k + size_t(i) * floats;
        std::memcpy(dst, p, sizeof p);
        if (floats == 7) std::memcpy(dst + 3, q, sizeof q);
    }
    if (!lexer.ReadToken(&t) || !t.IsChar('}'))
        return lexer.Error("Expected '}' - number of keyframes of transformation animation mismatch");
    keys = nullptr;
    intervals = 0;
    if (k && n >= 2) {
        keys = k;
        intervals = uint16_t(n - 1);
    }
    return true;
}

// --- omni ---------------------------------------------------------------------------

Emitter::Key OmniEmitter::ParseKey(const char* token, Lexan& lexer) {
    if (std::strcmp(token, "trans_animation") == 0)
        return ParseTransAnimation(lexer, 3, kMaxPositionKeys, positionKeys, positionIntervals) ? Key::kHandled
                                                                                                : Key::kFailed;
    // The value is not used by this kind, but it has to be consumed so that it is not taken for
    // the next key.
    if (std::strcmp(token, "spatial_type") == 0) return lexer.SkipToken() ? Key::kHandled : Key::kFailed;
    return Key::kUnknown;
}

uint32_t OmniEmitter::Spawn(ParticleBlockList& list, const Particle& tmpl, uint32_t n, uint16_t time16,
                            const Matrix44& transform, const Vec3& offset) {
    Vec3 p = position;
    if (positionIntervals >= 1 && positionKeys) {
        uint32_t i;
        float f;
        KeyPosition(positionIntervals, time16, i, f);
        const float* a = positionKeys + 3 * i;
        const float* b = a + 3;
        p = {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
    }
    const Vec3 w = transform.TransformPoint(p);
    const bool atPoint = minDist < 0.000001f && maxDist < 0.000001f;
    uint32_t made = 0;
    for (; made < n; ++made) {
        Particle* slot = list.NextSlot(tmpl);
        // When the list gives no more slots the loop ends early, and the return value is the
        // number really made.
        if (!slot) break;
        // Until DrawAgeRate replaces it, the new slot's ageRate holds a lifetime in seconds, so it
        // is read first.
        const float lifetime = slot->ageRate;
        if (atPoint) {
            slot->position = w + offset * RandomUnit();
            slot->ageRate = DrawAgeRate(lifetime);
            const Vec3 d = RandomUnitVector();
            slot->velocity = d * DrawSpeed();
        } else {
            slot->ageRate = DrawAgeRate(lifetime);
            const Vec3 d = RandomUnitVector();
            slot->velocity = d * DrawSpeed();
            const float a = RandomUnit(), b = RandomUnit();
            // Starts the particle on the line it flies along: minDist 2, maxDist 6 and b = 0.5 put
            // it 4 units out. a places it along the owner's path, independently of b.
            slot->position = w + d * (minDist + b * (maxDist - minDist)) + offset * a;
        }
    }
    return made;
}

// --- direct -------------------------------------------------------------------------

Emitter::Key DirectEmitter::ParseKey(const char* token, Lexan& lexer) {
    if (std::strcmp(token, "direction") == 0) {
        float v[3];
        if (!lexer.ReadFloatList(3, v)) return Key::kFailed;
        direction = {v[0], v[1], v[2]};
        return Key::kHandled;
    }
    if (std::strcmp(token, "spread") == 0) return lexer.ReadFloat(&spread) ? Key::kHandled : Key::kFailed;
    if (std::strcmp(token, "spatial_type") == 0) {
        LexanToken t;
        if (!lexer.ReadToken(&t)) return Key::kFailed;
        local = !t.Equals("global");
        return Key::kHandled;
    }
    if (std::strcmp(token, "trans_animation") == 0)
        return ParseTransAnimation(lexer, 7, kMaxKeyFrames, keyFrames, keyIntervals) ? Key::kHandled : Key::kFailed;
    return Key::kUnknown;
}

uint32_t DirectEmitter::Spawn(ParticleBlockList& list, const Particle& tmpl, uint32_t n, uint16_t time16,
                              const Matrix44& transform, const Vec3& offset) {
    constexpr float kHalfPi = 1.57079632679f;
    // Equals sin(spread x 90 degrees), the radius RandomConeDirection draws in: spread 0 gives a
    // thin line along d, 1/3 gives 0.5 and 1 a half sphere.
    const float s = std::cos(kHalfPi - spread * kHalfPi);
    Vec3 p = position;
    Vec3 d = direction;
    Quat q = Quat::Identity();
    bool rotated = false;
    if (keyIntervals >= 1 && keyFrames) {
        uint32_t i;
        float f;
        KeyPosition(keyIntervals, time16, i, f);
        const float* a = keyFrames + 7 * i;
        const float* b = a + 7;
        p = {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
        q = Quat::Slerp(Quat(a[3], a[4], a[5], a[6]), Quat(b[3], b[4], b[5], b[6]), f);
        rotated = true;
    }
    Vec3 w;
    // A local emitter turns and moves with the transform; a global one keeps its direction and
    // offset and takes only the translation.
    if (local) {
        d = transform.TransformVector(d);
        w = transform.TransformPoint(p);
    } else {
        w = transform.GetTranslation() + p;
    }
    // Applied after the transform, so the keyed rotation turns d about the outer axes, not the
    // owner's own.
    if (rotated) d = Matrix44::FromQuat(q).TransformVector(d);
    // Builds two axes across d from a helper vector made of its components. d = (0, 0, 1) gives h
    // = (0.71, 0.71, 0), x = (0.71, -0.71, 0) and y = (0.71, 0.71, 0). The epsilon keeps both
    // divisions finite for a zero vector.
    Vec3 h(d.z + d.y, d.z + d.x, 0.0f);
    h = h * (1.0f / std::sqrt(h.LengthSq() + kEpsilon));
    Vec3 x = h.Cross(d);
    x = x * (1.0f / std::sqrt(x.LengthSq() + kEpsilon));
    const Vec3 y = d.Cross(x);
    const bool atPoint = minDist < 0.000001f && maxDist < 0.000001f;
    uint32_t made = 0;
    for (; made < n; ++made) {
        Particle* slot = list.NextSlot(tmpl);
        if (!slot) break;
        const float lifetime = slot->ageRate;
        if (atPoint) {
            slot->position = w + offset * RandomUnit();
            slot->ageRate = DrawAgeRate(lifetime);
            const Vec3 dir = RandomConeDirection(x, y, d, s);
            slot->velocity = dir * DrawSpeed();
        } else {
            slot->ageRate = DrawAgeRate(lifetime);
            const Vec3 dir = RandomConeDirection(x, y, d, s);
            slot->velocity = dir * DrawSpeed();
            const float a = RandomUnit(), b = RandomUnit();
            slot->position = w + dir * (minDist + b * (maxDist - minDist)) + offset * a;
        }
    }
    return made;
}

}  // namespace vk2::rend
