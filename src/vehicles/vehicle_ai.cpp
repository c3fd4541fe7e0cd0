// The AI driver's think: it keeps the AI state current, clears the driving
// inputs while no path is followed, scans the obstacles near a vehicle that
// follows one and asks for boost after a straight, full-throttle run. The
// goal point and the path queries that scripts use live here too.
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/obstacles.h"
#include "entity/road_map.h"
#include "level/path_object.h"
#include "physics/physics_world.h"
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
    return e && path && e->GetClassInfo() == path ? static_cast<PathObject*>(e) : nullptr;
}

}  // namespace

float ObstacleScanRadius(float forwardSpeed, float gravity, float halfDiagonal) {
    float braking = gravity != 0.0f ? forwardSpeed * forwardSpeed / (2.0f * std::fabs(gravity)) : 0.0f;
    if (!(braking >= 40.0f)) braking = 40.0f;
    return braking + halfDiagonal;
}

void Vehicle::AiThink() {
    const float now = GameClock::gameTime;
    if (GameClock::delta == 0.0f || now < paralyzeUntil) return;
    brake = false;
    forwardSpeed = GetVelocity().Dot(GetDirection());
    if (pathFollowing) {
        ScanObstacles();
    } else {
        steering = 0.0f;
        throttle = 0.0f;
    }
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

void Vehicle::SetGoalPoint(const Vec3& goal, bool flag) {
    goalPoint = rend::Scene::WrapPosition(goal);
    brake = false;
    aiPath.Clear();
    m_aiEnabled = true;
    goalFlag = flag;
    repathTime = GameClock::gameTime + 1.0f;
    pathFollowing = false;
    goalTarget = -1;
}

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
        const Vec3 u = d * (1.0f / std::sqrt(d.Dot(d) + 1.1920929e-7f));
        float t = (p - a).Dot(u);
        t = t < 0.0f ? 0.0f : t > len ? len : t;
        const float dist = (p - (a + u * t)).Length();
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
    if (startIndex < 0 || startIndex >= count) {
        VK2_ERROR("paht '%s' have only %d points, and requested %d", pathName, count, startIndex);
        return false;
    }
    return true;
}

}  // namespace vk2::ai
