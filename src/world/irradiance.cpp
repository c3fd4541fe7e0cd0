// Irradiance sampling: trilinear over full cells, planes and bilinear faces
// over cells with missing corners.
#include "world/irradiance.h"

#include <cmath>

namespace vk2::rend {

namespace {

using Probe = IrradianceProbe;

Probe Add(const Probe& a, const Probe& b) {
    Probe r;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j) r.v[i][j] = a.v[i][j] + b.v[i][j];
    return r;
}
Probe Sub(const Probe& a, const Probe& b) {
    Probe r;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j) r.v[i][j] = a.v[i][j] - b.v[i][j];
    return r;
}
Probe Scale(const Probe& a, float t) {
    Probe r;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j) r.v[i][j] = a.v[i][j] * t;
    return r;
}
// t is not clamped, so values outside 0..1 extrapolate.
Probe Lerp(const Probe& a, const Probe& b, float t) { return Add(a, Scale(Sub(b, a), t)); }
// The plane through a: a + (b - a) s + (c - a) t.
Probe PlaneAt(const Probe& a, const Probe& b, float s, const Probe& c, float t) {
    return Add(Add(a, Scale(Sub(b, a), s)), Scale(Sub(c, a), t));
}

// Picks the axis variant of a cell shape. The lowest set bit wins when several are set, and -1
// means none is.
int Selector(uint32_t flags) {
    if (flags & 0x2000) return 0;
    if (flags & 0x4000) return 1;
    if (flags & 0x8000) return 2;
    return -1;
}

}  // namespace

// Bit k is set when InterpolateCell reads corners[k] for these flags. The two must stay in step,
// since the range check there covers just the corners named here. Counts 2 to 6 without a selector
// bit give 0, as do counts outside 1..8.
uint32_t IrradianceUsedCorners(uint32_t flags) {
    const uint32_t count = flags & 0xFF;
    const int sel = Selector(flags);
    auto bits = [](std::initializer_list<int> corners) {
        uint32_t m = 0;
        for (int c : corners) m |= 1u << c;
        return m;
    };
    switch (count) {
        case 8: return 0xFF;
        case 7: return 0x7F;
        case 6: return sel == 0 ? bits({0, 1, 2, 3, 4, 6}) : sel == 1 ? bits({0, 1, 2, 3, 5, 6})
                     : sel == 2 ? bits({0, 1, 2, 3, 4, 5}) : 0;
        case 5: return sel == 0 ? bits({3, 4, 5, 6, 7}) : sel == 1 ? bits({1, 4, 5, 6, 7})
                     : sel == 2 ? bits({2, 4, 5, 6, 7}) : 0;
        case 4: return sel == 0 ? bits({3, 5, 6, 7}) : sel == 1 ? bits({1, 4, 6, 7}) : sel == 2 ? bits({2, 4, 5, 7}) : 0;
        case 3: return sel == 0 ? bits({4, 5, 7}) : sel == 1 ? bits({4, 6, 7}) : sel == 2 ? bits({5, 6, 7}) : 0;
        case 2: return sel == 0 ? bits({5, 7}) : sel == 1 ? bits({4, 7}) : sel == 2 ? bits({6, 7}) : 0;
        case 1: return 0x80;
        default: return 0;
    }
}

IrradianceProbe DefaultIrradiance() {
    Probe p{};
    for (int i = 0; i < 3; ++i) {
        p.v[i][1] = 0.4f;
        p.v[i][3] = 0.5f;
    }
    return p;
}

// A zone without probes succeeds with the default for every point. Otherwise a point outside the
// grid gives false and leaves *out alone.
bool SceneZone::SampleIrradiance(const SceneZone& zone, const Vec3& point, IrradianceProbe* out) {
    const IrradianceGrid& g = zone.irradiance;
    if (g.probeCount == 0 || !g.probes) {
        *out = DefaultIrradiance();
        return true;
    }
    const uint32_t counts[3] = {g.nx, g.ny, g.nz};
    uint32_t cell[3];
    float frac[3];
    for (int a = 0; a < 3; ++a) {
        const float v = (point[a] - g.origin[a]) * g.invCellSize[a];
        // Range-checked as a float before it becomes an index.
        if (!(v > -1.0f) || !(v < float(counts[a]))) return false;
        const float t = std::trunc(v);
        // Also rejects an axis with no cells, where a v of -0.5 passes the first check and
        // truncates to negative zero.
        if (t < 0.0f || t >= float(counts[a])) return false;
        cell[a] = uint32_t(t);
        frac[a] = v - t;
    }
    if (!g.cells) return false;
    // z varies fastest, then y, then x: with ny = 4 and nz = 5, cell (1, 2, 3) is (1 * 4 + 2) * 5
    // + 3 = 33.
    const uint64_t n = (uint64_t(cell[0]) * g.ny + cell[1]) * g.nz + cell[2];
    return InterpolateCell(zone, g.cells[n], frac[0], frac[1], frac[2], out);
}

bool SceneZone::InterpolateCell(const SceneZone& zone, const IrradianceCell& cell, float fx, float fy, float fz,
                                IrradianceProbe* out) {
    const uint32_t count = cell.flags & 0xFF;
    if (count == 0 || count > 8) return false;
    const IrradianceGrid& g = zone.irradiance;
    const uint32_t used = IrradianceUsedCorners(cell.flags);
    if (!used) return true;  // no selector: nothing to say
    // Unused corners may hold any index; the used ones must be checked before P dereferences them.
    for (int k = 0; k < 8; ++k)
        if ((used >> k) & 1u && cell.corners[k] >= g.probeCount) return false;
    auto P = [&](int k) -> const Probe& { return g.probes[cell.corners[k]]; };

    if (count != 8 && count != 1) {
        // Mirrors the fractions so that one set of formulas serves each orientation of a shape. A
        // set bit flips its axis, except with three corners, where a clear bit does: those
        // formulas measure away from corner 7. There fx = 0.25 with the bit clear becomes 0.75,
        // three quarters of the way from corner 7 to corner 5.
        const bool mirrorSet = count != 3;
        if (((cell.flags & 0x200) != 0) == mirrorSet) fx = 1.0f - fx;
        if (((cell.flags & 0x400) != 0) == mirrorSet) fy = 1.0f - fy;
        if (((cell.flags & 0x800) != 0) == mirrorSet) fz = 1.0f - fz;
    }
    const int sel = Selector(cell.flags);
    switch (count) {
        // Shows the corner layout as (x, y, z): 0 is (0,0,0), 1 (1,0,0), 2 (0,1,0), 3 (0,0,1), 4
        // (1,1,0), 5 (0,1,1), 6 (1,0,1) and 7 (1,1,1).
        case 8: {
            const Probe a = Lerp(P(0), P(1), fx), b = Lerp(P(2), P(4), fx);
            const Probe c = Lerp(P(3), P(6), fx), d = Lerp(P(5), P(7), fx);
            *out = Lerp(Lerp(a, b, fy), Lerp(c, d, fy), fz);
            return true;
        }
        // Corner 7 is missing, so the face at y = 1 becomes a plane through its other three
        // corners, while the face at y = 0 stays bilinear.
        case 7: {
            const Probe top = PlaneAt(P(2), P(4), fx, P(5), fz);
            const Probe bottom = Lerp(Lerp(P(0), P(1), fx), Lerp(P(3), P(6), fx), fz);
            *out = Lerp(bottom, top, fy);
            return true;
        }
        // One edge is missing, leaving a prism: the selector names the axis joining its two
        // triangular ends, x, z or y. The last branch is selector 2, as -1 has already returned.
        case 6:
            if (sel == 0)
                *out = Lerp(PlaneAt(P(0), P(2), fy, P(3), fz), PlaneAt(P(1), P(4), fy, P(6), fz), fx);
            else if (sel == 1)
                *out = Lerp(PlaneAt(P(0), P(2), fy, P(1), fx), PlaneAt(P(3), P(5), fy, P(6), fx), fz);
            else
                *out = Lerp(PlaneAt(P(0), P(3), fz, P(1), fx), PlaneAt(P(2), P(5), fz, P(4), fx), fy);
            return true;
        // A pyramid: blends from a lone corner to the full face opposite. For selector 0, fz = 0
        // gives corner 4 whatever fx and fy are.
        case 5:
            if (sel == 0)
                *out = Lerp(P(4), Lerp(Lerp(P(3), P(6), fx), Lerp(P(5), P(7), fx), fy), fz);
            else if (sel == 1)
                *out = Lerp(P(5), Lerp(Lerp(P(1), P(6), fz), Lerp(P(4), P(7), fz), fy), fx);
            else
                *out = Lerp(P(6), Lerp(Lerp(P(2), P(4), fx), Lerp(P(5), P(7), fx), fz), fy);
            return true;
        // A single face remains, so the fraction across it is ignored.
        case 4:
            if (sel == 0)
                *out = Lerp(Lerp(P(3), P(6), fx), Lerp(P(5), P(7), fx), fy);
            else if (sel == 1)
                *out = Lerp(Lerp(P(1), P(6), fz), Lerp(P(4), P(7), fz), fy);
            else
                *out = Lerp(Lerp(P(2), P(4), fx), Lerp(P(5), P(7), fx), fz);
            return true;
        // Three corners of one face, as a plane starting from corner 7.
        case 3:
            if (sel == 0)
                *out = PlaneAt(P(7), P(5), fx, P(4), fz);
            else if (sel == 1)
                *out = PlaneAt(P(7), P(6), fy, P(4), fz);
            else
                *out = PlaneAt(P(7), P(6), fy, P(5), fx);
            return true;
        // One edge ending in corner 7, along x, z or y.
        case 2:
            if (sel == 0)
                *out = Lerp(P(5), P(7), fx);
            else if (sel == 1)
                *out = Lerp(P(4), P(7), fz);
            else
                *out = Lerp(P(6), P(7), fy);
            return true;
        // Reached with a count of 1, since 0 and values above 8 returned earlier; the result is
        // constant over the cell.
        default:
            *out = P(7);
            return true;
    }
}

}  // namespace vk2::rend
