// WeaponBase: the descriptor, construction, spawn from the def, the rate of
// fire, the clip, ownership, aim and the muzzle flash.
#include "actors/weapons/weapon_base.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "actors/base_character.h"
#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/weapons/firearms.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_list.h"
#include "entity/entity_physics.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

// Runs a gun from its def to each shot. Spawn turns the def into timing, clip, ballistics and bone
// indices. SetFire then either latches m_fire, which Update turns into timed shots, or fires at
// once through FireOnce. Both routes take a cartridge, call the virtual OnShot, report a noise and
// start the shot effect. FireVolley hands the weapon's ballistics to FireBullets. SetOwner and
// Drop switch between held without a body and loose with one, and MuzzleFlash separately manages
// one scene light.
ClassInfo* WeaponBase::s_record = nullptr;

namespace {
constexpr uint32_t kSaved = DescFlags::kSaved;
// Spawn and LoadProperties share this cap, so a saved range can't exceed what a def may set.
constexpr float kMaxFireRange = 300.0f;
// Scene::UpdateLight fields of a flicker: position, inner radius, both
// colours and intensity.
constexpr uint32_t kMuzzleLightFields = 59;
}  // namespace

// The property name is the member's own spelling, so renaming a member also renames its property.
#define P(member, type) DescProperty(#member, offsetof(WeaponBase, member), type, kSaved, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& WeaponBase::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        P(m_owner, PROP_HANDLE),
        P(m_timeBetweenShots, PROP_FLOAT),
        P(m_shotDispersion, PROP_FLOAT),
        P(m_fireRange, PROP_FLOAT),
        P(m_shotsFired, PROP_INT),
        P(m_timeFromLastShot, PROP_FLOAT),
        P(m_clipSize, PROP_INT),
        P(m_ammoLeft, PROP_INT),
        P(m_barrelJointIdx, PROP_INT),
        P(m_sightJoint, PROP_INT),
        P(m_bulletSpeed, PROP_FLOAT),
        P(m_bulletMass, PROP_FLOAT),
        P(m_bulletDamage, PROP_FLOAT),
        P(m_fire, PROP_BOOL),
        P(m_fireMode, PROP_INT),
        P(m_shotEffect, PROP_HANDLE),
        P(m_playEndSound, PROP_BOOL),
        P(m_applyShake, PROP_BOOL),
        P(m_shakeRadius, PROP_FLOAT),
        P(m_shakeAmplitude, PROP_FLOAT),
        P(m_shakeFrequency, PROP_FLOAT),
        P(m_shakeDuration, PROP_FLOAT),
        P(m_shakeRate, PROP_FLOAT),
        P(m_nextShakeTime, PROP_FLOAT),
        P(m_npcAimingPoint, PROP_VECTOR),
    };
    // A new property needs both an entry above and a higher kWeaponBasePropertyCount, or the build
    // stops here.
    static_assert(sizeof(entries) / sizeof(entries[0]) == kWeaponBasePropertyCount);
    static const ClassDesc desc{entries, kWeaponBasePropertyCount, "WeaponBase", &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

WeaponBase::WeaponBase() {
    // The first weapon constructed fills the class records; this must come before SetClassInfo,
    // which needs a record to point at.
    if (!s_record) RegisterWeaponClasses();
    SetClassInfo(s_record);
    // The holder updates the weapon; the default traces do not report it.
    SetUpdating(false);
    SetFlag(EntityFlags::kBlocksSight, false);
}

WeaponBase::~WeaponBase() = default;

WeaponBase* WeaponBase::Cast(BaseEntity* entity) {
    // Gives null for a null entity, and also while no record is registered, since ClassCast needs
    // the record to compare with.
    return entity && s_record ? ClassCast<WeaponBase>(entity, *s_record) : nullptr;
}

namespace {

EntityContainer* Container() { return GetEntityContainer(); }

// Null covers an empty handle, a missing container and a failed lookup alike, so callers must test
// the result on each use and not keep the pointer.
BaseEntity* ResolveHandle(EntityHandle handle) {
    EntityContainer* container = Container();
    return container && handle != kNoEntity ? container->GetEntity(handle) : nullptr;
}

const char* DefName(const BaseEntity* entity) {
    const char* name = entity->GetEntityDefName();
    return name ? name : "";
}

}  // namespace

bool ReadFireInterval(const ScriptDict& defTable, const char* key, const char* defName, float& out) {
    float rate = 0.0f;
    if (!defTable.IsValid() || !defTable.GetFloat(key, rate)) return false;
    // Written as a negated test so that NaN is refused too. An infinite rate would give an
    // interval of 0, which means a shot every frame.
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
        VK2_ERROR("'%s': '%s' %g is not a positive rate, keeping %g s between shots", defName ? defName : "",
                  key, static_cast<double>(rate), static_cast<double>(out));
        return false;
    }
    // For example, 600 shots per minute become 0.1 s between shots.
    out = 60.0f / rate;
    return true;
}

// Reads the def in an order that matters: clip size before ammunition, and the barrel joint before
// the shot effect that is bound to it. Without a valid def the fields keep their constructed
// values, but the joints are still looked up in the model.
void WeaponBase::Spawn(const ScriptDict& defTable) {
    AnimatedEntity::Spawn(defTable);
    SetFlag(EntityFlags::kUsable, true);
    const char* defName = DefName(this);
    if (defTable.IsValid()) {
        ReadFireInterval(defTable, "fire_rate", defName, m_timeBetweenShots);
        defTable.GetFloat("shot_dispersion", m_shotDispersion);
        if (!std::isfinite(m_shotDispersion)) {
            VK2_ERROR("'%s': 'shot_dispersion' is not a number, no spread", defName);
            m_shotDispersion = 0.0f;
        }
        float range = 0.0f;
        if (defTable.GetFloat("fire_range", range)) {
            // NaN needs its own test because std::clamp would let it through. An infinite range is
            // simply cut to 300, and a negative one becomes 0.
            if (std::isnan(range))
                VK2_ERROR("'%s': 'fire_range' is not a number, keeping %g", defName, static_cast<double>(m_fireRange));
            else
                m_fireRange = std::clamp(range, 0.0f, kMaxFireRange);
        }
        m_clipSize = defTable.GetIntDefault("clip_size", 10);
        if (m_clipSize < 0) {
            VK2_ERROR("'%s': 'clip_size' %d is negative, the clip holds nothing", defName, m_clipSize);
            m_clipSize = 0;
        }
        const int ammo = defTable.GetIntDefault("default_ammo", m_clipSize);
        // The clip starts full unless "default_ammo" says otherwise. With a clip of 10, a value of
        // 25 gives 10 and a value of -1 gives 0.
        m_ammoLeft = std::min(ammo < 1 ? 0 : ammo, m_clipSize);
    }
    // A full timer lets the first trigger pull fire without waiting out an interval.
    m_timeFromLastShot = m_timeBetweenShots;
    // Degrees become radians here, once, after the def was read in degrees: 5 becomes about
    // 0.0873. Anything that sets the field later must use radians.
    m_shotDispersion *= 0.0174532924f;

    const char* barrel = "Fire_01";
    if (defTable.IsValid()) defTable.GetString("barrel_joint", barrel);
    if (!barrel || !*barrel) {
        VK2_ERROR("'%s': 'barrel_joint' not found", defName);
    } else {
        rend::RenderModel* model = GetModel();
        m_barrelJointIdx = model ? model->GetBoneIndex(barrel) : -1;
        if (m_barrelJointIdx < 0) {
            m_barrelJointIdx = -1;
            VK2_ERROR("'%s': joint '%s' not found! weapon won't be able to fire!", defName, barrel);
        }
    }
    if (rend::RenderModel* model = GetModel()) {
        m_sightJoint = model->GetBoneIndex("Sight");
        if (m_sightJoint < 0) m_sightJoint = -1;
    }

    const char* effectName = nullptr;
    if (defTable.IsValid() && defTable.GetString("shot_effect", effectName) && effectName && *effectName) {
        if (EffectEntity* effect = CreateEffectEntity()) {
            effect->SetEffectByName(effectName);
            // Keeps the effect silent until StartShotEffect plays it for a shot.
            effect->StopPlaying();
            // Without a barrel joint the effect is bound to bone 0, since -1 is not a usable
            // index.
            BindToBone(m_barrelJointIdx < 0 ? 0 : m_barrelJointIdx, effect, this);
            m_shotEffect = effect->GetHandle();
        }
    }

    if (!defTable.IsValid()) return;
    defTable.GetFloat("bullet_speed", m_bulletSpeed);
    defTable.GetFloat("bullet_mass", m_bulletMass);
    defTable.GetFloat("bullet_damage", m_bulletDamage);
    defTable.GetBool("apply_shake", m_applyShake);
    if (m_applyShake) {
        ScriptDict shake;
        const bool has = defTable.GetDict(shake, "shake");
        // Each missing key falls back on its own, so a def may give only part of the "shake" block
        // or leave it out. With "apply_shake" off, none of these fields is set.
        auto read = [&](const char* key, float def) { return has ? shake.GetFloatDefault(key, def) : def; };
        m_shakeRadius = read("radius", 2.0f);
        m_shakeAmplitude = read("amplitude", 0.05f);
        m_shakeFrequency = read("frequency", 0.05f);
        m_shakeDuration = read("duration", 0.2f);
        m_shakeRate = read("rate", 0.3f);
    }
}

bool WeaponBase::CreatePhysics() {
    // Success without a body: a held weapon follows its holder. The owner must therefore be
    // cleared before this call when a body is wanted, as Drop does.
    if (m_owner != kNoEntity) return true;
    SetFlag(EntityFlags::kNoPhysics, false);
    if (!BaseEntity::CreatePhysics()) return false;
    if (PhysicsObject* body = GetPhysicsObject()) body->SetCollisionGroup(kLooseWeaponGroup);
    return true;
}

void WeaponBase::LoadProperties(SaveGame& save) {
    AnimatedEntity::LoadProperties(save);
    // Repaired before the timer below, because the interval is the upper bound of that clamp; a
    // bound below 0 would make std::clamp undefined.
    if (!(m_timeBetweenShots > 0.0f) || !std::isfinite(m_timeBetweenShots)) m_timeBetweenShots = 1.0f;
    if (!std::isfinite(m_timeFromLastShot))
        m_timeFromLastShot = m_timeBetweenShots;
    else
        m_timeFromLastShot = std::clamp(m_timeFromLastShot, 0.0f, m_timeBetweenShots);
    m_fireRange = std::isfinite(m_fireRange) ? std::clamp(m_fireRange, 0.0f, kMaxFireRange) : kMaxFireRange;
    if (!std::isfinite(m_shotDispersion)) m_shotDispersion = 0.0f;
    m_clipSize = std::max(m_clipSize, 0);
    // Relies on the clip size having just been raised to at least 0. A negative count would pass
    // the "not 0" tests in Update and SetFire and never be used up.
    m_ammoLeft = std::clamp(m_ammoLeft, 0, m_clipSize);
    if (m_fireMode != kFireModeSingle) m_fireMode = kFireModeAuto;
    if (m_shotsFired < 0) m_shotsFired = 0;
    if (m_barrelJointIdx < -1) m_barrelJointIdx = -1;
    if (m_sightJoint < -1) m_sightJoint = -1;
}

void WeaponBase::Update() {
    // Weapons are off the update list, so the animation step has to be run from here.
    AnimatedEntity::Think();
    // Growth stops once the interval is reached, so waiting does not store up a series of shots.
    if (m_timeFromLastShot < m_timeBetweenShots) m_timeFromLastShot += GameClock::delta;
    if (m_fireMode == kFireModeAuto) {
        if (m_fire && m_ammoLeft != 0) {
            // At most one shot a frame: the timer only grows below the interval.
            if (m_timeFromLastShot >= m_timeBetweenShots) {
                if (m_ammoLeft > 0) --m_ammoLeft;
                // Subtracting keeps the remainder, so the average rate does not depend on frame
                // length. With 0.1 s between shots and 0.016 s frames, the timer reaches 0.112 on
                // the seventh frame after a shot from 0, fires, and keeps 0.012.
                m_timeFromLastShot -= m_timeBetweenShots;
                OnShot();
                // Counted after OnShot, so code run by the shot sees the number of earlier shots
                // in the burst: 0 for the first one.
                ++m_shotsFired;
                StartShotEffect();
                if (StimulusList* stimuli = StimulusList::Get())
                    stimuli->Add(GetOwner(), GetPos(), StimulusKind::kNoise, 20.0f, 0.5f, StimulusKey::kShot);
            }
        } else {
            // Releasing the trigger or emptying the clip ends the burst: the count restarts, and
            // the refilled timer makes the next pull fire at once.
            m_shotsFired = 0;
            m_timeFromLastShot = m_timeBetweenShots;
        }
    }
    UpdateSoundPosition();
}

void WeaponBase::SetPinFlag(int on) {
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance) return;
    const uint32_t bit = 1u << 28;
    instance->pinWord = on >= 1 ? (instance->pinWord | bit) : (instance->pinWord & ~bit);
    // The mask bit is set for off as well as on, so clearing the pin is recorded as a value of its
    // own.
    instance->pinMask |= bit;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kUsablePin, on >= 1 ? 1u : 0u);
}

bool WeaponBase::SetFire(bool on) {
    // Taken before the shot, so a single-shot weapon still returns true when it fires its last
    // cartridge.
    const bool result = on && m_ammoLeft != 0;
    if (m_fireMode == kFireModeAuto)
        m_fire = result;
    else if (result)
        FireOnce(this);
    return result;
}

int WeaponBase::AddAmmo(int count) {
    // Nothing moves for a count of none (or a negative one).
    if (count <= 0 || m_ammoLeft >= m_clipSize) return count;
    // With 7 of 10 cartridges in the clip and 5 offered, 3 are moved and 2 are returned for the
    // caller to keep.
    const int moved = std::min(count, m_clipSize - m_ammoLeft);
    m_ammoLeft += moved;
    return count - moved;
}

int WeaponBase::TranslateActivity(int activity, bool aiming) {
    (void)aiming;
    return activity;
}

void WeaponBase::StartShotEffect() {
    // The effect is looked up by handle for each shot; if it was never created or is not an effect
    // entity, nothing plays.
    if (EffectEntity* effect = EffectEntity::Cast(ResolveHandle(m_shotEffect))) effect->StartPlaying(false);
}

BaseEntity* WeaponBase::GetOwner() const { return ResolveHandle(m_owner); }

bool WeaponBase::OwnerIsPlayer() const {
    BaseEntity* owner = GetOwner();
    return owner && owner == PlayerCharacter::s_player;
}

// Also accepts a null character, but that leaves the weapon without a body; Drop is the call that
// makes it loose again. The damage is chosen anew on each change of owner, because the player and
// others read different def keys.
void WeaponBase::SetOwner(BaseEntity* character, WeaponBase* weapon) {
    if (!weapon) return;
    weapon->m_owner = character ? character->GetHandle() : kNoEntity;
    if (const EntityDef* def = weapon->GetDef(); def && def->table.IsValid()) {
        const bool player = character && character == PlayerCharacter::s_player;
        def->table.GetFloat(player ? "bullet_damage" : "bullet_damage_npc", weapon->m_bulletDamage);
    }
    ClearTouches(weapon);
    ClearContacts(weapon);
    GetAutoFadeRemoveList().RemoveEntity(weapon);
    weapon->DestroyPhysics();
}

void WeaponBase::Drop(const Vec3& velocity, WeaponBase* weapon) {
    if (!weapon) return;
    // Must come before CreatePhysics, which builds no body for an owned weapon.
    weapon->m_owner = kNoEntity;
    weapon->SetDrawingDisabled(false);
    weapon->ApplyTransparency(1.0f);
    weapon->ApplyRelationshipGroup(0);
    weapon->SetFire(false);
    weapon->CreatePhysics();
    if (velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f) {
        // Set after CreatePhysics so that there is a body to move. A zero velocity skips this
        // block, and the weapon gets no spin either.
        weapon->SetVelocity(velocity);
        const float x = static_cast<float>(plat::Random()) / 32767.0f;
        const float y = static_cast<float>(plat::Random()) / 32767.0f;
        const float z = static_cast<float>(plat::Random()) / 32767.0f;
        weapon->SetAngularVelocity(Vec3{x, y, z});
    }
}

void WeaponBase::SetAmmoInClip(WeaponBase* weapon, int count) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    if (weapon) weapon->m_ammoLeft = std::clamp(count, 0, std::max(weapon->m_clipSize, 0));
}

const char* WeaponBase::GetBindBone(const WeaponBase* weapon) {
    const char* bone = nullptr;
    const EntityDef* def = weapon ? weapon->GetDef() : nullptr;
    if (def && def->table.IsValid() && def->table.GetString("bind_bone", bone) && bone) return bone;
    return "LP_left";
}

// Does not test the clip: with 0 cartridges it would still fire, so callers check first, as
// SetFire does. It leaves the rate timer and m_shotsFired as they were.
void WeaponBase::FireOnce(WeaponBase* weapon) {
    if (!weapon) return;
    if (weapon->m_ammoLeft > 0) --weapon->m_ammoLeft;
    weapon->OnShot();
    if (StimulusList* stimuli = StimulusList::Get())
        stimuli->Add(weapon->GetOwner(), weapon->GetPos(), StimulusKind::kNoise, 20.0f, 0.5f, StimulusKey::kShot);
    weapon->StartShotEffect();
}

Matrix44 WeaponBase::GetBarrelTransform() { return GetBoneTransform(m_barrelJointIdx); }
Vec3 WeaponBase::GetBarrelPosition() { return GetBarrelTransform().GetTranslation(); }

Vec3 WeaponBase::GetAimPoint(WeaponBase* weapon) {
    const Matrix44 m = weapon->GetBarrelTransform();
    const Vec3 p = m.GetTranslation();
    const Vec3 f = m.TransformVector(Vec3{0.0f, 0.0f, -1.0f});
    // A negative dot product means the point is behind the muzzle. With the muzzle at the origin
    // facing -Z and a range of 300, a point at z = 5 is replaced by one at z = -300. A point
    // exactly to the side is kept.
    if ((weapon->m_npcAimingPoint - p).Dot(f) < 0.0f) return p + f * weapon->m_fireRange;
    return weapon->m_npcAimingPoint;
}

Vec3 WeaponBase::GetShotOrigin(WeaponBase* weapon) {
    BaseEntity* owner = weapon->GetOwner();
    // The record is tested first because it is dereferenced for the kind check and may not be
    // registered yet.
    if (owner && BaseCharacter::s_record && owner->IsKindOf(*BaseCharacter::s_record))
        return static_cast<BaseCharacter*>(owner)->GetEyePosition();
    return weapon->GetBarrelPosition();
}

float WeaponBase::GetDispersion(WeaponBase* weapon) {
    BaseEntity* owner = weapon->GetOwner();
    if (owner && owner == PlayerCharacter::s_player) {
        // The player's accuracy comes with the player's weapon handling; full till then.
        const float accuracy = 1.0f;
        return weapon->m_shotDispersion / std::max(accuracy, 0.1f);
    }
    if (MonsterLink* monster = AsMonsterLink(owner))
        return weapon->m_shotDispersion / std::max(monster->GetShotAccuracy(weapon->m_shotsFired), 0.1f);
    // Reached without an owner, or with one that is neither the player nor a monster; such shots
    // get twice the base spread.
    return 2.0f * weapon->m_shotDispersion;
}

void WeaponBase::ApplyShake(WeaponBase* weapon) {
    // Limits how often shakes start, whatever the rate of fire. With a shake rate of 0.3 s and
    // calls 0.1 s apart, at most one call in three adds a shake.
    if (!weapon->m_applyShake || !(GameClock::gameTime > weapon->m_nextShakeTime)) return;
    weapon->m_nextShakeTime = GameClock::gameTime + weapon->m_shakeRate;
    GetPlayerView().AddShake(weapon->GetPos(), weapon->m_shakeRadius, weapon->m_shakeAmplitude,
                             weapon->m_shakeFrequency, weapon->m_shakeDuration, -1);
}

// The damage comes from the caller and not from m_bulletDamage, so a firearm can adjust it for its
// volley.
void WeaponBase::FireVolley(const Vec3& origin, const Vec3& direction, float spread, float damage, uint32_t count) {
    VolleyParams v;
    v.inflictor = this;
    v.attacker = GetOwner();
    v.origin = origin;
    v.direction = direction;
    v.range = m_fireRange;
    v.spread = spread;
    v.speed = m_bulletSpeed;
    v.mass = m_bulletMass;
    v.damage = damage;
    // Tracers start at the barrel even when the origin is elsewhere, such as the owner's eyes from
    // GetShotOrigin.
    v.tracerStart = GetBarrelPosition();
    v.count = count;
    v.impactName = kBulletImpactEffect;
    FireBullets(m_impact, v);
}

void PlayChangeSound(BaseEntity* entity) {
    if (entity) BaseEntity::PlayDefSound("change_sound", entity, 0, 3);
}

// --- Muzzle flash.

void MuzzleFlash::Enable(bool on) {
    if (on) {
        // Returning while a light is held makes repeated calls harmless; adding another would lose
        // the index of the first, and it could no longer be removed.
        if (cvars::cl_muzzleFlash.GetInt() == 0 || light != rend::kNoLight) return;
        rend::LightDesc desc;
        desc.position = Vec3{0.0f, 0.1f, 0.0f};
        desc.innerRadius = minIntensity;
        desc.outerRadius = radius;
        desc.diffuseColor = desc.specularColor = cvars::cl_muzzleFlashColor.GetUInt();
        // The light starts dark. Clearing nextFlickerTime lets the next Update give it a position
        // and brightness without waiting.
        desc.intensity = 0.0f;
        light = rend::Scene::AddLight(desc);
        nextFlickerTime = 0.0f;
        return;
    }
    // Switching off ignores the console variable, so a held light can be removed even after the
    // flash is disabled.
    if (light != rend::kNoLight) rend::Scene::RemoveLight(light);
    light = rend::kNoLight;
}

void MuzzleFlash::Update(const Vec3& position) {
    if (cvars::cl_muzzleFlash.GetInt() == 0) return;
    Enable(true);
    // Enable may have failed to get a light. Between flickers nothing is sent, so the light
    // follows the muzzle only in steps of 0.03 to 0.08 s.
    if (light == rend::kNoLight || !(GameClock::gameTime > nextFlickerTime)) return;
    nextFlickerTime = GameClock::gameTime + 0.03f + static_cast<float>(plat::Random()) * 1.5259254e-6f;
    rend::LightDesc desc;
    desc.position = position;
    // Despite their names, the two intensity limits set the inner radius. With the defaults, a
    // random value near the middle of its range gives about 2.25. The light's actual intensity is
    // chosen below, between 0.56 and 1.
    desc.innerRadius =
        minIntensity + (maxIntensity - minIntensity) * (static_cast<float>(plat::Random()) / 32767.0f);
    desc.diffuseColor = desc.specularColor = cvars::cl_muzzleFlashColor.GetUInt();
    desc.intensity = 0.56f + static_cast<float>(plat::Random()) * 1.34281445e-5f;
    // The outer radius is not among the updated fields, so the one given in Enable stays in force.
    rend::Scene::UpdateLight(light, desc, kMuzzleLightFields);
}

void MuzzleFlash::Load(SaveGame& save) {
    // The order must match Save, as the floats carry no names. If the image ends early, the
    // remaining fields keep their present values. The light index is not saved; Update obtains a
    // light when none is held.
    float* fields[] = {&minIntensity, &maxIntensity, &radius, &nextFlickerTime};
    for (float* field : fields) {
        if (save.Remaining() < 4) return;
        save.ReadFloat(*field);
    }
}

void MuzzleFlash::Save(SaveGame& save) const {
    save.WriteFloat(minIntensity);
    save.WriteFloat(maxIntensity);
    save.WriteFloat(radius);
    save.WriteFloat(nextFlickerTime);
}

// Fills all five records together, so constructing any one weapon through the base constructor
// makes the others castable too.
void RegisterWeaponClasses() {
    WeaponBase::s_record =
        FillEntityClassRecord("WeaponBase", sizeof(WeaponBase), &CreateClassInstance<WeaponBase>, nullptr);
    WeaponAKM::s_record =
        FillEntityClassRecord("WeaponAKM", sizeof(WeaponAKM), &CreateClassInstance<WeaponAKM>, nullptr);
    WeaponShotgun::s_record =
        FillEntityClassRecord("WeaponShotgun", sizeof(WeaponShotgun), &CreateClassInstance<WeaponShotgun>, nullptr);
    WeaponPM::s_record = FillEntityClassRecord("WeaponPM", sizeof(WeaponPM), &CreateClassInstance<WeaponPM>, nullptr);
    WeaponChainGun::s_record = FillEntityClassRecord("WeaponChainGun", sizeof(WeaponChainGun),
                                                     &CreateClassInstance<WeaponChainGun>, nullptr);
}

}  // namespace vk2::ai
