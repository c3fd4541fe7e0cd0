/*
 * Runs a vehicle's frame and the operations that change its driver, look, parts and life. Think
 * takes driving inputs from the player or the AI, then updates the sounds, effects and pose that
 * follow from them; the steps that need a body run only with a physics object. Attached pieces are
 * kept as handles in parts and may be gone at any time, so each use resolves them again. For a
 * lost piece, partDefs holds the definition from which Restore can spawn it. Death ends driving
 * and thinking, apart from the death sound.
 */
#include "vehicles/vehicle.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"
#include "vehicles/vehicle_ai_list.h"

namespace vk2::ai {

// While this is null, Cast recognises no vehicle and the constructor sets no class info, so it has
// to be filled before vehicles are created.
ClassInfo* Vehicle::s_record = nullptr;

namespace {

constexpr uint32_t kSavedKeyed = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;

float Now() { return GameClock::gameTime; }

// Stops a cue through its whole handle (a stale handle stops nothing).
void StopCue(int32_t cue) {
    if (cue == -1) return;
    if (SoundSystem* sound = SoundSystem::Get()) sound->StopCue(cue);
}

// The bone history of an animated entity starts over (no blending from
// where it stood before a jump).
void ResetBoneHistoryOf(BaseEntity* entity) {
    // A dynamic_cast of a null pointer gives null, so callers may pass the result of a handle
    // lookup without testing it.
    if (AnimatedEntity* a = dynamic_cast<AnimatedEntity*>(entity)) a->m_prevBoneMask = rend::BoneSet();
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Vehicle::StaticClassDesc() {
    using V = Vehicle;
    // Both objects are static because desc points into this array and callers keep a reference to
    // desc. They are built at the first call.
    static const ClassDescEntry entries[] = {
        DescAction("ActionDieAndBlow", "DieAndBlow", static_cast<ActionHandler>(&V::ActionDieAndBlow)),
        DescAction("ActionSetPath", "SetPath", static_cast<ActionHandler>(&V::ActionSetPath)),
        DescAction("ActionStartAlarm", "StartAlarm", static_cast<ActionHandler>(&V::ActionStartAlarm)),
        DescAction("ActionEnableHeadlight", "EnableHeadlight", static_cast<ActionHandler>(&V::ActionEnableHeadlight)),
        DescAction("ActionDisableHeadlight", "DisableHeadlight",
                   static_cast<ActionHandler>(&V::ActionDisableHeadlight)),
        DescProperty("m_diedEvent", offsetof(V, m_diedEvent), PROP_EVENT_LIST, kEventList, "OnDie"),
        DescAction("ActionEnableAI", "EnableAI", static_cast<ActionHandler>(&V::ActionEnableAI)),
        DescAction("ActionDisableAI", "DisableAI", static_cast<ActionHandler>(&V::ActionDisableAI)),
        DescProperty("m_aiEnabled", offsetof(V, m_aiEnabled), PROP_BOOL, kSavedKeyed, "ai_enabled"),
        DescProperty("m_headlight", offsetof(V, m_headlight), PROP_BOOL, kSavedKeyed, "headlight"),
        DescAction("ActionHideVehicle", "HideVehicle", static_cast<ActionHandler>(&V::ActionHideVehicle)),
        DescAction("ActionShowVehicle", "ShowVehicle", static_cast<ActionHandler>(&V::ActionShowVehicle)),
        DescAction("ActionAddToMiniMap", "AddToMiniMap", static_cast<ActionHandler>(&V::ActionAddToMiniMap)),
    };
    // The count comes from the array itself, so a new entry needs no other change. The last
    // argument links to the parent's descriptor, which supplies the inherited entries.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Vehicle",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Accepts null and objects of other classes, giving null for both. The static_cast is valid
// because the kind was checked just before.
Vehicle* Vehicle::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Vehicle*>(entity) : nullptr;
}

Vehicle::Vehicle() {
    if (s_record) SetClassInfo(s_record);
    for (int i = 0; i < kVehiclePartSlots; ++i) {
        parts[i] = kNoEntity;
        // -1 means that the slot has no definition to spawn from, and Restore skips such a slot.
        partDefs[i] = -1;
    }
    for (EntityHandle& h : obstacles) h = kNoEntity;
    // The first AI think falls at a random moment within half a second, which spreads the work of
    // cars created together.
    RandomTimeFromNow(nextAiThink, 0.0f, 0.5f);
    // The list is given this object's address, so the destructor must take it out again.
    JoinVehicleList(this);
}

Vehicle::~Vehicle() {
    LeaveVehicleList(this);
    // The motor record gives its emitter back itself.
    ReleaseHeadlightTextures();
}

// The pointer leads into the entity's def and is not the caller's to free. It is null without a
// def or with an invalid table.
const ScriptDict* Vehicle::DefTable() const {
    return m_def && m_def->table.IsValid() ? &m_def->table : nullptr;
}

// --- Think.

void Vehicle::Think() {
    if (IsRemoved()) return;
    const float dt = GameClock::delta;
    if (IsDead()) {
        // A dead vehicle just keeps its death sound in step: paused while the frame time is zero,
        // resumed when time moves again, and moved along with the wreck. The rest of the frame is
        // skipped.
        if (IsCuePlaying(deathCue)) {
            if (dt == 0.0f) {
                PauseCue(deathCue, true);
            } else {
                if (IsCuePaused(deathCue)) PauseCue(deathCue, false);
                SetCuePosition(deathCue, GetPos());
            }
        }
        return;
    }
    UpdateTireSound();
    UpdateAirState();
    // The player comes before the AI, so an enabled AI does not steer a car that the player is
    // driving. With neither of them, the inputs keep their last values, which is why the code that
    // switches a driver off clears them.
    if (IsPlayerDriven()) {
        ApplyPlayerControls();
    } else if (m_aiEnabled) {
        const CVar* aiThink = FindCVar("veh_aiThink");
        // A missing console variable counts as switched on.
        if (!aiThink || aiThink->GetBool()) {
            AiThink();
        } else {
            // With AI thinking turned off, the inputs are zeroed; otherwise the car would go on
            // with the throttle and steering of its last think.
            throttle = 0.0f;
            steering = 0.0f;
            flipping = false;
            boostRequested = false;
        }
    }
    UpdateRighting();
    velocity = GetVelocity();
    UpdateCantedTime();
    UpdateEngineSmoke();
    UpdateBoost();
    UpdateBrokenParts();
    UpdateMotorSound();
    if (m_physicsObject) {
        UpdateWaterProbe();
        UpdateLightsAndEffects();
        UpdateDirt();
        // The three factors are gathered into one vector after UpdateDirt has run. A value of 1 is
        // fully clean, as Restore sets it.
        cleanFactors = Vec3(dustClean, mudClean, drenchClean);
        UpdateCabinSteering();
        if (ghost) UpdateGhost();
        UpdateSkidmarks();
        UpdateWheelPose();
        // The ground probe is skipped for a car that was not drawn this frame.
        if (IsRenderedThisFrame(0xFFFFFFFFu)) UpdateGroundProbe();
    }
}

// --- Removal, placement, minimap.

void Vehicle::Remove() {
    motor.StopAll();
    motor.onLoadCount = 0;
    StopCue(cueA);
    StopCue(cueB);
    // These handles are set to -1 after stopping, so a second removal finds nothing to stop in
    // them.
    for (int32_t* cue : {&scrapeCue, &previousScrapeCue, &deathCue}) {
        StopCue(*cue);
        *cue = -1;
    }
    Wheeled::Remove();
}

// Treats the move as a jump. The bone history of the car, its driver and its parts starts afresh,
// so no pose blends across the gap, and the skidmarks end so that none is drawn from the old place
// to the new.
void Vehicle::SetTransform(const Matrix44& m) {
    BaseEntity::SetTransform(m);
    ResetBoneHistoryOf(this);
    EndSkidmarks();
    ResetBoneHistoryOf(GetEntityByHandle(driver));
    for (EntityHandle h : parts) ResetBoneHistoryOf(GetEntityByHandle(h));
}

uint32_t Vehicle::GetMinimapColor(uint32_t /*viewer*/) {
    if (GameLogic* logic = GetGameLogic())
        for (const PlayerSlot& slot : logic->playerSlots)
            if (slot.entity != kNoEntity && slot.entity == GetHandle()) return slot.colour;
    return 0xFF000000u;
}

bool Vehicle::IsAlwaysVisibleOnMinimap(uint32_t /*viewer*/) { return true; }

void Vehicle::TakeDamage(const DamageInfo& /*info*/) {}

bool Vehicle::CreatePhysics() {
    const bool ok = CreateVehiclePhysics();
    if (ok) {
        // A new body starts with both velocity samples at zero, so the first comparison of the two
        // sees no jump left over from an earlier body.
        previousVelocity = Vec3();
        bodyVelocity = Vec3();
    }
    return ok;
}

void Vehicle::UpdateFromPhysics() {
    BaseEntity::UpdateFromPhysics();
    motor.SetPosition(GetBoundsCenter());
}

void Vehicle::SetPoseValue(int index, float value) {
    Wheeled::SetPoseValue(index, value);
    // The animated part in this slot follows the vehicle's pose. Wheeled is tried first so that
    // such a part goes through its own SetPoseValue. A plain animated entity is written directly,
    // which is why the index is checked against the array size there.
    if (Wheeled* part = dynamic_cast<Wheeled*>(GetEntityByHandle(parts[kSlotAnimatedA]))) {
        part->SetPoseValue(index, value);
    } else if (AnimatedEntity* a = dynamic_cast<AnimatedEntity*>(GetEntityByHandle(parts[kSlotAnimatedA]))) {
        if (index >= 0 && index < rend::kPoseParameterCount) a->m_poseParameters[index] = value;
    }
}

// --- Control.

void Vehicle::SetControlledByPlayer(bool controlled) {
    // Runs just when the player lets go of the car. It silences the tyre and horn sounds and
    // zeroes the inputs, so the last key presses do not keep driving it.
    if (controlledByPlayer && !controlled) {
        StopSoundsWithId(kTireSoundId);
        StopSoundsWithId(kVehicleHornSoundId);
        throttle = 0.0f;
        steering = 0.0f;
        handbrake = false;
        horn = false;
        flipping = false;
        boostRequested = false;
    }
    // Worked out before the flag is overwritten, since it needs the old value. Passing true twice
    // therefore attaches to the input once, and the attaching sees the flags already set.
    const bool taking = controlled && !controlledByPlayer;
    controlledByPlayer = controlled;
    m_controls.playerDriven = controlled;
    if (taking) AttachToPlayerInput();
}

// A dead car reports no player although the flag stays set, so callers need no separate death
// test.
bool Vehicle::IsControlledByPlayer() const { return controlledByPlayer && !IsDead(); }
bool Vehicle::IsPlayerDriven() const { return controlledByPlayer && !IsDead(); }

void Vehicle::SetAiEnabled(bool enabled) {
    m_aiEnabled = enabled;
    // With the player at the wheel, the inputs are the player's and are left alone.
    if (!enabled && !controlledByPlayer) ClearDrivingInputs();
}

// The handbrake and the horn are not touched here.
void Vehicle::ClearDrivingInputs() {
    steering = 0.0f;
    throttle = 0.0f;
    boostRequested = false;
    flipping = false;
}

void Vehicle::StopSoundsWithId(int id) {
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, id);
}

// Converts km/h to m/s by dividing by 3.6: 90 km/h gives 25.
float Vehicle::ForwardSpeed() { return GetForwardSpeedKmh() * 0.2777778f; }

bool Vehicle::GetVelocitySamples(Vec3& afterStep, Vec3& beforeStep) {
    afterStep = bodyVelocity;
    beforeStep = previousVelocity;
    return true;
}

// Gives the front wheels' connection points in world space. If either wheel has no physics, it
// returns false and leaves both outputs unchanged.
bool Vehicle::GetFirstWheels(Vec3& first, Vec3& second) {
    if (!wheels[kWheelFL].physicsWheel || !wheels[kWheelFR].physicsWheel) return false;
    const Matrix44& m = GetWorldTransform();
    first = m.TransformPoint(wheels[kWheelFL].physicsWheel->connectionPoint);
    second = m.TransformPoint(wheels[kWheelFR].physicsWheel->connectionPoint);
    return true;
}

void Vehicle::ApplyShockImpulse(const Vec3& centre, float halfDiagonal, float force) {
    PhysicsObject* body = m_physicsObject;
    if (!body) return;
    Vec3 away = GetBoundsCenter() - centre;
    const float length = away.Length();
    // When the strike is at the centre itself, the direction cannot be normalised without dividing
    // by almost zero, so straight up is used.
    away = length > 1e-4f ? away * (1.0f / length) : Vec3(0.0f, 1.0f, 0.0f);
    // A push away from the strike and up, at a point off the centre so that
    // the body also turns a little.
    const Vec3 impulse = (away + Vec3(0.0f, 1.0f, 0.0f)) * (force * warpForceFactor);
    const Vec3 at = GetBoundsCenter() + away * (halfDiagonal * 0.25f);
    body->AddForceAtPos(impulse, at, 1);
}

// --- Cabin, hiding, skins.

BaseEntity* Vehicle::GetCabin() const { return GetEntityByHandle(cabin); }

// The cabin and the outer body take turns: showing one hides the other, and the driver is hidden
// along with the body. Without a cabin nothing changes, cabinShown included.
void Vehicle::ShowCabin(bool show) {
    BaseEntity* c = GetCabin();
    if (!c) return;
    cabinShown = show;
    SetFlag(EntityFlags::kHidden, show);
    c->SetDrawingDisabled(!show);
    if (BaseEntity* d = GetEntityByHandle(driver)) d->SetFlag(EntityFlags::kHidden, show);
}

void Vehicle::SetHidden(bool hidden) {
    if (HasFlag(EntityFlags::kHidden) != hidden) {
        SetFlag(EntityFlags::kHidden, hidden);
        UpdateRenderSlot();
    }
    // Collision is set on each child with a body, even if its hidden flag already matches. The
    // render slot is updated only where the flag changes.
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (PhysicsObject* body = child->GetPhysicsObject()) body->EnableCollision(!hidden);
        if (child->HasFlag(EntityFlags::kHidden) != hidden) {
            child->SetFlag(EntityFlags::kHidden, hidden);
            child->UpdateRenderSlot();
        }
    }
    // The loop above has just cleared the hidden flags, so the cabin view is applied again;
    // otherwise the outer body would reappear around a cabin that is in use.
    if (!hidden) ShowCabin(cabinShown);
}

bool Vehicle::SetSkin(const char* name) {
    if (!name || FindSkin(name) < 0) {
        VK2_ERROR("Vehicle '%s' dont have skin '%s'", GetEntityDefName() ? GetEntityDefName() : "",
                  name ? name : "");
        return false;
    }
    SetSkinIndex(FindSkin(name));
    BaseEntity* d = GetEntityByHandle(driver);
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        // The driver is passed over, so a skin name shared with the car cannot change the driver's
        // look. Children without that skin keep their own, and the call still succeeds.
        if (child == d || !child->GetModel()) continue;
        const int skin = child->FindSkin(name);
        if (skin >= 0) child->SetSkinIndex(skin);
    }
    return true;
}

void Vehicle::DamageParts(const DamageInfo& info) {
    GameLogic* logic = GetGameLogic();
    const bool client = logic && logic->isClient;
    auto hit = [&](int slot) {
        BaseEntity* part = GetEntityByHandle(parts[slot]);
        if (part && part->HasFlag(EntityFlags::kDamageable)) part->TakeDamage(info);
    };
    // On a client the first four slots are left out, while the slots after them are hit on both
    // sides. Empty slots and parts not flagged as damageable are skipped inside hit.
    if (!client)
        for (int s = 0; s < 4; ++s) hit(s);
    for (int s = 4; s <= 15; ++s) hit(s);
    for (int s : {19, 20, 21, 25}) hit(s);
}

void Vehicle::DieAndBlow(BaseEntity* attacker) {
    // Keeps Killed from running a second time on a wreck.
    if (IsDead()) return;
    DamageInfo info;
    info.Init(nullptr, attacker, 0.0f, 1u);
    Killed(info);
}

void Vehicle::SetHandicapCoef(float coef) {
    // NaN is refused first because both comparisons below are false for it and it would be stored
    // as it is. Other values are held to 0.5..2: 3 becomes 2 and 0.1 becomes 0.5.
    if (std::isnan(coef)) return;
    handicapCoef = coef < 0.5f ? 0.5f : (coef > 2.0f ? 2.0f : coef);
}

// Overlapping calls keep the later end instead of adding up. With an end at 105, a call for 2
// seconds at time 101 gives 103 and changes nothing. An infinite time is refused, as it would not
// run out.
void Vehicle::Paralyze(float seconds) {
    if (!std::isfinite(seconds)) return;
    const float until = Now() + seconds;
    if (until > paralyzeUntil) paralyzeUntil = until;
}

// --- Restore.

void Vehicle::Restore() {
    ResetVehicleDamageState(this);
    if (m_renderInstance && m_renderInstance->renderEntity)
        if (const EntityRenderHooks& hooks = GetEntityRenderHooks(); hooks.clearDecals)
            hooks.clearDecals(m_renderInstance->renderEntity);
    SetHealth(m_maxHealth);
    m_health = m_maxHealth;
    fullyBroken = false;
    dustClean = mudClean = drenchClean = 1.0f;
    cleanFactors = Vec3(1.0f, 1.0f, 1.0f);
    dustColor = Vec3();
    mudColor = Vec3();
    lastGroundMaterialId = -1;
    lastGroundColor = -1;
    dirtTimer = 0.0f;
    drenchTimer = 0.0f;
    bool announced = false;
    for (int slot = 0; slot < kVehiclePartSlots; ++slot) {
        BaseEntity* part = GetEntityByHandle(parts[slot]);
        if (part && !part->IsRemoved()) {
            RestoreVehiclePart(part);
            continue;
        }
        if (partDefs[slot] < 0) continue;
        EntityDefs* defs = GetEntityDefs();
        const EntityDef* def = defs ? defs->At(partDefs[slot]) : nullptr;
        if (!def) continue;
        // The message goes out once, before the first part is spawned, and not at all when no part
        // needs spawning.
        if (!announced) {
            if (MessageBus* bus = GetMessageBus()) bus->Send({static_cast<int32_t>(kMsgVehiclePartsChanging), 0, 0});
            announced = true;
        }
        // The slot's def index stays for a later restore when the spawn fails.
        const int32_t index = partDefs[slot];
        partDefs[slot] = -1;
        if (!SetPart(slot, def->name.CStr(), false, false)) partDefs[slot] = index;
    }
    if (physicsVehicle) RestoreWheelRadii();
    if (BaseEntity* smoke = GetEntityByHandle(smokeEffect)) smoke->Remove();
    smokeEffect = kNoEntity;
    // Sent last, so that it follows the changes made above.
    ResendVehicleNetState(this);
}

bool Vehicle::RespawnOnTrack() {
    GetPos();
    return false;
}

// --- Actions.

void Vehicle::ActionDieAndBlow(const ActionArgs& args) {
    BaseEntity* attacker = nullptr;
    // An integer parameter is taken as the attacker's entity handle. With another type the vehicle
    // still dies, but without an attacker.
    if (args.parameter.Type() == VALUE_INT) attacker = GetEntityByHandle(args.parameter.AsInt());
    DieAndBlow(attacker);
}
void Vehicle::ActionSetPath(const ActionArgs&) {}
void Vehicle::ActionStartAlarm(const ActionArgs&) {
    if (!IsDead()) SetAlarm(true);
}
void Vehicle::ActionEnableHeadlight(const ActionArgs&) {
    if (!IsDead()) m_headlight = true;
}
void Vehicle::ActionDisableHeadlight(const ActionArgs&) {
    if (!IsDead()) m_headlight = false;
}
void Vehicle::ActionEnableAI(const ActionArgs&) {
    if (!IsDead()) m_aiEnabled = true;
}
// For a live car this does the same as SetAiEnabled(false), clearing the inputs unless the player
// is driving.
void Vehicle::ActionDisableAI(const ActionArgs&) {
    if (IsDead()) return;
    m_aiEnabled = false;
    if (!controlledByPlayer) ClearDrivingInputs();
}
// Hiding and showing have no death test, so they work on a wreck too.
void Vehicle::ActionHideVehicle(const ActionArgs&) { SetHidden(true); }
void Vehicle::ActionShowVehicle(const ActionArgs&) { SetHidden(false); }
void Vehicle::ActionAddToMiniMap(const ActionArgs&) {
    if (IsDead()) return;
    // The message carries the vehicle's handle, and without a message bus nothing is sent.
    if (MessageBus* bus = GetMessageBus()) bus->Send({static_cast<int32_t>(kMsgMinimapAdd), GetHandle(), 1});
}

}  // namespace vk2::ai
