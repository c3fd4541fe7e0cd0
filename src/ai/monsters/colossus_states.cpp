// The colossus's behaviour modes: the four actions, the attack reach, the
// choice between enemies, the combat-state choice and its ten states. Every
// state ends by going back to the combat hub (16).
#include <cmath>
#include <cstdlib>

#include "actors/player_character.h"
#include "ai/monster_math.h"
#include "ai/monsters/colossus.h"
#include "app/clock/game_clock.h"
#include "entity/entity_helpers.h"
#include "platform/random.h"
#include "render/model/anim_names.h"

namespace vk2::ai {

using namespace monster_math;

namespace {

float Now() { return GameClock::gameTime; }
int Activity(const char* name) { return rend::GetActivityId(name); }
// Random() % 100 stays below 100, so Chance(100) holds every time and Chance(30) holds for
// remainders 0 to 29.
bool Chance(int percent) { return static_cast<int>(plat::Random() % 100) < percent; }
bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

bool InReach(const Colossus& c) { return Has(c.m_flagsC, MonsterFlagC::kInAttackReach); }
bool CanRange(const Colossus& c) { return Has(c.m_flagsC, MonsterFlagC::kCanRangeAttack); }
bool EnemySeen(const Colossus& c) { return Has(c.m_flagsC, MonsterFlagC::kEnemySeen); }
bool InFatality(const Colossus& c) { return Has(c.m_flagsC, MonsterFlagC::kEnemyInFatality); }

float Yaw(const Colossus& c) { return std::fabs(c.m_yawToEnemy); }
// The stand mode does not count as too close, so it neither picks the kick nor has its states
// broken off by a near enemy.
bool TooClose(Colossus& c) {
    return c.GetEnemy() && c.m_distToEnemy2d < c.m_tooCloseDist && c.m_behavior != ColossusMode::kStand;
}
// Offsets form a ladder in the final battle: above 9 a running state is broken off, above 8
// SelectCombatState picks the strafe, and StateStrafe goes on until the offset is down to 7. At
// 8.5 an attack under way may finish, but the next choice can already be a strafe.
bool FarAside(Colossus& c) {
    return c.GetEnemy() && std::fabs(c.m_offsetToEnemy) > 9.0f && c.m_behavior == ColossusMode::kFinalBattle;
}

// The states are cleared before the next one is queued; the other way round the clear would drop
// the new state too. The result of QueueState is passed up as the calling state's own result.
int Leave(Colossus& c, int state) {
    c.m_bestSoundLocked = false;
    c.VacateSquadSlot();
    c.m_stateThread.ClearStates();
    return c.m_stateThread.QueueState(state, 0.0f);
}
int ToCombat(Colossus& c) { return Leave(c, MonsterState::kCombat); }
// Leaving an attack state also ends both arm swings.
int LeaveAttack(Colossus& c, int state) {
    // Pain or a sideways enemy can end the attack in mid-animation, so the swings are stopped here
    // and not left to the animation.
    c.StopArmSwings();
    return Leave(c, state);
}

void Stop(Colossus& c) { c.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }
void Pursue(Colossus& c) { c.StartMoveOrder(MoveOrder(MoveOrderKind::kEnemy), 1); }
void PlayOnce(Colossus& c, int activity) { c.PlayActivity(activity, false, true, false); }
// The turn activity for the yaw, turning the body at the rotation speed
// toward the enemy.
void Turn(Colossus& c) {
    c.UpdateActivity(c.GetRotateActivity(c.m_yawToEnemy), true);
    // The height is dropped so that only the heading counts. A zero offset has no heading, hence
    // the length test before the turn.
    Vec3 to = c.m_enemyLastKnownPos - c.GetPos();
    to.y = 0.0f;
    if (c.GetEnemy() && to.LengthSq() > 0.0f) c.RotateToYaw(Heading(to));
}
bool Running(const Colossus& c) { return !c.IsActivityDone(); }

// With targets still in memory it stays in combat; only an empty memory sends it to idle.
int NoEnemyChoice(Colossus& c) {
    return c.m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
}

}  // namespace

// --- Actions.

void Colossus::ActionSetPursuitBehavior(const ActionArgs& args) {
    (void)args;
    // The mode is stored before the state is forced, because SelectCombatState and the states read
    // m_behavior. Naming BaseMonster in the call skips any override of SetState.
    m_behavior = ColossusMode::kPursuit;
    BaseMonster::SetState(MonsterState::kCombat, true);
}
void Colossus::ActionSetPausePursuitBehavior(const ActionArgs& args) {
    (void)args;
    m_behavior = ColossusMode::kPausePursuit;
    BaseMonster::SetState(MonsterState::kCombat, true);
}
void Colossus::ActionSetStandBehavior(const ActionArgs& args) {
    (void)args;
    m_behavior = ColossusMode::kStand;
    BaseMonster::SetState(MonsterState::kCombat, true);
}
void Colossus::ActionSetFinalBattleBehavior(const ActionArgs& args) {
    (void)args;
    m_behavior = ColossusMode::kFinalBattle;
    BaseMonster::SetState(MonsterState::kCombat, true);
}

// --- Reach and enemy choice.

void Colossus::UpdateAttackFlags() {
    // Both flags are cleared first, so without an enemy they stay off and no attack is chosen from
    // an old result.
    m_flagsC &= static_cast<uint8_t>(~(MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack));
    if (GetEnemy()) {
        const float d = m_distToEnemy2d;
        const float y = Yaw(*this);
        const float h = m_enemyLastKnownPos.y - GetPos().y;
        bool range = false;
        bool reach = false;
        if (m_behavior == ColossusMode::kFinalBattle) {
            // In the final battle height separates the two attacks: at equal distance and yaw, an
            // enemy 6 above gives the low attack and one 3 above the melee attack. At exactly 5.5
            // neither holds.
            range = d < m_distToAttack && h > 5.5f && h < 7.5f && y < 40.0f;
            reach = y < 40.0f && d < m_distToAttack && h < 5.5f;
        } else {
            // Here both flags can be set at once, and SelectCombatState has to decide between
            // them. The low attack has the wider angle: at a yaw of 50 it is possible while the
            // melee reach, limited to 40, is not.
            range = d < m_distToAttackNear && h > -0.6f && h < m_attackHeight && y < 70.0f;
            reach = y < 40.0f && (m_behavior == ColossusMode::kPursuit ? d < m_distToAttackNear : d < m_distToAttack);
        }
        if (range) m_flagsC |= MonsterFlagC::kCanRangeAttack;
        if (reach) m_flagsC |= MonsterFlagC::kInAttackReach;
    }
    const Vec3 f = GetDirection();
    const Vec3 p = GetPos();
    // The signed sideways distance from the line the body faces, positive on the side for which
    // StateStrafe plays STRAFE_RIGHT. Facing (0, 0, 1) with the enemy at x +9, z +20 gives 9 * 1 -
    // 20 * 0 = 9. It is refreshed even without an enemy, from the last known position.
    m_offsetToEnemy = (m_enemyLastKnownPos.x - p.x) * f.z - (m_enemyLastKnownPos.z - p.z) * f.x;
}

bool Colossus::IsAttackedEnemy(const BaseEntity* entity) const {
    if (!entity) return false;
    for (uint32_t i = 0; i < m_attackedCount; ++i)
        if (m_attackedEnemies[i] == entity->GetHandle()) return true;
    return false;
}

// Remembers an enemy that has had its share of attacks, so that ChooseEnemy can turn the pursuit
// modes to the other one. The player is never listed, nor is an enemy twice.
void Colossus::NoteAttackedEnemy() {
    // The attack states raise the count when they begin, whether or not the blow lands, so the
    // third attack is the first that can list an enemy. The count is not reset here.
    if (m_numHitsToEnemy < 3) return;
    BaseEntity* enemy = GetEnemy();
    if (!enemy || enemy == PlayerCharacter::s_player || IsAttackedEnemy(enemy)) return;
    if (m_attackedCount == kMaxAttackedEnemies) {
        // A full list drops its oldest entry by shifting down: with room for three, A B C becomes
        // B C and then B C D.
        for (uint32_t i = 1; i < m_attackedCount; ++i) m_attackedEnemies[i - 1] = m_attackedEnemies[i];
        --m_attackedCount;
    }
    m_attackedEnemies[m_attackedCount++] = enemy->GetHandle();
}

// Returns one of the two arguments or null when the mode prefers neither. The last line enforces
// this: the player or turret is returned only if it was offered as best or candidate.
BaseEntity* Colossus::ChooseEnemy(BaseEntity* best, BaseEntity* candidate) {
    BaseEntity* pick = nullptr;
    PlayerCharacter* player = PlayerCharacter::s_player;
    auto isolated = [](BaseEntity* e) {
        BaseMonster* m = BaseMonster::Cast(e);
        return m && (m->m_flagsC & MonsterFlagC::kSwarmIsolated);
    };
    switch (m_behavior) {
    case ColossusMode::kStand: {
        // A turret handle that still resolves takes precedence over the player.
        BaseEntity* turret = player ? GetEntityByHandle(player->m_turret) : nullptr;
        pick = turret ? turret : player;
        break;
    }
    case ColossusMode::kFinalBattle:
        // The order matters when both are isolated: best wins, then candidate, and the player is
        // the last resort.
        pick = isolated(best) ? best : isolated(candidate) ? candidate : player;
        break;
    case ColossusMode::kPursuit:
    case ColossusMode::kPausePursuit:
        // If both are listed the candidate is taken, since best is tested first. If neither is,
        // pick stays null.
        if (IsAttackedEnemy(best))
            pick = candidate;
        else if (IsAttackedEnemy(candidate))
            pick = best;
        break;
    default: break;
    }
    return pick == best || pick == candidate ? pick : nullptr;
}

// --- The combat choice.

int Colossus::SelectCombatState() {
    BaseEntity* enemy = GetEnemy();
    const float d = m_distToEnemy2d;
    const float y = Yaw(*this);
    switch (m_behavior) {
    case ColossusMode::kPursuit:
    case ColossusMode::kPausePursuit: {
        const bool pursuit = m_behavior == ColossusMode::kPursuit;
        // StatePain leaves at once when the enemy is too close, so choosing it then would only
        // bounce off the hub. The kick below ignores pain and goes first.
        if (m_needPain && !TooClose(*this)) return MonsterState::kPain;
        if (InFatality(*this)) return MonsterState::kCombat;
        if (!enemy) return NoEnemyChoice(*this);
        if (TooClose(*this)) return ColossusState::kThrowAway;
        if (InReach(*this) && CanRange(*this))
            return (plat::Random() & 1) ? ColossusState::kLowAttack : MonsterState::kMeleeAttack;
        if (CanRange(*this)) return ColossusState::kLowAttack;
        if (InReach(*this)) return MonsterState::kMeleeAttack;
        if (pursuit) {
            if (d < m_distToAttackNear && y < 10.0f) return MonsterState::kThreat;
            // StateApproaching records the enemy and its position when the move fails. Testing
            // that record here keeps it from walking at the same unreachable spot again.
            if (!m_failedTargets.Contains(enemy, m_enemyLastKnownPos)) return MonsterState::kApproaching;
            if (y > 25.0f) return MonsterState::kFaceEnemy;
        } else {
            if (d < m_distToAttackNear && y < 15.0f) return MonsterState::kThreat;
            if (y > 15.0f) return MonsterState::kFaceEnemy;
        }
        // With a yaw below 10 the odds are 50 in 100 for fire, 30 percent of the rest, so 15, for
        // the threat, and 35 for waiting.
        if (y < 10.0f && Chance(50)) return ColossusState::kFire;
        if (Chance(30)) return MonsterState::kThreat;
        return MonsterState::kCombatWait;
    }
    case ColossusMode::kStand:
        if (m_needPain) return MonsterState::kPain;
        if (InFatality(*this)) return MonsterState::kCombat;
        if (!enemy) return NoEnemyChoice(*this);
        if (CanRange(*this)) return ColossusState::kLowAttack;
        // An enemy on a turret is struck whenever it is in reach; others only 40 times in 100.
        if (InReach(*this) && (Chance(40) || EnemyOnTurret())) return MonsterState::kMeleeAttack;
        if (y > 25.0f) return MonsterState::kFaceEnemy;
        if (Chance(40)) return ColossusState::kFire;
        if (y < 10.0f && Chance(33)) return MonsterState::kThreat;
        return MonsterState::kCombatWait;
    case ColossusMode::kFinalBattle:
        if (m_needPain) return MonsterState::kPain;
        if (InFatality(*this)) return Chance(20) ? MonsterState::kThreat : MonsterState::kCombatWait;
        if (!enemy) return MonsterState::kCombatWait;
        // The strafe comes before every attack, because the attack states give up when the enemy
        // is too far aside.
        if (std::fabs(m_offsetToEnemy) > 8.0f) return ColossusState::kStrafe;
        if (TooClose(*this)) return ColossusState::kThrowAway;
        if (CanRange(*this) && Chance(30)) return ColossusState::kLowAttack;
        // Each roll acts on what the earlier ones left. For a seen enemy in reach and straight
        // ahead, that is 30 in 100 for melee, 21 for fire, 14.7 for the threat and 34.3 for
        // waiting.
        if (InReach(*this) && !CanRange(*this) && Chance(30)) return MonsterState::kMeleeAttack;
        if (y < 35.0f && EnemySeen(*this) && Chance(30)) return ColossusState::kFire;
        if (Chance(30)) return MonsterState::kThreat;
        return MonsterState::kCombatWait;
    default: return MonsterState::kCombat;
    }
}

// --- The states.

int Colossus::StateAttack(int& stage) {
    // This test runs on every call, before the stage, so it can break off the swing midway. Being
    // too close does not end this attack, as it does the low attack.
    if (m_needPain || FarAside(*this)) return LeaveAttack(*this, MonsterState::kCombat);
    switch (stage) {
    case 0:
        Stop(*this);
        UpdateAim(GameClock::delta);
        ++m_numHitsToEnemy;
        PlayOnce(*this, Activity(m_behavior == ColossusMode::kFinalBattle ? "STAND_ATTACK4" : "STAND_ATTACK"));
        return StageResult::kContinueAt + 1;
    case 1:
        if (Running(*this)) return StageResult::kWait;
        NoteAttackedEnemy();
        return LeaveAttack(*this, Chance(50) ? MonsterState::kCombat : MonsterState::kThreat);
    default: return StageResult::kFailed;
    }
}

int Colossus::StateLowAttack(int& stage) {
    if (m_needPain || TooClose(*this) || FarAside(*this)) return LeaveAttack(*this, MonsterState::kCombat);
    switch (stage) {
    case 0:
        Stop(*this);
        PlayOnce(*this, Activity(m_behavior == ColossusMode::kFinalBattle ? "STAND_ATTACK3" : "STAND_ATTACK2"));
        ++m_numHitsToEnemy;
        return StageResult::kContinueAt + 1;
    case 1:
        if (Running(*this)) return StageResult::kWait;
        NoteAttackedEnemy();
        return LeaveAttack(*this, Chance(80) ? MonsterState::kCombat : MonsterState::kThreat);
    default: return StageResult::kFailed;
    }
}

int Colossus::StateFire(int& stage) {
    // Fire leaves through ToCombat and not LeaveAttack: it does not touch the arm swings and adds
    // nothing to the hit count.
    if (m_needPain || TooClose(*this) || FarAside(*this)) return ToCombat(*this);
    switch (stage) {
    case 0:
        Stop(*this);
        PlayOnce(*this, Activity("STAND_FIRE"));
        return StageResult::kContinueAt + 1;
    case 1: return Running(*this) ? StageResult::kWait : ToCombat(*this);
    default: return StageResult::kFailed;
    }
}

// The kick tests neither pain nor closeness, so it plays on where other states give way.
int Colossus::StateThrowAway(int& stage) {
    switch (stage) {
    case 0:
        Stop(*this);
        PlayOnce(*this, Activity("ATTACK_KICK"));
        ++m_numHitsToEnemy;
        return StageResult::kContinueAt + 1;
    case 1: {
        BaseEntity* enemy = GetEnemy();
        // It turns to the enemy only while the animation blends in, using the blend time left as
        // the time for the turn. After that the direction of the kick is fixed.
        if (m_behavior != ColossusMode::kFinalBattle && enemy && IsAnimationBlending()) {
            Vec3 to = enemy->GetPos() - GetPos();
            to.y = 0.0f;
            if (to.LengthSq() > 0.0f) RotateToDirectionSmooth(to.GetNormalized(), GetBlendTimeLeft());
        }
        if (!Running(*this)) {
            NoteAttackedEnemy();
            return LeaveAttack(*this, MonsterState::kCombat);
        }
        // Even with the enemy far aside, the kick is kept until m_localTime has passed 0.5.
        if (m_behavior == ColossusMode::kFinalBattle && FarAside(*this) && m_localTime > 0.5f)
            return LeaveAttack(*this, MonsterState::kCombat);
        return StageResult::kWait;
    }
    default: return StageResult::kFailed;
    }
}

int Colossus::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    if (!enemy || InReach(*this) || CanRange(*this) || TooClose(*this) || m_needPain) return ToCombat(*this);
    switch (stage) {
    case 0:
        // An enemy already near is faced on the spot in stage 1; otherwise it walks in stage 2.
        if (m_distToEnemy2d < m_distToAttackNear) {
            Stop(*this);
            return StageResult::kContinueAt + 1;
        }
        Pursue(*this);
        return StageResult::kContinueAt + 2;
    case 1:
        if (Yaw(*this) < 10.0f) return ToCombat(*this);
        // While turning, it takes up the walk again only if the enemy gets beyond m_distToAttack,
        // not as soon as it leaves the near distance.
        if (m_distToEnemy2d > m_distToAttack) {
            Pursue(*this);
            return StageResult::kContinueAt + 2;
        }
        Turn(*this);
        return StageResult::kWait;
    case 2:
        m_facingTargets.AddEntity(enemy, 1.0f, 0.0f);
        if (m_distToEnemy2d < m_distToAttackNear) return ToCombat(*this);
        if (m_flagsB & MonsterFlagB::kMoveFailed) {
            // SelectCombatState looks this record up before it picks the approach again.
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ToCombat(*this);
        }
        if (!(m_flagsB & MonsterFlagB::kGoalReached)) return StageResult::kWait;
        // It reached the last known position and still sees no one, so the target is marked as
        // investigated.
        if (!EnemySeen(*this)) m_targetMemory.SetInvestigated(enemy);
        return ToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Colossus::StateThreat(int& stage) {
    if (TooClose(*this) || m_needPain || FarAside(*this)) return ToCombat(*this);
    switch (stage) {
    case 0:
        Stop(*this);
        // The comparison relies on the order of the modes: kStand and any mode valued above it
        // taunt, the lower ones threaten.
        PlayOnce(*this, Activity(m_behavior >= ColossusMode::kStand ? "TAUNT" : "THREAT"));
        return StageResult::kContinueAt + 1;
    case 1: return Running(*this) ? StageResult::kWait : ToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Colossus::StatePain(int& stage) {
    // Pain does not end this state as it ends the others, since m_needPain is what selected it.
    if (TooClose(*this) || FarAside(*this)) return ToCombat(*this);
    switch (stage) {
    case 0:
        Stop(*this);
        PlayOnce(*this, Activity("PAIN"));
        return StageResult::kContinueAt + 1;
    case 1: return Running(*this) ? StageResult::kWait : ToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Colossus::StateIdleWait(int& stage) {
    if (TooClose(*this) || m_needPain || FarAside(*this)) return ToCombat(*this);
    switch (stage) {
    case 0:
        Stop(*this);
        UpdateActivity(Activity("AGGRESSIVE_IDLE"), true);
        // Waits between 0.5 and 2 seconds; a remainder of 16384 gives about 1.25.
        m_stateTimer = Now() + 0.5f + 1.5f * static_cast<float>(plat::Random() % 32768) / 32767.0f;
        return StageResult::kContinueAt + 1;
    case 1: return Now() >= m_stateTimer ? ToCombat(*this) : StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int Colossus::StateRotateToEnemy(int& stage) {
    if (!GetEnemy() || TooClose(*this) || m_needPain) return ToCombat(*this);
    switch (stage) {
    case 0:
        Stop(*this);
        Turn(*this);
        return StageResult::kContinueAt + 1;
    case 1:
        Turn(*this);
        // It turns on to within 5 degrees, well inside the 15 or 25 at which the hub asks for a
        // turn, so a small drift does not start another.
        return Yaw(*this) >= 5.0f ? StageResult::kWait : ToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int Colossus::StateStrafe(int& stage) {
    // Cleared on every call, so a hit taken while strafing does not lead to the pain state
    // afterwards.
    m_needPain = false;
    auto play = [this] {
        UpdateActivity(Activity(m_offsetToEnemy > 0.0f ? "STRAFE_RIGHT" : "STRAFE_LEFT"), true);
    };
    switch (stage) {
    case 0:
        Stop(*this);
        play();
        m_stateTimer = Now() + 1.0f;
        return StageResult::kContinueAt + 1;
    case 1:
        // Each call with an offset above 7 restarts the second, so the enemy has to stay within 7
        // for a full second before the strafe ends.
        if (std::fabs(m_offsetToEnemy) > 7.0f) {
            m_stateTimer = Now() + 1.0f;
        } else if (Now() >= m_stateTimer) {
            return ToCombat(*this);
        }
        // Chosen anew each time, as the offset may have changed sign.
        play();
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
