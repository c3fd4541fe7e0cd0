/*
 * Answers the render entities' questions about the scene from the live scene state, and passes
 * light-block and heat-haze requests on to Scene. Draw records gather in a list here until
 * Scene::Update clears it, just after it advances the frame counter. Slot visibility hangs on that
 * counter, so a mask stamped in an earlier frame reads as 0.
 */
#include "world/scene_render_bridge.h"

#include "world/decals/decals_system.h"

#include "world/drawing/scene_lights.h"
#include "world/scene.h"

namespace vk2::rend {

SceneRenderBridge::~SceneRenderBridge() { FreeLightBlocks(); }

const SceneRenderSlot* SceneRenderBridge::RenderSlot(int slot) {
    const SceneState& s = GetSceneState();
    if (slot < 0 || size_t(slot) >= s.items.size()) return nullptr;
    const SceneItem& item = s.items[size_t(slot)];
    m_slot.viewMask = item.frameStamp == s.frameCounter ? item.visibility : 0u;
    m_slot.maxViewDistanceSq = item.maxViewDistSq;
    // The single m_slot is refilled by each successful call, so a caller must copy the values
    // before asking for another slot.
    return &m_slot;
}

Vec3 SceneRenderBridge::ViewEye(int, int view) {
    const SceneState& s = GetSceneState();
    const Camera& camera = s.currentCamera ? *s.currentCamera : s.ownCamera;
    if (view < 0 || view > 3) return camera.position;
    // Scene::Update stores the looping images in entries 1 to 3; moving the eye back by the offset
    // equals moving the world forward by it.
    const float* o = s.workingViews.imageOffsets[view];
    return camera.position - Vec3(o[0], o[1], o[2]);
}

const SceneLightRecord* SceneRenderBridge::Light(int index) {
    const SceneLight* light = index >= 0 ? Scene::GetLight(uint32_t(index)) : nullptr;
    return light ? &light->record : nullptr;
}

LightBlock* SceneRenderBridge::TakeLightBlock() { return Scene::TakeLightConstants(); }

void SceneRenderBridge::ReturnLightBlock(LightBlock* block) { Scene::ReturnLightConstants(block); }

void SceneRenderBridge::AppendDraw(const SceneDrawRecord& record) { m_draws.push_back(record); }

Texture* SceneRenderBridge::HeatHazeTarget() { return Scene::GetHeatHazeTexture(); }

void SceneRenderBridge::PaintVertexMask(const DecalSource& source, const Vec3& point, uint32_t channel, float radius,
                                        const uint8_t* src, uint8_t* dst, float strength) {
    PaintSourceVertices(source, point, channel, radius, src, dst, strength);
}

void SceneRenderBridge::FreeLightBlocks() { Scene::FreeLightConstantsPool(); }

SceneRenderBridge& GetSceneRenderBridge() {
    static SceneRenderBridge* bridge = new SceneRenderBridge();
    return *bridge;
}

}  // namespace vk2::rend
