/*
 * Turns a LandFile into the bytes of a landscape chunk file. BuildLandFile wraps the data from
 * BuildLandChunk, which works on a copy, lets Complete fill the gaps and then writes the header,
 * heights and surface bytes, followed in version 4 by bounds, description name and sector records.
 * Field order and padding mirror what Landscape::LoadImage and ReadSector read, so both sides must
 * change together.
 */
#include "world/landscape/land_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/files/chunk_file.h"
#include "world/landscape/landscape.h"

namespace vk2::rend::land {

namespace {

struct Out {
    std::vector<uint8_t> b;
    void Raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Pad4() {
        while (b.size() % 4) b.push_back(0);
    }
};

// Coordinates outside the map are clamped to its edge, so neighbours of a border vertex can be
// asked for without a test. A sample missing from the array reads as 0.
float H(const LandFile& f, int64_t c, int64_t r) {
    c = std::clamp<int64_t>(c, 0, f.width);
    r = std::clamp<int64_t>(r, 0, f.height);
    const size_t i = size_t(r) * (f.width + 1) + size_t(c);
    return i < f.heights.size() ? f.heights[i] : 0.0f;
}

// Maps -1..1 to a byte and drops the fraction: -1 gives 0, 0 gives 127 and 1 gives 255.
uint8_t Enc(float v) { return uint8_t(std::clamp((v + 1.0f) * 0.5f * 255.0f, 0.0f, 255.0f)); }

}  // namespace

std::vector<uint16_t> SectorGridTriangles() {
    std::vector<uint16_t> out;
    out.reserve(32 * 32 * 6);
    for (uint16_t r = 0; r < 32; ++r)
        for (uint16_t c = 0; c < 32; ++c) {
            // For the first cell a is 0 and the triangles are 0, 34, 33 and 0, 1, 34; 34 steps one
            // row down and one column right.
            const uint16_t a = uint16_t(33 * r + c);
            for (uint16_t v : {a, uint16_t(a + 34), uint16_t(a + 33), a, uint16_t(a + 1), uint16_t(a + 34)})
                out.push_back(v);
        }
    return out;
}

std::vector<uint8_t> SectorVertexBlock(const LandFile& f, uint32_t ox, uint32_t oz) {
    std::vector<uint8_t> block(kSectorVertices * kSectorVertexBytes, 0);
    const BorderPos* border = SectorBorder();
    for (uint32_t v = 0; v < kSectorVertices; ++v) {
        uint32_t c, r;
        if (v < kSectorGridVertices) {
            c = v % 33, r = v / 33;
        } else {
            // A skirt vertex takes normal, tangent and surface from the border vertex it hangs
            // under.
            c = border[v - kSectorGridVertices].c, r = border[v - kSectorGridVertices].r;
        }
        const int64_t gc = ox + c, gr = oz + r;
        // The normal comes from the height differences of the four neighbours. Flat ground gives
        // (0, 1, 0), stored as 127, 255, 127.
        float nx = H(f, gc - 1, gr) - H(f, gc + 1, gr), ny = 2.0f * f.cellSize, nz = H(f, gc, gr - 1) - H(f, gc, gr + 1);
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0.0f) nx /= len, ny /= len, nz /= len;
        // Tangent along +x, bent with the slope.
        float tx = 2.0f * f.cellSize, ty = H(f, gc + 1, gr) - H(f, gc - 1, gr), tz = 0.0f;
        const float tl = std::sqrt(tx * tx + ty * ty);
        if (tl > 0.0f) tx /= tl, ty /= tl;
        const size_t si = size_t(gr) * (f.width + 1) + size_t(gc);
        uint8_t* b = block.data() + 8 * v;
        b[0] = Enc(nx), b[1] = Enc(ny), b[2] = Enc(nz);
        b[3] = si < f.surfaces.size() ? f.surfaces[si] : 0;
        b[4] = Enc(tx), b[5] = Enc(ty), b[6] = Enc(tz), b[7] = 0;
    }
    return block;
}

// Heights and surfaces are sized first because the bounds and vertex blocks below are computed
// from them. Fields already set by the caller are kept.
void Complete(LandFile& f) {
    const size_t v = size_t(f.width + 1) * (f.height + 1);
    if (f.heights.size() != v) f.heights.resize(v, 0.0f);
    if (f.surfaces.size() != v) f.surfaces.resize(v, 0);
    const float hx = f.width * f.cellSize * 0.5f, hz = f.height * f.cellSize * 0.5f;
    // Sectors go row by row. Cells beyond the last multiple of 32 get no sector: a width of 70
    // yields two per row.
    if (f.sectors.empty())
        for (uint32_t i = 0; i < f.height / 32; ++i)
            for (uint32_t j = 0; j < f.width / 32; ++j) {
                SectorRecord s;
                s.originX = 32 * j, s.originZ = 32 * i;
                f.sectors.push_back(s);
            }
    float lo = v ? f.heights[0] : 0.0f, hi = lo;
    for (float h : f.heights) lo = std::min(lo, h), hi = std::max(hi, h);
    for (SectorRecord& s : f.sectors) {
        if (!s.boundsSet) {
            float slo = H(f, s.originX, s.originZ), shi = slo;
            for (uint32_t r = 0; r <= 32; ++r)
                for (uint32_t c = 0; c <= 32; ++c) {
                    const float h = H(f, s.originX + c, s.originZ + r);
                    slo = std::min(slo, h), shi = std::max(shi, h);
                }
            const float b[6] = {s.originX * f.cellSize - hx, slo, s.originZ * f.cellSize - hz,
                                (s.originX + 32) * f.cellSize - hx, shi, (s.originZ + 32) * f.cellSize - hz};
            std::memcpy(s.bounds, b, sizeof b);
            s.boundsSet = true;
        }
        if (s.vertexBlock.empty()) s.vertexBlock = SectorVertexBlock(f, s.originX, s.originZ);
        // Defaults apply only when both lists are empty, so a record with its own layers or
        // indices is written as given.
        if (s.layerSurfaces.empty() && s.indices.empty()) {
            s.indices = SectorGridTriangles();
            s.layerSurfaces = {0};
            s.layerCounts = {uint32_t(s.indices.size())};
        }
    }
    if (!f.boundsSet) {
        const float b[6] = {-hx, lo, -hz, hx, hi, hz};
        std::memcpy(f.bounds, b, sizeof b);
        f.boundsSet = true;
    }
}

std::vector<uint8_t> BuildLandChunk(const LandFile& in) {
    LandFile f = in;
    Complete(f);
    Out o;
    o.U32(uint32_t(f.version));
    o.U32(f.width);
    o.U32(f.height);
    o.F32(f.cellSize);
    o.F32(f.wrapHeightStep);
    // Four zero words bring the header from 20 to the 36 bytes after which the reader expects the
    // heights.
    for (int i = 0; i < 4; ++i) o.U32(0);
    o.Raw(f.heights.data(), f.heights.size() * 4);
    o.Raw(f.surfaces.data(), f.surfaces.size());
    o.Pad4();
    // Other versions end after the surface map, and the loader builds their sectors from the
    // heights.
    if (f.version != 4) return o.b;
    o.U32(f.chunkWord);
    for (float b : f.bounds) o.F32(b);
    if (f.description.empty()) {
        o.U32(0);
    } else {
        // The length includes the terminating zero, which the loader requires. No padding follows,
        // so the first sector record may start at an odd offset.
        o.U32(uint32_t(f.description.size() + 1));
        o.Raw(f.description.c_str(), f.description.size() + 1);
    }
    for (const SectorRecord& s : f.sectors) {
        o.U32(s.originX);
        o.U32(s.originZ);
        for (float b : s.bounds) o.F32(b);
        const uint8_t head[4] = {uint8_t(s.layerSurfaces.size()), 0, s.layerFlags, 0};
        o.Raw(head, 4);
        for (uint32_t v : s.layerSurfaces) o.U32(v);
        // Missing counts are written as 0, so that both layer arrays have the length announced in
        // the head.
        for (size_t i = 0; i < s.layerSurfaces.size(); ++i) o.U32(i < s.layerCounts.size() ? s.layerCounts[i] : 0);
        o.Raw(s.vertexBlock.data(), s.vertexBlock.size());
        o.U32(uint32_t(s.indices.size()));
        o.Raw(s.indices.data(), s.indices.size() * 2);
        // Pads relative to the start of the chunk, as the loader does when it steps to the next
        // sector.
        o.Pad4();
    }
    return o.b;
}

std::vector<uint8_t> BuildLandFile(const LandFile& f) {
    const std::vector<uint8_t> chunk = BuildLandChunk(f);
    ChunkFileWriter w;
    w.typeName = "LANDSCAPE";
    const int c = w.AddChunk(kLandChunkType);
    w.AddData(c, uint32_t(chunk.size()), chunk.data());
    return w.Build();
}

}  // namespace vk2::rend::land
