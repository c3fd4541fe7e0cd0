#pragma once
// The level scene: one module-level state record (there is no scene object)
// holding the zones with their quad trees and portals, the folders of the
// level's decals and grass, the navigation mesh name, the looping world's
// sizes and the render resources of the scene's passes. Main thread only.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "world/link_pools.h"
#include "world/scene_item.h"
#include "world/scene_types.h"

namespace vk2::rend {

struct Texture;

constexpr int kMaxDecalFolders = 9;
constexpr int kMaxGrassFolders = 6;

struct SceneState {
    // Zones, sorted by index; slot i of the table is the rank of its index.
    ZoneSlot* zones = nullptr;
    uint16_t zoneCount = 0;
    ZoneSlot* hullZones[kMaxSceneZones] = {};
    uint32_t hullZoneCount = 0;
    ZoneSlot* openZones[kMaxSceneZones] = {};
    uint32_t openZoneCount = 0;
    RankedBitSet loadedIndices;
    uint32_t nodeTotal = 0;
    uint16_t leafTotal = 0;
    uint32_t largestZoneNodes = 0;
    // Work arrays of the zone queries.
    QuadTreeNode** traversalStack = nullptr;
    uint32_t traversalCapacity = 0;
    QuadTreeNode** resultList = nullptr;
    uint32_t resultCapacity = 0;

    ScenePortal* portals = nullptr;
    uint32_t portalCount = 0;
    OccluderPolygon* occluderBuffer = nullptr;
    uint32_t occluderCapacity = 0;

    PathString sceneName;
    PathString sceneFolder;
    PathString decalFolders[kMaxDecalFolders];
    uint32_t decalFolderCount = 0;
    PathString grassFolders[kMaxGrassFolders];
    uint32_t grassFolderCount = 0;
    PathString navMeshName;
    uint32_t decalPlacementFlag = 0;

    RankedBitSet waterZones;
    std::vector<float> waterLevels;

    std::vector<RenderModel*> zoneModels;

    Camera ownCamera;
    Camera* currentCamera = nullptr;
    ViewSet workingViews;
    ViewSet publishedViews;

    // World bounds and the looping world.
    BoundingBox worldBounds;
    Vec3 worldSize;
    float wrapMinX = 0.0f, wrapMaxX = 0.0f, wrapMinZ = 0.0f, wrapMaxZ = 0.0f;
    float wrapHeightStep = 0.0f;

    uint32_t frameCounter = 0;

    // Scene items and their leaf links.
    std::vector<SceneItem> items;
    std::vector<uint16_t> freeItems;
    ItemLeafLinkPool itemLinks;
    LeafItemLinkPool leafLinks;
    Vec3 cubemapOrigin;
    uint32_t cubemapStamp = 0xFFFFFFFFu;

    // Render resources of Scene::InitRender.
    Texture* heatHaze = nullptr;
    Texture* cubemapSlice = nullptr;
    Texture* cubemapSlice2 = nullptr;
    Texture* reflectionTexture = nullptr;
    Texture* frameTextures[2] = {};
    MaterialInstance* rect2d = nullptr;
    MaterialInstance* overlay = nullptr;
    MaterialInstance* shadowBlur[2] = {};
    bool renderReady = false;
    // Pass flags: the shadow map was drawn this frame; the sky dome covers
    // the background, so the opacity pass leaves the colour alone.
    bool shadowMapDrawn = false;
    bool skyCoversBackground = false;
};

SceneState& GetSceneState();

namespace Scene {

bool Load(const char* path);
void Unload();
bool InitRender();
void Shutdown();
bool IsLoaded();
// The heat-haze render target of the post effects (null before InitRender).
Texture* GetHeatHazeTexture();
// Every quad-tree node loses its decal slot; the level and moving decals
// placed again join with the decal system.
void ResetDecals();

// A name without a folder part is taken inside the level folder.
PathString ResolveZonePath(const char* levelFolder, const char* name);
PathString WithTrailingSeparator(const char* path);
PathString AppendSuffix(const char* path, const char* suffix);

// Zones (scene_zone.cpp).
bool LoadZone(const char* path);
bool LoadPortals(const uint8_t* data, uint32_t size, const char* fileName);
// Applies the records of an irradiance file image to the loaded zones.
void ReadIrradianceFile(const uint8_t* bytes, uint32_t size, const char* fileName);
void LinkPortals();
void DestroyZone(SceneZone* zone);
// The slot of a loaded zone index, -1 when it is not loaded.
int FindZoneSlot(uint32_t index);

// Looping world and world bounds (world_wrap.cpp).
void ComputeWorldBounds();
Vec3 WrapPosition(const Vec3& p);
Vec3 NearestWrappedPosition(const Vec3& point, const Vec3& reference);
Vec3 InterpolateWrapped(const Vec3& a, const Vec3& b, float t);
Vec3 LerpWrappedPosition(const Vec3& from, const Vec3& to, float t);
// Sets the loop's sizes and limits from the world bounds.
void SetWrapFromBounds();

}  // namespace Scene

}  // namespace vk2::rend
