/*
 * Picks places for a monster to move to, judged by rays from eye points and by walk checks. Two
 * searches walk the world graph through one shared loop, and two probe points to either side; each
 * pair differs in the test it passes in, which asks for a blocked ray to hide or an open one to
 * shoot. The caller first takes a snapshot of the monster, and the searches work from its
 * position, eye offset and hull. A graph search remembers its last result, which shifts the link
 * order of the next one. A side step must also pass a straight walk check, while a node relies on
 * the links that led to it.
 */
#include "ai/cover_search.h"

#include <cmath>
#include <vector>

#include "actors/base_character.h"
#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "entity/traces.h"
#include "platform/random.h"

namespace vk2::ai {

namespace {

constexpr uint32_t kRayGroup = 3;
constexpr uint32_t kSightMask = 3;
constexpr uint32_t kReachMask = 0x943;
constexpr float kSideStepRaise = 0.1f;
constexpr float kCoverStep = 0.9f;
constexpr int kCoverSteps = 5;
constexpr float kFireStep = 1.25f;
constexpr int kFireSteps = 4;
// Scales the squared distance to the threat before it is compared with the squared distance to the
// monster, so a cover search stays out of nodes much nearer the threat. A node 6 from the monster
// and 5 from the threat joins, as 1.5 * 25 = 37.5 exceeds 36; one 7 away does not, as 49 is more.
constexpr float kThreatExpansion = 1.5f;

uint32_t g_lastCoverNode = 0;

bool IsCharacter(BaseEntity* entity) {
    return entity && BaseCharacter::s_record && entity->IsKindOf(*BaseCharacter::s_record);
}

Vec3 EyeOfThreat(BaseEntity* threat, const Vec3& threatPosition) {
    if (IsCharacter(threat)) return static_cast<BaseCharacter*>(threat)->EyePositionAt(threatPosition);
    return threatPosition;
}

// The target's centre as if it stood at the target point.
Vec3 AimPoint(BaseEntity* target, const Vec3& targetPoint) {
    // Keeps the offset from the target's origin to its centre: with a centre 0.9 above the origin,
    // the aim point lies 0.9 above the target point, wherever the target stands now.
    if (!target) return targetPoint;
    return targetPoint + (target->GetCenter() - target->GetPos());
}

WalkAgent AgentOf(const CoverSearcher& monster) {
    return MakeMonsterWalkAgent(monster.self, monster.hull, monster.clipMask);
}

CoverSpot Found(const Vec3& point, int32_t node) {
    CoverSpot s;
    s.found = true;
    s.point = point;
    s.node = node;
    return s;
}

// The node walk shared by the cover and the fire-position searches: the
// open entry of smallest key first (the earliest of equal keys), the links
// expanded from a rotating start. `accept` decides a node at its position;
// `admit` whether a neighbour at its position joins the open list.
template <typename Accept, typename Admit>
CoverSpot SearchNodes(const CoverSearcher& monster, Accept accept, Admit admit) {
    WorldGraph* graph = GetWorldGraph();
    if (!graph || !graph->valid) return {};
    const int hull = monster.hull;
    // The hull indexes the moves of each link below, so it has to be in range before the walk
    // starts.
    if (hull < 0 || hull >= kNavigationHullCount) return {};
    const int32_t start = graph->FindNearestNode(monster.position, hull);
    if (!graph->IsNodeIndex(start)) return {};
    const WalkAgent agent = AgentOf(monster);
    struct Open {
        uint32_t node;
        float key;
    };
    // Kept between calls to reuse their memory and reset on each one. Because they are shared,
    // neither accept nor admit may start another node search.
    static std::vector<uint32_t> visited;
    static std::vector<Open> open;
    // One bit per node in 32-bit words, with one spare word so that the division may round down:
    // 40 nodes take 2 words.
    visited.assign(static_cast<size_t>(graph->NodeCount()) / 32 + 1, 0u);
    open.clear();
    const auto isVisited = [](uint32_t n) { return (visited[n >> 5] >> (n & 31)) & 1u; };
    const auto setVisited = [](uint32_t n) { visited[n >> 5] |= 1u << (n & 31); };
    setVisited(static_cast<uint32_t>(start));
    open.push_back({static_cast<uint32_t>(start), 0.0f});
    while (!open.empty()) {
        // The strict comparison keeps the earliest of equal keys, and erase preserves the order of
        // the rest. Swapping the last entry into the gap would change which of two equal nodes
        // comes first.
        size_t best = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i].key < open[best].key) best = i;
        const uint32_t node = open[best].node;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
        const Vec3 p = graph->GetNodePosition(static_cast<int32_t>(node), hull);
        // The start node is tested here like any other, but it never goes through admit.
        if (accept(p)) {
            g_lastCoverNode = node;
            return Found(p, static_cast<int32_t>(node));
        }
        const WorldGraphNode& n = graph->nodes[node];
        const uint32_t count = n.links;
        for (uint32_t i = 0; i < count; ++i) {
            // Rotates the links by the last found node: with 4 links and last node 6 the order is
            // 2, 3, 0, 1. Keys depend on position alone, so this only settles ties between equal
            // keys. A node without links never reaches the modulo, and the 64-bit sum cannot wrap
            // before the bounds check.
            const int64_t li = static_cast<int64_t>(n.firstLink) + (i + g_lastCoverNode) % count;
            if (li < 0 || li >= static_cast<int64_t>(graph->links.size())) continue;
            const WorldGraphLink& l = graph->links[li];
            if (l.moves[hull] == 0 || !graph->IsLinkUsable(static_cast<int32_t>(li), hull, agent)) continue;
            if (!graph->IsNodeIndex(l.dest)) continue;
            const uint32_t dest = static_cast<uint32_t>(l.dest);
            if (isVisited(dest)) continue;
            const Vec3 at = graph->GetNodePosition(l.dest, hull);
            // The key is the straight squared distance from the monster, not the length of the
            // path through the graph.
            const float key = (monster.position - at).LengthSq();
            if (admit(at, key)) open.push_back({dest, key});
            // Marked even when admit refused it. Both callers' admit tests depend only on the
            // node's position, so reaching it by another link would give the same answer.
            setVisited(dest);
        }
    }
    return {};
}

// The side-step probes: `steps` each way of `stepLength` across the
// direction from S to `towards`, the first side at random.
template <typename Test>
CoverSpot ProbeSideSteps(const CoverSearcher& monster, const Vec3& towards, float stepLength, int steps,
                         float minStepDistance, Test test) {
    const Vec3 s = monster.position + Vec3{0.0f, kSideStepRaise, 0.0f};
    // Tests the eye at the unraised position but returns the raised point; no walk check is needed
    // for the spot the monster already holds.
    if (minStepDistance == 0.0f && test(monster.EyeAt(monster.position))) return Found(s, -1);
    const float dx = towards.x - s.x, dz = towards.z - s.z;
    // The small term keeps the root above zero when the other point is straight above or below.
    // The step is then zero, the probes stay on the start, and with a minimum of 0 or more none is
    // far enough to count.
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz + 1.1920929e-7f);
    // The horizontal direction turned by a right angle: for a threat along +x and a step of 0.9
    // this is (0, 0, -0.9).
    Vec3 step{dz * inv * stepLength, 0.0f, -dx * inv * stepLength};
    if (plat::Random() & 1) step = step * -1.0f;
    Vec3 a = s, b = s;
    bool aDone = false, bDone = false;
    const Vec3 eye = monster.EyeAt(monster.position);
    for (int i = 0; i < steps; ++i) {
        // Both sides move out together, so a nearer step wins over a farther one. Five cover steps
        // reach 4.5 to each side, four fire steps reach 5.
        a = a - step;
        b = b + step;
        for (int side = 0; side < 2; ++side) {
            bool& done = side == 0 ? aDone : bDone;
            const Vec3& probe = side == 0 ? a : b;
            if (done) continue;
            // The ray test comes before the costlier walk check. The distance must be strictly
            // greater than the minimum: with 0.9 steps and a minimum of 2, the third step at 2.7
            // is the first to be tried.
            if (!((s - probe).Length() > minStepDistance) || !test(eye + (probe - s))) continue;
            if (IsPointReachable(monster, probe)) return Found(probe, -1);
            // A spot that passes the test but cannot be walked to ends its side, as farther probes
            // lie on the same line. A spot that merely fails the test does not.
            done = true;
        }
    }
    return {};
}

}  // namespace

uint32_t& LastCoverNode() { return g_lastCoverNode; }

CoverSearcher MakeCoverSearcher(BaseCharacter& character) {
    CoverSearcher s;
    s.self = &character;
    s.position = character.GetPos();
    // Stored as a difference so that EyeAt can put the same eye height on any node or probe. The
    // snapshot does not follow the character, so make a new one once it has moved.
    s.eyeOffset = character.EyePositionAt(s.position) - s.position;
    s.hull = character.m_hullType;
    s.clipMask = static_cast<uint32_t>(character.m_clipMask);
    return s;
}

bool IsRayBlocked(const CoverSearcher& monster, const Vec3& point, const Vec3& from) {
    TraceResult hit;
    TraceLineIgnoring(monster.self, from, point, hit, kRayGroup, kSightMask);
    return hit.count != 0;
}

bool HasLineOfFire(const CoverSearcher& monster, const Vec3& from, BaseEntity* target, const Vec3& aimPoint) {
    TraceResult hit;
    TraceLineIgnoring(monster.self, from, aimPoint, hit, kRayGroup, kSightMask);
    // Without the null check a missing target would match a hit that has no entity.
    return hit.count == 0 || (target && hit.entity == target);
}

bool IsPointReachable(const CoverSearcher& monster, const Vec3& point) {
    TraceResult hit;
    TraceLineIgnoring(monster.self, monster.position, point, hit, kRayGroup, kReachMask);
    if (hit.count != 0) return false;
    const WalkAgent agent = AgentOf(monster);
    // When a graph exists its answer is final; the walker below is used only when there is none.
    if (const WorldGraph* graph = GetWorldGraph()) return graph->IsPathClear(agent, monster.position, point, 0.0f, nullptr);
    // Without a graph the same walk through the installed walker.
    WorldGraphWalker* walker = GetWorldGraphWalker();
    if (!walker) return false;
    WalkResult r;
    walker->Walk(monster.position, r, point, agent);
    if (r.kind == WalkKind::kClear) return true;
    const float dx = r.end.x - point.x, dz = r.end.z - point.z;
    // A walk that was not reported clear still counts if it ended exactly over the point; height
    // is ignored.
    return std::sqrt(dx * dx + dz * dz) <= 0.0f;
}

CoverSpot FindCoverNode(const CoverSearcher& monster, const Vec3& threatPosition, const Vec3& threatEye,
                        float minDistance, float maxDistance) {
    // Keeps the ring of allowed distances open: a minimum of 8 with a maximum of 10 becomes 5.
    if (minDistance > 0.5f * maxDistance) minDistance = 0.5f * maxDistance;
    const float min2 = minDistance * minDistance, max2 = maxDistance * maxDistance;
    return SearchNodes(
        monster,
        [&](const Vec3& p) {
            const float d2 = (p - monster.position).LengthSq();
            // The range check on squared distances comes first, so the ray is cast only for nodes
            // inside the ring.
            return min2 < d2 && d2 < max2 && IsRayBlocked(monster, monster.EyeAt(p), threatEye);
        },
        [&](const Vec3& at, float key) { return kThreatExpansion * (threatPosition - at).LengthSq() > key; });
}

CoverSpot FindCoverNodeFromEntity(BaseEntity* threat, const Vec3& threatPosition, const CoverSearcher& monster,
                                  float minDistance, float maxDistance) {
    return FindCoverNode(monster, threatPosition, EyeOfThreat(threat, threatPosition), minDistance, maxDistance);
}

CoverSpot FindFirePositionNode(const CoverSearcher& monster, BaseEntity* target, const Vec3& targetPoint,
                               float minDistance, float maxDistance) {
    const Vec3 aim = AimPoint(target, targetPoint);
    const float min2 = minDistance * minDistance, max2 = maxDistance * maxDistance;
    return SearchNodes(
        monster,
        [&](const Vec3& p) {
            // Measured from the target point, unlike the cover search, which measures from the
            // monster. Every neighbour is admitted, so a failed search visits all nodes that
            // usable links can reach.
            const float d2 = (p - targetPoint).LengthSq();
            return min2 < d2 && d2 < max2 && HasLineOfFire(monster, monster.EyeAt(p), target, aim);
        },
        [](const Vec3&, float) { return true; });
}

CoverSpot FindSideStepCover(BaseEntity* threat, const CoverSearcher& monster, float minStepDistance) {
    if (!threat) return {};
    const Vec3 t = threat->GetPos();
    const Vec3 e = EyeOfThreat(threat, t);
    return ProbeSideSteps(monster, t, kCoverStep, kCoverSteps, minStepDistance,
                          [&](const Vec3& eye) { return IsRayBlocked(monster, eye, e); });
}

CoverSpot FindSideStepFirePosition(const CoverSearcher& monster, BaseEntity* target, const Vec3& targetPoint,
                                   float minStepDistance) {
    const Vec3 aim = AimPoint(target, targetPoint);
    return ProbeSideSteps(monster, targetPoint, kFireStep, kFireSteps, minStepDistance,
                          [&](const Vec3& eye) { return HasLineOfFire(monster, eye, target, aim); });
}

}  // namespace vk2::ai
