#pragma once
// U and V of decal volumes whose side planes meet in lines (frustum-like
// placements); box placements map by plain plane distance.
#include "core/math/matrix44.h"
#include "world/decals/decal_types.h"

namespace vk2::rend {

// False when the planes are nearly parallel (|c^2 - 1| < 1e-5).
bool IntersectPlanes(const DecalPlane& p, const DecalPlane& q, Vec3* point, Vec3* direction);
// Inverse of the upper 3x3; all zero (last element too) when singular.
Matrix44 InvertAffine3(const Matrix44& m);
// Columns a, b, c in the upper 3x3.
Matrix44 MatrixFromAxes(const Vec3& a, const Vec3& b, const Vec3& c);

// Per-placement U/V mapping; variant bit 0: U pair meets, bit 1: V pair meets.
struct DecalMapping {
    int variant = 0;
    DecalPlane negU, negV;
    float rU = 0.0f, rV = 0.0f;
    Vec3 uLinePoint, uLineDir, vLinePoint, vLineDir;
    Vec3 a, b, c;  // corners
    void Setup(const DecalPlacement& placement);
    void Map(const Vec3& p, float* u, float* v) const;
};

// Pencil coordinate of p for the line {q, e} on the segment S -> E.
float PencilCoordinate(const Vec3& q, const Vec3& e, const Vec3& p, const Vec3& s, const Vec3& end);

}  // namespace vk2::rend
