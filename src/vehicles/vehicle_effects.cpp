// The audible and visible extras of a vehicle: the projected headlight, the
// brake and reverse lights, the flashing light effects, the exhaust rate,
// the engine sound hand-over, alarm and horn, the paralysis effect, effects
// with a lifetime, the one-shot bonus effect and the effect that follows
// the vehicle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "physics/physics_vehicle.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "script/script_dict.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "world/drawing/projectors.h"

namespace vk2::ai {

namespace {

// Brings the vehicle's lights, sounds and attached effects in line with its driving state. Effects
// are kept as entity handles and looked up on each use, so one that has gone in the meantime reads
// as null and its slot is refilled or dropped. SetAlarm, AddTimedEffect and AttachFollowEffect
// only start something; UpdateLightsAndEffects carries it on by repeating the sound, counting down
// the seconds and blending the offset. It works from GameClock::delta, and a zero delta silences
// the motor, alarm and horn.
constexpr float kPi = 3.14159265f;
constexpr float kIdleRpm = 1000.0f;
constexpr const char* kLightBones[4] = {"Light_01", "Light_02", "Stop_01", "Stop_02"};

// Stops an effect so that it can finish: emission ends, the particles live
// out their lives on the updating list.
void LetFinish(EffectEntity* e) {
    if (!e) return;
    e->StopPlaying();
    e->SetUpdating(true);
}

// The reference taken here is given back by ReleaseHeadlightTextures.
rend::Texture* LoadHeadlightTexture(const char* name) {
    rend::Texture* t = rend::LoadTextureFromFile(name, 2);
    if (!t) return nullptr;
    rend::AddTextureRef(t);
    rend::SetTextureSamplerState(t, 2, 1);
    rend::SetTextureSamplerState(t, 3, 1);
    return t;
}

}  // namespace

// Any non-zero amount switches the light fully on, so 0.3 and 1 look alike; an entity that is not
// a VehiclePart is ignored.
void SetVehiclePartLights(BaseEntity* part, float brake, float reverse) {
    if (VehiclePart* p = VehiclePart::Cast(part)) {
        p->SetLightParam0(brake != 0.0f);
        p->SetLightParam1(reverse != 0.0f);
    }
}

void Vehicle::ReleaseHeadlightTextures() {
    rend::ReleaseTexture(headlightTexture);
    rend::ReleaseTexture(headlightSingleTexture);
    headlightTexture = nullptr;
    headlightSingleTexture = nullptr;
}

void Vehicle::UpdateHeadlight() {
    if (!headlightTexturesLoaded) {
        // Set before loading, so that a missing file is tried once and not on every call.
        headlightTexturesLoaded = true;
        headlightTexture = LoadHeadlightTexture("textures/light_my_fire.dds");
        headlightSingleTexture = LoadHeadlightTexture("textures/light_my_fire_single.dds");
    }
    if (!headlightForced && !m_headlight) return;
    Matrix44 turn;
    turn.SetRotationY(kPi);
    Matrix44 tilt;
    tilt.SetRotationAxis(Vec3(1.0f, 0.0f, 0.0f), -0.2f);
    // In this row-vector order the half turn comes first, pointing z along the vehicle's forward
    // (its negative z), then the tilt of 0.2 radians, about 11 degrees, and last the vehicle's own
    // placement.
    const Matrix44 m = Matrix44::Multiply(Matrix44::Multiply(turn, tilt), GetWorldTransform());
    const Vec3 apex = GetPos() + m.GetRow(1) * 2.0f;
    if (!headlightTexture) return;
    // The ratio is horizontal over vertical angle: 60 over 40 gives 1.5, and a zero vertical angle
    // gives 0 instead of a division by zero.
    headlightProjector = rend::Scene::AddProjector(headlightTexture, m, apex, headlightFovY,
                                                   headlightFovY != 0.0f ? headlightFovX / headlightFovY : 0.0f,
                                                   headlightMinDist, headlightMaxDist, 0xFFFFFFFFu);
}

void Vehicle::UpdateMotorSound() {
    const float dt = GameClock::delta;
    if (dt > 0.0f && engineSoundEnabled && cvars::veh_disableMotorSnd.GetInt() == 0 && physicsVehicle &&
        !fullyBroken) {
        const float maxRpm = GetEngineMaxRpm();
        const float rpm = GetEngineRpm();
        const bool body = m_physicsObject != nullptr;
        const float fraction = body ? (maxRpm > 0.0f ? rpm / maxRpm : 0.0f) : 0.13333334f;
        float volume = 1.0f;
        // Fades towards the top of the range: with a maximum of 8000, 7250 rpm gives 0.75 and 8000
        // gives 0.5. The test on the maximum keeps the divisor positive.
        if (rpm > 6500.0f && maxRpm > 6500.0f) volume = 1.0f - 0.5f * (rpm - 6500.0f) / (maxRpm - 6500.0f);
        motor.Update(GetBoundsCenter(), GetEngineGear(), fraction, body ? wheelsInContact : 4, throttle != 0.0f,
                     volume);
    } else {
        motor.StopAll();
    }
}

void Vehicle::UpdateLights() {
    const float rpm = GetEngineRpm();
    // The product is negative when the throttle works against the rolling direction: a spin sum of
    // 40 with throttle -1 lights the brakes. With a sum of -40 the same throttle gives +40, so
    // only the reverse light comes on. The exact comparison works because GetEngineRpm returns its
    // floor unchanged.
    const bool braking = wheelSpinSum * throttle <= 0.0f && throttle != 0.0f && rpm != kIdleRpm;
    const bool reversing = wheelSpinSum < 0.0f && throttle < 0.0f;
    brakeLight = braking;
    reverseLight = reversing;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (EntityRenderInstance* r = GetRenderInstance(); r && r->renderEntity && hooks.setMaterialParam) {
        hooks.setMaterialParam(r->renderEntity, kBrakeLightParam, braking ? 1.0f : 0.0f);
        hooks.setMaterialParam(r->renderEntity, kReverseLightParam, reversing ? 1.0f : 0.0f);
        r->changed = true;
    }
    // Parts are entities of their own and do not take over the body's material parameters, so the
    // two states are passed on.
    for (int slot : {9, 13, 14})
        if (BaseEntity* part = GetPart(slot)) SetVehiclePartLights(part, braking ? 1.0f : 0.0f, reversing ? 1.0f : 0.0f);
}

void Vehicle::UpdateLightsAndEffects() {
    const float dt = GameClock::delta;
    UpdateLights();
    // Exhaust.
    const float maxRpm = GetEngineMaxRpm();
    const float f = maxRpm > 0.0f ? GetEngineRpm() / maxRpm : 0.0f;
    for (EntityHandle h : exhaustEffects) {
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(h));
        if (!e) continue;
        if (!e->IsPlaying()) e->StartPlaying(false);
        // The rate follows the share of the maximum: idling at 1000 of 8000 gives 0.125.
        e->SetRate(std::max(f, 0.0f));
    }
    // The flashing light effects.
    for (int i = 0; i < 4; ++i) {
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(lightEffects[i]));
        // While switched on, a lamp whose effect is absent gets a new one, and a failed creation
        // is tried again on the next pass. Switching off drops the handle at once, though the
        // effect still fades out by itself.
        if (lightEffectsOn) {
            if (e) continue;
            lightEffects[i] = kNoEntity;
            if (EffectEntity* made = CreateDefEffect(this, "insane_effect", true)) {
                BindToBoneByName(made, this, kLightBones[i]);
                lightEffects[i] = made->GetHandle();
            }
        } else if (e) {
            LetFinish(e);
            lightEffects[i] = kNoEntity;
        }
    }
    // Alarm and horn.
    if (dt > 0.0f) {
        // Starting the sound again whenever it has ended keeps it going for as long as the flag is
        // set.
        if (alarmOn && !IsSoundPlaying(kAlarmSoundId)) PlayAlarmSound();
        if (horn && !IsSoundPlaying(kVehicleHornSoundId)) PlayDefSound("horn_sound", this, kVehicleHornSoundId, 2);
        StopSoundsWithId(kStoppedSoundId);
        UpdateSoundPosition();
    } else {
        StopSoundsWithId(kAlarmSoundId);
        StopSoundsWithId(kVehicleHornSoundId);
        StopSoundsWithId(kStoppedSoundId);
    }
    // Paralysis.
    if (GameClock::gameTime >= paralyzeUntil) {
        // The same deadline stops the controls in IsParalyzed, so the effect and the loss of
        // control end together.
        if (EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(paralyzeEffect))) e->StopPlaying();
        paralyzeEffect = kNoEntity;
        StopSoundsWithId(kParalyzeSoundId);
    } else {
        if (!GetEntityByHandle(paralyzeEffect)) {
            paralyzeEffect = kNoEntity;
            if (EffectEntity* e = CreateDefEffect(this, "paralyze_effect", false)) {
                BindToBone(0, e, this);
                paralyzeEffect = e->GetHandle();
            }
        }
        if (!IsSoundPlaying(kParalyzeSoundId)) PlayDefSound("paralyze_sound", this, kParalyzeSoundId, 3);
    }
    // Timed effects.
    int kept = 0;
    // Surviving entries move down in order. The write index never passes the read index, so no
    // unread entry is overwritten, and vanished effects fall out on the way.
    for (int i = 0; i < timedEffectCount; ++i) {
        TimedEffect t = timedEffects[i];
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(t.effect));
        if (!e) continue;
        t.secondsLeft -= dt;
        if (t.secondsLeft < 0.0f) {
            // Detached first, so that the fading particles no longer belong to the vehicle.
            if (BaseEntity* parent = e->GetParent()) parent->RemoveChild(e);
            LetFinish(e);
            continue;
        }
        timedEffects[kept++] = t;
    }
    for (int i = kept; i < timedEffectCount; ++i) timedEffects[i] = TimedEffect{};
    timedEffectCount = kept;
    // The follow effect.
    if (EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(followEffect))) {
        // An effect that has been given another parent is let go, not pulled back.
        if (e->GetParent() != this) {
            followEffect = kNoEntity;
        } else {
            Vec3 lo, hi;
            GetLocalBounds(lo, hi);
            // Places the effect above the bounds whatever way the vehicle turns. Bounds from (-1,
            // 0, -1) to (1, 1, 1) have a diagonal of 3, so the height is 0.5 + 1.5 + 2 = 4.
            const Vec3 target = (lo + hi) * 0.5f + Vec3(0.0f, (hi - lo).Length() * 0.5f + 2.0f, 0.0f);
            const Vec3 current = e->HasLocalTransform() ? e->GetLocalTransform().GetTranslation() : Vec3();
            if (followBlendLeft > dt) {
                // Each pass covers its share of the time left: with 1 second to go and steps of
                // 0.25, a quarter of the way, then a third of the rest, which is an even glide.
                // The test above keeps the share below 1 and the divisor above zero.
                e->SetLocalOffset(current + (target - current) * (dt / followBlendLeft));
                followBlendLeft -= dt;
            } else {
                e->SetLocalOffset(target);
                followBlendLeft = 0.0f;
            }
        }
    } else {
        followEffect = kNoEntity;
    }
}

void Vehicle::PlayAlarmSound() {
    const ScriptDict* def = DefTable();
    ScriptDict alarm;
    const char* sound = nullptr;
    // The checks run left to right, so the sound is read only once the alarm table has been found;
    // a def without one plays nothing.
    if (def && def->GetDict(alarm, "alarm") && alarm.GetString("sound", sound) && sound && *sound)
        PlaySound(this, kAlarmSoundId, sound, 3);
}

void Vehicle::SetAlarm(bool on) {
    alarmOn = on;
    EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(alarmEffect));
    if (on) {
        if (e && !e->IsPlaying()) e->StartPlaying(false);
        // Sounds at once instead of waiting for the next pass, and the check avoids a second copy
        // over one still playing.
        if (!IsSoundPlaying(kAlarmSoundId)) PlayAlarmSound();
    } else {
        if (e && e->IsPlaying()) e->StopPlaying();
        StopSoundsWithId(kAlarmSoundId);
    }
}

void Vehicle::AddTimedEffect(const char* effectName, float seconds) {
    if (!effectName || !*effectName) return;
    // Vanished effects are cleared out first, so they do not use up places in the limit below.
    int kept = 0;
    for (int i = 0; i < timedEffectCount; ++i) {
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(timedEffects[i].effect));
        if (!e) continue;
        timedEffects[kept++] = timedEffects[i];
    }
    timedEffectCount = kept;
    for (int i = 0; i < timedEffectCount; ++i) {
        EffectEntity* e = EffectEntity::Cast(GetEntityByHandle(timedEffects[i].effect));
        if (e && std::strcmp(e->GetEffectName(), effectName) == 0) {
            // Repeating an effect can only lengthen it: with 3 seconds left, a request for 5 gives
            // 5 and one for 2 leaves 3.
            timedEffects[i].secondsLeft = std::max(timedEffects[i].secondsLeft, seconds);
            return;
        }
    }
    if (timedEffectCount == kVehicleTimedEffects) {
        // New entries go at the end and the order is kept, so the first is the one added earliest.
        // It is removed outright to make room.
        if (BaseEntity* first = GetEntityByHandle(timedEffects[0].effect)) first->Remove();
        for (int i = 1; i < timedEffectCount; ++i) timedEffects[i - 1] = timedEffects[i];
        --timedEffectCount;
    }
    EffectEntity* e = CreateEffectEntity();
    if (!e) return;
    e->SetFlag(EntityFlags::kSpawnedByParent, true);
    BindToBone(0, e, this);
    e->SetEffectByName(effectName);
    e->StartPlaying(false);
    timedEffects[timedEffectCount++] = TimedEffect{e->GetHandle(), seconds};
}

// No handle is stored, so the effect cannot be extended or stopped from here once it plays.
void Vehicle::PlayBonusEffect(const char* effectName) {
    if (!effectName || !*effectName) return;
    EffectEntity* e = CreateEffectEntity();
    if (!e) return;
    e->SetFlag(EntityFlags::kSpawnedByParent, true);
    BindToBone(0, e, this);
    e->SetEffectByName(effectName);
    e->StartPlaying(true);
}

void Vehicle::AttachFollowEffect(EffectEntity* effect) {
    BaseEntity* current = GetEntityByHandle(followEffect);
    // Handing over the current effect again leaves its blend running instead of restarting it.
    if (effect && current == effect) return;
    if (current && current->GetParent() == this) RemoveChild(current);
    followEffect = kNoEntity;
    if (!effect) return;
    // Read before the effect changes parents, because its world placement depends on the parent.
    const Matrix44 world = effect->GetWorldTransform();
    if (BaseEntity* parent = effect->GetParent()) parent->RemoveChild(effect);
    BindToBone(0, effect, this);
    // Expressing the old placement in the vehicle's space keeps the effect where it was seen, and
    // the blend then glides it to its place above the vehicle. The rigid inverse requires a
    // vehicle transform without scale.
    effect->SetLocalTransform(Matrix44::Multiply(world, Matrix44::InvertRigid(GetWorldTransform())));
    followEffect = effect->GetHandle();
    followBlendLeft = cvars::veh_followEffectBlendTime.GetFloat();
}

void Vehicle::DrawParts() {
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (!hooks.recordDraw) return;
    for (EntityHandle h : parts) {
        BaseEntity* part = GetEntityByHandle(h);
        EntityRenderInstance* r = part ? part->GetRenderInstance() : nullptr;
        if (!r || !r->renderEntity) continue;
        // The bones are brought up to date before their world array is handed to the draw, which
        // would otherwise show an earlier pose.
        part->UpdateBoneTransforms();
        hooks.recordDraw(r->renderEntity, part->GetBoneWorldArray());
    }
}

}  // namespace vk2::ai
