#pragma once
// The definitions read from effect texts: ParticleSystem, one system of an
// effect (its initial particles, emitter, attractor lists, visualizer,
// trails and particle defaults), and ParticleEffect, the effect as a whole
// (systems, emitters, attractors, playback mode, cycle, bound, name).
// Definitions are read once and shared by every playing instance.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec3.h"
#include "particles/particle.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

class Attractor;
class Emitter;
class ParticleTrails;
class ParticleVisualizer;

constexpr uint32_t kMaxEffectSystems = 20;
constexpr uint32_t kMaxEffectEmitters = 20;
constexpr uint32_t kMaxEffectAttractors = 60;
constexpr uint32_t kMaxSystemAttractors = 20;
constexpr uint32_t kEffectNameCapacity = 64;

enum MoveType : uint32_t { kFullInherit = 0, kInheritPosition = 1, kVelocityInherit = 2, kFreeMove = 3 };

class ParticleSystem {
public:
    ParticleSystem() = default;
    ~ParticleSystem() { Release(); }
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    bool Parse(Lexan& lexer);
    bool ParseParticles(Lexan& lexer);
    void Release();
    // The particle every free slot of an instance's blocks holds.
    Particle MakeTemplate() const;

    std::vector<Particle> initialParticles;
    Emitter* emitter = nullptr;
    uint32_t creationCount = 0;
    Attractor* creation[kMaxSystemAttractors] = {};
    uint32_t updateCount = 0;
    Attractor* update[kMaxSystemAttractors] = {};
    ParticleVisualizer* visualizer = nullptr;
    ParticleTrails* trails = nullptr;
    float startTime = 0.0f;
    float lifetime = 0.0f;
    float lifetimeRange = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
    uint16_t scaleX = 1024;
    uint16_t scaleY = 1024;
    int16_t twist = 0;
    uint32_t moveType = kInheritPosition;
};

class ParticleEffect {
public:
    ParticleEffect() = default;
    ~ParticleEffect() { Release(); }
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    // Reads the file (its name: the path without the extension); false
    // when it cannot be opened or read. The caller drops a failed effect.
    static bool Load(const char* path, ParticleEffect& effect);
    static bool Parse(Lexan& lexer, ParticleEffect& effect, const char* name);
    // The effect name of a path: the path without its extension.
    static std::string NameOfPath(const char* path);
    void Release();

    std::vector<ParticleSystem*> systems;
    std::vector<Emitter*> emitters;
    std::vector<Attractor*> attractors;
    uint32_t playbackMode = 0;  // 0 looped, 1 played once
    float cycleTime = 1.0f;
    Vec3 boundMin{-1.0f, -1.0f, -1.0f};
    Vec3 boundMax{1.0f, 1.0f, 1.0f};
    char name[kEffectNameCapacity] = {};
};

}  // namespace vk2::rend
