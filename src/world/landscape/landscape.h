#pragma once
// The heightfield terrain of a level: a grid of heights cut into sectors of
// 32 x 32 cells, each drawn either in detail (one pass per surface layer
// over its own index list) or over the shared level-of-detail strips. At
// most one landscape exists, reached through GetLandscape(); the zone
// loader creates and fills it from the zone's ".land" chunk file.
#include <cstdint>
#include <vector>

#include "core/math/plane.h"
#include "core/text/fixed_string.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct Geometry;
struct Material;
struct MaterialInstance;

constexpr uint32_t kLandChunkType = 11;
constexpr int32_t kLandVersion = 4;
constexpr uint32_t kSectorCells = 32;
constexpr uint32_t kSectorGrid = 33;
constexpr uint32_t kSectorGridVertices = 1089;
constexpr uint32_t kSectorSkirt = 64;
constexpr uint32_t kSectorVertices = 1153;
constexpr uint32_t kSectorVertexBytes = 8;
constexpr uint32_t kMaxSectorLayers = 6;
constexpr uint32_t kMaxLandSurfaces = 16;
constexpr uint32_t kStripIndexCount = 3222;
constexpr float kSkirtDrop = 3.0f;

struct StripRange {
    uint32_t first, count;
};
// The five level-of-detail strips of the shared index list.
extern const StripRange kLandStrips[5];

// The 64 border positions (column, row) of a sector's skirt.
struct BorderPos {
    uint8_t c, r;
};
const BorderPos* SectorBorder();
// The shared index list of the five strips (3222 local vertex numbers).
const std::vector<uint16_t>& SharedStripIndices();

struct LandscapeSurface {
    FixedString<27> name;
    FixedString<27> materialName;
    Material* material = nullptr;
    // Set by the surface description; read back by tests and tools.
    uint32_t lightingVariant = 0;
    float specularPower[4] = {};
    bool hasSpecularPower = false;
    float parallax[4] = {};
    float tailing = 64.0f;
};

struct LandscapeSector {
    uint16_t originX = 0, originZ = 0;
    BoundingBox bounds;
    uint8_t layerFlags = 0;
    uint8_t layerCount = 0;
    uint8_t layerSurfaces[kMaxSectorLayers] = {};
    uint16_t layerIndexCounts[kMaxSectorLayers] = {};
    MaterialInstance* layerInstances[kMaxSectorLayers] = {};
    MaterialInstance* baseInstance = nullptr;
    Geometry* farGeometry = nullptr;
    Geometry* nearGeometry = nullptr;
    uint8_t vertexBlock[kSectorVertices * kSectorVertexBytes] = {};
    float sectorHeights[kSectorVertices] = {};
    std::vector<uint16_t> indices;
    // Projection variant each layer instance was given (0, 1 or 2).
    uint8_t layerProjection[kMaxSectorLayers] = {};

    // Queues the sector's draws: detailed layers and the base pass up to
    // g_falloffDetailDist, one strip of the far geometry beyond it.
    static void Draw(LandscapeSector* sector, float distance, uint32_t* word0, uint32_t* word1, uint32_t set,
                     uint32_t image);
};

class Landscape {
public:
    uint32_t width = 0, height = 0;
    float cellSize = 0.0f;
    float wrapHeightStep = 0.0f;
    float sizeX = 0.0f, sizeZ = 0.0f, halfSizeX = 0.0f, halfSizeZ = 0.0f;
    uint32_t cellCount = 0, columns = 0, rows = 0, vertexCount = 0;
    float invWidth = 0.0f, invHeight = 0.0f, invCellSize = 0.0f;
    BoundingBox bounds;
    uint32_t chunkWord = 0;
    std::vector<float> heights;
    std::vector<uint8_t> surfaceMap;

    LandscapeSurface surfaces[kMaxLandSurfaces];
    uint8_t gameMaterialIds[kMaxLandSurfaces] = {};
    uint32_t mudColors[kMaxLandSurfaces] = {};
    uint32_t effectsColors[kMaxLandSurfaces] = {};
    uint32_t xzUvMapMask = 0;
    uint8_t surfaceCount = 0;

    std::vector<LandscapeSector> sectors;
    uint32_t sectorCount = 0, sectorsPerRow = 0, sectorRows = 0;
    Material* sharedMaterial = nullptr;
    Geometry* sharedGeometry = nullptr;
    float sharedParams[8] = {};
    float gridPositions[kSectorGridVertices * 2] = {};
    int16_t gridTexCoords[kSectorGridVertices * 2] = {};
    PathString directory;
    PathString surfaceDescriptionName;
    // The light and colour map paths the shared material was given.
    PathString lightMapPath, colorMapPath;

    Landscape();
    ~Landscape();
    Landscape(const Landscape&) = delete;
    Landscape& operator=(const Landscape&) = delete;

    // The global landscape: Create makes an empty one when there is none;
    // Destroy releases and deletes it.
    static Landscape* Create();
    static void Destroy();

    // Reads a ".land" file; false (logged) leaves a landscape the caller
    // destroys.
    bool Load(const char* path);
    // Load from an image in memory (path used for messages and the folder).
    bool LoadImage(const char* path, const uint8_t* image, uint32_t imageSize);
    void Release();

    bool LoadSurfaceDescription(const char* fileName);
    bool LoadSurfaceDescriptionText(const char* name, const char* text, uint32_t length);
    void SetDefaultSurface();
    void RebuildSectorInstances();

    uint8_t GetGameMaterialAt(float x, float z) const;
    uint32_t GetMudColorAt(float x, float z) const;
    // The surface index of the vertex a point falls on (clamped to the grid).
    uint8_t SurfaceAt(float x, float z) const;
    uint32_t GatherSectorTriangles(uint16_t* out, const float box[6], const LandscapeSector& sector) const;
    // The height of the drawn triangle under a point (clamped to the grid).
    float HeightAt(float x, float z) const;

private:
    bool ReadSector(LandscapeSector& sector, const uint8_t* data, uint64_t size, uint64_t* used, const char* path);
    void SectorFromHeights(LandscapeSector& sector, uint32_t i, uint32_t j);
    void FillSectorHeights(LandscapeSector& sector);
    void BuildSharedGeometry();
    void BuildSectorGeometry(LandscapeSector& sector, bool ownIndices);
    void ReleaseSector(LandscapeSector& sector);
    bool ParseSurfaces(vk2::Lexan& lexer, const char* name);
};

Landscape* GetLandscape();

}  // namespace vk2::rend
