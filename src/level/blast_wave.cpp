/*
 * Turns explosions into short-lived entities whose fields are filled from their def in Spawn and
 * used up in Think. A BlastWave goes off on its first Think: Blast gathers the bodies in range,
 * pushes them while it walks the list, then deals damage, leaves marks, shakes the view and
 * removes the entity. PhysExplosion takes the same path but sleeps until Explode wakes it, and
 * adds a sound, an effect and an event. DirectedBlastWave shares the helpers but not Blast, and
 * moves forward a step per Think until its travel limit. The class records are shared state,
 * filled on first construction.
 */
#include "level/blast_wave.h"

#include <cmath>
#include <cstddef>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_materials.h"
#include "entity/physics_overlaps.h"
#include "entity/stimulus_list.h"
#include "entity/traces.h"
#include "level/point_lights.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_dict.h"

namespace vk2::ai {

// These stay null until RegisterBlastWaveClasses fills all three together. The constructors test
// their own record and register on demand, so the first blast of one kind also makes the other two
// known.
ClassInfo* BlastWave::s_record = nullptr;
ClassInfo* PhysExplosion::s_record = nullptr;
ClassInfo* DirectedBlastWave::s_record = nullptr;

namespace {

constexpr float kMaxFloat = 3.4028235e38f;
constexpr float kNormalizeEpsilon = 1.1920929e-7f;
constexpr uint32_t kRed = 0xFFFF0000u;
// The moving bodies a blast reaches: loose objects, weapons, vehicles and
// debris, and the characters, whose bodies are their hit boxes and the
// player's body (group 7). Without that group a blast hurt no living
// character at all.
constexpr uint32_t kBlastGroups = 0x22011u | (1u << 7);

// The epsilon under the root keeps the divisor above zero, so a zero vector comes back as zero
// instead of NaN. Blast needs this for a target whose centre lies exactly on the blast centre.
Vec3 SoftNormalize(const Vec3& v) { return v * (1.0f / std::sqrt(v.LengthSq() + kNormalizeEpsilon)); }

// One filter object, created on first use, serves all blasts that are given no other. The blasts
// hold a plain pointer to it and must not delete it.
BlastFilter& DefaultFilter() {
    static BlastFilter filter;
    return filter;
}

BaseEntity* OwnerOf(const PhysicsObject* object) {
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// An empty string in the def is returned as it is, not as null, so a caller that needs real text
// must also test the first character.
const char* DefText(const BaseEntity* e, const char* key) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    const char* text = nullptr;
    if (def && def->table.IsValid() && def->table.GetString(key, text) && text) return text;
    return nullptr;
}

// The four values go in holding the caller's defaults. With an invalid def or no "shake"
// dictionary they come back unchanged, so set them before the call.
void ReadShake(const ScriptDict& def, float& radius, float& amplitude, float& frequency, float& duration) {
    ScriptDict shake;
    if (!def.IsValid() || !def.GetDict(shake, "shake")) return;
    shake.GetFloat("radius", radius);
    shake.GetFloat("amplitude", amplitude);
    shake.GetFloat("frequency", frequency);
    shake.GetFloat("duration", duration);
}

// Keeps the upward share of a push between 0.1 and 0.9: a def value of 0 becomes 0.1, and 2
// becomes 0.9. Pushed bodies thus get some lift, and the lift stays below the unit-length outward
// part.
float ClampUpTerm(float value) { return value < 0.1f ? 0.1f : (value > 0.9f ? 0.9f : value); }

// One entity awaiting damage. The offset runs from the blast centre to the entity's bounds centre
// and gives both the distance for the falloff and the direction of the hit.
struct DamageEntry {
    BaseEntity* entity;
    Vec3 offset;
};

// Line of sight from the centre to the point, with one sideways detour
// around the first obstacle for a damageable target.
bool ReachesTarget(const Vec3& c, const Vec3& p, bool damageable, float envelope) {
    TraceResult hit;
    if (TraceLineOfSight(c, p, hit)) return true;
    if (!damageable) return false;
    const Vec3 d = SoftNormalize(p - c);
    // Steps back 0.02 from the surface that was hit, so the next trace does not start inside it.
    const Vec3 h = hit.point - d * 0.02f;
    // Two cross products give v, the direction along the obstacle's surface that still leads
    // towards the target. For a ray hitting the surface head-on, d and the normal are parallel, w
    // and v become zero, and the detour ends where it began.
    const Vec3 w = SoftNormalize(d.Cross(hit.normal));
    const Vec3 v = SoftNormalize(hit.normal.Cross(w));
    const Vec3 end = h + v * envelope;
    TraceResult side;
    // If the sideways step is itself blocked, the detour goes as far as that second obstacle and
    // tries the target from there.
    const Vec3 q = TraceLineOfSight(h, end, side) ? end : side.point;
    TraceResult last;
    return TraceLineOfSight(q, p, last);
}

}  // namespace

// The default filter leaves nobody out. A derived filter can spare an entity from the damage, the
// push or both, as Blast asks the two questions separately.
bool BlastFilter::SkipDamage(BaseEntity*) { return false; }
bool BlastFilter::SkipPush(BaseEntity*) { return false; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Ties member names to their offsets, and for the two keyed distances to their def keys, with s
// for saved fields and k for saved and keyed ones. The description is built once and chains to
// BaseEntity's. A field that must be saved needs a line here.
const ClassDesc& BlastWave::StaticClassDesc() {
    constexpr uint32_t s = DescFlags::kSaved;
    constexpr uint32_t k = DescFlags::kSaved | DescFlags::kKeyed;
    static const ClassDescEntry entries[] = {
        DescProperty("m_forceIntensity", offsetof(BlastWave, m_forceIntensity), PROP_FLOAT, s, nullptr),
        DescProperty("m_damageIntensity", offsetof(BlastWave, m_damageIntensity), PROP_FLOAT, s, nullptr),
        DescProperty("m_blastMinDistance", offsetof(BlastWave, m_blastMinDistance), PROP_FLOAT, k,
                     "blast_minDistance"),
        DescProperty("m_blastMaxDistance", offsetof(BlastWave, m_blastMaxDistance), PROP_FLOAT, k, "blast_radius"),
        DescProperty("m_upTerm", offsetof(BlastWave, m_upTerm), PROP_VECTOR, s, nullptr),
        DescProperty("m_velocityChange", offsetof(BlastWave, m_velocityChange), PROP_BOOL, s, nullptr),
        DescProperty("m_damageCoef", offsetof(BlastWave, m_damageCoef), PROP_FLOAT, s, nullptr),
        DescProperty("m_blastFlags", offsetof(BlastWave, m_blastFlags), PROP_INT, s, nullptr),
        DescProperty("m_applyShake", offsetof(BlastWave, m_applyShake), PROP_BOOL, s, nullptr),
        DescProperty("m_shakeRadius", offsetof(BlastWave, m_shakeRadius), PROP_FLOAT, s, nullptr),
        DescProperty("m_shakeAmplitude", offsetof(BlastWave, m_shakeAmplitude), PROP_FLOAT, s, nullptr),
        DescProperty("m_shakeFrequency", offsetof(BlastWave, m_shakeFrequency), PROP_FLOAT, s, nullptr),
        DescProperty("m_shakeDuration", offsetof(BlastWave, m_shakeDuration), PROP_FLOAT, s, nullptr),
        DescProperty("m_owner", offsetof(BlastWave, m_owner), PROP_HANDLE, s, nullptr),
        DescProperty("m_actionOnOwner", offsetof(BlastWave, m_actionOnOwner), PROP_BOOL, s, nullptr),
        DescProperty("m_findNearMaterial", offsetof(BlastWave, m_findNearMaterial), PROP_BOOL, s, nullptr),
        DescProperty("m_checkOcclusion", offsetof(BlastWave, m_checkOcclusion), PROP_BOOL, s, nullptr),
        DescProperty("m_applyDamage", offsetof(BlastWave, m_applyDamage), PROP_BOOL, s, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BlastWave",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& PhysExplosion::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_activator", offsetof(PhysExplosion, m_activator), PROP_HANDLE, DescFlags::kSaved, nullptr),
        DescProperty("m_noOcclusionCheck", offsetof(PhysExplosion, m_noOcclusionCheck), PROP_BOOL,
                     DescFlags::kSaved | DescFlags::kKeyed, "no_occlusion_check"),
        DescAction("ActionExplode", "Explode", static_cast<ActionHandler>(&PhysExplosion::ActionExplode)),
        DescProperty("m_explosionEvent", offsetof(PhysExplosion, m_explosionEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnExplosion"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "PhysExplosion",
                                &BlastWave::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// m_filter has no initialiser in the class, so it must be set here before a blast uses it. The
// base constructor runs first, so in a PhysExplosion the derived constructor later replaces the
// class record set here.
BlastWave::BlastWave() : m_filter(&DefaultFilter()) {
    if (!s_record) RegisterBlastWaveClasses();
    SetClassInfo(s_record);
}

void BlastWave::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    m_forceIntensity = def.IsValid() ? def.GetFloatDefault("intensity", 500.0f) : 500.0f;
    m_damageIntensity = def.IsValid() ? def.GetFloatDefault("damage_intensity", 120.0f) : 120.0f;
    m_blastMaxDistance = def.IsValid() ? def.GetFloatDefault("blast_radius", 50.0f) : 50.0f;
    m_blastMinDistance = def.IsValid() ? def.GetFloatDefault("blast_minDistance", 0.0f) : 0.0f;
    // A minimum beyond the maximum would turn the falloff slope around, so it drops to 0. Equal
    // distances pass: GetFalloff then answers 1 up to that distance and 0 past it, and does not
    // reach its division by zero.
    if (m_blastMinDistance > m_blastMaxDistance) {
        VK2_ERROR("minDistance > maxDistance for BlastWave def '%s'", DefNameOf(this));
        m_blastMinDistance = 0.0f;
    }
    if (def.IsValid()) {
        m_applyDamage = def.GetBoolDefault("apply_damage", true);
        m_upTerm = Vec3{0.0f, ClampUpTerm(def.GetFloatDefault("up_term", 0.1f)), 0.0f};
        m_velocityChange = def.GetBoolDefault("direct_velocity_change", false);
        m_applyShake = def.GetBoolDefault("apply_shake", true);
    }
    // The shake reaches twice as far as the blast by default, so a blast radius of 50 gives a
    // shake radius of 100. This must follow the reading of blast_radius, and the def's "shake"
    // dictionary may then replace the values.
    if (m_applyShake) {
        m_shakeRadius = m_blastMaxDistance * 2.0f;
        m_shakeAmplitude = 5.0f;
        m_shakeFrequency = 50.0f;
        m_shakeDuration = 1.0f;
        ReadShake(def, m_shakeRadius, m_shakeAmplitude, m_shakeFrequency, m_shakeDuration);
    }
    if (def.IsValid()) {
        if (def.GetBoolDefault("no_posteffect", false)) m_blastFlags |= BlastFlags::kNoPostEffect;
        if (def.GetBoolDefault("no_stun", false)) m_blastFlags |= BlastFlags::kNoStun;
        if (def.GetBoolDefault("never_gib", false)) m_blastFlags |= BlastFlags::kNeverGib;
    }
    // Spawn only arms the blast. Think sets it off, so the creator can still place it and set
    // fields such as m_owner, m_damageCoef or m_filter in between.
    SetUpdating(true);
}

void BlastWave::Think() { Blast(); }

// Strength between 0 and 1 at a distance: full up to the minimum, nothing beyond the maximum, a
// straight line between them. The cvar scales the slope. With distances 10 and 50, x = 30 gives 1
// - 20/40 = 0.5 at a cvar of 1; at 2 it has already fallen to 0, and at 0 it stays 1 out to the
// maximum.
float BlastWave::GetFalloff(float x) const {
    if (x <= m_blastMinDistance) return 1.0f;
    if (x > m_blastMaxDistance) return 0.0f;
    const float f = 1.0f - (x - m_blastMinDistance) / (m_blastMaxDistance - m_blastMinDistance) *
                               cvars::game_linearExplosions.GetFloat();
    return f > 0.0f ? f : 0.0f;
}

// The type carries exactly one of the two gib bits: the never-gib flag chooses one, and its
// absence chooses the other.
uint32_t BlastWave::DamageType() const {
    uint32_t type = DamageType::kExplosion;
    type |= (m_blastFlags & BlastFlags::kNeverGib) ? DamageType::kNeverGib : DamageType::kAlwaysGib;
    if (m_blastFlags & BlastFlags::kNoStun) type |= DamageType::kBlastNoStun;
    return type;
}

// Works in two passes. The first walks the overlapping bodies, pushes them and notes the entities
// to hurt. The second deals the damage, because TakeDamage may break a target, which removes it
// and spawns new pieces while the overlap list would still be in use.
void BlastWave::Blast() {
    const Vec3 c = GetPos();
    const float envelope = cvars::ai_explosionEnvelopeDist.GetFloat();
    EntityContainer* container = GetEntityContainer();
    BaseEntity* owner = container ? container->GetEntity(m_owner) : nullptr;
    // Holds at most kMaxDamaged entities. Once it is full, further entities are still pushed but
    // take no damage.
    DamageEntry damaged[kMaxDamaged];
    int damagedCount = 0;
    // A radius of 0 or less reaches nothing (and would divide the torque by 0).
    const bool reaches = m_blastMaxDistance > 0.0f;
    OverlapResults results;
    if (reaches) PhysicsQuerySphereNoWrap(c, results, m_blastMaxDistance, 2, kBlastGroups);
    for (int i = 0; reaches && i < results.count; ++i) {
        PhysicsObject* object = results.objects[i];
        if (!object) break;
        // Bodies without an owning entity are passed over. An entity with several bodies turns up
        // once per body: each body gets its own push, while the damage list below keeps one entry
        // for the entity.
        BaseEntity* target = OwnerOf(object);
        if (!target) continue;
        const bool damage = !m_filter->SkipDamage(target);
        const bool push = !m_filter->SkipPush(target);
        if (!damage && !push) continue;
        // With m_actionOnOwner off, the owner and the entities related to it are spared. If no
        // owner is found, nobody is exempt.
        if (!m_actionOnOwner && owner && BaseEntity::IsRelated(target, owner)) continue;
        // Distance is measured to the entity's bounds centre, not to the body that was touched. A
        // large target can therefore overlap the sphere while its centre lies outside the radius.
        const Vec3 p = target->GetBoundsCenter();
        const Vec3 d = p - c;
        // The last test before the target is accepted, as it may cost several traces. A damageable
        // target is allowed the detour around an obstacle; others need a clear line.
        if (m_checkOcclusion && !ReachesTarget(c, p, target->HasFlag(EntityFlags::kDamageable), envelope))
            continue;
        if (push) {
            const float dist = d.Length();
            if (m_findNearMaterial && dist < kMaxFloat)
                m_impactMaterial = GameMaterialManager::FromPhysics(object->GetMaterial());
            // The outward direction is tilted up by m_upTerm and brought back to unit length. A
            // level push with an up term of 0.1 rises by about 6 degrees, with 0.9 by about 42. A
            // target exactly at the centre is pushed straight up.
            const Vec3 dir = SoftNormalize(SoftNormalize(d) + m_upTerm);
            float s = 1.0f;
            // Multiplying by the mass cancels the body's own mass, so light and heavy dynamic
            // bodies gain the same speed. Without the flag, the same push moves a light body
            // faster.
            if (m_velocityChange) s = (object->GetFlags() & ObjectFlags::kDynamic) ? object->GetMass() : kMaxFloat;
            // The push fades sooner than the damage, since 0.3 of the radius is added to the
            // distance. With distances 0 and 50 and a cvar of 1, a target at 10 is rated at 10 +
            // 15 = 25 and gets half the force, 250 of 500. From 35 outwards the force is 0.
            const Vec3 force = dir * (s * m_forceIntensity * GetFalloff(dist + 0.3f * m_blastMaxDistance));
            if (object->IsSimulationEnabled()) {
                // A resting body would keep the push without moving.
                if (force.LengthSq() > 0.0f) object->WakeUp();
                object->AddForceAtPos(force, c, 1);
                // The torque ignores m_forceIntensity and the falloff curve. Its factor drops from
                // 1 at the centre to 0.5 at the radius, while d itself grows with distance: at 25
                // of 50 the factor is 0.75.
                object->AddTorque(d * (353.42917f * (1.0f - dist / m_blastMaxDistance * 0.5f)), 1);
            }
        }
        if (m_applyDamage && damage) {
            int j = 0;
            while (j < damagedCount && damaged[j].entity != target) ++j;
            // The entity is already listed through another of its bodies, so it is not added again
            // and is hurt once. The smaller offset is kept, which means the greater damage.
            if (j < damagedCount) {
                if (d.LengthSq() < damaged[j].offset.LengthSq()) damaged[j].offset = d;
            } else if (damagedCount < kMaxDamaged) {
                damaged[damagedCount++] = {target, d};
            }
        }
    }
    const uint32_t type = DamageType();
    const bool debug = cvars::cl_debugExplosions.GetInt() != 0;
    if (debug) {
        ConsolePrintf("^1Explosion: minDist %.3f, maxDist %.3f, maxDamage %.3f, total damageable entities: %d",
                      m_blastMinDistance, m_blastMaxDistance, m_damageIntensity * m_damageCoef, damagedCount);
        if (DebugDraw::Get()) DebugDraw::AddSphere(c, m_blastMaxDistance, 0.0f, kRed);
    }
    for (int i = 0; i < damagedCount; ++i) {
        BaseEntity* target = damaged[i].entity;
        const float dist = damaged[i].offset.Length();
        // With intensity 120, distances 0 and 50, and a cvar and coefficient of 1, a target at 10
        // takes 120 * 0.8 = 96. Unlike the push, this uses the plain distance.
        float amount = m_damageIntensity * GetFalloff(dist) * m_damageCoef;
        // Each listed entity loses at least 1, even where the falloff is 0 because its centre lies
        // outside the radius. A zero coefficient does not prevent this; m_applyDamage or the
        // filter does.
        if (amount < 1.0f) amount = 1.0f;
        if (debug) ConsolePrintf("Entity '%s', distance %.3f, damage %.3f", target->GetName(), dist, amount);
        DamageInfo info;
        info.InitWithDirection(SoftNormalize(damaged[i].offset), c, amount, this, owner, type);
        target->TakeDamage(info);
    }
    PlaceImpactDecal();
    if (const char* impact = DefText(this, "impact_type")) {
        // The material comes from a pushed body if m_findNearMaterial let the loop above find one,
        // otherwise from the manager's default. With neither, no impact effect plays.
        GameMaterial* material = m_impactMaterial;
        if (!material && GameMaterialManager::Get()) material = GameMaterialManager::Get()->GetDefault();
        if (material) material->PlayImpactEffect(c, Vec3{0.0f, 1.0f, 0.0f}, impact, nullptr, 0, 7);
    }
    if (m_applyShake) GetPlayerView().AddShake(c, m_shakeRadius, m_shakeAmplitude, m_shakeFrequency,
                                               m_shakeDuration, -1);
    if (StimulusList* stimuli = StimulusList::Get())
        stimuli->Add(nullptr, c, StimulusKind::kNoise, 40.0f, 1.0f, StimulusKey::kUnkeyed);
    // Comes last, as the steps above still need the def and the position. PhysExplosion::Think
    // also goes on using this object after Blast returns, so it depends on Remove not freeing it
    // at once.
    Remove();
}

// Finds a surface to mark by casting six rays along the world axes and taking the nearest hit. A
// def without an impact type, or a radius of 0 or less, leaves no decal.
void BlastWave::PlaceImpactDecal() {
    const char* impact = DefText(this, "impact_type");
    if (!impact || !*impact || !PhysicsWorld::GetBulletWorld() || m_blastMaxDistance <= 0.0f) return;
    const Vec3 c = GetPos();
    static const Vec3 kAxes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    float best = kMaxFloat;
    RayHit bestHit;
    PhysicsObject* bestObject = nullptr;
    for (const Vec3& u : kAxes) {
        RayHit hit;
        // The ray starts 0.1 behind the centre, so a blast resting on a surface, or slightly
        // inside it, can still hit it. All six starts are shifted equally, so the hit distances
        // stay comparable.
        PhysicsObject* object = PhysicsWorld::RayTest(c - u * 0.1f, c + u * m_blastMaxDistance, hit, 1, 2);
        if (object && hit.distance < best) {
            best = hit.distance;
            bestHit = hit;
            bestObject = object;
        }
    }
    if (!bestObject) return;
    BaseEntity* entity = OwnerOf(bestObject);
    // The decal is handed the entity and the bone of the body that was hit. Bone 0 stands in when
    // the body has no entity.
    const int bone = entity ? entity->GetBoneForBody(bestObject) : 0;
    // The material reported by the hit takes precedence over the material of the whole body, and
    // the manager's default is the last resort.
    GameMaterial* material = GameMaterialManager::FromPhysics(bestHit.material ? bestHit.material
                                                                               : bestObject->GetMaterial());
    if (!material && GameMaterialManager::Get()) material = GameMaterialManager::Get()->GetDefault();
    if (material) material->SpawnImpactDecal(impact, bestHit.point, bestHit.normal, entity, bone);
}

PhysExplosion::PhysExplosion() {
    if (!s_record) RegisterBlastWaveClasses();
    SetClassInfo(s_record);
}

PhysExplosion::~PhysExplosion() { m_explosionEvent.Clear(); }

void PhysExplosion::Spawn(const ScriptDict& def) {
    BlastWave::Spawn(def);
    // BlastWave::Spawn has just switched updating on, so this must follow it. Otherwise the
    // explosion would go off by itself without waiting for Explode.
    SetUpdating(false);
}

// Only schedules the blast for the next Think. A breakable destroyed by one explosion can thus set
// off another without a Blast running inside the first one's damage loop.
void PhysExplosion::Explode(BaseEntity* activator) {
    m_activator = activator ? activator->GetHandle() : kNoEntity;
    // Copied here and not in Spawn, so a change to m_noOcclusionCheck before the call still
    // counts.
    m_checkOcclusion = !m_noOcclusionCheck;
    // An entity that has a handle but no update slot yet goes through SetUpdating. In the other
    // cases setting the flag is enough.
    if (GetHandle() != kNoEntity && GetUpdateSlot() == kNoEntity) SetUpdating(true);
    else SetFlag(EntityFlags::kUpdating, true);
    SetThinkDelay(0.0f);
}

void PhysExplosion::Think() {
    // The position and the activator are fetched before Blast, because Blast ends by removing this
    // entity. The effect and the event come after the damage is done.
    const Vec3 position = GetPos();
    // The sound starts while the explosion still stands at its place.
    if (const char* sound = DefText(this, "sound"); sound && *sound) BaseEntity::PlaySound(this, 0, sound, 3);
    EntityContainer* container = GetEntityContainer();
    BaseEntity* activator = container ? container->GetEntity(m_activator) : nullptr;
    Blast();
    BaseEntity::PlayDefEffectAt(position, this, "effect");
    m_explosionEvent.Fire(Variant{}, activator, this);
}

void PhysExplosion::DrawDebug() {
    if (!DebugDraw::Get()) return;
    DebugDraw::AddSphere(GetPos(), m_blastMinDistance, 0.0f, kRed);
    DebugDraw::AddSphere(GetPos(), m_blastMaxDistance, 0.0f, kRed);
}

PhysExplosion* SpawnPhysExplosion(const char* defName, const Vec3& position) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    if (!entity) return nullptr;
    // A def of another class would make the cast at the end invalid, so the entity just spawned is
    // removed again. The null test matters while no blast class has been registered.
    if (!PhysExplosion::s_record || !entity->IsKindOf(*PhysExplosion::s_record)) {
        VK2_ERROR("EntityDef '%s' is not PhysExplosion", defName ? defName : "");
        entity->Remove();
        return nullptr;
    }
    entity->SetPosition(position);
    const EntityDef* def = entity->GetDef();
    const ScriptDict table = def ? def->table : ScriptDict{};
    // The light is optional and appears when light_minRadius is above 0. It starts here, when the
    // explosion is spawned, not when Explode is called.
    const float minRadius = table.IsValid() ? table.GetFloatDefault("light_minRadius", 0.0f) : 0.0f;
    if (minRadius > 0.0f) {
        const float maxRadius = table.GetFloatDefault("light_maxRadius", 8.0f);
        const float time = table.GetFloatDefault("light_time", 0.3f);
        uint32_t colour = 0xFFC8B496u;  // "200 180 150 255", kept for a text that does not parse
        ParseColor(table.GetStringDefault("light_color", "200 180 150 255"), colour);
        SpawnExplosionLight(position, minRadius, maxRadius, colour, time);
    }
    return static_cast<PhysExplosion*>(entity);
}

DirectedBlastWave::DirectedBlastWave() {
    if (!s_record) RegisterBlastWaveClasses();
    SetClassInfo(s_record);
}

void DirectedBlastWave::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        // Several fields pass their current value as the default, so a missing key leaves the
        // class default in place.
        m_intensity = def.GetFloatDefault("intensity", m_intensity);
        m_damageIntensity = def.GetFloatDefault("damage_intensity", m_damageIntensity);
        // The def gives the half angle in degrees and the field holds radians: 15 becomes about
        // 0.262.
        m_halfAngle = def.GetFloatDefault("dispertion", 15.0f) * 0.017453292f;
        m_speed = def.GetFloatDefault("velocity", m_speed);
        m_travelLimit = def.GetFloatDefault("distance", m_travelLimit);
        m_upTerm = Vec3{0.0f, ClampUpTerm(def.GetFloatDefault("up_term", 0.1f)), 0.0f};
        m_velocityChange = def.GetBoolDefault("direct_velocity_change", false);
        m_applyShake = def.GetBoolDefault("apply_shake", false);
    }
    if (m_applyShake) {
        // The shake radius defaults to the travel limit, so it must be set after "distance" has
        // been read.
        m_shakeRadius = m_travelLimit;
        ReadShake(def, m_shakeRadius, m_shakeAmplitude, m_shakeFrequency, m_shakeDuration);
    }
    const char* effect = def.IsValid() ? def.GetStringDefault("effect", "") : "";
    if (effect && *effect) {
        // The effect becomes a child of the wave, and its handle is kept so that Remove can find
        // it again.
        if (EffectEntity* fx = BaseEntity::CreateEffectEntity()) {
            m_effect = fx->GetHandle();
            fx->SetFlag(EntityFlags::kSpawnedByParent, true);
            fx->SetEffectByName(effect);
            fx->StartPlaying(true);
            AddChild(fx);
        }
    }
    SetUpdating(true);
}

// Each Think moves the wave by speed times the frame's game time and lays a box over the stretch
// just covered. At speed 50 and a limit of 30, the wave lives for about 0.6 seconds of game time.
void DirectedBlastWave::Think() {
    const float step = m_speed * GameClock::delta;
    m_travelled += step;
    const Vec3 from = GetPos();
    const Vec3 to = from + GetDirection() * step;
    SetPosition(to);
    if (!IsSoundPlaying(0)) {
        if (const char* sound = DefText(this, "sound"); sound && *sound) BaseEntity::PlaySound(this, 0, sound, 0);
    }
    // The box widens with the distance travelled, like a cone cut into slices: at 15 degrees and
    // 10 travelled, the half width is tan(15) * 10, about 2.7. Its half depth is half of this
    // frame's step.
    const float spread = std::tan(m_halfAngle) * m_travelled;
    m_boxCentre = (from + to) * 0.5f;
    m_boxHalfExtents = Vec3{spread, spread, (to - from).Length() * 0.5f};
    m_boxRotation = GetRot();
    if (m_travelled > m_travelLimit) Remove();
    // Shakes the view once, on the first Think, from the position just reached. Clearing the flag
    // stops later Thinks from repeating it.
    if (m_applyShake) {
        GetPlayerView().AddShake(to, m_shakeRadius, m_shakeAmplitude, m_shakeFrequency, m_shakeDuration, -1);
        m_applyShake = false;
    }
}

// The effect is detached before it is removed, so the wave does not keep a child that is going
// away. The handle is then cleared, and the base class removes the wave itself.
void DirectedBlastWave::Remove() {
    EntityContainer* container = GetEntityContainer();
    if (BaseEntity* fx = container ? container->GetEntity(m_effect) : nullptr) {
        RemoveChild(fx);
        fx->Remove();
    }
    m_effect = kNoEntity;
    BaseEntity::Remove();
}

void DirectedBlastWave::DrawDebug() {
    if (!DebugDraw::Get()) return;
    // The stored box is centred on its own origin, so the matrix first turns it and then moves it
    // to the box centre.
    Matrix44 m = Matrix44::FromQuat(m_boxRotation);
    m.SetTranslation(m_boxCentre);
    DebugDraw::AddTransformedBox(m, -m_boxHalfExtents, m_boxHalfExtents, kRed, 0.0f);
}

// Fills the three records in one go. The constructors depend on this, as each calls it only when
// its own record is null. The last argument is null because these classes bring no script methods.
void RegisterBlastWaveClasses() {
    BlastWave::s_record =
        FillEntityClassRecord("BlastWave", sizeof(BlastWave), &CreateClassInstance<BlastWave>, nullptr);
    PhysExplosion::s_record =
        FillEntityClassRecord("PhysExplosion", sizeof(PhysExplosion), &CreateClassInstance<PhysExplosion>, nullptr);
    DirectedBlastWave::s_record = FillEntityClassRecord("DirectedBlastWave", sizeof(DirectedBlastWave),
                                                        &CreateClassInstance<DirectedBlastWave>, nullptr);
}

}  // namespace vk2::ai
