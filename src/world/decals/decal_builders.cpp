/*
 * Turns a decal placement into textured triangles appended to a DecalWriter. The mesh, box and
 * landscape builders differ in where their source triangles come from but share one path: Setup
 * computes the values common to the whole decal, ClipAndEmit cuts a triangle against six planes,
 * and what survives is mapped to u and v, packed and written as a fan. A placement needs its
 * planes, as MakeDecalBox fills them, before a builder runs. What outlasts a build is the writer's
 * vertices and count, so successive decals accumulate in one buffer until its capacity is reached.
 */
#include "world/decals/decal_builders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/decals/decal_mapping.h"

namespace vk2::rend {

// The six normals point inward, so a point is inside where n.p - d >= 0 for each plane. With
// direction (0,0,1), centre z 10 and halfSize.z 2, the kPlanePosDir plane has d = 8 and keeps z >=
// 8, while kPlaneNegDir has d = -12 and keeps z <= 12. direction and uAxis must be perpendicular
// unit vectors for halfSize to be true distances.
void MakeDecalBox(const Vec3& uAxis, const Vec3& direction, const Vec3& centre, const Vec3& halfSize,
                  DecalPlacement* out, const DecalDescription* description)
{
    out->description = description;
    out->centre = centre;
    out->halfSize = halfSize;
    out->direction = direction;
    out->uAxis = uAxis;
    out->vRepeat = 1.0f;
    out->vShift = 0.0f;
    out->alpha1 = 1.0f;
    out->alpha0 = 1.0f;
    const Vec3 vAxis = direction.Cross(uAxis);
    out->planes[kPlanePosDir] = {direction, direction.Dot(centre) - halfSize.z};
    out->planes[kPlaneNegDir] = {-direction, -direction.Dot(centre) - halfSize.z};
    out->planes[kPlanePosU] = {uAxis, uAxis.Dot(centre) - halfSize.x};
    out->planes[kPlaneNegU] = {-uAxis, -uAxis.Dot(centre) - halfSize.x};
    out->planes[kPlaneNegV] = {-vAxis, -vAxis.Dot(centre) - halfSize.y};
    out->planes[kPlanePosV] = {vAxis, vAxis.Dot(centre) - halfSize.y};
}

namespace {

enum ClipLayout { kLayoutTn, kLayoutATn, kLayoutC };

// Common vertex form of the three sources during clipping. The layout passed alongside tells which
// of ap and tn hold data; np[3] is not carried to the output, where handedness takes its place.
struct ClipVertex {
    Vec3 p;
    uint8_t np[4];
    uint8_t ap[4];
    int16_t tn[2];
};

// A triangle starts with 3 corners and cutting a convex polygon by a plane adds at most one, so
// six planes give at most 3 + 6 = 9.
constexpr int kClipRoom = 9;

// Zero or more counts as inside. A NaN fails that comparison and so counts as outside.
float Side(const DecalPlane& pl, const Vec3& p) { return pl.n.Dot(p) - pl.d; }

// A byte of a value meant for 0..255: truncated as a cast, but a value out of
// that range (or NaN, from a degenerate placement) is held to it, never cast.
uint8_t ToByte(float f) { return f >= 0.0f ? uint8_t(std::min(f, 255.0f)) : 0; }

ClipVertex Lerp(const ClipVertex& in, const ClipVertex& out, float t, ClipLayout layout)
{
    // A crossing lies between its ends; a degenerate plane or an overflowed
    // side gives t out of 0..1 or NaN, which the integer parts must not see.
    t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    ClipVertex r{};
    r.p = in.p + (out.p - in.p) * t;
    for (int i = 0; i < 3; ++i) r.np[i] = uint8_t(float(in.np[i]) + (float(out.np[i]) - float(in.np[i])) * t);
    // With kLayoutATn the fourth ap byte is not blended but copied from the inside end, so a cut
    // yields a value found in the source and not a mix of two.
    const int apBytes = layout == kLayoutATn ? 3 : 4;
    for (int i = 0; i < apBytes; ++i) r.ap[i] = uint8_t(float(in.ap[i]) + (float(out.ap[i]) - float(in.ap[i])) * t);
    if (layout == kLayoutATn)
        r.ap[3] = in.ap[3];
    for (int i = 0; i < 2; ++i) r.tn[i] = int16_t(float(in.tn[i]) + (float(out.tn[i]) - float(in.tn[i])) * t);
    return r;
}

// Walks the edges in order (Sutherland-Hodgman), writing a crossing where an edge changes side and
// a copy of each inside corner. in and out must be different buffers.
int ClipPolygonToPlane(const DecalPlane& pl, const ClipVertex* in, int count, ClipVertex* out, ClipLayout layout)
{
    bool anyInside = false;
    for (int i = 0; i < count; ++i)
        if (Side(pl, in[i].p) >= 0.0f) anyInside = true;
    if (!anyInside)
        return 0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& prev = in[(i + count - 1) % count];
        const ClipVertex& cur = in[i];
        const bool prevIn = Side(pl, prev.p) >= 0.0f;
        const bool curIn = Side(pl, cur.p) >= 0.0f;
        // The inside end comes first whichever way the edge runs, so two triangles sharing an edge
        // with equal corner data get the same cut point and no crack. Sides of 3 and -1 give t = 3
        // / (3 + 1) = 0.75.
        auto crossing = [&](const ClipVertex& I, const ClipVertex& O) {
            const float t = Side(pl, I.p) / pl.n.Dot(I.p - O.p);
            if (n < kClipRoom)
                out[n++] = Lerp(I, O, t, layout);
        };
        if (!curIn) {
            if (prevIn)
                crossing(prev, cur);
        } else {
            // On entering, the crossing has to precede the corner, or the polygon's order breaks.
            if (!prevIn)
                crossing(cur, prev);
            if (n < kClipRoom)
                out[n++] = cur;
        }
    }
    return n;
}

struct BuildSetup {
    DecalMapping mapping;
    uint8_t handedness = 0;
    uint8_t bp[4] = {};
    uint32_t timeCode = 0;
    bool immediate = false;
};

void Setup(BuildSetup* s, const DecalPlacement& pl, const DecalWriter& w, bool immediate)
{
    s->mapping.Setup(pl);
    // PackDecalBp stores just x and y of uAxis, so the sign of its z travels here as 0 or 255.
    s->handedness = pl.uAxis.z >= 0.0f ? 255 : 0;
    PackDecalBp(pl, s->bp);
    s->timeCode = DecalTimeCode(w.gameTime);
    s->immediate = immediate;
}

// Clips one triangle to the planes and writes its fan; false once the writer
// is full (the build ends after its last whole triangle).
bool ClipAndEmit(DecalWriter* w, const DecalPlacement& pl, const BuildSetup& s, const ClipVertex tri[3],
                 ClipLayout layout, const DecalPlane* planes)
{
    static constexpr int kOrder[6] = {kPlanePosU, kPlaneNegU, kPlaneNegV, kPlanePosV, kPlanePosDir, kPlaneNegDir};
    ClipVertex bufA[kClipRoom], bufB[kClipRoom];
    std::memcpy(bufA, tri, sizeof(ClipVertex) * 3);
    int k = 3;
    ClipVertex* in = bufA;
    ClipVertex* out = bufB;
    for (int i = 0; i < 6 && k > 0; ++i) {
        // Explicit planes replace the placement's own and are taken in the order given; kOrder
        // applies to the placement's planes alone.
        const DecalPlane& plane = planes ? planes[i] : pl.planes[kOrder[i]];
        k = ClipPolygonToPlane(plane, in, k, out, layout);
        std::swap(in, out);
    }
    // A triangle clipped away is not a full writer, so the caller goes on with the next one.
    if (k < 3)
        return true;
    // A polygon of k corners makes k - 2 triangles: 5 corners need 9 vertices. Room for the whole
    // fan is tested before the first write, so no polygon is written in part.
    const uint32_t need = uint32_t(k - 2) * 3;
    if (w->count + need > w->capacity)
        return false;
    for (int i = 2; i < k; ++i) {
        // The last corner is the hub: k = 5 gives (0,1,4), (1,2,4), (2,3,4), which keeps the
        // polygon's winding.
        const ClipVertex* fan[3] = {&in[i - 2], &in[i - 1], &in[k - 1]};
        for (const ClipVertex* cv : fan) {
            DecalVertex& v = w->vertices[w->count++];
            // Whichever of ap and tn the layout lacks goes out as zero.
            std::memset(&v, 0, sizeof v);
            v.x = cv->p.x;
            v.y = cv->p.y;
            v.z = cv->p.z;
            float u = 0, vv = 0;
            s.mapping.Map(cv->p, &u, &vv);
            PackDecalT(pl, u, vv, s.immediate, s.timeCode, v.t);
            std::memcpy(v.bp, s.bp, 4);
            v.np[0] = cv->np[0];
            v.np[1] = cv->np[1];
            v.np[2] = cv->np[2];
            v.np[3] = s.handedness;
            if (layout != kLayoutTn)
                std::memcpy(v.ap, cv->ap, 4);
            if (layout != kLayoutC) {
                v.tn[0] = cv->tn[0];
                v.tn[1] = cv->tn[1];
            }
        }
    }
    return true;
}

// Position sits at byte 0 and np at 12; byte 16 holds tn or ap, and the 24-byte form has ap at 16
// and tn at 20. memcpy spares the source any alignment demand. The index must lie within the
// source's vertices.
ClipVertex ReadSourceVertex(const DecalSource& src, uint32_t index)
{
    ClipVertex cv{};
    const uint8_t* base = static_cast<const uint8_t*>(src.vertices);
    const uint32_t stride = src.vertexType == kDecalSourceXNpApTn ? 24 : 20;
    const uint8_t* p = base + size_t(index) * stride;
    std::memcpy(&cv.p, p, 12);
    std::memcpy(cv.np, p + 12, 4);
    cv.np[3] = 0;
    if (src.vertexType == kDecalSourceXNpTn) {
        std::memcpy(cv.tn, p + 16, 4);
    } else if (src.vertexType == kDecalSourceXNpApTn) {
        std::memcpy(cv.ap, p + 16, 4);
        std::memcpy(cv.tn, p + 20, 4);
    } else {
        std::memcpy(cv.ap, p + 16, 4);
    }
    return cv;
}

}  // namespace

bool DecalPlacementUsable(const DecalPlacement& pl)
{
    // Products of two values at the limit reach 1e14, far below the float maximum of about 3.4e38.
    auto usable = [](float f) { return std::isfinite(f) && std::fabs(f) <= kDecalMaxValue; };
    for (const Vec3* v : {&pl.centre, &pl.halfSize, &pl.direction, &pl.uAxis})
        if (!usable(v->x) || !usable(v->y) || !usable(v->z))
            return false;
    return usable(pl.vRepeat) && usable(pl.vShift) && usable(pl.alpha0) && usable(pl.alpha1);
}

void PackDecalBp(const DecalPlacement& pl, uint8_t out[4])
{
    const DecalDescription* d = pl.description;
    const float uScale = d ? d->uScale : 1.0f;
    const float vScale = d ? d->vScale : 1.0f;
    // 15.9375 is 255 / 16, so at unit scale a half size of 1 packs to 16, and 16 or more packs to
    // 255.
    out[0] = ToByte(std::nearbyint(std::min(pl.halfSize.x / uScale, 16.0f) * 15.9375f));
    out[1] = ToByte(std::nearbyint(std::min(pl.halfSize.y / (pl.vRepeat * vScale), 16.0f) * 15.9375f));
    // Maps -1..1 to 0..255; a component of 0 gives 127.5, truncated to 127.
    out[2] = ToByte((pl.uAxis.x + 1.0f) * 0.5f * 255.0f);
    out[3] = ToByte((pl.uAxis.y + 1.0f) * 0.5f * 255.0f);
}

// Time in sixteenths, wrapped every 1024: 1025.5 wraps to 1.5 and gives 24. With floor, a negative
// time wraps upward too: -1 becomes 1023.
uint32_t DecalTimeCode(float t)
{
    return uint32_t(std::floor((t - 1024.0f * std::floor(t / 1024.0f)) * 16.0f));
}

void PackDecalT(const DecalPlacement& pl, float u, float v, bool immediate, uint32_t timeCode, float out[2])
{
    const DecalDescription* d = pl.description;
    const float uScale = d ? d->uScale : 1.0f, uOffset = d ? d->uOffset : 0.0f;
    const float vScale = d ? d->vScale : 1.0f, vOffset = d ? d->vOffset : 0.0f;
    // The cap at 0.999 keeps u below the next whole number, so it stays separable from the time
    // code added to it.
    const float up = std::clamp(u * uScale + uOffset, 0.0f, 0.999f);
    const float vp = (v * pl.vRepeat - pl.vShift) * vScale + vOffset + 1.0f;
    float alpha = pl.alpha0 + (pl.alpha1 - pl.alpha0) * v;
    // A long preview's alpha would spill into the packed V.
    alpha = std::clamp(alpha, -kDecalAlphaLimit, kDecalAlphaLimit);
    // Time code 24 with u 0.25 gives 24.25; an immediate decal carries no time and gives -0.25.
    out[0] = immediate ? -up : up + float(timeCode);
    // Steps of 16 leave room for alpha + 8, which the clamp holds within 0.01..15.99. With v 0.5,
    // alpha 1, unit scales and no offset or shift, vp is 1.5 and the result 16 * 1536 + 9 = 24585.
    out[1] = 16.0f * std::floor(1024.0f * vp) + alpha + 8.0f;
}

uint32_t BuildMeshDecal(DecalWriter* w, const DecalPlacement& pl, const DecalSource& src, bool immediate)
{
    if (src.vertexType != kDecalSourceXNpTn && src.vertexType != kDecalSourceXNpApTn &&
        src.vertexType != kDecalSourceXNpC)
        return w->count;
    if (!src.vertices || !src.indices || !src.centres || !DecalPlacementUsable(pl))
        return w->count;
    const float R = pl.halfSize.Length();
    const float limit = (src.radius + R) * (src.radius + R);
    uint16_t selected[kDecalMaxSelectedTriangles * 3];
    uint32_t count = 0;
    // count runs in indices: 84 triangles make 252, and one more makes 255, which fills the array
    // and ends the loop. Triangles after that are left out.
    for (uint32_t t = 0; t < src.triangleCount && count < 254; ++t) {
        const Vec3 c{src.centres[3 * t], src.centres[3 * t + 1], src.centres[3 * t + 2]};
        const float wd = (pl.centre - c).LengthSq();
        if (wd > limit)
            continue;
        const ClipVertex a = ReadSourceVertex(src, src.indices[3 * t]);
        const ClipVertex b = ReadSourceVertex(src, src.indices[3 * t + 1]);
        const ClipVertex cc = ReadSourceVertex(src, src.indices[3 * t + 2]);
        const float q = std::max({(a.p - c).LengthSq(), (b.p - c).LengthSq(), (cc.p - c).LengthSq()});
        // rp is one Newton step towards sqrt(q) starting from 2, and q / rp + rp is about twice
        // that root, never less. The test below thus approximates (r + R)^2 > wd without a square
        // root: q = 4 and R = 1 give rp = 2 and (4 + 1) * 1 + 4 = 9. rp is at least 1, so the
        // division holds for q = 0.
        const float rp = (q * 0.5f + 2.0f) * 0.5f;
        if (!((q / rp + rp + R) * R + q > wd))
            continue;
        Vec3 n = (cc.p - a.p).Cross(b.p - a.p);
        n = n * (1.0f / std::sqrt(n.LengthSq() + 1.1920929e-7f));
        // Keeps normals within about 75 degrees of direction. A zero-area triangle has a zero
        // normal, which the small term above keeps from dividing by zero, and is dropped here.
        if (!(n.Dot(pl.direction) > 0.25f))
            continue;
        selected[count++] = src.indices[3 * t];
        selected[count++] = src.indices[3 * t + 1];
        selected[count++] = src.indices[3 * t + 2];
    }
    if (count == 0)
        return w->count;
    const ClipLayout layout = src.vertexType == kDecalSourceXNpTn     ? kLayoutTn
                              : src.vertexType == kDecalSourceXNpApTn ? kLayoutATn
                                                                      : kLayoutC;
    BuildSetup s;
    Setup(&s, pl, *w, immediate);
    for (uint32_t i = 0; i < count; i += 3) {
        const ClipVertex tri[3] = {ReadSourceVertex(src, selected[i]), ReadSourceVertex(src, selected[i + 1]),
                                   ReadSourceVertex(src, selected[i + 2])};
        if (!ClipAndEmit(w, pl, s, tri, layout, nullptr))
            break;
    }
    return w->count;
}

// Uses the placement's own flat rectangle through its centre as the source, two triangles sharing
// a diagonal. It already has the decal's width and height, so it is clipped to the given box and
// not to the placement's planes.
uint32_t BuildBoxDecal(DecalWriter* w, const DecalPlacement& pl, const float box[6], bool immediate)
{
    if (!DecalPlacementUsable(pl))
        return w->count;
    const Vec3 vAxis = pl.direction.Cross(pl.uAxis);
    auto P = [&](float s, float t) { return pl.centre + pl.uAxis * (s * pl.halfSize.x) + vAxis * (t * pl.halfSize.y); };
    ClipVertex base{};
    base.np[0] = uint8_t(int(std::nearbyint(pl.direction.x * 255.0f)));
    base.np[1] = uint8_t(int(std::nearbyint(pl.direction.y * 255.0f)));
    base.np[2] = uint8_t(int(std::nearbyint(pl.direction.z * 255.0f)));
    ClipVertex tris[2][3];
    const Vec3 corners[2][3] = {{P(1, -1), P(-1, 1), P(1, 1)}, {P(1, -1), P(-1, -1), P(-1, 1)}};
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 3; ++i) {
            tris[t][i] = base;
            tris[t][i].p = corners[t][i];
        }
    // Inside is n.p >= d, so the maxima enter negated: a max x of 5 becomes -x >= -5.
    const DecalPlane planes[6] = {{{1, 0, 0}, box[0]},  {{0, 1, 0}, box[1]},  {{0, 0, 1}, box[2]},
                                  {{-1, 0, 0}, -box[3]}, {{0, -1, 0}, -box[4]}, {{0, 0, -1}, -box[5]}};
    BuildSetup s;
    Setup(&s, pl, *w, immediate);
    for (auto& tri : tris)
        if (!ClipAndEmit(w, pl, s, tri, kLayoutTn, planes))
            break;
    return w->count;
}

uint32_t BuildLandscapeDecal(DecalWriter* w, const DecalPlacement& pl, const LandscapeDecalSector& sec,
                             bool immediate)
{
    if (!sec.gatherTriangles || !sec.gridPositions || !sec.heights || !DecalPlacementUsable(pl))
        return w->count;
    const Vec3 vAxis = pl.direction.Cross(pl.uAxis);
    float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
    for (float s : {-1.0f, 1.0f})
        for (float t : {-1.0f, 1.0f}) {
            const Vec3 p = pl.centre + pl.uAxis * (s * pl.halfSize.x) + vAxis * (t * pl.halfSize.y);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
    uint16_t indices[512];
    // 510 is the largest multiple of 3 within the 512 entries, 170 triangles. The cap also keeps a
    // larger returned count inside the array.
    const uint32_t n = std::min<uint32_t>(sec.gatherTriangles(sec, minX, minZ, maxX, maxZ, indices, 512), 510);
    if (n < 3)
        return w->count;
    // Moves the grid's texture coordinates by the sector's origin: originX 64 with invWidth 1/256
    // adds 0.25 * 32767, cut to 8191. V runs against z, hence the minus.
    const int16_t du = int16_t(sec.invWidth * float(sec.originX) * 32767.0f);
    const int16_t dv = int16_t(sec.invHeight * float(sec.originZ) * -32767.0f);
    auto read = [&](uint16_t k) {
        ClipVertex cv{};
        cv.p = {sec.gridPositions[2 * k] + float(sec.originX) * sec.cellSize, sec.heights[k],
                sec.gridPositions[2 * k + 1] + float(sec.originZ) * sec.cellSize};
        // vertexBlock and gridTexCoords are optional; without them the fields they feed stay zero.
        if (sec.vertexBlock) {
            std::memcpy(cv.np, sec.vertexBlock + 8 * k, 4);
            cv.np[3] = 0;
            std::memcpy(cv.ap, sec.vertexBlock + 8 * k + 4, 4);
        }
        if (sec.gridTexCoords) {
            cv.tn[0] = int16_t(sec.gridTexCoords[2 * k] + du);
            cv.tn[1] = int16_t(sec.gridTexCoords[2 * k + 1] + dv);
        }
        return cv;
    };
    BuildSetup s;
    Setup(&s, pl, *w, immediate);
    for (uint32_t i = 0; i + 2 < n; i += 3) {
        const ClipVertex tri[3] = {read(indices[i]), read(indices[i + 1]), read(indices[i + 2])};
        if (!ClipAndEmit(w, pl, s, tri, kLayoutATn, nullptr))
            break;
    }
    return w->count;
}

}  // namespace vk2::rend
