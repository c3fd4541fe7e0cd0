#pragma once
// The force attractors: gravity, radial push, a bouncing plane, a vortex and
// a wrapping box. Their vectors are world axes unless "spatial_type" puts
// them in the effect's frame (the box always keeps world axes).
#include <cfloat>

#include "core/math/vec3.h"
#include "particles/attractor.h"

namespace vk2::rend {

class GravityAttractor final : public Attractor {
public:
    bool ParseKey(const char* token, Lexan& lexer) override;
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
               uint16_t time, float k) override;

    Vec3 position{0, 0, 0};
    Vec3 direction{0, -1, 0};
    float force = 0.0f;
};

class RadialAttractor final : public Attractor {
public:
    bool ParseKey(const char* token, Lexan& lexer) override;
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
               uint16_t time, float k) override;

    Vec3 centre{0, 0, 0};
    float force = 1.0f;
    float maxDistanceSq = FLT_MAX;
};

class PlaneAttractor final : public Attractor {
public:
    bool ParseKey(const char* token, Lexan& lexer) override;
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
               uint16_t time, float k) override;

    // The plane: unit normal and distance along it.
    Vec3 normal{0, 1, 0};
    float distance = 0.0f;
    float resilience = 1.0f;
    float oneMinusFriction = 1.0f;

private:
    // What the block gave so far; the plane is set from them after each key.
    Vec3 m_point{0, 0, 0};
    Vec3 m_normal{0, 1, 0};
};

class VortexAttractor final : public Attractor {
public:
    bool ParseKey(const char* token, Lexan& lexer) override;
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
               uint16_t time, float k) override;

    Vec3 axis{0, 1, 0};
    float force = 1.0f;
    Vec3 centre{0, 0, 0};
};

class UnitCubeAttractor final : public Attractor {
public:
    bool ParseKey(const char* token, Lexan& lexer) override;
    void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
               uint16_t time, float k) override;

    // Not above 0 (never given): that axis is not wrapped.
    float sizeXZ = 0.0f;
    float sizeY = 0.0f;
};

}  // namespace vk2::rend
