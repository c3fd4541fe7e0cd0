/*
 * Runs a fixed gun that tracks its enemy and fires bolts through its animation. UpdateAttackFlags
 * turns the enemy's position into a wanted aim and the kInAttackReach flag; SelectActivity moves
 * the pose toward that aim, and StateGuard reads the flag through HasClearShot to step between
 * watching, a delay, firing and a cool-down. The guard launches nothing itself: it loops the
 * firing activity, whose frame commands reach HandleFrameCommand and from there FireProjectile.
 * Physics and saving of the body go through the emplacement helpers, and death either gibs the gun
 * or fades it out.
 */
#include "ai/monsters/disrupter.h"

#include <cmath>
#include <cstddef>

#include "actors/weapons/hitscan.h"
#include "ai/disrupter_projectile.h"
#include "ai/monster_math.h"
#include "ai/monsters/sentry_gun.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_list.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai {

using namespace monster_math;

ClassInfo* Disrupter::s_record = nullptr;

namespace {

constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr float kDegToRad = 0.017453292f;
constexpr int kPoseAimYaw = 4;
constexpr int kPoseAimPitch = 5;
constexpr int kActFire = 15;
constexpr const char* kProjectileDef = "DisrupterProjectile";
constexpr const char* kFireBone = "Fire_01";

// Plays the activity looped unless it already plays.
void Keep(BaseMonster& m, int activity) {
    // The guard calls this while it waits; without the test the loop would start over at each
    // call.
    if (m.GetCurrentActivity() != activity) m.PlayActivity(activity, true, true, false);
}

}  // namespace

#define P(member, type) DescProperty(#member, offsetof(Disrupter, member), type, kSaveOnly, nullptr)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Disrupter::StaticClassDesc() {
    // Both tables are static because the descriptor points at the entries and is handed out by
    // reference; they are built once, on the first call.
    static const ClassDescEntry entries[] = {
        [] {
            // The guard is registered under the id and key of the idle state.
            ClassDescEntry e = DescState("StateGuard", MonsterState::kIdle, &Disrupter::StateGuard);
            e.key = "STATE_IDLE";
            return e;
        }(),
        P(m_idealYaw, PROP_FLOAT),
        P(m_idealPitch, PROP_FLOAT),
        P(m_turningSpeed, PROP_FLOAT),
        P(m_shotDispersion, PROP_FLOAT),
        P(m_timeoutFoundEnemy, PROP_FLOAT),
        P(m_timeoutLostEnemy, PROP_FLOAT),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Disrupter",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

Disrupter::Disrupter() {
    if (s_record) SetClassInfo(s_record);
}

Disrupter* Disrupter::Cast(BaseEntity* entity) {
    // Gives null for a null entity, for another class, and as long as the class record is not set.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Disrupter*>(entity) : nullptr;
}

void Disrupter::Spawn(const ScriptDict& def) {
    BaseMonster::Spawn(def);
    const bool valid = def.IsValid();
    auto number = [&](const char* key, float fallback) { return valid ? def.GetFloatDefault(key, fallback) : fallback; };
    m_turningSpeed = emplacement::ReadTurningSpeed(*this, def);
    m_timeoutFoundEnemy = number("found_enemy_timeout", 1.0f);
    m_timeoutLostEnemy = number("lost_enemy_timeout", 1.0f);
    // The definition holds degrees and the member radians: 2 becomes about 0.035.
    m_shotDispersion = number("shot_dispersion", 0.0f) * kDegToRad;
}

bool Disrupter::Precache() {
    const bool ok = BaseMonster::Precache();
    PrecacheDef(kProjectileDef);
    return ok;
}

void Disrupter::LoadRuntime(SaveGame& save) {
    BaseMonster::LoadRuntime(save);
    // Written as a negated test so that not-a-number fails it too. A speed of zero would give
    // SelectActivity a step of zero and the yaw would never move.
    if (!(std::isfinite(m_turningSpeed) && m_turningSpeed > 0.0f)) m_turningSpeed = 50.0f;
    if (!std::isfinite(m_idealYaw)) m_idealYaw = 0.0f;
    if (!std::isfinite(m_idealPitch)) m_idealPitch = 0.0f;
    // The finite tests have to come first: fmin(65, NaN) gives 65, so a broken yaw would end at
    // the limit and not at 0.
    m_idealYaw = std::fmax(-kDisrupterYawClamp, std::fmin(kDisrupterYawClamp, m_idealYaw));
    m_idealPitch = std::fmax(-kDisrupterPitchLimit, std::fmin(kDisrupterPitchLimit, m_idealPitch));
    if (!std::isfinite(m_shotDispersion)) m_shotDispersion = 0.0f;
}

// --- Physics: the sentry gun's static body.

bool Disrupter::CreatePhysics() {
    // The static flag is set before the base class creates the body, and the shared emplacement
    // step runs only if that succeeded.
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    if (!BaseEntity::CreatePhysics()) return false;
    emplacement::AfterBodyCreated(*this);
    return true;
}
// These three name BaseEntity directly, so whatever BaseMonster does in its own versions is
// skipped.
void Disrupter::DestroyPhysics() { BaseEntity::DestroyPhysics(); }
void Disrupter::UpdateFromPhysics() { BaseEntity::UpdateFromPhysics(); }
void Disrupter::TeleportPhysics() { BaseEntity::TeleportPhysics(); }
void Disrupter::SavePhysicsState(SaveGame& save) { emplacement::SaveState(*this, save); }
void Disrupter::LoadPhysicsState(SaveGame& save) { emplacement::LoadState(*this, save); }
void Disrupter::OnActiveChanged(bool active) { emplacement::SetCollision(*this, active); }

// The animation does not move it: the hit boxes follow their bones.
void Disrupter::MoveByVelocity(const Vec3& velocity, float dt) {
    (void)velocity;
    (void)dt;
    TeleportHitBoxes();
}

void Disrupter::SelectActivity() {
    // Turns the yaw by at most speed times frame time: 50 degrees a second over 0.02 seconds is 1
    // degree. A smaller remainder is taken whole, otherwise the yaw would swing to and fro about
    // its goal. No wrap at 180 is needed, because the wanted yaw is held within 65 either way.
    const float step = m_turningSpeed * GameClock::delta;
    float& yaw = m_poseParameters[kPoseAimYaw];
    const float delta = m_idealYaw - yaw;
    if (std::fabs(delta) <= step) {
        yaw = m_idealYaw;
    } else {
        yaw += delta > 0.0f ? step : -step;
    }
    // The pitch follows at once; only the yaw is limited in speed.
    m_poseParameters[kPoseAimPitch] = m_idealPitch;
}

// Refuses every request, forced or not, so callers of this method cannot move the gun out of its
// guard.
bool Disrupter::SetState(int stateId, bool force) {
    (void)stateId;
    (void)force;
    return false;
}

void Disrupter::UpdateAttackFlags() {
    // The flags are cleared before the early returns, so a lost enemy also loses the clear shot.
    // The wanted aim is left as it was, and the gun keeps pointing there.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack));
    BaseEntity* enemy = GetEnemy();
    if (!enemy || !(m_flagsC & MonsterFlagC::kEnemySeen)) return;
    const Vec3 v = enemy->GetCenter() - GetPos();
    const float length = v.Length();
    // The negated form also turns away a length that is not a number, and the lower bound keeps
    // the division below from meeting zero.
    if (!(length >= kDisrupterMinDistance && length <= m_distToAttack)) return;
    Vec3 local = Matrix44::InvertRigid(GetWorldTransform()).TransformVector(v);
    local = local * (1.0f / local.Length());
    // Ahead is -z in the gun's own space: a direction of (0.707, 0, -0.707) gives a yaw of 45.
    const float yaw = std::atan2(local.x, -local.z) * kDegrees;
    // Rounding can leave the unit vector's y just over 1, for which asin would give not-a-number.
    const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, local.y))) * kDegrees;
    bool clear = true;
    m_idealYaw = yaw;
    m_idealPitch = pitch;
    // The aim limit is wider than the shot limit. At a yaw of 60 the gun follows without a clear
    // shot, at 80 it stops at 65, and at 50 it may fire.
    if (yaw < -kDisrupterShotYaw || yaw > kDisrupterShotYaw) clear = false;
    if (yaw > kDisrupterYawClamp) m_idealYaw = kDisrupterYawClamp;
    if (yaw < -kDisrupterYawClamp) m_idealYaw = -kDisrupterYawClamp;
    if (pitch < -kDisrupterPitchLimit || pitch > kDisrupterPitchLimit) {
        clear = false;
        m_idealPitch = std::fmax(-kDisrupterPitchLimit, std::fmin(kDisrupterPitchLimit, pitch));
    }
    // The flag tells where the enemy is, not where the barrel points; FireProjectile allows for a
    // barrel that is still turning.
    if (clear) m_flagsC |= MonsterFlagC::kInAttackReach;
}

// --- Firing.

void Disrupter::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    // The firing command is used up here and does not reach the base class.
    if (static_cast<int>(command.command) == kDisrupterFireCommand) {
        FireProjectile();
        return;
    }
    BaseMonster::HandleFrameCommand(command, offset);
}

void Disrupter::FireProjectile() {
    // Without the bone the bolt would leave from the world origin.
    const int bone = FindBone(kFireBone);
    if (bone < 0) {
        if (!m_reportedNoFireBone) {
            const char* def = GetEntityDefName();
            VK2_ERROR("'%s': no bone '%s': the disrupter fires nothing", def ? def : "", kFireBone);
            m_reportedNoFireBone = true;
        }
        return;
    }
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName(kProjectileDef, nullptr) : nullptr;
    if (!spawned) return;
    DisrupterProjectile* bolt = DisrupterProjectile::Cast(spawned);
    if (!bolt) {
        // An entity of another class is removed again, so that it does not stay behind in the
        // world.
        spawned->Remove();
        return;
    }
    const Matrix44 at = GetBoneTransform(bone);
    const Vec3 start = at.GetTranslation();
    // The bone shoots along its negative z axis, which is row 2 of the matrix turned round.
    Vec3 direction = (at.GetRow(2) * -1.0f).GetNormalized();
    if (BaseEntity* enemy = GetEnemy()) {
        const Vec3 target = enemy->GetCenter();
        Vec3 flat = target - start;
        flat.y = 0.0f;
        Vec3 forward = direction;
        forward.y = 0.0f;
        const float fl = flat.Length(), dl = forward.Length();
        // The barrel and the enemy are compared on the ground plane, and 0.95 is the cosine of
        // about 18 degrees. Within that the bolt is aimed exactly at the enemy's centre, height
        // included; outside it flies where the barrel points. The length tests guard the
        // divisions.
        if (fl > 0.0f && dl > 0.0f && (flat * (1.0f / fl)).Dot(forward * (1.0f / dl)) > 0.95f) {
            const Vec3 aimed = (target - start).GetNormalized();
            if (std::isfinite(aimed.x) && aimed.LengthSq() > 0.0f) direction = aimed;
        }
    }
    // The spread is applied last, so the corrected aim is scattered as well.
    direction = RandomSpreadDirection(direction, m_shotDispersion);
    bolt->SetOwner(this);
    bolt->ApplyRelationshipGroup(GetRelationshipGroup());
    Matrix44 m;
    m.SetFromDirection(direction);
    m.SetTranslation(start);
    bolt->SetTransform(m);
}

// --- Death.

void Disrupter::OnKilled(const DamageInfo& info) {
    // With violence at its normal setting the gun bursts. The states are cleared so that the guard
    // does not run on, and the removal is skipped if Gib has already done it.
    if (cvars::lowViolence.GetInt() == 0) {
        Gib(info);
        m_stateThread.ClearStates();
        if (!IsRemoved()) Remove();
        return;
    }
    // The other path leaves the model to fade, so its collision, its hit boxes and its standing as
    // a target are switched off first.
    OnActiveChanged(false);
    SetHitBoxesEnabled(false);
    SetFlag(EntityFlags::kNoTarget, true);
    m_flagsA |= MonsterFlagA::kDeactivated;
    GetAutoFadeRemoveList().Add(this, 0.5f, 0.5f);
}

// --- The guard.

int Disrupter::StateGuard(int& stage) {
    const float now = GameClock::gameTime;
    switch (stage) {
        case 0: Keep(*this, kActivityIdle); return StageResult::kContinueAt + 1;
        case 1:
            // Seeing the enemy starts a delay and not the fire; the timer holds the moment at
            // which firing may begin.
            if (HasClearShot()) {
                m_stateTimer = now + m_timeoutFoundEnemy;
                return StageResult::kContinueAt + 2;
            }
            Keep(*this, kActivityIdle);
            return StageResult::kWait;
        case 2:
            // Losing the shot during the delay returns to watching, and the next sighting waits
            // the full delay again.
            if (!HasClearShot()) return StageResult::kContinueAt + 1;
            if (now >= m_stateTimer) {
                Keep(*this, kActFire);
                return StageResult::kContinueAt + 3;
            }
            return StageResult::kWait;
        case 3:
            // Stays here while the shot is clear; the looping animation sends the commands that
            // launch the bolts.
            if (HasClearShot()) return StageResult::kWait;
            m_stateTimer = now + m_timeoutLostEnemy;
            Keep(*this, kActivityIdle);
            return StageResult::kContinueAt + 4;
        case 4:
            // An enemy that comes back during the cool-down goes through the found delay again
            // before the gun resumes firing.
            if (HasClearShot()) {
                m_stateTimer = now + m_timeoutFoundEnemy;
                return StageResult::kContinueAt + 2;
            }
            if (now >= m_stateTimer) return StageResult::kContinueAt + 1;
            return StageResult::kWait;
        default: stage = 1; return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
