// Hitscan volleys, the shot filter and the spread cone.
#include "actors/weapons/hitscan.h"

#include <cmath>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/math/matrix44.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/game_materials.h"
#include "entity/relationship_table.h"
#include "entity/stimulus_list.h"
#include "level/tracer.h"
#include "physics/physics_object.h"
#include "platform/random.h"

namespace vk2::ai {

namespace {

// Resolves a volley in two passes inside FireBullets. The first pass traces the bullets one by
// one, pushes bodies, plays impact effects, tells shields and gathers the struck entities; the
// second deals the gathered damage, one call per entity. A volley of a single bullet skips the
// gathering and damages at once. State that outlives a call is the shooter's ShotImpactRecord,
// which throttles effects, and the two shield hooks below, which stay null until
// SetShieldBulletHooks runs.
IsShieldFn g_isShield = nullptr;
ShieldBulletHitFn g_shieldHit = nullptr;

constexpr float kDebugLineTime = 0.2f;
// Impacts of one shooter this close in time and space share a particle
// effect; this close in space (within one volley) a decal.
constexpr float kImpactThrottleTime = 0.2f;
constexpr float kImpactThrottleDistSq = 0.04f;
constexpr float kDecalMergeDistSq = 0.0009f;
// Below this |w x v| the spread basis takes another helper axis.
constexpr float kDegenerateBasis = 1e-6f;

// One entity's share of a volley of two or more bullets. The entity is kept as a handle because
// damage dealt to an earlier entry may remove it before its turn comes.
struct StruckEntry {
    EntityHandle entity = kNoEntity;
    uint32_t bullets = 0;
    float offset = 0.0f;  // squared disc offset of the best bullet
    PhysicsObject* body = nullptr;
    Vec3 direction;
    Vec3 point;
};

bool IsFiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// True in both directions along the parent chain, so a weapon carried by its holder and the holder
// of that weapon both count.
bool Related(const BaseEntity* a, const BaseEntity* b) { return a->IsAncestorOf(b) || b->IsAncestorOf(a); }

// Not friendly: no attacker, or the attacker's group does not regard the
// target's as friend (a failed lookup counts as not friendly).
bool MayDamage(const BaseEntity* attacker, const BaseEntity* target) {
    if (!attacker) return true;
    RelationshipTable* table = GetRelationshipTable();
    // Relation 0 means friend. Without a table the value 1 stands in, so the shot does damage.
    const int32_t relation =
        table ? table->Get(attacker->GetRelationshipGroup(), target->GetRelationshipGroup()) : 1;
    return relation != 0;
}

}  // namespace

// A null entity is never skipped, so a hit that belongs to no entity still stops the bullet. With
// a null attacker only the hidden flag is tested.
bool ShotTraceFilter::IsIgnored(BaseEntity* entity) const {
    if (!entity) return false;
    if (m_attacker && Related(entity, m_attacker)) return true;
    return entity->HasFlag(EntityFlags::kHidden);
}

DiscPoint RandomDiscPoint() {
    auto draw = [] {
        float sum = 0.0f;
        // The factor maps 0..32767 onto 0..0.66, and the shift centres it on zero. Summing three
        // draws crowds the points near the middle of the disc, so shots cluster round the aim.
        for (int i = 0; i < 3; ++i) sum += static_cast<float>(plat::Random()) * 2.0142217e-5f - 0.33f;
        return sum;
    };
    DiscPoint p;
    // Each coordinate can reach 0.99, so corners fall outside the disc: (0.9, 0.5) gives 0.81 +
    // 0.25 = 1.06 and both coordinates are drawn again.
    do {
        p.x = draw();
        p.y = draw();
    } while (p.x * p.x + p.y * p.y > 1.0f);
    return p;
}

SpreadAxes SpreadBasis(const Vec3& v) {
    SpreadAxes axes;
    if (!IsFiniteVec(v) || v.LengthSq() <= 0.0f) return axes;
    // This is (1, 1, 1) x v, already perpendicular to v. For v = (1, 0, 0), w is (0, 1, -1), u
    // becomes (0, -0.71, -0.71) and t becomes (0, 0.71, -0.71).
    Vec3 w{v.z - v.y, v.x - v.z, v.y - v.x};
    Vec3 c = w.Cross(v);
    // Along (1, 1, 1) w vanishes: any axis off the direction does.
    if (c.Length() < kDegenerateBasis) {
        w = Vec3{1.0f, 0.0f, 0.0f};
        c = w.Cross(v);
        // Reached by very short vectors near the X axis, such as (0.0001, 0, 0), where the X
        // helper gives nothing either; the Y axis then does.
        if (c.Length() < kDegenerateBasis) c = Vec3{0.0f, 1.0f, 0.0f}.Cross(v);
    }
    axes.u = c.GetNormalized();
    // u is normalized but t takes the length of v, so the cone is round only for a unit direction.
    axes.t = v.Cross(axes.u);
    return axes;
}

Vec3 RandomSpreadDirection(const Vec3& direction, float angle) {
    const DiscPoint p = RandomDiscPoint();
    const SpreadAxes axes = SpreadBasis(direction);
    // The offset is at most sin(angle) sideways on a unit direction, so the result stays within
    // the half-angle: for 0.5 rad the sine is 0.479 and the widest shot leans about 0.447 rad.
    const float s = std::sin(angle);
    return (direction + axes.t * (s * p.x) + axes.u * (s * p.y)).GetNormalized();
}

// Both hooks must be set for shields to be told; FireBullets tests the pair before it calls
// either.
void SetShieldBulletHooks(IsShieldFn isShield, ShieldBulletHitFn onHit) {
    g_isShield = isShield;
    g_shieldHit = onHit;
}

void FireBullets(ShotImpactRecord& record, const VolleyParams& params) {
    uint32_t count = params.count;
    // The tables below hold kMaxVolleyBullets entries and gain at most one per bullet, so this
    // clamp is what keeps their indices in range.
    if (count > kMaxVolleyBullets) {
        VK2_ERROR("FireBullets: %u bullets in one volley, firing %u", count, kMaxVolleyBullets);
        count = kMaxVolleyBullets;
    }
    if (count == 0) return;
    if (!IsFiniteVec(params.origin) || !IsFiniteVec(params.direction) || !IsFiniteVec(params.tracerStart) ||
        !std::isfinite(params.range)) {
        VK2_ERROR("FireBullets: origin, direction or range is not a number, nothing fired");
        return;
    }
    BaseEntity* attacker = params.attacker;
    EntityContainer* container = GetEntityContainer();
    const SpreadAxes axes = SpreadBasis(params.direction);
    // A spread that is not finite does not cancel the volley; the bullets then fly straight along
    // the direction.
    const float s = std::isfinite(params.spread) ? std::sin(params.spread) : 0.0f;
    // The null test matters: without it a volley with no attacker would count as the player's
    // whenever s_player is null.
    const bool byPlayer = attacker && attacker == PlayerCharacter::s_player;
    const bool debug = cvars::ai_visualizeShots.GetInt() != 0;
    const ShotTraceFilter filter(attacker);

    // Per-volley tables, on the stack.
    GameMaterial* materials[kMaxVolleyBullets];
    uint32_t materialCount = 0;
    StruckEntry struck[kMaxVolleyBullets];
    uint32_t struckCount = 0;
    uint32_t hits = 0;
    Vec3 hitSum;

    for (uint32_t i = 0; i < count; ++i) {
        const DiscPoint disc = RandomDiscPoint();
        Vec3 d = (params.direction + axes.t * (s * disc.x) + axes.u * (s * disc.y)).GetNormalized();
        Vec3 end = params.origin + d * params.range;
        TraceResult hit;
        bool didHit = false;
        // Bullet 0 is a plain line, so a single shot is never swept. Eight player pellets give
        // four lines and four sweeps.
        if (byPlayer && (i & 1u)) {
            SweepResult sweep;
            SweepSphere(&filter, params.origin, kShotSweepRadius, d * params.range, sweep, kShotTraceMask,
                        kShotTraceGroup);
            didHit = sweep.count > 0;
            if (didHit) {
                hit = sweep;
                // The sphere can touch something beside its path, so the direction is turned
                // towards the contact point; the push and the damage below then use it.
                d = (hit.point - params.origin).GetNormalized();
            }
            if (debug)
                DebugDraw::AddLine(params.origin, didHit ? hit.point : end, kDebugLineTime,
                                   didHit ? 0xFF0000AAu : 0xFF0000FFu);
        } else {
            TraceLine(&filter, params.origin, end, hit, kShotTraceGroup, kShotTraceMask);
            didHit = hit.count > 0;
            if (debug) {
                if (didHit) {
                    DebugDraw::AddLine(params.origin, hit.point, kDebugLineTime, 0xFFAA0000u);
                    DebugDraw::AddSphere(hit.point, 0.05f, kDebugLineTime, 0xFF0000FFu);
                    DebugDraw::AddLine(hit.point, hit.point + hit.normal * 0.1f, kDebugLineTime, 0xFF00FF00u);
                } else {
                    DebugDraw::AddLine(params.origin, end, kDebugLineTime, 0xFFFF0000u);
                }
            }
        }

        if (didHit) {
            const Vec3 p = hit.point;
            ++hits;
            hitSum = hitSum + p;
            // The tracer below ends at the impact; a miss keeps the end at full range.
            end = p;
            if (hit.object) hit.object->AddForceAtPos(d * (params.speed * params.mass), p, 1);

            GameMaterial* material = hit.material;
            bool seen = false;
            for (uint32_t m = 0; m < materialCount; ++m) seen = seen || materials[m] == material;
            // The sound plays once per material in a volley, on the first bullet that strikes it.
            uint32_t flags = seen ? (ImpactFlags::kParticles | ImpactFlags::kDecal)
                                  : (ImpactFlags::kParticles | ImpactFlags::kSound | ImpactFlags::kDecal);
            if (materialCount < kMaxVolleyBullets) materials[materialCount++] = material;
            // Measured before record.point is overwritten, so it is the distance to the previous
            // impact, which may come from an earlier volley.
            const float q = (p - record.point).LengthSq();
            record.point = p;
            // The time is renewed only when particles are allowed, so steady fire at one spot
            // still shows them now and then. After a stamp at 10.0, a hit 0.1 units away at 10.1
            // gets none, while one at 10.25 does.
            if (q > kImpactThrottleDistSq || GameClock::gameTime > record.time + kImpactThrottleTime)
                record.time = GameClock::gameTime;
            else
                flags &= ~ImpactFlags::kParticles;
            if (seen && q < kDecalMergeDistSq) flags &= ~ImpactFlags::kDecal;

            BaseEntity* entity = hit.entity;
            if (flags && material) {
                const int bone = entity ? entity->GetBoneForBody(hit.object) : -1;
                material->PlayImpactEffect(p, hit.normal, params.impactName, entity, bone, flags);
            }

            // The push and the impact effect have already happened by here, so friends get those
            // but no damage.
            if (entity && entity != attacker && !(attacker && Related(entity, attacker)) &&
                MayDamage(attacker, entity)) {
                if (count == 1) {
                    DamageInfo info;
                    info.InitWithDirection(d, p, params.damage, params.inflictor, attacker, DamageType::kBullet);
                    info.body = hit.object;
                    entity->TakeDamage(info);
                } else {
                    StruckEntry* entry = nullptr;
                    for (uint32_t k = 0; k < struckCount && !entry; ++k)
                        if (struck[k].entity == entity->GetHandle()) entry = &struck[k];
                    const float offset = disc.x * disc.x + disc.y * disc.y;
                    if (!entry) {
                        // A bullet adds at most one entry, so struckCount cannot pass the bullet
                        // count.
                        entry = &struck[struckCount++];
                        *entry = StruckEntry{entity->GetHandle(), 1, offset, hit.object, d, p};
                    } else {
                        ++entry->bullets;
                        // The bullet nearest the cone's centre supplies the body, direction and
                        // point of the shared damage; on a tie the earlier one stays.
                        if (offset < entry->offset) {
                            entry->offset = offset;
                            entry->body = hit.object;
                            entry->direction = d;
                            entry->point = p;
                        }
                    }
                }
            }
            // Told for every bullet and regardless of friendship. The removal test is needed
            // because the single-bullet damage above may just have removed the entity.
            if (entity && g_isShield && g_shieldHit && !entity->IsRemoved() && g_isShield(entity))
                g_shieldHit(entity, p, hit.distance, params.damage, params.speed, params.mass, params.range);
        }

        if ((i & 1u) == 0) {
            const Vec3 path = end - params.tracerStart;
            const float length = path.Length();
            // A speed of zero, below zero or not a number ends up as 0 and draws no tracer.
            // Otherwise the tracer lives just long enough to arrive: 50 units at 100 last 0.5 s.
            const float v = std::fmin(std::fmax(params.speed, 0.0f), kMaxTracerSpeed);
            if (length > 0.0f && v > 0.0f) {
                Matrix44 m;
                m.SetFromDirection(path);
                m.SetTranslation(params.tracerStart);
                SpawnTracer(nullptr, m, v, length / v);
            }
        }
    }

    for (uint32_t k = 0; k < struckCount; ++k) {
        // Resolved now: an earlier damage may have removed the entity.
        BaseEntity* entity = container ? container->GetEntity(struck[k].entity) : nullptr;
        if (!entity || entity->IsRemoved()) continue;
        // With 8 bullets fired and 5 on one target, it takes five times the damage as
        // kExplosiveBullet; with all 8 on it, kCastTargetAway is added.
        uint32_t type = struck[k].bullets >= 2 ? DamageType::kExplosiveBullet : DamageType::kBullet;
        if (struck[k].bullets == count) type |= DamageType::kCastTargetAway;
        DamageInfo info;
        info.InitWithDirection(struck[k].direction, struck[k].point, params.damage * struck[k].bullets,
                               params.inflictor, attacker, type);
        info.body = struck[k].body;
        entity->TakeDamage(info);
    }
    // The monsters hear the volley where it struck.
    if (StimulusList* stimuli = StimulusList::Get(); stimuli && hits > 0)
        stimuli->Add(attacker, hitSum / static_cast<float>(hits), StimulusKind::kNoise, 20.0f, 0.3f,
                     StimulusKey::kImpacts);
}

}  // namespace vk2::ai
