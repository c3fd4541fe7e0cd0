// Bonus: a fixed pick-up for vehicles that comes back after its respawn
// rate, lending the vehicle a timed effect.
#include <cstddef>

#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/effect_entity.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/gameplay_rules.h"
#include "app/clock/game_clock.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Lets vehicles take a pick-up and brings it back through countdowns. StartTouch checks the
// toucher, starts the expiry and respawn countdowns and hides the bonus; Think runs both down by
// the frame time and calls OnExpire and ComeBack as they end. Updating is on only while a
// countdown runs, and the available flag blocks further touches in between.
ClassInfo* Bonus::s_record = nullptr;

namespace {

// A countdown at or below this value counts as finished, both for ending it and for deciding
// whether Think is still needed.
constexpr float kCountdownEpsilon = 0.000001f;

void SendMinimap(int32_t id, EntityHandle handle, int32_t kind) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, handle, kind});
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Bonus::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_triggerSize", offsetof(Bonus, m_triggerSize), PROP_FLOAT, DescFlags::kSaved, nullptr),
    };
    static const ClassDesc desc{entries, 1, "Bonus", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Bonus* Bonus::Cast(BaseEntity* e) { return e && s_record && e->IsKindOf(*s_record) ? static_cast<Bonus*>(e) : nullptr; }

Bonus::Bonus() {
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kUpdating, false);
}

void Bonus::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetUpdating(false);
    if (def.IsValid()) {
        def.GetFloat("trigger_size", m_triggerSize);
        def.GetBool("player_only", playerOnly);
        def.GetFloat("respawn_rate", respawnRate);
    }
    const char* work = def.IsValid() ? def.GetStringDefault("work_effect", nullptr) : nullptr;
    if (work && *work) {
        if (EffectEntity* fx = CreateEffectEntity()) {
            fx->SetEffectByName(work);
            fx->SetFlag(EntityFlags::kSpawnedByParent, true);
            AddChild(fx);
            workEffect = fx->GetHandle();
        }
    }
    SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindBonus);
}

// The definitions named under the two keys are precached along with the bonus itself. The result
// is that of the base class alone, so a missing key does not count as a failure.
bool Bonus::Precache() {
    const bool ok = BaseEntity::Precache();
    if (const EntityDef* def = GetDef()) {
        if (def->table.IsValid()) {
            for (const char* key : {"parachute_def", "flare_def"}) {
                const char* name = def->table.GetStringDefault(key, nullptr);
                if (name && *name) PrecacheDef(name);
            }
        }
    }
    return ok;
}

bool Bonus::CreatePhysics() {
    PhysicsObject* sphere = PhysicsWorld::HasWorld()
                                ? PhysicsWorld::CreateStaticSphere(nullptr, m_triggerSize, GetPos(), kRaceTriggerGroup)
                                : nullptr;
    if (!sphere) {
        VK2_ERROR("%s: Failed to initialize physics for entity def '%s'", GetName(),
                  GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    sphere->SetNoContactResponse();
    sphere->m_owner = this;
    m_physicsObject = sphere;
    return true;
}

// The toucher is passed through lastToucher, so StartTouch has to store the handle before it calls
// this. Without rules the answer is yes.
bool Bonus::CanBeTaken() {
    GameplayRules* rules = GetGameplayRules();
    return !rules || rules->OnTouchBonus(GetEntityByHandle(lastToucher), this);
}

void Bonus::StartTouch(BaseEntity* other) {
    if (!available || !other) return;
    Vehicle* vehicle = Vehicle::Cast(other);
    if (!vehicle) return;
    if (playerOnly && other != GetLocalPlayerEntity()) return;
    lastToucher = other->GetHandle();
    if (!CanBeTaken()) return;
    PlayDefSound("sound", this, 0, 0);
    PlayDefEffectAt(GetPos(), this, "touch_effect");
    const ScriptDict* t = GetDef() && GetDef()->table.IsValid() ? &GetDef()->table : nullptr;
    // The value replaces a countdown that is still running. With an expire time of 20 and a
    // respawn rate of 5, a second taking after 6 seconds sets it back to 20, and OnExpire comes
    // once, counted from the second taking.
    expireCountdown = t ? t->GetFloatDefault("expire_time", 0.0f) : 0.0f;
    const char* attach = t ? t->GetStringDefault("attach_effect", nullptr) : nullptr;
    if (expireCountdown > 0.0f && attach && *attach) vehicle->AddTimedEffect(attach, expireCountdown);
    respawnCountdown = respawnRate;
    // ComeBack is called from Think, so with a respawn rate of 0 the bonus stays hidden; updating
    // then runs only as long as an expiry is pending, or not at all.
    if (expireCountdown > kCountdownEpsilon || respawnCountdown > kCountdownEpsilon) SetUpdating(true);
    available = false;
    SendMinimap(kMsgMinimapHide, GetHandle(), 0);
    SetDrawingDisabled(true);
    if (m_physicsObject) m_physicsObject->EnableCollision(false);
    if (EffectEntity* fx = EffectEntity::Cast(GetEntityByHandle(workEffect))) fx->Instance().Reset();
}

// Undoes the hiding done in StartTouch, step by step. The expiry countdown is left alone, since it
// may outlast the respawn.
void Bonus::ComeBack() {
    available = true;
    SetDrawingDisabled(false);
    if (EffectEntity* fx = EffectEntity::Cast(GetEntityByHandle(workEffect))) fx->RestartPlaying(false);
    if (m_physicsObject) m_physicsObject->EnableCollision(true);
    SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindBonus);
}

void Bonus::Think() {
    const float dt = GameClock::delta;
    // The outer test makes each end fire once: with 0.010 left and a step of 0.016 the countdown
    // falls to -0.006 and OnExpire runs, and the next Think skips the block. The respawn below
    // works the same way.
    if (expireCountdown > kCountdownEpsilon) {
        expireCountdown -= dt;
        if (expireCountdown <= kCountdownEpsilon) OnExpire();
    }
    if (respawnCountdown > kCountdownEpsilon) {
        respawnCountdown -= dt;
        if (respawnCountdown <= kCountdownEpsilon) ComeBack();
    }
    // Both must have ended before updating stops. With an expiry of 10 and a respawn of 30, Think
    // goes on for the full 30 seconds.
    if (expireCountdown <= kCountdownEpsilon && respawnCountdown <= kCountdownEpsilon) SetUpdating(false);
}

}  // namespace vk2::ai
