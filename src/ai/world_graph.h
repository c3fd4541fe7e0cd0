#pragma once
// The world graph: the coarse navigation network of a level. Hand-placed
// nodes on walkable ground are joined by links that record, per hull type,
// whether a creature of that size can walk them. It answers route requests
// (a straight walk, else a shortest route over the graph), wander routes
// and nearest-node questions, writing routes goal first into a NavPath.
// One instance at most, reached through GetWorldGraph(); main thread only,
// the search scratch makes the queries non-reentrant.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec3.h"
#include "entity/nav_path.h"
#include "entity/navigation_hulls.h"

namespace vk2 {
class ScriptDict;
}

namespace vk2::ai {

class BaseEntity;

namespace WorldNodeType {
constexpr uint32_t kOrdinary = 0;  // offsets apply per hull
constexpr uint32_t kDeleted = 3;   // removed at the next build
}  // namespace WorldNodeType

namespace WorldLinkFlags {
constexpr uint32_t kBlocked = 0x1;  // re-test before use once blocked-until has passed
constexpr uint32_t kClosed = 0x2;   // an end node was deleted
}  // namespace WorldLinkFlags

namespace WorldZone {
constexpr uint32_t kUnassigned = 0;
constexpr uint32_t kIsolated = 1;  // a node without links
constexpr uint32_t kFirst = 3;
}  // namespace WorldZone

struct WorldGraphNode {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t type = WorldNodeType::kOrdinary;
    float offset[kNavigationHullCount] = {};
    uint32_t acceptedHulls = 0;
    uint32_t links = 0;
    int32_t firstLink = -1;
    uint32_t zone = WorldZone::kUnassigned;
    // Route search scratch, never saved.
    float g = 0.0f, h = 0.0f, f = 0.0f;
    int32_t parent = -1;
};

struct WorldGraphLink {
    int32_t src = -1;
    int32_t dest = -1;
    int32_t moves[kNavigationHullCount] = {};
    uint32_t flags = 0;
    float blockedUntil = 0.0f;  // game time; never saved
};

// What a walk sweep moves: hull, the walking entity, and what it may pass.
struct WalkAgent {
    BaseEntity* entity = nullptr;
    const BaseEntity* ignored = nullptr;
    float pushableMassLimit = 0.0f;
    int hull = 0;
    uint32_t collisionMask = 0x902;
};

namespace WalkKind {
constexpr int kClear = 0;
constexpr int kEntity = 1;
constexpr int kWorld = 2;  // static world, or ended too far off the goal's height
constexpr int kCharacter = 3;
constexpr int kNoGround = 4;
}  // namespace WalkKind

struct WalkResult {
    int kind = WalkKind::kClear;
    BaseEntity* entity = nullptr;
    float travelled = 0.0f;  // horizontal distance before stopping
    Vec3 end;
    Vec3 hitPoint;
};

// The walking questions the graph asks: a walk sweep from start towards goal
// and the side-step search around what stopped it. The walk sweep installs
// one; while none is installed every walk reports no ground, so straight
// routes and re-tests of blocked links fail and only the graph is used.
class WorldGraphWalker {
public:
    virtual ~WorldGraphWalker() = default;
    virtual void Walk(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) = 0;
    virtual bool FindSideStep(const Vec3& waypoint, const Vec3& position, const WalkAgent& agent,
                              float hitDistance, Vec3& out, BaseEntity* target) = 0;
};
void SetWorldGraphWalker(WorldGraphWalker* walker);  // null: none
WorldGraphWalker* GetWorldGraphWalker();

class WorldGraph {
public:
    static constexpr int kCacheSize = 20;
    static constexpr uint32_t kMaxFileNodes = 1000;       // binary files
    static constexpr uint32_t kMaxLinksPerNode = 16;
    static constexpr uint32_t kFileVersion = 1;
    static constexpr char kBinaryMagic[19] = "QUENOR_WORLD_GRAPH";

    struct OpenEntry {
        int32_t node;
        float f;
    };
    struct CacheEntry {
        float x, y, z;
        int32_t node;
        int32_t hull;
    };

    // --- The data; the build (and its commands) edit it, then call
    // ClearCache and, once consistent, Prepare.
    std::vector<WorldGraphNode> nodes;
    std::vector<WorldGraphLink> links;
    bool valid = false;
    uint32_t maxZoneSize = 1;
    NavPath testPath;
    Vec3 testStart;  // (0,0,0) = none
    double lastSearchTime = 0.0;  // seconds, debug statistics
    uint32_t cacheHits = 0;
    uint32_t cacheMisses = 0;

    // Empties everything: nodes, links, cache, scratch, test path; invalid.
    void Destroy();

    // --- Construction and editing (world_graph_build.cpp).
    // Grounds the nodes (dropping deleted and ungrounded ones, so later
    // indices move down), links each to its visible neighbours per hull,
    // keeps the links that work both ways, numbers the zones; valid after.
    bool Rebuild();
    // A new node at the point taking part in no hull; the graph is invalid.
    void CreateNode(const Vec3& position);
    // Flags deleted the node whose box (+-0.2 round its wg_hullType
    // position) a 50-long ray from the camera crosses first.
    void DeleteNode(const Vec3& cameraPosition, const Vec3& rayDirection);
    void FlagNodeDeleted(int32_t node);
    // The test route command: the first pick stores its start, the second
    // writes the route (a wander with wg_testRouteType 1) into testPath.
    void TestRoute(const Vec3& pickedPoint);
    double lastBuildTime = 0.0;  // seconds of the performance counter
    void ClearCache();
    // Node zones by a flood over the links (1 for a node without links,
    // 3 upwards), and max_zone_size.
    void ComputeZones();
    // Sizes the search scratch: the visited bits for the node count and the
    // open list reserved to max_zone_size (recomputing the zones first when
    // max_zone_size is not within 1..N).
    void PrepareScratch();

    int NodeCount() const { return static_cast<int>(nodes.size()); }
    bool IsNodeIndex(int32_t node) const { return node >= 0 && node < NodeCount(); }
    // (x, y + offset[hull], z) for an ordinary node, else (x, y, z).
    Vec3 GetNodePosition(int32_t node, int hull) const;
    static bool SameZone(const WorldGraphNode& a, int32_t ia, const WorldGraphNode& b, int32_t ib);

    // --- Queries (false or -1 on failure; every route query fails on an
    // invalid graph).
    bool FindPath(const WalkAgent& agent, const Vec3& from, const Vec3& to, NavPath& path, float arriveDistance,
                  int32_t goalNode, BaseEntity* target);
    bool FindGraphRoute(const WalkAgent& agent, const Vec3& from, const Vec3& to, NavPath& path,
                        float arriveDistance, int32_t goalNode, BaseEntity* target);
    // The straight walk from `to` towards `from`, `from` being the goal end.
    bool FindDirectRoute(const Vec3& from, const WalkAgent& agent, const Vec3& to, NavPath& path,
                         float arriveDistance, int32_t nodeId, BaseEntity* target);
    bool FindWanderRoute(const WalkAgent& agent, const Vec3& from, float maxLength, NavPath& path,
                         const Vec3& preferredDirection);
    int32_t FindNearestNode(const Vec3& position, int hull);
    bool IsLinkUsable(int32_t link, int hull, const WalkAgent& agent);
    bool IsNodeUsable(int32_t node, int hull) const;
    void BlockLinkPair(int32_t a, int32_t b);
    bool IsPathClear(const WalkAgent& agent, const Vec3& from, const Vec3& to, float tolerance,
                     BaseEntity* target) const;
    // A* from s to e for the hull, goal first into path.
    bool FindShortestRoute(int32_t s, int32_t e, const WalkAgent& agent, NavPath& path);

    // The ray test between a node and a point (and again 1 higher).
    bool NodeInSight(int32_t node, int hull, const Vec3& point) const;

    // Cache access (tests and the statistics).
    bool CacheLookup(const Vec3& p, int hull, int32_t& node);
    void CacheInsert(const Vec3& p, int hull, int32_t node);
    int CacheCount() const { return m_cacheCount; }

    // --- Files: "wga" text, "wgb" binary. Loads empty the graph first; a
    // refused file logs why and leaves it empty.
    bool SaveText(const char* fileName) const;
    bool SaveBinary(const char* fileName) const;
    bool LoadText(const char* fileName);
    bool LoadBinary(const char* fileName);
    // The two forms in memory; `name` is only for the messages.
    std::string WriteText() const;
    std::vector<uint8_t> WriteBinary() const;
    bool ReadBinary(const uint8_t* data, size_t size, const char* name);
    bool ReadTextTable(const ScriptDict& table, const char* name);
    // The load checks: link ends inside the nodes, node link ranges inside
    // the links, finite positions and offsets. False (with an ERROR naming
    // `name`) when one fails.
    bool CheckConsistency(const char* name) const;

private:
    void WalkSweep(const Vec3& start, WalkResult& result, const Vec3& goal, const WalkAgent& agent) const;
    bool DirectRoute(const Vec3& from, const WalkAgent& agent, const Vec3& to, NavPath& path, float arriveDistance,
                     int32_t nodeId, BaseEntity* target, bool sideStep) const;
    // The entry (goal end at the node) or exit (goal end at p) search.
    int32_t FindEntryNode(const Vec3& p, const WalkAgent& agent, NavPath& segment, bool entry,
                          float arriveDistance, BaseEntity* target);
    bool TryNodeWalk(int32_t node, const Vec3& p, const WalkAgent& agent, NavPath& segment, bool entry,
                     float arriveDistance, BaseEntity* target, bool full) const;
    void CollectCandidates(const Vec3& p, std::vector<int32_t>& out) const;
    bool FinishLoad(const char* name);
    void ClearVisited();
    bool Visited(int32_t node) const { return (m_visited[node >> 5] >> (node & 31)) & 1u; }
    void SetVisited(int32_t node) { m_visited[node >> 5] |= 1u << (node & 31); }

    std::vector<uint32_t> m_visited;
    std::vector<OpenEntry> m_open;
    CacheEntry m_cache[kCacheSize] = {};
    int m_cacheCount = 0;
    int m_cacheWrite = 0;
    int32_t m_lastDynamicCheckFrame = INT32_MIN;
};

// The one graph: null while none exists.
WorldGraph* GetWorldGraph();
// Makes the graph (when none exists) and returns it; DestroyWorldGraph frees it.
WorldGraph* CreateWorldGraph();
void DestroyWorldGraph();

}  // namespace vk2::ai
