#pragma once
// Weather entities acting on the physics world and on vehicles: the tornado
// that travels along a path, catches the dynamic bodies around it, whirls
// them up toward its funnel and throws them out; the level's one snowstorm
// that blows the bodies near the players along its facing direction, calm
// and in bursts; and the lightning that strikes random tag points, pushing,
// paralysing and damaging the vehicles nearby. The tornado and snowstorm
// forces run before every physics sub-step (the level's pre-step pass);
// nothing of the three acts while the program runs as an editor.
#include <cstdint>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"

namespace vk2::ai {

// What lightning needs of a vehicle. A "Vehicle" entity implementing it is
// pushed and paralysed; one without it only takes the damage.
class ShockableVehicle {
public:
    virtual ~ShockableVehicle() = default;
    // Pushes the vehicle and its parts away from the centre.
    virtual void ApplyShockImpulse(const Vec3& centre, float halfDiagonal, float force) = 0;
    // The game time until which the vehicle is paralysed.
    virtual float GetParalyzedUntil() const = 0;
    virtual void SetParalyzedUntil(float time) = 0;
};

// The entity as a shockable vehicle: a "Vehicle" implementing the interface;
// else null.
ShockableVehicle* AsShockableVehicle(BaseEntity* entity);

class Tornado : public AnimatedEntity {
public:
    static constexpr int kMaxTornadoes = 32;
    static constexpr int kMaxCaught = 64;
    static constexpr float kFunnelHeight = 20.0f;
    enum CatchState : int32_t { kPulled = 0, kWhirling = 1, kDropped = 2 };
    struct Caught {
        float timer = 0.0f;
        int32_t state = kPulled;
        EntityHandle entity = kNoEntity;
    };
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static Tornado* Cast(BaseEntity* entity);

    Tornado();
    ~Tornado() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void Remove() override;
    bool PostSpawn() override;
    void DrawDebug() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;

    void ActionSetPath(const ActionArgs& args);

    // Forces on the caught bodies for one physics sub-step (timers advance
    // by the game frame time).
    void ApplyForces(float frameTime);
    // The tornadoes of the level (those beyond the maximum are left out).
    static int Count();
    static Tornado* At(int index);

    int CaughtCount() const { return m_caughtCount; }
    const Caught& CaughtAt(int i) const { return m_caught[i]; }
    int PathIndex() const { return m_pathIndex; }
    bool Announced() const { return m_announced; }

    FixedString<59> m_pathName;
    EntityHandle m_path = kNoEntity;
    float m_radius = 100.0f;
    float m_innerRadius = 15.0f;
    float m_speed = 20.0f;
    float m_catchForce = 70.0f;
    float m_rotForce = 100.0f;
    float m_rotTime = 10.0f;
    float m_dropSpeed = 40.0f;
    float m_dropTime = 15.0f;

private:
    void FollowPath();
    void CatchBodies();

    int32_t m_pathIndex = 0;
    bool m_announced = false;
    int32_t m_caughtCount = 0;
    Caught m_caught[kMaxCaught];
};

class Snowstorm : public BaseEntity {
public:
    static constexpr int kMaxBodies = 128;
    static ClassInfo* s_record;
    static Snowstorm* Cast(BaseEntity* entity);

    Snowstorm();
    ~Snowstorm() override;
    void Spawn(const ScriptDict& defTable) override;
    bool PostSpawn() override;
    void DrawDebug() override;
    void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha) override;

    // Burst switching, then the push on the bodies near the players, for
    // one physics sub-step.
    void ApplyForces();
    // The level's snowstorm, or null.
    static Snowstorm* Registered();
    bool Bursting() const { return m_bursting; }
    float NextSwitch() const { return m_nextSwitch; }

    float m_radius = 150.0f;
    float m_force = 5.0f;
    float m_burstForceFactor = 3.0f;
    float m_burstTimeMin = 2.0f;
    float m_burstTimeMax = 3.0f;
    float m_burstTimeoutMin = 7.0f;
    float m_burstTimeoutMax = 12.0f;

private:
    float m_nextSwitch = 0.0f;
    bool m_bursting = false;
};

class Lightning : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Lightning();
    ~Lightning() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;

    // One strike now; the next falls a random timeout later.
    void Strike();
    float NextStrike() const { return m_nextStrike; }

    FixedString<59> m_tagPrefix;
    float m_timeoutMin = 5.0f;
    float m_timeoutMax = 10.0f;
    float m_shockRadius = 10.0f;
    float m_warpForce = 1.0f;
    float m_shockDamage = 0.0f;  // no "shock_damage": no damage
    float m_paralyzeTime = 5.0f;

private:
    float m_nextStrike = 0.0f;
};

// A random value in [a, b] from the runtime generator.
float RandomInRange(float a, float b);

// The level's pre-step pass: every listed tornado's forces, then the
// snowstorm's; nothing in the editor.
void WeatherPreStep();

// Bus messages: a tornado appeared {handle, 6} and went {handle, 0}.
constexpr int32_t kMsgTornadoCreated = 50029;
constexpr int32_t kMsgTornadoRemoved = 50030;

}  // namespace vk2::ai
