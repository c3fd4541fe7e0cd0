// The shadow blur's region (see shadow_blur_region.h).
#include "world/drawing/shadow_blur_region.h"

#include <algorithm>
#include <cmath>

namespace vk2::rend {

// Noted palettes do not count: a region with palettes but no marked tile is still empty.
bool ShadowBlurRegion::Empty() const {
    if (whole) return false;
    for (uint32_t r : rows)
        if (r) return false;
    return true;
}

// Stores the address without reading or copying the floats. An infinite or NaN reach is kept as
// -1, which Reach answers with its fallback.
void ShadowBlurRegion::AddPalette(const float* palette, uint32_t floats, float reach) {
    // The 65th palette cannot be noted, and its draws would then look unbounded, so the whole map
    // is blurred instead.
    if (paletteCount == kMaxPalettes) {
        whole = true;
        return;
    }
    palettes[paletteCount] = palette;
    paletteReach[paletteCount] = std::isfinite(reach) ? reach : -1.0f;
    paletteFloats[paletteCount++] = floats;
}

// A pointer anywhere inside a noted range matches, not just its start: a palette of 24 floats at P
// covers P to P + 23. The first matching entry decides, even if its reach is unknown.
float ShadowBlurRegion::Reach(const void* palette, float fallback) const {
    const auto* p = static_cast<const float*>(palette);
    for (int i = 0; i < paletteCount; ++i)
        if (p && p >= palettes[i] && p < palettes[i] + paletteFloats[i])
            return paletteReach[i] >= 0.0f ? paletteReach[i] : fallback;
    return fallback;
}

bool ShadowBlurRegion::Bounded(const void* palette) const {
    const auto* p = static_cast<const float*>(palette);
    for (int i = 0; i < paletteCount; ++i)
        if (p && p >= palettes[i] && p < palettes[i] + paletteFloats[i]) return true;
    return false;
}

// Rounds up so that 32 tiles always cover the viewport: 1024 texels give tiles of 32, 1025 give
// 33. A size of zero or less gives 1, which keeps the result usable as a divisor.
int32_t BlurTileSize(int32_t size) { return size <= 0 ? 1 : (size + kBlurTileGrid - 1) / kBlurTileGrid; }

void AddCasterBox(ShadowBlurRegion& region, const Matrix44& m, const BoundingBox& box, int32_t size) {
    if (region.whole || size <= 0) return;
    // A box's projection is bounded by its corners' while all of it lies in
    // front of the centre (w is linear, so positive at every corner is
    // positive everywhere in the box).
    float xMin = 3.4e38f, xMax = -3.4e38f, yMin = 3.4e38f, yMax = -3.4e38f;
    for (int k = 0; k < 8; ++k) {
        const Vec3 p = box.GetCorner(k);
        const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        // Written as a negated comparison so that a NaN w also takes this branch.
        if (!(w > 1e-6f) || !std::isfinite(x) || !std::isfinite(y)) {
            region.whole = true;
            return;
        }
        xMin = std::min(xMin, x / w);
        xMax = std::max(xMax, x / w);
        yMin = std::min(yMin, y / w);
        yMax = std::max(yMax, y / w);
    }
    // Finite x and y can still overflow when divided by a very small w.
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || !std::isfinite(yMin) || !std::isfinite(yMax)) {
        region.whole = true;
        return;
    }
    // Clip space to texels of the viewport (1, 1, size, size): x from the
    // left, rows from the top (clip y = 1 is row 1). Clamped well inside the
    // integer range before rounding.
    const float half = 0.5f * float(size);
    const auto texel = [&](float v) { return std::clamp(v, -1e6f, 1e6f); };
    // With size 1024 and x from -0.5 to 0, left is 257 - 4 = 253 and right is 513 + 4 = 517. Tiles
    // are 32 wide, so columns 252 / 32 = 7 to 515 / 32 = 16 are marked.
    const double left = std::floor(texel(1.0f + (xMin + 1.0f) * half)) - kShadowBlurReach;
    const double right = std::ceil(texel(1.0f + (xMax + 1.0f) * half)) + kShadowBlurReach;
    const double top = std::floor(texel(1.0f + (1.0f - yMax) * half)) - kShadowBlurReach;
    const double bottom = std::ceil(texel(1.0f + (1.0f - yMin) * half)) + kShadowBlurReach;
    const int32_t x0 = std::max<int32_t>(int32_t(left), 1), x1 = std::min<int32_t>(int32_t(right), 1 + size);
    const int32_t y0 = std::max<int32_t>(int32_t(top), 1), y1 = std::min<int32_t>(int32_t(bottom), 1 + size);
    // x1 and y1 are exclusive, so an empty span here means the widened box misses the viewport.
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t tile = BlurTileSize(size);
    // Texel 1 is the first of tile 0, hence x0 - 1; the last covered texel is x1 - 1, hence x1 -
    // 2.
    const int32_t c0 = (x0 - 1) / tile, c1 = std::min((x1 - 2) / tile, kBlurTileGrid - 1);
    const int32_t r0 = (y0 - 1) / tile, r1 = std::min((y1 - 2) / tile, kBlurTileGrid - 1);
    // Shifting a 32-bit value by 32 is undefined, so a full row of 32 tiles gets its mask
    // directly.
    const uint32_t bits = (c1 - c0 + 1 >= 32 ? ~0u : ((1u << (c1 - c0 + 1)) - 1u)) << c0;
    for (int32_t r = r0; r <= r1; ++r) region.rows[r] |= bits;
}

// Rows are scanned from the top; done remembers the tiles that a rectangle begun higher up has
// already covered, so no tile is written out twice.
int BlurRegionRects(const ShadowBlurRegion& region, int32_t size, BlurRect* out, int capacity) {
    if (size <= 0 || capacity <= 0) return 0;
    if (region.whole) {
        out[0] = {1, 1, size, size};
        return 1;
    }
    const int32_t tile = BlurTileSize(size);
    // Turns a tile range into a start texel and a length cut at the viewport's end. With size 40
    // tiles are 2 wide, so tile 20 would start at texel 41, past the last one, and gets length 0.
    const auto clip = [&](int32_t from, int32_t count) {
        const int32_t a = 1 + from * tile;
        const int32_t b = std::min(1 + (from + count) * tile, 1 + size);
        return std::pair<int32_t, int32_t>(a, b > a ? b - a : 0);
    };
    int n = 0;
    uint32_t done[kBlurTileGrid] = {};
    for (int32_t r = 0; r < kBlurTileGrid; ++r) {
        uint32_t left = region.rows[r] & ~done[r];
        while (left) {
            const int32_t c = __builtin_ctz(left);
            int32_t width = 0;
            while (c + width < kBlurTileGrid && (left >> (c + width) & 1u)) ++width;
            const uint32_t run = (width >= 32 ? ~0u : ((1u << width) - 1u)) << c;
            left &= ~run;
            // The rows below with exactly this run join the rectangle.
            int32_t height = 1;
            while (r + height < kBlurTileGrid) {
                const uint32_t below = region.rows[r + height] & ~done[r + height];
                // The tiles on either side of the run must be clear below. With rows 0110, 0110
                // and 1110, the first two join as one rectangle and the third starts its own,
                // three tiles wide.
                const uint32_t edge = (c + width < 32 ? 1u << (c + width) : 0u) | (c > 0 ? 1u << (c - 1) : 0u);
                if ((below & run) != run || (below & edge)) break;
                done[r + height] |= run;
                ++height;
            }
            const auto [x, w] = clip(c, width);
            const auto [y, h] = clip(r, height);
            if (w <= 0 || h <= 0) continue;
            // Too many rectangles fall back to one covering the viewport, overwriting the first,
            // so a small capacity costs extra blur but never leaves a marked tile out.
            if (n == capacity) {
                out[0] = {1, 1, size, size};
                return 1;
            }
            out[n++] = {x, y, w, h};
        }
    }
    return n;
}

// Works relative to the entity's position and adds it at the end. On failure the output box is
// left untouched.
bool SkinnedBox(const float b[6], const float* palette, uint32_t boneCount, const float position[3],
                BoundingBox* out) {
    if (!palette || boneCount == 0 || !out) return false;
    Vec3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);  // the position itself (weights under one)
    for (uint32_t i = 0; i < boneCount; ++i) {
        const float* row = palette + size_t(i) * 12;
        for (int k = 0; k < 8; ++k) {
            // The bits of k choose the minimum or maximum on x, y and z: k = 5 takes the maximum
            // x, minimum y and maximum z.
            const float p[3] = {(k & 1) ? b[3] : b[0], (k & 2) ? b[4] : b[1], (k & 4) ? b[5] : b[2]};
            for (int c = 0; c < 3; ++c) {
                const float* r = row + 4 * c;
                const float v = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3];
                if (!std::isfinite(v)) return false;
                lo[c] = std::min(lo[c], v);
                hi[c] = std::max(hi[c], v);
            }
        }
    }
    // Weights stored as bytes may sum a little over one: a margin of 2 %
    // about the position covers them.
    lo = lo * 1.02f;
    hi = hi * 1.02f;
    const Vec3 at(position[0], position[1], position[2]);
    lo = lo + at;
    hi = hi + at;
    // Adding the position can bring in a non-finite value that the check on each corner could not
    // see.
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(lo[c]) || !std::isfinite(hi[c])) return false;
    *out = BoundingBox(lo, hi);
    return true;
}

}  // namespace vk2::rend
