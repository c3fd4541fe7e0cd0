// The world graph's construction from its nodes, and the edits and tests of
// the developer commands.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "core/console/cvar_table.h"
#include "core/math/ray.h"
#include "entity/traces.h"
#include "platform/os/counter.h"

namespace vk2::ai {

namespace {

constexpr uint32_t kRayGroup = 3;
constexpr uint32_t kGroundMask = 0x902;
constexpr float kGroundProbeAbove = 0.2f;
constexpr float kGroundProbeBelow = 10.0f;
constexpr float kGroundRaise = 0.1f;
constexpr float kLinkReach = 12.0f;
constexpr float kSameDirection = 0.92388f;  // cos 22.5 degrees
constexpr float kDeleteReach = 50.0f;
constexpr float kDeleteBox = 0.2f;
constexpr float kTestRaise = 0.2f;
constexpr float kTestWanderLength = 20.0f;
constexpr float kTestStartDistance = 10.0f;

// The tiny term under the root avoids a division by zero for points in one vertical line. They
// give a zero vector, so in Rebuild such a link neither prunes others by direction nor gets
// pruned.
Vec3 HorizontalDirection(const Vec3& from, const Vec3& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz + 1.1920929e-7f);
    return {dx * inv, 0.0f, dz * inv};
}

double Seconds() {
    const uint64_t f = plat::PerformanceFrequency();
    return f ? static_cast<double>(plat::ReadPerformanceCounter()) / static_cast<double>(f) : 0.0;
}

int HullCvar() { return std::clamp(cvars::wg_hullType.GetInt(), 0, kNavigationHullCount - 1); }

}  // namespace

// acceptedHulls stays 0, so Rebuild gives the node no links until some hull bits are set.
void WorldGraph::CreateNode(const Vec3& position) {
    WorldGraphNode n;
    n.x = position.x;
    n.y = position.y;
    n.z = position.z;
    nodes.push_back(n);
    valid = false;
    ClearCache();
}

// The node keeps its slot and index until Rebuild drops it. Neighbours are found through the
// node's own links, so the links leading back are all closed only if links come in pairs, as
// Rebuild leaves them.
void WorldGraph::FlagNodeDeleted(int32_t node) {
    if (!IsNodeIndex(node)) return;
    valid = false;
    ClearCache();
    WorldGraphNode& n = nodes[node];
    n.type = WorldNodeType::kDeleted;
    const auto closeRange = [this](const WorldGraphNode& owner, int32_t dest) {
        for (uint32_t k = 0; k < owner.links; ++k) {
            const int64_t li = static_cast<int64_t>(owner.firstLink) + k;
            if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
            if (dest < 0 || links[li].dest == dest) links[li].flags |= WorldLinkFlags::kClosed;
        }
    };
    closeRange(n, -1);
    for (uint32_t k = 0; k < n.links; ++k) {
        const int64_t li = static_cast<int64_t>(n.firstLink) + k;
        if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
        const int32_t other = links[li].dest;
        if (IsNodeIndex(other) && other != node) closeRange(nodes[other], node);
    }
}

void WorldGraph::DeleteNode(const Vec3& cameraPosition, const Vec3& rayDirection) {
    const float len = rayDirection.Length();
    if (!(len > 0.0f) || !std::isfinite(len)) return;
    const Vec3 end = cameraPosition + rayDirection * (kDeleteReach / len);
    const int hull = HullCvar();
    const Vec3 half{kDeleteBox, kDeleteBox, kDeleteBox};
    int32_t best = -1;
    float bestDistance = FLT_MAX;
    for (int32_t i = 0; i < NodeCount(); ++i) {
        if (nodes[i].type == WorldNodeType::kDeleted) continue;
        const Vec3 at = GetNodePosition(i, hull);
        if (!SegmentIntersectsBox(cameraPosition, end, at - half, at + half)) continue;
        const float d = (at - cameraPosition).Length();
        // Nearness is measured to the box centre, not to where the ray enters, and on a tie the
        // lower index wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best != -1) FlagNodeDeleted(best);
}

// testStart carries the state between the two picks. A found route resets it; a failed search
// falls through and makes the failed goal the next start. Route queries fail on an invalid graph,
// so there each pick is just a new start.
void WorldGraph::TestRoute(const Vec3& q) {
    const Vec3 raised = q + Vec3{0.0f, kTestRaise, 0.0f};
    // A start within about 0.03 of the origin counts as none. A pick at exactly (0,0,0) still
    // works, because it is stored raised as (0,0.2,0), with a squared length of 0.04.
    if (testStart.LengthSq() >= 0.001f) {
        const int hull = HullCvar();
        const WalkAgent agent = MakeTestRouteWalkAgent(hull);
        bool found;
        if (cvars::wg_testRouteType.GetInt() == 1) {
            found = FindWanderRoute(agent, testStart, kTestWanderLength, testPath, (q - testStart).GetNormalized());
        } else {
            found = FindPath(agent, testStart, raised, testPath, 2.0f * GetNavigationHull(hull).radius, -1, nullptr);
        }
        if (found) {
            // Routes are written goal first, so the start goes on the end.
            testPath.AddPoint(testStart, -1, kTestStartDistance, 0);
            testStart = Vec3{};
            return;
        }
    }
    testStart = raised;
    testPath.Clear();
}

// The order of the steps matters: nodes get their final indices before links store them, one-way
// links go only once every node has its candidates, and zones are numbered from the finished
// links. There is no failing exit, so true comes back even if every node was dropped.
bool WorldGraph::Rebuild() {
    // 1. Start over.
    valid = false;
    ClearCache();
    links.clear();
    for (WorldGraphNode& n : nodes) {
        n.links = 0;
        n.firstLink = -1;
    }

    // 2. Deleted nodes go; the others drop to the ground below them.
    std::vector<WorldGraphNode> kept;
    kept.reserve(nodes.size());
    for (WorldGraphNode n : nodes) {
        if (n.type == WorldNodeType::kDeleted) continue;
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) continue;
        const Vec3 at{n.x, n.y, n.z};
        TraceResult hit;
        // The probe starts above the node so that one lying slightly under the surface still hits.
        // Repeated builds do not lift nodes: over ground at 5.0 a node at 5.1 is probed from 5.3
        // down to -4.9, hits 5.0 and returns to 5.1.
        TraceLine(nullptr, at + Vec3{0.0f, kGroundProbeAbove, 0.0f}, at - Vec3{0.0f, kGroundProbeBelow, 0.0f}, hit,
                  kRayGroup, kGroundMask);
        if (hit.count == 0) continue;
        n.x = hit.point.x;
        n.y = hit.point.y + kGroundRaise;
        n.z = hit.point.z;
        kept.push_back(n);
    }
    nodes.swap(kept);

    // 3. Candidate links per node.
    links.reserve(nodes.size() * kMaxLinksPerNode);
    std::vector<WorldGraphLink> candidates;
    std::vector<Vec3> directions;
    std::vector<float> distances;
    for (int32_t i = 0; i < NodeCount(); ++i) {
        const Vec3 p{nodes[i].x, nodes[i].y, nodes[i].z};
        candidates.clear();
        for (int32_t j = 0; j < NodeCount(); ++j) {
            if (j == i) continue;
            const Vec3 q{nodes[j].x, nodes[j].y, nodes[j].z};
            if (!((q - p).Length() <= kLinkReach) || !NodeInSight(j, -1, p)) continue;
            WorldGraphLink l;
            l.src = i;
            l.dest = j;
            candidates.push_back(l);
        }
        // b. Of the dests seen within 22.5 degrees of each other only the nearest stays.
        const auto destOf = [this](const WorldGraphLink& l) {
            return Vec3{nodes[l.dest].x, nodes[l.dest].y, nodes[l.dest].z};
        };
        // Only a strictly nearer candidate prunes, so equally distant ones both stay. A removed
        // one no longer prunes, so order counts: with A at 0 degrees and distance 10, B at 20 and
        // 8, C at 40 and 6, testing A first leaves C alone, while testing B first leaves A and C.
        for (size_t k = 0; k < candidates.size();) {
            const Vec3 dk = HorizontalDirection(p, destOf(candidates[k]));
            const float d2k = (destOf(candidates[k]) - p).LengthSq();
            bool pruned = false;
            for (size_t m = 0; m < candidates.size() && !pruned; ++m) {
                if (m == k) continue;
                const Vec3 dm = HorizontalDirection(p, destOf(candidates[m]));
                pruned = dk.Dot(dm) >= kSameDirection && (destOf(candidates[m]) - p).LengthSq() < d2k;
            }
            if (pruned) {
                // The last candidate fills the gap and k stays put, so the moved one is tested
                // too.
                candidates[k] = candidates.back();
                candidates.pop_back();
            } else {
                ++k;
            }
        }
        // c. Hull moves; a link no hull can walk goes.
        for (size_t k = 0; k < candidates.size();) {
            WorldGraphLink& l = candidates[k];
            bool any = false;
            for (int h = 0; h < kNavigationHullCount; ++h) {
                l.moves[h] = 0;
                const uint32_t bit = 1u << h;
                if (!(nodes[l.src].acceptedHulls & bit) || !(nodes[l.dest].acceptedHulls & bit)) continue;
                const WalkAgent agent = MakeBuildWalkAgent(h);
                const Vec3 from = GetNodePosition(l.src, h);
                const Vec3 to = GetNodePosition(l.dest, h);
                WalkResult r;
                WalkSweep(from, r, to, agent);
                // A walk stopped by an obstacle before it moved at all gets a second try from a
                // raised start, so something low right at the node does not by itself rule out the
                // link. Missing ground gets no retry.
                if (r.kind >= WalkKind::kEntity && r.kind <= WalkKind::kCharacter && r.travelled <= 0.0f)
                    WalkSweep(from + Vec3{0.0f, GetNavigationHull(h).third, 0.0f}, r, to, agent);
                l.moves[h] = r.kind == WalkKind::kClear ? 1 : 0;
                any = any || l.moves[h] != 0;
            }
            if (!any) {
                candidates[k] = candidates.back();
                candidates.pop_back();
            } else {
                ++k;
            }
        }
        // d. At most 16.
        if (candidates.size() > kMaxLinksPerNode) candidates.resize(kMaxLinksPerNode);
        // A node's links lie side by side, so a start and a count describe them. The cut to 16
        // follows candidate order, not distance.
        nodes[i].links = static_cast<uint32_t>(candidates.size());
        nodes[i].firstLink = static_cast<int32_t>(links.size());
        links.insert(links.end(), candidates.begin(), candidates.end());
    }

    // 4. Only links that work both ways stay, with the moves both allow.
    for (int32_t i = 0; i < NodeCount(); ++i) {
        WorldGraphNode& n = nodes[i];
        for (uint32_t k = 0; k < n.links;) {
            WorldGraphLink& l = links[n.firstLink + k];
            const WorldGraphNode& other = nodes[l.dest];
            WorldGraphLink* back = nullptr;
            for (uint32_t b = 0; b < other.links && !back; ++b)
                if (links[other.firstLink + b].dest == i) back = &links[other.firstLink + b];
            bool any = false;
            if (back) {
                // Narrowing in place still leaves both directions equal: with moves 1,1,0 one way
                // and 1,0,1 back, the first visit stores 1,0,0, and the later visit from the other
                // end combines 1,0,1 with that to the same 1,0,0.
                for (int h = 0; h < kNavigationHullCount; ++h) {
                    l.moves[h] = (l.moves[h] != 0 && back->moves[h] != 0) ? 1 : 0;
                    any = any || l.moves[h] != 0;
                }
            }
            if (any) {
                ++k;
            } else {
                // The node's last link fills the gap, leaving a dead slot for the compaction to
                // remove. A partner visited later finds no link back and goes too.
                l = links[n.firstLink + n.links - 1];
                --n.links;
            }
        }
    }

    // 5. Compaction.
    std::vector<WorldGraphLink> compact;
    compact.reserve(links.size());
    for (WorldGraphNode& n : nodes) {
        const int32_t first = static_cast<int32_t>(compact.size());
        // Reads through the old firstLink, so the new one may be stored only after this loop.
        for (uint32_t k = 0; k < n.links; ++k) compact.push_back(links[n.firstLink + k]);
        n.firstLink = first;
    }
    links.swap(compact);

    // 6, 7. Zones, scratch, valid.
    ComputeZones();
    PrepareScratch();
    valid = true;
    lastBuildTime = Seconds();
    return true;
}

}  // namespace vk2::ai
