// The plasma bolt: the class pool, spawn from the def, flight with its hit
// sweep, the impact step (push, impact effect, alert, damage, reflection by
// shields, explosion), the impact flash and the lights.
#include "ai/disrupter_projectile.h"

#include <cmath>
#include <new>

#include "actors/player_character.h"
#include "actors/weapons/shield.h"
#include "app/clock/game_clock.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/text_parse.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_commands.h"
#include "entity/game_materials.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "entity/traces.h"
#include "level/env_effects.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai {

// While this is null, Cast finds no bolts and the constructor sets no class info.
ClassInfo* DisrupterProjectile::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kDefaultSpeed = 80.0f;
constexpr float kDefaultRange = 100.0f;
constexpr float kDefaultRadius = 0.1f;
// Keeps the speed above zero, since Spawn and LoadRuntime divide a range by it.
constexpr float kMinSpeed = 1.0f;
constexpr float kMaxSpeed = 300.0f;
constexpr float kMaxRadius = 0.5f;
// Below this radius FlyThink traces a line instead of sweeping a sphere.
constexpr float kRayRadius = 0.01f;
constexpr float kLightRadius = 2.5f;
constexpr float kImpactLightOffset = 0.35f;
constexpr float kImpactDuration = 0.5f;
constexpr float kAlertRadius = 20.0f;
constexpr float kAlertLifetime = 0.3f;
constexpr int32_t kAlertKey = 3;
constexpr uint32_t kAlertKind = 1;
constexpr uint32_t kImpactEffectKind = 7;

PagePool& Pool() {
    static PagePool pool(sizeof(DisrupterProjectile), 16 * 1024);
    return pool;
}

// Empties the pool when the container says it was cleared. Subscribed to
// whichever bus is current when a bolt is made.
class ClearedListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override {
        if (message.id == static_cast<int32_t>(EntityContainer::kMsgCleared)) FreeDisrupterProjectilePool();
    }
    void Listen() {
        MessageBus* bus = GetMessageBus();
        // Called for every bolt made, so a repeated call on the same bus ends here. A different
        // bus is subscribed to anew.
        if (!bus || bus == m_bus) return;
        const int slot = bus->AddListener(this);
        // The bus is not remembered on failure, so the next bolt tries again.
        if (slot < 0) return;
        bus->Subscribe(slot, static_cast<int32_t>(EntityContainer::kMsgCleared));
        m_bus = bus;
    }

private:
    MessageBus* m_bus = nullptr;
};

ClearedListener& Listener() {
    static ClearedListener listener;
    return listener;
}

ClassDescEntry ThinkEntry(const char* name, EntityMethod method) {
    ClassDescEntry e;
    e.memberName = name;
    e.op2 = method;
    e.flags = DescFlags::kThinkFunction;
    return e;
}

// A def number that is not finite gives the default (the clamps would let
// NaN through).
float DefNumber(const ScriptDict& def, const char* key, float fallback) {
    if (!def.IsValid()) return fallback;
    const float v = def.GetFloatDefault(key, fallback);
    return std::isfinite(v) ? v : fallback;
}

// Falls back when there is no def, no valid table or no string. The result is null only if the
// fallback is null, so a caller passing null has to check it.
const char* DefText(const BaseEntity* e, const char* key, const char* fallback) {
    const EntityDef* def = e->GetDef();
    if (!def || !def->table.IsValid()) return fallback;
    const char* text = def->table.GetStringDefault(key, fallback);
    return text ? text : fallback;
}

bool IsPlayer(const BaseEntity* e) { return e && PlayerCharacter::Cast(const_cast<BaseEntity*>(e)) != nullptr; }

// The owner's flicker: 0.5..0.8 and 0.4..1.0.
float FlickerFirst() { return 0.5f + static_cast<float>(plat::Random()) * 9.155553e-6f; }
// The factor is 0.6 / 32767, so a random value of 0 gives 0.4 and one of 32767 gives 1.0.
float FlickerLast() { return 0.4f + static_cast<float>(plat::Random()) * 1.8311106e-5f; }

bool IsFiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void FreeDisrupterProjectilePool() { Pool().FreePages(); }

size_t DisrupterProjectile::LiveInstances() { return Pool().LiveObjects(); }

void* DisrupterProjectile::operator new(size_t size) {
    // A block fits exactly this class, so a larger derived type is refused. Throwing, rather than
    // returning null, keeps the constructor from running without memory.
    void* block = size <= sizeof(DisrupterProjectile) ? Pool().Take() : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void DisrupterProjectile::operator delete(void* block) {
    if (block) Pool().Give(block);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The property name is the member's spelling, so renaming a member renames its property too. The
// class is not standard layout, hence the silenced offsetof warning around the table.
#define P(member, type) DescProperty(#member, offsetof(DisrupterProjectile, member), type, kSaveOnly, nullptr)
const ClassDesc& DisrupterProjectile::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        P(m_lanchedByPlayer, PROP_BOOL),
        P(m_radius, PROP_FLOAT),
        P(m_speed, PROP_FLOAT),
        P(m_mass, PROP_FLOAT),
        P(m_flyTime, PROP_FLOAT),
        P(m_damageVal, PROP_FLOAT),
        P(m_ttl, PROP_FLOAT),
        P(m_color, PROP_COLOR),
        P(m_owner, PROP_HANDLE),
        P(m_effect, PROP_HANDLE),
        P(m_impactTime, PROP_FLOAT),
        ThinkEntry("FlyThink", static_cast<EntityMethod>(&DisrupterProjectile::FlyThink)),
        ThinkEntry("ImpactThink", static_cast<EntityMethod>(&DisrupterProjectile::ImpactThink)),
    };
    // The description points into the entries, so both are static. The count comes from the array
    // size and follows any added row; a new member is saved only if it gets a row here.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "DisrupterProjectile", &BaseEntity::StaticClassDesc()};
    return desc;
}
#undef P
#pragma GCC diagnostic pop

DisrupterProjectile::DisrupterProjectile() {
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
    // Done here because the current bus may have changed since the previous bolt was made.
    Listener().Listen();
}

// Covers a bolt that is deleted without Remove; after Remove the handles are already empty and
// this does nothing.
DisrupterProjectile::~DisrupterProjectile() { RemoveLights(); }

DisrupterProjectile* DisrupterProjectile::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<DisrupterProjectile*>(entity) : nullptr;
}

// --- Spawn and removal.

void DisrupterProjectile::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    m_speed = DefNumber(def, "speed", kDefaultSpeed);
    if (m_speed > kMaxSpeed) m_speed = kMaxSpeed;
    if (m_speed < kMinSpeed) m_speed = kMinSpeed;
    const float range = DefNumber(def, "range", kDefaultRange);
    // Range becomes flight time, so the speed has to be clamped first. The defaults give 100 / 80
    // = 1.25 seconds; a def speed of 500 is cut to 300 and the same range then takes a third of a
    // second.
    m_ttl = range / m_speed;
    m_damageVal = DefNumber(def, "damage", 10.0f);
    m_mass = DefNumber(def, "mass", 0.0f);
    m_radius = DefNumber(def, "radius", kDefaultRadius);
    if (m_radius < 0.0f) m_radius = 0.0f;
    if (m_radius > kMaxRadius) m_radius = kMaxRadius;

    const char* effectName = def.IsValid() ? def.GetStringDefault("effect", nullptr) : nullptr;
    if (effectName && *effectName) {
        if (EffectEntity* effect = CreateEffectEntity()) {
            effect->SetEffectByName(effectName);
            effect->StartPlaying(false);
            // Kept as a handle and looked up again on release, so the bolt holds no pointer to an
            // effect that may be gone by then.
            m_effect = effect->GetHandle();
            int bone = 0;
            const char* joint = def.GetStringDefault("effect_joint", nullptr);
            if (GetModel() && joint && *joint) {
                bone = FindBone(joint);
                if (bone < 0) {
                    VK2_ERROR("'%s': joint '%s' not found! effect will be in center!", GetName(), joint);
                    // A missing joint is logged but not fatal: the effect is bound to bone 0, as
                    // it is when no joint is named or there is no model.
                    bone = 0;
                }
            }
            BindToBone(bone, effect, this);
        }
    }
    const char* colour = def.IsValid() ? def.GetStringDefault("light_color", nullptr) : nullptr;
    if (colour) {
        // Parsed into a local so that a bad string leaves the default colour in place.
        uint32_t parsed = 0;
        if (ParseColor(colour, parsed))
            m_color = parsed;
        else
            VK2_ERROR("'%s': Can't read 'light_color'", GetName());
    }
    // Must follow the colour, which is copied into the light when it is made.
    CreateFlightLight();
    SetThink(&DisrupterProjectile::FlyThink);
    SetUpdating(true);
    NetworkHooks* network = GetNetworkHooks();
    EntityContainer* container = GetEntityContainer();
    if (network && container && network->IsConnected() && network->IsServerConnection())
        container->AddNetworked(this);
}

void DisrupterProjectile::ReleaseEffect() {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container && m_effect != kNoEntity ? container->GetEntity(m_effect) : nullptr;
    // Cleared before the effect is touched, so a second call finds nothing to do. That happens in
    // normal use: Explode releases the effect and Remove calls this again later.
    m_effect = kNoEntity;
    auto* effect = dynamic_cast<EffectEntity*>(entity);
    if (!effect || effect->IsRemoved()) return;
    // Detached only if this bolt is still its parent; the effect may have been bound elsewhere or
    // let go.
    if (effect->GetParentHandle() == GetHandle()) RemoveChild(effect);
    effect->StopAndKill();
}

void DisrupterProjectile::Remove() {
    ReleaseEffect();
    StopAllSounds();
    RemoveLights();
    BaseEntity::Remove();
}

void DisrupterProjectile::LoadRuntime(SaveGame& save) {
    RemoveLights();
    BaseEntity::LoadRuntime(save);
    // A bad saved speed or radius is replaced by the default, not clamped. The speed comes first
    // because the flight time below may be worked out from it.
    if (!std::isfinite(m_speed) || m_speed < kMinSpeed || m_speed > kMaxSpeed) m_speed = kDefaultSpeed;
    if (!std::isfinite(m_radius) || m_radius < 0.0f || m_radius > kMaxRadius) m_radius = kDefaultRadius;
    if (!std::isfinite(m_ttl)) m_ttl = kDefaultRange / m_speed;
    if (!std::isfinite(m_flyTime)) m_flyTime = 0.0f;
    if (!std::isfinite(m_damageVal)) m_damageVal = 10.0f;
    if (!std::isfinite(m_mass)) m_mass = 0.0f;
    if (!std::isfinite(m_impactTime)) m_impactTime = GameClock::gameTime;
    // The restored think function tells which phase the bolt was saved in. Without a new impact
    // light, ImpactThink would remove the bolt on its next run instead of finishing the flash. The
    // light goes to the bolt's own position, since the impact point is not saved.
    if (GetThink() == static_cast<ThinkFn>(&DisrupterProjectile::ImpactThink))
        CreateImpactLight(GetPos());
    else if (GetThink() == static_cast<ThinkFn>(&DisrupterProjectile::FlyThink))
        CreateFlightLight();
}

// --- Owner.

void DisrupterProjectile::Launch(EntityHandle owner, float damageScale) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* shooter = container && owner != kNoEntity ? container->GetEntity(owner) : nullptr;
    SetOwner(shooter);
    // Records who fired the bolt first. SetOwner leaves it alone, so it stays set after a shield
    // has handed the bolt to a new owner, and Impact relies on that.
    m_lanchedByPlayer = IsPlayer(shooter);
    // Multiplies the damage read from the def, so Launch has to come after Spawn, which would
    // overwrite it. A scale that is not finite is ignored.
    if (std::isfinite(damageScale)) m_damageVal *= damageScale;
}

void DisrupterProjectile::SetOwner(BaseEntity* owner) {
    m_owner = owner ? owner->GetHandle() : kNoEntity;
    // With no owner the bolt keeps the relationship group it already had.
    if (owner) ApplyRelationshipGroup(owner->GetRelationshipGroup());
}

BaseEntity* DisrupterProjectile::GetOwner() const {
    EntityContainer* container = GetEntityContainer();
    return container && m_owner != kNoEntity ? container->GetEntity(m_owner) : nullptr;
}

// --- Lights.

void DisrupterProjectile::CreateFlightLight() {
    // A second light would overwrite the handle of the first, which could then no longer be
    // removed.
    if (m_lightHandle != rend::kNoLight) return;
    rend::LightDesc light;
    light.position = GetPos();
    light.innerRadius = 0.7f;
    light.outerRadius = kLightRadius;
    light.diffuseColor = m_color;
    light.specularColor = m_color;
    light.intensity = 0.5f;
    m_lightHandle = rend::Scene::AddLight(light);
}

void DisrupterProjectile::CreateImpactLight(const Vec3& position) {
    if (m_lightHandleImpact != rend::kNoLight) return;
    rend::LightDesc light;
    light.position = position;
    light.innerRadius = 1.7f;
    light.outerRadius = kLightRadius;
    light.diffuseColor = m_color;
    light.specularColor = m_color;
    light.intensity = 1.0f;
    m_lightHandleImpact = rend::Scene::AddLight(light);
}

void DisrupterProjectile::RemoveLights() {
    if (m_lightHandle != rend::kNoLight) rend::Scene::RemoveLight(m_lightHandle);
    if (m_lightHandleImpact != rend::kNoLight) rend::Scene::RemoveLight(m_lightHandleImpact);
    // Reset so that a later call cannot remove a light that has since been given the same index.
    m_lightHandle = rend::kNoLight;
    m_lightHandleImpact = rend::kNoLight;
}

// --- Flight.

void DisrupterProjectile::FlyThink() {
    const float dt = GameClock::delta;
    // No time has passed, so there is no way to sweep and nothing to update.
    if (dt == 0.0f) return;
    m_flyTime += dt;
    // The age is advanced before the move, so in the frame that exceeds the limit the bolt goes
    // without a last sweep.
    if (m_flyTime > m_ttl) {
        if (!IsRemoved()) Remove();
        return;
    }
    const Vec3 velocity = GetDirection() * m_speed;
    const Vec3 start = GetPos();
    const Vec3 end = start + velocity * dt;
    // The current owner is never hit. After a reflection the owner is whoever sent the bolt back,
    // so it can leave that entity and can now hit the original shooter.
    IgnoreEntityFilter filter(GetOwner());
    int result = kPassed;
    if (m_radius < kRayRadius) {
        TraceLineAllResult hits;
        TraceLineAll(&filter, start, end, hits);
        // Hits are handled in list order until one stops the bolt. One that lets it pass, such as
        // a shield that does not reflect it, leads on to the next.
        for (int i = 0; i < hits.count && result == kPassed; ++i) {
            const TraceResult& h = hits.entries[i];
            result = Impact(velocity, h.entity, h.object, h.material, h.point, h.normal);
        }
    } else {
        SweepAllResult hits;
        // Sweeps the whole way of the frame, so a fast bolt cannot skip a thin body: at speed 80
        // and 60 frames a second it covers about 1.33 units.
        SweepSphereAll(start, &filter, hits, m_radius, end - start);
        for (int i = 0; i < hits.count && result == kPassed; ++i) {
            const SweepResult& h = hits.entries[i];
            result = Impact(velocity, h.entity, h.object, h.material, h.point, h.normal);
        }
    }
    // After a reflection the bolt already has its new place, and moving it to the end would undo
    // that. The rest of the frame's way is dropped.
    if (result != kPassed) return;

    SetPosition(end);
    // Checked each frame, so the flight sound starts with the first move and is started again if
    // it has stopped.
    if (!IsSoundPlaying(kFlightSoundSlot) && !IsRemoved())
        if (const char* sound = DefText(this, "sound", nullptr); sound && *sound)
            PlaySound(this, kFlightSoundSlot, sound, 0);
    UpdateSoundPosition();
    if (m_lightHandle != rend::kNoLight) {
        rend::LightDesc light = rend::Scene::GetLightDesc(m_lightHandle);
        light.position = end;
        light.innerRadius = FlickerFirst();
        light.intensity = FlickerLast();
        // The flags name just the fields changed above.
        rend::Scene::UpdateLight(m_lightHandle, light,
                                 rend::LightUpdateFlags::kPosition | rend::LightUpdateFlags::kInnerRadius |
                                     rend::LightUpdateFlags::kIntensity);
    }
}

void DisrupterProjectile::PlaceAfterReflection(const Vec3& point, const Vec3& direction) {
    // Starts the bolt clear of the surface so that the next sweep does not begin in contact: a
    // radius of 0.1 puts it 0.11 from the point. The direction is expected to have length 1.
    SetPositionDirection(direction, point + direction * (m_radius + 0.01f));
}

int DisrupterProjectile::Impact(const Vec3& velocity, BaseEntity* entity, PhysicsObject* body,
                                GameMaterial* material, const Vec3& point, const Vec3& normal) {
    // A hit with a broken point or normal is skipped, which keeps NaN out of the bolt's position,
    // the push and the lights.
    if (!IsFiniteVec(point) || !IsFiniteVec(normal)) return kPassed;
    // The push is velocity times mass: speed 80 with mass 0.5 gives 40, and the default mass of 0
    // gives none. Push, impact effect and alert also happen for hits that the bolt then passes
    // through.
    if (body) body->AddForceAtPos(velocity * m_mass, point, 0);
    if (material) {
        const int bone = entity && body ? entity->GetBoneForBody(body) : 0;
        material->PlayImpactEffect(point, normal, DefText(this, "impact_type", "plasma"), entity, bone < 0 ? 0 : bone,
                                   kImpactEffectKind);
    }
    // Fetched before any reflection, so the alert and the damage below are credited to whoever
    // owned the bolt when it struck.
    BaseEntity* owner = GetOwner();
    if (StimulusList* list = StimulusList::Get()) {
        // The entry is looked up by owner and key, so another impact by the same owner can refresh
        // its alert instead of adding one. A negative index means no entry was available, and the
        // alert is dropped.
        const int index = list->FindOrAlloc(owner, kAlertKey);
        if (index >= 0) {
            Stimulus& s = list->Entry(index);
            s.source = owner ? owner->GetHandle() : kNoEntity;
            s.target = kNoEntity;
            s.radius = kAlertRadius;
            s.kind = kAlertKind;
            s.key = kAlertKey;
            s.expiry = GameClock::gameTime + kAlertLifetime;
            s.position = point;
        }
    }
    // A friend takes no damage, but the bolt still reflects off it or explodes on it like any
    // other hit.
    if (entity && !BaseEntity::IsFriend(entity, this)) {
        DamageInfo info;
        info.InitWithDirection(GetDirection(), point, m_damageVal, this, owner, DamageType::kPlasma);
        info.body = body;
        entity->TakeDamage(info);
        // Taking damage can run code that removes this bolt. Stopping here keeps it from being
        // reflected or lit afterwards, and the result tells FlyThink not to move it.
        if (IsRemoved()) return kExploded;
    }

    if (body && body->GetCollisionGroup() == static_cast<int>(kReflectingGroup)) {
        const StaticShield* wall = StaticShield::s_record && entity && entity->IsKindOf(*StaticShield::s_record)
                                       ? static_cast<const StaticShield*>(entity)
                                       : nullptr;
        // A bolt first fired by the player reflects off any body in this group. Any other passes
        // through, unless the player owns it now, for instance after sending it back, and the wall
        // is a shield-only one.
        const bool reflects = (wall && wall->m_onlyShield && IsPlayer(owner)) || m_lanchedByPlayer;
        if (!reflects) return kPassed;
        const Vec3 d = GetDirection();
        // Mirrors the direction about the surface and needs a unit normal: (0.6, -0.8, 0) on a
        // floor with normal (0, 1, 0) gives (0.6, 0.8, 0).
        const Vec3 reflected = d - normal * (2.0f * d.Dot(normal));
        PlaceAfterReflection(point, reflected);
        BaseEntity* parent = entity ? entity->GetParent() : nullptr;
        // The wall's parent, or the wall itself, becomes the owner, so the next sweep ignores it.
        // If the body has no entity the bolt is left without an owner. The damage stays as it was.
        SetOwner(parent ? parent : entity);
        return kPlaced;
    }
    if (Shield* shield = Shield::Cast(entity)) {
        BaseEntity* holder = shield->GetParent();
        // A shield turns a bolt back only if the player holds it or first fired the bolt, so one
        // monster's bolt passes through another's shield.
        if (!IsPlayer(holder) && !m_lanchedByPlayer) return kPassed;
        Vec3 reflected = shield->GetReturnDirection(point);
        // Without a usable direction from the shield the bolt goes straight back the way it came.
        if (!IsFiniteVec(reflected) || reflected.LengthSq() < 1e-12f) reflected = -GetDirection();
        PlaceAfterReflection(point, reflected);
        SetOwner(holder ? holder : shield);
        // Scaled after the hit above was dealt, so only the flight back is affected: 10 with a
        // scale of 1.5 returns as 15. Each further return multiplies again.
        m_damageVal *= shield->m_returnDamageScale;
        return kPlaced;
    }
    Explode(point, normal);
    return kExploded;
}

void DisrupterProjectile::Explode(const Vec3& point, const Vec3& normal) {
    // The bolt itself stays alive after the explosion to run the impact flash; only its flight
    // effect, sounds and light end here.
    ReleaseEffect();
    StopAllSounds();
    if (m_lightHandle != rend::kNoLight) rend::Scene::RemoveLight(m_lightHandle);
    m_lightHandle = rend::kNoLight;
    // Set 0.35 off the surface along the normal, so that the light does not sit in the wall.
    CreateImpactLight(point + normal * kImpactLightOffset);
    m_impactTime = GameClock::gameTime;
    SetThink(&DisrupterProjectile::ImpactThink);
}

// --- After the impact.

float DisrupterProjectile::ImpactFlash(float t) { return t < 0.1f ? t * 10.0f : 1.0f - (t - 0.1f) * 2.5f; }

void DisrupterProjectile::ImpactThink() {
    // Reached in the run after the flash has ended, or at once if no impact light could be made.
    if (m_lightHandleImpact == rend::kNoLight) {
        if (!IsRemoved()) Remove();
        return;
    }
    const float t = GameClock::gameTime - m_impactTime;
    // The bolt ends in two steps: this run drops the light, and the next finds none and removes
    // the entity.
    if (t > kImpactDuration) {
        rend::Scene::RemoveLight(m_lightHandleImpact);
        m_lightHandleImpact = rend::kNoLight;
        return;
    }
    rend::LightDesc light = rend::Scene::GetLightDesc(m_lightHandleImpact);
    // Rises to full in the first 0.1 seconds and then falls to zero at 0.5, the time limit above:
    // 0.05 gives 0.5, 0.1 gives 1 and 0.3 gives 0.5 again.
    light.intensity = ImpactFlash(t);
    rend::Scene::UpdateLight(m_lightHandleImpact, light, rend::LightUpdateFlags::kIntensity);
}

}  // namespace vk2::ai
