/*
 * Walks a navigation hull over the floor in short steps by casting rays down, and looks for
 * detours round an obstacle with the same walk. WalkSweep builds one travel frame, then asks
 * FindFloor for the height under each step until the distance is used up or the floor is lost.
 * WalkViaPoint chains two such walks, and FindSideStep feeds it candidate points. Ray hits are
 * judged by WalkFilter, whose limit comes from the agent the caller made. InstallWalkSweep hands
 * the walk to the world graph, which has none of its own.
 */
#include "ai/walk_sweep.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "core/math/shared_math.h"
#include "entity/base_entity.h"
#include "entity/scene_physics_entity.h"
#include "physics/physics_object.h"

namespace vk2::ai {

namespace {

constexpr uint32_t kRayGroup = 3;
constexpr float kMinWalk = 0.01f;
constexpr float kMinStep = 0.001f;
// Starts the floor rays slightly higher at each step. WalkSweep takes the next height from the
// floor it found, so the raises do not add up.
constexpr float kStepRaise = 0.002f;
constexpr float kSideStepReach = 15.0f;
constexpr int kSideStepRounds = 3;
constexpr float kTestRoutePushableMass = 50.0f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float HorizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

BaseEntity* SceneEntity() { return GetScenePhysicsEntity(); }

// The walk's travel frame and the hull box oriented in it.
struct TravelFrame {
    Vec3 forward, side;
    float halfWidth = 0.0f, halfDepth = 0.0f;
    Vec3 centreOffset;  // box centre relative to the reference point, horizontal part
    // Height of the reference point above the floor; it leaves the box's bottom char_skinWidth
    // above the ground. A box from y = 0 to y = 1.8 gives 0.9 - 0.9 + skin width.
    float lift = 0.0f;
};

// Start and goal must differ horizontally, as the direction is divided by their distance;
// WalkSweep turns back shorter walks first. Their height difference is dropped, so the box stays
// upright on slopes.
TravelFrame MakeFrame(const Vec3& start, const Vec3& goal, const NavigationHull& hull) {
    TravelFrame f;
    const float dx = goal.x - start.x, dz = goal.z - start.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    f.forward = {dx / len, 0.0f, dz / len};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // Both vectors are unit length and at right angles, so the product needs no normalising:
    // forward (0, 0, 1) gives side (1, 0, 0).
    f.side = up.Cross(f.forward);
    Matrix44 world;
    world.SetRow(0, f.side, 0.0f);
    world.SetRow(1, up, 0.0f);
    world.SetRow(2, f.forward, 0.0f);
    const OrientedBox box = MakeOrientedBox(hull.boxMin, hull.boxMax, world);
    f.halfWidth = box.halfExtents.x;
    f.halfDepth = box.halfExtents.z;
    f.centreOffset = {box.centre.x, 0.0f, box.centre.z};
    f.lift = box.halfExtents.y - box.centre.y + cvars::char_skinWidth.GetFloat();
    return f;
}

// The floor under the box whose reference point is `target`: the highest of
// the four corner hits; false when two corners find nothing.
bool FindFloor(const Vec3& target, float startHeight, const TravelFrame& f, const NavigationHull& hull,
               const WalkFilter& filter, uint32_t mask, float& floor) {
    // With the cvar off no floor is found, so a walk ends with no ground at its first step.
    if (!cvars::mover_useRaycasts.GetBool()) return false;
    // startHeight is the previous floor plus lift, so lift cancels out and the rays end 2 x
    // hull.third below that floor: a third of 0.5 allows a drop of up to 1.0.
    const float bottom = startHeight - (2.0f * hull.third + f.lift);
    int missing = 0;
    bool any = false;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of the corner picks the side, bit 1 the depth: corner 2 is minus side, plus depth.
        const float sx = (corner & 1) ? f.halfWidth : -f.halfWidth;
        const float sz = (corner & 2) ? f.halfDepth : -f.halfDepth;
        const Vec3 at = target + f.centreOffset + f.side * sx + f.forward * sz;
        TraceResult hit;
        TraceLine(&filter, {at.x, target.y + f.lift, at.z}, {at.x, bottom, at.z}, hit, kRayGroup, mask);
        if (hit.count == 0) {
            // One corner may hang over an edge; a second miss means no floor.
            if (++missing > 1) return false;
            continue;
        }
        floor = any ? std::max(floor, hit.point.y) : hit.point.y;
        any = true;
    }
    return any;
}

uint32_t g_walks = 0;

// Debug colours of a walk's result kind.
uint32_t KindColour(int kind) {
    if (kind == WalkKind::kClear) return 0xFF00FF00u;
    if (kind == WalkKind::kNoGround) return 0xFFAA0000u;
    return 0xFFFF0000u;
}

// With ai_visualizeMoves on, the step's box at the reference point.
void DrawStep(const TravelFrame& f, const NavigationHull& hull, const Vec3& floorPoint, int kind) {
    if (!cvars::ai_visualizeMoves.GetBool()) return;
    Matrix44 world;
    world.SetRow(0, f.side, 0.0f);
    world.SetRow(1, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    world.SetRow(2, f.forward, 0.0f);
    world.SetTranslation(floorPoint + Vec3{0.0f, cvars::char_skinWidth.GetFloat(), 0.0f});
    DebugDraw::AddBox(MakeOrientedBox(hull.boxMin, hull.boxMax, world), 0.0f, KindColour(kind));
}

// Adapter that lets the world graph call this walk through its interface. It holds no state, so
// one shared instance is enough.
class SweepWalker : public WorldGraphWalker {
public:
    void Walk(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) override {
        WalkSweep(start, result, goal, agent);
    }
    bool FindSideStep(const Vec3& waypoint, const Vec3& position, const WalkAgent& agent, float hitDistance,
                      Vec3& out, BaseEntity* target) override {
        // The qualifier is needed: a bare FindSideStep would name this member and recurse without
        // end.
        return ai::FindSideStep(waypoint, position, agent, hitDistance, out, target);
    }
};

SweepWalker g_sweepWalker;

}  // namespace

uint32_t WalkSweepCount() { return g_walks; }

WalkFilter::WalkFilter(const BaseEntity* entity, float massFactor)
    : m_entity(entity), m_limit(cvars::mover_pushableMassScale.GetFloat() * massFactor) {}

// Takes the limit as given, because the agents' limits already contain mover_pushableMassScale;
// the public constructor would apply the scale a second time.
WalkFilter WalkFilter::WithLimit(const BaseEntity* entity, float limit) {
    WalkFilter f;
    f.m_entity = entity;
    f.m_limit = limit;
    return f;
}

// A hit without an entity blocks. The walker itself is passed through whatever its body is, since
// it is tested before the physics checks.
bool WalkFilter::IsIgnored(BaseEntity* entity) const {
    if (!entity) return false;
    if (entity == m_entity) return true;
    if (entity == SceneEntity()) return false;
    const PhysicsObject* object = entity->GetPhysicsObject();
    if (!object || object->IsStaticOrKinematic() || object->IsNoContactResponse()) return false;
    // Strictly less: with a limit of 50, a mass of 49.9 is passed through and one of 50 blocks. A
    // limit of 0 passes no body by its mass.
    return object->GetMass() < m_limit;
}

WalkAgent MakeMonsterWalkAgent(BaseEntity* monster, int hull, uint32_t collisionMask) {
    WalkAgent a;
    a.entity = monster;
    a.ignored = monster;
    a.pushableMassLimit = 0.0f;
    a.hull = hull;
    a.collisionMask = collisionMask;
    return a;
}

WalkAgent MakeBuildWalkAgent(int hull) {
    WalkAgent a;
    a.hull = hull;
    // A scale above 1 overflows to infinity, which still lies above every finite mass.
    a.pushableMassLimit = cvars::mover_pushableMassScale.GetFloat() * FLT_MAX;
    return a;
}

WalkAgent MakeTestRouteWalkAgent(int hull) {
    WalkAgent a;
    a.hull = hull;
    a.pushableMassLimit = cvars::mover_pushableMassScale.GetFloat() * kTestRoutePushableMass;
    return a;
}

void WalkSweep(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) {
    // Counted before the checks, so refused and zero-length walks are included.
    ++g_walks;
    result = WalkResult{};
    result.end = start;
    // A non-finite end would never bring the remaining distance down.
    if (!Finite(start) || !Finite(goal) || agent.hull < 0 || agent.hull >= kNavigationHullCount) {
        result.kind = WalkKind::kNoGround;
        result.entity = SceneEntity();
        return;
    }
    const float total = HorizontalDistance(start, goal);
    // Also keeps MakeFrame from dividing by zero. The result stays as reset, ending at the start.
    if (total < kMinWalk) return;
    const NavigationHull& hull = GetNavigationHull(agent.hull);
    const TravelFrame f = MakeFrame(start, goal, hull);
    const WalkFilter filter = WalkFilter::WithLimit(agent.ignored, agent.pushableMassLimit);
    Vec3 reference = start + Vec3{0.0f, f.lift, 0.0f};
    float travelled = 0.0f;
    for (;;) {
        const float step = std::min(hull.radius, total - travelled);
        // Written so that NaN ends the loop too. With a radius of 0.4, a walk of 1.0 takes steps
        // of 0.4, 0.4 and 0.2; the remainder near 0 then stops it.
        if (!(step >= kMinStep)) break;
        Vec3 target = reference + f.forward * step;
        target.y += kStepRaise;
        float floor = 0.0f;
        // travelled and reference are not touched on failure, so the result ends at the last step
        // that had a floor.
        if (!FindFloor(target, reference.y, f, hull, filter, agent.collisionMask, floor)) {
            result.kind = WalkKind::kNoGround;
            result.entity = SceneEntity();
            DrawStep(f, hull, target - Vec3{0.0f, f.lift, 0.0f}, result.kind);
            break;
        }
        travelled += step;
        reference = {target.x, floor + f.lift, target.z};
        DrawStep(f, hull, reference - Vec3{0.0f, f.lift, 0.0f}, WalkKind::kClear);
    }
    result.travelled = travelled;
    result.end = reference - Vec3{0.0f, f.lift, 0.0f};
    // Tested after a no-ground stop as well, whose kind it then replaces.
    if (std::fabs(result.end.y - goal.y) > GetHullSize(agent.hull)) {
        result.kind = WalkKind::kWorld;
        result.entity = SceneEntity();
        result.hitPoint = Vec3{};
    }
}

bool WalkViaPoint(WalkResult& result, const WalkAgent& agent, const Vec3& start, const Vec3& middle,
                  const Vec3& end, BaseEntity* target) {
    const auto legPasses = [&](const WalkResult& r) {
        if (r.kind == WalkKind::kClear) return true;
        return target && r.entity == target && r.kind >= WalkKind::kEntity && r.kind <= WalkKind::kCharacter;
    };
    const auto drawLeg = [](const Vec3& a, const WalkResult& r) {
        if (cvars::ai_debugTriangulation.GetBool()) DebugDraw::AddLine(a, r.end, 0.2f, KindColour(r.kind));
    };
    WalkSweep(start, result, middle, agent);
    drawLeg(start, result);
    if (!legPasses(result)) return false;
    // The second leg starts where the first really stopped, which may be short of middle if it met
    // the target. On return, result describes the last leg walked, not the sum of both.
    const Vec3 from = result.end;
    WalkSweep(from, result, end, agent);
    drawLeg(from, result);
    return legPasses(result);
}

bool FindSideStep(const Vec3& waypoint, const Vec3& position, const WalkAgent& agent, float hitDistance,
                  Vec3& out, BaseEntity* target) {
    const Vec3 toWaypoint = waypoint - position;
    const float length = toWaypoint.Length();
    if (!std::isfinite(length) || !std::isfinite(hitDistance)) return false;
    if (length < kMinStep) {
        out = waypoint;
        return true;
    }
    const Vec3 d = toWaypoint * (1.0f / length);
    // For a waypoint 40 away the second leg aims at the point 15 along the line.
    const Vec3 end = length > kSideStepReach ? position + d * kSideStepReach : waypoint;
    Vec3 side = Vec3{0.0f, 1.0f, 0.0f}.Cross(d);
    const float sideLength = side.Length();
    if (sideLength < 1e-6f) return false;  // straight up or down: no side
    side = side * (1.0f / sideLength);
    const float r = GetNavigationHull(agent.hull).radius;
    // The first pair lies one radius beyond the stop and one radius to either side of the line.
    Vec3 left = position + d * (r + hitDistance) + side * r;
    Vec3 right = position + d * (r + hitDistance) - side * r;
    const auto blockedByHit = [](const WalkResult& w) {
        return w.kind >= WalkKind::kEntity && w.kind <= WalkKind::kCharacter;
    };
    for (int i = 0; i < kSideStepRounds; ++i) {
        // Offset for the next round: 2 radii after the first, 3 after the second. A candidate that
        // failed for want of ground keeps its place.
        const float across = static_cast<float>(i + 2) * r;
        WalkResult w;
        if (WalkViaPoint(w, agent, position, left, end, target)) {
            out = left;
            return true;
        }
        if (blockedByHit(w)) left = position + d * (w.hitPoint - position).Dot(d) + side * across;
        if (WalkViaPoint(w, agent, position, right, end, target)) {
            out = right;
            return true;
        }
        if (blockedByHit(w)) right = position + d * ((w.hitPoint - position).Dot(d) + r) - side * across;
    }
    return false;
}

WorldGraphWalker& GetWalkSweepWalker() { return g_sweepWalker; }
void InstallWalkSweep() { SetWorldGraphWalker(&g_sweepWalker); }

}  // namespace vk2::ai
