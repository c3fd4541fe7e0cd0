/*
 * Finds walking routes for navigation hulls: a straight walk when the ends are close, else an A*
 * search over the graph's nodes, plus strolls for wandering. FindPath tries FindDirectRoute, then
 * FindGraphRoute, which joins an entry node and an exit node by the route between them. Paths are
 * stored goal first, so the walker's next point is the last one. The searches keep costs, parents
 * and visited marks in the graph itself, so one must finish before the next begins. Walks go
 * through the installed walker, and zones must be recomputed when links change.
 */
#include "ai/world_graph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "app/clock/game_clock.h"
#include "entity/traces.h"
#include "platform/os/counter.h"
#include "platform/random.h"

namespace vk2::ai {

namespace {

// Not owned. While it is null, walks report no ground and no side step is tried.
WorldGraphWalker* g_walker = nullptr;
std::unique_ptr<WorldGraph> g_graph;

constexpr float kEntryBoxX = 6.0f, kEntryBoxY = 3.0f, kEntryBoxZ = 6.0f;
constexpr size_t kCandidatesHeld = 32;
constexpr size_t kCandidatesKept = 16;
constexpr int kSightCandidatesTried = 4;
constexpr float kDirectRouteMax = 12.0f;
constexpr float kBlockSeconds = 4.0f;
constexpr int kWanderHops = 10;
constexpr uint32_t kSightGroup = 3;
constexpr uint32_t kSightMask = 0x902;

float HorizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The point of segment a-b nearest to p.
Vec3 NearestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
    const Vec3 d = b - a;
    const float len2 = d.LengthSq();
    // Equal ends would otherwise divide by zero.
    if (len2 <= 0.0f) return a;
    float t = (p - a).Dot(d) / len2;
    // Clamping keeps the point between the ends. For a = (0, 0, 0), b = (4, 0, 0) and p = (1, 0,
    // 3), t is 4 / 16 = 0.25 and the point is (1, 0, 0).
    t = std::clamp(t, 0.0f, 1.0f);
    return a + d * t;
}

// Writes the elapsed seconds when it leaves scope, so an early return is timed as well. The double
// it refers to must outlive it.
class SearchTimer {
public:
    explicit SearchTimer(double& out) : m_out(out), m_start(plat::ReadPerformanceCounter()) {}
    ~SearchTimer() {
        const uint64_t f = plat::PerformanceFrequency();
        m_out = f ? static_cast<double>(plat::ReadPerformanceCounter() - m_start) / static_cast<double>(f) : 0.0;
    }

private:
    double& m_out;
    uint64_t m_start;
};

}  // namespace

void SetWorldGraphWalker(WorldGraphWalker* walker) { g_walker = walker; }
WorldGraphWalker* GetWorldGraphWalker() { return g_walker; }

WorldGraph* GetWorldGraph() { return g_graph.get(); }
// There is one graph at a time: a second call returns the existing one with its contents.
WorldGraph* CreateWorldGraph() {
    if (!g_graph) g_graph = std::make_unique<WorldGraph>();
    return g_graph.get();
}
// Pointers handed out earlier dangle after this. WorldGraph::Destroy, in contrast, empties the
// graph and keeps the object.
void DestroyWorldGraph() { g_graph.reset(); }

void WorldGraph::Destroy() {
    nodes.clear();
    links.clear();
    valid = false;
    maxZoneSize = 1;
    m_visited.clear();
    m_open.clear();
    testPath.Clear();
    testStart = Vec3{};
    // A value no running frame count has, so the next blocked link can be tested at once.
    m_lastDynamicCheckFrame = INT32_MIN;
    ClearCache();
}

// The entries stay in the array, hidden by the zero count. Entries store node indices, so the
// cache has to be cleared when those indices change meaning.
void WorldGraph::ClearCache() {
    m_cacheCount = 0;
    m_cacheWrite = 0;
}

// Flood-fills the graph and gives each connected group its own number, which lets SameZone refuse
// a hopeless search cheaply. The fill follows outgoing links, so the zones depend on index order
// unless links exist in both directions.
void WorldGraph::ComputeZones() {
    maxZoneSize = 1;
    // Nodes without links are set aside first, so a link that leads to one does not draw it into a
    // zone.
    for (WorldGraphNode& n : nodes) n.zone = n.links == 0 ? WorldZone::kIsolated : WorldZone::kUnassigned;
    uint32_t zone = WorldZone::kFirst;
    std::vector<int32_t> stack;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].zone != WorldZone::kUnassigned) continue;
        uint32_t size = 0;
        stack.assign(1, static_cast<int32_t>(i));
        nodes[i].zone = zone;
        while (!stack.empty()) {
            const int32_t n = stack.back();
            stack.pop_back();
            ++size;
            const WorldGraphNode& node = nodes[n];
            for (uint32_t k = 0; k < node.links; ++k) {
                // The 64-bit sum cannot wrap, and a node whose links run past the array ends the
                // loop instead of reading outside it.
                const int64_t li = static_cast<int64_t>(node.firstLink) + k;
                if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
                const int32_t d = links[li].dest;
                if (!IsNodeIndex(d) || nodes[d].zone != WorldZone::kUnassigned) continue;
                // Marked when pushed, not when popped, so a node enters the stack once and size
                // counts it once.
                nodes[d].zone = zone;
                stack.push_back(d);
            }
        }
        maxZoneSize = std::max(maxZoneSize, size);
        ++zone;
    }
}

void WorldGraph::PrepareScratch() {
    // A largest zone of 0, or one bigger than the graph, cannot be right for the present nodes, so
    // the zones are computed anew.
    if (maxZoneSize < 1 || maxZoneSize > nodes.size()) ComputeZones();
    m_visited.assign(nodes.size() + 1, 0u);
    m_open.clear();
    m_open.reserve(maxZoneSize);
}

void WorldGraph::ClearVisited() {
    // The marks need one word per 32 nodes plus one: 100 nodes need 3 + 1 = 4 words. This also
    // covers a graph that grew after PrepareScratch.
    if (m_visited.size() < nodes.size() / 32 + 1) m_visited.resize(nodes.size() + 1);
    std::fill(m_visited.begin(), m_visited.end(), 0u);
}

// The index is not checked, so callers test it with IsNodeIndex first. Ordinary nodes are shifted
// vertically by the hull's own offset; other types, or a hull out of range, give the stored
// position.
Vec3 WorldGraph::GetNodePosition(int32_t node, int hull) const {
    const WorldGraphNode& n = nodes[node];
    if (n.type == WorldNodeType::kOrdinary && hull >= 0 && hull < kNavigationHullCount)
        return {n.x, n.y + n.offset[hull], n.z};
    return {n.x, n.y, n.z};
}

// A node always matches itself, even an isolated one. Isolated nodes share one zone value without
// being connected, hence the explicit tests.
bool WorldGraph::SameZone(const WorldGraphNode& a, int32_t ia, const WorldGraphNode& b, int32_t ib) {
    if (ia == ib) return true;
    return a.zone != WorldZone::kIsolated && b.zone != WorldZone::kIsolated && a.zone == b.zone;
}

// --- Walks and sight

void WorldGraph::WalkSweep(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) const {
    result = WalkResult{};
    result.end = start;
    if (!g_walker) {
        result.kind = WalkKind::kNoGround;
        return;
    }
    g_walker->Walk(start, result, goal, agent);
}

bool WorldGraph::NodeInSight(int32_t node, int hull, const Vec3& point) const {
    const Vec3 at = GetNodePosition(node, hull);
    TraceResult hit;
    TraceLine(nullptr, point, at, hit, kSightGroup, kSightMask);
    if (hit.count == 0) return true;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // A second try one unit higher: a low obstacle between the two does not hide the node, and
    // either ray being free is enough.
    TraceLine(nullptr, point + up, at + up, hit, kSightGroup, kSightMask);
    return hit.count == 0;
}

bool WorldGraph::IsPathClear(const WalkAgent& agent, const Vec3& from, const Vec3& to, float tolerance,
                             BaseEntity* target) const {
    WalkResult r;
    WalkSweep(from, r, to, agent);
    if (r.kind == WalkKind::kClear) return true;
    if (target && r.entity == target) return true;
    // A walk that stopped early still passes when it came within the tolerance; the height
    // difference is not looked at here.
    return HorizontalDistance(r.end, to) <= tolerance;
}

// --- Straight walks

bool WorldGraph::DirectRoute(const Vec3& from, const WalkAgent& agent, const Vec3& to, NavPath& path,
                             float arriveDistance, int32_t nodeId, BaseEntity* target, bool sideStep) const {
    const float horizontal = HorizontalDistance(from, to);
    // Written so that a NaN distance is refused as well.
    if (!(horizontal <= kDirectRouteMax)) return false;
    WalkResult r;
    // The walk runs from `to` towards `from`: in this method `to` is where the body stands and
    // `from` is where it is going. Callers pass their arguments in that order.
    WalkSweep(to, r, from, agent);
    bool done = r.kind == WalkKind::kClear;
    if (!done && target && r.entity == target && r.kind >= WalkKind::kEntity && r.kind <= WalkKind::kCharacter)
        done = true;
    // What is left of the way must be less than arriveDistance, at nearly the same height. With 10
    // to go, 9.2 walked and an arriveDistance of 1, the 0.8 left is accepted.
    if (!done && arriveDistance > horizontal - r.travelled && std::fabs(r.end.y - from.y) < GetHullSize(agent.hull))
        done = true;
    if (done) {
        path.Clear();
        // The point is where the walk stopped, which can be short of the goal. The path is first
        // cleared here or below, so a failed call leaves it as it was.
        path.AddPoint(r.end, nodeId, 0.0f, NavPointFlags::kEnd);
        return true;
    }
    if (!sideStep || !g_walker) return false;
    Vec3 side;
    if (!g_walker->FindSideStep(from, to, agent, r.travelled, side, target)) return false;
    path.Clear();
    path.AddPoint(from, nodeId, 0.0f, NavPointFlags::kEnd);
    // The side point comes after the goal because paths are stored goal first; its distance is
    // what remains from there to the goal.
    path.AddPoint(side, -1, (from - side).Length(), NavPointFlags::kSideStep);
    return true;
}

namespace {

// The sight rays of a straight walk pass through the walker and its target.
class EndsFilter : public TraceFilter {
public:
    EndsFilter(const BaseEntity* a, const BaseEntity* b) : m_a(a), m_b(b) {}
    // The null test matters: both ends may be null, and a hit without an entity must not match
    // them.
    bool IsIgnored(BaseEntity* entity) const override { return entity && (entity == m_a || entity == m_b); }

private:
    const BaseEntity* m_a;
    const BaseEntity* m_b;
};

// The walk's floor rays do not see a wall standing on the floor, so a
// straight walk first needs its two ends in sight of each other at the
// hull's full height above them; else a route would run through the wall.
// Lower obstacles (a barrier a body steps round or over) stay the walk's.
bool EndsInSight(const Vec3& a, const Vec3& b, const WalkAgent& agent, BaseEntity* target) {
    const EndsFilter filter(agent.ignored, target);
    TraceResult hit;
    const Vec3 up{0.0f, GetHullSize(agent.hull), 0.0f};
    TraceLine(&filter, a + up, b + up, hit, kSightGroup, kSightMask);
    return hit.count == 0;
}

}  // namespace

// Takes the destination first and the walker's position second, like DirectRoute. The range is
// tested before the sight ray is spent.
bool WorldGraph::FindDirectRoute(const Vec3& from, const WalkAgent& agent, const Vec3& to, NavPath& path,
                                 float arriveDistance, int32_t nodeId, BaseEntity* target) {
    if (!(HorizontalDistance(from, to) <= kDirectRouteMax) || !EndsInSight(from, to, agent, target)) return false;
    return DirectRoute(from, agent, to, path, arriveDistance, nodeId, target, true);
}

bool WorldGraph::FindPath(const WalkAgent& agent, const Vec3& from, const Vec3& to, NavPath& path,
                          float arriveDistance, int32_t goalNode, BaseEntity* target) {
    SearchTimer timer(lastSearchTime);
    // The ends are swapped on purpose: FindDirectRoute wants the destination first, while
    // FindGraphRoute takes them in the usual order.
    if (FindDirectRoute(to, agent, from, path, arriveDistance, -1, target)) return true;
    return FindGraphRoute(agent, from, to, path, arriveDistance, goalNode, target);
}

// --- Nearest-node cache

bool WorldGraph::CacheLookup(const Vec3& p, int hull, int32_t& node) {
    // The first entry for the same hull within 0.2 across and 0.4 in height wins. A hit can carry
    // node -1, a remembered failure, so callers must look at the node too. Entries do not age;
    // they last until the ring overwrites them or ClearCache runs.
    for (int i = 0; i < m_cacheCount; ++i) {
        const CacheEntry& c = m_cache[i];
        if (c.hull == hull && std::fabs(c.x - p.x) < 0.2f && std::fabs(c.z - p.z) < 0.2f &&
            std::fabs(c.y - p.y) < 0.4f) {
            ++cacheHits;
            node = c.node;
            return true;
        }
    }
    ++cacheMisses;
    return false;
}

// Ring buffer: once it is full, the oldest entry is replaced.
void WorldGraph::CacheInsert(const Vec3& p, int hull, int32_t node) {
    m_cache[m_cacheWrite] = CacheEntry{p.x, p.y, p.z, node, hull};
    m_cacheWrite = (m_cacheWrite + 1) % kCacheSize;
    if (m_cacheCount < kCacheSize) ++m_cacheCount;
}

// --- Usability

bool WorldGraph::IsNodeUsable(int32_t node, int hull) const {
    // Needs the hull's bit in acceptedHulls and at least one unblocked link this hull can move
    // along. The blocked flag is taken as it stands; its expiry is handled in IsLinkUsable.
    if (!IsNodeIndex(node) || hull < 0 || hull >= kNavigationHullCount) return false;
    const WorldGraphNode& n = nodes[node];
    if (n.type == WorldNodeType::kDeleted || !((n.acceptedHulls >> hull) & 1u)) return false;
    for (uint32_t k = 0; k < n.links; ++k) {
        const int64_t li = static_cast<int64_t>(n.firstLink) + k;
        if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
        const WorldGraphLink& l = links[li];
        if (!(l.flags & WorldLinkFlags::kBlocked) && l.moves[hull] != 0) return true;
    }
    return false;
}

// Not a pure query: it may clear the blocked flag, either because the time ran out or because a
// test walk got through. The cleared flag then holds for all later agents, not just this one.
bool WorldGraph::IsLinkUsable(int32_t link, int hull, const WalkAgent& agent) {
    if (link < 0 || link >= static_cast<int32_t>(links.size())) return false;
    WorldGraphLink& l = links[link];
    if (l.flags & WorldLinkFlags::kClosed) return false;
    if (!(l.flags & WorldLinkFlags::kBlocked)) return true;
    if (GameClock::gameTime > l.blockedUntil) {
        l.flags &= ~WorldLinkFlags::kBlocked;
        return true;
    }
    // One test walk per frame for the whole graph, since a search may meet many blocked links and
    // each walk casts rays. Other blocked links are refused until a later frame.
    if (m_lastDynamicCheckFrame == GameClock::frameCount) return false;
    m_lastDynamicCheckFrame = GameClock::frameCount;
    if (!IsNodeIndex(l.src) || !IsNodeIndex(l.dest)) return false;
    WalkResult r;
    WalkSweep(GetNodePosition(l.src, hull), r, GetNodePosition(l.dest, hull), agent);
    if (r.kind != WalkKind::kClear) return false;
    l.flags &= ~WorldLinkFlags::kBlocked;
    return true;
}

// Shuts the connection in both directions for a few seconds, including parallel links between the
// two nodes, so that new searches go another way.
void WorldGraph::BlockLinkPair(int32_t a, int32_t b) {
    if (!valid || !IsNodeIndex(a) || !IsNodeIndex(b)) return;
    const float until = GameClock::gameTime + kBlockSeconds;
    for (const auto& [src, dest] : {std::pair{a, b}, std::pair{b, a}}) {
        const WorldGraphNode& n = nodes[src];
        for (uint32_t k = 0; k < n.links; ++k) {
            const int64_t li = static_cast<int64_t>(n.firstLink) + k;
            if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
            WorldGraphLink& l = links[li];
            if (l.dest != dest) continue;
            l.flags |= WorldLinkFlags::kBlocked;
            // A longer block is never shortened: at time 100 the new end is 104, and a link
            // already blocked until 110 keeps 110.
            l.blockedUntil = std::max(l.blockedUntil, until);
        }
    }
}

// --- Entry and nearest nodes

void WorldGraph::CollectCandidates(const Vec3& p, std::vector<int32_t>& out) const {
    struct Candidate {
        float d2;
        int32_t node;
    };
    std::vector<Candidate> held;
    held.reserve(kCandidatesHeld + 1);
    const auto nearer = [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const WorldGraphNode& n = nodes[i];
        // The box is laid round the node's stored position, without the hull offset. Usability is
        // not checked here, so unusable nodes take up places too.
        if (std::fabs(n.x - p.x) > kEntryBoxX || std::fabs(n.y - p.y) > kEntryBoxY ||
            std::fabs(n.z - p.z) > kEntryBoxZ)
            continue;
        const Vec3 d{n.x - p.x, n.y - p.y, n.z - p.z};
        const Candidate c{d.LengthSq(), static_cast<int32_t>(i)};
        // Keeps the list sorted by distance; nodes equally far stay in index order.
        held.insert(std::upper_bound(held.begin(), held.end(), c, nearer), c);
        // Trimming keeps the nearest 16 exact at little cost, while places beyond them may lack a
        // node dropped earlier. With 40 nodes in the box, the 32nd cuts the list to 16 and 8 more
        // bring it to 24.
        if (held.size() >= kCandidatesHeld) held.resize(kCandidatesKept);
    }
    out.clear();
    for (const Candidate& c : held) out.push_back(c.node);
}

bool WorldGraph::TryNodeWalk(int32_t node, const Vec3& p, const WalkAgent& agent, NavPath& segment, bool entry,
                             float arriveDistance, BaseEntity* target, bool full) const {
    const Vec3 at = GetNodePosition(node, agent.hull);
    // On entry the body walks from p to the node and must really reach it, so it gets no arrive
    // distance and no target. On exit it walks from the node to p, where both apply.
    if (entry) return DirectRoute(at, agent, p, segment, 0.0f, node, nullptr, full);
    return DirectRoute(p, agent, at, segment, arriveDistance, -1, target, full);
}

// Returns the first near node that can be walked to (entry) or from (exit), with that walk left in
// segment, or -1. The hull must be valid; FindGraphRoute checks it beforehand.
int32_t WorldGraph::FindEntryNode(const Vec3& p, const WalkAgent& agent, NavPath& segment, bool entry,
                                  float arriveDistance, BaseEntity* target) {
    const int hull = agent.hull;
    int32_t tried = -1;
    int32_t cached = -1;
    if (CacheLookup(p, hull, cached)) {
        // A remembered failure ends the search at once, without any ray.
        if (cached == -1) return -1;
        if (IsNodeUsable(cached, hull)) {
            // Remembered so that the loop below does not repeat a walk that has just failed.
            tried = cached;
            if (TryNodeWalk(cached, p, agent, segment, entry, arriveDistance, target, true)) return cached;
        }
    }
    std::vector<int32_t> candidates;
    CollectCandidates(p, candidates);
    int inSight = 0;
    for (int32_t n : candidates) {
        // Nodes out of sight do not count towards the limit; those walked to do, because the walks
        // are the costly part.
        if (inSight >= kSightCandidatesTried) break;
        if (n == tried || !IsNodeUsable(n, hull) || !NodeInSight(n, hull, p)) continue;
        // The first two nodes in sight may use a side step; the others need a straight walk.
        const bool full = inSight < 2;
        ++inSight;
        if (TryNodeWalk(n, p, agent, segment, entry, arriveDistance, target, full)) {
            CacheInsert(p, hull, n);
            return n;
        }
    }
    CacheInsert(p, hull, -1);
    return -1;
}

// Tests sight but no walk, so the node need not be reachable on foot. The cache is shared with
// FindEntryNode.
int32_t WorldGraph::FindNearestNode(const Vec3& position, int hull) {
    int32_t cached = -1;
    // A cached -1 is not usable, so here a remembered failure leads to a fresh search, unlike in
    // FindEntryNode.
    if (CacheLookup(position, hull, cached) && IsNodeUsable(cached, hull)) return cached;
    std::vector<int32_t> candidates;
    CollectCandidates(position, candidates);
    for (int32_t n : candidates) {
        if (!IsNodeUsable(n, hull) || !NodeInSight(n, hull, position)) continue;
        CacheInsert(position, hull, n);
        return n;
    }
    CacheInsert(position, hull, -1);
    return -1;
}

// --- Graph routes

bool WorldGraph::FindShortestRoute(int32_t s, int32_t e, const WalkAgent& agent, NavPath& path) {
    const int hull = agent.hull;
    path.Clear();
    if (!IsNodeIndex(s) || !IsNodeIndex(e) || hull < 0 || hull >= kNavigationHullCount) return false;
    if (s == e) {
        path.AddPoint(GetNodePosition(s, hull), s, 0.0f, 0);
        return true;
    }
    // Costs and parents live in the nodes, so those of the previous search must go first.
    for (WorldGraphNode& n : nodes) {
        n.g = FLT_MAX;
        n.parent = -1;
    }
    const Vec3 goal = GetNodePosition(e, hull);
    WorldGraphNode& start = nodes[s];
    start.g = 0.0f;
    start.h = (GetNodePosition(s, hull) - goal).Length();
    start.f = start.g + start.h;
    ClearVisited();
    SetVisited(s);
    m_open.clear();
    m_open.push_back({s, start.f});
    bool found = false;
    while (!m_open.empty()) {
        // The open list is unsorted; a linear scan finds the lowest f, and among equals the
        // earliest entry wins.
        size_t best = 0;
        for (size_t i = 1; i < m_open.size(); ++i)
            if (m_open[i].f < m_open[best].f) best = i;
        const int32_t node = m_open[best].node;
        m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(best));
        // Tested when the goal is popped, not when it is first reached. If one link reaches it at
        // cost 10 and two shorter links later at 8, stopping early would return the 10.
        if (node == e) {
            found = true;
            break;
        }
        const uint32_t count = nodes[node].links;
        const int32_t first = nodes[node].firstLink;
        const Vec3 here = GetNodePosition(node, hull);
        for (uint32_t k = 0; k < count; ++k) {
            const int64_t li = static_cast<int64_t>(first) + k;
            if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
            const WorldGraphLink& l = links[li];
            if (l.moves[hull] == 0 || !IsNodeIndex(l.dest)) continue;
            // Asked after the hull test, because it can spend the frame's single test walk.
            if (!IsLinkUsable(static_cast<int32_t>(li), hull, agent)) continue;
            const int32_t dest = l.dest;
            const Vec3 there = GetNodePosition(dest, hull);
            const float candidate = nodes[node].g + (there - here).Length();
            WorldGraphNode& d = nodes[dest];
            if (!Visited(dest) || candidate < d.g) {
                d.parent = node;
                d.g = candidate;
                // The straight distance never exceeds the length of the links still to go, so the
                // route found is the shortest over the usable links.
                d.h = (there - goal).Length();
                d.f = d.g + d.h;
                SetVisited(dest);
                // A node whose cost dropped is pushed again and its old entry stays. Popping that
                // later does no harm, as the node's current g is used.
                m_open.push_back({dest, d.f});
            }
        }
    }
    m_open.clear();
    if (!found) return false;
    const float total = nodes[e].g;
    // The parents lead back to s; a loop cannot form, but the walk is bounded.
    int32_t n = e;
    for (size_t steps = 0; n != -1 && steps <= nodes.size(); ++steps) {
        // Stores the distance still to go: with a total of 12, a node at g = 5 gets 7 and the goal
        // gets 0.
        path.AddPoint(GetNodePosition(n, hull), n, total - nodes[n].g, 0);
        if (n == s) break;
        n = nodes[n].parent;
    }
    return true;
}

bool WorldGraph::FindGraphRoute(const WalkAgent& agent, const Vec3& from, const Vec3& to, NavPath& path,
                                float arriveDistance, int32_t goalNode, BaseEntity* target) {
    if (!valid || agent.hull < 0 || agent.hull >= kNavigationHullCount) return false;
    NavPath entrySegment, exitSegment, route;
    const int32_t s = FindEntryNode(from, agent, entrySegment, true, arriveDistance, target);
    if (s == -1) return false;
    int32_t e;
    // A given goal node replaces the search for an exit: the route ends on the node itself, and
    // `to` is not used.
    if (IsNodeIndex(goalNode)) {
        e = goalNode;
        exitSegment.AddPoint(GetNodePosition(e, agent.hull), e, 0.0f, NavPointFlags::kEnd);
    } else {
        e = FindEntryNode(to, agent, exitSegment, false, arriveDistance, target);
        if (e == -1) return false;
    }
    // Without this test, an unreachable goal would make the search run through the whole zone of s
    // before failing.
    if (!SameZone(nodes[s], s, nodes[e], e)) return false;
    if (!FindShortestRoute(s, e, agent, route)) return false;
    path.Clear();
    // Goal first: the exit walk, then the nodes from e back to s, then the walk in.
    path.CopyFrom(exitSegment);
    path.Append(route);
    path.Append(entrySegment);
    if (path.count > 1 && e != s) {
        const Vec3 q = NearestOnSegment(path.points[path.count - 1].Position(),
                                        path.points[path.count - 2].Position(), from);
        // Spares the walker a step back to a node it has already passed. With the last two points
        // at (0, 0, 0) and (4, 0, 0), a body at (1, 0, 0.2) and a radius of 0.4, it is 0.2 off the
        // line, so the last point goes.
        if (HorizontalDistance(q, from) < GetNavigationHull(agent.hull).radius) path.PopPoint();
    }
    return true;
}

// --- Wander

bool WorldGraph::FindWanderRoute(const WalkAgent& agent, const Vec3& from, float maxLength, NavPath& path,
                                 const Vec3& preferredDirection) {
    const int hull = agent.hull;
    if (!valid || hull < 0 || hull >= kNavigationHullCount) return false;
    int32_t b = FindNearestNode(from, hull);
    if (b == -1 || nodes[b].zone == WorldZone::kIsolated) return false;
    const int32_t startNode = b;
    const float d0 = (from - GetNodePosition(b, hull)).Length();
    const bool preferred = preferredDirection.LengthSq() > 0.01f;
    Vec3 direction = preferredDirection;
    // Uses the same visited marks and parents as FindShortestRoute, so the results of an earlier
    // search are lost.
    ClearVisited();
    SetVisited(b);
    nodes[b].parent = -1;
    float total = d0;
    int hops = 0;
    std::vector<int32_t> options;
    // When the way to the first node already uses up maxLength, no hop is made and the path is
    // that node and the start.
    if (maxLength > d0) {
        while (hops < kWanderHops) {
            ++hops;
            options.clear();
            const WorldGraphNode& here = nodes[b];
            for (uint32_t k = 0; k < here.links; ++k) {
                const int64_t li = static_cast<int64_t>(here.firstLink) + k;
                if (li < 0 || li >= static_cast<int64_t>(links.size())) break;
                const WorldGraphLink& l = links[li];
                // Visited nodes are left out, so the stroll never crosses itself and the parents
                // cannot form a loop.
                if (l.moves[hull] == 0 || !IsNodeIndex(l.dest) || l.dest == b || Visited(l.dest)) continue;
                if (!IsLinkUsable(static_cast<int32_t>(li), hull, agent)) continue;
                options.push_back(l.dest);
            }
            if (options.empty()) {
                // A dead end at the very first node is a failure and leaves path untouched; later
                // on, the stroll just ends there.
                if (hops == 1) return false;
                --hops;
                break;
            }
            const Vec3 at = GetNodePosition(b, hull);
            int32_t next = options[0];
            if (!preferred) {
                next = options[static_cast<size_t>(plat::Random()) % options.size()];
            } else {
                float bestDot = -1.0f;
                for (int32_t o : options) {
                    const float dot = (GetNodePosition(o, hull) - at).GetNormalized().Dot(direction);
                    if (dot > bestDot) {
                        bestDot = dot;
                        next = o;
                    }
                }
            }
            const Vec3 step = GetNodePosition(next, hull) - at;
            const Vec3 stepDir = step.GetNormalized();
            // Blends the wish with the last step, so the stroll bends round corners without
            // turning sharply: wish (1, 0, 0) and step (0, 0, 1) give about (0.71, 0, 0.71).
            direction = preferred ? (preferredDirection + stepDir).GetNormalized() : stepDir;
            nodes[next].parent = b;
            SetVisited(next);
            total += step.Length();
            b = next;
            // Tested after the step, so the last link may overshoot: with d0 = 1, links of 4 and a
            // maxLength of 10, the total goes 5, 9, 13 and stops.
            if (total >= maxLength) break;
        }
    }
    path.Clear();
    // Goal first: the last node, then back along the parents to the start.
    float accumulated = 0.0f;
    int32_t n = b;
    Vec3 previous = GetNodePosition(b, hull);
    for (size_t steps = 0; n != -1 && steps <= nodes.size(); ++steps) {
        const Vec3 at = GetNodePosition(n, hull);
        // The first pass adds 0, as previous starts at the same node; after that it grows with the
        // distance back from the goal.
        accumulated += (at - previous).Length();
        previous = at;
        path.AddPoint(at, n, accumulated, 0);
        if (n == startNode) break;
        n = nodes[n].parent;
    }
    if (b != startNode && path.count >= 2) {
        const Vec3 startAt = path.points[path.count - 1].Position();
        const Vec3 nextAt = path.points[path.count - 2].Position();
        const Vec3 q = NearestOnSegment(startAt, nextAt, from);
        const bool near = HorizontalDistance(from, q) < GetNavigationHull(hull).radius;
        const bool ahead = !preferred || (startAt - from).Dot(preferredDirection) > 0.0f;
        if (!(near && ahead)) path.PopPoint();
    }
    path.AddPoint(from, -1, accumulated + d0, 0);
    // Index 0 is the goal, because the path is stored in reverse.
    path.points[0].flags |= NavPointFlags::kEnd;
    return true;
}

}  // namespace vk2::ai
