#pragma once
// Instant-hit bullets: one volley of rays (and, for the player's odd pellets,
// thin sphere sweeps) inside a spread cone. Each hit pushes the struck body,
// plays the struck material's impact effect, damages an entity that is not
// friendly, notifies a struck shield and draws a tracer. The volley uses
// only stack storage.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/traces.h"

namespace vk2::ai {

class BaseEntity;

// Collision group and mask of every bullet trace and sweep.
constexpr uint32_t kShotTraceGroup = 3;
constexpr uint32_t kShotTraceMask = 0x10B3;
// Radius of the sweep the player's odd pellets use.
constexpr float kShotSweepRadius = 0.15f;
// Most bullets one volley fires; a larger count fires this many (ERROR).
constexpr uint32_t kMaxVolleyBullets = 16;
// Tracers fly at most this fast.
constexpr float kMaxTracerSpeed = 100.0f;
// The impact effect entry every shooter plays.
constexpr const char* kBulletImpactEffect = "common_bullet";

// Each shooter owns one and hands it to every volley: it throttles the
// particle effect of rapid fire at one spot.
struct ShotImpactRecord {
    float time = 0.0f;  // game time of the last impact effect allowed
    Vec3 point;         // the shooter's last impact point
};

// Skips the attacker, its ancestors and descendants, and entities whose
// drawing is disabled.
class ShotTraceFilter : public TraceFilter {
public:
    explicit ShotTraceFilter(const BaseEntity* attacker) : m_attacker(attacker) {}
    bool IsIgnored(BaseEntity* entity) const override;

private:
    const BaseEntity* m_attacker;
};

// A point of the unit disc: each coordinate the sum of three uniform draws
// in -0.33..0.33 (x first), drawn again while outside the disc.
struct DiscPoint {
    float x = 0.0f;
    float y = 0.0f;
};
DiscPoint RandomDiscPoint();

// Two unit vectors perpendicular to the direction and to each other: u from
// w x v with w = (z - y, x - z, y - x), t = v x u. Where w x v vanishes
// (directions along (1, 1, 1)) w becomes (1, 0, 0). A zero or non-finite
// direction gives zero vectors (no spread).
struct SpreadAxes {
    Vec3 u;
    Vec3 t;
};
SpreadAxes SpreadBasis(const Vec3& direction);

// A random unit direction inside the cone of the half-angle (radians)
// about the direction.
Vec3 RandomSpreadDirection(const Vec3& direction, float angle);

// Everything one volley needs.
struct VolleyParams {
    BaseEntity* inflictor = nullptr;  // named in the damage (the weapon)
    BaseEntity* attacker = nullptr;   // ignored by the traces; named in the damage; may be null
    Vec3 origin;                      // start of every trace
    Vec3 direction;                   // centre of the cone, unit length
    float range = 0.0f;
    float spread = 0.0f;              // half-angle, radians
    float speed = 0.0f;               // impulse factor; tracer speed up to 100
    float mass = 0.0f;                // impulse factor
    float damage = 0.0f;              // per bullet
    Vec3 tracerStart;                 // the muzzle
    uint32_t count = 1;
    const char* impactName = kBulletImpactEffect;
};

// Fires the volley; record is read and written.
void FireBullets(ShotImpactRecord& record, const VolleyParams& params);

// A struck shield hears of the bullet: (shield, point, hit distance, damage,
// speed, mass, range). The shield class sets it at start-up; unset, shields
// are not told.
using ShieldBulletHitFn = void (*)(BaseEntity* shield, const Vec3& point, float distance, float damage,
                                   float speed, float mass, float range);
// The shield class's check that an entity is a shield (null: none is).
using IsShieldFn = bool (*)(BaseEntity* entity);
void SetShieldBulletHooks(IsShieldFn isShield, ShieldBulletHitFn onHit);

}  // namespace vk2::ai
