// The soldier's aim, the line-of-fire tests, bursts with growing accuracy,
// the clip and reload states, and the weapon dropped at death.
#include <cmath>

#include "actors/base_character.h"
#include "actors/weapons/weapon_base.h"
#include "ai/monster_math.h"
#include "ai/monsters/soldier.h"
#include "ai/monsters/soldier_helpers.h"
#include "entity/entity_defs.h"
#include "entity/entity_list.h"
#include "entity/navigation_hulls.h"
#include "entity/scene_physics_entity.h"
#include "entity/traces.h"
#include "render/model/anim_names.h"
#include "physics/physics_object.h"

namespace vk2::ai {

using namespace soldier;
using monster_math::kDegrees;
using monster_math::Wrap180;

namespace {

// Aims the soldier, decides whether it may shoot, and runs the fire and reload states. UpdateAim
// computes the aim point and hands it to the weapon; UpdateAttackFlags traces toward that same
// point and sets the blocked and can-attack flags that the states test on each run. The states
// hold or release the trigger through StartFiring and StopFiring and go back to the combat choice
// when their conditions fail. An empty clip ends automatic fire, and the reload states refill it
// when their animation is done. After DropWeapon the handle is empty, and the methods here treat
// the soldier as unarmed.
constexpr uint32_t kFireRayGroup = 3;
constexpr uint32_t kFireRayMask = 4275;
constexpr int kTinyHull = 2;
constexpr float kAimedWithin = 0.9848f;  // cos 10 degrees
constexpr float kAimTurnSpeed = 180.0f;  // degrees per second
// These limit the pose of the upper body and are separate from m_maxAimYaw, the sector from the
// definition that decides whether the soldier may shoot.
constexpr float kMaxBodyAimYaw = 45.0f;
constexpr float kMaxBodyAimPitch = 40.0f;
constexpr float kWeaponFadeDelay = 40.0f;
constexpr float kWeaponFadeTime = 2.0f;

BaseCharacter* CharacterOf(BaseEntity* e) {
    return e && BaseCharacter::s_record && e->IsKindOf(*BaseCharacter::s_record) ? static_cast<BaseCharacter*>(e)
                                                                                  : nullptr;
}

// The angle moved toward the target by at most step degrees, then clamped.
float StepAngle(float current, float target, float step, float limit) {
    // Takes the short way round. From 45 toward -170 the raw difference is -215, which wraps to
    // 145, so the angle steps up and the clamp then holds it at a limit of 45. A difference
    // smaller than the step is covered exactly, without overshoot.
    const float d = Wrap180(target - current);
    float next = current + std::fmax(-step, std::fmin(step, d));
    return std::fmax(-limit, std::fmin(limit, next));
}

float DefNumber(const BaseEntity& e, const char* key, float fallback) {
    const EntityDef* def = e.GetDef();
    // A missing definition, an invalid table and a value that is not finite all end in the
    // fallback.
    if (!def || !def->table.IsValid()) return fallback;
    const float v = def->table.GetFloatDefault(key, fallback);
    return std::isfinite(v) ? v : fallback;
}

int ActStandAim() {
    // The name is looked up on the first call and the id kept, as the states ask for it on every
    // run.
    static const int id = Act("STAND_AIM");
    return id;
}
int ActStandAimFire() {
    static const int id = Act("STAND_AIM_FIRE");
    return id;
}
int ActAimLooking() {
    static const int id = Act("AIM_LOOKING");
    return id;
}
int ActReload() {
    static const int id = Act("STAND_RELOAD_AG");
    return id;
}

bool Blocked(const Soldier& s) { return s.m_weaponBlockedByFriend || s.m_weaponBlockedByStatic; }

}  // namespace

// Resolved on every call, so a weapon that has been dropped or removed shows up as null; callers
// have to test the result each time.
WeaponBase* Soldier::GetWeapon() const { return WeaponBase::Cast(Resolve(m_rangedWeapon)); }

// --- Aim.

void Soldier::UpdateAim() {
    const int state = GetCurrentStateId();
    BaseEntity* enemy = GetEnemy();
    // Keeps the last aim while the range attack has lost its enemy; that state leaves for the
    // combat choice on its next run.
    if (state == SoldierState::kRangeAttack && !enemy) return;
    if (state == SoldierState::kReturnToIdle && GetCurrentActivity() == Act("AGGRESSIVE_IDLE")) return;
    WeaponBase* weapon = GetWeapon();
    const Matrix44& own = GetWorldTransform();
    const Vec3 eye = GetEyePosition();
    // Without a weapon the soldier aims from its eyes along its facing.
    Vec3 barrelPos = eye;
    Vec3 forward = -own.GetRow(2);
    float range = m_distToAware;
    if (weapon) {
        const Matrix44 barrel = weapon->GetBarrelTransform();
        barrelPos = barrel.GetTranslation();
        forward = -barrel.GetRow(2);
        range = weapon->m_fireRange;
    }
    const float fl = forward.Length();
    // A forward of zero length is left as it is, which puts the aim point on the barrel itself
    // instead of dividing by zero.
    if (fl > 0.0f) forward = forward * (1.0f / fl);
    Vec3 aimPoint = barrelPos + forward * range;
    float pitch = 0.0f, yaw = 0.0f;
    if (enemy) {
        // Aims at the body's centre, placed where the enemy was last known to be, not where it is
        // now. A last known position of (5, 0, -10) with a centre 0.9 above the origin gives (5,
        // 0.9, -10).
        const Vec3 target = m_enemyLastKnownPos + (enemy->GetCenter() - enemy->GetPos());
        Vec3 dir = target - eye;
        const float l = dir.Length();
        // With the eye exactly on the target there is no direction, so the facing is used.
        dir = l > 0.0f ? dir * (1.0f / l) : -own.GetRow(2);
        m_curAimingDir = dir;
        // The direction in the soldier's own axes, where forward is -z. A local direction of (0.5,
        // 0, -0.866) gives a yaw of 30 degrees and a pitch of 0.
        const Vec3 local{Dot(dir, own.GetRow(0)), Dot(dir, own.GetRow(1)), Dot(dir, own.GetRow(2))};
        // Rounding can push the component slightly past 1, where asin would return NaN and spoil
        // the saved pose angle; hence the clamp.
        pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, local.y))) * kDegrees;
        yaw = std::atan2(local.x, -local.z) * kDegrees;
        // The shot goes to the target just when the barrel already points within 10 degrees of it.
        // At 15 degrees off the dot is about 0.966, below the limit, and the point stays on the
        // barrel's line, so bullets leave where the gun visibly points.
        if (Dot(dir, forward) > kAimedWithin) aimPoint = target;
    } else {
        m_curAimingDir = -own.GetRow(2);
    }
    m_curAimingPoint = aimPoint;
    if (weapon) weapon->m_npcAimingPoint = aimPoint;
    // At a delta of 0.02 s the body turns at most 3.6 degrees. Without an enemy the wanted angles
    // are 0, so the aim eases back to the middle at the same speed.
    const float step = kAimTurnSpeed * GameClock::delta;
    m_aimPitch = StepAngle(m_aimPitch, pitch, step, kMaxBodyAimPitch);
    m_aimYaw = StepAngle(m_aimYaw, yaw, step, kMaxBodyAimYaw);
    // The body's aim as the animation's pose parameters (models with aim
    // blends turn the upper body by them).
    static const int aimYawParam = rend::GetPoseParameterId("AimYaw");
    static const int aimPitchParam = rend::GetPoseParameterId("AimPitch");
    m_poseParameters[aimYawParam] = m_aimYaw;
    m_poseParameters[aimPitchParam] = m_aimPitch;
}

void Soldier::KeepFacingEnemy() {
    if (GetEnemy()) RotateToYaw(monster_math::Heading(m_enemyLastKnownPos - GetPos()));
}

void Soldier::UpdateAttackFlags() {
    BaseEntity* enemy = GetEnemy();
    // Cleared first, so that losing the enemy also takes away both permissions. The two blocked
    // flags are not touched on that path and keep their last values.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kCanRangeAttack | MonsterFlagC::kInAttackReach));
    if (!enemy) return;
    const bool seen = EnemySeen(*this);
    const bool inAimSector = std::fabs(m_yawToEnemy) < m_maxAimYaw;
    BaseCharacter* character = CharacterOf(enemy);
    // Melee reach needs a seen character with a hull other than the tiny one, nearer on the ground
    // than m_distToAttack and inside the aim sector. The height limit of the soldier's own hull
    // size rules out an enemy on a floor above or below.
    if (character && character->m_hullType != kTinyHull && seen && m_distToAttack > m_distToEnemy2d && inAimSector &&
        std::fabs(m_enemyLastKnownPos.y - GetPos().y) < GetHullSize(m_hullType))
        m_flagsC |= MonsterFlagC::kInAttackReach;
    WeaponBase* weapon = GetWeapon();
    // A dormant soldier skips the trace and keeps the blocked flags from its last check.
    if (!IsDormant()) {
        m_weaponBlockedByFriend = false;
        m_weaponBlockedByStatic = false;
        // For a soldier that holds its position the flags stay false: it is never reported as
        // blocked.
        if (!m_holdPosition && weapon) {
            const Vec3 from = GetEyePosition();
            TraceResult hit;
            TraceLineIgnoring(this, from, m_curAimingPoint, hit, kFireRayGroup, kFireRayMask);
            if (hit.count != 0) {
                BaseCharacter* struck = CharacterOf(hit.entity);
                if (struck) {
                    // A friend in the line is recorded, while any other character, the enemy
                    // included, does not count as an obstacle.
                    if (IsFriend(this, struck)) m_weaponBlockedByFriend = true;
                } else {
                    // A hit without an entity is treated as part of the fixed scene.
                    const bool isStatic = !hit.entity || hit.entity->IsKindOf(ScenePhysicsEntity::s_classInfo) ||
                                          (hit.object && hit.object->IsStaticOrKinematic());
                    const float length = (m_curAimingPoint - from).Length();
                    const float fraction = length > 0.0f ? (hit.point - from).Length() / length : 0.0f;
                    // A fixed obstacle counts just in the first half of the line. With the aim
                    // point 20 away, a wall at 8 gives 0.4 and blocks; one at 12 gives 0.6 and
                    // does not, so cover close to the enemy does not stop the fire.
                    if (isStatic && fraction < 0.5f) m_weaponBlockedByStatic = true;
                }
            }
        }
    }
    // A friend in the line does not clear this permission; StateRangeAttack tests that flag itself
    // through Blocked.
    bool canRange = !m_weaponBlockedByStatic && seen && inAimSector && !IsClipEmpty();
    // The weapon's range matters for single-shot weapons alone; an automatic one may fire at any
    // distance at which the enemy is seen.
    if (canRange && weapon && !m_atomaticWeapon) canRange = m_distToEnemy < weapon->m_fireRange;
    if (canRange) m_flagsC |= MonsterFlagC::kCanRangeAttack;
    // Reached whenever there is an enemy, seen or not, so it records having one, not seeing one.
    m_timeLastHaveEnemy = Now();
}

float Soldier::GetShotAccuracy(int shots) {
    // Grows in a straight line with the shot number. With 0.5, 2.0 and 15, shot 5 gives 0.5 + 1.5
    // * 5 / 15 = 1.0. The two early returns also keep a max_accuracy_shot of zero or less away
    // from the division.
    if (shots <= 1) return m_minAccuracy;
    if (shots >= m_maxAccuracyShot) return m_maxAccuracy;
    return m_minAccuracy +
           (m_maxAccuracy - m_minAccuracy) * static_cast<float>(shots) / static_cast<float>(m_maxAccuracyShot);
}

// --- Fire.

void Soldier::StartFiring() {
    WeaponBase* weapon = GetWeapon();
    // Single-shot weapons are left out: the fire animation pulls their trigger through
    // kCmdAttack2.
    if (!weapon || !m_atomaticWeapon) return;
    weapon->SetFire(true);
    // Speaks just above a fifth of full health: of 100, a soldier with 21 does and one with 20
    // does not.
    if (GetHealth() > 0.2f * GetMaxHealth()) SayCombat();
}

void Soldier::StopFiring() {
    if (WeaponBase* weapon = GetWeapon()) weapon->SetFire(false);
}

void Soldier::RunningFire() {
    static const int runAimFire = Act("RUN_AIM_FIRE");
    static const int runAim = Act("RUN_AIM");
    if (CanRangeAttack(*this)) {
        StartFiring();
        // Written into the goal, so a move in progress changes its run animation without being
        // planned again.
        m_goal.activity = TranslateActivity(runAimFire);
    } else {
        StopFiring();
        m_goal.activity = TranslateActivity(runAim);
    }
}

void Soldier::TurnToEnemy() {
    static const int right = Act("AIM_ROT_RIGHT");
    static const int left = Act("AIM_ROT_LEFT");
    // The animation only shows the turn; the rotation itself comes from KeepFacingEnemy. A
    // positive yaw means that the enemy is to the right.
    PlayLooped(*this, m_yawToEnemy > 0.0f ? right : left);
    KeepFacingEnemy();
}

bool Soldier::IsClipEmpty() const {
    WeaponBase* weapon = GetWeapon();
    // Without a weapon the answer is false: having none is not the same as having an empty one.
    return weapon && weapon->m_ammoLeft == 0;
}

bool Soldier::IsAmmoLow() const {
    WeaponBase* weapon = GetWeapon();
    // True at a fifth of the clip or less, so 6 of 30 rounds are low and 7 are not. An empty clip
    // is low as well.
    return weapon && static_cast<float>(weapon->m_ammoLeft) <= 0.2f * static_cast<float>(weapon->m_clipSize);
}

void Soldier::RefillClip() {
    // Fills the clip without drawing on any reserve; a negative clip size is taken as 0.
    if (WeaponBase* weapon = GetWeapon()) weapon->m_ammoLeft = weapon->m_clipSize > 0 ? weapon->m_clipSize : 0;
}

float Soldier::WeaponThrowImpulse(const DamageInfo& info) const {
    float m = DefNumber(*this, "damage_to_throw", 0.5f) * info.amount;
    // The damage's kind without the bits that only modify how it acts.
    const uint32_t kinds = info.type & ~(DamageType::kNeverGib | DamageType::kAlwaysGib |
                                         DamageType::kIgnoreDamageScale | DamageType::kCastTargetAway |
                                         DamageType::kBlastNoStun | DamageType::kQuickAttack |
                                         DamageType::kStrongAttack);
    // Compared for equality, so damage that combines explosion with another kind does not land
    // here. With the default factor of 0.5 and limit of 10, 12 damage throws with 6, and 40 damage
    // would give 20 and is cut to 10.
    if (kinds == DamageType::kExplosion)
        m = std::fmax(0.0f, std::fmin(m, DefNumber(*this, "max_explosion_impulse", 10.0f)));
    else if (kinds == DamageType::kSteam)
        m = DefNumber(*this, "fixed_steam_impulse", 1.0f);
    else
        m = std::fmax(0.0f, std::fmin(m, DefNumber(*this, "fixed_steam_impulse", 5.0f)));
    return std::isfinite(m) ? m : 0.0f;
}

void Soldier::DropWeapon(const DamageInfo& info) {
    WeaponBase* weapon = GetWeapon();
    if (!weapon) return;
    Vec3 dir = info.direction;
    const float l = dir.Length();
    // A missing or infinite direction becomes zero, so the weapon just falls instead of flying off
    // at an undefined speed.
    dir = l > 0.0f && std::isfinite(l) ? dir * (1.0f / l) : Vec3{};
    // The trigger is released while the weapon can still be reached; once the handle is cleared,
    // StopFiring no longer finds it. It is also detached from the hand before it gets its throw,
    // as a bound weapon would follow the bone.
    weapon->SetFire(false);
    RemoveChild(weapon);
    WeaponBase::Drop(dir * WeaponThrowImpulse(info), weapon);
    GetAutoFadeRemoveList().Add(weapon, kWeaponFadeDelay, kWeaponFadeTime);
    // Makes a second call return early, so one weapon is not dropped twice.
    m_rangedWeapon = kNoEntity;
}

// --- States.

int Soldier::StateRangeAttack(int& stage) {
    // Tested before every stage. Damage breaks the attack with a chance of one half on each run
    // that reports it, and an empty clip does so for automatic weapons alone, so the animation of
    // a last single shot can finish in stage 4.
    if (!GetEnemy() || NewEnemy(*this) || EnemyInFatality(*this) || InAttackReach(*this) || HeardDanger(*this) ||
        (TookDamage(*this) && RandomPercent() < 50) || (IsClipEmpty() && m_atomaticWeapon)) {
        StopFiring();
        return ToCombat(*this);
    }
    const float now = Now();
    switch (stage) {
        case 0:
            Stop(*this);
            // Half a second of aiming, counted from the start of the state, so time spent turning
            // in stage 1 is part of it.
            m_stateTimer = now + 0.5f;
            return StageResult::kContinueAt + (std::fabs(m_yawToEnemy) < m_maxAimYaw ? 2 : 1);
        case 1:
            // Turning begins outside the full sector and ends inside half of it. With 45 degrees
            // that is 22.5, and the gap keeps the soldier from flickering between turning and
            // aiming at the edge.
            if (std::fabs(m_yawToEnemy) <= 0.5f * m_maxAimYaw) return StageResult::kContinueAt + 2;
            TurnToEnemy();
            return StageResult::kWait;
        case 2:
            KeepFacingEnemy();
            if (now < m_stateTimer) {
                PlayLooped(*this, ActStandAim());
                return StageResult::kWait;
            }
            // Tested once the aiming time is over, as a friend or a wall may have come into the
            // line meanwhile.
            if (Blocked(*this)) return ToCombat(*this);
            if (m_atomaticWeapon) {
                // The burst lasts 1 second plus a random part of up to 1 more.
                m_stateTimer = now + 1.0f + RandomUpTo(1.0f);
                StartFiring();
                PlayLooped(*this, ActStandAimFire());
                return StageResult::kContinueAt + 3;
            }
            // The animation's own frame command fires the shot; this stage does not touch the
            // trigger.
            PlayOnce(*this, ActStandAimFire());
            return StageResult::kContinueAt + 4;
        case 3:
            KeepFacingEnemy();
            if (now < m_stateTimer && std::fabs(m_yawToEnemy) <= m_maxAimYaw && !Blocked(*this))
                return StageResult::kWait;
            StopFiring();
            // The enemy is out of sight after the burst: half of the time the soldier looks around
            // and gives its squad slot back, so that another member can attack.
            if (!EnemySeen(*this) && RandomPercent() < 50) {
                PlayOnce(*this, ActAimLooking());
                VacateSquadSlot();
                return StageResult::kContinueAt + 5;
            }
            return ToCombat(*this);
        case 4: return IsActivityDone() ? ToCombat(*this) : StageResult::kWait;
        // Looking around ends early as soon as the soldier can shoot again.
        case 5: return IsActivityDone() || CanRangeAttack(*this) ? ToCombat(*this) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateStandAimFire(int& stage) {
    // Stricter than the range attack: damage ends it every time, and an empty clip does so for
    // both kinds of weapon.
    if (!GetEnemy() || NewEnemy(*this) || EnemyInFatality(*this) || InAttackReach(*this) || HeardDanger(*this) ||
        TookDamage(*this) || IsClipEmpty()) {
        StopFiring();
        return ToCombat(*this);
    }
    const float now = Now();
    switch (stage) {
        case 0:
            Stop(*this);
            m_stateTimer = now + 0.3f;
            return StageResult::kContinueAt + (CanRangeAttack(*this) ? 3 : 1);
        case 1:
            // The turn is done. If the shot is still not possible, the soldier looks along its aim
            // and waits in stage 2; otherwise it aims for 0.3 s before firing.
            if (std::fabs(m_yawToEnemy) <= 0.5f * m_maxAimYaw) {
                if (!CanRangeAttack(*this)) {
                    PlayOnce(*this, ActAimLooking());
                    return StageResult::kContinueAt + 2;
                }
                m_stateTimer = now + 0.3f;
                return StageResult::kContinueAt + 3;
            }
            TurnToEnemy();
            return StageResult::kWait;
        case 2:
            if (CanRangeAttack(*this)) {
                m_stateTimer = now + 0.3f;
                return StageResult::kContinueAt + 3;
            }
            // The enemy has moved out of the sector, so go back to turning.
            if (std::fabs(m_yawToEnemy) > m_maxAimYaw) return StageResult::kContinueAt + 1;
            return IsActivityDone() ? ToCombat(*this) : StageResult::kWait;
        case 3:
            KeepFacingEnemy();
            if (now < m_stateTimer) {
                PlayLooped(*this, ActStandAim());
                return StageResult::kWait;
            }
            if (!m_atomaticWeapon) {
                PlayOnce(*this, ActStandAimFire());
                return StageResult::kContinueAt + 5;
            }
            // The burst length is drawn anew each time, between 1.0 and 2.5 s by default.
            m_stateTimer = now + RandomBetween(m_minFireTimeout, m_maxFireTimeout);
            StartFiring();
            PlayLooped(*this, ActStandAimFire());
            return StageResult::kContinueAt + 4;
        case 4:
            KeepFacingEnemy();
            // Losing the shot ends the burst at once, without waiting for the timer, and stage 1
            // turns or looks again.
            if (!CanRangeAttack(*this)) {
                StopFiring();
                m_stateTimer = 0.0f;
                return StageResult::kContinueAt + 1;
            }
            if (now >= m_stateTimer) {
                StopFiring();
                // With the default pause of 0.5 to 1.0 s, and the 0.3 s of aiming that stage 1
                // adds before stage 3 fires, two bursts are at least 0.8 s apart.
                m_stateTimer = now + RandomBetween(m_minNoFireTimeout, m_maxNoFireTimeout);
                PlayLooped(*this, ActStandAim());
                return StageResult::kContinueAt + 6;
            }
            return StageResult::kWait;
        // Back through stage 1, so each single shot checks the angle and the line again and has
        // its own aiming time.
        case 5: return IsActivityDone() ? StageResult::kContinueAt + 1 : StageResult::kWait;
        case 6: return now >= m_stateTimer ? StageResult::kContinueAt + 1 : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateReload(int& stage) {
    // Danger or an enemy in reach breaks the reload off. The clip is filled at the end of the
    // animation, so a reload that is cut short adds no rounds.
    if (HeardDanger(*this) || InAttackReach(*this)) return ToCombat(*this);
    switch (stage) {
        case 0:
            Stop(*this);
            PlayOnce(*this, ActReload());
            return StageResult::kContinueAt + 1;
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            RefillClip();
            return Leave(*this, SoldierState::kWaitInCover);
        default: return StageResult::kFailed;
    }
}

int Soldier::StateHideAndReload(int& stage) {
    if (HeardDanger(*this) || InAttackReach(*this)) return ToCombat(*this);
    switch (stage) {
        case 0:
            // Announced just when more than two squad members are active.
            if (GetActiveSquadMemberCount() > 2) SayReload();
            // With an enemy the soldier first tries to run to cover. If no move could be started,
            // or there is no enemy, it reloads where it stands.
            if (GetEnemy() && TakeCoverFromEnemy(false)) {
                m_stateTimer = Now() + 3.0f;
                return StageResult::kContinueAt + 1;
            }
            Stop(*this);
            PlayOnce(*this, ActReload());
            return StageResult::kContinueAt + 2;
        case 1:
            // The run to cover gets at most 3 seconds; after that the soldier stops and reloads
            // wherever it is.
            if (!MoveEnded(*this) && Now() < m_stateTimer) return StageResult::kWait;
            Stop(*this);
            PlayOnce(*this, ActReload());
            return StageResult::kContinueAt + 2;
        case 2:
            if (!IsActivityDone()) return StageResult::kWait;
            // Filled before leaving, so that the next state does not see an empty clip and send
            // the soldier to reload again.
            RefillClip();
            return Leave(*this, SoldierState::kWaitInCover);
        default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
