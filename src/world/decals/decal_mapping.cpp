/*
 * Gives a point its u and v within a decal from the placement's four side planes. Setup tests
 * whether each opposite pair is parallel and stores what that case needs, so it must run before
 * Map. A parallel pair is measured by scaled distance from one plane; for a pair meeting in a
 * line, the plane through that line and the point is cut with an edge of the decal.
 */
#include "world/decals/decal_mapping.h"

#include <cmath>

namespace vk2::rend {

// Needs unit normals. den nears zero for parallel planes, and the outputs are then left untouched.
// Planes x = 2 and y = 3 give c = 0, den = -1 and the point (2, 3, 0), the line's nearest to the
// origin.
bool IntersectPlanes(const DecalPlane& p, const DecalPlane& q, Vec3* point, Vec3* direction)
{
    const Vec3& m = p.n;
    const Vec3& k = q.n;
    const float e = p.d, f = q.d;
    const float c = m.Dot(k);
    const float den = c * c - 1.0f;
    if (std::fabs(den) < 0.00001f)
        return false;
    *direction = k.Cross(m);
    *point = m * ((f * c - e) / den) + k * ((e * c - f) / den);
    return true;
}

Matrix44 MatrixFromAxes(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = a[i];
        r.m[i][1] = b[i];
        r.m[i][2] = c[i];
    }
    return r;
}

// Inverts the upper 3x3 by cofactors and drops any translation. A singular input gives all zeros,
// the last diagonal element included.
Matrix44 InvertAffine3(const Matrix44& m)
{
    const float(&a)[4][4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Matrix44 r;
    if (det == 0.0f) {
        for (auto& row : r.m)
            for (float& x : row) x = 0.0f;
        return r;
    }
    const float inv = 1.0f / det;
    r.m[0][0] = c00 * inv;
    r.m[1][0] = c01 * inv;
    r.m[2][0] = c02 * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    for (int i = 0; i < 3; ++i) r.m[3][i] = r.m[i][3] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

namespace {

// The point on the centre plane and on planes pa and pb: x . column = rhs,
// so x = rhs * M^-1 in row-vector form; a singular system gives the origin.
Vec3 Corner(const DecalPlacement& pl, const DecalPlane& pa, const DecalPlane& pb)
{
    const Matrix44 inv = InvertAffine3(MatrixFromAxes(pl.direction, pa.n, pb.n));
    const Vec3 rhs{pl.direction.Dot(pl.centre), pa.d, pb.d};
    Vec3 r;
    for (int j = 0; j < 3; ++j) r[j] = rhs.x * inv.m[0][j] + rhs.y * inv.m[1][j] + rhs.z * inv.m[2][j];
    return r;
}

float Distance(const DecalPlane& p, const Vec3& x) { return p.n.Dot(x) - p.d; }

}  // namespace

// Returns the fraction of the way from s to end. With the z axis as the line, s (4,0,0), end
// (0,4,0) and p (1,1,5), the plane is x = y and the result 0.5. It may leave 0..1; a p on the
// line, or an edge parallel to the plane, gives 0.
float PencilCoordinate(const Vec3& q, const Vec3& e, const Vec3& p, const Vec3& s, const Vec3& end)
{
    Vec3 n = (q - p).Cross(e);
    n = n * (1.0f / std::sqrt(n.LengthSq() + 1.1920929e-7f));
    const float den = n.Dot(end - s);
    return den != 0.0f ? n.Dot(p - s) / den : 0.0f;
}

void DecalMapping::Setup(const DecalPlacement& pl)
{
    const DecalPlane& posU = pl.planes[kPlanePosU];
    const DecalPlane& posV = pl.planes[kPlanePosV];
    negU = pl.planes[kPlaneNegU];
    negV = pl.planes[kPlaneNegV];
    // Bit 0 means the U planes meet, bit 1 the V planes; a box from MakeDecalBox has opposite
    // normals and stays 0.
    variant = 0;
    if (IntersectPlanes(negU, posU, &uLinePoint, &uLineDir))
        variant |= 1;
    if (IntersectPlanes(posV, negV, &vLinePoint, &vLineDir))
        variant |= 2;
    const Vec3 vAxis = pl.direction.Cross(pl.uAxis);
    switch (variant) {
        case 0: {
            // In a box c0 lies on negU and negV, so its distance to the opposite plane is the full
            // width: half size 2 gives 4, rU 0.25, and the centre maps to 0.5.
            const Vec3 c0 = pl.centre + pl.uAxis * pl.halfSize.x + vAxis * pl.halfSize.y;
            rU = 1.0f / Distance(posU, c0);
            rV = 1.0f / Distance(posV, c0);
            break;
        }
        case 1:
            // a is the corner where u and v are 0. b is the far end along U here, but along V in
            // the two cases below.
            a = Corner(pl, negU, negV);
            b = Corner(pl, posU, negV);
            rV = 1.0f / Distance(posV, a);
            break;
        case 2:
            a = Corner(pl, negU, negV);
            b = Corner(pl, negU, posV);
            rU = 1.0f / Distance(posU, a);
            break;
        default:
            a = Corner(pl, negU, negV);
            b = Corner(pl, negU, posV);
            c = Corner(pl, posU, negV);
            break;
    }
}

// Nothing is clamped here, so points outside the side planes can give values beyond 0..1.
void DecalMapping::Map(const Vec3& p, float* u, float* v) const
{
    switch (variant) {
        case 0:
            *u = Distance(negU, p) * rU;
            *v = Distance(negV, p) * rV;
            break;
        case 1:
            *u = PencilCoordinate(uLinePoint, uLineDir, p, a, b);
            *v = Distance(negV, p) * rV;
            break;
        case 2:
            *u = Distance(negU, p) * rU;
            *v = PencilCoordinate(vLinePoint, vLineDir, p, a, b);
            break;
        default:
            *u = PencilCoordinate(uLinePoint, uLineDir, p, a, c);
            *v = PencilCoordinate(vLinePoint, vLineDir, p, a, b);
            break;
    }
}

}  // namespace vk2::rend
