// BaseMonster's shared state handlers and the two state choices. Every
// handler that finishes, or whose precondition breaks, returns to the combat
// hub (16), which forwards by the combat choice. Monster kinds replace a
// state by registering their own entry with the same id.
#include <cmath>

#include "ai/base_monster.h"
#include "ai/cover_search.h"
#include "ai/monster_math.h"
#include "ai/squad_link.h"
#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "level/tag_point.h"
#include "platform/random.h"
#include "render/material/technique.h"

namespace vk2::ai {

using namespace monster_math;

namespace {

// Activities of the shared states.
constexpr int kActPain = 135;
// The front variant of the throw is not listed here; StateCastedAway takes it from
// MonsterActivity.
constexpr int kActCastedAwayBack = 129;
constexpr int kActCastedAwayLeft = 130;
constexpr int kActCastedAwayRight = 131;
constexpr int kActEvade = 141;
// StateEvade uses a directional variant if the model has a sequence for it, and plain kActEvade
// otherwise.
constexpr int kActEvadeBack = 142;
constexpr int kActEvadeLeft = 143;
constexpr int kActEvadeRight = 144;
constexpr int kActAggressiveIdle = 145;
constexpr int kActThreat = 146;
constexpr int kActSwarmIsolate = 181;

// The relationship group of a monster isolated from its swarm.
constexpr uint32_t kIsolatedGroup = 31;
// Scene views a corpse counts as seen in.
constexpr uint32_t kSeenViewMask = 0xffff;
// The render pin and material parameter the dissolve drives.
constexpr int kDissolvePin = rend::kPinUser2;
constexpr int kDissolveParam = 1;
// Seconds, used when the entity definition has no valid table or holds a value that is not finite.
constexpr float kDefaultDissolveTime = 5.0f;

// Degrees. Yaw errors up to these limits count as facing the target, so the monster does not keep
// correcting tiny differences.
constexpr float kSoundTurnAngle = 10.0f;
constexpr float kEnemyFacedAngle = 5.0f;
constexpr float kRoamLength = 7.0f;

// Slot a monster takes to investigate a sound for its squad.
constexpr int kInvestigateSlot = 5;

// True if at least one of the given bits is set. InReachOrRange depends on this, as it passes two
// bits at once and wants either.
bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

bool HeardDanger(const BaseMonster& m) { return Has(m.m_flagsD, MonsterFlagD::kHeardDanger); }
bool HeardNoise(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kHeardNoise); }
bool NewEnemy(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kNewEnemy); }
bool TookDamage(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kTookDamage); }
bool EnemySeen(const BaseMonster& m) { return Has(m.m_flagsC, MonsterFlagC::kEnemySeen); }
bool InReachOrRange(const BaseMonster& m) {
    return Has(m.m_flagsC, MonsterFlagC::kInAttackReach | MonsterFlagC::kCanRangeAttack);
}
bool MoveFailed(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kMoveFailed); }
bool GoalReached(const BaseMonster& m) { return Has(m.m_flagsB, MonsterFlagB::kGoalReached); }

// Clears the queue and queues the state alone.
int Switch(BaseMonster& m, int stateId) {
    // StateCoverFromBestSound locks the best sound while it runs. Dropping the lock here frees it
    // on each way out that goes through a switch.
    m.m_bestSoundLocked = false;
    // The queue is emptied before the new state goes in, so nothing queued earlier can run ahead
    // of it. Handlers mostly return this result directly as their own stage result.
    m.m_stateThread.ClearStates();
    return m.m_stateThread.QueueState(stateId, 0.0f);
}

// Gives up the squad slot, then switches.
int Leave(BaseMonster& m, int stateId) {
    // A slot kept past the end of its state would still show as taken to the rest of the squad, so
    // it is released before the switch. Plain Switch leaves the slot alone.
    m.VacateSquadSlot();
    return Switch(m, stateId);
}
int ReturnToCombat(BaseMonster& m) { return Leave(m, MonsterState::kCombat); }

void StandStill(BaseMonster& m) { m.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }
void Pursue(BaseMonster& m) { m.StartMoveOrder(MoveOrder(MoveOrderKind::kEnemy), 1); }
void GoTo(BaseMonster& m, const Vec3& point, float arrive = -1.0f, int activity = 0) {
    MoveOrder order;
    order.InitToPosition(point);
    order.distance1 = arrive;
    order.activity = activity;
    m.StartMoveOrder(order, 1);
}

void PlayIdleActivity(BaseMonster& m, bool looped = true) {
    m.UpdateActivity(m.TranslateActivity(kActAggressiveIdle), looped);
}
void TurnToward(BaseMonster& m, float yawDelta, bool looped = true) {
    m.UpdateActivity(m.GetRotateActivity(yawDelta), looped);
}
// Plays the activity from its start, once.
void PlayOnce(BaseMonster& m, int activity) { m.PlayActivity(activity, false, true, false); }
// An activity plays and has not reached its last frame.
bool ActivityRunning(const BaseMonster& m) { return !m.IsActivityDone(); }

float OwnYaw(BaseMonster& m) { return MatrixYaw(m.GetWorldTransform()); }
float YawDeltaTo(BaseMonster& m, const Vec3& point) {
    // Own yaw minus the wanted heading: facing 30 with the point at 10 gives 20. StateCastedAway
    // subtracts the other way round, so the signs of the two must not be mixed.
    return Wrap180(OwnYaw(m) - Heading(point - m.GetPos()));
}

bool ModelHas(const BaseMonster& m, int activity) {
    const rend::RenderModel* model = m.GetModel();
    // A monster without a model has no activity at all, so callers fall back to their default.
    return model && model->FindSequenceForActivity(activity, nullptr);
}

Vec3 FlatUnit(Vec3 v) {
    v.y = 0.0f;
    const float l = v.Length();
    // With no horizontal part the result is the zero vector rather than a division by zero.
    // Callers pass it on as having no preferred direction.
    return l > 0.0f ? v * (1.0f / l) : Vec3{};
}

// The ideal yaw: the freest direction about the enemy's side, or about the
// monster's own facing.
void AimIdealYaw(BaseMonster& m) {
    const float yaw = m.GetEnemy() ? Heading(m.m_enemyLastKnownPos - m.GetPos()) : OwnYaw(m);
    m.m_idealYaw = m.FindOpenYaw(yaw);
}

// The render instance's dissolve controls.
void SetDissolvePin(BaseEntity& e) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    if (!instance) return;
    // The pin is recorded in the instance even when there is no live render entity; the hook below
    // additionally pushes it to one that exists.
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, 1u, instance->pinWord, kDissolvePin);
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kDissolvePin, 1u);
}
void SetDissolveParam(BaseEntity& e, float value) {
    EntityRenderInstance* instance = e.GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // Unlike the pin, the value is not stored in the instance. Without a render entity or a hook
    // it is simply dropped, and StateDissolve sends a fresh one on its next call.
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, kDissolveParam, value);
}

float DissolveTime(const BaseMonster& m) {
    const EntityDef* def = m.GetDef();
    if (!def || !def->table.IsValid()) return kDefaultDissolveTime;
    const float t = def->table.GetFloatDefault("dissolve_time", kDefaultDissolveTime);
    // A NaN here would make the dissolve timer NaN, and since no time compares as reaching NaN the
    // corpse would wait forever.
    return std::isfinite(t) ? t : kDefaultDissolveTime;
}

bool ForcedDissolving() {
    const GameLogic* logic = GetGameLogic();
    return logic && logic->forcedDissolving;
}

float Now() { return GameClock::gameTime; }

}  // namespace

// --- The choices.

int BaseMonster::SelectIdleState() {
    return m_patrolTarget != kNoEntity ? MonsterState::kScriptPatrol : MonsterState::kIdle;
}

// The tests run in order of priority and the first match wins: danger, then staying put, then the
// enemy, then noise, then memory. Returning kCombat means the hub itself keeps the monster.
int BaseMonster::SelectCombatState() {
    // The flag alone is not enough; the best sound must itself be a danger, because the cover
    // state takes its position and radius from it.
    if (HeardDanger(*this) && m_bestSound.kind == StimulusKind::kDanger) return MonsterState::kTakeCoverFromBestSound;
    // During a fatality on the enemy, or while in ambush, the monster stays in the hub whatever it
    // sees or hears, danger excepted.
    if (Has(m_flagsC, MonsterFlagC::kEnemyInFatality) || m_ambush) return MonsterState::kCombat;
    if (BaseEntity* enemy = GetEnemy()) {
        // Reach is tested before sight, so an enemy within reach is attacked rather than
        // approached.
        if (Has(m_flagsC, MonsterFlagC::kInAttackReach)) return MonsterState::kMeleeAttack;
        if (!EnemySeen(*this) && m_failedTargets.Contains(enemy, m_enemyLastKnownPos)) return MonsterState::kSeek;
        if (EnemySeen(*this)) return MonsterState::kApproaching;
    }
    if (HeardNoise(*this)) {
        // The distance test comes first, so a squad member that is not the nearest never takes the
        // slot. One member goes to look and the others only turn to the sound. A monster without a
        // squad passes both tests and goes itself.
        if (IsNearestSquadMember(StimulusList::GetPosition(m_bestSound), true) && OccupySquadSlot(kInvestigateSlot))
            return MonsterState::kInvestigateSound;
        return MonsterState::kFaceBestSound;
    }
    // Remembered targets hold the monster in the hub. Only an empty memory lets it go idle, which
    // also fires the return to idle event.
    return m_targetMemory.Count() > 0 ? MonsterState::kCombat : MonsterState::kIdle;
}

// --- The hub and the idle stand.

int BaseMonster::StateIdle(int& stage) {
    (void)stage;
    // The handler has no stages. It returns kWait and repeats these checks on each run, so an
    // enemy, a noise or a newly set patrol target takes effect on the next one.
    if (GetEnemy() || HeardNoise(*this)) return Switch(*this, MonsterState::kCombat);
    const int next = SelectIdleState();
    if (next != MonsterState::kIdle) return Switch(*this, next);
    StandStill(*this);
    PlayIdleActivity(*this);
    return StageResult::kWait;
}

int BaseMonster::StateCombat(int& stage) {
    // The choice is made again on each call, before the stage is looked at, so the hub can forward
    // from any point of its stand or turn.
    const int next = SelectCombatState();
    // The approach, seek-sound and wait handlers return here while this flag is set. Clearing it
    // before forwarding keeps them from bouncing straight back on their first call.
    m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kNewEnemy);
    if (next == MonsterState::kIdle) {
        // Fired from the hub only, so a monster that was merely idle does not report a return.
        m_returnToIdleEvent.Fire(Variant(), this, this);
        return Switch(*this, MonsterState::kIdle);
    }
    if (next != MonsterState::kCombat) return Switch(*this, next);
    switch (stage) {
    case 0:
        StandStill(*this);
        // An ambushing monster keeps its facing; the others turn to the open direction nearest to
        // the enemy or to their own yaw.
        if (!m_ambush) {
            AimIdealYaw(*this);
            // True means a turn is under way, which stage 1 waits out. False means the yaw already
            // fits and stage 1 is skipped.
            if (StartTurnToIdealYaw()) return StageResult::kContinueAt + 1;
        }
        PlayIdleActivity(*this);
        return StageResult::kContinueAt + 2;
    case 1:
        if (StartTurnToIdealYaw()) return StageResult::kWait;
        PlayIdleActivity(*this);
        return StageResult::kContinueAt + 2;
    // The stand has no end of its own. It lasts until the choice at the top gives another state.
    case 2: return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

// --- Closing in, seeking, investigating.

int BaseMonster::StateApproaching(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // Coming into melee reach or gaining a ranged attack ends the approach, and the hub then
    // chooses again.
    if (!enemy || NewEnemy(*this) || InReachOrRange(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        // Closer than the attack distance there is nothing to walk for, so the monster stands and
        // turns. With an attack distance of 2, an enemy at 1.5 leads to stage 1 and one at 3 to
        // the pursuit.
        if (m_distToAttack > m_distToEnemy2d) {
            StandStill(*this);
            return StageResult::kContinueAt + 1;
        }
        Pursue(*this);
        return StageResult::kContinueAt + 2;
    case 1:
        // An enemy that steps back out of the attack distance is pursued again. Equal distances
        // keep the stand, because the test is strict.
        if (m_distToEnemy2d > m_distToAttack) {
            Pursue(*this);
            return StageResult::kContinueAt + 2;
        }
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kWait;
    case 2:
        // Within 5 units the enemy is added as a facing target on each call, so the monster can
        // look at it while still moving.
        if (m_distToEnemy2d < 5.0f) m_facingTargets.AddEntity(enemy, 0.8f, 0.0f);
        if (GoalReached(*this)) {
            // Arriving without seeing the enemy means the remembered place was empty, so that
            // memory is marked as investigated.
            if (!EnemySeen(*this)) m_targetMemory.SetInvestigated(enemy);
            return ReturnToCombat(*this);
        }
        if (MoveFailed(*this)) {
            // The place is stored together with the enemy, the same pair SelectCombatState looks
            // up when it chooses.
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ReturnToCombat(*this);
        }
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateInvestigate(int& stage) {
    // Each of these exits goes through Leave, which also gives back the slot taken for the
    // investigation.
    if (NewEnemy(*this) || HeardDanger(*this) || EnemySeen(*this)) return ReturnToCombat(*this);
    // Read again on each call. The sound is not locked here, so a newer best sound changes the
    // point the tests below use.
    const Vec3 sound = StimulusList::GetPosition(m_bestSound);
    switch (stage) {
    case 0:
        // 16 is a squared distance, so this means closer than 4 units. With a clear line as well,
        // turning to the sound is enough and no walk is ordered.
        if ((sound - GetPos()).LengthSq() < 16.0f && HasLineOfSightTo(sound))
            return Leave(*this, MonsterState::kFaceBestSound);
        GoTo(*this, sound, 3.0f);
        return StageResult::kContinueAt + 1;
    case 1:
        if (MoveFailed(*this)) {
            const Vec3 d = GetGoalPosition() - sound;
            // When the way fails but the goal lies beside the sound, the monster turns to it
            // instead. The limit holds per axis, so an offset of 2.9 in both x and z passes
            // although it is about 4.1 long.
            if (std::fabs(d.x) < 3.0f && std::fabs(d.y) < 3.0f && std::fabs(d.z) < 3.0f)
                return Leave(*this, MonsterState::kFaceBestSound);
        }
        if (GoalReached(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateRotateToBestSound(int& stage) {
    if (NewEnemy(*this) || HeardDanger(*this) || EnemySeen(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        StandStill(*this);
        // Time alone ends this state. A monster that faces the sound early keeps standing until
        // the 1.5 seconds are over.
        m_stateTimer = Now() + 1.5f;
        // The position is saved so that a later best sound cannot swing the turn halfway through.
        m_savePosition = StimulusList::GetPosition(m_bestSound);
        const float d = YawDeltaTo(*this, m_savePosition);
        // The first activity is played unlooped, and stage 1 goes on with looped ones. Errors of
        // 10 degrees or less get the idle activity in place of a turn.
        if (std::fabs(d) > kSoundTurnAngle) TurnToward(*this, d, false);
        else PlayIdleActivity(*this, false);
        return StageResult::kContinueAt + 1;
    }
    case 1: {
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        const float d = YawDeltaTo(*this, m_savePosition);
        if (std::fabs(d) > kSoundTurnAngle) TurnToward(*this, d);
        else PlayIdleActivity(*this);
        return StageResult::kWait;
    }
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateRotateToEnemy(int& stage) {
    if (!GetEnemy() || NewEnemy(*this) || InReachOrRange(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        TurnToward(*this, m_yawToEnemy);
        return StageResult::kContinueAt + 1;
    case 1:
        // The yaw to the enemy changes as both move, so the turn is chosen again on each call,
        // until the error falls below 5 degrees.
        TurnToward(*this, m_yawToEnemy);
        if (std::fabs(m_yawToEnemy) < kEnemyFacedAngle) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateSeek(int& stage) {
    BaseEntity* enemy = GetEnemy();
    // Catching sight of the enemy is the aim, so it ends the search at once. The last known
    // position serves only while the enemy stays unseen.
    if (!enemy || EnemySeen(*this) || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: Pursue(*this); return StageResult::kContinueAt + 1;
    case 1:
        if (MoveFailed(*this)) {
            // A blocked way and an arrival are remembered differently: the first records the place
            // as failed for this enemy, the second marks the enemy's memory as investigated.
            m_failedTargets.Add(m_enemyLastKnownPos, enemy);
            return ReturnToCombat(*this);
        }
        if (GoalReached(*this)) {
            m_targetMemory.SetInvestigated(enemy);
            return ReturnToCombat(*this);
        }
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateFlee(int& stage) {
    if (!GetEnemy() || HeardDanger(*this)) return ReturnToCombat(*this);
    switch (stage) {
    // The limit covers the whole flight. It is set once here, and stage 1 can start further legs
    // without extending it.
    case 0: m_stateTimer = Now() + 5.0f; return StageResult::kContinueAt + 1;
    case 1:
        // The preferred direction points away from the last known position, flattened to the
        // ground. If the monster stands exactly there it is zero and leaves the choice open.
        if (StartWanderMove(m_distToFlee, FlatUnit(GetPos() - m_enemyLastKnownPos))) return StageResult::kContinueAt + 2;
        // The hub is already queued by this call. The handler then answers kStop instead of
        // passing on the queue result.
        ReturnToCombat(*this);
        return StageResult::kStop;
    case 2:
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        // A finished or blocked leg is not the end; stage 1 picks another one while time remains.
        if (MoveFailed(*this) || GoalReached(*this)) return StageResult::kContinueAt + 1;
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateAttack(int& stage) {
    (void)stage;
    // This shared entry performs no attack. It gives up the slot and goes back to the hub at once.
    ReturnToCombat(*this);
    return StageResult::kStop;
}

// --- Played reactions.

int BaseMonster::StatePain(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, kActPain);
        return StageResult::kContinueAt + 1;
    // No enemy, noise or danger check interrupts the reaction. It plays to its last frame before
    // the hub chooses again.
    case 1: return ActivityRunning(*this) ? StageResult::kWait : ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateThreat(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, kActThreat);
        return StageResult::kContinueAt + 1;
    case 1: return ActivityRunning(*this) ? StageResult::kWait : ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateEvade(int& stage) {
    switch (stage) {
    case 0: {
        StandStill(*this);
        const float y = Heading(m_lastDamageDir);
        int activity = kActEvade;
        // Without a backward sequence a hit from behind falls through to the side test. For
        // example, a yaw of 150 then becomes an evade to the right if the model has one, and the
        // plain evade if not.
        if (std::fabs(y) > 135.0f && ModelHas(*this, kActEvadeBack)) {
            activity = kActEvadeBack;
        } else if (std::fabs(y) > 45.0f) {
            const int side = y > 0.0f ? kActEvadeRight : kActEvadeLeft;
            if (ModelHas(*this, side)) activity = side;
        }
        // If this evade is already the current activity it is not played anew. Only its end
        // markers are cleared, so that stage 1 does not take the earlier end for this one.
        if (GetCurrentActivity() == activity) {
            m_lastFrame = false;
            m_playingLastFrame = false;
            m_cycled = false;
        } else {
            PlayOnce(*this, activity);
        }
        return StageResult::kContinueAt + 1;
    }
    case 1: return ActivityRunning(*this) ? StageResult::kWait : ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateCastedAway(int& stage) {
    switch (stage) {
    case 0: {
        StandStill(*this);
        const Vec3 d = m_castedAwayDir;
        // The throw's direction in the monster's own frame.
        const float y = Wrap180(Heading(d) - OwnYaw(*this));
        // The small term keeps the length above zero. A throw straight up gives a length of about
        // 0.000345 and a zero horizontal direction instead of a division by zero.
        const float l = std::sqrt(d.x * d.x + d.z * d.z + 1.1920929e-7f);
        const Vec3 h{d.x / l, 0.0f, d.z / l};
        // The four cases split the circle into quarters, and the monster is turned so that the
        // played activity lines up with the throw. Thrown at 20 degrees it faces along the flight,
        // at 170 against it, and at 90 or -90 across it. Exactly 45 or 135 counts as sideways.
        if (std::fabs(y) < 45.0f) {
            FaceDirection(h);
            PlayOnce(*this, MonsterActivity::kCastedAwayFront);
        } else if (std::fabs(y) > 135.0f) {
            FaceDirection(h * -1.0f);
            PlayOnce(*this, kActCastedAwayBack);
        } else if (y > 0.0f) {
            FaceDirection(Vec3{h.z, 0.0f, -h.x});
            PlayOnce(*this, kActCastedAwayLeft);
        } else {
            FaceDirection(Vec3{-h.z, 0.0f, h.x});
            PlayOnce(*this, kActCastedAwayRight);
        }
        return StageResult::kContinueAt + 1;
    }
    case 1:
        // Checked before the activity on each call of this stage. A monster off the ground is
        // killed with damage equal to its current health, marked as a fall that never gibs.
        if (!Has(m_flagsB, MonsterFlagB::kOnGround)) {
            DamageInfo info;
            info.Init(nullptr, nullptr, GetHealth(), DamageType::kFall | DamageType::kNeverGib);
            Killed(info);
            // There is no return to the hub, since the monster has just been killed.
            return StageResult::kDone;
        }
        return ActivityRunning(*this) ? StageResult::kWait : ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateConvulsion(int& stage) {
    switch (stage) {
    // No activity is started here. Stage 1 waits for whichever one the monster was already
    // playing, and two more seconds follow.
    case 0: StandStill(*this); return StageResult::kContinueAt + 1;
    case 1:
        if (ActivityRunning(*this)) return StageResult::kWait;
        m_stateTimer = Now() + 2.0f;
        return StageResult::kContinueAt + 2;
    case 2: return Now() >= m_stateTimer ? ReturnToCombat(*this) : StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

// --- The corpse.

int BaseMonster::StateDissolve(int& stage) {
    // Without a model there is nothing to fade, so the corpse is removed at once.
    if (!GetModel()) {
        Remove();
        return StageResult::kDone;
    }
    int at = stage;  // stage 1 goes on as 2 in the same call
    for (;;) {
        switch (at) {
        case 0:
            // A forced dissolve skips stage 1 and with it the test for being seen: one second of
            // waiting, then the fade. Corpses marked as not needing a dissolve are left out.
            if (!m_notNeedDissolve && ForcedDissolving()) {
                m_flagsD &= static_cast<uint8_t>(~MonsterFlagD::kAlienDissolve);
                SetFlag(EntityFlags::kUsable, false);
                m_stateTimer = Now() + 1.0f;
                return StageResult::kContinueAt + 2;
            }
            m_stateTimer = Now() + DissolveTime(*this);
            return StageResult::kContinueAt + 1;
        case 1:
            // The alien dissolve begins once the corpse is no longer usable. It is tested ahead of
            // m_notNeedDissolve, so that mark does not hold it back.
            if (Has(m_flagsD, MonsterFlagD::kAlienDissolve) && !HasFlag(EntityFlags::kUsable)) {
                PlaySound(this, 0, "alien_dissolve", 0);
                return StageResult::kContinueAt + 4;
            }
            if (m_notNeedDissolve) return StageResult::kWait;
            // Each frame in view restarts the delay, so the full time must pass unseen. With 5
            // seconds, a corpse last seen at 12 starts to fade at 17.
            if (IsRenderedThisFrame(kSeenViewMask)) {
                m_stateTimer = Now() + DissolveTime(*this);
                return StageResult::kWait;
            }
            // Only the local copy moves on. When stage 2 answers kWait the stored stage is still
            // 1, so the next call tests visibility again.
            at = 2;
            continue;
        case 2: return Now() >= m_stateTimer ? StageResult::kContinueAt + 4 : StageResult::kWait;
        case 4:
            // The pin is set before the parameter it goes with, and the parameter starts slightly
            // below zero, ahead of the climb in stage 5.
            SetDissolvePin(*this);
            SetDissolveParam(*this, -0.1f);
            SetFlag(EntityFlags::kUsable, false);
            m_stateTimer = Now() + 1.0f;
            return StageResult::kContinueAt + 5;
        case 5:
            if (Now() < m_stateTimer) {
                // The value rises from 0 to 1 over the last second; with 0.25 seconds left it is
                // 0.75. At the end the entity is removed rather than given the value 1.
                SetDissolveParam(*this, 1.0f - (m_stateTimer - Now()));
                return StageResult::kWait;
            }
            Remove();
            return StageResult::kDone;
        default: return StageResult::kFailed;
        }
    }
}

// --- Wandering and scripted orders.

int BaseMonster::StateRoam(int& stage) {
    if (NewEnemy(*this) || TookDamage(*this) || HeardNoise(*this) || InReachOrRange(*this) || HeardDanger(*this))
        return ReturnToCombat(*this);
    // The wandering is centred on the nearest remembered position, and it is looked up again on
    // each call.
    const Vec3 centre = GetNearestRememberedPosition();
    switch (stage) {
    case 0:
    case 1: {
        const Vec3 v = centre - GetPos();
        const float l = v.Length();
        // Within 7 units of the centre no direction is preferred. Farther out the walk is drawn
        // back to it, and the length is then at least 7, so the division cannot fail.
        const Vec3 preferred = l < kRoamLength ? Vec3{} : v * (1.0f / l);
        if (StartWanderMove(kRoamLength, preferred)) {
            // The walk activity is set after the wander move has started, because that move takes
            // no activity of its own.
            m_goal.activity = TranslateActivity(MonsterActivity::kWalk);
            return StageResult::kContinueAt + 3;
        }
        return StageResult::kContinueAt + 2;
    }
    case 2: {
        // Used when no wander move could be started. A random value of 0 gives minus pi and 32767
        // gives pi; whatever the value, the goal lies on the 7 unit circle around the centre.
        const float a = static_cast<float>(plat::Random()) * 6.2831855f / 32767.0f - 3.1415927f;
        GoTo(*this, centre + Vec3{kRoamLength * std::cos(a), 0.0f, kRoamLength * std::sin(a)},
             4.0f * GetHullRadius(), TranslateActivity(MonsterActivity::kWalk));
        return StageResult::kContinueAt + 3;
    }
    case 3:
        // A failed walk ends the leg just as an arrival does, and the monster looks around where
        // it stopped.
        if (!MoveFailed(*this) && !GoalReached(*this)) return StageResult::kWait;
        StandStill(*this);
        m_idealYaw = FindOpenYaw(OwnYaw(*this));
        return StageResult::kContinueAt + 4;
    case 4:
        if (!StartTurnToIdealYaw()) {
            PlayOnce(*this, kActAggressiveIdle);
            return StageResult::kContinueAt + 5;
        }
        // A turn in progress is waited out by stage 5 in the same way as the idle activity,
        // through the end of what is playing.
        [[fallthrough]];
    case 5: return IsActivityDone() ? ReturnToCombat(*this) : StageResult::kContinueAt + 5;
    default: return StageResult::kFailed;
    }
}

// No order is started here. The state watches a move that was given to the monster beforehand.
int BaseMonster::StateScriptRunTo(int& stage) {
    if (stage != 0 && stage != 1) return StageResult::kFailed;
    bool finish = MoveFailed(*this) || GoalReached(*this);
    if (!finish) {
        // While the monster is scripted only the end of the move counts. Once the flag has gone, a
        // seen enemy, danger or damage may also cut the run short.
        if (IsScripted()) return StageResult::kWait;
        finish = (GetEnemy() && EnemySeen(*this)) || HeardDanger(*this) || TookDamage(*this);
        if (!finish) return StageResult::kWait;
    }
    // SetState refuses unforced changes on a scripted monster, so the flag must not outlive the
    // run.
    m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kScripted);
    // The event reports an arrival only. A failed or interrupted run ends without it.
    if (GoalReached(*this)) m_goalReachedEvent.Fire(Variant(), GetGoalEntity(), this);
    return ReturnToCombat(*this);
}

int BaseMonster::StateScriptPatrol(int& stage) {
    if (GetEnemy() || HeardNoise(*this) || HeardDanger(*this) || TookDamage(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0: {
        MoveOrder order(MoveOrderKind::kEntity);
        TagPoint* point = GetPatrolTarget();
        order.target = point ? point->GetHandle() : kNoEntity;
        order.activity = TranslateActivity(MonsterActivity::kWalk);
        StartMoveOrder(order, 1);
        return StageResult::kContinueAt + 1;
    }
    case 1:
        if (MoveFailed(*this)) {
            // The patrol ends: the idle choice must not start it over.
            m_patrolTarget = kNoEntity;
            return Leave(*this, MonsterState::kIdle);
        }
        if (GoalReached(*this)) {
            StandStill(*this);
            return StageResult::kContinueAt + 2;
        }
        return StageResult::kWait;
    case 2: {
        TagPoint* point = GetPatrolTarget();
        // Own yaw minus the direction of the point, the same order as YawDeltaTo. Without a point
        // the difference is 0 and no turn is made.
        const float d = point ? Wrap180(OwnYaw(*this) - Heading(point->GetDirection())) : 0.0f;
        // The stage repeats until the error is within m_yawToFace, and only then does the idle
        // activity play.
        if (std::fabs(d) > m_yawToFace) {
            TurnToward(*this, d, false);
            return StageResult::kWait;
        }
        PlayOnce(*this, kActivityIdle);
        return StageResult::kContinueAt + 3;
    }
    case 3: {
        if (!IsActivityDone()) return StageResult::kWait;
        TagPoint* current = GetPatrolTarget();
        if (TagPoint* next = GetNextPatrolPoint()) {
            // Moving the target to the next point and going back to stage 0 starts the next leg
            // without leaving the state.
            m_patrolTarget = next->GetHandle();
            return StageResult::kContinueAt + 0;
        }
        // The last point of the path is passed with the event, so it was fetched before the target
        // is cleared below.
        m_goalReachedEvent.Fire(Variant(), current, this);
        m_patrolTarget = kNoEntity;
        return Leave(*this, MonsterState::kIdle);
    }
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StatePlayActivity(int& stage) {
    (void)stage;
    // The activity was started before this state began. Its end also ends the scripted order.
    if (ActivityRunning(*this)) return StageResult::kWait;
    m_flagsA &= static_cast<uint8_t>(~MonsterFlagA::kScripted);
    return ReturnToCombat(*this);
}

int BaseMonster::StateSwarmIsolateStart(int& stage) {
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayOnce(*this, kActSwarmIsolate);
        m_flagsC |= MonsterFlagC::kSwarmIsolated;
        // The squad is told of a death, although the monster lives on, so it treats the member as
        // lost.
        if (GetSquad()) LeaveSquad(true);
        // LeaveSquad has cleared this already. The line matters when the handle did not lead to a
        // squad and the call was skipped.
        m_squad = kNoEntity;
        // Think runs the isolation update while this timer is above zero.
        m_swarmIsolateTimer = m_swarmIsolateFullTime;
        return StageResult::kContinueAt + 1;
    case 1:
        if (ActivityRunning(*this)) return StageResult::kWait;
        // The monster changes its relationship group only after the activity has ended, not when
        // the isolation begins.
        ApplyRelationshipGroup(kIsolatedGroup);
        return ReturnToCombat(*this);
    default: return StageResult::kFailed;
    }
}

// --- Cover.

int BaseMonster::StateWaitInCover(int& stage) {
    if (NewEnemy(*this) || TookDamage(*this) || InReachOrRange(*this) || HeardDanger(*this))
        return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        // Cover is held for one second and then the hub chooses again. New damage, a new enemy or
        // danger ends it sooner.
        m_stateTimer = Now() + 1.0f;
        AimIdealYaw(*this);
        return StageResult::kContinueAt + 1;
    case 1:
        if (Now() >= m_stateTimer) return ReturnToCombat(*this);
        if (!StartTurnToIdealYaw()) PlayIdleActivity(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateCoverFromBestSound(int& stage) {
    const float radius = m_bestSound.radius;
    const Vec3 sound = StimulusList::GetPosition(m_bestSound);
    switch (stage) {
    case 0: {
        // The later stages use the position and radius of this sound again, so it must not be
        // replaced midway. Switch takes the lock off. There is also no exit on danger above,
        // because danger is what brings the monster here.
        m_bestSoundLocked = true;
        // Cover is sought between half and one and a half times the radius: for a radius of 10,
        // from 5 to 15 units.
        const CoverSpot spot = FindCoverNode(MakeCoverSearcher(*this), sound, sound, 0.5f * radius, 1.5f * radius);
        if (!spot.found) return StageResult::kContinueAt + 1;
        MoveOrder order;
        order.InitToPosition(spot.point);
        // The node goes along with the point, so the order carries the graph node that the search
        // found.
        order.goalNode = spot.node;
        StartMoveOrder(order, 1);
        return StageResult::kContinueAt + 3;
    }
    case 1: {
        Vec3 v = GetPos() - sound;
        v.y = 0.0f;
        // The wander covers what is left of the radius, but at least 3 units. With a radius of 10,
        // a monster 4 units from the sound goes 6, and one 9 units away goes 3.
        const float length = std::fmax(radius - v.Length(), 3.0f);
        return StartWanderMove(length, FlatUnit(v)) ? StageResult::kContinueAt + 3 : StageResult::kContinueAt + 2;
    }
    case 2: {
        Vec3 v = GetPos() - sound;
        v.y = 0.0f;
        // The last resort is a straight line away from the sound, with a lower minimum of 2 units.
        const float length = std::fmax(radius - v.Length(), 2.0f);
        const Vec3 to = GetPos() + FlatUnit(v) * length;
        // The walk sweep the world graph walks with (none installed: no
        // ground, no step).
        WalkResult walk;
        if (WorldGraphWalker* walker = GetWorldGraphWalker())
            walker->Walk(GetPos(), walk, to, MakeMonsterWalkAgent(this, m_hullType, static_cast<uint32_t>(m_clipMask)));
        // A sweep of 0.1 units or less counts as blocked, and the monster goes back to the hub.
        if (walk.travelled > 0.1f) {
            // The goal is where the sweep ended, which may be short of the point aimed for.
            GoTo(*this, walk.end);
            return StageResult::kContinueAt + 3;
        }
        return ReturnToCombat(*this);
    }
    case 3:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateCoverFromDamage(int& stage) {
    if (NewEnemy(*this) || Has(m_flagsC, MonsterFlagC::kEnemyVisible) || InReachOrRange(*this) ||
        HeardDanger(*this)) {
        // The damage is taken as dealt with on this exit. Left set, the flag would make
        // StateCombatWait and StateRoam return at once.
        m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kTookDamage);
        return ReturnToCombat(*this);
    }
    switch (stage) {
    case 0: {
        const Vec3 at = GetPos();
        // The search is made around the monster's own position, up to 15 units, as the enemy is
        // not visible in this state.
        const CoverSpot spot = FindCoverNode(MakeCoverSearcher(*this), at, at + Vec3{0.0f, 0.5f, 0.0f}, 0.0f, 15.0f);
        if (!spot.found) {
            ReturnToCombat(*this);
            return StageResult::kStop;
        }
        MoveOrder order;
        order.InitToPosition(spot.point);
        order.goalNode = spot.node;
        StartMoveOrder(order, 1);
        // There is no stage 1 here; the walk is watched in stage 2.
        return StageResult::kContinueAt + 2;
    }
    case 2:
        if (GoalReached(*this)) return Leave(*this, MonsterState::kWaitInCover);
        if (MoveFailed(*this)) return ReturnToCombat(*this);
        return StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

int BaseMonster::StateCombatWait(int& stage) {
    if (HeardDanger(*this) || NewEnemy(*this) || TookDamage(*this)) return ReturnToCombat(*this);
    switch (stage) {
    case 0:
        StandStill(*this);
        PlayIdleActivity(*this);
        // Half a second plus a random part, so monsters that begin together do not all leave
        // together. A random value of 65535 adds one full second.
        m_stateTimer = Now() + 0.5f + static_cast<float>(plat::Random()) / 65535.0f;
        return StageResult::kContinueAt + 1;
    case 1: return Now() >= m_stateTimer ? ReturnToCombat(*this) : StageResult::kWait;
    default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
