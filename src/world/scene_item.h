#pragma once
// Scene items: the scene's records of dynamic renderable things (an entity's
// model, a particle effect), boxes linked into the quad-tree leaves they
// overlap so that the visibility pass can flag them per view and per image of
// the looping world. Owners hold an item by its 16-bit index. Indices 0 to 4
// are reserved (made by Scene::InitRender): never linked, never freed.
#include <cstdint>

#include "core/math/plane.h"
#include "core/math/vec3.h"

namespace vk2::rend {

struct QuadTreeNode;
class RenderEntity;

// The light indices an owner (a leaf or a render entity) is lit by.
struct LightIndexList {
    uint8_t count = 0;    // 0 to 4
    uint8_t changed = 0;  // set on every change; the renderer clears it
    uint8_t indices[4] = {};
};

constexpr float kLargestFloat = 3.4028235e38f;
constexpr uint16_t kReservedItems = 5;

struct SceneItem {
    uint32_t visibility = 0;  // bit 4 v + i: view v through world image i; 26 + f cube face f
    uint32_t frameStamp = 0;
    RenderEntity* renderEntity = nullptr;  // the owner's render entity, or null
    LightIndexList* lights = nullptr;
    float maxViewDistSq = kLargestFloat;
    BoundingBox bounds{{kLargestFloat, kLargestFloat, kLargestFloat},
                       {-kLargestFloat, -kLargestFloat, -kLargestFloat}};
    uint16_t firstLink = 0xFFFF;
    uint16_t linkCount = 0;
    QuadTreeNode* homeNode = nullptr;
    uint32_t queryStamp = 0;
    int16_t ownProjector = -1;
    uint8_t shadowCaster = 0;
    uint8_t notLive = 0;
};

namespace Scene {

// hidden: 4; kind 1, 2, 3: that reserved index, kind 4: 0; otherwise a free
// or new index. A full table logs an ERROR and gives item 0.
uint16_t AllocItem(uint8_t kind, bool hidden);
// Reserved, free and out-of-table indices are ignored.
void FreeItem(uint16_t index);
void SetItemBounds(const BoundingBox& bounds, uint16_t index, const Vec3& referencePoint);
bool IsItemVisible(uint16_t index, uint32_t viewBits);
// The image offset {dx, dy, dz, 0} of the lowest image through which the
// item is seen in the view; the zero offset for another view or an item not
// seen in it.
const float* GetItemImageOffset(uint32_t view, uint16_t index);
// Flags the item for the visibility pass when it lies within its draw
// distance of the traversal camera.
void SetItemVisible(uint16_t index, uint32_t bits);
void SetCubemapOrigin(const Vec3& point);

// The item record (null past the table), for owners and tests.
SceneItem* GetItem(uint16_t index);
uint32_t GetItemTableSize();
// Live items: allocated, not free, not reserved.
uint32_t CountLiveItems();

// Internal to the scene.
void UnlinkItem(uint16_t index);
uint32_t LinkItemUnderNode(uint16_t index, uint16_t* chainTail, QuadTreeNode** homeOut, QuadTreeNode* node);
uint32_t LinkItemInZones(uint16_t index, uint32_t zoneMask, uint16_t* firstLinkOut, QuadTreeNode** homeOut);
uint32_t RelinkItem(const Vec3& referencePoint, uint16_t index);
void UpdateItemIrradiance(SceneItem& item);
// Empties the table, the free stack and both pools, then makes items 0 to 4.
void ResetItems();
// Frees everything the items hold.
void ShutdownItems();
// The scene items a leaf lists, in list order, written into out; returns
// the count (at most room).
uint32_t GetLeafItems(const QuadTreeNode* leaf, uint16_t* out, uint32_t room);

}  // namespace Scene

}  // namespace vk2::rend
