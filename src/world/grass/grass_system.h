#pragma once
// The grass of a level: kinds of instanced tuft models from a grass
// description, areas with their colour and light maps, and the instances of
// "grass.dat" files sorted into lists per quad-tree leaf at load, so that
// the per-frame draw looks only at the leaves seen in the frame. One grass
// system at a time, reached through GetGrassSystem(); the scene makes it
// after the zones and destroys it with them.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "world/grass/grass_wind.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct MaterialInstance;
struct QuadTreeNode;
struct Texture;
class RenderModel;

constexpr int32_t kGrassSignature = -65530;
constexpr uint32_t kGrassInstanceFloats = 8;  // 32 bytes a record
constexpr uint32_t kGrassBufferFloat4 = 8192;
constexpr uint32_t kGrassSortCapacity = 2048;
constexpr uint32_t kMaxGrassSortEntries = 2047;
constexpr uint32_t kMaxGrassKindsInFile = 256;
constexpr uint32_t kMaxGrassBatch = 64;
constexpr const char* kDefaultGrassModel = "models/misc/default_grass";

struct GrassArea {
    Texture* colorMap = nullptr;
    Texture* lightMap = nullptr;
    PathString textureName;
    float centerX = 0, value1 = 0, centerZ = 0, halfSizeX = 1, value4 = 0, halfSizeZ = 1, angle = 0;
};

struct GrassKind {
    FixedString<27> name;
    float windIntensity = 1.0f;
    float distFactor = 150.0f;
    uint8_t blended = 1;
    uint8_t useLightMap = 0;
    RenderModel* model = nullptr;
    std::vector<MaterialInstance*> drawInstances;
    uint32_t usedDrawInstances = 0;
    uint32_t maxInstancesPerBatch = 1;
    uint32_t indicesPerInstance = 0;
    uint32_t totalInstances = 0;
    uint32_t visibleInstances = 0;
    float editorDensity = 0, editorSize = 0, editorSizeDiff = 0;
    bool placeholder = false;
};

struct GrassInstanceList {
    QuadTreeNode* leaf = nullptr;
    uint16_t area = 0;
    uint8_t kind = 0;
    uint8_t image = 0;
    std::vector<float> instances;  // 8 floats each
    uint32_t Count() const { return uint32_t(instances.size() / kGrassInstanceFloats); }
};

struct GrassSortEntry {
    uint16_t list;
    uint16_t instance;
    float d2;
};

class GrassSystem {
public:
    std::vector<GrassInstanceList> blendedLists, alphaTestedLists;
    std::vector<GrassArea> areas;
    std::vector<GrassKind> kinds;
    float windMatrices[6][12] = {};
    // The wind's whole matrices as of the last draw (placeholder kinds).
    float fullWindMatrices[6][16] = {};
    PathString descriptionName;
    std::vector<float> instanceBuffer;           // kGrassBufferFloat4 * 4
    std::vector<GrassSortEntry> sortBuffer;      // kGrassSortCapacity
    GrassWind wind;
    uint32_t drawCount = 0;

    // Construction: buffers, the wind from "gamedata/wind.dat", the fade
    // callbacks. The global system when none exists yet (else that one).
    static GrassSystem* Create();
    // Releases and deletes the global system.
    static void Destroy();

    void LoadFile(const char* path, QuadTreeNode* const* leaves, uint32_t leafCount);
    void LoadImage(const char* path, const uint8_t* image, uint32_t size, QuadTreeNode* const* leaves,
                   uint32_t leafCount);
    bool LoadDescription(const char* name);
    // The same over a text in memory (tools and fuzzing).
    bool LoadDescriptionText(const char* name, const char* text, uint32_t length);
    void UpdateFadeParams();
    void Draw();

    uint32_t GetTotalInstanceCount() const;
    uint32_t GetVisibleInstanceCount() const;
    uint32_t KindCount() const { return uint32_t(kinds.size()); }

    ~GrassSystem();

private:
    GrassSystem();
    void DestroyKinds();
    bool ParseDescription(Lexan& lexer, const char* name);
    void AddPlaceholders(uint32_t count);
    void RecountInstances();
    void DrawBatch(uint32_t kind, uint32_t count, uint32_t area, uint32_t firstFloat4, float order, uint32_t view);
};

GrassSystem* GetGrassSystem();

// A leaf holds the point: its cell box, its zone's box (faces included) and
// the non-negative side of every hull plane of its zone.
bool GrassLeafHolds(const QuadTreeNode& leaf, const float p[3]);

namespace Scene {
// Destroys the grass and, when the scene has leaves, loads each grass
// folder's "grass.dat" into a new grass system.
void LoadGrass();
// The wind step of the scene update.
void UpdateGrassWind(float gameTime);
// The grass draw of the static draw.
void DrawGrass();
}  // namespace Scene

}  // namespace vk2::rend
