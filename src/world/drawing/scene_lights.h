#pragma once
// Dynamic point lights: a table of 32 records whose spheres are linked into
// the quad-tree leaves and the scene items they reach, so that each leaf and
// each item carries at most four light indices; the pool of light-constant
// blocks the receivers take while they are lit.
#include <cstdint>

#include "core/math/plane.h"
#include "core/math/vec3.h"
#include "render/model/render_scene.h"

namespace vk2::rend {

struct QuadTreeNode;
struct SceneItem;

// What callers pass, and keep to update their light.
struct LightDesc {
    Vec3 position;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    uint32_t diffuseColor = 0;   // ARGB
    uint32_t specularColor = 0;  // ARGB
    float intensity = 0.0f;
};
static_assert(sizeof(LightDesc) == 32);

// Fields of Scene::UpdateLight.
namespace LightUpdateFlags {
constexpr uint32_t kPosition = 1;
constexpr uint32_t kInnerRadius = 2;
constexpr uint32_t kOuterRadius = 4;
constexpr uint32_t kDiffuseColor = 8;
constexpr uint32_t kSpecularColor = 16;
constexpr uint32_t kIntensity = 32;
}  // namespace LightUpdateFlags

constexpr uint32_t kMaxSceneLights = 32;
constexpr uint8_t kNoLight = 255;
constexpr uint32_t kLightBlocksPerGrowth = 512;

struct SceneLight {
    SceneLightRecord record{};
    // The common ancestor of the leaves the last linking query found.
    QuadTreeNode* homeNode = nullptr;
    uint8_t active = 0;
};

// The light is active, finite, at least 0.001 in radius and reaches the box.
bool LightReaches(const SceneLight& light, const BoundingBox& box);

namespace Scene {

// The index of the new light; kNoLight (and one ERROR) when all 32 are in use.
uint8_t AddLight(const LightDesc& desc);
// Inactive indices and indices of 32 or more are refused (nothing changes).
void UpdateLight(uint8_t index, const LightDesc& desc, uint32_t flags);
void RemoveLight(uint8_t index);
// Rebuilds an item's light list after the item moved.
void RefreshItemLights(SceneItem& item);

// The active light of that index, or null.
const SceneLight* GetLight(uint32_t index);
LightDesc GetLightDesc(uint8_t index);
uint32_t CountLights();
uint32_t LightHighWater();
// Every light forgets its home node (the zones are going).
void ForgetLightHomes();
// Empties the light table (start-up and tests).
void ResetLights();

// The query stamp of items: advanced by each pass over leaf item lists.
uint32_t NextQueryStamp();

// The light-constant pool: blocks of 512 records linked into one free chain.
LightBlock* TakeLightConstants();
void ReturnLightConstants(LightBlock* block);
void GrowLightConstantsPool();
uint32_t LightConstantsPoolSize();
uint32_t LightConstantsInUse();
void FreeLightConstantsPool();

}  // namespace Scene

}  // namespace vk2::rend
