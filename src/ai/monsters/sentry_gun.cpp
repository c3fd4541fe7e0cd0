/*
 * Runs a fixed turret through four states on the monster's state thread: guarding, folding in,
 * inactive and folding out. On each pass the guard turns the seen enemy's direction into wanted
 * angles, steps the gun towards them, and then fires or pings, depending on how lately the enemy
 * stood inside the cone. Shots follow the gun's current direction, so the turn has to come before
 * the shot. Use and the actions share one switch, which empties the thread before queueing the
 * next state. The functions at the end handle the static body and take any monster.
 */
#include "ai/monsters/sentry_gun.h"

#include <cmath>
#include <cstddef>

#include "ai/monster_math.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "script/script_dict.h"

namespace vk2::ai {

using namespace monster_math;

ClassInfo* SentryGun::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
// Unlike kSaveOnly this marks a member that also has a key, here "start_turned_off".
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr float kDegToRad = 0.017453292f;
constexpr float kDefaultTurningSpeed = 50.0f;
// Places in m_poseParameters where TurnStep writes the current angles, in degrees.
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;

// Null for an empty handle, for a missing container and for an entity already removed, so callers
// need only one test. The effects are entities of their own and can go before the gun does.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}
EffectEntity* ResolveEffect(EntityHandle handle) { return EffectEntity::Cast(Resolve(handle)); }

const ScriptDict* DefTableOf(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}
// A missing key and an empty text both give null, so an empty value in the def counts as not set.
const char* DefText(const BaseEntity* e, const char* key) {
    const ScriptDict* def = DefTableOf(e);
    const char* text = nullptr;
    return def && def->GetString(key, text) && text && *text ? text : nullptr;
}
void PlayKeySound(BaseEntity* e, const char* key, int32_t channel) {
    if (const char* name = DefText(e, key)) BaseEntity::PlaySound(e, channel, name, 0);
}

template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    // The cast drops T from the handler's type, so the entry may only be run on an object that
    // really is a T.
    return DescAction(member, key, static_cast<ActionHandler>(fn), PROP_STRING);
}
ClassDescEntry State(const char* key, const char* member, int id, int (SentryGun::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// Keeps the activity playing without restarting it: started when another
// plays, else only its cycle flags are reset.
void KeepPlaying(AnimatedEntity& e, int activity, bool looped) {
    // Callers come here on every pass, and a restart each time would hold the animation at its
    // beginning. Clearing the flags lets the activity count as not yet finished.
    if (e.GetCurrentActivity() == activity) {
        e.m_lastFrame = false;
        e.m_playingLastFrame = false;
        e.m_cycled = false;
        return;
    }
    e.PlayActivity(activity, looped, true, false);
}

}  // namespace

// Saved under the member's own name and without a level key.
#define P(member, type) DescProperty(#member, offsetof(SentryGun, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& SentryGun::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        Action("ActionActivateGun", "ActivateGun", &SentryGun::ActionActivateGun),
        Action("ActionDeactivateGun", "DeactivateGun", &SentryGun::ActionDeactivateGun),
        Action("ActionToggleGun", "ToggleGun", &SentryGun::ActionToggleGun),
        State("STATE_INACTIVE", "StateInactive", SentryState::kInactive, &SentryGun::StateInactive),
        State("STATE_ACTIVE", "StateGuard", SentryState::kGuard, &SentryGun::StateGuard),
        State("STATE_DEACTIVATE", "StateDeactivate", SentryState::kDeactivate, &SentryGun::StateDeactivate),
        State("STATE_ACTIVATE", "StateActivate", SentryState::kActivate, &SentryGun::StateActivate),
        P(m_shootEffect, PROP_HANDLE),
        P(m_activityEffect, PROP_HANDLE),
        P(m_curActivityEffect, PROP_INT),
        DescProperty("m_startTurnedOff", offsetof(SentryGun, m_startTurnedOff), PROP_BOOL, kLevel,
                     "start_turned_off"),
        P(m_gunActive, PROP_BOOL),
        P(m_shooting, PROP_BOOL),
        P(m_playTailSound, PROP_BOOL),
        P(m_targetVisible, PROP_BOOL),
        P(m_idealYaw, PROP_FLOAT),
        P(m_idealPitch, PROP_FLOAT),
        P(m_curYaw, PROP_FLOAT),
        P(m_curPitch, PROP_FLOAT),
        P(m_curDir, PROP_VECTOR),
        P(m_turningSpeed, PROP_FLOAT),
        P(m_fireRate, PROP_FLOAT),
        P(m_shotDispersion, PROP_FLOAT),
        P(m_fireRange, PROP_FLOAT),
        P(m_timeoutFoundEnemy, PROP_FLOAT),
        P(m_timeoutLostEnemy, PROP_FLOAT),
        P(m_timeoutBeforeShoot, PROP_FLOAT),
        P(m_nextTimeToShoot, PROP_FLOAT),
        P(m_lastTimeSeenEnemy, PROP_FLOAT),
        P(m_nextPingTime, PROP_FLOAT),
        P(m_shellSpeed, PROP_FLOAT),
        P(m_shellMass, PROP_FLOAT),
        P(m_shellDamage, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "SentryGun",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

SentryGun::SentryGun() {
    if (s_record) SetClassInfo(s_record);
    m_distToFeel = 0.0f;
    m_flash.minIntensity = 2.5f;
    m_flash.maxIntensity = 3.5f;
    m_flash.radius = 6.0f;
    SetFlag(EntityFlags::kUsable, true);
}

// Turns the muzzle flash off however the gun comes to be deleted, even in the middle of a burst.
SentryGun::~SentryGun() { m_flash.Enable(false); }

SentryGun* SentryGun::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<SentryGun*>(entity) : nullptr;
}

// --- Spawn and load.

void SentryGun::Spawn(const ScriptDict& def) {
    BaseMonster::Spawn(def);
    const bool valid = def.IsValid();
    // Reads a number, or gives the fallback when the table itself is not valid.
    auto number = [&](const char* key, float fallback) { return valid ? def.GetFloatDefault(key, fallback) : fallback; };
    // A turret feels nothing behind it unless its def says so.
    m_distToFeel = number("dist_to_feel", 0.0f);
    m_turningSpeed = emplacement::ReadTurningSpeed(*this, def);
    m_fireRate = number("fire_rate", 120.0f);
    if (!(m_fireRate >= 1.0f)) m_fireRate = 1.0f;  // also NaN
    // With the rate held between 1 and 600 a minute, the pause of 60 / m_fireRate in Shoot lies
    // between 60 and 0.1 seconds and the division never meets a zero.
    if (m_fireRate > 600.0f) m_fireRate = 600.0f;
    m_fireRange = number("fire_range", 35.0f);
    m_timeoutFoundEnemy = number("found_enemy_timeout", 1.0f);
    m_timeoutLostEnemy = number("lost_enemy_timeout", 1.0f);
    // The def gives degrees and the volley gets radians: 0.1 becomes about 0.00175.
    m_shotDispersion = number("shot_dispersion", 0.1f) * kDegToRad;
    m_shellSpeed = number("shell_speed", 800.0f);
    m_shellMass = number("shell_mass", 0.03f);
    m_shellDamage = number("shell_damage", 1.0f);
    // The member changes only if the key is there, so a missing key leaves its earlier value.
    if (bool off = false; valid && def.GetBool("start_turned_off", off)) m_startTurnedOff = off;
    m_gunBone = FindBone("joint7");

    if (const char* effect = valid ? def.GetStringDefault("shoot_effect", nullptr) : nullptr; effect && *effect) {
        if (EffectEntity* fx = CreateEffectEntity()) {
            fx->SetFlag(EntityFlags::kSpawnedByParent, true);
            fx->SetEffectByName(effect);
            // Stays quiet until UpdateBurstSounds starts it together with the burst loop.
            fx->StopPlaying();
            BindToBoneByName(fx, this, "joint7");
            m_shootEffect = fx->GetHandle();
        }
    }
    // Created without an effect name; SetActivityEffect names it when the guard first sets a mode.
    if (EffectEntity* fx = CreateEffectEntity()) {
        fx->SetFlag(EntityFlags::kSpawnedByParent, true);
        BindToBoneByName(fx, this, "joint8");
        m_activityEffect = fx->GetHandle();
    }
    m_stateThread.ClearStates();
    // The gun starts out switched on, as m_gunActive says; Load replaces this state if the gun is
    // to start turned off.
    m_stateThread.QueueState(SentryState::kGuard);
    PlayActivity(kActivityIdle, true);
}

bool SentryGun::Load(xml::Node node) {
    if (!BaseMonster::Load(node)) return false;
    if (m_startTurnedOff) {
        m_gunActive = false;
        const rend::RenderModel* model = GetModel();
        // A model without the closing sequence keeps its present pose, but the gun is still
        // switched off below.
        if (model && model->FindSequenceForActivity(SentryActivity::kClose, nullptr)) {
            PlayActivity(SentryActivity::kClose, false, true, false);
            // Jumps to the end of the closing sequence, so the gun appears already folded instead
            // of folding in view.
            m_localTime = kSequenceEndTime;
            UpdatePose();
        }
        m_stateThread.ClearStates();
        // Goes straight to kInactive: passing through kDeactivate would turn the gun, play its
        // sound and fold it once more.
        m_stateThread.QueueState(SentryState::kInactive);
    }
    return true;
}

void SentryGun::LoadRuntime(SaveGame& save) {
    BaseMonster::LoadRuntime(save);
    if (!(std::isfinite(m_turningSpeed) && m_turningSpeed > 0.0f)) m_turningSpeed = kDefaultTurningSpeed;
    // Has to come before the clamp: fmin drops a NaN and returns the other number, so a NaN rate
    // would end up as 600 instead of 120.
    if (!std::isfinite(m_fireRate)) m_fireRate = 120.0f;
    m_fireRate = std::fmax(1.0f, std::fmin(600.0f, m_fireRate));
    for (float* angle : {&m_idealYaw, &m_idealPitch, &m_curYaw, &m_curPitch})
        if (!std::isfinite(*angle)) *angle = 0.0f;
    // Only the wanted angles are held to the cone. A current angle outside it needs no clamp, as
    // TurnStep brings it back at the turning speed.
    m_idealYaw = std::fmax(-kSentryYawLimit, std::fmin(kSentryYawLimit, m_idealYaw));
    m_idealPitch = std::fmax(kSentryPitchMin, std::fmin(kSentryPitchMax, m_idealPitch));
    if (!std::isfinite(m_timeoutBeforeShoot)) m_timeoutBeforeShoot = 0.0f;
    // The bone index is not among the saved members, so it is looked up again.
    m_gunBone = FindBone("joint7");
}

// --- Use and actions.

bool SentryGun::Use(BaseEntity* user, BaseEntity* caller, int how) {
    (void)user;
    (void)caller;
    (void)how;
    if (!IsDead()) SwitchGun(!m_gunActive);
    return false;
}

int SentryGun::GetUseableType() { return m_gunActive ? 6 : 5; }

// m_gunActive changes at once, before the fold has played, so the senses and the use type follow
// immediately. Emptying the thread first makes a switch in the middle of a fold replace that fold
// instead of waiting behind it.
void SentryGun::SwitchGun(bool on) {
    m_gunActive = on;
    m_stateThread.ClearStates();
    m_stateThread.QueueState(on ? SentryState::kActivate : SentryState::kDeactivate);
}

void SentryGun::ActionActivateGun(const ActionArgs&) {
    // A gun already switched on is left alone, so repeating the action does not replay the fold.
    if (!m_gunActive && !IsDead()) SwitchGun(true);
}
void SentryGun::ActionDeactivateGun(const ActionArgs&) {
    if (m_gunActive && !IsDead()) SwitchGun(false);
}
void SentryGun::ActionToggleGun(const ActionArgs&) {
    if (!IsDead()) SwitchGun(!m_gunActive);
}

// --- Physics.

bool SentryGun::CreatePhysics() {
    // Set before the body is built, so that BaseEntity::CreatePhysics sees it.
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    if (!BaseEntity::CreatePhysics()) return false;
    emplacement::AfterBodyCreated(*this);
    return true;
}
// This and the next two go straight to BaseEntity, past BaseMonster's handling, to suit the static
// body.
void SentryGun::DestroyPhysics() { BaseEntity::DestroyPhysics(); }
void SentryGun::UpdateFromPhysics() { BaseEntity::UpdateFromPhysics(); }
void SentryGun::TeleportPhysics() { BaseEntity::TeleportPhysics(); }
void SentryGun::SavePhysicsState(SaveGame& save) { emplacement::SaveState(*this, save); }
void SentryGun::LoadPhysicsState(SaveGame& save) { emplacement::LoadState(*this, save); }
void SentryGun::OnActiveChanged(bool active) { emplacement::SetCollision(*this, active); }

void SentryGun::OnInactiveChanged(bool inactive) {
    // The effects are separate entities, so each is hidden or shown along with the gun.
    if (BaseEntity* fx = Resolve(m_shootEffect)) fx->SetDrawingDisabled(inactive);
    if (BaseEntity* fx = Resolve(m_activityEffect)) fx->SetDrawingDisabled(inactive);
}

// --- Death.

void SentryGun::OnKilled(const DamageInfo& info) {
    BaseEntity::PlayDefSound("death_sound", this, 0, 0);
    Gib(info);
    m_flash.Enable(false);
    m_stateThread.ClearStates();
    // The check avoids a second removal if the gun is already removed by this point.
    if (!IsRemoved()) Remove();
}

void SentryGun::OnDied(BaseEntity* killer) {
    BaseMonster::OnDied(killer);
    m_flash.Enable(false);
}

bool SentryGun::SetState(int stateId, bool force) {
    (void)stateId;
    (void)force;
    // Every request is refused, so states come only from the gun's own code through the thread.
    return false;
}

void SentryGun::UpdateSenses() {
    // A gun that is switched off does not run its senses.
    if (m_gunActive) BaseMonster::UpdateSenses();
}

// --- The guard's steps.

void SentryGun::TrackTarget() {
    // Turns the enemy's position into wanted angles and notes whether it is inside the cone. With
    // no seen enemy in range the wanted angles stay as they were, so the gun keeps pointing where
    // it last aimed.
    BaseEntity* enemy = GetEnemy();
    if (!enemy || !(m_flagsC & MonsterFlagC::kEnemySeen)) {
        m_targetVisible = false;
        return;
    }
    const Vec3 v = enemy->GetCenter() - GetPos();
    const float length = v.Length();
    // Written as a negated test so that a NaN length fails too; a zero length would give no
    // direction.
    if (!(length <= m_distToAttack) || length <= 0.0f) {
        m_targetVisible = false;
        return;
    }
    Vec3 local = Matrix44::InvertRigid(GetWorldTransform()).TransformVector(v);
    local = local * (1.0f / local.Length());
    // In the gun's own space forward is -z. A direction of (0, 0, -1) gives yaw 0, and (1, 0, 0)
    // gives 90, which is cut to 45 below and counts as outside.
    float yaw = std::atan2(local.x, -local.z) * kDegrees;
    // Rounding can push y slightly past 1, where asin gives NaN, hence the clamp.
    float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, local.y))) * kDegrees;
    bool inside = true;
    if (yaw < -kSentryYawLimit || yaw > kSentryYawLimit) {
        // An enemy outside the cone still draws the gun to the nearest edge, but is not counted as
        // a target: a pitch of 40 becomes 25 and inside turns false.
        yaw = std::fmax(-kSentryYawLimit, std::fmin(kSentryYawLimit, yaw));
        inside = false;
    }
    if (pitch < kSentryPitchMin || pitch > kSentryPitchMax) {
        pitch = std::fmax(kSentryPitchMin, std::fmin(kSentryPitchMax, pitch));
        inside = false;
    }
    m_idealYaw = yaw;
    m_idealPitch = pitch;
    if (inside) m_lastTimeSeenEnemy = GameClock::gameTime;
    // The firing delay starts afresh each time the enemy enters the cone. This needs the old
    // m_targetVisible, so that is updated only afterwards.
    if (inside && !m_targetVisible) m_timeoutBeforeShoot = m_timeoutFoundEnemy;
    m_targetVisible = inside;
}

bool SentryGun::TurnStep() {
    // At 50 degrees a second and a frame of 0.02 seconds the step is 1 degree, so a turn from the
    // centre to the 45 degree limit takes about 0.9 seconds.
    const float step = m_turningSpeed * GameClock::delta;
    bool moved = false;
    // Within a step the gun settles on the angle (left a step short, its
    // shells would miss by up to a step at a low frame rate); that counts
    // as not moved.
    auto turn = [&](float& current, float ideal) {
        // A plain difference without wrapping is enough, because the wanted angles stay inside the
        // cone and the gun never has to turn through its back.
        const float delta = ideal - current;
        if (std::fabs(delta) > step) {
            current += delta > 0.0f ? step : -step;
            moved = true;
        } else {
            current = ideal;
        }
    };
    turn(m_curYaw, m_idealYaw);
    turn(m_curPitch, m_idealPitch);
    m_poseParameters[kPoseAimYaw] = m_curYaw;
    m_poseParameters[kPoseAimPitch] = m_curPitch;
    if (m_gunBone >= 0) {
        // The bone's third row points backwards, so it is negated to get the way the gun faces.
        const Vec3 forward = GetBoneTransform(m_gunBone).GetRow(2) * -1.0f;
        const float l = forward.Length();
        // A bone axis without a usable length leaves the last good direction in place.
        if (l > 0.0f && std::isfinite(l)) m_curDir = forward * (1.0f / l);
    } else {
        m_curDir = GetDirection();
    }
    return !moved;
}

// Called on every firing pass: the fire animation is kept up each time, but a shell leaves only
// when the pause is over.
void SentryGun::Shoot() {
    KeepPlaying(*this, SentryActivity::kFire, false);
    const float now = GameClock::gameTime;
    if (now < m_nextTimeToShoot) return;
    // Counted from now and not from the time the shot was due, so a slow frame builds up no
    // backlog and one pass fires at most one shell. At a rate of 120 the pause is 0.5 seconds.
    m_nextTimeToShoot = now + 60.0f / m_fireRate;
    VolleyParams volley;
    volley.inflictor = this;
    volley.attacker = this;
    volley.origin = m_gunBone >= 0 ? GetBoneTransform(m_gunBone).GetTranslation() : GetCenter();
    // The shell goes where the gun points, not at the enemy, so a gun still turning shoots wide.
    volley.direction = m_curDir;
    volley.range = m_fireRange;
    volley.spread = m_shotDispersion;
    volley.speed = m_shellSpeed;
    volley.mass = m_shellMass;
    volley.damage = m_shellDamage;
    volley.tracerStart = volley.origin;
    volley.count = 1;
    volley.impactName = kBulletImpactEffect;
    FireBullets(m_shotRecord, volley);
}

// Follows the burst by its loop sound. While m_shooting holds, the loop is started again whenever
// it has ended; once m_shooting drops, the loop is left to run out, and then the tail plays once.
void SentryGun::UpdateBurstSounds() {
    if (m_shooting) {
        if (!IsSoundPlaying(kSentryLoopChannel)) PlayKeySound(this, "shoot_loop_sound", kSentryLoopChannel);
        m_playTailSound = true;
    }
    const bool loop = IsSoundPlaying(kSentryLoopChannel);
    if (m_playTailSound && !loop) {
        PlayKeySound(this, "shoot_tail_sound", kSentryTailChannel);
        m_playTailSound = false;
    }
    EffectEntity* fx = ResolveEffect(m_shootEffect);
    // The effect and the flash go by the loop sound and not by m_shooting, so they last exactly as
    // long as the burst is heard.
    if (loop) {
        if (fx && !fx->IsPlaying()) fx->StartPlaying(false);
        const Vec3 at = m_gunBone >= 0 ? GetBoneTransform(m_gunBone).GetTranslation() : GetCenter();
        m_flash.Update(at + Vec3{0.0f, 0.1f, 0.0f});
    } else {
        if (fx && fx->IsPlaying()) fx->StopPlaying();
        m_flash.Enable(false);
    }
}

void SentryGun::Ping() {
    const float now = GameClock::gameTime;
    if (now < m_nextPingTime) return;
    // A draw of 0 gives a pause of 1 second and one of 32767 gives 1.2, so guns standing together
    // drift out of step.
    m_nextPingTime = now + 1.0f + static_cast<float>(plat::Random()) * 0.2f / 32767.0f;
    PlayKeySound(this, "ping_sound", 0);
}

// Mode 0 is no effect, 1 the ping effect and 2 the alarm. The guard calls this on every pass, and
// the early return keeps a running effect from being started over.
void SentryGun::SetActivityEffect(int mode) {
    if (mode == m_curActivityEffect) return;
    m_curActivityEffect = mode;
    EffectEntity* fx = ResolveEffect(m_activityEffect);
    if (!fx) return;
    if (mode == 0) {
        fx->StopPlaying();
        return;
    }
    const char* name = DefText(this, mode == 1 ? "ping_effect" : "shoot_alarm_effect");
    if (!name) return;
    fx->SetEffectByName(name);
    fx->StartPlaying(false);
}

// --- States.

int SentryGun::StateInactive(int& stage) {
    (void)stage;
    // Waits without end; only SwitchGun, by emptying the thread, brings the gun out of here.
    return StageResult::kWait;
}

int SentryGun::StateGuard(int& stage) {
    switch (stage) {
        case 0: SetActivityEffect(1); return StageResult::kContinueAt + 1;
        case 1: {
            TrackTarget();
            // The result is ignored here: the gun may fire before it has settled on the target.
            TurnStep();
            const float now = GameClock::gameTime;
            // The alarm outlasts the sighting: with the default of 1 second the gun goes on firing
            // that long after the enemy leaves the cone. The initial m_lastTimeSeenEnemy of -10
            // keeps a new gun from starting in alarm at time 0.
            if (now - m_lastTimeSeenEnemy < m_timeoutLostEnemy) {
                SetActivityEffect(2);
                // The delay set by TrackTarget runs down by the frame time, and the first shot
                // comes on the pass after it reaches zero.
                if (m_timeoutBeforeShoot > 0.0f) {
                    m_timeoutBeforeShoot -= GameClock::delta;
                } else {
                    m_shooting = true;
                    Shoot();
                }
                // Pushed ahead on each alarm pass, so the first ping comes no sooner than 1.5
                // seconds after the last one.
                m_nextPingTime = now + 1.5f;
            } else {
                m_shooting = false;
                SetActivityEffect(1);
                Ping();
                KeepPlaying(*this, kActivityIdle, true);
            }
            // Runs after both branches, since the end of the loop and its tail fall in passes
            // where the gun no longer shoots.
            UpdateBurstSounds();
            return StageResult::kWait;
        }
        default: return StageResult::kDone;
    }
}

int SentryGun::StateActivate(int& stage) {
    m_shooting = false;
    switch (stage) {
        case 0:
            PlayKeySound(this, "activate_sound", 0);
            PlayActivity(SentryActivity::kOpen, false, true, false);
            // Not usable while it unfolds; stage 1 gives this back once the activity is done.
            SetFlag(EntityFlags::kUsable, false);
            return StageResult::kContinueAt + 1;
        case 1:
            if (IsActivityDone()) {
                SetFlag(EntityFlags::kUsable, true);
                m_stateThread.ClearStates();
                m_stateThread.QueueState(SentryState::kGuard);
                return StageResult::kStop;
            }
            return StageResult::kWait;
        default: return StageResult::kDone;
    }
}

int SentryGun::StateDeactivate(int& stage) {
    switch (stage) {
        case 0:
            m_shooting = false;
            // Wanted angles of zero bring the gun back to straight ahead before it folds.
            m_idealYaw = 0.0f;
            m_idealPitch = 0.0f;
            m_flash.Enable(false);
            PlayActivity(kActivityIdle, false, true, false);
            SetFlag(EntityFlags::kUsable, false);
            return StageResult::kContinueAt + 1;
        case 1: {
            UpdateBurstSounds();
            const bool onTarget = TurnStep();
            // Folding waits for both the turn and the burst loop. A gun at yaw 45 with a speed of
            // 50 needs about 0.9 seconds to centre.
            if (!onTarget || IsSoundPlaying(kSentryLoopChannel)) return StageResult::kWait;
            if (m_curActivityEffect != 0) SetActivityEffect(0);
            PlayActivity(SentryActivity::kClose, false, true, false);
            PlayKeySound(this, "deactivate_sound", 0);
            m_stateThread.ClearStates();
            // The closing activity plays on while the gun is already inactive, since that state
            // touches no animation.
            m_stateThread.QueueState(SentryState::kInactive);
            SetFlag(EntityFlags::kUsable, true);
            return StageResult::kStop;
        }
        default: return StageResult::kDone;
    }
}

// --- The static emplacement's physics.

namespace emplacement {

float ReadTurningSpeed(BaseMonster& m, const ScriptDict& def) {
    if (!def.IsValid()) return kDefaultTurningSpeed;
    float speed = kDefaultTurningSpeed;
    // A missing key quietly gives the default; only a value that is present but unusable is
    // reported.
    if (!def.GetFloat("turning_speed", speed)) return kDefaultTurningSpeed;
    if (std::isfinite(speed) && speed > 0.0f) return speed;
    const char* name = m.GetEntityDefName();
    VK2_ERROR("'%s': \"turning_speed\" must be a positive number; %g is used", name ? name : "",
              static_cast<double>(kDefaultTurningSpeed));
    return kDefaultTurningSpeed;
}

void AfterBodyCreated(BaseMonster& m) {
    // Any one of the three marks is enough. The gun's CreatePhysics ends here, so a deactivated
    // gun whose body is rebuilt by LoadState is hidden and switched off again.
    if (!m.m_startInactive && !m.HasFlag(EntityFlags::kNoTarget) && !m.IsDeactivated()) return;
    m.SetDrawingDisabled(true);
    m.OnInactiveChanged(true);
    m.PlayActivity(kActivityNone, false);
    m.OnActiveChanged(false);
    m.SetHitBoxesEnabled(false);
    m.SetFlag(EntityFlags::kNoTarget, true);
    m.m_flagsA |= MonsterFlagA::kDeactivated;
}

void SetCollision(BaseMonster& m, bool active) {
    // Recorded in the monster even when there is no body to switch.
    m.m_collisionEnabled = active;
    if (PhysicsObject* body = m.GetPhysicsObject()) {
        body->EnableCollision(active);
        body->SetCollisionGroup(active ? 0 : 2);
    }
}

// Only the presence of a body is saved here, nothing of its position or motion.
void SaveState(BaseMonster& m, SaveGame& save) { save.WriteByte(m.GetPhysicsObject() ? 1 : 0); }

void LoadState(BaseMonster& m, SaveGame& save) {
    uint8_t had = 0;
    if (!save.ReadByte(had)) return;
    if (had != 0 && !m.GetPhysicsObject()) {
        // A monster flagged as having no physics gets no body, even if the save says it had one.
        if (!m.HasFlag(EntityFlags::kNoPhysics)) m.CreatePhysics();
    } else if (had == 0 && m.GetPhysicsObject()) {
        m.DestroyPhysics();
    }
}

}  // namespace emplacement

}  // namespace vk2::ai
