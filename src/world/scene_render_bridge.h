#pragma once
// The scene as render entities see it: the render slots are the scene
// items, the view eyes the current camera moved by the looping world's image
// offsets, the light blocks come from the scene's pool. Installed by
// Scene::InitRender, removed by Scene::Shutdown.
#include <vector>

#include "render/model/render_scene.h"

namespace vk2::rend {

class SceneRenderBridge final : public RenderScene {
public:
    ~SceneRenderBridge() override;
    const SceneRenderSlot* RenderSlot(int slot) override;
    Vec3 ViewEye(int camera, int view) override;
    // The active light of that index (null for an inactive one or one of
    // 32 or more); the blocks come from the scene's light-constant pool.
    const SceneLightRecord* Light(int index) override;
    LightBlock* TakeLightBlock() override;
    void ReturnLightBlock(LightBlock* block) override;
    void AppendDraw(const SceneDrawRecord& record) override;
    Texture* HeatHazeTarget() override;
    void PaintVertexMask(const DecalSource& source, const Vec3& point, uint32_t channel, float radius,
                         const uint8_t* src, uint8_t* dst, float strength) override;

    // The frame's collected draws, emptied by each scene update.
    const std::vector<SceneDrawRecord>& Draws() const { return m_draws; }
    void ClearDraws() { m_draws.clear(); }
    // Frees the light-constant pool (no block may be held any more).
    void FreeLightBlocks();

private:
    SceneRenderSlot m_slot;
    std::vector<SceneDrawRecord> m_draws;
};

SceneRenderBridge& GetSceneRenderBridge();

}  // namespace vk2::rend
