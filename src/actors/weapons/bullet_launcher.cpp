// The scripted gun: its def, its three actions and its automatic fire.
#include "actors/weapons/bullet_launcher.h"

#include <cstddef>

#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* BulletLauncherEntity::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kDegrees = 0.0174532924f;
constexpr int kSoundCue = 0;
constexpr int kSoundMode = 3;

// The cast turns a member pointer of T into the common handler type, so the entry may only be
// called on an object that really is a T.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

// Gives null for a missing def, an invalid table, an absent key or an empty string, so callers
// need one test before they fall back.
const char* DefString(const BaseEntity* e, const char* key) {
    const EntityDef* def = e->GetDef();
    const char* out = nullptr;
    return def && def->table.IsValid() && def->table.GetString(key, out) && out && *out ? out : nullptr;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Built once, on the first call. The offsets follow this class's layout and the entry count comes
// from the array, so a new row needs no other change here.
const ClassDesc& BulletLauncherEntity::StaticClassDesc() {
    using L = BulletLauncherEntity;
    static const ClassDescEntry entries[] = {
        DescProperty("m_timeBetweenShots", offsetof(L, m_timeBetweenShots), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shotDispersion", offsetof(L, m_shotDispersion), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_fireRange", offsetof(L, m_fireRange), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_bulletSpeed", offsetof(L, m_bulletSpeed), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_bulletMass", offsetof(L, m_bulletMass), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_bulletDamage", offsetof(L, m_bulletDamage), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_timeFromLastShot", offsetof(L, m_timeFromLastShot), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shotEffect", offsetof(L, m_shotEffect), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_playEndSound", offsetof(L, m_playEndSound), PROP_BOOL, kSaveOnly, nullptr),
        Action("ActionStartFire", "StartFire", &L::ActionStartFire),
        Action("ActionStopFire", "StopFire", &L::ActionStopFire),
        Action("ActionFireOnce", "FireOnce", &L::ActionFireOnce),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "BulletLauncherEntity", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

BulletLauncherEntity* BulletLauncherEntity::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<BulletLauncherEntity*>(e) : nullptr;
}

// Registers the class on demand, so the first instance gets its class info even if nothing
// registered it earlier. Updating starts off until ActionStartFire turns it on.
BulletLauncherEntity::BulletLauncherEntity() {
    if (!s_record) RegisterBulletLauncherClasses();
    if (s_record) SetClassInfo(s_record);
    SetUpdating(false);
    SetFlag(EntityFlags::kNoTarget, true);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetFlag(EntityFlags::kBlocksSight, false);
}

void BulletLauncherEntity::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (def.IsValid()) {
        const char* name = GetEntityDefName();
        ReadFireInterval(def, "fire_rate", name ? name : "", m_timeBetweenShots);
        float degrees = 0.0f;
        // The def gives degrees and the field holds radians: 2 becomes about 0.035. Without the
        // key the field keeps its value, unconverted.
        if (def.GetFloat("shot_dispersion", degrees)) m_shotDispersion = degrees * kDegrees;
        m_fireRange = def.GetFloatDefault("fire_range", 300.0f);
        // The negated test also sends NaN to 0. With the cap below, -5 gives 0 and 450 gives 300.
        if (!(m_fireRange >= 0.0f)) m_fireRange = 0.0f;
        if (m_fireRange > 300.0f) m_fireRange = 300.0f;
        m_bulletSpeed = def.GetFloatDefault("bullet_speed", m_bulletSpeed);
        m_bulletMass = def.GetFloatDefault("bullet_mass", m_bulletMass);
        m_bulletDamage = def.GetFloatDefault("bullet_damage", m_bulletDamage);
    }
    // Banks a full interval, once the interval is known, so the first Think fires at once.
    m_timeFromLastShot = m_timeBetweenShots;
    if (const char* effect = DefString(this, "shot_effect")) {
        if (EffectEntity* fx = BaseEntity::CreateEffectEntity()) {
            fx->SetEffectByName(effect);
            fx->StopPlaying();
            AddChild(fx);
            // Kept as a handle, so StartShotEffect looks the effect up for each shot and does
            // nothing if the lookup fails.
            m_shotEffect = fx->GetHandle();
        }
    }
}

void BulletLauncherEntity::Fire() {
    VolleyParams v;
    v.inflictor = this;
    v.attacker = this;
    v.origin = GetPos();
    v.direction = GetDirection();
    v.range = m_fireRange;
    v.spread = m_shotDispersion;
    v.speed = m_bulletSpeed;
    v.mass = m_bulletMass;
    v.damage = m_bulletDamage;
    v.tracerStart = v.origin;
    v.count = 1;
    const char* impact = DefString(this, "impact_type");
    v.impactName = impact ? impact : kBulletImpactEffect;
    FireBullets(m_impact, v);
}

void BulletLauncherEntity::StartShotEffect() {
    EntityContainer* c = GetEntityContainer();
    if (EffectEntity* fx = EffectEntity::Cast(c ? c->GetEntity(m_shotEffect) : nullptr)) fx->StartPlaying(false);
}

void BulletLauncherEntity::Think() {
    if (ThinkFn think = GetThink()) (this->*think)();
    // Time is added only below a full interval, at most one shot leaves per call, and the
    // remainder carries over. With an interval of 0.1 and frames of 0.25, a bank of 0.1 fires and
    // leaves 0; the next call reaches 0.25, fires and leaves 0.15; the one after adds nothing,
    // fires and leaves 0.05.
    if (m_timeFromLastShot < m_timeBetweenShots) m_timeFromLastShot += GameClock::delta;
    if (m_timeFromLastShot >= m_timeBetweenShots) {
        m_timeFromLastShot -= m_timeBetweenShots;
        Fire();
        StartShotEffect();
    }
    // Set even on a call that fires no shot; it tells ActionStopFire that automatic fire has run.
    m_playEndSound = true;
}

void BulletLauncherEntity::ActionStartFire(const ActionArgs&) { SetUpdating(true); }

// Clearing the flag after the tail sound keeps a second stop in a row silent, as is a stop before
// the first Think.
void BulletLauncherEntity::ActionStopFire(const ActionArgs&) {
    SetUpdating(false);
    if (!m_playEndSound) return;
    BaseEntity::PlayDefSound("shot_tail_sound", this, kSoundCue, kSoundMode);
    m_playEndSound = false;
}

// Leaves the shot timer and the end sound flag alone, so a single shot neither delays automatic
// fire nor earns a tail sound.
void BulletLauncherEntity::ActionFireOnce(const ActionArgs&) {
    Fire();
    BaseEntity::PlayDefSound("shot_once_sound", this, kSoundCue, kSoundMode);
    StartShotEffect();
}

// Until this has run the record is null and Cast matches nothing, whatever entity it gets.
void RegisterBulletLauncherClasses() {
    BulletLauncherEntity::s_record = FillEntityClassRecord("BulletLauncherEntity", sizeof(BulletLauncherEntity),
                                                           &CreateClassInstance<BulletLauncherEntity>, nullptr);
}

}  // namespace vk2::ai
