// The shield: levels and models, raising and lowering, damage passed on and
// thrown back, return shots, its look and its light, its save block.
#include "actors/weapons/shield.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "level/mechanism_shared.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

// Raises and lowers a child entity that stands between its bearer and incoming hits. Damage
// arrives through TakeDamage, which splits it between bearer and attacker, while bullets arrive
// through the hooks and are queued by OnBulletHit until Think lets FireReturnShots send them out.
// m_active says whether the shield is wanted up and m_renderValue how far the fade has got, from 0
// to 2; the two differ during a fade, and Think brings the second towards the first. The light
// follows m_renderValue and is held by index, so it must be given back through EnableLight(false).
ClassInfo* Shield::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr int kShieldGroup = 7;
// Render pin 14: the two-bit field of bits 26 and 27 of the pin word.
constexpr int kLookPin = 14;
constexpr uint32_t kLookField = 3u << 26;
constexpr float kMaxDispersion = 0.7853982f;  // 45 degrees
constexpr float kDegrees = 0.017453292f;
// Return shots travel at most this fast when their delay is worked out.
constexpr float kReturnDelaySpeed = 100.0f;
constexpr float kMinReturnRange = 15.0f;
constexpr uint32_t kMeleeTypes = DamageType::kSword | DamageType::kClub;
constexpr uint32_t kBulletTypes = DamageType::kBullet | DamageType::kPlasma | DamageType::kExplosiveBullet;

const char* DefName(const BaseEntity* e) {
    const char* name = e->GetEntityDefName();
    return name ? name : "";
}

// An entity without a def gives an empty table, so callers test IsValid before they read from it.
ScriptDict DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def ? def->table : ScriptDict{};
}

// The value must fit the two bits of the field, 0 to 3. This class uses 0 while the shield is
// showing and 1 once it has faded out.
void SetLookPin(BaseEntity* e, uint32_t value) {
    SetMechanismPin(e, kLookPin, kLookField, value << 26, value);
}

// Scales the four bytes separately, the top one included, and limits each to 255 so that none
// spills into its neighbour. With factor 0.5 a byte of 100 becomes 50; with factor 2 a byte of 200
// stops at 255.
uint32_t ScaleColour(uint32_t colour, float factor) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float c = float((colour >> shift) & 0xFFu) * factor;
        out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << shift;
    }
    return out;
}

// The model key of a look level: "model", then "model1" to "model5".
void ModelKey(int level, char (&key)[8]) {
    // The longest key in use, "model5", takes seven bytes with its terminator, so eight are enough
    // for one-digit levels.
    if (level <= 0)
        std::snprintf(key, sizeof key, "model");
    else
        std::snprintf(key, sizeof key, "model%d", level);
}

// These two plain functions are handed over as hooks in RegisterShieldClass, so bullet code can
// test for a shield and report a hit without knowing the class.
bool IsShieldEntity(BaseEntity* e) { return Shield::Cast(e) != nullptr; }
void ShieldBulletHit(BaseEntity* shield, const Vec3& point, float distance, float damage, float speed, float mass,
                     float range) {
    if (Shield* s = Shield::Cast(shield)) s->OnBulletHit(point, distance, damage, speed, mass, range);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Lists the fields saved by offset; each type tag must match the member it points at. The queue of
// return shots is not in the table and goes through SaveRuntime and LoadRuntime instead.
const ClassDesc& Shield::StaticClassDesc() {
    using S = Shield;
    static const ClassDescEntry entries[] = {
        DescProperty("m_active", offsetof(S, m_active), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_aimingPoint", offsetof(S, m_aimingPoint), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_damageScale", offsetof(S, m_damageScale), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_shotDispersion", offsetof(S, m_shotDispersion), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_returnDamageScale", offsetof(S, m_returnDamageScale), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_returnMeleeDamageScale", offsetof(S, m_returnMeleeDamageScale), PROP_FLOAT, kSaveOnly,
                     nullptr),
        DescProperty("m_renderValue", offsetof(S, m_renderValue), PROP_FLOAT, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Shield",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Gives null for a null entity, for one of another class, and as long as the class record has not
// been filled.
Shield* Shield::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Shield*>(entity) : nullptr;
}

// The first shield built registers the class itself if nobody has done so, because SetClassInfo
// needs the record.
Shield::Shield() {
    if (!s_record) RegisterShieldClass();
    SetClassInfo(s_record);
}

Shield::~Shield() = default;

// The light is on unless the def asks for none; a shield without a def has one too.
bool Shield::HasLightEnabled() const {
    const ScriptDict def = DefTable(this);
    return !(def.IsValid() && def.GetBoolDefault("no_dynamic_light", false));
}

void Shield::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetLevel(0, 0);
    float degrees = 0.0f;
    // The def gives degrees and the member holds radians: 10 becomes about 0.175, and 90 is cut to
    // the 45 degree limit. Without the key the member keeps its default.
    if (def.IsValid() && def.GetFloat("shot_dispertion", degrees))
        m_shotDispersion = std::clamp(degrees * kDegrees, 0.0f, kMaxDispersion);
    // std::clamp lets a NaN through, since its comparisons all fail, so that case is caught here.
    if (!std::isfinite(m_shotDispersion)) m_shotDispersion = 0.0f;
    SetLookPin(this, 1);
}

bool Shield::Precache() {
    const ScriptDict def = DefTable(this);
    // Loads the models of all look levels ahead, so that a later SetLevel finds its model ready.
    // Levels without a key are skipped.
    for (int level = 0; level <= kMaxLevel && def.IsValid(); ++level) {
        char key[8];
        ModelKey(level, key);
        const char* model = nullptr;
        if (def.GetString(key, model) && model && *model)
            if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(model, false);
    }
    return BaseEntity::Precache();
}

// The two levels are independent: damageLevel picks only the share passed to the bearer, level
// picks the return scales and the look. A scale missing from the def falls back to 0.1 for the
// bearer's share and 0.5 for the others.
void Shield::SetLevel(int level, int damageLevel) {
    const ScriptDict def = DefTable(this);
    if (!def.IsValid()) {
        m_damageScale = 0.1f;
        m_returnMeleeDamageScale = 0.5f;
        return;
    }
    float v = 0.0f;
    m_damageScale = def.GetFloatOrArrayItem("damage_scale", damageLevel, v) ? v : 0.1f;
    m_returnDamageScale = def.GetFloatOrArrayItem("return_damage_scale", level, v) ? v : 0.5f;
    m_returnMeleeDamageScale = def.GetFloatOrArrayItem("return_melee_scale", level, v) ? v : 0.5f;
    // The scale lookups above get the level as given; only the look is limited, so level 7 shows
    // "model5".
    m_lookLevel = std::clamp(level, 0, kMaxLevel);
    char key[8];
    ModelKey(m_lookLevel, key);
    const char* model = nullptr;
    // Without a model name the old model and body stay, though the new scales and look level are
    // already set.
    if (!def.GetString(key, model) || !model || !*model) {
        VK2_ERROR("%s: not seted '%s'", DefName(this), key);
        return;
    }
    // The body goes before the model changes and is built again from the new one, but only for a
    // raised shield. A lowered one gets its body in Activate.
    DestroyPhysics();
    SetModelByName(nullptr, model);
    if (m_active) CreatePhysics();
}

bool Shield::CreatePhysics() {
    if (!m_active) return true;
    // Cleared before the base call, so that the base class builds the body with the flag already
    // off.
    SetFlag(EntityFlags::kNoPhysics, false);
    if (!BaseEntity::CreatePhysics()) return false;
    if (PhysicsObject* body = GetPhysicsObject()) body->SetCollisionGroup(kShieldGroup);
    return true;
}

// m_active has to be true before CreatePhysics is called, since that returns at once for a lowered
// shield. Calling this on a raised shield is harmless: the light is requested only on the change
// from lowered to raised.
void Shield::Activate() {
    if (!m_active) EnableLight(true);
    m_active = true;
    SetUpdating(true);
    SetDrawingDisabled(false);
    if (PhysicsObject* body = GetPhysicsObject())
        body->EnableCollision(true);
    else
        CreatePhysics();
}

// Leaves updating and drawing on, because Think still has to play the fade down from
// m_renderValue. Shots waiting to be returned are dropped.
void Shield::Deactivate() {
    if (PhysicsObject* body = GetPhysicsObject()) body->EnableCollision(false);
    m_returnShotCount = 0;
    m_active = false;
}

void Shield::DeactivateImmediately() {
    Deactivate();
    // Set to 0 so that Think has no fade left to play and the next Activate fades in from the
    // start.
    m_renderValue = 0.0f;
    SetMechanismMaterialParam(this, 0, 0.0f);
    SetLookPin(this, 1);
    SetUpdating(false);
    SetDrawingDisabled(true);
}

void Shield::OnBulletHit(const Vec3& point, float hitDistance, float damage, float speed, float mass, float range) {
    // Once eight shots are waiting, further bullets are not returned until one leaves the queue.
    if (HasFlag(EntityFlags::kDead) || m_returnShotCount >= kMaxReturnShots) return;
    const float share = std::max(m_returnDamageScale, 0.0f);
    // A speed of 0 or less (or not a number) would fire at once or never:
    // such a shot goes back at the slowest travel the delay allows.
    float travel = std::min(speed, kReturnDelaySpeed);
    if (!(travel > 0.0f)) travel = kReturnDelaySpeed;
    ReturnShot& shot = m_returnShots[m_returnShotCount++];
    shot.damage = damage * share;
    shot.speed = speed;
    shot.mass = mass * share;
    // The shot leaves after the time the bullet would need for the same distance at no more than
    // 100 units a second. A hit at distance 30 with speed 400 waits 30 / 100 = 0.3 seconds, yet
    // keeps 400 as its own speed.
    shot.fireTime = GameClock::gameTime + hitDistance / travel;
    // A bullet of range 50 that hit at 30 has 20 left; one of range 40 would have 10 and gets the
    // minimum of 15.
    shot.range = std::max(range - hitDistance, kMinReturnRange);
    shot.point = point;
}

Vec3 Shield::GetReturnDirection(const Vec3& point) {
    Vec3 direction;
    float spread = m_shotDispersion;
    // An aiming point of exactly zero means none is set; the shot then goes out along the shield's
    // own negative first axis.
    if (m_aimingPoint.x != 0.0f || m_aimingPoint.y != 0.0f || m_aimingPoint.z != 0.0f) {
        direction = (m_aimingPoint - point).GetNormalized();
        // The current player's accuracy (at least 0.1) divides the spread;
        // it stays 1 until the player's combat abilities report it.
    } else {
        direction = -GetWorldTransform().GetRow(0);
    }
    return RandomSpreadDirection(direction, spread);
}

void Shield::FireReturnShots() {
    uint32_t i = 0;
    while (i < m_returnShotCount) {
        // A copy, because closing the gap below overwrites this slot. The entry is taken out
        // before firing, and i stays put since the next shot has moved into its place. Shots not
        // yet due keep their order.
        const ReturnShot shot = m_returnShots[i];
        if (shot.fireTime > GameClock::gameTime) {
            ++i;
            continue;
        }
        for (uint32_t k = i + 1; k < m_returnShotCount; ++k) m_returnShots[k - 1] = m_returnShots[k];
        --m_returnShotCount;
        VolleyParams p;
        p.inflictor = this;
        // The bearer counts as the attacker, so the returned bullet is credited to the character
        // and not to the shield.
        p.attacker = GetParent();
        p.origin = shot.point;
        p.direction = GetReturnDirection(shot.point);
        p.range = shot.range;
        p.spread = 0.0f;
        p.speed = shot.speed;
        p.mass = shot.mass;
        p.damage = shot.damage;
        p.tracerStart = shot.point;
        p.count = 1;
        p.impactName = kBulletImpactEffect;
        FireBullets(m_impact, p);
    }
}

// While raised, a sword blow of 40 with a return scale of 0.5 and a damage scale of 0.1 gives 20
// to the attacker and 4 to the bearer; both are worked out from the full amount. While lowered,
// the bearer takes the damage unchanged.
void Shield::TakeDamage(const DamageInfo& info) {
    BaseEntity* bearer = GetParent();
    if (!bearer) return;
    if (!m_active) {
        bearer->TakeDamage(info);
        return;
    }
    // Kinds of damage other than melee and bullets stop here while the shield is raised.
    if (!(info.type & (kMeleeTypes | kBulletTypes))) return;
    if ((info.type & kMeleeTypes) && info.attacker) {
        DamageInfo back;
        back.InitAtPoint(info.point, m_returnMeleeDamageScale * info.amount, this, bearer, info.type);
        back.direction = -info.direction;
        info.attacker->TakeDamage(back);
    }
    DamageInfo passed = info;
    passed.amount = info.amount * std::max(m_damageScale, 0.0f);
    bearer->TakeDamage(passed);
}

void Shield::Think() {
    if (ThinkFn think = GetThink()) (this->*think)();
    FireReturnShots();
    // Four units a second over a span of 2, so a full fade takes half a second.
    const float step = 4.0f * GameClock::delta;
    if (m_active && m_renderValue < 2.0f) {
        m_renderValue = std::clamp(m_renderValue + step, 0.0f, 2.0f);
        SetMechanismMaterialParam(this, 0, m_renderValue);
        SetLookPin(this, 0);
    } else if (!m_active && m_renderValue > 0.0f) {
        m_renderValue = std::clamp(m_renderValue - step, 0.0f, 2.0f);
        if (m_renderValue > 0.0f) {
            SetMechanismMaterialParam(this, 0, m_renderValue);
        } else {
            SetMechanismMaterialParam(this, 0, 0.0f);
            SetLookPin(this, 1);
            // The fade has ended, so this is the last Think until Activate turns updating on
            // again.
            SetUpdating(false);
            SetDrawingDisabled(true);
        }
    }
    // Must come after the fade: on its last frame the intensity has just reached 0, and this call
    // is what removes the light.
    UpdateLight();
}

void Shield::EnableLight(bool on) {
    if (!HasLightEnabled()) return;
    if (on) {
        if (m_lightIndex != rend::kNoLight) return;
        rend::LightDesc light;
        light.position = GetBoundsCenter();
        const float level = float(m_lookLevel);
        light.outerRadius = 3.0f + 0.3f * level;
        light.innerRadius = 1.0f + 0.2f * level;
        const uint32_t colour = ScaleColour(cvars::cl_shieldLightColor.GetUInt(), 0.9f);
        light.specularColor = colour;
        light.diffuseColor = ScaleColour(colour, 0.5f);
        // At level 3 the radii are 3.9 and 1.6 and the factor is 3 / 6 + 0.5 = 1. A shield raised
        // from rest starts at intensity 0, and UpdateLight sets the value from then on.
        light.intensity = (level / 6.0f + 0.5f) * m_renderValue;
        m_lightIndex = rend::Scene::AddLight(light);
    } else if (m_lightIndex != rend::kNoLight) {
        rend::Scene::RemoveLight(m_lightIndex);
        m_lightIndex = rend::kNoLight;
    }
}

void Shield::UpdateLight() {
    if (m_lightIndex == rend::kNoLight) return;
    const Matrix44& m = GetWorldTransform();
    rend::LightDesc light;
    light.position = GetBoundsCenter() + m.GetRow(2) * 0.15f + m.GetRow(1) * 0.4f - m.GetRow(0) * 0.35f;
    light.intensity = 0.5f * m_renderValue;
    // Only the position and intensity are sent, so the radii and colours left at their defaults
    // here do not replace those set by EnableLight. A raised shield keeps its light even at
    // intensity 0, which is where a fade begins.
    if (m_active || light.intensity > 0.0f)
        rend::Scene::UpdateLight(m_lightIndex, light, rend::LightUpdateFlags::kPosition | rend::LightUpdateFlags::kIntensity);
    else
        EnableLight(false);
}

void Shield::Remove() {
    // The light belongs to the scene and would outlast the entity if it were not removed here.
    EnableLight(false);
    BaseEntity::Remove();
}

void Shield::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    // The count, then six values per shot; LoadRuntime reads them in the same order, so both must
    // change together.
    save.WriteUInt(m_returnShotCount);
    for (uint32_t i = 0; i < m_returnShotCount; ++i) {
        const ReturnShot& s = m_returnShots[i];
        save.WriteFloat(s.damage);
        save.WriteFloat(s.speed);
        save.WriteFloat(s.mass);
        save.WriteFloat(s.fireTime);
        save.WriteFloat(s.range);
        save.WriteVec3(s.point);
    }
}

void Shield::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    uint32_t count = 0;
    m_returnShotCount = 0;
    if (save.ReadUInt(count)) {
        // A longer list than the shield keeps: the first eight, the rest skipped.
        for (uint32_t i = 0; i < count; ++i) {
            ReturnShot s;
            const bool whole = save.ReadFloat(s.damage) && save.ReadFloat(s.speed) && save.ReadFloat(s.mass) &&
                               save.ReadFloat(s.fireTime) && save.ReadFloat(s.range) && save.ReadVec3(s.point);
            // A shot cut short by the end of the data is dropped, and those read before it are
            // kept.
            if (!whole) break;
            if (i < kMaxReturnShots) m_returnShots[m_returnShotCount++] = s;
        }
    }
    SetMechanismMaterialParam(this, 1, float(plat::Random()) / 32767.0f);
    if (m_active) {
        SetMechanismMaterialParam(this, 0, 2.0f);
        // Think sets the pin only while the value is below 2, so a fully raised shield needs it
        // set here.
        if (m_renderValue == 2.0f) SetLookPin(this, 0);
        EnableLight(true);
    }
}

void RegisterShieldClass() {
    Shield::s_record = FillEntityClassRecord("Shield", sizeof(Shield), &CreateClassInstance<Shield>, nullptr);
    SetShieldBulletHooks(&IsShieldEntity, &ShieldBulletHit);
}

}  // namespace vk2::ai
