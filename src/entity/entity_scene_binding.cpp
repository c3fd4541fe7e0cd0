// The hook tables of the render slot over the scene's items and the render
// system's entities.
#include <new>

#include "core/files/page_pool.h"
#include "entity/entity_render.h"
#include "render/model/render_entity.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai {
namespace {

// A render entity with the light list its scene item refers to: the scene
// fills the list as the item moves, the draw hands a changed list on to the
// render entity's light constants.
struct BoundRenderEntity {
    // Must stay the first member: saveRuntime casts the raw pointer straight to a RenderEntity,
    // without going through AsBound.
    rend::RenderEntity entity;
    rend::LightIndexList lights;
};

PagePool& RenderEntityPool() {
    // Made on first use; its blocks are the size of the whole pair, so an entity and its light
    // list live and die together.
    static PagePool pool(sizeof(BoundRenderEntity), 64 * 1024);
    return pool;
}

BoundRenderEntity* AsBound(void* p) { return static_cast<BoundRenderEntity*>(p); }
rend::RenderEntity* AsRenderEntity(void* p) { return &AsBound(p)->entity; }

// Only items of the entity's own carry its settings.
rend::SceneItem* OwnItem(uint16_t index) {
    // Reserved items are shared, as item 4 is by hidden entities, so a setting written there would
    // affect others. Callers get null and drop the setting.
    if (index < rend::kReservedItems) return nullptr;
    rend::SceneItem* item = rend::Scene::GetItem(index);
    return item && !item->notLive ? item : nullptr;
}

}  // namespace

// Only gives back memory: the pool knows a block size, not a type. Destructors run in the release
// hook, so each render entity has to be released first.
void FreeRenderEntityPool() { RenderEntityPool().FreePages(); }

// Fills both tables and installs them as a whole, in place of whatever hooks were set before. The
// lambdas capture nothing, which is what lets them become plain function pointers; state has to
// come in through the arguments.
void BindEntitiesToScene() {
    EntityRenderHooks render;
    render.create = []() -> void* {
        void* room = RenderEntityPool().Take();
        // An empty pool result is passed on as null, so a caller must be ready for an entity
        // without a renderer instance.
        return room ? new (room) BoundRenderEntity : nullptr;
    };
    render.release = [](void* p) {
        // The object is destroyed by hand because it was built in pool memory; only then may its
        // block be handed out again.
        AsBound(p)->~BoundRenderEntity();
        RenderEntityPool().Give(p);
    };
    render.setModel = [](void* p, rend::RenderModel* model, int skin) { AsRenderEntity(p)->SetModel(model, skin); };
    render.setSkin = [](void* p, int skin) { AsRenderEntity(p)->SetSkin(skin); };
    render.setTransparency = [](void* p, float value) { AsRenderEntity(p)->SetTransparency(value); };
    render.setPin = [](void* p, int pin, uint32_t value) { AsRenderEntity(p)->SetPin(pin, value); };
    render.setMaterialParam = [](void* p, int slot, float value) { AsRenderEntity(p)->SetMaterialParamValue(slot, value); };
    render.draw = [](void* p, const Matrix44* bones, uint16_t item, bool force) {
        BoundRenderEntity* bound = AsBound(p);
        // Done before the draw so that this very draw uses the new lights. Clearing the flag
        // spares the copy until the scene changes the list again.
        if (bound->lights.changed) {
            bound->entity.SetLights(bound->lights.count, bound->lights.indices);
            bound->lights.changed = 0;
        }
        bound->entity.Draw(bones, item, force);
    };
    render.addDecal = [](void* p, const float point[3], float radius, float strength, int bone, int kind) {
        AsRenderEntity(p)->AddDecal(point, radius, strength, bone, kind);
    };
    render.saveRuntime = [](const void* p, std::vector<uint8_t>* image) {
        static_cast<const rend::RenderEntity*>(p)->SaveRuntime(image);
    };
    render.loadRuntime = [](void* p, const std::vector<uint8_t>& image, size_t* at) {
        AsRenderEntity(p)->LoadRuntime(image, at);
    };
    render.setFramePin = [](void* p, int pin, uint32_t value) { AsRenderEntity(p)->SetFramePin(pin, value); };
    // Goes past the bound light list, so these lights last until the scene next marks that list as
    // changed and a draw hands it on.
    render.setLights = [](void* p, int count, const uint8_t* indices) {
        AsRenderEntity(p)->SetLights(count, indices);
    };
    render.blendIrradiance = [](void* p, const float c[28]) { AsRenderEntity(p)->BlendIrradiance(c); };
    render.recordDraw = [](void* p, const Matrix44* bones) { AsRenderEntity(p)->RecordDraw(bones); };
    render.bindParam = [](void* p, uint32_t id, const float* value) { AsRenderEntity(p)->AddParamBinding(id, value); };
    render.clearDecals = [](void* p) { AsRenderEntity(p)->ClearDecals(); };
    SetEntityRenderHooks(render);

    EntitySceneHooks scene;
    scene.allocItem = [](int kind, bool hidden) { return rend::Scene::AllocItem(static_cast<uint8_t>(kind), hidden); };
    scene.freeItem = [](uint16_t item) { rend::Scene::FreeItem(item); };
    scene.setInstance = [](uint16_t index, EntityRenderInstance* instance) {
        rend::SceneItem* item = OwnItem(index);
        if (!item) return;
        // A null instance, or one without a render entity, clears both pointers below. They lead
        // into the pool block, so the item has to be detached or freed before release gives that
        // block back.
        BoundRenderEntity* bound = instance && instance->renderEntity ? AsBound(instance->renderEntity) : nullptr;
        // With its light list the item takes the zone's irradiance and the
        // dynamic lights whenever it moves.
        item->renderEntity = bound ? &bound->entity : nullptr;
        item->lights = bound ? &bound->lights : nullptr;
    };
    scene.setShadow = [](uint16_t index, bool on) {
        if (rend::SceneItem* item = OwnItem(index)) item->shadowCaster = on ? 1 : 0;
    };
    scene.setViewDistSq = [](uint16_t index, float distanceSq) {
        if (rend::SceneItem* item = OwnItem(index)) item->maxViewDistSq = distanceSq;
    };
    scene.setBox = [](uint16_t index, const Vec3& min, const Vec3& max, const Vec3& centre) {
        // The lookup serves only as a test here, since SetItemBounds takes the index itself.
        if (OwnItem(index)) rend::Scene::SetItemBounds(BoundingBox{min, max}, index, centre);
    };
    // Not limited to own items, unlike the setters: reserved ones can be asked about too.
    scene.drawnThisFrame = [](uint16_t index, uint32_t mask) { return rend::Scene::IsItemVisible(index, mask); };
    SetEntitySceneHooks(scene);
}

}  // namespace vk2::ai
