#pragma once
// A route of at most 48 points, stored goal first: points[0] is the
// destination and points[count - 1] the next waypoint, so moving on drops
// the last point. Each point carries its path length to the goal. Paths are
// plain values owned by whoever follows them (monsters, vehicles, animals).
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::ai {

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

    // Drops the last point; its node, when it has one, becomes the last
    // passed node. Nothing on an empty path.
    void PopPoint();
    // A box of +-0.2 at each point (red for a route end, green with a node,
    // magenta with other flags, else blue) and lines between consecutive
    // points in the colour, arcs over jump points; each far end at its
    // nearest wrapped copy.
    void DebugDraw(uint32_t lineColour) const;
};

}  // namespace vk2::ai
