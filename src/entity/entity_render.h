#pragma once
// How an entity reaches the renderer and the scene. The entity keeps a small
// record of its drawable instance (model, skin, transparency, render pins);
// the render system's own instance hangs from it and is driven through
// EntityRenderHooks, and the entity's scene item through EntitySceneHooks.
// BindEntitiesToScene fills both tables with the scene's items and the render
// system's entities (the container does it when it is made); tests put their
// own tables in. While a table is empty the entity keeps its record and has
// no item of its own (hidden entities stand on the reserved item 4,
// always-visible ones on 1).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::rend {
class RenderModel;
}

namespace vk2::ai {

namespace SceneItems {
constexpr uint16_t kNone = 0;
constexpr uint16_t kAlwaysVisible = 1;
constexpr uint16_t kHidden = 4;
constexpr uint16_t kFirstOwn = 5;
}  // namespace SceneItems

struct EntityRenderInstance {
    rend::RenderModel* model = nullptr;  // holds one reference
    int32_t skin = 0;
    float transparency = 1.0f;
    uint32_t pinWord = 0;
    uint32_t pinMask = 0;
    bool changed = false;
    void* renderEntity = nullptr;  // the render system's instance, with the hooks
};

struct EntityRenderHooks {
    void* (*create)() = nullptr;
    void (*release)(void* renderEntity) = nullptr;
    void (*setModel)(void* renderEntity, rend::RenderModel* model, int skin) = nullptr;
    void (*setSkin)(void* renderEntity, int skin) = nullptr;
    void (*setTransparency)(void* renderEntity, float value) = nullptr;
    // One render pin (an index of the render system's pin table).
    void (*setPin)(void* renderEntity, int pin, uint32_t value) = nullptr;
    // One of the three user material parameters (0..2).
    void (*setMaterialParam)(void* renderEntity, int slot, float value) = nullptr;
    void (*draw)(void* renderEntity, const Matrix44* boneWorld, uint16_t sceneItem, bool force) = nullptr;
    // A decal hit on the render entity (a warp mark of kind 0, 1 or 2).
    void (*addDecal)(void* renderEntity, const float point[3], float radius, float strength, int bone,
                     int kind) = nullptr;
    // The render entity's run-time state in the save image (kRenderStateBytes,
    // appended); the load reads from *readPosition and moves it on.
    void (*saveRuntime)(const void* renderEntity, std::vector<uint8_t>* image) = nullptr;
    void (*loadRuntime)(void* renderEntity, const std::vector<uint8_t>& image, size_t* readPosition) = nullptr;
    // A render pin for the current engine frame only.
    void (*setFramePin)(void* renderEntity, int pin, uint32_t value) = nullptr;
    // The lights the instance is lit by (at most 4 indices of the scene's
    // light table), in place of the scene's assignment.
    void (*setLights)(void* renderEntity, int count, const uint8_t* indices) = nullptr;
    // The instance's irradiance (7 coefficient vectors of 4 floats).
    void (*blendIrradiance)(void* renderEntity, const float coefficients[28]) = nullptr;
    // Records the draw into the render command list, under the view and
    // projection pushed before it (drawing from an interface layer).
    void (*recordDraw)(void* renderEntity, const Matrix44* boneWorld) = nullptr;
    // Binds a vector material parameter to three floats that the entity
    // keeps alive (later changes reach the material).
    void (*bindParam)(void* renderEntity, uint32_t paramId, const float* value) = nullptr;
    // Drops the marks that decal hits left on the render entity's meshes.
    void (*clearDecals)(void* renderEntity) = nullptr;
};

// The size of that state: wanted skin, pin word, pin mask, transparency (4
// bytes each), three user parameters (12) and their set flags (3).
constexpr uint32_t kRenderStateBytes = 31;

struct EntitySceneHooks {
    // kind 1: always visible; hidden wins over it.
    uint16_t (*allocItem)(int kind, bool hidden) = nullptr;
    void (*freeItem)(uint16_t item) = nullptr;
    void (*setInstance)(uint16_t item, EntityRenderInstance* instance) = nullptr;
    void (*setShadow)(uint16_t item, bool on) = nullptr;
    void (*setViewDistSq)(uint16_t item, float distanceSq) = nullptr;
    void (*setBox)(uint16_t item, const Vec3& min, const Vec3& max, const Vec3& centre) = nullptr;
    // Drawn in the current render frame with visibility bits in mask.
    bool (*drawnThisFrame)(uint16_t item, uint32_t mask) = nullptr;
};

// The render pin that "SetRenderPin0" sets: bits 16 to 19 of the pin word.
constexpr int kRenderPin0 = 11;
constexpr uint32_t kRenderPin0Shift = 16;

// Both tables over the scene's items and the render system's entities.
void BindEntitiesToScene();

void SetEntityRenderHooks(const EntityRenderHooks& hooks);
void SetEntitySceneHooks(const EntitySceneHooks& hooks);
const EntityRenderHooks& GetEntityRenderHooks();
const EntitySceneHooks& GetEntitySceneHooks();

// A hit's mark (kind 0 dent, 1 scratch, 2 blood) on the entity's render
// object at a world point, painted with the radius and strength through the
// bone nearest the point (the owner of the nearest parent-to-child segment,
// so that it lands where the posed model was struck). False without a render object or the hook, or for a
// non-finite point.
class BaseEntity;
bool MarkEntity(BaseEntity* entity, const Vec3& point, float radius, float strength, int kind);

// Scene items through the hooks (reserved items without them).
uint16_t AllocEntitySceneItem(int kind, bool hidden);
void FreeEntitySceneItem(uint16_t item);
bool SceneItemDrawnThisFrame(uint16_t item, uint32_t mask);

// The instance records and contact-link nodes come from pools of 64 KB
// pages; the pages go when the container is destroyed.
EntityRenderInstance* AllocRenderInstance();
void FreeRenderInstance(EntityRenderInstance* instance);
size_t LiveRenderInstances();
void FreeEntityRenderPools();

// Bus message sent when an instance is given another model.
constexpr int32_t kMsgModelChanged = 125;

}  // namespace vk2::ai

namespace vk2::ai {
// Where models are found by name: the model manager unless replaced (tests).
using ModelLookupFn = rend::RenderModel* (*)(const char* name);
void SetEntityModelLookup(ModelLookupFn lookup);
// The model of that name as entities find it (null when there is none).
rend::RenderModel* LookupEntityModel(const char* name);
}  // namespace vk2::ai
