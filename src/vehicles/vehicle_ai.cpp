// The AI driver's think: it keeps the AI state current, clears the driving
// inputs while no path is followed, scans the obstacles near a vehicle that
// follows one and asks for boost after a straight, full-throttle run. The
// goal point and the path queries that scripts use live here too.
#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/obstacles.h"
#include "entity/road_map.h"
#include "level/path_object.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "core/math/quat.h"
#include "entity/traces.h"
#include "render/commands/debug_draw.h"
#include "vehicles/vehicle.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// The level path of that name, when its class is exactly PathObject.
PathObject* FindPath(const char* name) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container && name ? container->GetEntityByName(name) : nullptr;
    const ClassInfo* path = FindClassInfo("PathObject");
    // Only an exact PathObject passes: an entity of a derived class is turned down like a missing
    // one. A null name or a missing container gives null as well, so callers need only one check.
    return e && path && e->GetClassInfo() == path ? static_cast<PathObject*>(e) : nullptr;
}

// Ignores the vehicle and everything bound to it.
class OwnVehicleFilter : public TraceFilter {
public:
    explicit OwnVehicleFilter(const BaseEntity* v) : m_vehicle(v) {}
    // A null entity is not ignored, so a hit without an entity still counts as ground.
    bool IsIgnored(BaseEntity* entity) const override { return entity && m_vehicle->IsAncestorOf(entity); }

private:
    const BaseEntity* m_vehicle;
};

constexpr uint32_t kWaterGroupBit = 1u << 21;

// Misses leave no gap in the hit list, so an index into it is not a wheel number. If wheel 1 finds
// nothing, the entries hold wheels 0, 2 and 3.
struct WheelHit {
    int wheel = -1;
    float distance = 0.0f;
    Vec3 point;
};

// The ray of each wheel 100 units along its suspension under m; the hits
// in wheel order.
int CastWheels(Vehicle* v, PhysicsVehicle* pv, const Matrix44& m, const int* wheels, int count, WheelHit* out) {
    OwnVehicleFilter filter(v);
    int hits = 0;
    for (int k = 0; k < count; ++k) {
        VehicleWheelInfo info;
        if (!pv->GetWheelInfo(wheels[k], info)) continue;
        const Vec3 from = m.TransformPoint(info.connectionPoint);
        const Vec3 dir = m.TransformVector(info.direction);
        TraceResult hit;
        // The mask leaves out the water group, so a wheel over water finds the bed below it and
        // not the surface.
        TraceLine(&filter, from, from + dir * 100.0f, hit, 3, ~kWaterGroupBit);
        if (hit.count == 0) continue;
        out[hits++] = {wheels[k], hit.distance, hit.point};
    }
    return hits;
}

Vec3 PlaneNormal(const Vec3& a, const Vec3& b, const Vec3& c) { return (b - a).Cross(c - a).GetNormalized(); }

}  // namespace

// Tilts the wanted pose onto the ground under the wheels, then casts again and slides it along
// gravity until a wheel touches. The result is written only on success; every false return leaves
// it as it was.
bool PlaceVehicleOnGround(Matrix44& result, const Matrix44& wanted, Vehicle* vehicle) {
    if (!vehicle) return false;
    PhysicsObject* body = vehicle->GetPhysicsObject();
    if (!body) {
        const char* def = vehicle->GetEntityDefName();
        VK2_ERROR("Vehicle '%s' without physics!", def ? def : "");
        return false;
    }
    PhysicsVehicle* pv = vehicle->GetPhysicsVehicle();
    if (!pv) return false;
    Matrix44 motion;
    body->GetMotionTransform(motion);
    const Matrix44 m = Matrix44::Multiply(motion, wanted);
    const int all[4] = {0, 1, 2, 3};
    WheelHit hits[4];
    const int n = CastWheels(vehicle, pv, m, all, 4, hits);
    if (n < 3) return false;
    const Vec3 g = PhysicsWorld::Gravity().GetNormalized();
    int first = 0;
    Vec3 normal = PlaneNormal(hits[0].point, hits[1].point, hits[2].point);
    if (n == 4) {
        const Vec3 other = PlaneNormal(hits[1].point, hits[2].point, hits[3].point);
        // With four hits, two triangles compete, hits 0-1-2 and 1-2-3, and the one nearer to level
        // wins. The sign of a normal depends on the winding, hence the absolute values.
        if (std::fabs(other.Dot(g)) > std::fabs(normal.Dot(g))) {
            normal = other;
            first = 1;
        }
    }
    // A slope of 45 degrees or steeper gives no footing.
    if (std::fabs(normal.Dot(g)) <= 0.7071067812f) return false;
    // The winding may give a downward normal, which would turn the car onto its roof in the step
    // below.
    if (normal.y < 0.0f) normal = normal * -1.0f;

    // The wanted up vector turned onto the ground's normal.
    const Vec3 up = wanted.GetRow(1);
    const Vec3 axis = up.Cross(normal).GetNormalized();
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    const float angle = std::acos(std::clamp(up.Dot(normal), -1.0f, 1.0f));
    const Quat q = Quat::FromAxisAngle(axis, angle);
    Matrix44 rotated = wanted;
    // The turn is about the vehicle's origin, which keeps its wanted position. The wheels move by
    // it, so the first distances no longer hold and the three chosen wheels are cast again.
    for (int r = 0; r < 3; ++r) rotated.SetRow(r, Quat::Rotate(q, wanted.GetRow(r)), 0.0f);
    rotated.SetRow(3, wanted.GetRow(3), 1.0f);

    const int chosen[3] = {hits[first].wheel, hits[first + 1].wheel, hits[first + 2].wheel};
    WheelHit again[3];
    if (CastWheels(vehicle, pv, Matrix44::Multiply(motion, rotated), chosen, 3, again) < 3) return false;
    // The drop: the nearest ground less that wheel's clearance.
    int nearest = 0;
    for (int k = 1; k < 3; ++k)
        if (again[k].distance < again[nearest].distance) nearest = k;
    VehicleWheelInfo info;
    pv->GetWheelInfo(again[nearest].wheel, info);
    // With ground at 1.2, a rest length of 0.5 and a radius of 0.4, the car drops 0.3. A negative
    // drop lifts it out of the ground.
    const float drop = again[nearest].distance - (info.restLength + info.radius);
    rotated.SetRow(3, rotated.GetRow(3) + g * drop, 1.0f);
    result = rotated;
    return true;
}

float ObstacleScanRadius(float forwardSpeed, float gravity, float halfDiagonal) {
    float braking = gravity != 0.0f ? forwardSpeed * forwardSpeed / (2.0f * std::fabs(gravity)) : 0.0f;
    // Written as a negated test so that NaN also ends up at 40. At speed 30 and gravity 9.81 the
    // braking part is 900 / 19.62, about 45.9; at speed 20 it would be 20.4 and becomes 40.
    if (!(braking >= 40.0f)) braking = 40.0f;
    return braking + halfDiagonal;
}

void Vehicle::AiThink() {
    const float now = GameClock::gameTime;
    // With no time passed, or while paralysed, the inputs keep their last values; they are not
    // reset.
    if (GameClock::delta == 0.0f || now < paralyzeUntil) return;
    brake = false;
    // Must come before the scan and the following, since both read this speed.
    forwardSpeed = GetVelocity().Dot(GetDirection());
    // Planning sets pathFollowing, so the car starts along the new route in this same think.
    if (!pathFollowing && goalRoutePending && now >= repathTime) PlanRouteToGoal();
    if (pathFollowing) {
        ScanObstacles();
        FollowThink();
    } else {
        steering = 0.0f;
        throttle = 0.0f;
    }
    // Each think that breaks a condition pushes the time on again, so boost needs an unbroken run.
    // The steady cruise throttle of 0.3 breaks it too.
    if (std::fabs(steering) > 0.5f || throttle < 0.9f || wheelsInContact < 3)
        RandomTimeFromNow(boostDelayUntil, 0.5f, 1.5f);
    boostRequested = now >= boostDelayUntil && aiMayBoost;
}

void Vehicle::ScanObstacles() {
    const float now = GameClock::gameTime;
    if (now < nextAiThink) {
        // Between scans the list only loses the entities that are gone.
        uint32_t i = 0;
        while (i < obstacleCount) {
            if (GetEntityByHandle(obstacles[i])) {
                ++i;
                continue;
            }
            static_assert(sizeof(EntityHandle) == sizeof(uint32_t));
            auto* words = reinterpret_cast<uint32_t*>(obstacles);
            // Closes the gap and keeps the order. The next handle now sits at i, so i does not
            // advance.
            MoveElements(words + i + 1, words + obstacleCount, words + i);
            --obstacleCount;
        }
        return;
    }
    obstacleCount = 0;
    RandomTimeFromNow(nextAiThink, 0.4f, 0.5f);
    Vec3 min, max;
    GetLocalBounds(min, max);
    const float radius = ObstacleScanRadius(forwardSpeed, PhysicsWorld::Gravity().Length(), (max - min).Length() * 0.5f);
    const Vec3 pos = GetPos();
    if (cvars::veh_aiDebug.GetInt() == 2) rend::DebugDrawSphere(pos, radius, 0x55AAAAAAu);
    BaseEntity* found[kMaxObstaclesFound] = {};
    const uint32_t n = FindObstaclesInRadius(radius, rend::Scene::WrapPosition(pos), this, found);
    for (uint32_t i = 0; i < n && obstacleCount < kVehicleMaxObstacles; ++i)
        if (found[i]) obstacles[obstacleCount++] = found[i]->GetHandle();
}

// Only stores the goal. AiThink plans the route once repathTime has passed, a second from now, and
// until then the car gets zero steering and throttle.
void Vehicle::SetGoalPoint(const Vec3& goal, bool flag) {
    goalPoint = rend::Scene::WrapPosition(goal);
    brake = false;
    aiPath.Clear();
    m_aiEnabled = true;
    goalFlag = flag;
    repathTime = GameClock::gameTime + 1.0f;
    pathFollowing = false;
    goalTarget = -1;
    followedPath = kNoEntity;
    goalRoutePending = true;
}

// The fraction, 0 to 1, of the path's length at the point nearest the entity. On segments of 100
// and 300, a nearest point 50 into the second gives 150 / 400 = 0.375.
float GetPathProgress(const char* pathName, BaseEntity* entity) {
    if (!pathName || !pathName[0]) return 0.0f;
    PathObject* path = FindPath(pathName);
    if (!path) {
        VK2_ERROR("Wrong Path '%s'", pathName);
        return 0.0f;
    }
    const int n = int(path->Points().size());
    if (!entity || n < 2) return 0.0f;
    const Vec3 p = entity->GetPos();
    float best = -1.0f, bestAlong = 0.0f, before = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const Vec3 a = path->GetWayPoint(i);
        const Vec3 d = path->GetWayPoint(i + 1) - a;
        const float len = d.Length();
        // The small term keeps a repeated point from dividing by zero; such a segment counts as a
        // single point.
        const Vec3 u = d * (1.0f / std::sqrt(d.Dot(d) + 1.1920929e-7f));
        float t = (p - a).Dot(u);
        t = t < 0.0f ? 0.0f : t > len ? len : t;
        const float dist = (p - (a + u * t)).Length();
        // On a tie the earlier segment stays, so at the joint of a closed path the progress is 0,
        // not 1.
        if (best < 0.0f || dist < best) {
            best = dist;
            bestAlong = before + t;
        }
        before += len;
    }
    // A path of zero length has no progress along it.
    return before > 0.0f ? bestAlong / before : 0.0f;
}

bool ValidatePathStart(int startIndex, const char* pathName) {
    PathObject* path = FindPath(pathName);
    if (!path) {
        VK2_ERROR("Wrong path name for SetPathWithStartingPoint()");
        return false;
    }
    const int count = int(path->Points().size());
    // Valid starts run from 0 to count - 1, so an empty path refuses every index.
    if (startIndex < 0 || startIndex >= count) {
        VK2_ERROR("paht '%s' have only %d points, and requested %d", pathName, count, startIndex);
        return false;
    }
    return true;
}

}  // namespace vk2::ai
