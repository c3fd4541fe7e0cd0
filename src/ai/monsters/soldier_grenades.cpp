// The soldier's grenades: the throw decision, the toss planning, the throw
// states and the scripted throw.
#include <cmath>

#include "actors/weapons/grenades.h"
#include "ai/cover_search.h"
#include "ai/monster_math.h"
#include "ai/monsters/soldier.h"
#include "ai/squad.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/action_events.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/traces.h"
#include "physics/physics_world.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"

namespace vk2::ai {

using namespace monster_math;

namespace {

// Decides whether a soldier may throw a grenade, works out the launch velocity, plays the throw
// and spawns the grenade. CheckGrenadeThrow filters by count, time, range and squad mates, then
// PlanGrenadeToss picks a direct or a high arc and stores the result in m_vecTossVelocity. That
// field links the rest: the throw states turn the soldier along it and ReleaseGrenade launches
// with it, so a plan has to succeed before a throw begins. The scripted throw, from
// ActionForceGrenade to StateForceGrenade, plans for itself and skips the count, time, range and
// squad tests.
constexpr uint32_t kTossGroup = 3;
constexpr uint32_t kThrowerMask = 4275;  // the rays from the thrower
constexpr uint32_t kFlightMask = 4147;   // the rays along the flight
constexpr float kThrowSpeed = 12.0f;     // along the chord, direct tosses
constexpr float kMinThrowDistance = 3.0f;
constexpr float kMaxThrowDistance = 25.0f;
constexpr float kMateClearance = 5.0f;
constexpr float kLobHeight = 4.0f;
constexpr float kCeilingGap = 0.3f;
constexpr float kMinRiseTime = 0.1f;
// Shorter chords have no direction to throw along.
constexpr float kMinChord = 0.1f;
constexpr float kRetryAfterFailure = 1.0f;
constexpr float kRetryAfterThrow = 5.0f;
// Degrees. A toss 50 degrees off starts a turn that runs until less than 20 are left, while one 30
// degrees off is thrown at once and the throw stage turns the rest.
constexpr float kTurnBeforeThrow = 45.0f;
constexpr float kTurnedEnough = 20.0f;
constexpr float kThrowTurnSpeed = 25.0f;
constexpr uint32_t kClearLegColour = 0xff00ff00u;
constexpr uint32_t kBlockedLegColour = 0xff008000u;
constexpr float kDebugLineTime = 5.0f;

float Now() { return GameClock::gameTime; }
bool DebugGrenades() { return cvars::npc_dbgGrenade.GetInt() != 0; }

// Ends a throw state and hands the result of queueing back as the stage result. The queue is
// cleared first; clearing it afterwards would drop the combat state too.
int BackToCombat(Soldier& s) {
    s.VacateSquadSlot();
    s.m_bestSoundLocked = false;
    s.m_stateThread.ClearStates();
    return s.m_stateThread.QueueState(MonsterState::kCombat, 0.0f);
}

void StandStill(Soldier& s) { s.StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1); }

const char* DefText(const BaseEntity& e, const char* key, const char* fallback) {
    const EntityDef* def = e.GetDef();
    if (!def || !def->table.IsValid()) return fallback;
    const char* text = def->table.GetStringDefault(key, fallback);
    return text && *text ? text : fallback;
}

// The soldier's heading minus the toss's, in -180 .. 180.
float TossTurn(Soldier& s) { return Wrap180(Heading(s.GetDirection()) - Heading(s.m_vecTossVelocity)); }

Vec3 FlatToss(const Soldier& s) {
    Vec3 d = s.m_vecTossVelocity;
    d.y = 0.0f;
    return d;
}

int ThrowActivity() {
    static const int id = rend::GetActivityId("THROW");
    return id;
}

// The heading test of a throw's first stage: turn first (the turn stage) or
// throw at once (the throw stage).
int StartThrowOrTurn(Soldier& s, int turnStage, int throwStage) {
    const float d = TossTurn(s);
    if (std::fabs(d) > kTurnBeforeThrow) {
        s.UpdateActivity(s.GetRotateActivity(d), true);
        return StageResult::kContinueAt + turnStage;
    }
    s.PlayActivity(ThrowActivity(), false, true, false);
    return StageResult::kContinueAt + throwStage;
}

// The turn stage: keeps turning until within 20 degrees, then throws.
int TurnThenThrow(Soldier& s, int throwStage) {
    const float d = TossTurn(s);
    if (std::fabs(d) >= kTurnedEnough) {
        s.UpdateActivity(s.GetRotateActivity(d), true);
        s.RotateToDirection(FlatToss(s), s.GetRotationSpeed());
        return StageResult::kWait;
    }
    s.PlayActivity(ThrowActivity(), false, true, false);
    return StageResult::kContinueAt + throwStage;
}

// A ray of the toss path; with the debug lines on it is drawn.
bool LegClear(const Soldier& s, const Vec3& from, const Vec3& to, uint32_t mask) {
    TraceResult hit;
    TraceLineIgnoring(&s, from, to, hit, kTossGroup, mask);
    const bool clear = hit.count == 0;
    if (DebugGrenades()) {
        // A blocked leg is drawn from the hit point on, so the line shows the part that was not
        // reached.
        if (clear)
            DebugDraw::AddLine(from, to, kDebugLineTime, kClearLegColour);
        else
            DebugDraw::AddLine(hit.point, to, kDebugLineTime, kBlockedLegColour);
    }
    return clear;
}

}  // namespace

bool Soldier::CheckGrenadeThrow(bool useMemory) {
    // The debug cvar lets a soldier without grenades through; ReleaseGrenade then leaves the count
    // alone as well.
    if (m_numGrenades < 1 && !DebugGrenades()) return false;
    const float now = Now();
    if (now < m_grenadeCheckTimer) return false;
    BaseEntity* enemy = GetEnemy();
    if (!enemy) return false;
    Vec3 target = m_enemyLastKnownPos;
    if (useMemory)
        if (const TargetEntry* entry = m_targetMemory.GetEntry(enemy)) target = entry->lastKnownPos;
    target.y += 0.5f;
    const float distance = (target - GetPos()).Length();
    if (distance >= kMinThrowDistance && distance <= kMaxThrowDistance) {
        // Any live member within 5 horizontally, the thrower too.
        Squad* squad = Squad::Cast(GetSquadEntity());
        const bool mateNear = squad && squad->FindMemberNear(target) != nullptr;
        if (!mateNear) return PlanGrenadeToss(target);
    }
    // Reached for a bad range or a mate near the target. PlanGrenadeToss sets the same delay
    // itself, so the return above needs none.
    m_grenadeCheckTimer = now + kRetryAfterFailure;
    return false;
}

// Chooses the arc by sight. With a clear view the direct toss alone is tried, and its failure is
// not followed by a lob. Without one, a free unit of space above the eyes is required before the
// high toss. Timer and velocity are set first, so a failed plan leaves a zero velocity and a one
// second wait for CheckGrenadeThrow.
bool Soldier::PlanGrenadeToss(const Vec3& target) {
    m_grenadeCheckTimer = Now() + kRetryAfterFailure;
    m_vecTossVelocity = Vec3{};
    const Vec3 eye = GetEyePosition();
    if (HasLineOfSightTo(target)) return PlanDirectToss(eye, target);
    TraceResult hit;
    TraceLineIgnoring(this, eye, eye + Vec3{0, 1, 0}, hit, kTossGroup, kThrowerMask);
    if (hit.count != 0) return false;
    return PlanHighToss(eye, target);
}

// Fixes the flight time from the chord at 12 units a second, then adds the upward speed that makes
// the arc end on the target. A level chord of 24 with a pull of 10 takes 2 seconds: 12 along the
// chord and 10 upward, where the climb of 20 cancels the fall of 20.
bool Soldier::PlanDirectToss(const Vec3& eye, const Vec3& target) {
    const Vec3 chord = target - eye;
    const float length = chord.Length();
    // The negated form refuses a NaN length too, and t below cannot be zero.
    if (!(length >= kMinChord)) return false;
    const Vec3 g = PhysicsWorld::Gravity();
    const float t = length / kThrowSpeed;
    const Vec3 velocity = chord * (1.0f / t) - g * (t * 0.5f);
    // The position at half the flight time, the chord's middle raised by g * t * t / 8: 5 units
    // for 2 seconds and a pull of 10.
    const Vec3 apex = (eye + target) * 0.5f - g * (0.5f * (t * 0.5f) * (t * 0.5f));
    if (!IsTossPathClear(apex, eye, target)) return false;
    m_vecTossVelocity = velocity;
    return true;
}

// Picks the peak height first and derives the times from it. With eyes and target level, the peak
// 4 above them and a pull of 8, rise and fall take 1 second each, so the upward speed is 8 and the
// horizontal speed is half the distance per second.
bool Soldier::PlanHighToss(const Vec3& eye, const Vec3& target) {
    if (target.z - eye.z > kThrowSpeed) return false;
    const Vec3 middle = (eye + target) * 0.5f;
    TraceResult hit;
    TraceLineIgnoring(this, middle, middle + Vec3{0, kLobHeight, 0}, hit, kTossGroup, kFlightMask);
    const float apexY = hit.count != 0 ? hit.point.y - kCeilingGap : middle.y + kLobHeight;
    // Both ends must lie at or below the peak, or the square roots below would get a negative
    // value.
    if (!(eye.y <= apexY) || !(target.y <= apexY)) return false;
    // A pull that is not downward gives no lob.
    const float g = -PhysicsWorld::Gravity().y;
    if (!(g > 0.0f)) return false;
    const float rise = std::sqrt(2.0f * (apexY - eye.y) / g);
    // Refuses a peak almost level with the eyes, and keeps total above zero for the divisions.
    if (!(rise >= kMinRiseTime)) return false;
    const float fall = std::sqrt(2.0f * (apexY - target.y) / g);
    const float total = rise + fall;
    const Vec3 velocity{(target.x - eye.x) / total, g * rise, (target.z - eye.z) / total};
    const Vec3 apex{eye.x + velocity.x * rise, apexY, eye.z + velocity.z * rise};
    if (!IsTossPathClear(apex, eye, target)) return false;
    m_vecTossVelocity = velocity;
    return true;
}

// Tests the arc as two straight legs with a mask each. A blocked first leg ends the test, so the
// second is then neither traced nor drawn.
bool Soldier::IsTossPathClear(const Vec3& apex, const Vec3& eye, const Vec3& target) {
    return LegClear(*this, eye, apex, kThrowerMask) && LegClear(*this, apex, target, kFlightMask);
}

void Soldier::ReleaseGrenade() {
    const char* defName = DefText(*this, "grenade_def", "HandGrenade");
    EntityContainer* container = GetEntityContainer();
    BaseEntity* spawned = container ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    BaseGrenade* grenade = BaseGrenade::Cast(spawned);
    if (!grenade && spawned && !spawned->IsRemoved()) {
        VK2_ERROR("'%s': grenade def '%s' is no grenade", GetName(), defName);
        spawned->Remove();
    }
    if (grenade) {
        const Vec3 eye = GetEyePosition();
        const int bone = GetModel() ? FindBone(DefText(*this, "grenade_bone", "r_hand_low_joint")) : -1;
        if (bone >= 0) {
            Matrix44 at = GetBoneTransform(bone);
            // Starts halfway between the hand and the eyes, from which the toss was planned, and
            // keeps the bone's rotation.
            at.SetTranslation((at.GetTranslation() + eye) * 0.5f);
            grenade->SetTransform(at);
        } else {
            grenade->SetPosition(eye);
        }
        grenade->Throw(m_vecTossVelocity, this);
    }
    // Spent in every case, thrown or not.
    m_grenadeCheckTimer = Now() + kRetryAfterThrow;
    if (!DebugGrenades()) --m_numGrenades;
}

// An empty or unresolved name clears the target but still enters the state, which then returns to
// combat on its first run.
void Soldier::ActionForceGrenade(const ActionArgs& args) {
    if (IsDead()) return;
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    BaseEntity* target = name && *name ? ResolveEventTarget(name, args.activator, args.caller) : nullptr;
    m_forceGrenadeTarget = target ? target->GetHandle() : kNoEntity;
    SetState(SoldierState::kForceGrenade, false);
}

BaseEntity* Soldier::GetForceGrenadeTarget() const {
    BaseEntity* target = m_forceGrenadeTarget == kNoEntity ? nullptr : GetEntityByHandle(m_forceGrenadeTarget);
    return target && !target->IsRemoved() ? target : nullptr;
}

// Needs a successful plan beforehand, as it makes none itself. Stage 0 stops, speaks and picks
// turn or throw, stage 1 turns, stage 2 plays the throw out.
int Soldier::StateThrowGrenade(int& stage) {
    switch (stage) {
        case 0:
            StandStill(*this);
            SayThrowGrenade();
            return StartThrowOrTurn(*this, 1, 2);
        case 1: return TurnThenThrow(*this, 2);
        case 2:
            if (!IsActivityDone()) {
                RotateToDirection(FlatToss(*this), kThrowTurnSpeed);
                return StageResult::kWait;
            }
            return BackToCombat(*this);
        default: return StageResult::kFailed;
    }
}

// Plans from where the soldier stands (0), otherwise finds a spot (1), moves there and plans again
// (2), then turns (3) and throws (4). The target is checked on each run, so losing it ends the
// state even in mid-throw. Its centre is read anew each time, but the velocity stays as planned.
int Soldier::StateForceGrenade(int& stage) {
    BaseEntity* target = GetForceGrenadeTarget();
    // Serves both failure and the normal end after stage 4.
    auto giveUp = [this] {
        m_forceGrenadeTarget = kNoEntity;
        return BackToCombat(*this);
    };
    if (!target) return giveUp();
    const Vec3 centre = target->GetBoundsCenter();
    switch (stage) {
        case 0:
            if (PlanGrenadeToss(centre)) {
                StandStill(*this);
                SayThrowGrenade();
                return StartThrowOrTurn(*this, 3, 4);
            }
            return StageResult::kContinueAt + 1;
        case 1: {
            const CoverSearcher searcher = MakeCoverSearcher(*this);
            CoverSpot spot = FindSideStepFirePosition(searcher, target, target->GetPos(), 0.0f);
            if (!spot.found) spot = FindFirePositionNode(searcher, target, target->GetPos(), 5.0f, m_distToAware);
            if (!spot.found) return giveUp();
            MoveOrder order;
            order.InitToPosition(spot.point);
            StartMoveOrder(order, 1);
            return StageResult::kContinueAt + 2;
        }
        case 2:
            if (m_flagsB & MonsterFlagB::kMoveFailed) return giveUp();
            if (!(m_flagsB & MonsterFlagB::kGoalReached)) return StageResult::kWait;
            // A second failed plan gives up instead of returning to stage 1, so the soldier cannot
            // wander from spot to spot.
            if (!PlanGrenadeToss(centre)) return giveUp();
            StandStill(*this);
            SayThrowGrenade();
            return StartThrowOrTurn(*this, 3, 4);
        case 3: return TurnThenThrow(*this, 4);
        case 4:
            if (!IsActivityDone()) {
                RotateToDirection(FlatToss(*this), kThrowTurnSpeed);
                return StageResult::kWait;
            }
            return giveUp();
        default: return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
