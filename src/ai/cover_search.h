#pragma once
// Where a monster moves in a fight: graph searches outward from the node
// nearest to it for a node hidden from a threat (cover) or with a clear line
// of fire onto a target, and side steps that probe points on a line through
// the monster across the threat's direction. Main thread only: the graph
// searches share the world graph's visited bits and open list.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::ai {

class BaseEntity;
class BaseCharacter;

// The searching monster as the searches see it.
struct CoverSearcher {
    BaseEntity* self = nullptr;  // ignored by every ray and walk
    Vec3 position;
    Vec3 eyeOffset;  // eye point - position
    int hull = 0;
    uint32_t clipMask = 0x902;  // of its walk sweeps

    Vec3 EyeAt(const Vec3& point) const { return point + eyeOffset; }
};
// The searcher of a character (its position, eye offset, hull, clip mask).
CoverSearcher MakeCoverSearcher(BaseCharacter& character);

// A found place: the caller's move order goes to `point` (kind 3); `node` is
// the graph node of a graph search, -1 for a side step. Not found: false,
// point (0,0,0), node -1.
struct CoverSpot {
    bool found = false;
    Vec3 point;
    int32_t node = -1;
};

// The node of the last successful graph search of either kind, by any
// monster; it rotates the order in which a node's links are expanded.
uint32_t& LastCoverNode();

// A node hidden from the threat's eye point, strictly between min and max
// from the monster (min at most half of max).
CoverSpot FindCoverNode(const CoverSearcher& monster, const Vec3& threatPosition, const Vec3& threatEye,
                        float minDistance, float maxDistance);
// As FindCoverNode; the threat's eye point is its eye at threatPosition when
// it is a character, else threatPosition itself.
CoverSpot FindCoverNodeFromEntity(BaseEntity* threat, const Vec3& threatPosition, const CoverSearcher& monster,
                                  float minDistance, float maxDistance);
// A node strictly between min and max from the target point from whose eye
// the target's centre (moved to the target point) can be shot.
CoverSpot FindFirePositionNode(const CoverSearcher& monster, BaseEntity* target, const Vec3& targetPoint,
                               float minDistance, float maxDistance);
// Side steps of 0.9 (five each way) hidden from the threat; with min 0 the
// monster's own spot is tried first.
CoverSpot FindSideStepCover(BaseEntity* threat, const CoverSearcher& monster, float minStepDistance);
// Side steps of 1.25 (four each way) with a line of fire onto the target.
CoverSpot FindSideStepFirePosition(const CoverSearcher& monster, BaseEntity* target, const Vec3& targetPoint,
                                   float minStepDistance);

// A ray from `from` to `point` hits anything but the monster.
bool IsRayBlocked(const CoverSearcher& monster, const Vec3& point, const Vec3& from);
// A ray from `from` to the aim point hits nothing, or the target first.
bool HasLineOfFire(const CoverSearcher& monster, const Vec3& from, BaseEntity* target, const Vec3& aimPoint);
// The monster can walk straight to the point: a clear ray (group 3, mask
// 0x943, the monster ignored) from its position, then a clear walk sweep
// (WorldGraph::IsPathClear, tolerance 0, no goal entity). False without a
// graph.
bool IsPointReachable(const CoverSearcher& monster, const Vec3& point);

}  // namespace vk2::ai
