/*
 * Keeps a route in reverse: index 0 is the goal end and the last entry is the point to reach next.
 * AddPoint therefore extends the route on the traveller's side, PopPoint removes a point once it
 * is passed, and each point's distance is the way left from there to the goal. Walks along the
 * route run from count down to 0. Most loops cap count at kMaxPoints, so that a larger value
 * cannot lead them outside the array.
 */
#include "entity/nav_path.h"

#include <cmath>

#include "app/devtools/debug_draw_queue.h"
#include "core/kernel/logger.h"
#include "entity/class_desc.h"
#include "entity/save_game.h"
#include "world/scene.h"

namespace vk2::ai {

void NavPath::AddPoint(const Vec3& position, int32_t node, float distance, uint32_t flags) {
    if (count > kMaxPoints) count = kMaxPoints;
    // When the array is full, the entry at index 0, the goal end, drops out and the rest move down
    // by one to make room for the new point.
    if (count == kMaxPoints) {
        for (uint32_t i = 1; i < kMaxPoints; ++i) points[i - 1] = points[i];
        --count;
    }
    NavPoint& p = points[count++];
    p.x = position.x;
    p.y = position.y;
    p.z = position.z;
    p.node = node;
    p.distance = distance;
    p.flags = flags;
}

// With a single point, that point is returned. The route must not be empty, as count - 1 would
// wrap around.
const NavPoint& NavPath::GetPointAfterNext() const {
    return count >= 2 ? points[count - 2] : points[count - 1];
}

// The other route is travelled first and leads to this one: its goal end meets this route's next
// point, and its remaining points are stacked behind.
void NavPath::Append(const NavPath& other) {
    if (other.count == 0) return;
    if (count == 0) {
        CopyFrom(other);
        return;
    }
    const NavPoint last = points[count - 1];
    const NavPoint& first = other.points[0];
    // Free points compare by position, others by node.
    bool duplicate;
    if (first.node == -1 || last.node == -1) {
        // Height is ignored, so points directly above each other count as the same.
        const float dx = first.x - last.x, dz = first.z - last.z;
        // 0.1 apart counts, whatever the float rounding of the square.
        duplicate = dx * dx + dz * dz <= 0.01f * (1.0f + 1e-5f);
    } else {
        duplicate = first.node == last.node;
    }
    // The offset added to the other route's distances. If the last point is 5 from the goal and
    // the gap is 2, it becomes 7, and a point 3 from the other route's end is stored as 10. For a
    // duplicate there is no gap, and the same point gets 8.
    float c = last.distance;
    if (!duplicate) {
        c += (first.Position() - last.Position()).Length();
        // The end flag is removed because the other route's goal is only a waypoint in the joined
        // one.
        AddPoint(first.Position(), first.node, c, first.flags & ~NavPointFlags::kEnd);
    }
    const uint32_t n = other.count < kMaxPoints ? other.count : kMaxPoints;
    for (uint32_t i = 1; i < n; ++i) {
        const NavPoint& p = other.points[i];
        AddPoint(p.Position(), p.node, p.distance + c, p.flags & ~NavPointFlags::kEnd);
    }
}

bool NavPath::GetLastNodes(int32_t& nextNode, int32_t& lastPassed) const {
    nextNode = -1;
    // Searches from the next point towards the goal, so the nearest upcoming point with a node
    // wins and free points are skipped. Both outputs are written even when the result is false.
    for (uint32_t i = count < kMaxPoints ? count : kMaxPoints; i > 0; --i) {
        if (points[i - 1].node != -1) {
            nextNode = points[i - 1].node;
            break;
        }
    }
    lastPassed = lastPassedNode;
    return nextNode != -1 && lastPassed != -1;
}

float NavPath::DistanceToGoal(const Vec3& position) const {
    // An empty route has no way left (callers ask after their moves end).
    if (count == 0) return 0.0f;
    const NavPoint& p = Next();
    const float dx = p.x - position.x, dz = p.z - position.z;
    // Only the leg to the next point is measured, and horizontally: with offsets 3 and 4 and a
    // stored distance of 10 the result is 15.
    return std::sqrt(dx * dx + dz * dz) + p.distance;
}

// Spends the distance leg by leg from start. With legs of 4 and 8 and a distance of 6, the first
// leg leaves 2 and the result lies a quarter along the second. A distance beyond the route ends at
// the goal point.
Vec3 NavPath::PositionAtDistance(const Vec3& start, float distance) const {
    Vec3 at = start;
    float left = distance;
    for (uint32_t i = count < kMaxPoints ? count : kMaxPoints; i > 0; --i) {
        const Vec3 next = points[i - 1].Position();
        const float step = (next - at).Length();
        if (left > step) {
            at = next;
            left -= step;
            if (left <= 0.0f) return at;
            continue;
        }
        // A point that coincides with the current position would otherwise cause a division by
        // zero below.
        if (step <= 0.0f) return next;
        return at + (next - at) * (left / step);
    }
    return at;
}

void NavPath::Save(SaveGame& save) const {
    save.WriteInt(lastPassedNode);
    const uint32_t n = count < kMaxPoints ? count : kMaxPoints;
    save.WriteUInt(n);
    for (uint32_t i = 0; i < n; ++i) {
        const NavPoint& p = points[i];
        save.WriteFloat(p.x);
        save.WriteFloat(p.y);
        save.WriteFloat(p.z);
        save.WriteInt(p.node);
        save.WriteFloat(p.distance);
        save.WriteUInt(p.flags);
    }
}

void NavPath::Load(SaveGame& save) {
    *this = NavPath{};
    if (!save.ReadInt(lastPassedNode)) return;
    uint32_t n = 0;
    if (!save.ReadUInt(n)) return;
    // The count is checked before it is used, since the loop below writes that many entries into a
    // fixed array. A larger one empties the route and refuses the save.
    if (n > kMaxPoints) {
        VK2_ERROR("NavPath: saved count %u is above %u", n, kMaxPoints);
        *this = NavPath{};
        save.Refuse();
        return;
    }
    count = n;
    for (uint32_t i = 0; i < n; ++i) {
        NavPoint& p = points[i];
        if (!save.ReadFloat(p.x) || !save.ReadFloat(p.y) || !save.ReadFloat(p.z) || !save.ReadInt(p.node) ||
            !save.ReadFloat(p.distance) || !save.ReadUInt(p.flags))
            return;
    }
}

namespace {

// Adapts Save and Load to the generic member interface. The cast is unchecked, so the member must
// really be a NavPath.
class NavPathMemberSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<const NavPath*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<NavPath*>(member)->Load(save); }
};

}  // namespace

const MemberSerializer& NavPathSerializer() {
    static const NavPathMemberSerializer s;
    return s;
}

void NavPath::PopPoint() {
    if (count == 0) return;
    --count;
    // The removed entry is still readable just past the new count. Free points leave
    // lastPassedNode at the last real node.
    if (points[count].node != -1) lastPassedNode = points[count].node;
}

namespace {

// The order of the tests sets the priority: an end point keeps its colour even if it has a node,
// and other flags show only on free points.
uint32_t PointColour(const NavPoint& p) {
    if (p.flags & NavPointFlags::kEnd) return 0xFFFF0000u;
    if (p.node != -1) return 0xFF00FF00u;
    if (p.flags != 0) return 0xFFFF00FFu;
    return 0xFF0000FFu;
}

}  // namespace

void NavPath::DebugDraw(uint32_t lineColour) const {
    if (!vk2::DebugDraw::Get()) return;
    const uint32_t n = count < kMaxPoints ? count : kMaxPoints;
    const Vec3 h{0.2f, 0.2f, 0.2f};
    for (uint32_t i = 0; i < n; ++i) {
        const NavPoint& p = points[i];
        const Vec3 at = p.Position();
        vk2::DebugDraw::AddTransformedBox(Matrix44::FromTranslation(at), -h, h, PointColour(p), 0.0f);
        if (i + 1 >= n) continue;
        const Vec3 next = points[i + 1].Position();
        if (p.flags & NavPointFlags::kJump) {
            // A jump is drawn as two lines over a raised midpoint, higher for longer jumps: at
            // length 40, d is 0.9 and the apex is lifted by 3 + 4.05 = 7.05.
            const float d = (next - at).Length() * 0.0225f;
            Vec3 apex = (at + next) * 0.5f;
            apex.y += 3.0f + 5.0f * d * d;
            vk2::DebugDraw::AddLine(at, rend::Scene::NearestWrappedPosition(apex, at), 0.0f, lineColour);
            vk2::DebugDraw::AddLine(apex, rend::Scene::NearestWrappedPosition(next, apex), 0.0f, lineColour);
        } else {
            vk2::DebugDraw::AddLine(at, rend::Scene::NearestWrappedPosition(next, at), 0.0f, lineColour);
        }
    }
}

}  // namespace vk2::ai
