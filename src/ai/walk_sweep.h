#pragma once
// The walk sweep: whether a body of a navigation hull can walk on the ground
// from one point towards another and where it stops. The hull's box moves in
// steps no longer than its radius; four vertical rays at its corners find
// the floor under each step. The side-step search built on it looks for a
// point beside an obstacle from which the goal can be walked to. Main
// thread: the rays go through the physics queries.
#include "ai/world_graph.h"
#include "entity/traces.h"

namespace vk2::ai {

// Which bodies the walk's rays pass through: the walker itself and dynamic
// bodies lighter than the pushable-mass limit. The static world, bodies
// without physics, static, kinematic or contact-less bodies always block.
class WalkFilter : public TraceFilter {
public:
    // The limit is mover_pushableMassScale x massFactor.
    WalkFilter(const BaseEntity* entity, float massFactor);
    static WalkFilter WithLimit(const BaseEntity* entity, float limit);
    bool IsIgnored(BaseEntity* entity) const override;
    float Limit() const { return m_limit; }

private:
    WalkFilter() = default;
    const BaseEntity* m_entity = nullptr;
    float m_limit = 0.0f;
};

// The agents of the callers: a monster pushes nothing and ignores itself;
// the graph's build may push every dynamic body; its test route bodies up
// to 50 x mover_pushableMassScale.
WalkAgent MakeMonsterWalkAgent(BaseEntity* monster, int hull, uint32_t collisionMask);
WalkAgent MakeBuildWalkAgent(int hull);
WalkAgent MakeTestRouteWalkAgent(int hull);

// Walks from start towards goal. A walk that ends more than the hull's full
// height off the goal's height reports kind 2 (with the scene entity); a
// start or goal that is not finite reports no ground at once.
void WalkSweep(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent);

// Start towards middle, then from where that ended towards end. True when
// both legs hit nothing, or a leg's hit (kinds 1-3) is the target.
bool WalkViaPoint(WalkResult& result, const WalkAgent& agent, const Vec3& start, const Vec3& middle,
                  const Vec3& end, BaseEntity* target);

// A point beside the obstacle that stopped a walk from position towards the
// waypoint `hitDistance` along, from which the waypoint (at most 15 away) can
// be walked to: three rounds of a left and a right candidate, 1, 2 and 3 hull
// radii off the line.
bool FindSideStep(const Vec3& waypoint, const Vec3& position, const WalkAgent& agent, float hitDistance,
                  Vec3& out, BaseEntity* target);

// Walk sweeps run so far (tests and statistics).
uint32_t WalkSweepCount();

// The world graph's walker over the sweep above; InstallWalkSweep sets it.
WorldGraphWalker& GetWalkSweepWalker();
void InstallWalkSweep();

}  // namespace vk2::ai
