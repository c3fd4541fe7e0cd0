#pragma once
// Writes ".land" chunk-file images: the level tool and the tests make
// their landscapes through this one writer. Sectors left empty get the
// heightfield's own data: bounds from their heights, one layer of surface
// 0 over a triangle list of the whole grid, normals from the heights.
#include <cstdint>
#include <string>
#include <vector>

namespace vk2::rend::land {

struct SectorRecord {
    uint32_t originX = 0, originZ = 0;
    float bounds[6] = {};
    bool boundsSet = false;
    std::vector<uint32_t> layerSurfaces;
    std::vector<uint32_t> layerCounts;
    uint8_t layerFlags = 0;
    std::vector<uint8_t> vertexBlock;  // 9224 bytes; empty: from the heights
    std::vector<uint16_t> indices;
};

struct LandFile {
    int32_t version = 4;
    uint32_t width = 0, height = 0;
    float cellSize = 1.0f;
    float wrapHeightStep = 0.0f;
    std::vector<float> heights;     // (width+1)*(height+1); empty: all 0
    std::vector<uint8_t> surfaces;  // per vertex; empty: all 0
    uint32_t chunkWord = 0;
    float bounds[6] = {};
    bool boundsSet = false;
    std::string description;  // surface description name; empty: none
    std::vector<SectorRecord> sectors;  // empty: every sector from the heights
};

// The whole-grid triangle list of a sector (quads split from (r, c) to
// (r+1, c+1)), 6144 indices.
std::vector<uint16_t> SectorGridTriangles();
// The vertex block of a sector computed from the heights.
std::vector<uint8_t> SectorVertexBlock(const LandFile& f, uint32_t originX, uint32_t originZ);
// Fills missing sector records, bounds and arrays.
void Complete(LandFile& f);
// The chunk file (type name "LANDSCAPE", one chunk of type 11).
std::vector<uint8_t> BuildLandFile(const LandFile& f);
// The chunk's data alone.
std::vector<uint8_t> BuildLandChunk(const LandFile& f);

}  // namespace vk2::rend::land
