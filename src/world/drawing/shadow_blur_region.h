#pragma once
// The part of the sun's shadow map the blur must cover: a grid of tiles
// over the map's viewport, marked where a caster's projected box, widened
// by the blur's reach, lands. Texels outside every marked tile hold the
// cleared value before the blur and keep it after (a blur of cleared
// texels is cleared), so blurring only the marked tiles gives the same map.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/plane.h"

namespace vk2::rend {

constexpr int kBlurTileGrid = 32;
// How far, in texels, one blur direction reads from the texel it writes:
// three linear reads at most 2.4 texels apart touch the third texel on each
// side; one more covers the rasteriser's rounding at a box's edge.
constexpr int32_t kShadowBlurReach = 4;

struct BlurRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ShadowBlurRegion {
    // Row r's bit c: tile (c, r) needs the blur.
    uint32_t rows[kBlurTileGrid] = {};
    // The whole map needs it (a caster that could not be bounded).
    bool whole = false;

    // The bone palettes of the casters bounded (start, float count): a
    // shadow draw reading any other palette was not bounded.
    static constexpr int kMaxPalettes = 64;
    const float* palettes[kMaxPalettes] = {};
    uint32_t paletteFloats[kMaxPalettes] = {};
    // How far from its origin a vertex of the palette's model lies along
    // any axis (its bind box's largest coordinate); below 0 when unknown.
    float paletteReach[kMaxPalettes] = {};
    int paletteCount = 0;

    static ShadowBlurRegion Whole() {
        ShadowBlurRegion r;
        r.whole = true;
        return r;
    }
    void Clear() { *this = ShadowBlurRegion{}; }
    bool Empty() const;
    // Notes a bounded caster's palette; past kMaxPalettes the region turns whole.
    void AddPalette(const float* palette, uint32_t floats, float reach = -1.0f);
    // The palette (a draw's bone parameter) belongs to a bounded caster.
    bool Bounded(const void* palette) const;
    // The reach noted with the palette's caster; `fallback` for a palette
    // not noted or noted without one.
    float Reach(const void* palette, float fallback) const;
};

// The map's viewport is (1, 1, size, size) with row 0 at the top; a tile is
// ceil(size / kBlurTileGrid) texels on each side.
int32_t BlurTileSize(int32_t size);

// Marks the tiles under the box's projection through the shadow matrix
// (world to the map's clip space), widened by the reach. A box reaching
// behind the projection's centre, or giving no finite projection, marks the
// whole map; a box wholly outside the map marks nothing.
void AddCasterBox(ShadowBlurRegion& region, const Matrix44& shadowMatrix, const BoundingBox& box, int32_t size);

// The marked tiles as rectangles in the map's texels (runs of a row, joined
// with the rows below while they run alike), clipped to the viewport; the
// whole viewport when the region is whole. At most `capacity` are written;
// the count is returned.
int BlurRegionRects(const ShadowBlurRegion& region, int32_t size, BlurRect* out, int capacity);

// A skinned mesh's vertices lie in the box of its bind pose; each bone's
// palette row (three float4s placing a bind-space point relative to the
// entity's position) moves them, and a vertex is a blend of its bones with
// weights summing to at most one: the box of every bone's placed corners
// and of the entity's position holds it. False for a bone count of 0 or a
// non-finite result.
bool SkinnedBox(const float bindBounds[6], const float* palette, uint32_t boneCount, const float position[3],
                BoundingBox* out);

}  // namespace vk2::rend
