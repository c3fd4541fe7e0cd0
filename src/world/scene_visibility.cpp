// Portal visibility. Screen positions are the projected x and y of a point
// (the point times the view-projection product, divided by w).
#include "world/scene_visibility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "world/drawing/sun_shadow.h"
#include "world/grass/grass_system.h"
#include "world/scene.h"
#include "world/scene_render_bridge.h"

namespace vk2::rend {

namespace {

constexpr int kMaxPortalDepth = 40;
constexpr float kClipEpsilon = 0.001f;

// State shared by every level of the portal recursion. VisibilityFromZone fills all of it;
// CullAllZones sets only camera, position and mask, so the matrices may then belong to an earlier
// traversal.
struct Traversal {
    Camera* camera = nullptr;
    Vec3 position;
    float sx = 1.0f, sy = 1.0f;
    Matrix44 view;
    Matrix44 viewProj;
    uint32_t mask = 0;
};
Traversal g_traversal;
Scene::TraversalObserver g_observer = nullptr;
void* g_observerContext = nullptr;

struct Rect {
    // Starts inverted, so the first Extend sets all four sides and IsEmpty holds until then. A
    // single point or a line does not count as empty.
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;

    void Extend(float x, float y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool IsEmpty() const { return minX > maxX || minY > maxY; }
    // Neither lies strictly beyond the other on an axis.
    bool Overlaps(const Rect& o) const {
        return !(minX > o.maxX || o.minX > maxX || minY > o.maxY || o.minY > maxY);
    }
    Rect Intersect(const Rect& o) const {
        Rect r;
        r.minX = std::max(minX, o.minX);
        r.minY = std::max(minY, o.minY);
        r.maxX = std::min(maxX, o.maxX);
        r.maxY = std::min(maxY, o.maxY);
        return r;
    }
    // Corner by edge code: bit 0 max x, bit 1 max y.
    void Corner(int code, float* x, float* y) const {
        *x = (code & 1) ? maxX : minX;
        *y = (code & 2) ? maxY : minY;
    }
};

Rect RectOf(const float r[4]) {
    Rect out;
    out.minX = r[0];
    out.minY = r[1];
    out.maxX = r[2];
    out.maxY = r[3];
    return out;
}

// Projects a point; false behind the camera.
bool Project(const Vec3& p, float* x, float* y) {
    const Matrix44& m = g_traversal.viewProj;
    const float X = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float Y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float W = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // Written as a negated comparison so that a NaN is refused too. On false, x and y are left
    // untouched.
    if (!(W > 1e-6f)) return false;
    *x = X / W;
    *y = Y / W;
    return true;
}

Vec3 ViewDirection(const Camera& camera) { return (camera.target - camera.position).GetNormalized(); }

// The first flag of a frame replaces the old mask, later ones add to it. With frame 10, stamp 9
// and mask 4, bits 1 gives mask 1; bits 2 in the same frame then gives 3. No per-frame clearing
// pass is needed.
void Flag(uint32_t& mask, uint32_t& stamp, uint32_t bits) {
    const uint32_t frame = GetSceneState().frameCounter;
    if (stamp == frame)
        mask |= bits;
    else
        mask = bits;
    stamp = frame;
}

// Walks the leaf's chain of links and flags the items on it. A null volume means the leaf is
// already known to be inside, so the items are not tested one by one.
void FlagLeafItems(QuadTreeNode* leaf, const Frustum* volume, uint32_t bits) {
    SceneState& s = GetSceneState();
    for (uint16_t link = leaf->itemHead; link != kNoLink && link < s.leafLinks.Size();
         link = s.leafLinks[link].next) {
        const uint16_t index = s.leafLinks[link].item;
        if (index >= s.items.size()) continue;
        if (volume && volume->ClassifyBox(s.items[index].bounds) == kBoxOutside) continue;
        Scene::SetItemVisible(index, bits);
    }
}

// The far corners of a volume, in the order of the diagonal pairs, and the
// screen corners they are seen at.
constexpr int kDiagonalCorners[4] = {kFarTopRight, kFarBottomLeft, kFarTopLeft, kFarBottomRight};
// Entries match kDiagonalCorners by position. Each pair holds two opposite corners, so a complete
// pair spans the full screen from -1 to 1.
constexpr float kDiagonalScreen[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Culls one zone through the screen rectangle R, then recurses through each portal still visible
// in it. E is the plane entered through, its normal pointing onward, and buffer is the first
// occluder record this level may write. Zones are not marked as visited: one reached by several
// routes is culled for each, and Flag joins the bits.
void TraversePortals(uint32_t slot, const Rect& R, const Plane& E, uint32_t buffer, int depth) {
    SceneState& s = GetSceneState();
    if (slot >= s.zoneCount) return;
    const ZoneSlot& Z = s.zones[slot];
    const Camera& camera = *g_traversal.camera;
    const Vec3& eye = g_traversal.position;
    if (depth > kMaxPortalDepth) {
        const Vec3 d = ViewDirection(camera);
        VK2_FATAL(
            "Visibility determination of portals of zone %d cause infinity recursion. Coords: %3.2f %3.2f %3.2f - "
            "%3.2f %3.2f %3.2f",
            int(Z.index), eye.x, eye.y, eye.z, d.x, d.y, d.z);
        return;
    }
    if (g_observer) {
        const float r[4] = {R.minX, R.minY, R.maxX, R.maxY};
        g_observer(slot, r, depth, g_observerContext);
    }

    // Occluders of this zone seen through the rectangle. The buffer's last
    // record marks its end; a full buffer skips further occluders.
    uint32_t kept = buffer;
    const Vec3 dir = ViewDirection(camera);
    // A plane facing along the view, 0.001 in front of the eye. Occluders are clipped to its front
    // because points at or behind the eye have no usable projection.
    const Plane front(dir, dir.Dot(eye) + kClipEpsilon);
    for (uint32_t i = 0; i < Z.occluderCount; ++i) {
        const ScenePortal& O = Z.occluders[i];
        // With a capacity of 64, records 0 to 62 can be filled and 63 stays free. Without a
        // buffer, kept stays equal to buffer and the cover test below has nothing to check.
        if (!s.occluderBuffer || kept + 1 >= s.occluderCapacity) break;
        // Only an occluder whose normal faces the eye hides anything; edge-on and back-facing ones
        // are skipped.
        if (O.polygon.count == 0 || !((O.polygon.points[0] - eye).Dot(O.polygon.normal) < 0.0f)) continue;
        Polygon poly = O.polygon;
        const int clip = poly.ClipByPlane(front, kClipEpsilon);
        if (clip == 1 || clip == 2 || poly.count < 3) continue;
        OccluderPolygon& rec = s.occluderBuffer[kept];
        Rect rr;
        bool ok = true;
        for (uint32_t v = 0; v < poly.count && ok; ++v) {
            ok = Project(poly.points[v], &rec.points[v][0], &rec.points[v][1]);
            rr.Extend(rec.points[v][0], rec.points[v][1]);
        }
        // kept has not advanced yet, so a rejected occluder's half-written record is simply
        // overwritten by the next one.
        if (!ok || !rr.Overlaps(R)) continue;
        rec.rect[0] = rr.minX;
        rec.rect[1] = rr.minY;
        rec.rect[2] = rr.maxX;
        rec.rect[3] = rr.maxY;
        rec.count = int32_t(poly.count);
        for (uint32_t j = 0; j < poly.count; ++j) {
            const uint32_t k = (j + 1) % poly.count;
            const float dx = rec.points[k][0] - rec.points[j][0];
            const float dy = rec.points[k][1] - rec.points[j][1];
            rec.edges[j][0] = dx;
            rec.edges[j][1] = dy;
            // Picks the rectangle corner lying farthest outside this edge: max x if the edge
            // rises, max y if it runs towards smaller x. An edge of (-1, 2) gives code 3, the
            // corner (max x, max y), and 3 minus the code is the opposite corner.
            rec.codes[j] = uint8_t((dy > 0.0f ? 1 : 0) + (dx < 0.0f ? 2 : 0));
        }
        ++kept;
    }

    // The view volume through the rectangle.
    const float nearZ = camera.nearZ;
    const Vec2 quad[4] = {{R.minX * g_traversal.sx, R.minY * g_traversal.sy},
                          {R.maxX * g_traversal.sx, R.minY * g_traversal.sy},
                          {R.maxX * g_traversal.sx, R.maxY * g_traversal.sy},
                          {R.minX * g_traversal.sx, R.maxY * g_traversal.sy}};
    Frustum narrowed;
    narrowed.SetPortal(eye, g_traversal.view, quad, nearZ, camera.farZ, E);
    // The zone's nodes and items are tested against the volume narrowed to R, so what lies beside
    // the opening is not flagged from here.
    QuadTreeNode::Cull(Z.zone->root, narrowed, g_traversal.mask);

    for (uint32_t i = 0; i < Z.portalCount; ++i) {
        const ScenePortal& P = Z.portals[i];
        bool outside = false;
        // The planes face outward: a bounding sphere of radius 2 whose centre lies 3 beyond any
        // one of them cannot be seen. For the same reason the planes are negated before clipping
        // below.
        for (int pl = 0; pl < 6 && !outside; ++pl)
            outside = P.radius < narrowed.planes[pl].SignedDistance(P.centroid);
        if (outside) continue;
        // A portal facing the same way as the entry plane, within about 2.6 degrees, is seen from
        // behind. This also stops the walk from going straight back through the portal it just
        // came in by.
        if (P.polygon.normal.Dot(E.normal) > 0.999f) continue;

        Rect S;
        bool complete = false;
        // Only the starting zone gets this test, since it is the one holding the camera. A portal
        // cut by plane 0 cannot be measured by its projected points alone.
        if (depth == 0) {
            Polygon poly = P.polygon;
            if (poly.ClipByPlane(narrowed.planes[0].Negated(), kClipEpsilon) != 0) {
                // The camera stands in the portal: the far corners beyond
                // its plane give the rectangle.
                for (int pair = 0; pair < 2 && !complete; ++pair) {
                    int added = 0;
                    for (int c = 0; c < 2; ++c) {
                        const int k = pair * 2 + c;
                        const Vec3& corner = narrowed.corners[kDiagonalCorners[k]];
                        if (P.polygon.normal.Dot(corner) - P.polygon.distance < 0.0f) {
                            S.Extend(kDiagonalScreen[k][0], kDiagonalScreen[k][1]);
                            ++added;
                        }
                    }
                    // One corner alone is not enough. It stays in S, though, and the projected
                    // points of the clipped polygon below then extend the rectangle from it.
                    complete = added == 2;
                }
            }
        }
        if (!complete) {
            Polygon poly = P.polygon;
            bool gone = false;
            // Side planes come first, and a polygon with nothing left ends the portal here. The
            // clip by plane 0 afterwards needs no such check: with no points left S gains none,
            // and an empty S is dropped below.
            for (int pl = 2; pl < 6 && !gone; ++pl)
                gone = poly.ClipByPlane(narrowed.planes[pl].Negated(), kClipEpsilon) == 1 || poly.count == 0;
            if (gone) continue;
            poly.ClipByPlane(narrowed.planes[0].Negated(), kClipEpsilon);
            for (uint32_t v = 0; v < poly.count; ++v) {
                float x, y;
                if (Project(poly.points[v], &x, &y)) S.Extend(x, y);
            }
        }
        if (S.IsEmpty() || !S.Overlaps(R)) continue;
        // Cutting S to R means a rectangle can only stay the same or shrink with each portal
        // passed.
        S = S.Intersect(R);
        // A rectangle of no area shows nothing behind the portal.
        if (!(S.minX < S.maxX) || !(S.minY < S.maxY)) continue;

        // Occluders covering the rectangle hide the portal or narrow it.
        bool hidden = false;
        // Only this zone's own records, buffer up to kept, are tested. S may shrink on the way,
        // and later occluders are then tested against the smaller rectangle.
        for (uint32_t c = buffer; c < kept && !hidden; ++c) {
            const OccluderPolygon& C = s.occluderBuffer[c];
            if (!S.Overlaps(RectOf(C.rect))) continue;
            bool allInside = true, unaffected = false;
            Rect N;
            for (int32_t e = 0; e < C.count; ++e) {
                const float px = C.points[e][0], py = C.points[e][1];
                const float dx = C.edges[e][0], dy = C.edges[e][1];
                float cx, cy;
                S.Corner(C.codes[e], &cx, &cy);
                // The value is positive outside the edge. If even the farthest corner is not
                // outside, the whole rectangle lies on the inner side of this edge.
                if ((cx - px) * dy - (cy - py) * dx <= 0.0f) continue;
                allInside = false;
                float ox, oy;
                S.Corner(3 - C.codes[e], &ox, &oy);
                // The opposite corner is outside as well, so the whole rectangle lies beyond this
                // edge and the occluder covers none of it.
                if ((ox - px) * dy - (oy - py) * dx > 0.0f) {
                    unaffected = true;
                    break;
                }
                // The edge splits the rectangle, so N gathers the part left uncovered. Take S from
                // 0 to 1 on both axes and an edge from (0.4, -1) to (0.4, 2): the outer corner is
                // (1, 0), the crossings are (0.4, 0) and (0.4, 1), and N becomes x 0.4 to 1, y 0
                // to 1.
                N.Extend(cx, cy);
                // Where the edge crosses the rectangle's side lines.
                if (dx != 0.0f) {
                    for (float x : {S.minX, S.maxX}) {
                        const float t = (x - px) / dx;
                        const float y = py + dy * t;
                        if (t >= 0.0f && t <= 1.0f && y >= S.minY && y <= S.maxY) N.Extend(x, y);
                    }
                }
                if (dy != 0.0f) {
                    for (float y : {S.minY, S.maxY}) {
                        const float t = (y - py) / dy;
                        const float x = px + dx * t;
                        if (t >= 0.0f && t <= 1.0f && x >= S.minX && x <= S.maxX) N.Extend(x, y);
                    }
                }
            }
            if (unaffected) continue;
            if (allInside)
                hidden = true;
            else
                S = N;
        }
        if (hidden || S.IsEmpty()) continue;
        // The portal's normal points back towards the viewer, so the reversed plane faces into the
        // next zone.
        Plane entry(-P.polygon.normal, -P.polygon.distance);
        // Passing kept makes the next zone write its occluders after the ones this loop still
        // reads. Sibling portals reuse that same stretch of the buffer in turn.
        TraversePortals(P.otherZone, S, entry, kept, depth + 1);
    }
}

// Culls every zone with the whole camera frustum, using neither portals nor occluders.
void CullAllZones(Camera& camera, uint32_t bits) {
    SceneState& s = GetSceneState();
    if (camera.dirty) {
        camera.dirty = 0;
        camera.UpdateFrustum();
    }
    g_traversal.camera = &camera;
    g_traversal.position = camera.position;
    g_traversal.mask = bits;
    for (uint16_t i = 0; i < s.zoneCount; ++i) QuadTreeNode::Cull(s.zones[i].zone->root, camera.frustum, bits);
}

}  // namespace

// Called once a node's content box is wholly inside the volume, so inner nodes and items are
// flagged untested. A leaf's geometry has a box of its own and is still checked.
void QuadTreeNode::FlagSubtree(QuadTreeNode* node, const Frustum& volume, uint32_t bits) {
    if (!node) return;
    if (!node->isLeaf) {
        Flag(node->viewMask, node->frameStamp, bits);
        for (uint32_t k = 0; k < node->childCount; ++k) FlagSubtree(node->children[k], volume, bits);
        return;
    }
    if (volume.ClassifyBox(node->geometryBox) != kBoxOutside) Flag(node->viewMask, node->frameStamp, bits);
    FlagLeafItems(node, nullptr, bits);
}

void QuadTreeNode::Cull(QuadTreeNode* node, Frustum& volume, uint32_t bits) {
    if (!node) return;
    // Classifying can change the plane mask for the nodes below. It is put back at the end so that
    // siblings start from their parent's mask.
    const uint32_t saved = volume.planeMask;
    const int result = volume.ClassifyBoxNarrow(node->contentBox);
    if (result == kBoxInside) {
        FlagSubtree(node, volume, bits);
    } else if (result == kBoxIntersecting) {
        if (!node->isLeaf) {
            Flag(node->viewMask, node->frameStamp, bits);
            for (uint32_t k = 0; k < node->childCount; ++k) Cull(node->children[k], volume, bits);
        } else {
            // Geometry and items are judged separately: a leaf may stay unflagged while items
            // linked to it are visible.
            if (volume.ClassifyBox(node->geometryBox) != kBoxOutside) Flag(node->viewMask, node->frameStamp, bits);
            FlagLeafItems(node, &volume, bits);
        }
    }
    volume.planeMask = saved;
}

namespace Scene {

// The observer is called on each zone visit with the slot, the screen rectangle and the depth;
// null turns it off.
void SetTraversalObserver(TraversalObserver observer, void* context) {
    g_observer = observer;
    g_observerContext = context;
}

// The eye of the latest traversal or full cull. After a looping-image or cubemap pass it is that
// pass's position, not the main camera's.
Vec3 TraversalCameraPosition() { return g_traversal.position; }

// Returns a slot in the zone table, or -1 when no zone holds the point. Hull zones are asked
// before box-only ones and the first match wins, so the list order decides where zones overlap.
// Points on a box face count as inside.
int LocateZone(const Vec3& point) {
    SceneState& s = GetSceneState();
    for (uint32_t i = 0; i < s.hullZoneCount; ++i)
        if (s.hullZones[i]->zone->ContainsPoint(point)) return int(s.hullZones[i]->slot);
    for (uint32_t i = 0; i < s.openZoneCount; ++i) {
        const BoundingBox& b = s.openZones[i]->zone->box;
        bool inside = true;
        for (int a = 0; a < 3 && inside; ++a) inside = point[a] >= b.min[a] && point[a] <= b.max[a];
        if (inside) return int(s.openZones[i]->slot);
    }
    return -1;
}

// The frustum travels together with its dirty mark, so a copy of an up-to-date camera needs no
// rebuild and a stale one is still known to be stale.
void CopyCamera(Camera& d, const Camera& src) {
    d.aspect = src.aspect;
    d.fov = src.fov;
    d.nearZ = src.nearZ;
    d.farZ = src.farZ;
    d.position = src.position;
    d.target = src.target;
    d.up = src.up;
    d.skipPortals = src.skipPortals;
    d.dirty = src.dirty;
    d.frustum = src.frustum;
}

// Starts the portal walk in the given zone with the full screen as its rectangle. The shared
// traversal state and the camera's frustum must both be current before TraversePortals runs.
void VisibilityFromZone(Camera& camera, uint32_t slot, uint32_t bits) {
    SceneState& s = GetSceneState();
    g_traversal.camera = &camera;
    g_traversal.position = camera.position;
    Matrix44 proj;
    camera.GetProjectionMatrix(&proj);
    camera.GetViewMatrix(&g_traversal.view);
    // Scales a screen coordinate to the near plane: with nearZ 0.3 and a projection term of 1.5
    // the factor is 0.2, so screen x 0.5 lies at 0.1.
    g_traversal.sx = proj.m[0][0] != 0.0f ? camera.nearZ / proj.m[0][0] : 0.0f;
    g_traversal.sy = proj.m[1][1] != 0.0f ? camera.nearZ / proj.m[1][1] : 0.0f;
    g_traversal.viewProj = Matrix44::Multiply(g_traversal.view, proj);
    g_traversal.mask = bits;
    if (camera.dirty) {
        camera.dirty = 0;
        camera.UpdateFrustum();
    }
    Rect full;
    full.minX = full.minY = -1.0f;
    full.maxX = full.maxY = 1.0f;
    TraversePortals(slot, full, camera.frustum.planes[0].Negated(), 0, 0);
    // Open zones are culled with the whole frustum, whether or not a portal leads to them. One
    // also reached by the walk just gets the same bits again.
    for (uint32_t i = 0; i < s.openZoneCount; ++i) QuadTreeNode::Cull(s.openZones[i]->zone->root, camera.frustum, bits);
}

void UpdateCubemapVisibility() {
    SceneState& s = GetSceneState();
    // Runs only if the cubemap was stamped with the current kernel frame, which is a different
    // counter from the scene's frameCounter.
    if (s.cubemapStamp != GetKernelClock().frameCount || !cvars::g_drawCubemap.GetInt()) return;
    const int zone = LocateZone(s.cubemapOrigin);
    if (zone < 0) return;
    static const Vec3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The up vector must not be parallel to the view axis, so the two y faces use the z axis
    // instead.
    static const Vec3 kUps[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; ++f) {
        Camera face;
        face.aspect = 1.0f;
        // A quarter turn in radians; with aspect 1, six such views cover all directions without
        // gaps.
        face.fov = 1.5707964f;
        face.nearZ = 0.3f;
        face.farZ = cvars::scene_cubemapFarPlane.GetFloat();
        face.position = s.cubemapOrigin;
        face.target = s.cubemapOrigin + kAxes[f];
        face.up = kUps[f];
        face.dirty = 1;
        Camera& working = s.workingViews.faces[f];
        CopyCamera(working, face);
        // Faces 0 to 5 take view bits 26 to 31, clear of bit 0 for the main view and bits 1 to 3
        // for the looping images.
        VisibilityFromZone(working, uint32_t(zone), 1u << (26 + f));
    }
}

void Update() {
    SceneState& s = GetSceneState();
    for (uint16_t i = 1; i <= 3 && i < s.items.size(); ++i) s.items[i].maxViewDistSq = 1e16f;
    // Must come before any flagging: advancing the counter is what makes all of last frame's masks
    // stale.
    ++s.frameCounter;
    GetSceneRenderBridge().ClearDraws();
    for (uint16_t i = 1; i <= 3 && i < s.items.size(); ++i) {
        // Of the reserved items 1 to 3, the first and third are always shown in the main view. The
        // second is stamped with an empty mask.
        s.items[i].visibility = i == 2 ? 0u : 1u;
        s.items[i].frameStamp = s.frameCounter;
    }

    Camera* camera = &s.ownCamera;
    const float moveForward = cvars::scene_camMoveFrwd.GetFloat();
    if (cvars::scene_fixCamera.GetInt() || moveForward != 0.0f) {
        Matrix44 orientation;
        s.ownCamera.GetOrientation(&orientation);
        // Position and target move by the same step, which keeps the view direction. With only the
        // fixed camera set the step is zero and the view stands still.
        const Vec3 step = orientation.GetRow(2) * (moveForward * GetKernelClock().frameDelta);
        s.ownCamera.position += step;
        s.ownCamera.target += step;
        s.ownCamera.dirty = 1;
    } else if (Camera* active = GetActiveCamera()) {
        camera = active;
        // Keeping ownCamera in step lets a later switch to the fixed camera carry on from the last
        // active view.
        CopyCamera(s.ownCamera, *active);
    }
    s.currentCamera = camera;

    const int zone = LocateZone(camera->position);
    if (cvars::scene_drawAll.GetInt()) {
        for (size_t i = kReservedItems; i < s.items.size(); ++i) {
            SceneItem& item = s.items[i];
            if (item.notLive) continue;
            // Draw-all flags live items without any frustum test; the zones' nodes are still
            // culled by the call below.
            Flag(item.visibility, item.frameStamp, 1u);
        }
        CullAllZones(*camera, 1u);
    } else if (!camera->skipPortals && zone >= 0 && cvars::scene_useZones.GetInt()) {
        VisibilityFromZone(*camera, uint32_t(zone), 1u);
        if (cvars::wrap_enable.GetInt()) {
            // Whole-world shifts in x and z: the eight neighbours first, then the sixteen of the
            // second ring. The order matters because the search stops at three visible images.
            static constexpr int kImages[24][2] = {
                {1, 0},  {0, 1},   {-1, 0},  {0, -1}, {1, 1},  {-1, 1}, {-1, -1}, {1, -1},
                {2, 0},  {2, 1},   {2, 2},   {1, 2},  {0, 2},  {-1, 2}, {-2, 2},  {-2, 1},
                {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2},  {2, -1}};
            int found = 0;
            for (int p = 0; p < 24 && found < 3; ++p) {
                const float i = float(kImages[p][0]), k = float(kImages[p][1]);
                // Height changes with the x shift only. For a world 1000 by 800 and a step of 20,
                // image (-1, 1) is moved by (-1000, -20, 800).
                const Vec3 offset(i * s.worldSize.x, i * s.wrapHeightStep, k * s.worldSize.z);
                const BoundingBox moved(s.worldBounds.min + offset, s.worldBounds.max + offset);
                if (camera->dirty) {
                    camera->dirty = 0;
                    camera->UpdateFrustum();
                }
                if (camera->frustum.ClassifyBox(moved) == kBoxOutside) continue;
                const int n = ++found;
                // n is both the entry here and the view bit passed below. An image not found this
                // frame keeps its old offset, but nothing is flagged with its bit.
                float* record = s.workingViews.imageOffsets[n];
                record[0] = offset.x;
                record[1] = offset.y;
                record[2] = offset.z;
                record[3] = 0.0f;
                Camera copy;
                CopyCamera(copy, *camera);
                // The camera is moved the opposite way instead of the world: for an offset of
                // 1000, an eye at x 990 looks from -10 at the unmoved zones.
                copy.position -= offset;
                copy.target -= offset;
                copy.dirty = 1;
                VisibilityFromZone(copy, uint32_t(zone), 1u << n);
            }
        }
    } else {
        // Also taken when the camera is outside all zones, skips portals, or zone use is switched
        // off.
        CullAllZones(*camera, 1u);
    }
    UpdateGrassWind(GameClock::gameTime);
    UpdateCubemapVisibility();
    SetupSunShadow();
}

}  // namespace Scene

}  // namespace vk2::rend
