// Artifact: an animated pick-up with a looping effect and sound that
// scripts switch on and off; with a respawn time it works again that long
// after it was taken.
#include <cstddef>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/effect_entity.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_physics.h"
#include "entity/gameplay_rules.h"
#include "entity/physics_overlaps.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_dict.h"
#include "vehicles/race_entities.h"
#include "vehicles/vehicle.h"

namespace vk2::ai {

// Runs a pick-up that is either working or hidden. Spawn reads the definition and attaches the
// effect, CreatePhysics builds the trigger sphere from triggerRadius and applies the saved active
// flag, StartTouch takes the pick-up for a vehicle, and Think brings it back once the game clock
// reaches respawnTime. m_active and respawning together decide the state, and SetWorking carries
// it to drawing, effect, collision and minimap. A trigger size from the definition counts only if
// Spawn runs before CreatePhysics.
ClassInfo* Artifact::s_record = nullptr;

namespace {

constexpr uint32_t kProperty = DescFlags::kSaved | DescFlags::kKeyed;
constexpr int32_t kLoopedSound = 3;

void SendMinimap(int32_t id, EntityHandle handle, int32_t kind) {
    if (MessageBus* bus = GetMessageBus()) bus->Send({id, handle, kind});
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Artifact::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_active", offsetof(Artifact, m_active), PROP_BOOL, kProperty, "start_active"),
        DescProperty("m_fullRespawnTime", offsetof(Artifact, m_fullRespawnTime), PROP_FLOAT, kProperty,
                     "respawn_time"),
    };
    // The count is written by hand and must match the number of entries above.
    static const ClassDesc desc{entries, 2, "Artifact", &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Artifact* Artifact::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<Artifact*>(e) : nullptr;
}

Artifact::Artifact() {
    if (s_record) SetClassInfo(s_record);
}

void Artifact::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetUpdating(true);
    if (def.IsValid()) {
        bool wrap = false;
        if (def.GetBool("wrap_world_transform", wrap)) m_wrapWorldTransform = wrap;
        def.GetFloat("trigger_size", triggerRadius);
    }
    const char* work = def.IsValid() ? def.GetStringDefault("work_effect", nullptr) : nullptr;
    if (work && *work) {
        if (EffectEntity* fx = CreateEffectEntity()) {
            fx->SetEffectByName(work);
            fx->SetFlag(EntityFlags::kSpawnedByParent, true);
            AddChild(fx);
            // Only the handle is kept. SetWorking looks the effect up again each time and copes
            // with one that is gone.
            workEffect = fx->GetHandle();
        }
    }
    if (GetModel()) PlayActivity(1, true);
}

void Artifact::Remove() {
    BaseEntity::Remove();
    if (SoundEmitter* e = GetSoundEmitter()) SoundEmitter::StopCue(e, kArtifactWorkSoundId);
}

bool Artifact::CreatePhysics() {
    PhysicsObject* sphere = PhysicsWorld::HasWorld()
                                ? PhysicsWorld::CreateStaticSphere(nullptr, triggerRadius, GetPos(), kRaceTriggerGroup)
                                : nullptr;
    if (!sphere) {
        VK2_ERROR("%s: Failed to initialize physics for entity def '%s'", GetName(),
                  GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    sphere->SetNoContactResponse();
    sphere->m_owner = this;
    m_physicsObject = sphere;
    // This comes after m_physicsObject is set, because SetWorking switches collision on that
    // object. A pick-up with m_active false thus starts hidden and without collision.
    SetActive(m_active);
    return true;
}

// Switching on during a respawn wait keeps the pick-up hidden but leaves updating on, so that
// Think can finish the wait. Switching off does not clear respawning or respawnTime.
void Artifact::SetActive(bool on) {
    m_active = on;
    SetWorking(!(on && !respawning));
    SetUpdating(m_active);
}

// The argument is true to hide and false to show, so SetWorking(true) takes the pick-up away.
void Artifact::SetWorking(bool hidden) {
    EffectEntity* fx = EffectEntity::Cast(GetEntityByHandle(workEffect));
    if (hidden) {
        SetDrawingDisabled(true);
        if (fx) fx->Instance().Reset();
        if (m_physicsObject) m_physicsObject->EnableCollision(false);
        // onMinimap remembers what was last sent, so repeated calls with the same state send no
        // second message.
        if (onMinimap) {
            SendMinimap(kMsgMinimapHide, GetHandle(), 0);
            onMinimap = false;
        }
        if (SoundEmitter* e = GetSoundEmitter()) SoundEmitter::StopCue(e, kArtifactWorkSoundId);
        return;
    }
    SetDrawingDisabled(false);
    if (fx) fx->RestartPlaying(false);
    if (m_physicsObject) m_physicsObject->EnableCollision(true);
    if (!onMinimap) {
        SendMinimap(kMsgMinimapShow, GetHandle(), kMinimapKindArtifact);
        onMinimap = true;
    }
    // A vehicle already standing in the trigger wakes and is noticed.
    OverlapResults found;
    PhysicsQuerySphere(GetPos(), found, triggerRadius, QueryKinds::kMoving, 0xFFFFFFFFu);
    for (int i = 0; i < found.count; ++i)
        if (found.objects[i] && !found.objects[i]->IsStaticOrKinematic()) found.objects[i]->WakeUp();
}

void Artifact::Think() {
    if (!m_active) return;
    if (respawning) {
        // respawnTime is a point on the game clock, not a countdown: taken at 100 with a respawn
        // time of 15, the pick-up returns at the first Think from 115 on. Until then the work
        // sound is not restarted either.
        if (GameClock::gameTime < respawnTime) return;
        respawning = false;
        SetWorking(false);
    }
    AnimatedEntity::Think();
    if (!IsSoundPlaying(kArtifactWorkSoundId)) PlayDefSound("work_sound", this, kArtifactWorkSoundId, kLoopedSound);
    UpdateSoundPosition();
}

void Artifact::StartTouch(BaseEntity* other) {
    if (!m_active || respawning || !other || !Vehicle::Cast(other)) return;
    GameplayRules* rules = GetGameplayRules();
    // A refusal by the rules returns before any state has changed, so the pick-up stays available.
    // Without rules every vehicle may take it.
    if (rules && !rules->OnTouchBonus(other, this)) return;
    PlayDefSound("touch_sound", this, kArtifactTouchSoundId, kLoopedSound);
    PlayDefEffectAt(GetPos(), this, "touch_effect");
    if (m_fullRespawnTime > 0.0f) {
        respawning = true;
        respawnTime = GameClock::gameTime + m_fullRespawnTime;
        SetWorking(true);
    } else {
        // With a respawn time of zero or less nothing is left to wait for, so updating stops and
        // the pick-up stays away until SetActive(true). The branch above must keep updating on,
        // since Think ends the wait.
        m_active = false;
        SetWorking(true);
        SetUpdating(false);
    }
}

}  // namespace vk2::ai
