#pragma once
// Emitters create the particles of the systems they are bound to: each
// frame of an emitting system instance, Emit works out how many (rate,
// rate keys, owner speed, the carried fraction; at most 64) and Spawn sets
// their position, velocity and age rate, the rest coming from the system's
// template. "omni_emitter" throws in random directions, "direct_emitter"
// into a cone around its direction and can be animated.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct ParticleBlockList;
struct Particle;

constexpr uint32_t kMaxEmitPerFrame = 64;
constexpr uint32_t kMaxRateKeys = 1022;
constexpr uint32_t kMaxPositionKeys = 340;
constexpr uint32_t kMaxKeyFrames = 146;

class Emitter {
public:
    virtual ~Emitter() = default;
    // "omni_emitter" or "direct_emitter" with their defaults; null otherwise.
    static Emitter* Create(const char* kind);

    bool Parse(Lexan& lexer);
    // The number of particles created this frame (0 to 64).
    uint32_t Emit(ParticleBlockList& list, const Particle& tmpl, float& carry, float dt, uint16_t time16,
                  const Matrix44& transform, float rateMultiplier, const Vec3& ownerVelocity);
    // Creates up to n particles; returns how many were made.
    virtual uint32_t Spawn(ParticleBlockList& list, const Particle& tmpl, uint32_t n, uint16_t time16,
                           const Matrix44& transform, const Vec3& offset) = 0;
    enum class Key { kHandled, kUnknown, kFailed };
    virtual Key ParseKey(const char* token, Lexan& lexer) = 0;

    Vec3 position;
    float rate = 0.0f;
    float velocity = 0.0f;
    float velocityRange = 0.0f;
    float lifetimeRange = 0.0f;  // set by the binding from the system
    float minDist = 0.0f, maxDist = 0.0f;
    float invMaxSpeed = 0.0f;
    float rateFactorAtMaxSpeed = 1.0f;
    bool alwaysMaxSpeed = false;  // speed_rate_factor with a first value 0
    float* rateKeys = nullptr;
    uint16_t rateIntervals = 0;
    uint16_t positionIntervals = 0;
    float* positionKeys = nullptr;  // 3 floats a key

protected:
    // The age rate of a new particle whose slot holds the lifetime.
    float DrawAgeRate(float lifetime) const;
    float DrawSpeed() const;
    // Reads "N { keys }" of a trans_animation with `floats` numbers a key
    // (3 positions, then 4 rotation numbers kept when floats is 7).
    bool ParseTransAnimation(Lexan& lexer, uint32_t floats, uint32_t maxKeys, float*& keys, uint16_t& intervals);
};

class OmniEmitter final : public Emitter {
public:
    uint32_t Spawn(ParticleBlockList& list, const Particle& tmpl, uint32_t n, uint16_t time16,
                   const Matrix44& transform, const Vec3& offset) override;
    Key ParseKey(const char* token, Lexan& lexer) override;
};

class DirectEmitter final : public Emitter {
public:
    uint32_t Spawn(ParticleBlockList& list, const Particle& tmpl, uint32_t n, uint16_t time16,
                   const Matrix44& transform, const Vec3& offset) override;
    Key ParseKey(const char* token, Lexan& lexer) override;

    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 0.0f;
    float* keyFrames = nullptr;  // 7 floats a key: position, rotation x y z w
    uint16_t keyIntervals = 0;
    bool local = true;
};

// x clamped to [0, 1].
inline float ClampUnit(float x) { return x < 0.0f ? 0.0f : (x >= 1.0f ? 1.0f : x); }

// The interval and fraction of time16 over n intervals.
inline void KeyPosition(uint32_t n, uint16_t time16, uint32_t& i, float& f) {
    const uint32_t t = n * uint32_t(time16);
    i = t >> 16;
    f = float(t & 0xFFFFu) / 65536.0f;
}

}  // namespace vk2::rend
