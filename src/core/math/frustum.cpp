/*
 * Builds view volumes of six planes, tests boxes against them, and clips and measures convex
 * polygons. Plane normals point out of the volume, so a positive signed distance means outside.
 * Each setup method fills the planes, apex and corners, then derives the corner bytes from the
 * finished normals and sets every bit of the plane mask. Classification depends on all of these.
 * Narrowing clears mask bits as it goes, and the next setup restores them.
 */
#include "core/math/frustum.h"

#include <cmath>

#include "core/math/ray.h"

namespace vk2 {

// Applies just the 3x3 part of the matrix, so the result is an offset or direction; callers add
// the position themselves.
Vec3 Frustum::CameraToWorld(const Matrix44& view, const Vec3& c) const {
    return {view.m[0][0] * c.x + view.m[0][1] * c.y + view.m[0][2] * c.z,
            view.m[1][0] * c.x + view.m[1][1] * c.y + view.m[1][2] * c.z,
            view.m[2][0] * c.x + view.m[2][1] * c.y + view.m[2][2] * c.z};
}

// Normalizing first makes offset a true distance, measured from apexPos along the outward normal.
void Frustum::SetPlane(int index, const Matrix44& view, const Vec3& apexPos,
                       const Vec3& camNormal, float offset) {
    const Vec3 n = CameraToWorld(view, camNormal).GetNormalized();
    planes[index].normal = n;
    planes[index].distance = n.Dot(apexPos) + offset;
}

// For each plane this picks the box corner farthest along the normal and the one farthest against
// it, one bit per axis. A normal of (1, -1, 0) gives 5 and 2; the two always add up to 7.
void Frustum::UpdateCornerBytes() {
    for (int i = 0; i < 6; ++i) {
        const Vec3& n = planes[i].normal;
        uint8_t along = 0, against = 0;
        for (int j = 0; j < 3; ++j) {
            if (n[j] >= 0.0f)
                along |= static_cast<uint8_t>(1u << j);
            else
                against |= static_cast<uint8_t>(1u << j);
        }
        cornerBytes[i][0] = along;
        cornerBytes[i][1] = against;
    }
}

void Frustum::SetPerspective(const Vec3& position, const Matrix44& view, float fovY,
                             float aspect, float nearZ, float farZ) {
    // fovY is the full vertical angle in radians. At a right angle t is 1, so the half height
    // equals the depth.
    const float t = std::tan(fovY * 0.5f);
    const float hx = t * aspect * nearZ, hy = t * nearZ;
    const float HX = t * aspect * farZ, HY = t * farZ;

    // Each side normal is perpendicular to the rays along its face: (0, nearZ, -hy) dotted with
    // (x, hy, nearZ) is 0. These planes pass through the position, hence the zero offsets.
    SetPlane(kPlaneTop, view, position, {0.0f, nearZ, -hy}, 0.0f);
    SetPlane(kPlaneBottom, view, position, {0.0f, -nearZ, -hy}, 0.0f);
    SetPlane(kPlaneLeft, view, position, {-nearZ, 0.0f, -hx}, 0.0f);
    SetPlane(kPlaneRight, view, position, {nearZ, 0.0f, -hx}, 0.0f);
    SetPlane(kPlaneFar, view, position, {0.0f, 0.0f, 1.0f}, farZ);
    SetPlane(kPlaneNear, view, position, {0.0f, 0.0f, -1.0f}, -nearZ);

    apex = position;
    const Vec3 cam[8] = {{HX, HY, farZ},    {-HX, HY, farZ},    {-HX, -HY, farZ},
                         {HX, -HY, farZ},   {hx, hy, nearZ},    {-hx, hy, nearZ},
                         {-hx, -hy, nearZ}, {hx, -hy, nearZ}};
    // Slots 0 to 3 are the far face in order around it, and 4 to 7 the near face in the same
    // order. Classify walks the first four as a loop.
    for (int i = 0; i < 8; ++i) corners[i] = apex + CameraToWorld(view, cam[i]);

    UpdateCornerBytes();
    planeMask = 0xFFFFFFFFu;
}

void Frustum::SetOrthographic(const Vec3& position, const Matrix44& view, float width,
                              float height, float nearZ, float farZ) {
    const float w = width * 0.5f, h = height * 0.5f;
    // Used as the main component of the side normals, it sets their tilt. With depth 100 and w 10
    // the right normal is (100, 0, -0.1), and the plane is about 10.1 out at z = 100.
    const float depth = farZ - nearZ;
    // Sides lean outwards by 1% of the half extent over the depth.
    SetPlane(kPlaneLeft, view, position, {-depth, 0.0f, -0.01f * w}, w);
    SetPlane(kPlaneRight, view, position, {depth, 0.0f, -0.01f * w}, w);
    SetPlane(kPlaneTop, view, position, {0.0f, depth, -0.01f * h}, h);
    SetPlane(kPlaneBottom, view, position, {0.0f, -depth, -0.01f * h}, h);
    SetPlane(kPlaneFar, view, position, {0.0f, 0.0f, 1.0f}, farZ);
    SetPlane(kPlaneNear, view, position, {0.0f, 0.0f, -1.0f}, -nearZ);

    // A far-behind apex makes the apex edges nearly parallel for the edge test.
    const Vec3 forward = CameraToWorld(view, {0.0f, 0.0f, 1.0f});
    apex = position - forward * 10000000.0f;
    const Vec3 cam[8] = {{w, h, farZ},    {-w, h, farZ},    {-w, -h, farZ},    {w, -h, farZ},
                         {w, h, nearZ},   {-w, h, nearZ},   {-w, -h, nearZ},   {w, -h, nearZ}};
    // Corners start from position, because apex has been moved far behind it.
    for (int i = 0; i < 8; ++i) corners[i] = position + CameraToWorld(view, cam[i]);

    UpdateCornerBytes();
    planeMask = 0xFFFFFFFFu;
}

// The quad lies at camera depth z0, which must not be zero, and runs bottom left, bottom right,
// top right, top left. That winding makes the side normals point outwards.
void Frustum::SetPortal(const Vec3& position, const Matrix44& view, const Vec2 quad[4], float z0,
                        float farZ, const Plane& clipPlane) {
    struct Edge {
        int plane, a, b;
    };
    static constexpr Edge kEdges[4] = {
        {kPlaneTop, 2, 3}, {kPlaneBottom, 0, 1}, {kPlaneLeft, 3, 0}, {kPlaneRight, 1, 2}};
    for (const Edge& e : kEdges) {
        const Vec3 pa{quad[e.a].x, quad[e.a].y, z0};
        const Vec3 edge{quad[e.b].x - quad[e.a].x, quad[e.b].y - quad[e.a].y, 0.0f};
        // The plane holds both the edge and the camera position. For a quad from -1 to 1 at z0 =
        // 1, the top edge (-2, 0, 0) crossed with (1, 1, 1) gives (0, 2, -2), facing up and out.
        SetPlane(e.plane, view, position, edge.Cross(pa), 0.0f);
    }
    SetPlane(kPlaneFar, view, position, {0.0f, 0.0f, 1.0f}, farZ);
    // The clip plane faces into the volume, so it is flipped to match the outward normals of the
    // others.
    planes[kPlaneNear] = clipPlane.Negated();

    apex = position;
    // Quad point -> far corner slot (near slot is 4 more).
    static constexpr int kSlot[4] = {kFarBottomLeft, kFarBottomRight, kFarTopRight, kFarTopLeft};
    // Carries quad points along their rays to the far plane: with z0 = 1 and farZ = 100, an x of
    // 0.5 becomes 50.
    const float scale = farZ / z0;
    for (int k = 0; k < 4; ++k) {
        const Vec3 d = CameraToWorld(view, {quad[k].x * scale, quad[k].y * scale, farZ});
        corners[kSlot[k]] = apex + d;
        // The near corner is where the corner ray meets the clip plane, so the near plane must be
        // set before this loop. d is not normalized; t is a fraction of it.
        const float t = RayPlaneIntersect(d, apex, planes[kPlaneNear]);
        corners[kSlot[k] + 4] = apex + d * t;
    }

    UpdateCornerBytes();
    planeMask = 0xFFFFFFFFu;
}

// Works in three stages: reject by single planes, look for a face crossing, then test the volume's
// edges. The masks choose which planes take part in the first two. A box that straddles only the
// near plane is reported as inside, since the second stage skips that plane.
int Frustum::Classify(const BoundingBox& box, uint32_t outsideMask, uint32_t straddleMask,
                      uint32_t* narrowMask) const {
    // Wholly outside one plane: the corner nearest the volume is outside.
    for (int i = 0; i < 6; ++i) {
        if (!(outsideMask & (1u << i))) continue;
        // Touching a plane from outside counts as outside.
        if (planes[i].SignedDistance(box.GetCorner(cornerBytes[i][1])) >= 0.0f) return kBoxOutside;
    }

    // Straddled planes: where the box diagonal crosses the plane, test
    // whether that point lies on the volume's face. The near plane is left
    // to the first stage.
    static constexpr int kNeighbours[6][4] = {
        {-1, -1, -1, -1},
        {kPlaneLeft, kPlaneRight, kPlaneTop, kPlaneBottom},
        {kPlaneFar, kPlaneTop, kPlaneBottom, -1},
        {kPlaneFar, kPlaneTop, kPlaneBottom, -1},
        {kPlaneFar, kPlaneLeft, kPlaneRight, -1},
        {kPlaneFar, kPlaneLeft, kPlaneRight, -1},
    };
    bool inside = true;
    for (int i = 1; i < 6; ++i) {
        if (!(straddleMask & (1u << i))) continue;
        const Plane& pl = planes[i];
        const Vec3 p = box.GetCorner(cornerBytes[i][0]);
        if (pl.SignedDistance(p) < 0.0f) {
            // The outermost corner is within this plane, so the whole box is, and so is anything
            // the box contains.
            if (narrowMask) *narrowMask &= ~(1u << i);
            continue;
        }
        const Vec3 q = box.GetCorner(cornerBytes[i][1]);
        // Supplies a point on plane i: the bottom left far corner belongs to the left and bottom
        // faces, the top right one to the others. With the leaning orthographic sides it is merely
        // close to the plane.
        const Vec3& onPlane =
            (i == kPlaneLeft || i == kPlaneBottom) ? corners[kFarBottomLeft] : corners[kFarTopRight];
        // With p at distance 2 and q at -6, the ratio is -2 / -8 = 0.25, so the crossing lies a
        // quarter of the way from p to q.
        const Vec3 pq = q - p;
        // q is inside (first stage), p is not: the denominator is negative.
        const Vec3 x = p + pq * ((onPlane - p).Dot(pl.normal) / pq.Dot(pl.normal));
        bool onFace = true;
        for (int nb : kNeighbours[i]) {
            if (nb < 0) break;
            // The slack keeps rounding from rejecting a crossing that lies on an edge shared by
            // two faces.
            if (planes[nb].SignedDistance(x) > 0.01f) {
                onFace = false;
                break;
            }
        }
        if (onFace) return kBoxIntersecting;
        inside = false;
    }
    if (inside) return kBoxInside;

    // The box may still hold an edge of the volume without holding a corner
    // of its faces' crossings.
    for (int k = 0; k < 4; ++k) {
        // These segments run from the apex through the side edges to the far corners, so one loop
        // covers the full length of each.
        if (SegmentIntersectsBox(apex, corners[k], box)) return kBoxIntersecting;
    }
    for (int k = 0; k < 4; ++k) {
        if (SegmentIntersectsBox(corners[k], corners[(k + 1) & 3], box)) return kBoxIntersecting;
    }
    return kBoxOutside;
}

int Frustum::ClassifyBox(const BoundingBox& box) const {
    return Classify(box, 0x3Fu, 0x3Fu, nullptr);
}

// All six planes can still reject the box, but the crossing test is limited to those left in
// planeMask, which stays unchanged.
int Frustum::ClassifyBoxMasked(const BoundingBox& box) const {
    return Classify(box, 0x3Fu, planeMask, nullptr);
}

// Meant for descending into nested boxes: a cleared bit drops that plane from both stages. The
// narrowed mask holds only for boxes inside this one, so planeMask must be saved and restored
// before testing a sibling.
int Frustum::ClassifyBoxNarrow(const BoundingBox& box) {
    uint32_t mask = planeMask;
    const int result = Classify(box, planeMask, planeMask, &mask);
    planeMask = mask;
    return result;
}

bool Polygon::AddPoint(const Vec3& p) {
    if (count >= kMaxPoints) return false;
    points[count++] = p;
    return true;
}

// This is the mean of the vertices, not the centre of area. The early return avoids dividing by
// zero.
Vec3 Polygon::GetCentroid() const {
    Vec3 c;
    if (count == 0) return c;
    for (uint32_t i = 0; i < count; ++i) c += points[i];
    return c * (1.0f / static_cast<float>(count));
}

void Polygon::ComputePlane() {
    if (count < 3) {
        normal = {};
        distance = 0.0f;
    } else {
        const Vec3 c = GetCentroid();
        // Using the centroid instead of a third vertex copes with collinear leading points.
        // Vertices (1,0,0), (0,1,0), (-1,0,0), (0,-1,0) have their centroid at the origin and give
        // the normal (0,0,-1).
        normal = (points[1] - c).Cross(points[0] - c).GetNormalized();
        distance = normal.Dot(points[0]);
    }
    positiveBits = negativeBits = 0;
    for (int j = 0; j < 3; ++j) {
        if (normal[j] >= 0.0f)
            positiveBits |= static_cast<uint8_t>(1u << j);
        else
            negativeBits |= static_cast<uint8_t>(1u << j);
    }
}

// Keeps the part in front of the plane. Returns 0 if nothing is behind, 1 if nothing is in front,
// 2 if no point is off the plane (also for an empty polygon), and 3 if the plane cuts through.
int Polygon::ClipByPlane(const Plane& plane, float tolerance) {
    enum Side { kOn, kFront, kBack };
    // The arrays below have fixed size, so a larger count must not get past this point.
    if (count > kMaxPoints) count = kMaxPoints;
    float s[kMaxPoints];
    Side side[kMaxPoints];
    bool anyFront = false, anyBack = false;
    for (uint32_t i = 0; i < count; ++i) {
        s[i] = plane.SignedDistance(points[i]);
        // Points within tolerance count as on the plane. They are kept, and an edge ending at one
        // adds no new vertex, which avoids near duplicates.
        side[i] = std::fabs(s[i]) < tolerance ? kOn : (s[i] >= 0.0f ? kFront : kBack);
        anyFront |= side[i] == kFront;
        anyBack |= side[i] == kBack;
    }
    if (!anyFront) return anyBack ? 1 : 2;
    if (!anyBack) return 0;

    // A convex polygon gains at most one vertex; a full one that would need
    // more is left as it was.
    const uint32_t capacity = count + 1 < kMaxPoints ? count + 1 : kMaxPoints;
    Vec3 out[kMaxPoints];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = (i + 1) % count;
        if (side[i] != kBack) {
            if (n >= capacity) return 3;
            out[n++] = points[i];
        }
        if ((side[i] == kFront && side[j] == kBack) || (side[i] == kBack && side[j] == kFront)) {
            if (n >= capacity) return 3;
            // The ends lie on opposite sides, so the divisor is not zero. Distances 3 and -1 give
            // 3 / 4, three quarters of the way along the edge.
            const float f = s[i] / (s[i] - s[j]);
            Vec3 x = points[i] + (points[j] - points[i]) * f;
            // Axis planes get the exact coordinate.
            for (int a = 0; a < 3; ++a) {
                if (plane.normal[a] == 1.0f)
                    x[a] = plane.distance;
                else if (plane.normal[a] == -1.0f)
                    x[a] = -plane.distance;
            }
            out[n++] = x;
        }
    }
    // Copied back after the loop has finished, so the early returns above leave the polygon
    // untouched.
    for (uint32_t i = 0; i < n; ++i) points[i] = out[i];
    count = n;
    return 3;
}

// The largest distance from the given point to a vertex, or 0 for an empty polygon.
float Polygon::GetRadius(const Vec3& point) const {
    float r = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float d = (points[i] - point).Length();
        if (d > r) r = d;
    }
    return r;
}

}  // namespace vk2
