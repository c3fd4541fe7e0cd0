#include "world/scene_render_bridge.h"

#include "world/scene.h"

namespace vk2::rend {

SceneRenderBridge::~SceneRenderBridge() { FreeLightBlocks(); }

const SceneRenderSlot* SceneRenderBridge::RenderSlot(int slot) {
    const SceneState& s = GetSceneState();
    if (slot < 0 || size_t(slot) >= s.items.size()) return nullptr;
    const SceneItem& item = s.items[size_t(slot)];
    m_slot.viewMask = item.frameStamp == s.frameCounter ? item.visibility : 0u;
    m_slot.maxViewDistanceSq = item.maxViewDistSq;
    return &m_slot;
}

Vec3 SceneRenderBridge::ViewEye(int, int view) {
    const SceneState& s = GetSceneState();
    const Camera& camera = s.currentCamera ? *s.currentCamera : s.ownCamera;
    if (view < 0 || view > 3) return camera.position;
    const float* o = s.workingViews.imageOffsets[view];
    return camera.position - Vec3(o[0], o[1], o[2]);
}

const SceneLightRecord* SceneRenderBridge::Light(int) { return nullptr; }

LightBlock* SceneRenderBridge::TakeLightBlock() {
    if (!m_free) {
        auto* block = new LightBlock();
        block->next = nullptr;
        m_blocks.push_back(block);
        return block;
    }
    LightBlock* block = m_free;
    m_free = block->next;
    block->next = nullptr;
    return block;
}

void SceneRenderBridge::ReturnLightBlock(LightBlock* block) {
    if (!block) return;
    block->next = m_free;
    m_free = block;
}

void SceneRenderBridge::AppendDraw(const SceneDrawRecord& record) { m_draws.push_back(record); }

Texture* SceneRenderBridge::HeatHazeTarget() { return Scene::GetHeatHazeTexture(); }

void SceneRenderBridge::FreeLightBlocks() {
    for (LightBlock* b : m_blocks) delete b;
    m_blocks.clear();
    m_free = nullptr;
}

SceneRenderBridge& GetSceneRenderBridge() {
    static SceneRenderBridge* bridge = new SceneRenderBridge();
    return *bridge;
}

}  // namespace vk2::rend
