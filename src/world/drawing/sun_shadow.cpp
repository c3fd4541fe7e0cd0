// The sun shadow setup: caster volume, caster selection, point collection
// and the fit of the perspective shadow map.
#include "world/drawing/sun_shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/math/frustum.h"
#include "render/camera/camera.h"
#include "render/material/technique.h"
#include "render/model/render_entity.h"
#include "render/model/render_model.h"
#include "world/scene.h"
#include "world/scene_visibility.h"

namespace vk2::rend {

namespace {

// Finds which scene items can throw a visible shadow and fits a warped light projection around
// them. SetupSunShadow builds the planes of the caster volume and the receiving corners,
// CollectItem tests items against them and gathers points, and those points decide the matrices
// written to the working views. One static ShadowWork carries planes, points and caster list
// between the functions. BoundShadowCasters walks the caster list later but reads the matrix from
// the published views, so the two match only once the working set has been published.
constexpr float kEpsilon = 1.1920929e-7f;

// Thirteen planes hold the eight edges and five faces SetupSunShadow can add, and five receivers
// the camera and four far corners; another edge or face means raising these sizes.
struct ShadowWork {
    Plane planes[13];
    uint32_t planeCount = 0;
    Vec3 receivers[5];
    uint32_t receiverCount = 0;
    Vec3 points[kShadowPointCapacity];
    uint32_t pointCount = 0;
    // Points offered since it was last cleared, kept or not (past capacity).
    uint32_t offered = 0;
    // The items made casters by the last setup.
    std::vector<uint16_t> casters;
};

ShadowWork& Work() {
    static ShadowWork* work = new ShadowWork();
    return *work;
}

struct Vec4 {
    float x, y, z, w;
};

// Points are row vectors with the translation in row 3. w is returned undivided, since the caller
// needs raw and divided values.
Vec4 Transform4(const Matrix44& m, const Vec3& p, float w = 1.0f) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2],
            p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + w * m.m[3][3]};
}

Vec3 Normalised(const Vec3& v) { return v * (1.0f / std::sqrt(v.LengthSq() + kEpsilon)); }

// The plane normals point out of the volume, so a positive distance is outside and a point exactly
// on a plane is inside.
bool Inside(const ShadowWork& w, const Vec3& p) {
    for (uint32_t i = 0; i < w.planeCount; ++i)
        if (w.planes[i].SignedDistance(p) > 0.0f) return false;
    return true;
}

// Past capacity a point is dropped but still counted, so CollectItem can tell that the item
// reaches the volume even when nothing of it was stored.
void Append(ShadowWork& w, const Vec3& p) {
    ++w.offered;
    if (w.pointCount < kShadowPointCapacity) w.points[w.pointCount++] = p;
}

bool AllFinite(const Matrix44& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// The item's zones: none of its leaves' zones visible in views 0 to 3.
bool InVisibleZone(const SceneItem& item) {
    SceneState& s = GetSceneState();
    uint16_t link = item.firstLink;
    for (uint32_t k = 0; k < item.linkCount && link != kNoLink && link < s.itemLinks.Size(); ++k) {
        const QuadTreeNode* leaf = s.itemLinks[link].leaf;
        const QuadTreeNode* root = leaf && leaf->zone ? leaf->zone->root : nullptr;
        // The view mask counts only if the zone's root was stamped this frame; otherwise its bits
        // are left from an earlier one.
        if (root && root->frameStamp == s.frameCounter && (root->viewMask & 0xFu)) return true;
        link = s.itemLinks[link].next;
    }
    return false;
}

// An item whose box does not reach into the caster volume (no face of it
// in there and no receiving corner inside it) can throw no shadow anyone
// sees: it is neither drawn into the map nor, unseen, queued for it.
void CollectItem(ShadowWork& w, uint16_t index, SceneItem& item) {
    SceneState& s = GetSceneState();
    RenderEntity* entity = item.renderEntity;
    w.offered = 0;
    const BoundingBox& b = item.bounds;
    bool inside[8];
    for (int k = 0; k < 8; ++k) inside[k] = Inside(w, b.GetCorner(k));
    // A view corner enclosed by the box lies on none of its faces, so clipping the faces would not
    // yield it; it is added here for the map to cover.
    for (uint32_t r = 0; r < w.receiverCount; ++r) {
        const Vec3& p = w.receivers[r];
        if (p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
            p.z <= b.max.z)
            Append(w, p);
    }
    // Faces as corner numbers (bit 0 x, bit 1 y, bit 2 z).
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& face : kFaces) {
        // The volume is convex, so a face with four corners inside needs no clipping. A box wholly
        // inside gives 6 * 4 = 24 points, each corner three times; repeats do not change the fit,
        // which takes minima and maxima.
        if (inside[face[0]] && inside[face[1]] && inside[face[2]] && inside[face[3]]) {
            for (int c : face) Append(w, b.GetCorner(c));
            continue;
        }
        Polygon poly;
        for (int c : face) poly.AddPoint(b.GetCorner(c));
        bool gone = false;
        // The volume is on the negative side of its planes, so each is turned over for the clip. A
        // result of 1 is taken as nothing left.
        for (uint32_t i = 0; i < w.planeCount && !gone; ++i) gone = poly.ClipByPlane(w.planes[i].Negated(), 0.0f) == 1;
        if (gone) continue;
        for (uint32_t i = 0; i < poly.count; ++i) Append(w, poly.points[i]);
    }
    if (w.offered == 0) return;
    const bool seen = item.frameStamp == s.frameCounter && (item.visibility & 0xFu);
    // An item the camera does not see must still be queued to reach the shadow map, so it is made
    // visible in views 0 to 3 with the not-draw pin set.
    if (!seen) {
        entity->SetFramePin(kPinNotDraw, 1);
        Scene::SetItemVisible(index, 0xFu);
    }
    entity->SetFramePin(kPinShadowCast, 1);
    w.casters.push_back(index);
}

}  // namespace

namespace Scene {

// Angles are in degrees, the vertical one measured from +y: 0 gives (0, 1, 0), and 90 with
// g_lightDir at 0 gives (0, 0, 1).
Vec3 SunDirection() {
    const float v = cvars::g_lightDirVert.GetFloat() * 0.017453292f;
    const float h = cvars::g_lightDir.GetFloat() * 0.017453292f;
    return {std::sin(v) * std::sin(h), std::cos(v), std::sin(v) * std::cos(h)};
}

uint32_t GetShadowCasterPointCount() { return Work().pointCount; }
const Vec3* GetShadowCasterPoints() { return Work().points; }

// Starts from the whole map, so giving up early leaves the blur covering everything. The region is
// emptied only once there is a valid fit to project boxes with.
void BoundShadowCasters() {
    SceneState& s = GetSceneState();
    SunShadowData& shadow = s.publishedViews.shadow;
    ShadowBlurRegion& region = shadow.blurRegion;
    region = ShadowBlurRegion::Whole();
    if (!shadow.valid || !cvars::g_drawShadows.GetInt()) return;
    region.Clear();
    const int32_t size = std::max(cvars::r_shadowTexResolution.GetInt() - 2, 0);
    for (uint16_t index : Work().casters) {
        if (index >= s.items.size()) continue;
        const RenderEntity* entity = s.items[index].renderEntity;
        if (!entity) continue;
        const RenderModel* model = entity->Model();
        const uint32_t bones = model ? std::max<uint32_t>(model->skeleton.BoneCount(), 1u) : 0u;
        BoundingBox box;
        if (!model || !SkinnedBox(model->bounds, entity->Palette(), bones, entity->Position(), &box)) {
            region.whole = true;
            return;
        }
        float reach = 0.0f;
        for (int a = 0; a < 6; ++a) reach = std::max(reach, std::fabs(model->bounds[a]));
        region.AddPalette(entity->Palette(), bones * 12, reach);
        AddCasterBox(region, shadow.shadowMatrix, box, size);
        if (region.whole) return;
    }
}

void SetupSunShadow() {
    if (!cvars::g_drawShadows.GetInt()) {
        GetSceneState().workingViews.shadow.blurRegion = ShadowBlurRegion::Whole();
        Work().casters.clear();
        return;
    }
    SceneState& s = GetSceneState();
    SunShadowData& out = s.workingViews.shadow;
    ShadowWork& w = Work();
    w.planeCount = w.receiverCount = w.pointCount = 0;
    w.casters.clear();

    Camera& camera = s.currentCamera ? *s.currentCamera : s.ownCamera;
    Matrix44 view;
    camera.GetViewMatrix(&view);
    const Vec3 eye = camera.position;
    const Vec3 d = Normalised(camera.target - camera.position);
    const Vec3 L = SunDirection();
    const float distance = cvars::g_shadowDistance.GetFloat();

    Frustum volume;
    volume.SetPerspective(eye, view, camera.fov, camera.aspect, 1.0f, distance);
    const Vec3 c = (eye + volume.corners[kFarTopRight] + volume.corners[kFarTopLeft] + volume.corners[kFarBottomLeft] +
                    volume.corners[kFarBottomRight]) *
                   0.2f;

    // Faces: far, then the sides in the volume's order.
    static constexpr int kFacePlanes[5] = {kPlaneFar, kPlaneLeft, kPlaneRight, kPlaneTop, kPlaneBottom};
    bool lee[6] = {};
    // Faces whose outward normal does not point against L close the volume. The others are left
    // out, which opens it without end along -L, where casters may stand.
    for (int f : kFacePlanes) lee[f] = L.Dot(volume.planes[f].normal) >= 0.0f;
    struct Edge {
        int a, b;      // the faces
        int from, to;  // corners; -1 is the camera
    };
    static constexpr Edge kEdges[8] = {
        {kPlaneTop, kPlaneRight, -1, kFarTopRight},          {kPlaneTop, kPlaneLeft, -1, kFarTopLeft},
        {kPlaneBottom, kPlaneLeft, -1, kFarBottomLeft},      {kPlaneBottom, kPlaneRight, -1, kFarBottomRight},
        {kPlaneFar, kPlaneTop, kFarTopRight, kFarTopLeft},   {kPlaneFar, kPlaneLeft, kFarTopLeft, kFarBottomLeft},
        {kPlaneFar, kPlaneBottom, kFarBottomLeft, kFarBottomRight},
        {kPlaneFar, kPlaneRight, kFarBottomRight, kFarTopRight}};
    for (const Edge& e : kEdges) {
        // An edge between a kept and a dropped face lies on the outline seen along L, so the plane
        // through it that contains L bounds the sweep. Other edges bound nothing.
        if (lee[e.a] == lee[e.b]) continue;
        const Vec3 p0 = e.from < 0 ? eye : volume.corners[e.from];
        const Vec3 p1 = volume.corners[e.to];
        Vec3 n = Normalised((p1 - p0).Cross(L));
        float dist = n.Dot(p0);
        // c is the mean of the five corners and so inside the volume; the plane is turned until c
        // has a negative distance, to match the outward normals of the faces.
        if (n.Dot(c) - dist > 0.0f) {
            n = -n;
            dist = -dist;
        }
        w.planes[w.planeCount++] = Plane(n, dist);
    }
    for (int f : kFacePlanes)
        if (lee[f]) w.planes[w.planeCount++] = volume.planes[f];

    w.receivers[w.receiverCount++] = eye;
    static constexpr int kCornerFaces[4][2] = {{kPlaneTop, kPlaneRight},
                                               {kPlaneTop, kPlaneLeft},
                                               {kPlaneBottom, kPlaneLeft},
                                               {kPlaneBottom, kPlaneRight}};
    static constexpr int kCorners[4] = {kFarTopRight, kFarTopLeft, kFarBottomLeft, kFarBottomRight};
    for (int i = 0; i < 4; ++i)
        if (lee[kPlaneFar] || lee[kCornerFaces[i][0]] || lee[kCornerFaces[i][1]])
            w.receivers[w.receiverCount++] = volume.corners[kCorners[i]];

    // Casters.
    for (size_t i = kReservedItems; i < s.items.size(); ++i) {
        SceneItem& item = s.items[i];
        if (item.notLive) continue;
        if (s.zoneCount > 0 && !InVisibleZone(item)) continue;
        if (!item.renderEntity || !item.shadowCaster) continue;
        // The limit is tested between items, so one begun at 4047 points still has 4148 - 4047 =
        // 101 slots. Once it is passed, the count never falls and the remaining items are not
        // collected.
        if (w.pointCount > kShadowPointLimit) continue;
        CollectItem(w, uint16_t(i), item);
    }
    // Nothing to fit. Here and at the later failures the matrices keep their old values, so
    // readers must look at valid first.
    if (w.pointCount == 0) {
        out.valid = 0;
        return;
    }

    // Light space: columns u, l, f.
    const Vec3 l = view.TransformVector(L);
    const Vec3 z(0.0f, 0.0f, 1.0f);
    const Vec3 zl = z.Cross(l);
    // With the sun along the view's z axis the cross product vanishes, so the x axis serves
    // instead. For l = (0, -1, 0), u is (1, 0, 0) and f is (0, 0, 1).
    const Vec3 u = zl.Length() < 1e-3f ? Vec3(1.0f, 0.0f, 0.0f) : Normalised(zl);
    const Vec3 f = Normalised(l.Cross(u));
    Matrix44 rotation;
    for (int r = 0; r < 3; ++r) {
        rotation.m[r][0] = u[r];
        rotation.m[r][1] = l[r];
        rotation.m[r][2] = f[r];
    }
    const Matrix44 lightSpace = Matrix44::Multiply(view, rotation);
    Vec3 lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), hi = -lo;
    for (uint32_t i = 0; i < w.pointCount; ++i) {
        const Vec3 p = lightSpace.TransformPoint(w.points[i]);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }

    // The warp: the sun along the view direction would push it to infinity.
    const float cosine = L.Dot(d);
    float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
    if (sine < 0.02f) sine = 0.02f;
    const float n = camera.nearZ / sine;
    // Moves the points in front of the projection centre; a larger push weakens the perspective.
    // With n 1, sine 1 and a depth of 99 it is 1 + sqrt(1 * 100) + 35 = 46 before lo.z is taken
    // off, so the points end up at z 46 to 145.
    const float push = (n + std::sqrt(std::max(0.0f, n * (sine * (hi.z - lo.z) + n)))) / sine + 35.0f - lo.z;
    const Matrix44 W = Matrix44::Multiply(lightSpace, Matrix44::FromTranslation({0.0f, -(lo.y + hi.y) * 0.5f, push}));
    float xzMin = 3.4028235e38f, xzMax = -3.4028235e38f, yzMin = xzMin, yzMax = xzMax, zMin = xzMin, zMax = xzMax;
    for (uint32_t i = 0; i < w.pointCount; ++i) {
        const Vec3 p = W.TransformPoint(w.points[i]);
        // The divisions by z need points in front of the centre; written this way round, the test
        // refuses NaN too.
        if (!(p.z > 0.0f)) {
            out.valid = 0;
            return;
        }
        xzMin = std::min(xzMin, p.x / p.z);
        xzMax = std::max(xzMax, p.x / p.z);
        yzMin = std::min(yzMin, p.y / p.z);
        yzMax = std::max(yzMax, p.y / p.z);
        zMin = std::min(zMin, p.z);
        zMax = std::max(zMax, p.z);
    }
    const float X = std::max(std::fabs(xzMin), std::fabs(xzMax));
    const float Y = std::max(std::fabs(yzMin), std::fabs(yzMax));
    const float dx = xzMax - xzMin, dy = yzMax - yzMin, dz = zMax - zMin;
    if (!(X > 0.0f) || !(Y > 0.0f) || !(dx > 0.0f) || !(dy > 0.0f) || !(dz > 0.0f)) {
        out.valid = 0;
        return;
    }
    // Projects with w = z: x/z and y/z are scaled to within -1 to 1, and z / w runs from 0 at zMin
    // to 1 at zMax.
    Matrix44 P;
    P.m[0][0] = 1.0f / X;
    P.m[1][1] = 1.0f / Y;
    P.m[2][2] = zMax / dz;
    P.m[3][2] = -zMin * zMax / dz;
    P.m[2][3] = 1.0f;
    P.m[3][3] = 0.0f;
    // Stretches the used part to the full -1 to 1. With x/z from -0.2 to 0.6, X is 0.6 and dx 0.8;
    // the scale 1.5 and shift -0.5 take P's -1/3 and 1 to -1 and 1.
    Matrix44 F;
    F.m[0][0] = 2.0f * X / dx;
    F.m[3][0] = -(2.0f * xzMin / dx + 1.0f);
    F.m[1][1] = 2.0f * Y / dy;
    F.m[3][1] = -(2.0f * yzMin / dy + 1.0f);
    // Exchanges y and z: the depth of 0 to 1 becomes the map's vertical -1 to 1, and y, which runs
    // along the sun, becomes the map's depth of 0 to 1.
    Matrix44 A;
    A.m[1][1] = 0.0f;
    A.m[2][2] = 0.0f;
    A.m[2][1] = 2.0f;
    A.m[3][1] = -1.0f;
    A.m[1][2] = 0.5f;
    A.m[3][2] = 0.5f;
    const Matrix44 warp = Matrix44::Multiply(Matrix44::Multiply(P, F), A);
    const Matrix44 shadow = Matrix44::Multiply(W, warp);

    Matrix44 scale;
    // Takes -1 to 1 to texture 0 to 1 with v turned over, plus half a texel: a resolution of 1024
    // gives 0.5 + 0.5 / 1024 = 0.50048828.
    const float offset = 0.5f + 0.5f / float(std::max(1, cvars::r_shadowTexResolution.GetInt()));
    scale.m[0][0] = 0.5f;
    scale.m[1][1] = -0.5f;
    scale.m[3][0] = offset;
    scale.m[3][1] = offset;
    const Matrix44 texture = Matrix44::Multiply(shadow, scale);

    const Vec4 a = Transform4(warp, {0.0f, 0.0f, zMin});
    const Vec4 b = Transform4(warp, {1.0f, 1.0f, zMin});
    const Vec4 c1 = Transform4(warp, {0.0f, 1.0f, 0.0f});
    const Vec4 c0 = Transform4(warp, {0.0f, 0.0f, 0.0f});
    if (!(a.w != 0.0f) || !(b.w != 0.0f) || !(c1.z != c0.z)) {
        out.valid = 0;
        return;
    }
    const float deltaX = b.x / b.w - a.x / a.w, deltaY = b.y / b.w - a.y / a.w;
    const float depthStep = b.z / b.w - a.z / a.w;
    // A steeper depth step gets a larger bias: 0.01 gives about 0.000037, and the cap of 0.001 is
    // reached near 0.063. The first test also turns NaN into the smallest bias.
    float bias = 0.00002f * std::exp(62.27f * depthStep);
    if (!(bias >= 1e-7f)) bias = 1e-7f;
    if (bias > 0.001f) bias = 0.001f;
    const float inverseRange = 1.0f / (c1.z - c0.z);
    // The results are written only after this last test, so a failed fit cannot leave a half-new
    // set.
    if (!AllFinite(shadow) || !AllFinite(texture) || !std::isfinite(deltaX) || !std::isfinite(deltaY) ||
        !std::isfinite(inverseRange)) {
        out.valid = 0;
        return;
    }
    out.shadowMatrix = shadow;
    out.deltaX = deltaX;
    out.deltaY = deltaY;
    out.cameraPosition = eye;
    out.cameraDirection = d;
    out.textureMatrix = texture;
    out.depthBias = bias;
    out.inverseDepthRange = inverseRange;
    out.inverseDistanceSq = distance != 0.0f ? 1.0f / (distance * distance) : 0.0f;
    out.maxHeight = cvars::g_shadowMaxHeight.GetFloat();
    out.fitPoints.assign(w.points, w.points + w.pointCount);
    out.valid = 1;
}

}  // namespace Scene

}  // namespace vk2::rend
