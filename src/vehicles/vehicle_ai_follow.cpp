// Path following for AI vehicles: a level path (or a route planned along the
// road map toward a goal point) becomes aiPath, refilled from the level path
// as the car moves on; each think steers at a point ahead on it, slows for
// the curve ahead and for obstacles, and backs out when the car makes no
// headway. A vehicle that follows no path keeps the think's rest inputs.
#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/road_map.h"
#include "level/path_object.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_follow.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

constexpr float kPi = 3.14159265f;
// Below this a segment has no direction of its own.
constexpr float kMinSegment = 0.05f;
// Points within this reach count as passed.
constexpr float kPassRadius = 4.0f;
// Seconds without headway before the car backs out, and how long it backs.
constexpr float kStuckTime = 2.0f;
constexpr float kReverseTime = 1.5f;
// The route is refilled when fewer points than this are left ahead.
constexpr uint32_t kRefillBelow = 24;
// How far from the road a goal route starts its own straight line.
constexpr float kRoadReach = 60.0f;

Vec3 Level(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

float LevelLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The unit direction of v in the ground plane, or none.
bool LevelDirection(const Vec3& v, Vec3& out) {
    const float len = LevelLength(v);
    if (!(len > kMinSegment)) return false;
    out = Vec3(v.x / len, 0.0f, v.z / len);
    return true;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The signed angle (radians) from `from` to `to`, both level units,
// positive toward `right`.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& right) {
    const float along = from.Dot(to);
    const float side = to.Dot(right);
    const float a = std::atan2(side, along);
    return std::isfinite(a) ? a : 0.0f;
}

PathObject* PathOf(EntityHandle handle) {
    BaseEntity* e = GetEntityByHandle(handle);
    return e && !e->IsRemoved() ? PathObject::Cast(e) : nullptr;
}

// The path that continues this one (its first following path), or null.
PathObject* NextPathOf(PathObject* path) {
    return path && path->FollowingCount() > 0 ? PathOf(path->Following(0)) : nullptr;
}


}  // namespace

int NearestPathPoint(const PathObject* path, const Vec3& p, float* distance) {
    if (!path) return -1;
    int best = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < path->GetNum(); ++i) {
        const float d = LevelLength(path->GetWayPoint(i) - p);
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    if (distance) *distance = bestDist;
    return best;
}

float FollowLookAhead(float speed) {
    const float s = std::isfinite(speed) ? std::fabs(speed) : 0.0f;
    return Clamp(6.0f + 0.6f * s, 6.0f, 40.0f);
}

float RouteTurnAhead(const NavPath& route, const Vec3& position, float distance) {
    if (route.count == 0) return 0.0f;
    float walked = 0.0f, turn = 0.0f;
    Vec3 from = position, lastDir;
    bool haveDir = false;
    for (int i = int(route.count) - 1; i >= 0 && walked < distance; --i) {
        const Vec3 to = route.points[i].Position();
        Vec3 dir;
        const float len = LevelLength(to - from);
        if (!LevelDirection(to - from, dir)) continue;
        if (haveDir) {
            const float c = Clamp(lastDir.Dot(dir), -1.0f, 1.0f);
            turn += std::acos(c);
        }
        lastDir = dir;
        haveDir = true;
        walked += len;
        from = to;
    }
    return std::isfinite(turn) ? turn : 0.0f;
}

FollowInputs ComputeFollowInputs(const FollowSituation& s) {
    FollowInputs out;
    out.aim = s.position;
    if (!s.route || s.route->count == 0) return out;
    const NavPath& route = *s.route;
    const float speed = std::isfinite(s.speed) ? s.speed : 0.0f;
    Vec3 forward, right;
    if (!LevelDirection(s.forward, forward)) forward = Vec3(0.0f, 0.0f, -1.0f);
    if (!LevelDirection(s.right, right)) right = Vec3(-forward.z, 0.0f, forward.x);

    // The aim: a point ahead along the route, pushed aside by what blocks it.
    const float ahead = FollowLookAhead(speed);
    Vec3 aim = route.PositionAtDistance(s.position, ahead);
    if (!std::isfinite(aim.x) || !std::isfinite(aim.z)) aim = route.Next().Position();

    // The speed the road ahead allows: the turns within braking reach.
    const float reach = std::max(25.0f, speed * speed / (2.0f * 6.0f) + 15.0f);
    const float turn = RouteTurnAhead(route, s.position, reach);
    float target = Clamp(s.cruiseSpeed / (1.0f + 1.8f * turn), 6.0f, s.cruiseSpeed);
    // The end of the route is a stop.
    const float toGoal = route.DistanceToGoal(s.position);
    if (std::isfinite(toGoal)) target = std::min(target, std::sqrt(2.0f * 1.5f * std::max(0.0f, toGoal - 2.5f)));

    for (int k = 0; k < s.obstacleCount; ++k) {
        const FollowObstacle& o = s.obstacles[k];
        const Vec3 rel = Level(o.position - s.position);
        const float along = rel.Dot(forward), side = rel.Dot(right);
        const float clearance = std::max(o.radius, 0.0f) + 1.5f;
        if (!(along > 0.0f) || along > ahead + std::fabs(speed) * 1.5f || std::fabs(side) > clearance) continue;
        target = std::min(target, std::max(3.0f, along * 0.5f));
        aim = aim + right * ((side > 0.0f ? -1.0f : 1.0f) * (clearance + 1.0f));
    }

    Vec3 toAim;
    if (LevelDirection(aim - s.position, toAim)) {
        const float angle = SignedAngle(forward, toAim, right);
        out.steering = Clamp(angle / 0.5f, -1.0f, 1.0f);
        // A target behind needs a slow, full turn.
        if (std::fabs(angle) > kPi * 0.5f) target = std::min(target, 6.0f);
    }
    out.targetSpeed = target;
    out.aim = aim;
    if (target <= 0.5f && toGoal < 3.0f) {
        out.throttle = std::fabs(speed) > 0.5f ? -Clamp(speed, -1.0f, 1.0f) : 0.0f;
        out.brake = std::fabs(speed) <= 0.5f;
        return out;
    }
    // Close to the end, or just past it, the wheels go straight: a stop,
    // not a turn round it.
    const bool goalBehind = toGoal < 10.0f && Level(route.points[0].Position() - s.position).Dot(forward) < 0.0f;
    if (toGoal < 4.0f || goalBehind) out.steering = 0.0f;
    if (goalBehind) target = 0.0f;
    if (speed < target - 1.0f) out.throttle = 1.0f;
    else if (speed > target + 0.5f) out.throttle = -1.0f;
    else out.throttle = 0.3f;
    return out;
}

// --- The vehicle's side.

bool Vehicle::FollowLevelPath(BaseEntity* pathEntity, int start) {
    PathObject* path = PathObject::Cast(pathEntity);
    if (!path || path->GetNum() == 0 || start < 0 || start >= path->GetNum()) return false;
    followedPath = path->GetHandle();
    followIndex = start;
    goalRoutePending = false;
    RefillFollowRoute();
    pathFollowing = aiPath.count > 0;
    stuck = false;
    headwayTime = GameClock::gameTime;
    headwayPos = GetPos();
    return pathFollowing;
}

void Vehicle::StopFollowing() {
    pathFollowing = false;
    stuck = false;
    followedPath = kNoEntity;
    goalRoutePending = false;
    aiPath.Clear();
    steering = 0.0f;
    throttle = 0.0f;
}

void Vehicle::RefillFollowRoute() {
    PathObject* path = PathOf(followedPath);
    aiPath.Clear();
    if (!path) return;
    // Points from followIndex on, through the paths that follow, in order;
    // NavPath keeps the goal first, so gather and then add backwards.
    Vec3 points[NavPath::kMaxPoints];
    uint32_t n = 0;
    PathObject* p = path;
    int i = followIndex;
    int hops = 0;
    while (p && n < NavPath::kMaxPoints && hops <= PathObject::kMaxFollowingPaths * 4) {
        if (i >= p->GetNum()) {
            p = NextPathOf(p);
            i = 0;
            ++hops;
            continue;
        }
        const Vec3 w = p->GetWayPoint(i++);
        // Repeated points add nothing (a closed path's last point is its first).
        if (n > 0 && LevelLength(w - points[n - 1]) <= kMinSegment) continue;
        points[n++] = w;
    }
    float distance = 0.0f;
    for (uint32_t k = n; k-- > 0;) {
        if (k + 1 < n) distance += (points[k + 1] - points[k]).Length();
        aiPath.AddPoint(points[k], -1, distance, 0);
    }
}

void Vehicle::AdvanceFollowRoute() {
    PathObject* path = PathOf(followedPath);
    const Vec3 pos = GetPos();
    const Vec3 heading = GetDirection();
    bool moved = false;
    while (aiPath.count > 0) {
        const Vec3 next = aiPath.Next().Position();
        const Vec3 rel = next - pos;
        // The end of the road is passed only by stopping at it.
        const bool last = aiPath.count == 1 && (!path || (!NextPathOf(path) && followIndex + 1 >= path->GetNum()));
        if (last) {
            const float d = LevelLength(rel);
            const bool reached = d <= 3.0f || (d <= 10.0f && Level(rel).Dot(Level(heading)) < 0.0f);
            if (reached && std::fabs(forwardSpeed) < 0.5f) aiPath.PopPoint();
            break;
        }
        // Passed: within reach, or behind the car while the one after is ahead.
        bool passed = LevelLength(rel) <= kPassRadius;
        if (!passed && aiPath.count >= 2) {
            const Vec3 after = aiPath.GetPointAfterNext().Position();
            Vec3 seg;
            if (LevelDirection(after - next, seg)) passed = Level(pos - next).Dot(seg) > 0.0f && Level(rel).Dot(Level(heading)) < 0.0f;
        }
        if (!passed) break;
        aiPath.PopPoint();
        ++followIndex;
        moved = true;
    }
    if (!path) return;
    // Past the end of this path: go on along the one that follows.
    while (path && followIndex >= path->GetNum()) {
        PathObject* next = NextPathOf(path);
        if (!next) break;
        followIndex -= path->GetNum();
        path = next;
        followedPath = path->GetHandle();
        moved = true;
    }
    if (moved && aiPath.count < kRefillBelow) RefillFollowRoute();
}

void Vehicle::PlanRouteToGoal() {
    aiPath.Clear();
    followedPath = kNoEntity;
    const Vec3 pos = GetPos();
    // The road map's path nearest to the car, if one is near enough: follow
    // it from its nearest point up to its point nearest the goal.
    RoadMap* map = GetRoadMap();
    PathObject* best = nullptr;
    int bestIndex = -1;
    float bestDist = kRoadReach;
    for (int k = 0; map && k < map->PathCount(); ++k) {
        PathObject* p = PathObject::Cast(map->Path(k));
        if (!p || p->IsRemoved() || p->GetNum() == 0) continue;
        float d = 0.0f;
        const int i = NearestPathPoint(p, pos, &d);
        if (i >= 0 && d < bestDist) {
            best = p;
            bestIndex = i;
            bestDist = d;
        }
    }
    Vec3 points[NavPath::kMaxPoints];
    uint32_t n = 0;
    if (best) {
        const int last = NearestPathPoint(best, goalPoint);
        for (int i = bestIndex; i <= last && n + 1 < NavPath::kMaxPoints; ++i) points[n++] = best->GetWayPoint(i);
    }
    points[n++] = goalPoint;
    float toGoal = 0.0f;
    for (uint32_t k = n; k-- > 0;) {
        if (k + 1 < n) toGoal += (points[k + 1] - points[k]).Length();
        aiPath.AddPoint(points[k], -1, toGoal, k + 1 == n ? NavPointFlags::kEnd : 0);
    }
    pathFollowing = true;
    repathTime = GameClock::gameTime + 5.0f;
    headwayTime = GameClock::gameTime;
    headwayPos = pos;
}

void Vehicle::FollowThink() {
    const float now = GameClock::gameTime;
    // Following set with nothing to follow: the inputs are someone else's.
    if (aiPath.count == 0 && followedPath == kNoEntity && !goalRoutePending) return;
    // A followed level path that is gone ends the following.
    if (followedPath != kNoEntity && !PathOf(followedPath)) {
        VK2_DEBUG("Vehicle '%s': its path is gone, it stops following", GetName());
        StopFollowing();
        return;
    }
    if (followedPath == kNoEntity && goalRoutePending && now >= repathTime) PlanRouteToGoal();
    AdvanceFollowRoute();
    if (aiPath.count == 0) {
        StopFollowing();
        return;
    }

    // No headway for a while: back out with the wheels turned the other way.
    const Vec3 pos = GetPos();
    if (LevelLength(pos - headwayPos) > 2.0f) {
        headwayPos = pos;
        headwayTime = now;
    } else if (!stuck && now - headwayTime > kStuckTime) {
        stuck = true;
        reverseUntil = now + kReverseTime;
    }
    if (stuck) {
        if (now < reverseUntil) {
            const Vec3 next = aiPath.Next().Position();
            Vec3 toNext, fwd;
            float side = 0.0f;
            if (LevelDirection(next - pos, toNext) && LevelDirection(GetDirection(), fwd))
                side = SignedAngle(fwd, toNext, Level(GetWorldTransform().GetRow(0) * -1.0f));
            steering = side > 0.0f ? -1.0f : 1.0f;
            throttle = -1.0f;
            return;
        }
        stuck = false;
        headwayPos = pos;
        headwayTime = now;
        // Pushed off the road: pick the route up again from the nearest point.
        if (PathObject* path = PathOf(followedPath)) {
            const int i = NearestPathPoint(path, pos);
            if (i >= 0) {
                followIndex = i;
                RefillFollowRoute();
            }
        } else if (goalRoutePending) {
            repathTime = now;
        }
    }

    FollowObstacle near[kVehicleMaxObstacles];
    int count = 0;
    for (uint32_t i = 0; i < obstacleCount && count < int(kVehicleMaxObstacles); ++i) {
        BaseEntity* e = GetEntityByHandle(obstacles[i]);
        if (!e || e == this) continue;
        Vec3 mn, mx;
        e->GetLocalBounds(mn, mx);
        near[count].position = e->GetPos();
        const float r = (mx - mn).Length() * 0.5f;
        near[count].radius = std::isfinite(r) ? r : 1.0f;
        ++count;
    }
    FollowSituation s;
    s.position = pos;
    s.forward = GetDirection();
    // Positive steering turns the wheels about +y: toward the car's left.
    s.right = GetWorldTransform().GetRow(0) * -1.0f;
    s.speed = forwardSpeed;
    s.route = &aiPath;
    s.obstacles = near;
    s.obstacleCount = count;
    const FollowInputs in = ComputeFollowInputs(s);
    steering = in.steering;
    throttle = in.throttle;
    brake = in.brake;
}

}  // namespace vk2::ai
