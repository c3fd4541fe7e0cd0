// The grenades: the throw, the countdown and contact sweep, the explosion,
// the hand grenade's pings and the rolling grenade's light.
#include "actors/weapons/grenades.h"

#include <algorithm>
#include <cstddef>

#include "actors/player_character.h"
#include "actors/weapons/melee_weapon.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/physics_shared.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "entity/traces.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

// Carries a grenade from throw to blast. Throw swaps in a physics body, sets the timers and owner
// and turns on updating; the derived classes then give the body its velocity, which the base
// ignores. Think runs the countdown down and sweeps the path ahead, and either a timeout or a
// contact leads to Detonate and then Remove, as being killed does. The hand grenade reads the same
// countdown to pace its pings, while the rolling one adds a light that ends with its removal and a
// blast limited to living monsters.
ClassInfo* BaseGrenade::s_record = nullptr;
ClassInfo* HandGrenade::s_record = nullptr;
ClassInfo* RollingGrenade::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kGrenadeMass = 7.0f;
constexpr uint32_t kGrenadeBodyFlag = 0x10;
constexpr float kTwoPi = 6.2831853f;

// Never returns null, so the result can go straight into a "%s" log message.
const char* DefName(const BaseEntity* e) {
    const char* name = e->GetEntityDefName();
    return name ? name : "";
}

// Without a definition the result is an empty default, so callers check IsValid before reading
// keys.
ScriptDict DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def ? def->table : ScriptDict{};
}


}  // namespace

bool BaseGrenade::BuildThrowBody(bool spin) {
    BaseGrenade* g = this;
    rend::RenderModel* model = g->GetModel();
    const rend::ModelPhysics* physics = model ? model->physics : nullptr;
    if (!physics || !physics->collision.IsLoaded()) {
        VK2_ERROR("%s: No collision model for grenade def '%s'", g->GetName(), DefName(g));
        return false;
    }
    const EntityDef* def = g->GetDef();
    PhysicsObject* body = CreateModelBody(def ? &def->physics : nullptr, physics->collision, g->GetWorldTransform(),
                                          false);
    if (!body) return false;
    // The old body is destroyed only once the new one exists, so a missing collision model or a
    // failed creation returns false with the entity's physics unchanged.
    DestroyPhysics();
    m_physicsObject = body;
    body->m_owner = this;
    body->AddFlags(kGrenadeBodyFlag);
    body->UpdateMass(kGrenadeMass);
    // Three separate draws give each axis its own rate between 0 and two pi; a draw of 16384 gives
    // about 3.14.
    if (spin)
        body->SetAngularVelocity({kTwoPi * float(plat::Random()) / 32767.0f, kTwoPi * float(plat::Random()) / 32767.0f,
                                  kTwoPi * float(plat::Random()) / 32767.0f});
    return true;
}

// Maps elapsed fuse time to an index from 0 to 9 for the table of ping intervals. With maxTime 4
// and countdown 3, a quarter has passed: 0.25 * 10 = 2.5, so step 2. A maxTime that is zero,
// negative or not a number gives 9.
int GrenadePingStep(float maxTime, float countdown) {
    if (!(maxTime > 0.0f)) return 9;
    // Clamped before the conversion: a loaded countdown need not be finite.
    const float step = (maxTime - countdown) / maxTime * 10.0f;
    // Written as a negation because comparisons with NaN are false: a NaN step lands here and
    // returns 0 rather than reaching the cast.
    if (!(step >= 1.0f)) return 0;
    if (step >= 9.0f) return 9;
    return static_cast<int>(step);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& BaseGrenade::StaticClassDesc() {
    using G = BaseGrenade;
    // Static because the descriptor keeps using the table after this call. The base part of a
    // grenade is described here once and reached by the derived classes through the parent
    // descriptor.
    static const ClassDescEntry entries[] = {
        DescProperty("m_owner", offsetof(G, m_owner), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_detonateCountdown", offsetof(G, m_detonateCountdown), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_skipOwnerCountdown", offsetof(G, m_skipOwnerCountdown), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_sweepRadius", offsetof(G, m_sweepRadius), PROP_FLOAT, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BaseGrenade",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& HandGrenade::StaticClassDesc() {
    using G = HandGrenade;
    static const ClassDescEntry entries[] = {
        DescProperty("m_maxTime", offsetof(G, m_maxTime), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_currentTime", offsetof(G, m_currentTime), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_pingEffect", offsetof(G, m_pingEffect), PROP_HANDLE, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "HandGrenade",
                                &BaseGrenade::StaticClassDesc()};
    return desc;
}

const ClassDesc& RollingGrenade::StaticClassDesc() {
    static const ClassDesc desc{nullptr, 0, "RollingGrenade", &BaseGrenade::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- BaseGrenade.
BaseGrenade* BaseGrenade::Cast(BaseEntity* entity) {
    // Accepts derived grenades too. Before registration the record is null and the answer is
    // nullptr for any entity.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<BaseGrenade*>(entity) : nullptr;
}

BaseGrenade::BaseGrenade() {
    if (!s_record) RegisterGrenadeClasses();
    SetClassInfo(s_record);
    // A grenade that has not been thrown does not think, so its countdown cannot run; Throw
    // switches updating on.
    SetUpdating(false);
}

void BaseGrenade::Spawn(const ScriptDict& def) { BaseEntity::Spawn(def); }

void BaseGrenade::SetPinFlag(int on) { SetUsableGlowPin(this, on); }

// The thrower is held as a handle and looked up at each call, so callers must be ready for null,
// as after a throw without a thrower.
BaseEntity* BaseGrenade::GetOwner() const {
    EntityContainer* c = GetEntityContainer();
    return c && m_owner != kNoEntity ? c->GetEntity(m_owner) : nullptr;
}

void BaseGrenade::Throw(const Vec3&, BaseEntity* thrower) {
    // On failure nothing below happens and updating is not switched on. The derived throws rely on
    // this, as the function returns no result.
    if (!CreateThrowPhysics()) return;
    Vec3 lo, hi;
    GetLocalBounds(lo, hi);
    const Vec3 half = (hi - lo) * 0.5f;
    // Half the longest side of the local bounds: a box of 0.1 by 0.1 by 0.3 sweeps with a radius
    // of 0.15, so the sphere covers the model's longest extent along an axis.
    m_sweepRadius = std::max(half.x, std::max(half.y, half.z));
    const ScriptDict def = DefTable(this);
    m_detonateCountdown = def.IsValid() ? def.GetFloatDefault("countdown", 1.0f) : 1.0f;
    m_skipOwnerCountdown = kGrenadeSkipOwnerTime;
    m_owner = thrower ? thrower->GetHandle() : kNoEntity;
    // The null test matters: with no thrower and no player both pointers would be equal. A
    // player's grenade gets group 0, another thrower's gets that thrower's group, and one without
    // a thrower keeps its own.
    if (thrower && thrower == PlayerCharacter::s_player)
        ApplyRelationshipGroup(0);
    else if (thrower)
        ApplyRelationshipGroup(thrower->GetRelationshipGroup());
    SetUpdating(true);
}

// Returns null when the definition names no explosion; the callers here remove the grenade all the
// same. The thrower is passed to the blast, so damage can be credited to them.
PhysExplosion* BaseGrenade::Detonate(const Vec3& position) {
    const ScriptDict def = DefTable(this);
    const char* name = nullptr;
    if (!def.IsValid() || !def.GetString("explosion", name) || !name || !*name) return nullptr;
    PhysExplosion* explosion = SpawnPhysExplosion(name, position);
    if (explosion) explosion->Explode(GetOwner());
    return explosion;
}

void BaseGrenade::Killed(const DamageInfo& info) {
    // Set before the blast, so anything the explosion reaches already finds this grenade marked
    // dead.
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
    Detonate(GetPos());
    Remove();
}

void BaseGrenade::Think() {
    const float dt = GameClock::delta;
    PhysicsObject* body = GetPhysicsObject();
    // No time step or no body means nothing moves, and the timers stand still as well.
    if (!(dt > 0.0f) || !body) return;
    m_detonateCountdown -= dt;
    m_skipOwnerCountdown -= dt;
    // Strictly below zero: a countdown of exactly 0 lasts one more frame.
    if (m_detonateCountdown < 0.0f) {
        Detonate(GetPos());
        Remove();
        return;
    }
    const Vec3 v = body->IsSleeping() ? Vec3{} : body->GetLinearVelocity();
    if (v.LengthSq() > 0.0001f) {
        SweepResult hit;
        // The sphere starts out close to the thrower, so they are left out of the sweep until the
        // grace time is used up; without that the throw could detonate in the hand.
        const BaseEntity* ignored = m_skipOwnerCountdown > 0.0f ? GetOwner() : nullptr;
        // Covers the distance of one frame: at speed 10 and a step of 0.02 that is 0.2 ahead, so
        // thin obstacles are not skipped between two positions.
        SweepSphereIgnoring(ignored, GetPos(), m_sweepRadius, v * dt, hit, uint32_t(GetSweepMask()),
                            kGrenadeSweepKinds);
        if (hit.object && hit.entity != this) {
            // Uses the contact point, not the grenade's centre, which is still short of the
            // surface.
            Detonate(hit.point);
            Remove();
            return;
        }
    }
    // Monsters hear the danger a little ahead of the grenade.
    if (StimulusList* stimuli = StimulusList::Get(); stimuli && !IsRemoved() && m_skipOwnerCountdown < 0.0f) {
        Vec3 u = v;
        // Caps the lead: a speed of 10 is cut to 2 and halved below, placing the stimulus 1 unit
        // ahead, while a speed of 1 places it 0.5 ahead.
        if (u.LengthSq() > 4.0f) u = u.GetNormalized() * 2.0f;
        stimuli->Add(this, GetPos() + u * 0.5f, StimulusKind::kDanger, 4.0f, 0.3f, StimulusKey::kGrenade);
    }
}

// --- HandGrenade.
HandGrenade::HandGrenade() {
    if (!s_record) RegisterGrenadeClasses();
    SetClassInfo(s_record);
}

EffectEntity* HandGrenade::PingEffect() const {
    EntityContainer* c = GetEntityContainer();
    return EffectEntity::Cast(c && m_pingEffect != kNoEntity ? c->GetEntity(m_pingEffect) : nullptr);
}

void HandGrenade::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    const char* name = nullptr;
    if (!def.IsValid() || !def.GetString("ping_effect", name) || !name || !*name) return;
    EffectEntity* effect = CreateEffectEntity();
    if (!effect) return;
    effect->SetEffectByName(name);
    // The effect is created with the entity but kept silent until Throw starts it. A definition
    // without "ping_effect" leaves the handle empty, and the grenade then pings by sound alone.
    effect->StopPlaying();
    AddChild(effect);
    m_pingEffect = effect->GetHandle();
}

// Sword and club blows that also carry kCastTargetAway are dropped here and cost the grenade
// nothing. The same blow without that flag, or other damage with it, goes through.
void HandGrenade::TakeDamage(const DamageInfo& info) {
    const bool blow = (info.type & (DamageType::kSword | DamageType::kClub)) != 0;
    if (blow && (info.type & DamageType::kCastTargetAway)) return;
    BaseEntity::TakeDamage(info);
}

bool HandGrenade::CreateThrowPhysics() { return BuildThrowBody(true); }

void HandGrenade::Ping() {
    PlayDefSound("ping_sound", this, 0, 3);
    if (EffectEntity* effect = PingEffect()) effect->RestartPlaying(false);
    // Holds the countdown value at the last ping, not a clock time; Think subtracts the current
    // countdown from it to get the time since.
    m_currentTime = m_detonateCountdown;
}

void HandGrenade::Throw(const Vec3& velocity, BaseEntity* thrower) {
    m_physicsFlags = 0;
    BaseGrenade::Throw(velocity, thrower);
    PhysicsObject* body = GetPhysicsObject();
    // A body alone does not prove that the throw worked, since a failed one may leave an earlier
    // body in place; the updating flag is checked too.
    if (!body || !HasFlag(EntityFlags::kUpdating)) return;
    body->SetLinearVelocity(velocity);
    // Has to follow the base throw, which loads the countdown from the definition.
    m_maxTime = m_currentTime = m_detonateCountdown;
    PlayDefSound("ping_sound", this, 0, 3);
    if (EffectEntity* effect = PingEffect()) effect->StartPlaying(false);
}

void HandGrenade::Think() {
    BaseGrenade::Think();
    // The base step may have exploded and removed the grenade, in which case no further ping may
    // sound.
    if (IsRemoved() || !(m_detonateCountdown > 0.0f)) return;
    const int step = GrenadePingStep(m_maxTime, m_detonateCountdown);
    // With m_currentTime 3.5 and a countdown of 3, half a second has passed since the last ping;
    // it is compared with the interval of the current step.
    if (m_currentTime - m_detonateCountdown >= kGrenadePingIntervals[step]) Ping();
}

// --- RollingGrenade.
bool RollingGrenadeBlastFilter::SkipDamage(BaseEntity* entity) {
    static ClassInfo* monster = nullptr;
    if (!monster) monster = FindClassInfo("BaseMonster");
    if (!entity || !monster || !entity->IsKindOf(*monster)) return true;
    return entity->HasFlag(EntityFlags::kDead);
}

RollingGrenadeBlastFilter& RollingGrenadeBlastFilter::Instance() {
    // One shared object with static lifetime, because the explosion keeps only a pointer to it.
    static RollingGrenadeBlastFilter filter;
    return filter;
}

RollingGrenade::RollingGrenade() {
    if (!s_record) RegisterGrenadeClasses();
    SetClassInfo(s_record);
}

bool RollingGrenade::CreateThrowPhysics() { return BuildThrowBody(false); }

void RollingGrenade::Throw(const Vec3& velocity, BaseEntity* thrower) {
    BaseGrenade::Throw(velocity, thrower);
    if (PhysicsObject* body = GetPhysicsObject(); body && HasFlag(EntityFlags::kUpdating))
        body->SetLinearVelocity(velocity);
    EnableLight(true);
}

// Repeats the base steps instead of calling them, since the base version runs Explode before
// returning and would leave no moment to attach the filter.
PhysExplosion* RollingGrenade::Detonate(const Vec3& position) {
    const ScriptDict def = DefTable(this);
    const char* name = nullptr;
    if (!def.IsValid() || !def.GetString("explosion", name) || !name || !*name) return nullptr;
    PhysExplosion* explosion = SpawnPhysExplosion(name, position);
    if (!explosion) return nullptr;
    // The filter is in place before the blast runs.
    explosion->m_filter = &RollingGrenadeBlastFilter::Instance();
    explosion->Explode(GetOwner());
    return explosion;
}

void RollingGrenade::EnableLight(bool on) {
    if (on) {
        // Makes repeated calls harmless: a second light would overwrite the handle of the first,
        // which could then no longer be removed.
        if (m_lightHandle != rend::kNoLight) return;
        rend::LightDesc light;
        light.position = GetPos();
        light.innerRadius = 0.7f;
        light.outerRadius = 2.5f;
        light.diffuseColor = light.specularColor = cvars::cl_grenadeLightColor.GetUInt();
        light.intensity = 0.5f;
        m_lightHandle = rend::Scene::AddLight(light);
    } else if (m_lightHandle != rend::kNoLight) {
        rend::Scene::RemoveLight(m_lightHandle);
        m_lightHandle = rend::kNoLight;
    }
}

void RollingGrenade::Think() {
    BaseGrenade::Think();
    if (m_lightHandle == rend::kNoLight || IsRemoved()) return;
    rend::LightDesc light;
    light.position = GetPos();
    // Flickers between 0.4 and about 1.0: a draw of 32767 adds 0.6. The radii and colour of this
    // fresh record are left at defaults, and the flags below limit the update to position and
    // intensity.
    light.intensity = 0.4f + float(plat::Random()) * 1.8311106e-5f;
    rend::Scene::UpdateLight(m_lightHandle, light,
                             rend::LightUpdateFlags::kPosition | rend::LightUpdateFlags::kIntensity);
}

void RollingGrenade::Remove() {
    BaseGrenade::Remove();
    // Think and Killed both end in this virtual call, so the scene light goes out on either path.
    EnableLight(false);
}

// Saves only whether each pointer is set. LoadPhysicsState reads the two bytes in this order, so a
// change to one must be matched in the other.
void RollingGrenade::SavePhysicsState(SaveGame& save) {
    save.WriteByte(GetPhysicsObject() ? 1 : 0);
    save.WriteByte(m_attachment ? 1 : 0);
}

void RollingGrenade::LoadPhysicsState(SaveGame& save) {
    // The first byte as the entity framework reads it; the second only
    // while the image holds it.
    BaseEntity::LoadPhysicsState(save);
    uint8_t attached = 0;
    if (save.ReadByte(attached) && attached) m_attachment = nullptr;
}

// The constructors call this when their record is still null; one call fills the records of all
// three classes.
void RegisterGrenadeClasses() {
    BaseGrenade::s_record =
        FillEntityClassRecord("BaseGrenade", sizeof(BaseGrenade), &CreateClassInstance<BaseGrenade>, nullptr);
    HandGrenade::s_record =
        FillEntityClassRecord("HandGrenade", sizeof(HandGrenade), &CreateClassInstance<HandGrenade>, nullptr);
    RollingGrenade::s_record =
        FillEntityClassRecord("RollingGrenade", sizeof(RollingGrenade), &CreateClassInstance<RollingGrenade>, nullptr);
}

}  // namespace vk2::ai
