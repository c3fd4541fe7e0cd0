#pragma once
// A route of at most 48 points, stored goal first: points[0] is the
// destination and points[count - 1] the next waypoint, so moving on drops
// the last point. Each point carries its path length to the goal. Paths are
// plain values owned by whoever follows them (monsters, vehicles, animals).
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::ai {

class MemberSerializer;
class SaveGame;

namespace NavPointFlags {
constexpr uint32_t kKeep = 0x01;      // simplification must not skip it
constexpr uint32_t kSideStep = 0x02;  // inserted around an obstacle
constexpr uint32_t kEnd = 0x10;       // the goal of a route segment
constexpr uint32_t kJump = 0x20;      // drawn as an arc
}  // namespace NavPointFlags

struct NavPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t node = -1;  // world graph node, -1 for a free point
    float distance = 0.0f;  // path length from here to points[0]
    uint32_t flags = 0;

    Vec3 Position() const { return {x, y, z}; }
};

struct NavPath {
    static constexpr uint32_t kMaxPoints = 48;

    uint32_t count = 0;
    NavPoint points[kMaxPoints];
    int32_t lastPassedNode = -1;

    void Clear() {
        count = 0;
        lastPassedNode = -1;
    }
    bool Empty() const { return count == 0; }
    // The next waypoint; only on a non-empty path.
    const NavPoint& Next() const { return points[count - 1]; }

    // Appends a point; on a full path the goal end (points[0]) is dropped
    // first, so the 48 points nearest the start remain.
    void AddPoint(const Vec3& position, int32_t node, float distance, uint32_t flags);
    // Drops the last point; its node, when it has one, becomes the last
    // passed node. Nothing on an empty path.
    void PopPoint();
    // points[count - 2] when count >= 2, else points[count - 1]; only on a
    // non-empty path.
    const NavPoint& GetPointAfterNext() const;
    void CopyFrom(const NavPath& other) { *this = other; }
    // Continues this path (whose last point is where `other` starts) with
    // `other`, goal first with distances relative to its own first point:
    // its first point is skipped when it duplicates this path's last one
    // (same node, or for free points at most 0.1 apart horizontally), the
    // rest are offset by this path's last distance and lose flag 0x10.
    void Append(const NavPath& other);
    // The node of the point nearest the end that has one (searching from the
    // last point towards the goal) and the last passed node; true when both
    // are not -1.
    bool GetLastNodes(int32_t& nextNode, int32_t& lastPassed) const;
    // Horizontal distance to the last point plus its distance to the goal;
    // 0 on an empty path.
    float DistanceToGoal(const Vec3& position) const;
    // The point `distance` along the path from `start` (through the last
    // point towards the goal); past the goal, the goal. An empty path gives
    // `start`.
    Vec3 PositionAtDistance(const Vec3& start, float distance) const;
    // Save image: last passed node, count, then per point x, y, z, node,
    // distance, flags. Load reads into a cleared path, each field guarded by
    // what is left of the image; a count above 48 refuses the image.
    void Save(SaveGame& save) const;
    void Load(SaveGame& save);
    // A box of +-0.2 at each point (red for a route end, green with a node,
    // magenta with other flags, else blue) and lines between consecutive
    // points in the colour, arcs over jump points; each far end at its
    // nearest wrapped copy.
    void DebugDraw(uint32_t lineColour) const;
};

// The property handler of NavPath members (PROP_SERIALIZED).
const MemberSerializer& NavPathSerializer();

}  // namespace vk2::ai
