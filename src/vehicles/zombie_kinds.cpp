// The armed zombie (a flame in bursts) and the explosive zombie (a
// detonator and an explosion).
#include <cmath>
#include <cstddef>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_view_world.h"
#include "entity/game_materials.h"
#include "level/blast_wave.h"
#include "render/commands/debug_draw.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "vehicles/zombie.h"

namespace vk2::ai {

// Both records may still be null when a zombie is built, so the constructors test them before use.
ClassInfo* ArmedZombie::s_record = nullptr;
ClassInfo* ExplosiveZombie::s_record = nullptr;

namespace {

// The scale applies to one unit of the raw GameRand draw: a draw of 10000 with scale 1.2207405e-5
// and base 0.8 gives about 0.922, and a draw of 0 gives the base itself.
float RandRange(float scale, float base) { return static_cast<float>(GameRand()) * scale + base; }
// Drops the height and returns the length of what is left: (3, 5, 4) becomes (3, 0, 4) with length
// 5.
float Horizontal(const Vec3& v, Vec3& out) {
    out = Vec3(v.x, 0.0f, v.z);
    return out.Length();
}
ClassDescEntry ThinkEntry(const char* name, EntityMethod method) {
    ClassDescEntry e;
    e.memberName = name;
    e.op2 = method;
    e.flags = DescFlags::kThinkFunction;
    return e;
}

}  // namespace

// --- ArmedZombie.

const ClassDesc& ArmedZombie::StaticClassDesc() {
    using Z = ArmedZombie;
    static const ClassDescEntry entries[] = {
        DescState("STATE_IDLE", ZombieState::kIdle, &Z::StateIdleArmed),
        DescState("STATE_RANGE_ATTACK", ZombieState::kRangeAttack, &Z::StateRangeAttack),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "ArmedZombie",
                                &BaseZombie::StaticClassDesc()};
    return desc;
}

// Runs after the BaseZombie constructor, so the class info set here is the one that stays.
ArmedZombie::ArmedZombie() {
    if (s_record) SetClassInfo(s_record);
}

// The flame is optional: without it fireEffect stays kNoEntity and the zombie still runs its
// attack states, with only the firing flag changing.
void ArmedZombie::Spawn(const ScriptDict& def) {
    BaseZombie::Spawn(def);
    if (GetEntityViewWorld().IsEditor()) return;
    const char* effect = def.IsValid() ? def.GetStringDefault("fire_effect", nullptr) : nullptr;
    if (!effect || !*effect) {
        VK2_ERROR("'%s' not seted fire_effect", GetEntityDefName() ? GetEntityDefName() : "");
        return;
    }
    EffectEntity* fx = BaseEntity::CreateEffectEntity();
    if (!fx) return;
    fx->SetEffectByName(effect);
    fx->SetFlag(EntityFlags::kSpawnedByParent, true);
    // Stopped at creation to agree with firing, which starts false; SetFiring lights it later.
    fx->StopPlaying();
    BaseEntity::BindToBone(FindBone("Fire_01"), fx, this);
    fireEffect = fx->GetHandle();
}

// The flag changes even when the effect entity no longer exists, so the burst timing never depends
// on the flame.
void ArmedZombie::SetFiring(bool on) {
    firing = on;
    if (auto* fx = static_cast<EffectEntity*>(GetEntityByHandle(fireEffect))) {
        if (on) fx->StartPlaying(false);
        else fx->StopPlaying();
    }
}

// Leaves the firing flag alone, so that ending the pause resumes the same burst. Between bursts it
// does nothing, or ending a pause would light a flame that should be off.
void ArmedZombie::PauseFire(bool on) {
    if (!firing) return;
    auto* fx = static_cast<EffectEntity*>(GetEntityByHandle(fireEffect));
    if (!fx) return;
    if (on) fx->PausePlaying();
    else fx->StartPlaying(false);
}

void ArmedZombie::UpdateFire() {
    fireTimer -= GameClock::delta;
    if (fireTimer < 0.0f) {
        // One interval serves for both the burst and the gap after it: at least 3 seconds, and
        // about 3.61 for a draw of 10000.
        fireTimer = 3.0f + static_cast<float>(GameRand()) * 6.103702e-5f;
        SetFiring(!firing);
    }
    auto* fx = static_cast<EffectEntity*>(GetEntityByHandle(fireEffect));
    if (firing && fx && cvars::ai_zombieDebug.GetInt() != 0) {
        Vec3 lo, hi;
        fx->GetLocalBounds(lo, hi);
        rend::DebugDrawBox(rend::DebugBox{lo * 0.8f, hi * 0.8f}, fx->GetWorldTransform(), 0xFFFF8000u);
    }
}

// An artifact outranks a target; with neither, the base idle runs on the same stage counter.
int ArmedZombie::StateIdleArmed(int& stage) {
    if (GetEntityByHandle(artifact))
        return m_stateThread.SwitchState(ZombieState::kMoveToArtifact), StageResult::kStop;
    if (GetEntityByHandle(target)) return m_stateThread.SwitchState(ZombieState::kRangeAttack), StageResult::kStop;
    return BaseZombie::StateIdle(stage);
}

// Stage 0 resets the flame and picks the next step, stage 1 waits for a turn to finish, and stage
// 2 attacks while tracking the target. The target and yaw are read afresh on every call, and an
// artifact ends the attack just as a lost target does.
int ArmedZombie::StateRangeAttack(int& stage) {
    BaseEntity* t = GetEntityByHandle(target);
    if (!t || GetEntityByHandle(artifact)) {
        SetFiring(false);
        return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
    }
    const Vec3 aim = t->GetBoundsCenter();
    const float yaw = YawErrorTo(aim);
    const int attack = rend::GetActivityId("ATTACK");
    switch (stage) {
        case 0:
            // With the timer at zero and the flame off, the first UpdateFire that sees time pass
            // starts a burst at once.
            fireTimer = 0.0f;
            SetFiring(false);
            if (std::fabs(yaw) > 20.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            UpdateActivity(attack, true);
            RandomizeAnimSpeed();
            return StageResult::kContinueAt + 2;
        case 1:
            UpdateFire();
            // The turn ends below 10 degrees but starts again only above 30, so the zombie doesn't
            // flicker between turning and attacking. At 25 degrees it keeps turning here, yet
            // keeps attacking in stage 2.
            if (std::fabs(yaw) < 10.0f) {
                UpdateActivity(attack, true);
                RandomizeAnimSpeed();
                return StageResult::kContinueAt + 2;
            }
            return StageResult::kWait;
        case 2: {
            UpdateFire();
            if (std::fabs(yaw) > 30.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            Vec3 d;
            Horizontal(aim - GetPos(), d);
            // Uses the flattened direction, so a target higher or lower doesn't tilt the zombie.
            RotateToDirection(d, 30.0f);
            return StageResult::kWait;
        }
        default:
            return StageResult::kDone;
    }
}

// --- ExplosiveZombie.

const ClassDesc& ExplosiveZombie::StaticClassDesc() {
    using Z = ExplosiveZombie;
    static const ClassDescEntry entries[] = {
        DescState("STATE_IDLE", ZombieState::kIdle, &Z::StateIdleExplosive),
        DescState("STATE_ACTIVATE", ZombieState::kActivate, &Z::StateActivateDetonator),
        ThinkEntry("DetonatorThink", static_cast<EntityMethod>(&Z::DetonatorThink)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])),
                                "ExplosiveZombie", &BaseZombie::StaticClassDesc()};
    return desc;
}

ExplosiveZombie::ExplosiveZombie() {
    if (s_record) SetClassInfo(s_record);
    SetThink(&ExplosiveZombie::DetonatorThink);
}

// Unlike the armed zombie's idle, this one never falls back to BaseZombie::StateIdle.
int ExplosiveZombie::StateIdleExplosive(int&) { return StageResult::kFailed; }

int ExplosiveZombie::StateActivateDetonator(int& stage) {
    switch (stage) {
        case 0:
            PlayActivity(rend::GetActivityId("SPEC_ATTACK"), false, true, false);
            m_speedFactor = RandRange(1.2207405e-5f, 0.8f);
            return StageResult::kContinueAt + 1;
        case 1:
            // Arms once the animation is done, has cycled, or isn't playing at all; the last case
            // keeps the zombie from waiting on an animation that never started.
            if (GetCurrentActivity() != kActivityNone && !IsActivityDone() && !m_cycled) return StageResult::kWait;
            ActivateDetonator();
            return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
        default:
            return StageResult::kDone;
    }
}

// Sets an absolute deadline: at game time 10 with the default delay it is 13. A second call while
// armed moves the deadline later. An effect left from an earlier arming is restarted instead of
// created again.
void ExplosiveZombie::ActivateDetonator() {
    armed = true;
    const ScriptDict* def = DefTable();
    detonationTime = GameClock::gameTime + (def ? def->GetFloatDefault("detonation_time", 3.0f) : 3.0f);
    if (auto* fx = static_cast<EffectEntity*>(GetEntityByHandle(detonationEffect))) {
        fx->RestartPlaying(false);
        return;
    }
    EffectEntity* fx = BaseEntity::CreateDefEffect(this, "detonation_effect", false);
    detonationEffect = fx ? fx->GetHandle() : kNoEntity;
    if (!fx) return;
    const char* bone = def ? def->GetStringDefault("detonation_effect_bone", "Head") : "Head";
    const int index = GetModel() ? FindBone(bone) : -1;
    // A missing model or unknown bone falls back to bone 0.
    BaseEntity::BindToBone(index < 0 ? 0 : index, fx, this);
}

void ExplosiveZombie::Explode() {
    if (auto* fx = static_cast<EffectEntity*>(GetEntityByHandle(detonationEffect))) fx->Instance().StopEmitting();
    // Must be cleared before the blast: if the blast leads back to Killed, an armed zombie would
    // explode again instead of dying.
    armed = false;
    const ScriptDict* def = DefTable();
    const char* explosion = def ? def->GetStringDefault("explosion", nullptr) : nullptr;
    if (explosion && *explosion)
        if (PhysExplosion* blast = SpawnPhysExplosion(explosion, GetBoundsCenter())) blast->Explode(this);
}

void ExplosiveZombie::DetonatorThink() {
    // Alive it also walks its states (STATE_ACTIVATE among them).
    LifeThink();
    // LifeThink runs first and may have removed the zombie or changed its state, hence the checks
    // after it.
    if (IsRemoved() || !armed || GameClock::gameTime < detonationTime) return;
    Explode();
    // The blast itself may already have killed the zombie; a second Killed would repeat the death.
    if (HasFlag(EntityFlags::kDead)) return;
    DamageInfo info;
    // The damage equals the remaining health, with the zombie passed as its own source.
    info.Init(this, this, GetHealth(), DamageType::kExplosion);
    Killed(info);
}

// Killing an armed zombie sets off the blast early. The incoming damage record is then dropped for
// an explosion record, so the death style follows the blast. The nested call takes the first
// branch, because Explode has cleared armed.
void ExplosiveZombie::Killed(const DamageInfo& info) {
    if (!armed) {
        BaseZombie::Killed(info);
        return;
    }
    Explode();
    if (HasFlag(EntityFlags::kDead)) return;
    DamageInfo self;
    self.Init(this, this, GetHealth(), DamageType::kExplosion);
    Killed(self);
}

void ExplosiveZombie::Respawn() {
    BaseZombie::Respawn();
    // Cancels any countdown; the old detonationTime can stay, since it is read only while armed.
    armed = false;
    // Set after the base call, so DetonatorThink is the think function that remains; without it a
    // later arming would never reach its deadline check.
    SetThink(&ExplosiveZombie::DetonatorThink);
}

}  // namespace vk2::ai
