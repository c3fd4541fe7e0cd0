// The soldier's choice of the next combat state and its movement states:
// idle, patrol, roam, return home, approach, press the attack, the line of
// fire, the cover states, waiting in cover, retreat, evade and the butt
// strike.
#include <cmath>

#include "actors/base_character.h"
#include "actors/weapons/weapon_base.h"
#include "ai/cover_search.h"
#include "ai/monster_math.h"
#include "ai/monsters/soldier.h"
#include "ai/monsters/soldier_helpers.h"
#include "entity/entity_defs.h"
#include "entity/stimulus_list.h"
#include "level/breakable.h"

namespace vk2::ai {

using namespace soldier;
using monster_math::Heading;
using monster_math::MatrixYaw;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPatrolRadius = 7.0f;
constexpr float kPatrolArrive = 1.5f;
constexpr float kRoamLength = 7.0f;
constexpr float kRoamArrive = 2.0f;
constexpr float kRetreatLength = 6.0f;
constexpr float kRetreatReach = 6.0f;
constexpr float kCoverMinStep = 1.5f;
constexpr float kCoverMax = 16.0f;
constexpr float kFirePositionMin = 4.0f;
constexpr float kGrenadeMemory = 4.0f;
constexpr int kInvestigateSlot = 5;
constexpr int32_t kGrenadeStimulusKey = 7;

Vec3 FlatUnit(Vec3 v) {
    // Height is dropped before measuring, so the result is a horizontal unit vector. Input with no
    // horizontal part returns zero, which avoids a division by zero.
    v.y = 0.0f;
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{};
}
float Dist2d(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
// Uniform in [-pi, pi) from the generator's range.
float RandomAngle() { return static_cast<float>(plat::Random()) * 2.0f * kPi / plat::kRandMax - kPi; }
Vec3 OnCircle(const Vec3& centre, float radius, float angle) {
    return centre + Vec3{std::cos(angle), 0.0f, std::sin(angle)} * radius;
}

// The result of StartMoveOrder is dropped here, so callers go on to their moving stage regardless
// and find out there, through MoveEnded, how the walk went.
void WalkTo(BaseMonster& m, const Vec3& point, float arrive, int activity) {
    MoveOrder order;
    order.InitToPosition(point);
    order.distance1 = arrive;
    order.activity = activity;
    m.StartMoveOrder(order, 1);
}
bool StartSpot(BaseMonster& m, const CoverSpot& spot) {
    // A search that found nothing issues no order, so false covers both "no spot" and "the move
    // could not start", and callers need one fallback for the two.
    if (!spot.found) return false;
    MoveOrder order;
    order.InitToPosition(spot.point);
    order.goalNode = spot.node;
    return m.StartMoveOrder(order, 1);
}

BaseCharacter* CharacterOf(BaseEntity* e) {
    // The class record is checked for null before it is dereferenced, and the downcast happens
    // only after IsKindOf has confirmed the type.
    return e && BaseCharacter::s_record && e->IsKindOf(*BaseCharacter::s_record) ? static_cast<BaseCharacter*>(e)
                                                                                  : nullptr;
}

// A breakable whose definition sets off an explosion when it breaks.
bool IsExplosiveBreakable(BaseEntity* e) {
    if (!e || !BreakableEntity::s_record || !e->IsKindOf(*BreakableEntity::s_record)) return false;
    const EntityDef* def = e->GetDef();
    // A missing definition, an invalid table, an absent key and an empty value all count as not
    // explosive.
    const char* explosion = def && def->table.IsValid() ? def->table.GetStringDefault("explosion", nullptr) : nullptr;
    return explosion && *explosion;
}

int ActIdle() {
    // The id is looked up on the first call and kept for later ones, so the lookup does not run at
    // program start or on every update. The helpers below work the same way.
    static const int id = Act("IDLE");
    return id;
}
int ActWalk() {
    static const int id = Act("WALK");
    return id;
}
int ActWalkAim() {
    static const int id = Act("WALK_AIM");
    return id;
}
int ActRun() {
    static const int id = Act("RUN");
    return id;
}
int ActRunAim() {
    static const int id = Act("RUN_AIM");
    return id;
}
int ActRunAimFire() {
    static const int id = Act("RUN_AIM_FIRE");
    return id;
}
int ActAimLooking() {
    static const int id = Act("AIM_LOOKING");
    return id;
}

float OwnYaw(BaseMonster& m) { return MatrixYaw(m.GetWorldTransform()); }

}  // namespace

// --- Movement operations.

bool Soldier::TakeCoverFromEnemy(bool acceptSpot) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy) return false;
    const CoverSearcher me = MakeCoverSearcher(*this);
    // A short side step is tried before any cover node. With acceptSpot the minimum step given to
    // the search falls from 1.5 to 0, so places right next to the soldier qualify as well.
    CoverSpot spot = FindSideStepCover(enemy, me, acceptSpot ? 0.0f : kCoverMinStep);
    if (!spot.found) spot = FindCoverNodeFromEntity(enemy, m_enemyLastKnownPos, me, 1.0f, kCoverMax);
    return StartSpot(*this, spot);
}

bool Soldier::TakeCoverFromOwnPosition() {
    const CoverSearcher me = MakeCoverSearcher(*this);
    const Vec3 at = GetPos();
    // No enemy is needed: the soldier's own present eye position takes the place of the threat, so
    // the search looks for a node hidden from where it stands now. This serves the case of a hit
    // from an unknown source.
    return StartSpot(*this, FindCoverNode(me, at, me.EyeAt(at), 0.0f, kCoverMax));
}

bool Soldier::MoveToFirePosition() {
    BaseEntity* enemy = GetEnemy();
    if (!enemy) return false;
    const CoverSearcher me = MakeCoverSearcher(*this);
    // As with cover, the side step is preferred and the node search is the fallback. Both aim at
    // the last known position rather than at the enemy's real one, so the soldier does not act on
    // what it hasn't perceived.
    CoverSpot spot = FindSideStepFirePosition(me, enemy, m_enemyLastKnownPos, 0.0f);
    if (!spot.found) {
        WeaponBase* weapon = GetWeapon();
        // The search reach depends on the weapon: with m_atomaticWeapon unset and a fire range of
        // 20 it is 18, which leaves a margin inside the range. With it set, or with no weapon at
        // all, the awareness distance is used.
        const float reach = weapon && !m_atomaticWeapon ? 0.9f * weapon->m_fireRange : m_distToAware;
        spot = FindFirePositionNode(me, enemy, m_enemyLastKnownPos, kFirePositionMin, reach);
    }
    return StartSpot(*this, spot);
}

bool Soldier::StartRetreat() { return StartWanderMove(kRetreatLength, FlatUnit(GetPos() - m_enemyLastKnownPos)); }

bool Soldier::IsGoalHiddenFromEnemy() {
    BaseEntity* enemy = GetEnemy();
    // Without an enemy the goal counts as hidden, so a cover move is not broken off for exposure
    // when there is nobody to be exposed to.
    if (!enemy) return true;
    BaseCharacter* character = CharacterOf(enemy);
    // The enemy's eye is placed at its last known position; an enemy that is not a character has
    // no eye offset and uses the bare point.
    const Vec3 enemyEye = character ? character->EyePositionAt(m_enemyLastKnownPos) : m_enemyLastKnownPos;
    const CoverSearcher me = MakeCoverSearcher(*this);
    // The ray starts from where the soldier's eye will be at the goal, not from where it is now,
    // so the test judges the destination and not the way there.
    return IsRayBlocked(me, me.EyeAt(GetGoalPosition()), enemyEye);
}

void Soldier::FaceEnemy(float weight) {
    if (BaseEntity* enemy = GetEnemy()) m_facingTargets.AddPoint(enemy, m_enemyLastKnownPos, weight);
}

bool Soldier::TryGrenadeFromMemory() {
    BaseEntity* enemy = GetEnemy();
    // The slot is first only looked at, and claimed at the very end once the throw is known to
    // work. Claiming it earlier would keep squadmates from throwing when this soldier's own check
    // then fails.
    if (!enemy || IsSquadSlotTaken(kSoldierGrenadeSlot)) return false;
    if (Now() - m_targetMemory.GetLastSeenTime(enemy) >= kGrenadeMemory) return false;
    return CheckGrenadeThrow(true) && OccupySquadSlot(kSoldierGrenadeSlot);
}

// --- The combat choice.

int Soldier::SelectCombatState() { return m_holdPosition ? SelectHoldPositionCombatState() : SelectMobileCombatState(); }

int Soldier::SelectHoldPositionCombatState() {
    // The order of the tests is the order of priority. No cover, approach or fire-position state
    // is returned from here, which is what keeps the soldier at its post; evading is the one
    // exception, and it walks back afterwards.
    if (EnemyInFatality(*this) || m_ambush) return SoldierState::kCombat;
    if (InAttackReach(*this)) return SoldierState::kMeleeAttack;
    if (TookDamage(*this)) {
        if (RandomPercent() < 50) return SoldierState::kEvade;
        // When the roll decides against evading, the hit is marked as dealt with. Otherwise the
        // next selection would roll again for the same hit until it evaded. The choice then goes
        // on to the tests below.
        m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kTookDamage);
    }
    if (IsClipEmpty() || IsAmmoLow()) return SoldierState::kReload;
    if (GetEnemy()) {
        if (EnemyNoticed(*this)) return SoldierState::kStandFire;
        if (!EnemySeen(*this) && TryGrenadeFromMemory()) return SoldierState::kThrow;
    }
    // The noise flag alone is not enough: the best sound must itself be a noise, as it is the one
    // that gets faced. Otherwise remembered targets keep the soldier alert and an empty memory
    // sends it to idle.
    if (!HeardNoise(*this) || m_bestSound.kind != StimulusKind::kNoise)
        return m_targetMemory.Count() > 0 ? SoldierState::kCombat : SoldierState::kIdle;
    SaySuspiciousSound();
    return MonsterState::kFaceBestSound;
}

int Soldier::SelectMobileCombatState() {
    // Danger outranks everything else, even an empty clip or an enemy in striking reach.
    if (HeardDanger(*this) && m_bestSound.kind == StimulusKind::kDanger) return SoldierState::kTakeCoverFromBestSound;
    // A dry weapon sends the soldier off to hide unless the enemy is within striking reach, where
    // the butt strike chosen further down needs no ammunition.
    if ((IsClipEmpty() || IsAmmoLow()) && !InAttackReach(*this)) return SoldierState::kHideAndReload;
    if (EnemyInFatality(*this) || m_ambush) return SoldierState::kCombat;
    if (GetForceGrenadeTarget()) return SoldierState::kForceGrenade;
    if (BaseEntity* enemy = GetEnemy()) {
        if (InAttackReach(*this)) return SoldierState::kMeleeAttack;
        if (TookDamage(*this)) return RandomPercent() < 50 ? SoldierState::kTakeCover : SoldierState::kTakeCoverShooting;
        if (CanRangeAttack(*this)) {
            // The test also claims the slot, so a soldier that gets past it already holds its
            // right to fire. When the fire slots are taken, it tries for the grenade slot, and
            // failing that takes cover instead of firing beyond the squad's limit.
            if (OccupySquadSlotRange(kSoldierFireSlotFirst, kSoldierFireSlotLast)) return SoldierState::kRangeAttack;
            if (!IsSquadSlotTaken(kSoldierGrenadeSlot) && CheckGrenadeThrow(false) &&
                OccupySquadSlot(kSoldierGrenadeSlot))
                return SoldierState::kThrow;
            return SoldierState::kTakeCover;
        }
        if (!EnemySeen(*this)) {
            if (TryGrenadeFromMemory()) return SoldierState::kThrow;
            if (OccupySquadSlotRange(kSoldierFireSlotFirst, kSoldierFireSlotLast)) {
                // Pressing needs a weak enemy and a fit soldier: an enemy at 20 of 100 and a
                // soldier at 60 of 100 qualify. It must also be at least 3 units away, not be
                // recorded as unreachable at that position, and win an even coin toss.
                const bool enemyWeak = enemy->GetHealth() < 0.25f * enemy->GetMaxHealth();
                const bool selfStrong = GetHealth() > 0.5f * GetMaxHealth();
                if (enemyWeak && selfStrong && m_distToEnemy2d >= 3.0f &&
                    !m_failedTargets.Contains(enemy, m_enemyLastKnownPos) && (plat::Random() & 1) != 0)
                    return SoldierState::kPressAttack;
                return SoldierState::kEstablishLineOfFire;
            }
            // Without a fire slot the soldier still moves up when the enemy is far: with an
            // awareness distance of 40, beyond 32. Nearer than that it falls through to the last
            // choice.
            if (m_distToEnemy > 0.8f * m_distToAware) return SoldierState::kEstablishLineOfFire;
        }
        // Also reached when the enemy is seen but can't be shot at: a noticed enemy means cover,
        // an unnoticed one the plain combat state.
        return EnemyNoticed(*this) ? SoldierState::kTakeCover : SoldierState::kCombat;
    }
    if (TookDamage(*this)) return SoldierState::kTakeCoverFromDamage;
    if (!HeardNoise(*this) || m_bestSound.kind != StimulusKind::kNoise) {
        // Remembered targets without a current enemy mostly keep the soldier in the combat state;
        // a roll below 10 sends it roaming, so a squad does not set off all at once.
        if (m_targetMemory.Count() > 0) return RandomPercent() < 10 ? SoldierState::kRoam : SoldierState::kCombat;
        return SoldierState::kReturnToIdle;
    }
    SaySuspiciousSound();
    // One soldier goes to look: the nearest, and only if it can claim the slot. The order matters,
    // since a farther soldier that claimed the slot first would block the nearest one. The rest
    // turn towards the sound.
    if (IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true) && OccupySquadSlot(kInvestigateSlot))
        return MonsterState::kInvestigateSound;
    return MonsterState::kFaceBestSound;
}

// --- Idle, patrol, roam and the way home.

int Soldier::StateIdle(int& stage) {
    (void)stage;
    // The senses come before scripted orders and patrol, so a soldier with something to fight or
    // hear does not start walking its route.
    if (GetEnemy() || HeardDanger(*this) || HeardNoise(*this) || TookDamage(*this)) return ToCombat(*this);
    if (GetForceGrenadeTarget()) return Leave(*this, SoldierState::kForceGrenade);
    if (GetPatrolTarget()) return Leave(*this, MonsterState::kScriptPatrol);
    if (m_doPatrol) return Leave(*this, SoldierState::kPatrol);
    Stop(*this);
    PlayLooped(*this, ActIdle());
    return StageResult::kWait;
}

int Soldier::StatePatrol(int& stage) {
    if (GetEnemy() || HeardNoise(*this) || TookDamage(*this) || HeardDanger(*this)) return ToCombat(*this);
    switch (stage) {
        // Picks the leg by distance from the spawn point. Within 7 units the soldier wanders
        // freely from where it is; at 9 units it heads for a point on the circle round the spawn
        // point, so it does not drift away over many legs.
        case 0: return StageResult::kContinueAt + (Dist2d(GetPos(), m_spawnOrigin) <= kPatrolRadius ? 1 : 2);
        case 1:
            if (IsDormant()) return StageResult::kWait;
            // When no free wander can be started, the circle point serves as the fallback.
            if (!StartWanderMove(kPatrolRadius, Vec3{})) return StageResult::kContinueAt + 2;
            // The gait and arrival distance are written to the goal after the wander has started,
            // since StartWanderMove takes neither.
            m_goal.activity = TranslateActivity(ActWalk());
            m_goal.distance1 = kPatrolArrive;
            return StageResult::kContinueAt + 3;
        case 2:
            if (IsDormant()) return StageResult::kWait;
            WalkTo(*this, OnCircle(m_spawnOrigin, kPatrolRadius, RandomAngle()), kPatrolArrive,
                   TranslateActivity(ActWalk()));
            return StageResult::kContinueAt + 3;
        case 3:
            if (!MoveEnded(*this)) return StageResult::kWait;
            Stop(*this);
            m_idealYaw = FindOpenYaw(OwnYaw(*this));
            // A turn that is not needed skips the turning stage and goes straight to the idle
            // pause.
            if (StartTurnToIdealYaw()) return StageResult::kContinueAt + 4;
            PlayOnce(*this, ActIdle());
            return StageResult::kContinueAt + 5;
        case 4:
            // Called again on every update: true means the turn is still under way, so this line
            // both drives the turn and tests for its end.
            if (StartTurnToIdealYaw()) return StageResult::kWait;
            PlayOnce(*this, ActIdle());
            return StageResult::kContinueAt + 5;
        // Leaves through idle instead of looping, so idle can weigh a scripted patrol or a forced
        // grenade before the next leg begins.
        case 5: return IsActivityDone() ? Leave(*this, SoldierState::kIdle) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateRoam(int& stage) {
    if (NewEnemy(*this) || TookDamage(*this) || HeardNoise(*this) || InAttackReach(*this) || CanRangeAttack(*this) ||
        HeardDanger(*this))
        return ToCombat(*this);
    // Worked out anew on each update, so the centre follows the memory. With nothing remembered it
    // is the soldier's own place, and the direction passed to the wander below becomes zero.
    const Vec3 centre = m_targetMemory.Count() > 0 ? GetNearestRememberedPosition() : GetPos();
    switch (stage) {
        case 0:
        case 1:
            if (!StartWanderMove(kRoamLength, FlatUnit(centre - GetPos()))) return StageResult::kContinueAt + 2;
            m_goal.activity = TranslateActivity(ActWalkAim());
            return StageResult::kContinueAt + 3;
        case 2:
            WalkTo(*this, OnCircle(centre, kRoamLength, RandomAngle()), kRoamArrive, TranslateActivity(ActWalkAim()));
            return StageResult::kContinueAt + 3;
        case 3:
            if (!MoveEnded(*this)) return StageResult::kWait;
            Stop(*this);
            m_idealYaw = FindOpenYaw(OwnYaw(*this));
            return StageResult::kContinueAt + 4;
        case 4:
            if (!StartTurnToIdealYaw()) {
                PlayOnce(*this, ActAimLooking());
                return StageResult::kContinueAt + 5;
            }
            // While the turn is still running, an activity that has ended closes the roam without
            // the look around.
            return IsActivityDone() ? ToCombat(*this) : StageResult::kWait;
        case 5: return IsActivityDone() ? ToCombat(*this) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateReturnToIdle(int& stage) {
    if (GetEnemy() || HeardNoise(*this) || HeardDanger(*this) || TookDamage(*this)) return ToCombat(*this);
    switch (stage) {
        case 0:
            Stop(*this);
            // Stage 0 is not entered again during this state, so the event fires once per return.
            m_returnToIdleEvent.Fire(Variant(), this, this);
            // An enemy held less than 5 seconds ago gives the tense idle, an older one the calm
            // idle.
            PlayOnce(*this, Now() - m_timeLastHaveEnemy < 5.0f ? Act("AGGRESSIVE_IDLE") : ActIdle());
            return StageResult::kContinueAt + 1;
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            // A spawn point of exactly zero is taken as unset, and the soldier then idles where it
            // stands. The same happens when it is already less than 1 unit from home.
            if (!(m_spawnOrigin == Vec3{}) && Dist2d(GetPos(), m_spawnOrigin) >= 1.0f) {
                WalkTo(*this, m_spawnOrigin, kRoamArrive, TranslateActivity(ActWalk()));
                return StageResult::kContinueAt + 2;
            }
            return Leave(*this, SoldierState::kIdle);
        case 2: return MoveEnded(*this) ? Leave(*this, SoldierState::kIdle) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

// --- Closing in.

int Soldier::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || TookDamage(*this) || HeardDanger(*this) || InAttackReach(*this) ||
        CanRangeAttack(*this))
        return ToCombat(*this);
    switch (stage) {
        case 0: {
            // The order targets the enemy itself rather than a fixed point. The state then goes
            // directly to stage 2; there is no stage 1.
            MoveOrder order(MoveOrderKind::kEnemy);
            order.activity = TranslateActivity(ActWalkAim());
            StartMoveOrder(order, 1);
            return StageResult::kContinueAt + 2;
        }
        case 2:
            FaceEnemy(0.8f);
            if (GoalReached(*this)) {
                // Arriving here means the guard above found no chance to shoot or strike, so the
                // place is marked as looked at.
                m_targetMemory.SetInvestigated(enemy);
                return ToCombat(*this);
            }
            if (MoveFailed(*this)) {
                // The failure is stored with both position and enemy. The press attack choice and
                // StateEstablishLOS check this record, so the same hopeless approach is not chosen
                // again at once.
                m_failedTargets.Add(m_enemyLastKnownPos, enemy);
                return ToCombat(*this);
            }
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StatePressAttack(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // A clear shot ends the rush only within 3 units; farther out the soldier keeps running and
    // fires on the move. Each way out of this state stops the fire, because RunningFire may have
    // left it on.
    if (!enemy || NewEnemy(*this) || EnemyInFatality(*this) || InAttackReach(*this) || HeardDanger(*this) ||
        (m_distToEnemy2d < 3.0f && CanRangeAttack(*this)) || IsAmmoLow()) {
        StopFiring();
        return ToCombat(*this);
    }
    // The state is chosen above half health, so damage taken on the way can end it: with a maximum
    // of 100, dropping to 49 turns the rush into a fighting withdrawal.
    if (GetHealth() < 0.5f * GetMaxHealth()) {
        StopFiring();
        return Leave(*this, SoldierState::kTakeCoverShooting);
    }
    switch (stage) {
        case 0:
            StartMoveOrder(MoveOrder(MoveOrderKind::kEnemy), 1);
            RunningFire();
            return StageResult::kContinueAt + 1;
        case 1:
            if (GoalReached(*this) && !EnemyNoticed(*this)) {
                m_targetMemory.SetInvestigated(enemy);
                StopFiring();
                return ToCombat(*this);
            }
            if (MoveFailed(*this)) {
                StopFiring();
                m_failedTargets.Add(m_enemyLastKnownPos, enemy);
                return Leave(*this, SoldierState::kEstablishLineOfFire);
            }
            // An enemy not noticed at the moment pulls the facing half as strongly.
            FaceEnemy(EnemyNoticed(*this) ? 0.8f : 0.4f);
            RunningFire();
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateEstablishLOS(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || NewEnemy(*this) || InAttackReach(*this) || CanRangeAttack(*this) || TookDamage(*this) ||
        HeardDanger(*this))
        return ToCombat(*this);
    switch (stage) {
        case 0:
            if (IsDormant()) return StageResult::kWait;
            if (MoveToFirePosition()) {
                m_goal.activity = TranslateActivity(ActRunAim());
                return StageResult::kContinueAt + 1;
            }
            break;
        case 1:
            if (!MoveEnded(*this)) {
                FaceEnemy(0.8f);
                return StageResult::kWait;
            }
            break;
        default: return StageResult::kFailed;
    }
    // Reached when no fire position was found or the move to one has ended. A shot would already
    // have left through the guard above, so the position did not help. If approaching has failed
    // there before, the spot is marked investigated instead of being tried again; otherwise the
    // soldier walks up.
    if (m_failedTargets.Contains(enemy, m_enemyLastKnownPos)) {
        m_targetMemory.SetInvestigated(enemy);
        return ToCombat(*this);
    }
    return Leave(*this, SoldierState::kApproaching);
}

// --- Cover.

int Soldier::StateTakeCover(int& stage) {
    constexpr float kCoverTime = 5.0f;
    switch (stage) {
        case 0:
            if (IsDormant()) return StageResult::kWait;
            if (!GetEnemy() || !TakeCoverFromEnemy(true)) return ToCombat(*this);
            m_stateTimer = Now() + kCoverTime;
            return StageResult::kContinueAt + 1;
        case 1: {
            if (GoalReached(*this)) return Leave(*this, SoldierState::kWaitInCover);
            const float now = Now();
            if (MoveFailed(*this) || now >= m_stateTimer) return ToCombat(*this);
            // The start time is recovered from the deadline, which saves a second timer. Started
            // at 20, the deadline is 25; at 20.4 the result is 0.4 and the facing weight 0.6.
            // After one second the soldier no longer looks back.
            const float since = now - (m_stateTimer - kCoverTime);
            if (since < 1.0f) FaceEnemy(1.0f - since);
            // The cover is tested again on every update, since the enemy's last known position may
            // change while the soldier runs. A goal that has become visible is given up; a dormant
            // soldier skips the ray test.
            if (IsDormant() || IsGoalHiddenFromEnemy()) return StageResult::kWait;
            return ToCombat(*this);
        }
        default: return StageResult::kFailed;
    }
}

int Soldier::StateTakeCoverShooting(int& stage) {
    if (!GetEnemy() || NewEnemy(*this) || EnemyInFatality(*this) || InAttackReach(*this) || HeardDanger(*this)) {
        StopFiring();
        return ToCombat(*this);
    }
    const float now = Now();
    switch (stage) {
        case 0:
            if (IsDormant()) return StageResult::kWait;
            if (!TakeCoverFromEnemy(true)) return ToCombat(*this);
            FaceEnemy(0.8f);
            // Stage 1 is running while firing, stage 2 running while aiming without a shot. The
            // two alternate as the shot comes and goes, until the timer in stage 2 runs out.
            if (CanRangeAttack(*this)) {
                StartFiring();
                m_goal.activity = TranslateActivity(ActRunAimFire());
                return StageResult::kContinueAt + 1;
            }
            m_stateTimer = now + 1.0f + RandomUpTo(1.0f);
            StopFiring();
            m_goal.activity = TranslateActivity(ActRunAim());
            return StageResult::kContinueAt + 2;
        case 1:
            FaceEnemy(0.8f);
            if (!CanRangeAttack(*this)) {
                // Losing the shot allows one more second of aiming, in case it returns, before the
                // plain run.
                m_stateTimer = now + 1.0f;
                StopFiring();
                m_goal.activity = TranslateActivity(ActRunAim());
                return StageResult::kContinueAt + 2;
            }
            break;
        case 2:
            FaceEnemy(0.8f);
            if (CanRangeAttack(*this)) {
                StartFiring();
                m_goal.activity = TranslateActivity(ActRunAimFire());
                return StageResult::kContinueAt + 1;
            }
            if (now >= m_stateTimer) {
                // From here the soldier just sprints: stage 3 neither faces the enemy nor takes up
                // firing again, even if a shot opens.
                m_goal.activity = TranslateActivity(ActRun());
                return StageResult::kContinueAt + 3;
            }
            break;
        case 3: break;
        default: return StageResult::kFailed;
    }
    // Shared end of the three moving stages. Arrival is tested first, so a soldier that has
    // reached its cover stays there even if the exposure test would now fail.
    if (GoalReached(*this)) {
        StopFiring();
        return Leave(*this, SoldierState::kWaitInCover);
    }
    if (!MoveFailed(*this) && (IsDormant() || IsGoalHiddenFromEnemy())) return StageResult::kWait;
    StopFiring();
    return ToCombat(*this);
}

int Soldier::StateTakeCoverFromDamage(int& stage) {
    if (EnemyNoticed(*this) || NewEnemy(*this) || InAttackReach(*this) || CanRangeAttack(*this) ||
        HeardDanger(*this)) {
        // The hit is cleared because a better target for action has turned up. Left set, it would
        // make the next combat choice answer the old hit with cover before considering an attack.
        m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kTookDamage);
        return ToCombat(*this);
    }
    switch (stage) {
        case 0:
            if (IsDormant()) return StageResult::kWait;
            return TakeCoverFromOwnPosition() ? StageResult::kContinueAt + 2 : ToCombat(*this);
        case 2:
            if (GoalReached(*this)) return Leave(*this, SoldierState::kWaitInCover);
            if (MoveFailed(*this)) return ToCombat(*this);
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateTakeCoverFromBestSound(int& stage) {
    switch (stage) {
        case 0: {
            BaseEntity* source = Resolve(m_bestSound.source);
            // Bounds the whole escape to 3 seconds, after which the soldier chooses afresh even if
            // it is still running.
            m_stateTimer = Now() + 3.0f;
            const Vec3 from = StimulusList::GetPosition(m_bestSound);
            Vec3 direction = FlatUnit(GetPos() - from);
            // An own side's grenade is fled from but not called out. A source that no longer
            // resolves counts as not friendly, so the warning is still given, and the escape then
            // leads straight away from the sound.
            if (m_bestSound.key == kGrenadeStimulusKey && !(source && IsFriend(this, source))) {
                SayIncomingGrenade(false);
                if (source) {
                    // Sideways out of the grenade's path.
                    const Vec3 v = source->GetVelocity();
                    const Vec3 across{v.z, 0.0f, -v.x};
                    // The sign picks the side the soldier is already on. For a velocity of (0, 0,
                    // 10) across is (10, 0, 0); a soldier towards positive x gives a positive
                    // product and goes on to positive x, without crossing the path.
                    const float side = Dot(across, direction);
                    direction = FlatUnit(across * (side > 0.0f ? 1.0f : side < 0.0f ? -1.0f : 0.0f));
                }
            }
            if (IsExplosiveBreakable(source)) SayIncomingGrenade(true);
            // The length of the escape is the radius of the stimulus, so a larger danger is fled
            // farther. If no such move can start, ordinary cover is tried.
            if (!StartWanderMove(m_bestSound.radius, direction)) return Leave(*this, SoldierState::kTakeCover);
            // Doubling the arrival distance lets the soldier count as arrived sooner than in a
            // normal wander.
            m_goal.distance1 *= 2.0f;
            return StageResult::kContinueAt + 2;
        }
        case 2:
            if (GoalReached(*this)) return Leave(*this, SoldierState::kWaitInCover);
            if (MoveFailed(*this) || Now() >= m_stateTimer) return ToCombat(*this);
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateWaitInCover(int& stage) {
    if (NewEnemy(*this) || TookDamage(*this) || InAttackReach(*this) || CanRangeAttack(*this) || HeardDanger(*this))
        return ToCombat(*this);
    switch (stage) {
        case 0:
        case 1:
            // Both stages share the turning code; the first one also stops the soldier and sets
            // the one-second wait, which must not restart on later updates.
            if (stage == 0) {
                Stop(*this);
                m_stateTimer = Now() + 1.0f;
            }
            // The dead zone of 5 keeps the soldier from fidgeting: a yaw difference of 4 plays
            // idle, one of 8 or -8 the matching turn.
            if (std::fabs(m_yawToEnemy) > 5.0f)
                UpdateActivity(GetRotateActivity(m_yawToEnemy), true);
            else
                PlayLooped(*this, ActIdle());
            if (stage == 0) return StageResult::kContinueAt + 1;
            return Now() >= m_stateTimer ? ToCombat(*this) : StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

// --- Retreat, evade and the butt strike.

int Soldier::StateRetreat(int& stage) {
    // Ends once the enemy is more than 6 units off, the same length the retreat move is asked for.
    if (!GetEnemy() || NewEnemy(*this) || HeardDanger(*this) || EnemyInFatality(*this) ||
        m_distToEnemy2d > kRetreatReach) {
        StopFiring();
        return ToCombat(*this);
    }
    // A change of stage is held here instead of returned at once, so the end of the move is still
    // checked below in the same update.
    int next = stage;
    switch (stage) {
        case 0:
            if (IsDormant()) return StageResult::kWait;
            // With no room to back away, the soldier falls back to cover while shooting.
            if (!StartRetreat()) return Leave(*this, SoldierState::kTakeCoverShooting);
            FaceEnemy(0.8f);
            RunningFire();
            return StageResult::kContinueAt + (CanRangeAttack(*this) ? 1 : 2);
        case 1:
            FaceEnemy(0.8f);
            if (!CanRangeAttack(*this)) {
                StopFiring();
                m_goal.activity = TranslateActivity(ActRunAim());
                next = 2;
            }
            break;
        case 2:
            FaceEnemy(0.8f);
            if (CanRangeAttack(*this)) {
                StartFiring();
                m_goal.activity = TranslateActivity(ActRunAimFire());
                next = 1;
            }
            break;
        default: return StageResult::kFailed;
    }
    if (MoveEnded(*this)) {
        StopFiring();
        return ToCombat(*this);
    }
    return next == stage ? StageResult::kWait : StageResult::kContinueAt + next;
}

int Soldier::StateEvade(int& stage) {
    static const int right = Act("EVADE_RIGHT");
    static const int left = Act("EVADE_LEFT");
    BaseEntity* enemy = GetEnemy();
    switch (stage) {
        case 0:
            StopFiring();
            m_evading = true;
            Stop(*this);
            // Kept for the end of the evasion, when the soldier runs back to where it stood.
            m_savePosition = GetPos();
            // The sign of the hit direction's heading picks the side, and zero goes right. The
            // direction is in the soldier's own axes, as the conversion in stage 2 shows.
            PlayOnce(*this, Heading(m_lastDamageDir) >= 0.0f ? right : left);
            // The lowest random bit gives one or two side steps.
            m_stepsToEvade = 1 + (plat::Random() & 1);
            return StageResult::kContinueAt + 1;
        case 1:
            if (enemy) RotateToYaw(Heading(m_enemyLastKnownPos - GetPos()));
            if (GetCurrentActivity() == kActivityNone || IsActivityDone()) {
                // With two steps, the first finished one lowers the count to 1 and plays another;
                // the second brings it to 0 and starts the way back.
                if (--m_stepsToEvade <= 0) {
                    m_evading = false;
                    const Vec3 back = m_savePosition - GetPos();
                    const float l = back.Length();
                    // The target lies half a unit past the starting place: from 0, evaded to 2
                    // along x, it is -0.5. If the soldier has not moved at all, the starting place
                    // itself is used.
                    const Vec3 beyond = m_savePosition + (l > 0.0f ? back * (0.5f / l) : Vec3{});
                    const bool fire = enemy && EnemyNoticed(*this);
                    if (fire)
                        StartFiring();
                    else
                        StopFiring();
                    WalkTo(*this, beyond, -1.0f, TranslateActivity(fire ? ActRunAimFire() : ActRunAim()));
                    return StageResult::kContinueAt + 2;
                }
                PlayOnce(*this, Heading(m_lastDamageDir) >= 0.0f ? right : left);
            }
            return StageResult::kWait;
        case 2:
            if (MoveEnded(*this)) {
                StopFiring();
                return ToCombat(*this);
            }
            if (enemy) {
                FaceEnemy(0.8f);
                RunningFire();
            } else {
                // The hit's side back in world axes.
                const Matrix44& m = GetWorldTransform();
                const Vec3 d = m.GetRow(0) * m_lastDamageDir.x + m.GetRow(1) * m_lastDamageDir.y +
                               m.GetRow(2) * m_lastDamageDir.z;
                const float l = d.Length();
                // With no enemy to face, the soldier looks at a point 10 units out along the hit
                // direction. A zero direction falls back to its own position.
                m_facingTargets.AddPoint(nullptr, GetPos() + (l > 0.0f ? d * (10.0f / l) : Vec3{}), 0.8f);
                StopFiring();
                m_goal.activity = TranslateActivity(ActRunAim());
            }
            return StageResult::kWait;
        default: return StageResult::kFailed;
    }
}

int Soldier::StateMeleeAttack(int& stage) {
    static const int attack = Act("ATTACK");
    switch (stage) {
        case 0:
            Stop(*this);
            PlayOnce(*this, attack);
            return StageResult::kContinueAt + 1;
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            m_melee.timeLeft = 0.0f;
            // After the strike a mobile soldier backs off from an enemy still within 3 units; one
            // that holds its position goes back to choosing a combat state.
            if (!m_holdPosition && GetEnemy() && m_distToEnemy2d < 3.0f) return Leave(*this, SoldierState::kRetreat);
            return ToCombat(*this);
        default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
