/*
 * Answers which zones and which quad-tree leaves a point, box or sphere touches. The box, sphere
 * and plane tests at the top serve both halves: a breadth-first walk that collects leaves inside
 * one zone, and a recursive walk that goes from zone to zone through portals. The reach functions
 * add zones to a bit set, one bit per slot, and never clear it, so the caller starts it at 0 and
 * can combine several calls. Open zones are not reached through portals and are tested by their
 * root box instead. The leaf walks share one queue in the scene state, so they must not be nested
 * or run at the same time.
 */
#include "world/zone_queries.h"

#include "world/scene.h"

namespace vk2::rend {

// Boxes that only touch count as overlapping.
bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b) {
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) return false;
    return true;
}

// True when b lies within a; shared faces are allowed.
bool BoxContains(const BoundingBox& a, const BoundingBox& b) {
    for (int i = 0; i < 3; ++i)
        if (b.min[i] < a.min[i] || b.max[i] > a.max[i]) return false;
    return true;
}

bool BoxOverlapsSphere(const BoundingBox& box, const Vec3& centre, float radius) {
    // Written this way round so that a NaN radius is turned down along with zero and negative
    // ones.
    if (!(radius > 0.0f)) return false;
    const float s = 1.0f / radius;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Distances are measured in radii, so the sum is compared with 1. Box 2 to 4 on x, centre
        // 0, radius 4: lo is 0.5 and adds 0.25. An axis on which the centre lies inside the box
        // adds nothing.
        const float lo = box.min[i] * s - centre[i] * s;
        if (lo > 0.0f) {
            sum += lo * lo;
            continue;
        }
        const float hi = box.max[i] * s - centre[i] * s;
        if (hi < 0.0f) sum += hi * hi;
    }
    return sum <= 1.0f;
}

// Returns 0 when the box is wholly in front of the plane, 1 when wholly behind and 2 when the
// plane cuts it. The polygon's stored bits pick the corners furthest against and along the normal,
// so two corners settle it.
int ClassifyBoxPlane(const BoundingBox& box, const Polygon& plane) {
    if (plane.normal.Dot(box.GetCorner(plane.negativeBits)) - plane.distance > 0.0f) return 0;
    if (plane.normal.Dot(box.GetCorner(plane.positiveBits)) - plane.distance < 0.0f) return 1;
    return 2;
}

// The normals point inwards, and a point on a plane is inside. A zone without hull planes is just
// its box.
bool SceneZone::ContainsPoint(const Vec3& p) const {
    for (int i = 0; i < 3; ++i)
        if (p[i] < box.min[i] || p[i] > box.max[i]) return false;
    for (uint32_t h = 0; h < hullPlaneCount; ++h)
        if (hullPlanes[h].normal.Dot(p) - hullPlanes[h].distance < 0.0f) return false;
    return true;
}

// Beyond the overlap of the boxes, one corner of b has to be inside all hull planes. With no
// planes the first corner passes, so the overlap alone decides.
bool SceneZone::BoxMeetsHull(const BoundingBox& b, const SceneZone& zone) {
    if (!BoxesOverlap(b, zone.box)) return false;
    for (int k = 0; k < 8; ++k) {
        const Vec3 c = b.GetCorner(k);
        bool inside = true;
        for (uint32_t h = 0; h < zone.hullPlaneCount && inside; ++h)
            inside = zone.hullPlanes[h].normal.Dot(c) - zone.hullPlanes[h].distance >= 0.0f;
        if (inside) return true;
    }
    return false;
}

namespace {

// The shared walk of the three collections.
template <class Descend, class TakeLeaf>
uint32_t Collect(QuadTreeNode* root, QuadTreeNode** out, QuadTreeNode** hint, Descend descend, TakeLeaf take) {
    SceneState& s = GetSceneState();
    // Cleared before the early returns, so the caller never reads an old value.
    if (hint) *hint = nullptr;
    if (!root || !s.traversalStack || s.traversalCapacity == 0) return 0;
    QuadTreeNode** queue = s.traversalStack;
    uint32_t tail = 0, written = 0, streak = 0;
    QuadTreeNode* h = nullptr;
    queue[tail++] = root;
    for (uint32_t head = 0; head < tail; ++head) {
        QuadTreeNode* n = queue[head];
        // A node that fails here takes its whole subtree out of the walk and has no say in the
        // hint.
        if (!descend(n)) continue;
        // The caller must give room for every leaf that can match, as no size is passed. With out
        // null nothing is counted and 0 is returned, but the hint is still found.
        if (n->isLeaf && take(n) && out) out[written++] = n;
        // Siblings stand next to each other in the queue, so two passing nodes in a row with the
        // same parent fix the hint at that parent. It ends as the first node with two passing
        // children, or, if none has, the parent of the last node that passed.
        if (n->parent == h) {
            ++streak;
        } else if (streak < 2) {
            h = n->parent;
            streak = 1;
        }
        // Entries are not reused after they are read, so the capacity must cover all nodes queued
        // in one walk; children beyond it are left out.
        for (uint32_t k = 0; k < n->childCount && tail < s.traversalCapacity; ++k) queue[tail++] = n->children[k];
    }
    if (hint) *hint = h;
    return written;
}

}  // namespace

uint32_t QuadTreeNode::CollectLeavesByCellBox(QuadTreeNode* root, const BoundingBox& box, QuadTreeNode** out,
                                              QuadTreeNode** hint) {
    return Collect(
        root, out, hint, [&](QuadTreeNode* n) { return BoxesOverlap(n->cellBox, box); },
        [](QuadTreeNode*) { return true; });
}

// Descends by the content box but takes a leaf only if its geometry box overlaps too.
uint32_t QuadTreeNode::CollectLeavesByBox(QuadTreeNode* root, const BoundingBox& box, QuadTreeNode** out,
                                          QuadTreeNode** hint) {
    return Collect(
        root, out, hint, [&](QuadTreeNode* n) { return BoxesOverlap(n->contentBox, box); },
        [&](QuadTreeNode* n) { return BoxesOverlap(n->geometryBox, box); });
}

uint32_t QuadTreeNode::CollectLeavesBySphere(QuadTreeNode* root, const Vec3& centre, float radius,
                                             QuadTreeNode** out, QuadTreeNode** hint) {
    return Collect(
        root, out, hint, [&](QuadTreeNode* n) { return BoxOverlapsSphere(n->contentBox, centre, radius); },
        [&](QuadTreeNode* n) { return BoxOverlapsSphere(n->geometryBox, centre, radius); });
}

namespace Scene {

uint32_t QueryLeavesByBox(const BoundingBox& box, QuadTreeNode** out) {
    SceneState& s = GetSceneState();
    uint32_t n = 0;
    for (uint16_t i = 0; i < s.zoneCount; ++i)
        n += QuadTreeNode::CollectLeavesByBox(s.zones[i].zone->root, box, out ? out + n : nullptr, nullptr);
    return n;
}

uint32_t QueryLeavesByCellBox(const BoundingBox& box, QuadTreeNode** out) {
    SceneState& s = GetSceneState();
    uint32_t n = 0;
    for (uint16_t i = 0; i < s.zoneCount; ++i)
        n += QuadTreeNode::CollectLeavesByCellBox(s.zones[i].zone->root, box, out ? out + n : nullptr, nullptr);
    return n;
}

// Finds the zones first, through portals and among the open ones, then walks only their trees.
// Each zone writes behind the leaves of the one before.
uint32_t QueryLeavesBySphere(const Vec3& centre, float radius, QuadTreeNode** out, QuadTreeNode** nodeHint) {
    SceneState& s = GetSceneState();
    if (nodeHint) *nodeHint = nullptr;
    if (!(radius >= 0.001f)) return 0;
    uint32_t set = 0;
    ReachSphere(centre, radius, &set);
    ReachSphereOpenZones(centre, radius, &set);
    uint32_t n = 0, hinted = 0;
    QuadTreeNode* hint = nullptr;
    for (uint32_t slot = 0; slot < uint32_t(kMaxSceneZones) && slot < s.zoneCount; ++slot) {
        if (!((set >> slot) & 1u)) continue;
        QuadTreeNode* h = nullptr;
        n += QuadTreeNode::CollectLeavesBySphere(s.zones[slot].zone->root, centre, radius, out ? out + n : nullptr,
                                                 &h);
        if (h) {
            ++hinted;
            hint = h;
        }
    }
    // A hint is one node of one tree, so it is given only when a single zone supplied one.
    if (nodeHint) *nodeHint = hinted == 1 ? hint : nullptr;
    return n;
}

// The first match in list order wins when hulls overlap.
int LocateHullZone(const Vec3& point) {
    SceneState& s = GetSceneState();
    for (uint32_t i = 0; i < s.hullZoneCount; ++i)
        if (s.hullZones[i]->zone->ContainsPoint(point)) return int(s.hullZones[i]->slot);
    return -1;
}

namespace {

constexpr int kMaxDirections = Polygon::kMaxPoints;

// A zero direction passes for any normal, which ReachSphere uses to let the sphere try all portals
// of its first zone.
bool AnyFacing(const Vec3* directions, int count, const Vec3& normal) {
    for (int i = 0; i < count; ++i)
        if (directions[i].Dot(normal) <= 0.0f) return true;
    return false;
}

// The zone is marked before its portals are followed, so none is entered twice and the recursion
// ends. The directions run from the centre to the corners of the portal just passed.
void ReachSphereStep(uint32_t slot, const Vec3* directions, int count, const Vec3& centre, float radius,
                     uint32_t* set) {
    SceneState& s = GetSceneState();
    *set |= 1u << slot;
    const ZoneSlot& z = s.zones[slot];
    for (uint32_t i = 0; i < z.portalCount; ++i) {
        const ScenePortal& p = z.portals[i];
        if (p.otherZone >= s.zoneCount || ((*set >> p.otherZone) & 1u)) continue;
        if (!AnyFacing(directions, count, p.polygon.normal)) continue;
        // The centre lies further in front of the portal's plane than the radius, so the sphere
        // cannot touch it.
        if (p.polygon.normal.Dot(centre) - p.polygon.distance > radius) continue;
        const float reach = p.radius + radius;
        // Compares squares to save the root: portal radius 3 and sphere radius 2 need a centre
        // distance below 5.
        if (!(reach * reach > (centre - p.centroid).LengthSq())) continue;
        Vec3 next[kMaxDirections];
        const int n = int(p.polygon.count);
        for (int v = 0; v < n; ++v) next[v] = p.polygon.points[v] - centre;
        ReachSphereStep(p.otherZone, next, n, centre, radius, set);
    }
}

// A box wholly in front of the portal's plane has not reached it. Otherwise the box has to touch
// the sphere around the portal.
bool BoxThroughPortal(const BoundingBox& box, const ScenePortal& p) {
    return ClassifyBoxPlane(box, p.polygon) != 0 && BoxOverlapsSphere(box, p.centroid, p.radius);
}

// The box counterpart of ReachSphereStep, with directions taken from the reference point.
void ReachBoxStep(uint32_t slot, const Vec3* directions, int count, const BoundingBox& box, const Vec3& reference,
                  uint32_t* set) {
    SceneState& s = GetSceneState();
    *set |= 1u << slot;
    const ZoneSlot& z = s.zones[slot];
    for (uint32_t i = 0; i < z.portalCount; ++i) {
        const ScenePortal& p = z.portals[i];
        if (p.otherZone >= s.zoneCount || ((*set >> p.otherZone) & 1u)) continue;
        if (!AnyFacing(directions, count, p.polygon.normal)) continue;
        if (!BoxThroughPortal(box, p)) continue;
        Vec3 next[kMaxDirections];
        const int n = int(p.polygon.count);
        for (int v = 0; v < n; ++v) next[v] = p.polygon.points[v] - reference;
        ReachBoxStep(p.otherZone, next, n, box, reference, set);
    }
}

}  // namespace

// Adds nothing when the centre is in no hull zone.
void ReachSphere(const Vec3& centre, float radius, uint32_t* set) {
    const int start = LocateHullZone(centre);
    if (start < 0) return;
    const Vec3 zero;
    ReachSphereStep(uint32_t(start), &zero, 1, centre, radius, set);
}

void ReachSphereOpenZones(const Vec3& centre, float radius, uint32_t* set) {
    SceneState& s = GetSceneState();
    for (uint32_t i = 0; i < s.openZoneCount; ++i)
        if (BoxOverlapsSphere(s.openZones[i]->zone->root->cellBox, centre, radius)) *set |= 1u << s.openZones[i]->slot;
}

// Goes one portal deep only: the start zone and its direct neighbours. If the reference point is
// in no hull zone, the first one the box meets is the start.
void ReachBox(const BoundingBox& box, const Vec3& referencePoint, uint32_t* set) {
    SceneState& s = GetSceneState();
    int start = LocateHullZone(referencePoint);
    if (start < 0) {
        for (uint32_t i = 0; i < s.hullZoneCount && start < 0; ++i)
            if (SceneZone::BoxMeetsHull(box, *s.hullZones[i]->zone)) start = int(s.hullZones[i]->slot);
    }
    if (start < 0) return;
    *set |= 1u << start;
    const ZoneSlot& z = s.zones[start];
    for (uint32_t i = 0; i < z.portalCount; ++i) {
        const ScenePortal& p = z.portals[i];
        if (p.otherZone < s.zoneCount && BoxThroughPortal(box, p)) *set |= 1u << p.otherZone;
    }
}

// Follows portals to any depth, but has no second way to find a start zone. The caller's four
// directions decide which portals of the first zone are tried.
void ReachBoxThroughPortals(const BoundingBox& box, const Vec3& referencePoint, uint32_t* set,
                            const Vec3 directions[4]) {
    const int start = LocateHullZone(referencePoint);
    if (start < 0) return;
    ReachBoxStep(uint32_t(start), directions, 4, box, referencePoint, set);
}

// The root's box is read without a test, so each open zone must have its tree loaded.
void ReachBoxOpenZones(const BoundingBox& box, uint32_t* set) {
    SceneState& s = GetSceneState();
    for (uint32_t i = 0; i < s.openZoneCount; ++i)
        if (BoxesOverlap(s.openZones[i]->zone->root->cellBox, box)) *set |= 1u << s.openZones[i]->slot;
}

}  // namespace Scene

}  // namespace vk2::rend
