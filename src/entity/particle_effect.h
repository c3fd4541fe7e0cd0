#pragma once
// What the entities need of the particle system. The particle library is
// built above the entities, so it plugs in here when it starts
// (SetParticleBackend): it finds effect sets by name and makes the particle
// systems of one playing effect. Without a backend no effect set is found:
// an effect keeps the name it was given, has no particles and never plays.
//
// ParticleEffectInstance is the part of a playing effect that an effect
// entity embeds: the set, the bookkeeping the entity reads and writes, and
// the particle systems behind one interface.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::ai {

class SaveGame;
class EffectSet;  // the particle system's definition of an effect (opaque here)
struct ParticleEffectInstance;

// The particle systems of one playing effect, one per system of its set.
class ParticleSystems {
public:
    virtual ~ParticleSystems() = default;
    virtual uint32_t GetSystemCount() const = 0;
    virtual uint32_t GetParticleCount() const = 0;
    virtual void Update(ParticleEffectInstance& effect, float frameTime, const Vec3& velocity) = 0;
    virtual void Draw(const ParticleEffectInstance& effect) = 0;
    // Jumps from the old matrix to the new one (no motion between the two
    // places). Called before the instance stores the new matrix.
    virtual void Teleport(const Matrix44& m, const Matrix44& old) = 0;
    // Moves from the old matrix to the new one (emission follows the
    // motion). Called before the instance stores the new matrix.
    virtual void SetTransform(const Matrix44& m, const Matrix44& old) = 0;
    virtual void StartEmitting() = 0;
    // Keeps the particles, emits no more.
    virtual void PauseEmitting() = 0;
    // Emits no more; the particles live out their lives.
    virtual void StopEmitting() = 0;
    // Every system from its beginning.
    virtual void Restart() = 0;
    // Every particle removed at once, emission stopped.
    virtual void Reset() = 0;
    // The system count and each system's live particles, template and
    // emission state; Load reads them into systems 0 .. S - 1 and answers
    // false (logged) when the bytes do not make a state.
    virtual void Save(SaveGame& save) const = 0;
    virtual bool Load(SaveGame& save) = 0;
    // The cycle time in seconds of the systems' effect (0 when unknown).
    virtual float GetCycleTime() const { return 0.0f; }
    // After Load: the particles were read at this transform (what the
    // systems keep per particle of the transform follows it).
    virtual void LoadedAt(const Matrix44&) {}
};

class ParticleBackend {
public:
    virtual ~ParticleBackend() = default;
    // The set of that name. An unknown name logs "Effect '%s' unavailable"
    // (source ParticlesStorage) and gives the storage's default effect.
    virtual const EffectSet* FindEffect(const char* name) = 0;
    // Whether the storage holds an effect of that name; logs nothing. A
    // backend that cannot tell answers true.
    virtual bool HasEffect(const char*) { return true; }
    virtual const char* GetEffectName(const EffectSet* set) const = 0;
    virtual void GetEffectBounds(const EffectSet* set, Vec3& min, Vec3& max) const = 0;
    // The systems of a set, placed at the matrix, made with new and owned
    // (deleted) by the instance; null when none can be made.
    virtual ParticleSystems* CreateSystems(const EffectSet* set, const Matrix44& world) = 0;
    // Plays the effect of that name free-standing at the matrix (stopped
    // when farther than the distance from the eye); an unknown name plays
    // the default effect.
    virtual void SpawnEffect(const Matrix44& world, const char* name, float distance) = 0;
    // The free-standing effects in the save image, and back. Without
    // effects of its own a backend writes the count 0 and takes no other.
    virtual void SaveRuntime(SaveGame& save);
    virtual bool LoadRuntime(SaveGame& save);
};

// Null removes the backend.
void SetParticleBackend(ParticleBackend* backend);
ParticleBackend* GetParticleBackend();
// The set of that name through the backend; null without one.
const EffectSet* FindEffectSet(const char* name);

struct ParticleEffectInstance {
    ParticleEffectInstance() = default;
    ~ParticleEffectInstance() { Clear(); }
    ParticleEffectInstance(const ParticleEffectInstance&) = delete;
    ParticleEffectInstance& operator=(const ParticleEffectInstance&) = delete;

    const EffectSet* effectSet = nullptr;
    ParticleSystems* systems = nullptr;
    float time = 0.0f;  // elapsed seconds
    bool playing = false;
    bool killAfterPlay = false;
    bool staticBehavior = false;
    float rate = 1.0f;
    float lodDistanceSq = 0.0f;  // squared level-of-detail distance
    uint16_t sceneItem = 0;
    Matrix44 world;
    Vec3 lastPosition;  // the effect's world position at the previous think

    // Clears, then makes the systems of the set: playing, rate 1, time 0.
    void Init(const EffectSet* set, uint16_t item, const Matrix44& m, float lodDistance);
    // Releases the systems; the set is forgotten.
    void Clear();
    uint32_t GetSystemCount() const { return systems ? systems->GetSystemCount() : 0; }
    uint32_t GetParticleCount() const { return systems ? systems->GetParticleCount() : 0; }
    void Update(float frameTime, const Vec3& velocity);
    void Draw();
    void Teleport(const Matrix44& m);
    void SetTransform(const Matrix44& m);
    // killAfterPlay false, every particle removed, emission stopped, not
    // playing, time 0.
    void Reset();
    void StartEmitting();
    void PauseEmitting();
    void StopEmitting();
    void RestartEmitting();

    // The record in the save image: present byte; then the set's name
    // (length and bytes), the systems (ParticleSystems::Save), time, the
    // playing, kill-after-play and static bytes, rate, the squared
    // distance and the matrix (4 x 3 floats).
    void Save(SaveGame& save) const;
    // Reads the record into the cleared instance (its scene item kept): the
    // set by name through the backend, its systems made and read. A damaged
    // record logs "Damaged saved effect '%s'", leaves the instance empty
    // and answers false; present 0 loads empty.
    bool Load(SaveGame& save);
};

}  // namespace vk2::ai
