// The landscape: reading ".land" chunk files, the shared strips and sector
// geometries, sector drawing, surface queries and triangles under a box.
#include "world/landscape/landscape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "render/device/render_device.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"
#include "world/landscape/land_materials.h"

namespace vk2::rend {

// First index and index count of each detail level in the shared strip list. The ranges lie end to
// end: 2174 + 706 = 2880, where level 2 starts. They must match what BuildStrips emits, because
// Draw uses them unchecked.
const StripRange kLandStrips[5] = {{0, 2174}, {2174, 706}, {2880, 226}, {3106, 82}, {3188, 34}};

namespace {

Landscape* g_landscape = nullptr;

constexpr uint32_t kGridVertexType = 28;   // "C": FLOAT1 heights or SHORT2 grid
constexpr uint32_t kBlockVertexType = 29;  // "NpAp": the stored vertex block

// Copies the bytes because a value may lie at any address: sector records follow a name of
// arbitrary length.
uint32_t RdU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float RdF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
// Rounds up to a multiple of 4: 36 stays 36 and 37 becomes 40.
uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t(3); }

bool FiniteBox(const float* b) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(b[i])) return false;
    return true;
}
BoundingBox BoxOf(const float* b) { return {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}}; }

// Builds one triangle strip per detail level over the same vertices, using every 1st, 2nd, 4th,
// 8th or 16th grid line. Levels 1 to 4 also get a skirt band around the border. Any change here
// changes the counts in kLandStrips.
std::vector<uint16_t> BuildStrips() {
    std::vector<uint16_t> out;
    out.reserve(kStripIndexCount);
    const BorderPos* border = SectorBorder();
    for (uint32_t level = 0; level < 5; ++level) {
        // d is the cell step and e the index distance between two used rows: level 2 has d = 4 and
        // e = 132.
        const uint32_t d = 1u << level, e = 33 * d;
        uint32_t rowStart = 0, row = 0;
        auto emit = [&](uint32_t v) { out.push_back(uint16_t(v)); };
        while (row < 32) {
            // One row of quads runs left to right and the next one right to left, so the strip
            // goes on without jumping back across the sector.
            for (uint32_t c = 0; c <= 32; c += d) emit(rowStart + e + c), emit(rowStart + c);
            // Repeated end vertices make triangles of zero area that turn the strip round.
            emit(rowStart + 32), emit(rowStart + e + 32);
            rowStart += e, row += d;
            for (int c = 32; c >= 0; c -= int(d)) emit(rowStart + uint32_t(c)), emit(rowStart + e + uint32_t(c));
            rowStart += e, row += d;
            // Links to the next pair of rows; after the last pair there is nothing to link to.
            if (row < 31) emit(rowStart), emit(rowStart + e);
        }
        if (level >= 1) {
            // Border entries are 2 cells apart, so this step matches the grid step d: at level 3,
            // 4 entries x 2 cells = 8 cells.
            const uint32_t s = 1u << (level - 1);
            // The grid part ended at vertex 1056 (row 32, column 0). Repeating it and then vertex
            // 0 leads to the start of the border ring through triangles of zero area.
            emit(1056), emit(0);
            for (uint32_t k = 0; k < kSectorSkirt; k += s)
                emit(kSectorGrid * border[k].r + border[k].c), emit(kSectorGridVertices + k);
            // Repeats the first pair to close the ring.
            emit(0), emit(kSectorGridVertices);
        }
    }
    return out;
}

// Touches the stamp only when the pin word really changes, so setting the same value again has no
// effect.
void SetPinOf(MaterialInstance* instance, int pin, uint32_t value) {
    if (!instance) return;
    const uint32_t word = SetPin(value, pin, instance->pinWord);
    if (word != instance->pinWord) {
        instance->pinWord = word;
        instance->stamp = 255;
    }
}

}  // namespace

const BorderPos* SectorBorder() {
    // Walks once round the sector at every second cell and holds each corner once: entry 0 is
    // column 0, row 0, entry 16 is (32, 0), entry 32 is (32, 32) and entry 48 is (0, 32). The
    // strips, grid positions, heights and vertex blocks all number their skirt vertices in this
    // order.
    static BorderPos table[kSectorSkirt];
    static bool built = false;
    if (!built) {
        int k = 0;
        for (int c = 0; c < 32; c += 2) table[k++] = {uint8_t(c), 0};
        for (int r = 0; r < 32; r += 2) table[k++] = {32, uint8_t(r)};
        for (int c = 32; c > 0; c -= 2) table[k++] = {uint8_t(c), 32};
        for (int r = 32; r > 0; r -= 2) table[k++] = {0, uint8_t(r)};
        built = true;
    }
    return table;
}

const std::vector<uint16_t>& SharedStripIndices() {
    static const std::vector<uint16_t> strips = BuildStrips();
    return strips;
}

Landscape* GetLandscape() { return g_landscape; }

Landscape* Landscape::Create() {
    if (!g_landscape) g_landscape = new Landscape();
    return g_landscape;
}

void Landscape::Destroy() {
    Landscape* l = g_landscape;
    // Cleared before the delete, so GetLandscape returns null while the destructor runs.
    g_landscape = nullptr;
    delete l;
}

Landscape::Landscape() {
    for (uint32_t i = 0; i < kMaxLandSurfaces; ++i) {
        mudColors[i] = kDefaultMudColor;
        effectsColors[i] = kDefaultEffectsColor;
    }
}

Landscape::~Landscape() { Release(); }

// Pointers are set to null after their release, so a second call does not drop the same reference
// twice.
void Landscape::ReleaseSector(LandscapeSector& s) {
    for (MaterialInstance*& i : s.layerInstances) {
        ReleaseInstanceRef(i);
        i = nullptr;
    }
    ReleaseInstanceRef(s.baseInstance);
    s.baseInstance = nullptr;
    ReleaseGeometry(s.nearGeometry);
    ReleaseGeometry(s.farGeometry);
    s.nearGeometry = s.farGeometry = nullptr;
}

// Sectors go first, since their geometries share data with sharedGeometry and their instances are
// made from the materials released below. The size fields keep their values; height and surface
// queries test the emptied arrays instead.
void Landscape::Release() {
    for (LandscapeSector& s : sectors) ReleaseSector(s);
    sectors.clear();
    sectorCount = sectorsPerRow = sectorRows = 0;
    ReleaseGeometry(sharedGeometry);
    sharedGeometry = nullptr;
    for (LandscapeSurface& s : surfaces) {
        ReleaseLandMaterial(s.material);
        s.material = nullptr;
    }
    ReleaseLandMaterial(sharedMaterial);
    sharedMaterial = nullptr;
    surfaceCount = 0;
    heights.clear();
    surfaceMap.clear();
}

void Landscape::BuildSharedGeometry() {
    // Without a device there is no shared geometry, and BuildSectorGeometry then returns at once.
    // Heights and surfaces can still be queried.
    if (sharedGeometry || !GetDevice()) return;
    Geometry* g = CreateGeometry(kSectorVertices, kStripIndexCount, kPrimTriangleStrip, kGridVertexType);
    if (!g) return;
    AddGeometryRef(g);
    // Each vertex is just its column and row within the sector. A skirt vertex repeats the
    // position of its border vertex and differs from it only in height.
    uint16_t grid[kSectorVertices][2];
    for (uint32_t r = 0; r < kSectorGrid; ++r)
        for (uint32_t c = 0; c < kSectorGrid; ++c) grid[kSectorGrid * r + c][0] = uint16_t(c), grid[kSectorGrid * r + c][1] = uint16_t(r);
    for (uint32_t k = 0; k < kSectorSkirt; ++k)
        grid[kSectorGridVertices + k][0] = SectorBorder()[k].c, grid[kSectorGridVertices + k][1] = SectorBorder()[k].r;
    GeometryWriter* w = LockGeometry(g, -1, 0, 0, -1, kGridVertexType);
    if (w) {
        GeometryWriter::AppendVertices(grid, w, kSectorVertices);
        const std::vector<uint16_t>& strips = SharedStripIndices();
        if (w->indexPointer && w->indexRoom >= strips.size()) {
            std::memcpy(w->indexPointer, strips.data(), strips.size() * 2);
            // The indices are copied in directly, so the write pointer and the count have to be
            // advanced by hand.
            w->indexPointer += strips.size();
            w->indicesWritten += uint32_t(strips.size());
        }
        UnlockGeometry(g);
    }
    sharedGeometry = g;
}

// Makes the two geometries of a sector. The far one owns only heights and borrows the grid and
// strips of sharedGeometry. The near one owns the stored vertex block, borrows the far heights and
// the shared grid, and has either its own triangle list or the shared strips. The shared geometry
// must exist, and the heights and vertex block must be filled beforehand.
void Landscape::BuildSectorGeometry(LandscapeSector& s, bool ownIndices) {
    if (!sharedGeometry) return;
    const uint32_t farIds[kVertexStreams] = {kGridVertexType, kGridVertexType, 0, 0, 0};
    Geometry* far = CreateGeometry(kSectorVertices, 0, kPrimTriangleStrip, ComposeVertexTypeWord(farIds));
    if (!far) return;
    AddGeometryRef(far);
    GeometryWriter* w = LockGeometry(far, -1, 0, 0, 0, kGridVertexType);
    if (w) {
        GeometryWriter::AppendVertices(s.sectorHeights, w, kSectorVertices);
        UnlockGeometry(far);
    }
    ShareGeometryVertexRow(1, far, sharedGeometry);
    ShareGeometryIndices(far, sharedGeometry);
    s.farGeometry = far;

    const uint32_t nearIds[kVertexStreams] = {kBlockVertexType, kGridVertexType, kGridVertexType, 0, 0};
    const uint32_t n = ownIndices ? uint32_t(s.indices.size()) : 0;
    // A sector's own indices form a triangle list, while the shared ones are strips, so the
    // primitive type follows the index source.
    Geometry* nearG = CreateGeometry(kSectorVertices, n, ownIndices ? kPrimTriangleList : kPrimTriangleStrip,
                                     ComposeVertexTypeWord(nearIds));
    if (!nearG) return;
    AddGeometryRef(nearG);
    w = LockGeometry(nearG, -1, 0, 0, ownIndices && n ? -1 : 0, kBlockVertexType);
    if (w) {
        GeometryWriter::AppendVertices(s.vertexBlock, w, kSectorVertices);
        if (ownIndices && n && w->indexPointer && w->indexRoom >= n) {
            std::memcpy(w->indexPointer, s.indices.data(), size_t(n) * 2);
            w->indexPointer += n;
            w->indicesWritten += n;
        }
        UnlockGeometry(nearG);
    }
    ShareGeometryVertexRow(1, nearG, far);
    ShareGeometryVertexRow(2, nearG, sharedGeometry);
    if (!ownIndices) ShareGeometryIndices(nearG, sharedGeometry);
    s.nearGeometry = nearG;
}

// Needs originX + 32 <= width and originZ + 32 <= height, or the last row or column would read
// outside the height array.
void Landscape::FillSectorHeights(LandscapeSector& s) {
    for (uint32_t r = 0; r < kSectorGrid; ++r)
        for (uint32_t c = 0; c < kSectorGrid; ++c)
            s.sectorHeights[kSectorGrid * r + c] = heights[size_t(s.originZ + r) * columns + s.originX + c];
    const BorderPos* border = SectorBorder();
    // Skirt vertices sit kSkirtDrop below their border vertex, so the band hangs down and covers
    // cracks towards a neighbour drawn at another detail level.
    for (uint32_t k = 0; k < kSectorSkirt; ++k)
        s.sectorHeights[kSectorGridVertices + k] = s.sectorHeights[kSectorGrid * border[k].r + border[k].c] - kSkirtDrop;
}

// Parses one record: origin, bounds and a head word (36 bytes), then surface ids, layer index
// counts, the vertex block, the index count and the indices. The surfaces must already be loaded,
// because surfaceCount limits the layers. On success *used gets the record's length without the
// padding after it.
bool Landscape::ReadSector(LandscapeSector& s, const uint8_t* p, uint64_t size, uint64_t* used, const char* path) {
    auto fail = [&] {
        VK2_ERROR("Fail to load sector from landscape file '%s'", path);
        return false;
    };
    auto corrupt = [&] {
        VK2_ERROR("Landscape chunk data of '%s' corrupted", path);
        return false;
    };
    if (size < 36) return corrupt();
    const uint32_t ox = RdU32(p) & 0xFFFF, oz = RdU32(p + 4) & 0xFFFF;
    float b[6];
    for (int i = 0; i < 6; ++i) b[i] = RdF32(p + 8 + 4 * i);
    const uint32_t n = p[32];
    // Each layer adds 8 bytes, an id and a count: with 2 layers the vertex block starts at 36 + 16
    // = 52.
    const uint64_t a = 36 + 8ull * n;
    // Covers everything up to and including the index count, so the reads below need no further
    // test until the index list itself.
    if (size < a + kSectorVertices * kSectorVertexBytes + 4) return corrupt();
    if (!FiniteBox(b)) return corrupt();
    // FillSectorHeights relies on this check, as it indexes the heights without one of its own.
    if (ox % kSectorCells || oz % kSectorCells || ox + kSectorCells > width || oz + kSectorCells > height) return fail();
    s.originX = uint16_t(ox);
    s.originZ = uint16_t(oz);
    s.bounds = BoxOf(b);
    s.layerFlags = p[34];
    const uint32_t kept = std::min<uint32_t>(n, kMaxSectorLayers);
    uint64_t layerTotal = 0;
    // Sums all layers of the record, including those beyond kMaxSectorLayers; the test against the
    // index count further down keeps every drawn range inside the list.
    for (uint32_t i = 0; i < n; ++i) layerTotal += RdU32(p + 36 + 4 * n + 4 * i) & 0xFFFF;
    s.layerCount = 0;
    for (uint32_t i = 0; i < kept; ++i) {
        const uint32_t surface = RdU32(p + 36 + 4 * i) & 0xFF;
        // The first unknown surface ends the list. Skipping it instead would break the drawing,
        // since Draw finds where a layer starts by adding the counts of the layers before it.
        if (surface >= surfaceCount) break;
        s.layerSurfaces[i] = uint8_t(surface);
        s.layerIndexCounts[i] = uint16_t(RdU32(p + 36 + 4 * n + 4 * i) & 0xFFFF);
        s.layerCount = uint8_t(i + 1);
    }
    std::memcpy(s.vertexBlock, p + a, sizeof s.vertexBlock);
    FillSectorHeights(s);
    const uint64_t at = a + kSectorVertices * kSectorVertexBytes;
    const uint32_t count = RdU32(p + at);
    // Computed in 64 bits, so a huge count from the file cannot wrap round and pass the size test.
    const uint64_t end = at + 4 + 2ull * count;
    if (end > size) return corrupt();
    if (layerTotal > count) return fail();
    s.indices.resize(count);
    if (count) std::memcpy(s.indices.data(), p + at + 4, size_t(count) * 2);
    // An index outside the vertex block would make the draw read past the sector's vertices.
    for (uint16_t v : s.indices)
        if (v >= kSectorVertices) return fail();
    *used = end;
    return true;
}

// Builds sector row i, column j for chunk versions that bring no sector records: one layer of
// surface 0 and a vertex block computed from the heights.
void Landscape::SectorFromHeights(LandscapeSector& s, uint32_t i, uint32_t j) {
    s.originX = uint16_t(32 * j);
    s.originZ = uint16_t(32 * i);
    s.layerCount = surfaceCount ? 1 : 0;
    s.layerFlags = 0;
    s.layerSurfaces[0] = 0;
    // This sector draws its layer with the shared strips, whose level 0 starts at index 0, just
    // where Draw starts the first layer.
    s.layerIndexCounts[0] = uint16_t(kLandStrips[0].count);
    FillSectorHeights(s);
    float lo = s.sectorHeights[0], hi = s.sectorHeights[0];
    // Only grid vertices count; the lowered skirt would pull the bounds down.
    for (uint32_t k = 0; k < kSectorGridVertices; ++k) lo = std::min(lo, s.sectorHeights[k]), hi = std::max(hi, s.sectorHeights[k]);
    s.bounds = {{s.originX * cellSize - halfSizeX, lo, s.originZ * cellSize - halfSizeZ},
                {(s.originX + 32) * cellSize - halfSizeX, hi, (s.originZ + 32) * cellSize - halfSizeZ}};
    // Normals from the heights, tangent along +x, surface 0.
    auto h = [&](int64_t c, int64_t r) {
        c = std::clamp<int64_t>(c, 0, width);
        r = std::clamp<int64_t>(r, 0, height);
        return heights[size_t(r) * columns + size_t(c)];
    };
    auto enc = [](float v) { return uint8_t(std::clamp((v + 1.0f) * 0.5f * 255.0f, 0.0f, 255.0f)); };
    for (uint32_t v = 0; v < kSectorVertices; ++v) {
        uint32_t c, r;
        if (v < kSectorGridVertices) {
            c = v % kSectorGrid, r = v / kSectorGrid;
        } else {
            c = SectorBorder()[v - kSectorGridVertices].c, r = SectorBorder()[v - kSectorGridVertices].r;
        }
        const int64_t gc = s.originX + c, gr = s.originZ + r;
        // Height differences across two cells give the normal. With cell size 1, 0 on the left and
        // 2 on the right, it is (-2, 2, 0), normalised to (-0.707, 0.707, 0) and stored as 37,
        // 217, 127.
        float nx = h(gc - 1, gr) - h(gc + 1, gr), ny = 2.0f * cellSize, nz = h(gc, gr - 1) - h(gc, gr + 1);
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Finite heights can still overflow when squared; the vector is then left unscaled and enc
        // clamps it to the byte range.
        if (len > 0.0f && std::isfinite(len)) nx /= len, ny /= len, nz /= len;
        uint8_t* b = s.vertexBlock + 8 * v;
        b[0] = enc(nx), b[1] = enc(ny), b[2] = enc(nz), b[3] = 0;
        b[4] = enc(1.0f), b[5] = enc(0.0f), b[6] = enc(0.0f), b[7] = 0;
    }
    s.indices.clear();
}

bool Landscape::Load(const char* path) {
    const char* name = path ? path : "";
    void* image = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name, &image, &size)) return false;
    const bool ok = LoadImage(name, static_cast<const uint8_t*>(image), size);
    // The file buffer goes away here, so LoadImage has to copy whatever it keeps.
    ReleaseTempBuffer(image);
    return ok;
}

// Header and heights are checked before Release, so a file that fails there leaves the loaded
// sectors and heights in place. After that the order matters: shared material, surfaces, shared
// geometry, sectors, sector geometries and finally the instances, each step using results of the
// earlier ones.
bool Landscape::LoadImage(const char* path, const uint8_t* image, uint32_t imageSize) {
    const char* name = path ? path : "";
    PathString normal = name;
    PathNormalize(normal);
    directory = PathGetDirectory(normal);
    ChunkFile file;
    if (!image || ChunkFile::Open(name, &file, image, imageSize) != 0) {
        VK2_ERROR("Landscape input file '%s' not correct chunk file", name);
        return false;
    }
    int entry = -1;
    // The first chunk of the landscape type is used and any further ones are ignored.
    for (uint32_t e = 0; e < file.GetEntryCount(); ++e)
        if (file.GetEntry(e).typeId == kLandChunkType) {
            entry = int(e);
            break;
        }
    if (entry < 0) {
        VK2_ERROR("Cant find landscape chunks in '%s'", name);
        return false;
    }
    const uint8_t* p = file.GetChunkData(uint32_t(entry));
    const uint64_t size = file.GetEntry(uint32_t(entry)).size;
    auto corrupt = [&] {
        VK2_ERROR("Landscape chunk data of '%s' corrupted", name);
        return false;
    };
    if (size < 36) return corrupt();
    const int32_t version = int32_t(RdU32(p));
    const uint32_t w = RdU32(p + 4), h = RdU32(p + 8);
    const float cell = RdF32(p + 12), wrap = RdF32(p + 16);
    // Writing the test as !(cell > 0) also rejects NaN. Zero sizes must go because the inverses
    // below divide by them.
    if (w == 0 || h == 0 || !(cell > 0.0f) || !std::isfinite(cell) || !std::isfinite(wrap)) return corrupt();
    const uint64_t v = (uint64_t(w) + 1) * (uint64_t(h) + 1);
    // Each vertex takes 5 bytes, a float height and a surface byte: 64 x 64 cells have 65 x 65 =
    // 4225 vertices and need 36 + 21125 bytes.
    if (36 + 5 * v > size) return corrupt();
    for (uint64_t i = 0; i < v; ++i)
        if (!std::isfinite(RdF32(p + 36 + 4 * i))) return corrupt();

    Release();
    width = w, height = h, cellSize = cell, wrapHeightStep = wrap;
    sizeX = float(w) * cell, sizeZ = float(h) * cell;
    // The landscape is centred on the origin: 128 cells of size 2 reach from -128 to 128.
    halfSizeX = sizeX * 0.5f, halfSizeZ = sizeZ * 0.5f;
    cellCount = w * h, columns = w + 1, rows = h + 1, vertexCount = uint32_t(v);
    invWidth = 1.0f / float(w), invHeight = 1.0f / float(h), invCellSize = 1.0f / cell;
    heights.resize(v);
    std::memcpy(heights.data(), p + 36, size_t(v) * 4);
    surfaceMap.assign(p + 36 + 4 * v, p + 36 + 5 * v);
    for (uint32_t r = 0; r < kSectorGrid; ++r)
        for (uint32_t c = 0; c < kSectorGrid; ++c) {
            const uint32_t k = kSectorGrid * r + c;
            gridPositions[2 * k] = float(c) * cellSize - halfSizeX;
            gridPositions[2 * k + 1] = float(r) * cellSize - halfSizeZ;
            // A grid wider than a narrow landscape runs past the short range.
            auto coord = [](float v) { return int16_t(std::clamp(std::trunc(v * 32767.0f), -32768.0f, 32767.0f)); };
            // A coordinate of 1.0 becomes 32767. On a landscape 16 cells wide, column 32 would be
            // 2.0, or 65534, and is clamped to 32767.
            gridTexCoords[2 * k] = coord(float(c) * invWidth);
            // The row coordinate is flipped, so row 0 maps to 1.0.
            gridTexCoords[2 * k + 1] = coord(1.0f - float(r) * invHeight);
        }

    sharedMaterial = MakeLandMaterial();
    lightMapPath = directory;
    PathAppendCStr(lightMapPath, "lightmaps\\landscape");
    colorMapPath = directory;
    PathAppendCStr(colorMapPath, "colormap\\land_colormap_0_0");
    sharedParams[0] = halfSizeX, sharedParams[1] = halfSizeZ, sharedParams[2] = cellSize, sharedParams[3] = 0.0f;
    sharedParams[4] = invWidth, sharedParams[5] = invHeight, sharedParams[6] = 0.0f, sharedParams[7] = 0.0f;
    if (sharedMaterial) {
        SetLandTexture(sharedMaterial, land_param::Lightmap(), lightMapPath.CStr(), 8);
        SetLandTexture(sharedMaterial, land_param::Colormap(), colorMapPath.CStr(), 8);
        SetLandParams(sharedMaterial, land_param::Float(), sharedParams, 2);
    }

    sectorsPerRow = w / kSectorCells;
    sectorRows = h / kSectorCells;
    sectorCount = sectorsPerRow * sectorRows;
    if (version == kLandVersion) {
        // The version 4 part starts at the next multiple of 4: 36 + 21125 = 21161 becomes 21164.
        const uint64_t b = Align4(36 + 5 * v);
        if (b + 32 > size) return corrupt();
        chunkWord = RdU32(p + b);
        float bb[6];
        for (int i = 0; i < 6; ++i) bb[i] = RdF32(p + b + 4 + 4 * i);
        if (!FiniteBox(bb)) return corrupt();
        bounds = BoxOf(bb);
        const uint32_t l = RdU32(p + b + 28);
        if (b + 32 + uint64_t(l) > size) return corrupt();
        if (l > 0) {
            const char* text = reinterpret_cast<const char*>(p + b + 32);
            // The name is used as a C string below, so its terminating zero has to lie within the
            // stated length.
            if (!std::memchr(text, 0, l)) return corrupt();
            if (!LoadSurfaceDescription(text)) return false;
        } else {
            SetDefaultSurface();
        }
        BuildSharedGeometry();
        sectors.resize(sectorCount);
        uint64_t at = b + 32 + l;
        for (uint32_t i = 0; i < sectorCount; ++i) {
            uint64_t used = 0;
            // at is compared first because size - at is unsigned and would wrap round to a huge
            // length.
            if (at > size || !ReadSector(sectors[i], p + at, size - at, &used, name)) return false;
            // Index lists are padded to a multiple of 4 within the chunk.
            at = Align4(at + used);
        }
        // Runs only after all records were read, so a bad record does not leave sector geometries
        // behind.
        for (LandscapeSector& s : sectors) BuildSectorGeometry(s, true);
    } else {
        VK2_ERROR("Partial landscape data '%s' is out of date, some land comParamVal can be lost", name);
        SetDefaultSurface();
        BuildSharedGeometry();
        sectors.resize(sectorCount);
        for (uint32_t i = 0; i < sectorRows; ++i)
            for (uint32_t j = 0; j < sectorsPerRow; ++j) SectorFromHeights(sectors[i * sectorsPerRow + j], i, j);
        if (sectorCount) {
            bounds = sectors[0].bounds;
            for (const LandscapeSector& s : sectors)
                for (int a = 0; a < 3; ++a)
                    bounds.min[a] = std::min(bounds.min[a], s.bounds.min[a]),
                    bounds.max[a] = std::max(bounds.max[a], s.bounds.max[a]);
        } else {
            // A landscape under 32 cells in either direction has no sectors, so its bounds come
            // from its size with a height of 0.
            bounds = {{-halfSizeX, 0, -halfSizeZ}, {halfSizeX, 0, halfSizeZ}};
        }
        for (LandscapeSector& s : sectors) BuildSectorGeometry(s, false);
    }
    // Needed in both branches, as the sector list was still empty when the surfaces were set.
    RebuildSectorInstances();
    return true;
}

// Gives each sector a base instance of the shared material and one instance per layer of that
// layer's surface material. It must run again whenever a surface material is replaced or the
// projection mask changes.
void Landscape::RebuildSectorInstances() {
    for (LandscapeSector& s : sectors) {
        const float origin[4] = {float(s.originX), float(s.originZ), 1.0f, 0.0f};
        MaterialInstance* base = MakeLandInstance(sharedMaterial, origin);
        ReleaseInstanceRef(s.baseInstance);
        s.baseInstance = base;
        // Goes over all layer slots, not just those in use, so instances left over beyond
        // layerCount are released and cleared.
        for (uint32_t i = 0; i < kMaxSectorLayers; ++i) {
            MaterialInstance* layer = nullptr;
            uint8_t projection = 0;
            if (i < s.layerCount) {
                const uint8_t surface = s.layerSurfaces[i];
                layer = MakeLandInstance(surfaces[surface].material, origin);
                // 0 stands for a surface without xz_uv_map. With it, the layer's flag bit chooses
                // between 1 (clear) and 2 (set).
                if ((xzUvMapMask >> surface) & 1u) projection = ((s.layerFlags >> i) & 1u) ? 2 : 1;
                SetPinOf(layer, kPinUser2, projection);
            }
            ReleaseInstanceRef(s.layerInstances[i]);
            s.layerInstances[i] = layer;
            s.layerProjection[i] = projection;
        }
    }
}

// Beyond the detail distance the sector is a single strip draw with the shared material. Nearer,
// each layer is queued from the near geometry, followed by the full-detail strip of the far
// geometry.
void LandscapeSector::Draw(LandscapeSector* s, float distance, uint32_t* word0, uint32_t* word1, uint32_t set,
                           uint32_t image) {
    if (!s) return;
    if (distance > cvars::g_falloffDetailDist.GetFloat()) {
        // One level per 120 units of distance: 300 gives 2, and 480 or more gives 4, the coarsest.
        const int level = std::clamp(int(std::trunc(distance * (1.0f / 120.0f))), 0, 4);
        QueueGeometryDraw(word1, s->farGeometry, s->baseInstance, kLandStrips[level].first, kLandStrips[level].count,
                          0.0f, word0, 0, set, image);
        return;
    }
    uint32_t first = 0;
    for (uint32_t i = 0; i < s->layerCount; ++i) {
        // Lower surface ids get a higher order value, and a set flag takes off half a step:
        // surface 3 gives 13, or 12.5 with its flag set.
        const float order = 16.0f - (float(s->layerSurfaces[i]) + (((s->layerFlags >> i) & 1u) ? 0.5f : 0.0f));
        QueueGeometryDraw(word1, s->nearGeometry, s->layerInstances[i], first, s->layerIndexCounts[i], order, word0, 0,
                          set, image);
        // Layers lie one after another in the index list, so the sum of the earlier counts is the
        // start of the next layer.
        first += s->layerIndexCounts[i];
    }
    // Bit 0 is set after the layers are queued and before the base draw, and it stays set in the
    // caller's words. Either pointer may be null.
    if (word0) *word0 |= 1u;
    if (word1) *word1 |= 1u;
    QueueGeometryDraw(word1, s->farGeometry, s->baseInstance, 0, kLandStrips[0].count, 0.0f, word0, 0, set, image);
}

// Takes the sample at the lower corner of the cell, not the nearest one: at x = 0.7 with 64 cells
// of size 1, (0.7 + 32) gives column 32. Points outside the landscape use the edge samples.
uint8_t Landscape::SurfaceAt(float x, float z) const {
    if (surfaceMap.empty()) return 0;
    auto index = [](float v, float half, float inv, uint32_t cells) -> uint32_t {
        const float f = (v + half) * inv;
        if (!(f > 0.0f)) return 0;  // NaN and the near border
        // The last valid column equals the cell count, as there is one more sample than cells.
        // Returning early also keeps huge values out of the integer conversion.
        if (f >= float(cells)) return cells;
        return uint32_t(std::trunc(f));
    };
    if (std::isnan(x) || std::isnan(z)) return surfaceMap[0];
    const uint32_t c = index(x, halfSizeX, invCellSize, width);
    const uint32_t r = index(z, halfSizeZ, invCellSize, height);
    return surfaceMap[size_t(r) * columns + c];
}

// Surface bytes are stored as they come from the file, so the mask keeps the index within 0 to 15;
// a byte of 17 reads slot 1.
uint8_t Landscape::GetGameMaterialAt(float x, float z) const { return gameMaterialIds[SurfaceAt(x, z) & 15]; }
uint32_t Landscape::GetMudColorAt(float x, float z) const { return mudColors[SurfaceAt(x, z) & 15]; }

float Landscape::HeightAt(float x, float z) const {
    if (heights.empty()) return 0.0f;
    float fc = (x + halfSizeX) * invCellSize, fr = (z + halfSizeZ) * invCellSize;
    if (!std::isfinite(fc) || !std::isfinite(fr)) return heights[0];
    fc = std::clamp(fc, 0.0f, float(width));
    fr = std::clamp(fr, 0.0f, float(height));
    // A point on the far border belongs to the last cell with a fraction of 1, so the reads at c +
    // 1 and r + 1 stay inside the array.
    const uint32_t c = std::min(uint32_t(fc), width - 1), r = std::min(uint32_t(fr), height - 1);
    // The fractions choose the triangle: u >= t is the one with corner (c + 1, r). With heights 0
    // at (c, r), 1 at (c + 1, r) and 3 at (c + 1, r + 1), u = 0.5 and t = 0.25 give 0 + 0.5 x 1 +
    // 0.25 x 2 = 1.
    const float u = fc - float(c), t = fr - float(r);
    auto H = [&](uint32_t cc, uint32_t rr) { return heights[size_t(rr) * columns + cc]; };
    // Quads split from (r, c) to (r+1, c+1).
    if (u >= t) return H(c, r) + u * (H(c + 1, r) - H(c, r)) + t * (H(c + 1, r + 1) - H(c + 1, r));
    return H(c, r) + t * (H(c, r + 1) - H(c, r)) + u * (H(c + 1, r + 1) - H(c, r + 1));
}

// Writes the triangles of the sector's cells under the box as vertex numbers local to the sector
// and returns the index count. The box holds its minimum x, y, z and then its maximum, and its
// heights are ignored. out needs room for up to 512 indices.
uint32_t Landscape::GatherSectorTriangles(uint16_t* out, const float box[6], const LandscapeSector& s) const {
    if (!out || !box) return 0;
    auto cell = [&](float v, float half) -> int64_t {
        const float f = (v + half) * invCellSize;
        // Infinite edges become the ends of the int32 range, and the sector limits below cut them
        // to size.
        if (!std::isfinite(f)) return f > 0 ? INT32_MAX : INT32_MIN;
        return int64_t(std::clamp(f, -1e9f, 1e9f));
    };
    // The upper cell is included, so 1 is added to make an exclusive end.
    int64_t c0 = cell(box[0], halfSizeX), c1 = cell(box[3], halfSizeX) + 1;
    int64_t r0 = cell(box[2], halfSizeZ), r1 = cell(box[5], halfSizeZ) + 1;
    c0 = std::max<int64_t>(c0, s.originX), c1 = std::min<int64_t>(c1, s.originX + 32);
    r0 = std::max<int64_t>(r0, s.originZ), r1 = std::min<int64_t>(r1, s.originZ + 32);
    // An empty range must leave here, since the column count is a divisor in the next step.
    if (c1 <= c0 || r1 <= r0) return 0;
    // Whole rows are kept up to 512 indices: 32 columns allow 16 / 6 = 2 rows (384 indices), 8
    // columns allow 64 / 6 = 10 rows (480). Rows beyond that, towards larger z, are dropped.
    const int64_t maxRows = (512 / (c1 - c0)) / 6;
    if (r1 - r0 > maxRows) r1 = r0 + maxRows;
    uint32_t n = 0;
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c) {
            const uint16_t a = uint16_t(33 * (r - s.originZ) + (c - s.originX));
            // Same split and vertex order as SectorGridTriangles, along the diagonal that HeightAt
            // uses, so the triangles agree with the queried heights.
            const uint16_t tri[6] = {a, uint16_t(a + 34), uint16_t(a + 33), a, uint16_t(a + 1), uint16_t(a + 34)};
            std::memcpy(out + n, tri, sizeof tri);
            n += 6;
        }
    return n;
}

}  // namespace vk2::rend
