// BaseMonster navigation: the move order planned into m_route (a straight
// walk or a route over the world graph), the route's upkeep while the goal
// moves, the probe of the way ahead with its side steps and blocked links,
// the timed re-plan, the shortcuts and the steering toward the next
// waypoint.
#include <algorithm>
#include <cmath>

#include "ai/base_monster.h"
#include "ai/monster_math.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "entity/navigation_hulls.h"
#include "entity/traces.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"

namespace vk2::ai {

using namespace monster_math;

namespace {

// A goal this far (horizontally) or farther is planned over the graph.
constexpr float kFarGoal = 12.0f;
// Seconds between refreshes of a moving goal in RefreshMovingGoal: the longer wait applies at
// kFarGoal or beyond, the shorter one nearer.
constexpr float kFarRefresh = 1.0f;
constexpr float kNearRefresh = 0.5f;
// Both times count from a failed plan in ReplanRoute: the next try comes 0.4 s after it, and the
// order is given up 1.5 s after the failure that began the retries.
constexpr float kRetryInterval = 0.4f;
constexpr float kGiveUpAfter = 1.5f;
constexpr float kBlockSeconds = 4.0f;  // the graph's own
// Caps the half second of travel that FollowRoute probes, so from a speed of 2 upward the probe
// stays 1 unit long.
constexpr float kMaxLookAhead = 1.0f;
constexpr float kInFrontDot = 0.766f;  // 40 degrees
constexpr uint32_t kRayGroup = 3;
constexpr uint32_t kRayMask = 0x943;
constexpr int kAggressiveIdle = 145;

// Height is left out, so two points on different floors can be at distance zero. Callers that care
// about the floor compare y themselves, as FollowRoute and NavigationStep do.
float HorizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The horizontal unit direction from a to b, zero when they coincide.
Vec3 HorizontalDirection(const Vec3& a, const Vec3& b) {
    Vec3 d{b.x - a.x, 0.0f, b.z - a.z};
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    return l > 0.0f ? d * (1.0f / l) : Vec3{};
}

// A hull type outside the table falls back to hull 0, which keeps the result valid as an index for
// GetNavigationHull.
int HullOf(const BaseMonster* m) {
    return m->m_hullType >= 0 && m->m_hullType < kNavigationHullCount ? m->m_hullType : 0;
}

// The walk agent of a monster: its hull, ignoring itself, nothing pushable.
WalkAgent AgentOf(BaseMonster* m) {
    WalkAgent agent;
    agent.entity = m;
    agent.ignored = m;
    agent.pushableMassLimit = 0.0f;
    agent.hull = HullOf(m);
    return agent;
}

// A walk through the installed walker; without one nothing is walkable.
void Walk(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) {
    result = WalkResult{};
    if (WorldGraphWalker* walker = GetWorldGraphWalker()) {
        walker->Walk(start, result, goal, agent);
        return;
    }
    // Reporting no ground with the end at the start makes callers that test for kClear treat the
    // way as not walkable.
    result.kind = WalkKind::kNoGround;
    result.end = start;
}

// A range test: it relies on the hit kinds standing together in WalkKind, from kEntity to
// kCharacter.
bool IsHitKind(int kind) { return kind >= WalkKind::kEntity && kind <= WalkKind::kCharacter; }

// The order's goal node, none when it does not name a node of the graph
// (ids go stale when the graph is rebuilt or another one loads).
int32_t GoalNodeOf(const MoveOrder& goal, const WorldGraph* graph) {
    // Everything that hands the goal node to the graph goes through this check; -1 leaves the
    // search to work from the position alone.
    return graph && graph->IsNodeIndex(goal.goalNode) ? goal.goalNode : -1;
}

void PlayIdle(BaseMonster* m) { m->UpdateActivity(m->TranslateActivity(kAggressiveIdle), true); }

// How SearchShortcut samples the route: step is the spacing of the samples, reach the largest
// horizontal distance from the monster, and inFront limits them to the cone of kInFrontDot.
struct ShortcutSettings {
    float step;
    float reach;
    bool inFront;
};

}  // namespace

// --- Starting and planning.

bool BaseMonster::StartPlanning(int flags) {
    // Flag 2 is tested first and plans at once, with the outcome as the result. Flag 1 plans
    // nothing now and reports success. With neither, ReplanRoute makes the first timed attempt,
    // and its true can still mean that the route is pending.
    if (m_goal.kind == MoveOrderKind::kNone) return true;
    if (flags & 2) {
        const bool ok = PlanRoute();
        if (ok)
            m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending);
        else
            m_flagsB |= MonsterFlagB::kMoveFailed;
        return ok;
    }
    if (flags & 1) return true;
    return ReplanRoute();
}

BaseEntity* BaseMonster::GetGoalEntity() {
    EntityContainer* container = GetEntityContainer();
    if (!container) return nullptr;
    // An enemy order follows whatever m_enemy holds at the moment, so a change of enemy redirects
    // the order without a new one. Other kinds use the handle stored in the order.
    const EntityHandle handle = m_goal.kind == MoveOrderKind::kEnemy ? m_enemy : m_goal.target;
    if (handle == kNoEntity) return nullptr;
    BaseEntity* e = container->GetEntity(handle);
    return e && !e->IsRemoved() ? e : nullptr;
}

Vec3 BaseMonster::GetGoalPosition() {
    switch (m_goal.kind) {
    case MoveOrderKind::kEntity:
        if (BaseEntity* target = GetGoalEntity()) return target->GetPos();
        // With the target gone, the order falls back to the point it was last given.
        return m_goal.point;
    case MoveOrderKind::kEnemy:
        // The last known position, not the enemy's real one: the monster walks to where it
        // believes the enemy is.
        return m_enemyLastKnownPos;
    default:
        return m_goal.point;
    }
}

bool BaseMonster::PlanRoute() {
    // Cleared before any check, so a failed plan leaves an empty route rather than the old one.
    m_route.Clear();
    WorldGraph* graph = GetWorldGraph();
    BaseEntity* target = GetGoalEntity();
    Vec3 to;
    switch (m_goal.kind) {
    case MoveOrderKind::kEntity:
        // An entity order needs its target to exist. An enemy order does not: it can plan to the
        // last known position and pass a null target on.
        if (!target) return false;
        to = target->GetPos();
        break;
    case MoveOrderKind::kEnemy:
        to = m_enemyLastKnownPos;
        break;
    case MoveOrderKind::kPosition:
        to = m_goal.point;
        break;
    default:
        return false;
    }
    if (!graph) return false;
    return graph->FindPath(AgentOf(this), GetPos(), to, m_route, m_goal.distance1, GoalNodeOf(m_goal, graph),
                           target);
}

// True means that the order is still alive, not that a route exists; a cleared kRoutePending tells
// that. False comes from a missing graph or an expired retry period, and UpdateRoute turns it into
// kMoveFailed.
bool BaseMonster::ReplanRoute() {
    WorldGraph* graph = GetWorldGraph();
    if (!graph) return false;
    const float now = GameClock::gameTime;
    // Measured to the stored point, which for a moving goal is the one from the last refresh.
    const bool far = HorizontalDistance(GetPos(), m_goal.point) >= kFarGoal;
    const auto clearPending = [this] { m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending); };
    // Retry phase. The deadline is checked before the next attempt time, so an attempt that falls
    // due after the deadline is not made.
    if (m_memory & MonsterMemory::kGraphRetry) {
        if (now >= m_timePathRebuildFail) return false;
        if (now < m_timePathRebuildNext) return true;
        // Both branches run the same PlanRoute; kUseGraph decides what a failure does. Without it
        // a near goal gets one more try on the next call, with it the wait of kRetryInterval
        // starts.
        if (far || (m_memory & MonsterMemory::kUseGraph)) {
            if (PlanRoute()) {
                m_memory &= ~(MonsterMemory::kUseGraph | MonsterMemory::kGraphRetry);
                clearPending();
            } else {
                m_memory &= ~MonsterMemory::kUseGraph;
                m_timePathRebuildNext = now + kRetryInterval;
            }
        } else if (PlanRoute()) {
            m_memory &= ~MonsterMemory::kGraphRetry;
            clearPending();
        } else {
            m_memory |= MonsterMemory::kUseGraph;
        }
        return true;
    }
    if (far || (m_memory & MonsterMemory::kUseGraph)) {
        if (PlanRoute()) {
            m_memory &= ~MonsterMemory::kUseGraph;
            clearPending();
        } else {
            // Example for a near goal: a failure at 10.0 sets kUseGraph, a second one at 10.1
            // starts the retry phase, with the next try at 10.5 and the end at 11.6. A far goal
            // enters this phase on its first failure.
            m_memory = (m_memory & ~MonsterMemory::kUseGraph) | MonsterMemory::kGraphRetry;
            m_timePathRebuildNext = now + kRetryInterval;
            m_timePathRebuildFail = now + kGiveUpAfter;
        }
    } else if (PlanRoute()) {
        clearPending();
    } else {
        m_memory |= MonsterMemory::kUseGraph;
    }
    return true;
}

// --- Route upkeep.

void BaseMonster::UpdateRoute() {
    // A failed order stays failed here: no refresh or re-plan runs while kMoveFailed is set.
    if (m_goal.kind == MoveOrderKind::kNone || (m_flagsB & MonsterFlagB::kMoveFailed)) return;
    if (!(m_flagsB & MonsterFlagB::kRoutePending)) {
        RefreshMovingGoal();
    } else if (!ReplanRoute()) {
        m_flagsB |= MonsterFlagB::kMoveFailed;
        return;
    }
    // Tested again because ReplanRoute may have cleared the flag a moment ago; the new route is
    // then followed in the same update.
    if (!(m_flagsB & MonsterFlagB::kRoutePending)) FollowRoute();
}

void BaseMonster::RefreshMovingGoal() {
    if (m_goal.kind != MoveOrderKind::kEntity && m_goal.kind != MoveOrderKind::kEnemy) return;
    const float now = GameClock::gameTime;
    const Vec3 at = GetPos();
    // Taken before the goal point is refreshed, so both the interval and the choice of search
    // below go by the old point.
    const bool far = HorizontalDistance(at, m_goal.point) >= kFarGoal;
    if (now - m_lastRouteUpdateTime < (far ? kFarRefresh : kNearRefresh)) return;
    // Stamped before the target is looked up, so a missing target also waits out the interval. The
    // old route stays in use meanwhile.
    m_lastRouteUpdateTime = now;
    BaseEntity* target = GetGoalEntity();
    if (!target) return;
    m_goal.point = m_goal.kind == MoveOrderKind::kEntity ? target->GetPos() : m_enemyLastKnownPos;
    const float arrive = m_goal.distance1;
    // points[0] is the goal end of the route and the last point is the next waypoint. The route is
    // kept while its end still serves the moved goal and the monster has not got there. With an
    // arrival distance of 2, a target 1.5 from the route's end and a monster 5 away, nothing is
    // searched.
    if (!m_route.Empty()) {
        const Vec3 routeGoal = m_route.points[0].Position();
        if (HorizontalDistance(m_goal.point, routeGoal) <= arrive && HorizontalDistance(at, routeGoal) > arrive)
            return;
    }
    WorldGraph* graph = GetWorldGraph();
    if (!graph) return;
    // The searches write into m_route, so a copy is held and put back on failure: an outdated
    // route is better than standing still.
    const NavPath previous = m_route;
    m_route.Clear();
    const WalkAgent agent = AgentOf(this);
    const int32_t node = GoalNodeOf(m_goal, graph);
    // The two searches take their arguments in different orders: the direct one starts with the
    // goal, the graph one with the agent and the start.
    const bool ok = far ? graph->FindGraphRoute(agent, at, m_goal.point, m_route, arrive, node, target)
                        : graph->FindDirectRoute(m_goal.point, agent, at, m_route, arrive, node, target);
    if (!ok) m_route = previous;
}

void BaseMonster::PassReachedWaypoints() {
    // Several waypoints can be passed in one call, as long as the next one lies within distance2
    // horizontally.
    while (!m_route.Empty() && HorizontalDistance(GetPos(), m_route.Next().Position()) < m_goal.distance2) {
        // The end point is not popped, so the route keeps its goal in points[0] after the goal is
        // reached.
        if (m_route.Next().flags & NavPointFlags::kEnd) {
            m_flagsB |= MonsterFlagB::kGoalReached;
            return;
        }
        m_route.PopPoint();
        if (m_route.Empty()) {
            // The route ran out without a point marked as the end, so the goal does not count as
            // reached and a new plan is requested.
            m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kGoalReached);
            m_flagsB |= MonsterFlagB::kRoutePending;
            return;
        }
    }
}

void BaseMonster::FollowRoute() {
    // Shortcuts come first, since they can replace the next waypoint; passing and probing then
    // work on the point that is really walked to.
    SimplifyRoute(false);
    PassReachedWaypoints();
    if (m_route.Empty() || (m_flagsB & MonsterFlagB::kRoutePending)) return;

    const Vec3 at = GetPos();
    const NavPoint waypoint = m_route.Next();
    const Vec3 p = waypoint.Position();
    const Vec3 velocity = GetMoverVelocity();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    // Half a second of travel: speed 1.2 probes 0.6 ahead, speed 3 is held to 1.
    const float lookAhead = std::min(0.5f * speed, kMaxLookAhead);
    const float toWaypoint = HorizontalDistance(at, p);
    // The probe lies on the line to the waypoint, or on the waypoint if that is nearer. The scaled
    // case needs toWaypoint above lookAhead, which is not negative, so the division cannot be by
    // zero.
    const Vec3 probe = toWaypoint > lookAhead ? at + (p - at) * (lookAhead / toWaypoint) : p;
    const WalkAgent agent = AgentOf(this);
    WalkResult r;
    Walk(at, r, probe, agent);
    if (r.kind == WalkKind::kClear) return;

    BaseEntity* goalEntity = GetGoalEntity();
    // Walking into the goal entity itself is an arrival, not a block.
    if (goalEntity && r.entity == goalEntity && IsHitKind(r.kind)) {
        m_flagsB |= MonsterFlagB::kGoalReached;
        return;
    }
    if (WorldGraphWalker* walker = GetWorldGraphWalker()) {
        Vec3 side;
        if (walker->FindSideStep(p, at, agent, r.travelled, side, goalEntity)) {
            // The side point goes on top of the route and becomes the next waypoint, with the old
            // one right behind it. Its distance is the length left to the goal: the leg to the old
            // waypoint plus what that one carried.
            m_route.AddPoint(side, -1, (p - side).Length() + waypoint.distance, NavPointFlags::kSideStep);
            return;
        }
    }
    const Vec3 goal = m_route.points[0].Position();
    const float arrive = m_goal.distance1;
    // The obstacle lies at the goal: the walk ended within the arrival distance and at about the
    // goal's height. No link is blocked for that. The goal is reached once the monster itself is
    // that close; until then it walks on.
    if (HorizontalDistance(r.end, goal) <= arrive && std::fabs(r.end.y - goal.y) < GetHullSize(agent.hull)) {
        if (HorizontalDistance(at, goal) <= arrive) m_flagsB |= MonsterFlagB::kGoalReached;
        return;
    }
    // Blocked.
    if (m_flagsA & MonsterFlagA::kLightFrame) return;
    // The link between the two nodes is closed before the new plan is made, so the search can
    // avoid the obstacle. The ids are checked because they may not belong to the present graph.
    int32_t next = -1, last = -1;
    WorldGraph* graph = GetWorldGraph();
    if (graph && m_route.GetLastNodes(next, last) && graph->IsNodeIndex(next) && graph->IsNodeIndex(last))
        graph->BlockLinkPair(last, next);
    // Must be set before ReplanRoute, which clears it on success; the test below reads the outcome
    // from it.
    m_flagsB |= MonsterFlagB::kRoutePending;
    // Giving up here is left to the next update's re-plan.
    ReplanRoute();
    // Forced, so the new route is shortened without waiting for m_nextSimplifyTime.
    if (!(m_flagsB & MonsterFlagB::kRoutePending)) SimplifyRoute(true);
}

// --- Shortcuts.

bool BaseMonster::IsPointReachable(const Vec3& point, float tolerance, BaseEntity* target) {
    WorldGraph* graph = GetWorldGraph();
    if (!graph) return false;
    const Vec3 at = GetPos();
    TraceResult ray;
    // The ray must be free before the walk is tested. A hit is accepted if it is on the target, as
    // the monster is meant to come up to it; with a null target any hit fails the point.
    TraceLineIgnoring(this, at, point, ray, kRayGroup, kRayMask);
    if (ray.count > 0 && !(target && ray.entity == target)) return false;
    return graph->IsPathClear(AgentOf(this), at, point, tolerance, target);
}

namespace {

// The deepest reachable position along the route from the next waypoint,
// within reach of the monster. `index` is the point the position `pos`
// left from (pos lies on the segment toward points[index - 1]).
bool SearchShortcut(BaseMonster* m, uint32_t index, const Vec3& pos, float budget, bool start,
                    const ShortcutSettings& s, int& tests) {
    NavPath& route = m->m_route;
    const NavPoint& current = route.points[index];
    // The recursion goes forward along the route first and tests on the way back, so the farthest
    // sample is tried before nearer ones. Points marked kKeep or kEnd may be reached but not
    // passed.
    if (budget > 0.0f && index > 0 && !(current.flags & (NavPointFlags::kKeep | NavPointFlags::kEnd))) {
        const Vec3 following = route.points[index - 1].Position();
        const float d = (following - pos).Length();
        // A rest shorter than 1.1 steps jumps to the route point instead of leaving a tiny sample.
        // With step 1.5, a rest of 1.6 goes straight to the point, while 2.0 moves on by 1.5
        // first. It also keeps a zero d out of the division below.
        if (d < 1.1f * s.step) {
            if (SearchShortcut(m, index - 1, following, budget - d, false, s, tests)) return true;
        } else {
            const Vec3 next = pos + (following - pos) * (s.step / d);
            if (SearchShortcut(m, index, next, budget - s.step, false, s, tests)) return true;
        }
    }
    // The starting position is the present waypoint, so accepting it would shorten nothing.
    if (start) return false;
    const Vec3 at = m->GetPos();
    // Samples out of reach are refused before a test is spent, so the small budget goes to those
    // that could be used.
    if (HorizontalDistance(at, pos) > s.reach + 0.1f || tests <= 0) return false;
    if (s.inFront) {
        const Vec3 dir = HorizontalDirection(at, pos);
        const Vec3 facing = m->GetDirection();
        if (!(dir.x * facing.x + dir.z * facing.z > kInFrontDot)) return false;
    }
    // The counter is shared by the whole recursion and drops for failed tests too, which bounds
    // the traces of one search.
    --tests;
    if (!m->IsPointReachable(pos, m->m_goal.distance2, m->GetGoalEntity())) return false;
    while (route.count > index + 1) route.PopPoint();
    // The route now ends at points[index]. If pos is that point, or no point lies beyond it, it
    // can stay as it is.
    const NavPoint& last = route.Next();
    const float dx = last.x - pos.x, dz = last.z - pos.z;
    if (dx * dx + dz * dz <= 0.0001f || route.count < 2) return true;
    // Otherwise pos lies past points[index] and replaces it. With points 0 to 3 and a pos between
    // 2 and 1, points 3 and 2 go and the route becomes 0, 1, pos.
    route.PopPoint();
    const NavPoint& now = route.Next();
    route.AddPoint(pos, -1, now.distance + (pos - now.Position()).Length(), 0);
    return true;
}

}  // namespace

void BaseMonster::SimplifyRoute(bool forced) {
    // A shortcut needs a point beyond the next one. Past this line count - 2 is a valid index.
    if (cvars::ai_usePathSimplify.GetInt() == 0 || m_route.count <= 1) return;
    if (m_route.Next().flags & (NavPointFlags::kKeep | NavPointFlags::kEnd)) return;
    const bool large = (m_flagsA & MonsterFlagA::kRendered) != 0;
    const bool tiny = HullOf(this) == 2;  // TINY_HULL
    const Vec3 at = GetPos();
    const uint32_t nextIndex = m_route.count - 1;
    const float now = GameClock::gameTime;
    // The wide search in any direction, run on a timer or when forced, but not in light frames.
    // The time is set before searching, so a search without result waits as well.
    if ((forced || now >= m_nextSimplifyTime) && !(m_flagsA & MonsterFlagA::kLightFrame)) {
        m_nextSimplifyTime = now + (large ? 0.5f : 1.0f);
        float length, step, reach;
        int tests;
        if (tiny) {
            length = large ? 8.0f : 6.0f;
            step = large ? 1.0f : 1.5f;
            reach = large ? 4.0f : 3.0f;
            tests = large ? 4 : 1;
        } else {
            length = large ? 12.0f : 8.0f;
            step = large ? 1.5f : 2.0f;
            reach = large ? 6.0f : 5.0f;
            tests = large ? 4 : 1;
        }
        // The budget is what the waypoint's own distance leaves of length: 12 with a waypoint 4
        // away gives 8 along the route. A waypoint beyond length leaves nothing to search.
        const Vec3 w = m_route.Next().Position();
        const ShortcutSettings s{step, reach, false};
        if (SearchShortcut(this, nextIndex, w, length - (w - at).Length(), true, s, tests)) return;
        // The corner cut: onto the next leg where the monster already stands
        // beside it.
        const NavPoint& wp = m_route.points[nextIndex];
        const NavPoint& ap = m_route.points[nextIndex - 1];
        // Both ends must be graph nodes; side steps and earlier shortcuts carry -1 and are not cut
        // again here.
        if (wp.node != -1 && ap.node != -1) {
            const Vec3 a = ap.Position();
            Vec3 d = a - w;
            const float l = d.Length();
            if (l > 0.0f) {
                d = d * (1.0f / l);
                // t is how far along the leg the monster stands. More than half its distance from
                // the waypoint means an angle below 60 degrees to the leg: 3 along and 1 beside
                // gives 3 against 1.58, so the corner is cut at f.
                const float t = (at - w).Dot(d);
                if (t > 0.5f * (at - w).Length()) {
                    const Vec3 f = w + d * t;
                    if (IsPointReachable(f, 0.0f, nullptr)) {
                        WalkResult r;
                        // Reaching f is not enough: the rest of the leg from f to a must be
                        // walkable too.
                        Walk(f, r, a, AgentOf(this));
                        if (r.kind == WalkKind::kClear) {
                            const float aDistance = ap.distance;
                            m_route.PopPoint();
                            m_route.AddPoint(f, -1, (a - f).Length() + aDistance, 0);
                            return;
                        }
                    }
                }
            }
        }
    }
    // The short search, run when the wide one was not due or found nothing. It has one test and
    // accepts samples in front of the monster, which keeps it cheap enough for each call.
    float length, step, reach;
    if (tiny) {
        length = large ? 3.2f : 1.8f;
        step = large ? 0.8f : 0.6f;
        reach = length;
    } else {
        length = large ? 5.0f : 2.5f;
        step = large ? 1.0f : 0.8f;
        reach = length;
    }
    int tests = 1;
    const Vec3 w = m_route.Next().Position();
    const ShortcutSettings s{step, reach, true};
    SearchShortcut(this, m_route.count - 1, w, length - (w - at).Length(), true, s, tests);
}

// --- Wandering.

bool BaseMonster::StartWanderMove(float length, const Vec3& preferredDirection) {
    WorldGraph* graph = GetWorldGraph();
    if (!graph) return false;
    // Searched into a local route, so a failure leaves the current order and route untouched.
    NavPath route;
    if (!graph->FindWanderRoute(AgentOf(this), GetPos(), length, route, preferredDirection) || route.Empty())
        return false;
    MoveOrder order(MoveOrderKind::kPosition);
    order.point = route.points[0].Position();
    order.goalNode = route.points[0].node;
    StartMoveOrder(order, 1);
    // The found route goes in after the order has started, and the pending flag is cleared last,
    // so UpdateRoute follows this route instead of planning another.
    m_route = route;
    m_flagsB &= static_cast<uint8_t>(~MonsterFlagB::kRoutePending);
    return true;
}

// --- Steering.

bool BaseMonster::IsFacingNextWaypoint() {
    // With no waypoint there is nothing to turn to, which counts as facing it.
    if (m_route.Empty()) return true;
    const Vec3 d = HorizontalDirection(GetPos(), m_route.Next().Position());
    const Vec3 facing = GetDirection();
    return d.x * facing.x + d.z * facing.z > m_minDotProductToFace;
}

void BaseMonster::SteerTowards(const Vec3& direction) {
    const float yaw = Heading(direction);
    // A sequence with both pose parameters takes its movement direction from the pose, so the body
    // is turned differently for it below.
    const bool posed = m_sequence && m_sequence->poseX != rend::kPoseParameterCount &&
                       m_sequence->poseY != rend::kPoseParameterCount;
    if (!posed) {
        Vec3 facing;
        float weight = 0.0f;
        // The body turns to a mix of the move direction and the facing targets: weight 0.25 gives
        // three parts move to one part facing. Opposite directions can cancel out, and then the
        // move direction is used.
        m_facingTargets.Evaluate(GetPos(), facing, weight);
        Vec3 blended = direction;
        if (weight > 0.0f) {
            blended = direction * (1.0f - weight) + facing * weight;
            const float l = blended.Length();
            blended = l > 0.0f ? blended * (1.0f / l) : direction;
        }
        RotateToYaw(Heading(blended));
        // The animation runs along the body; the offset turns it onto D.
        m_bodyYawOffset = Wrap180(yaw - MatrixYaw(GetWorldTransform()));
        return;
    }
    const Vec3 v = m_moverBoneVel;
    const float velocityYaw = v.x != 0.0f && v.z != 0.0f ? Heading(v) : 0.0f;
    // The heading of the bone's own motion is subtracted so that the resulting movement points
    // along direction: for a wanted yaw of 90 and a motion at 30 the body turns to 60.
    RotateToYaw(Wrap180(yaw - velocityYaw));
}

void BaseMonster::NavigationStep() {
    if (!(m_flagsB & MonsterFlagB::kRoutePending)) {
        if (m_route.Empty()) return;
        const Vec3 at = GetPos();
        const Vec3 p = m_route.Next().Position();
        // Practically on the waypoint and on its floor the monster idles, since the direction to
        // so near a point would swing with small moves. The height check keeps it walking when the
        // point is a floor above or below.
        if (HorizontalDistance(at, p) < 0.5f * m_goal.distance2 &&
            std::fabs(p.y - at.y) < GetNavigationHull(HullOf(this)).height) {
            PlayIdle(this);
            return;
        }
        UpdateActivity(m_goal.activity, true);
        const Vec3 d = HorizontalDirection(at, p);
        // Directly above or below the waypoint there is no horizontal direction, and the heading
        // is left as it is.
        if (d.x != 0.0f || d.z != 0.0f) SteerTowards(d);
        return;
    }
    // While a route is pending, idle is played in the retry phase; before that the running
    // activity goes on, so a quick re-plan causes no visible stop.
    if (m_memory & MonsterMemory::kGraphRetry) PlayIdle(this);
}

}  // namespace vk2::ai
