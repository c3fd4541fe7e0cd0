#pragma once
// The path follower's driving rule, apart from any entity so it can be
// reasoned about (and tested) on its own: from where the car is, how fast it
// goes and the route ahead (a NavPath, next point last), the steering toward
// a point ahead on the route, the speed the curve ahead allows, and the
// throttle or brake that gets there. Obstacles ahead slow the car and push
// its aim aside. Every value stays finite whatever the route holds (no
// points, repeated points).
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/nav_path.h"

namespace vk2::ai {

class PathObject;

struct FollowObstacle {
    Vec3 position;
    float radius = 1.0f;
};

struct FollowSituation {
    Vec3 position;
    Vec3 forward{0.0f, 0.0f, -1.0f};  // the car's heading (need not be level)
    Vec3 right{1.0f, 0.0f, 0.0f};     // the side positive steering turns to
    float speed = 0.0f;               // along the heading, m/s (negative backing)
    const NavPath* route = nullptr;
    const FollowObstacle* obstacles = nullptr;
    int obstacleCount = 0;
    float cruiseSpeed = 28.0f;        // m/s on a straight road
};

struct FollowInputs {
    float steering = 0.0f;  // -1 .. 1, positive toward `right`
    float throttle = 0.0f;  // -1 .. 1
    bool brake = false;
    float targetSpeed = 0.0f;
    Vec3 aim;               // the point steered at
};

// How far ahead the car aims: 6 m at rest, growing with speed, at most 40.
float FollowLookAhead(float speed);
// The heading change (radians, 0..pi per corner, summed) of the route over
// `distance` ahead of `position`.
float RouteTurnAhead(const NavPath& route, const Vec3& position, float distance);
// The index of the path's point nearest `p` (horizontally), its distance
// in `distance` when asked; -1 for no path or no point.
int NearestPathPoint(const PathObject* path, const Vec3& p, float* distance = nullptr);
// The inputs for this moment; a route with no point gives rest (0, 0).
FollowInputs ComputeFollowInputs(const FollowSituation& s);

}  // namespace vk2::ai
