#pragma once
// View volumes: six outward planes, used to cull boxes for cameras and portals.

#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/plane.h"
#include "core/math/vec2.h"

namespace vk2 {

enum FrustumPlane : int {
    kPlaneNear = 0,
    kPlaneFar = 1,
    kPlaneLeft = 2,
    kPlaneRight = 3,
    kPlaneTop = 4,
    kPlaneBottom = 5,
};

enum FrustumCorner : int {
    kFarTopRight = 0,
    kFarTopLeft = 1,
    kFarBottomLeft = 2,
    kFarBottomRight = 3,
    kNearTopRight = 4,
    kNearTopLeft = 5,
    kNearBottomLeft = 6,
    kNearBottomRight = 7,
};

enum BoxClass : int {
    kBoxOutside = 0,
    kBoxInside = 1,
    kBoxIntersecting = 2,
};

// Camera space: +Z forward, +X right, +Y up. The view matrix maps world to
// camera space; its 3x3 part transposed maps camera directions to world.
struct Frustum {
    Plane planes[6];
    // Per plane: [0] the box corner farthest along the normal, [1] the one
    // farthest against it.
    uint8_t cornerBytes[6][2] = {};
    Vec3 apex;
    Vec3 corners[8];
    // Bit i set while plane i still has to be tested; all ones after a build.
    uint32_t planeMask = 0xFFFFFFFFu;

    void SetPerspective(const Vec3& position, const Matrix44& view, float fovY, float aspect,
                        float nearZ, float farZ);
    void SetOrthographic(const Vec3& position, const Matrix44& view, float width, float height,
                         float nearZ, float farZ);
    // Portal quad points in camera space at depth z0: P0 bottom-left, P1
    // bottom-right, P2 top-right, P3 top-left. The near plane is the clip
    // plane negated.
    void SetPortal(const Vec3& position, const Matrix44& view, const Vec2 quad[4], float z0,
                   float farZ, const Plane& clipPlane);

    // Plane from a camera-space normal: rotated to world, normalised;
    // distance = normal.apex + offset.
    void SetPlane(int index, const Matrix44& view, const Vec3& apexPos, const Vec3& camNormal,
                  float offset);
    void UpdateCornerBytes();

    int ClassifyBox(const BoundingBox& box) const;
    // Like ClassifyBox, but the straddle stage tests only masked planes.
    int ClassifyBoxMasked(const BoundingBox& box) const;
    // Tests only masked planes and clears the bit of every plane the box lies
    // wholly inside, so children of the box can skip it.
    int ClassifyBoxNarrow(const BoundingBox& box);

private:
    int Classify(const BoundingBox& box, uint32_t outsideMask, uint32_t straddleMask,
                 uint32_t* narrowMask) const;
    Vec3 CameraToWorld(const Matrix44& view, const Vec3& c) const;
};

// Convex portal polygon.
struct Polygon {
    static constexpr uint32_t kMaxPoints = 16;

    Vec3 points[kMaxPoints];
    uint32_t count = 0;
    Vec3 normal;
    float distance = 0.0f;
    uint8_t positiveBits = 0;
    uint8_t negativeBits = 0;

    // Appends a point; false when the polygon is full.
    bool AddPoint(const Vec3& p);
    Vec3 GetCentroid() const;
    // Fewer than three points give a zero normal and distance.
    void ComputePlane();
    // 0 all in front (unchanged), 1 nothing in front, 2 all on the plane,
    // 3 clipped to the front side.
    int ClipByPlane(const Plane& plane, float tolerance);
    float GetRadius(const Vec3& point) const;
};

}  // namespace vk2
