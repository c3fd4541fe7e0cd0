#pragma once
// The records of the level scene: zones with their quad-tree nodes, the zone
// table, portals, the occluder work records, irradiance grids, the ranked set
// of zone indices and the per-frame view set.
#include <cstdint>
#include <vector>

#include "core/math/frustum.h"
#include "core/math/matrix44.h"
#include "core/math/plane.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "render/camera/camera.h"
#include "world/drawing/shadow_blur_region.h"

namespace vk2::rend {

struct LandscapeSector;

struct MaterialInstance;
class RenderModel;
struct SceneZone;

constexpr int kMaxSceneZones = 8;
constexpr uint32_t kMaxZoneIndex = 1023;
constexpr uint16_t kNoLink = 0xFFFF;

// A set of the zone indices 0 to 1023 that also tells how many members lie
// below a given index (the slot of a zone in the sorted zone table). The
// rank bytes are 8 bits wide: past 255 members they wrap.
struct RankedBitSet {
    uint8_t ranks[33] = {};
    uint32_t words[32] = {};

    void Clear();
    // i must be below 1024.
    void Set(uint32_t i);
    bool Test(uint32_t i) const { return i < 1024 && ((words[i >> 5] >> (i & 31)) & 1u); }
    uint32_t Rank(uint32_t i) const;
    void Build(const uint32_t source[32]);
};

// Seven vectors of four irradiance coefficients.
struct IrradianceProbe {
    float v[7][4];
};
static_assert(sizeof(IrradianceProbe) == 112);

// Flags (low byte: valid corners; 0x200/0x400/0x800 mirror bits; 0x2000,
// 0x4000, 0x8000 selectors) and the probes at the eight corners.
struct IrradianceCell {
    uint32_t flags;
    uint16_t corners[8];
};
static_assert(sizeof(IrradianceCell) == 20);

struct IrradianceGrid {
    float unused[3] = {};
    Vec3 invCellSize;
    Vec3 origin;
    uint32_t nx = 0, ny = 0, nz = 0;
    uint32_t probeCount = 0;
    IrradianceProbe* probes = nullptr;
    IrradianceCell* cells = nullptr;
};

struct HullPlane {
    Vec3 normal;
    float distance = 0.0f;
    uint32_t unused = 0;
};

struct QuadTreeNode {
    SceneZone* zone = nullptr;
    QuadTreeNode* parent = nullptr;
    BoundingBox contentBox;
    BoundingBox cellBox;
    uint32_t viewMask = 0;
    uint32_t frameStamp = 0;
    QuadTreeNode* children[4] = {};
    BoundingBox geometryBox;  // leaves: the box of the leaf's own geometry
    uint32_t childCount = 0;
    bool isLeaf = false;
    // Draw state of a leaf.
    int32_t drawStamp = -1;
    uint32_t queueWords[2] = {};
    // A leaf's id; for an inner node the lowest and highest leaf id below it.
    uint16_t leafId = 0;
    uint16_t lastLeafId = 0;
    uint16_t* parts = nullptr;
    MaterialInstance** instances = nullptr;
    uint16_t partCount = 0;
    uint16_t partCapacity = 0;
    LandscapeSector* landscapeSector = nullptr;
    uint8_t lightCount = 0;
    uint8_t lightsDirty = 0;
    uint8_t lightSlots[4] = {};
    void* lightBlock = nullptr;
    void* decalTargets = nullptr;
    uint32_t decalTargetCount = 0;
    int32_t decalSlot = -1;
    uint16_t itemHead = kNoLink;

    // Flags the node and what it holds for the view bits (scene_visibility.cpp).
    static void Cull(QuadTreeNode* node, Frustum& volume, uint32_t bits);
    static void FlagSubtree(QuadTreeNode* node, const Frustum& volume, uint32_t bits);
    // Leaf collections (zone_queries.cpp): the number of leaves written to
    // out and the common-parent hint.
    static uint32_t CollectLeavesByCellBox(QuadTreeNode* root, const BoundingBox& box, QuadTreeNode** out,
                                           QuadTreeNode** hint);
    static uint32_t CollectLeavesByBox(QuadTreeNode* root, const BoundingBox& box, QuadTreeNode** out,
                                       QuadTreeNode** hint);
    static uint32_t CollectLeavesBySphere(QuadTreeNode* root, const Vec3& centre, float radius,
                                          QuadTreeNode** out, QuadTreeNode** hint);
    // Static drawing (drawing/static_draw.cpp): queues the visible leaves
    // below the node; the frame's projector parameters of a lit leaf; the
    // statistics' count of visible nodes.
    static void Draw(QuadTreeNode* node);
    static void SetProjectorParams(QuadTreeNode* leaf, uint32_t count, const void* textures, const float* blocks,
                                   const float* colours, uint32_t frameValue);
    static uint32_t CountVisibleNodes(const QuadTreeNode* node, uint32_t bits);
    // Dynamic lights (drawing/scene_lights.cpp): rebuilds a leaf's light
    // constants; drops a light index from its list (later entries move down).
    static void UpdateLightConstants(QuadTreeNode* leaf);
    static void RemoveLight(QuadTreeNode* leaf, uint8_t slot);
};

struct SceneZone {
    QuadTreeNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    uint32_t innerCount = 0;
    BoundingBox box;
    HullPlane* hullPlanes = nullptr;
    uint32_t hullPlaneCount = 0;
    Vec3* hullPoints = nullptr;
    uint32_t hullPointCount = 0;
    uint32_t index = 0;
    QuadTreeNode* root = nullptr;
    void* decalTargets = nullptr;
    uint32_t decalTargetCount = 0;
    FixedString<31> name;
    RenderModel* model = nullptr;
    IrradianceGrid irradiance;
    uint32_t headerWords[4] = {};

    // Fills the zone from a quad-tree chunk (scene_zone.cpp); the leaf ids
    // start at *leafCounter, which advances by the zone's leaves. Without a
    // model the leaves get no material instances.
    static bool LoadQuadTree(SceneZone& zone, const uint8_t* data, uint32_t size, const char* fileName,
                             uint16_t* leafCounter);
    // Copies one irradiance record (after its zone index) into the zone,
    // replacing an earlier grid. Returns the bytes consumed; 0 when the
    // record does not fit (the zone unchanged) and *refused set when it fits
    // but is refused.
    static uint32_t ReadIrradiance(SceneZone& zone, const uint8_t* data, uint32_t size, bool* refused);
    static void ComputeLeafRanges(SceneZone& zone);
    // Irradiance sampling (irradiance.cpp).
    static bool SampleIrradiance(const SceneZone& zone, const Vec3& point, IrradianceProbe* out);
    static bool InterpolateCell(const SceneZone& zone, const IrradianceCell& cell, float fx, float fy, float fz,
                                IrradianceProbe* out);
    // Zone queries (zone_queries.cpp).
    static bool BoxMeetsHull(const BoundingBox& box, const SceneZone& zone);
    bool ContainsPoint(const Vec3& p) const;
};

struct ScenePortal {
    uint32_t vertexCount = 0;
    uint32_t zone = 0;       // zone index as read, slot after linking
    uint32_t otherZone = 0;  // likewise
    uint8_t occluder = 0;
    uint8_t extra[3] = {};
    Polygon polygon;
    Vec3 centroid;
    float radius = 0.0f;
};

struct ZoneSlot {
    SceneZone* zone = nullptr;
    uint32_t index = 0;
    uint32_t slot = 0;
    ScenePortal* portals = nullptr;
    uint32_t portalCount = 0;
    ScenePortal* occluders = nullptr;
    uint32_t occluderCount = 0;
};

// An occluder polygon on screen, with its edges for the cover test.
struct OccluderPolygon {
    float rect[4];  // min x, min y, max x, max y
    float points[16][2];
    float edges[16][2];
    uint8_t codes[16];
    int32_t count;
};

// The sun's shadow for the frame: written by the shadow setup of the scene
// update, read by the shadow-map and blur passes. Not valid until computed.
struct SunShadowData {
    // World space to the shadow map's clip space.
    Matrix44 shadowMatrix;
    // Projected x and y differences of the two reference points (the blur's
    // step sizes).
    float deltaX = 0.0f, deltaY = 0.0f;
    Vec3 cameraPosition;
    // The camera's view direction (unit length) the fit was made for.
    Vec3 cameraDirection;
    // The shadow matrix followed by the map's scale and offset.
    Matrix44 textureMatrix;
    float depthBias = 0.0f;
    float inverseDepthRange = 0.0f;
    float inverseDistanceSq = 0.0f;
    float maxHeight = 0.0f;
    uint8_t valid = 0;
    // Where this frame's casters can have drawn into the map (whole unless
    // the frame's casters were bounded after they drew).
    ShadowBlurRegion blurRegion = ShadowBlurRegion::Whole();
    // The points the fit covers (the casters' faces clipped to the caster
    // volume): a map drawn in another fit still shows every caster this
    // frame's would when its fit holds all of them.
    std::vector<Vec3> fitPoints;
};

// What the scene update hands to the render passes.
struct ViewSet {
    Camera faces[6];
    SunShadowData shadow;
    float imageOffsets[4][4] = {};
};

}  // namespace vk2::rend
