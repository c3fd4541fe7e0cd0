#pragma once
// Scenes for the drawing tests: zone leaves whose material instances come
// from one pattern of the test's own (light parameters, projector
// parameters, a main, a shadow and a cube technique), visibility flags set
// by hand, and scene items with render entities and light lists.
#include <cstring>
#include <memory>

#include "render/material/material_manager.h"
#include "render/model/render_entity.h"
#include "render/queue/render_queue.h"
#include "world/drawing/frame_scratch.h"
#include "world/drawing/projectors.h"
#include "world/drawing/scene_lights.h"
#include "world/drawing/static_draw.h"
#include "world/drawing/sun_shadow.h"
#include "world_fixture.h"

namespace vk2::rend::test {

constexpr const char* kLeafPatternText = R"(
vertex XNT
params 6
param LightsPos { perInstance }
param LightsColors { perInstance }
param LightsSize { perInstance }
param ProjLights { perInstance }
param ProjColors { perInstance }
param ProjLightsSamplers { perInstance }
technique main { pass opacity conditions { NotDraw 0 Cubepass 0 } ps default vs default }
technique shadow { pass shadow conditions { ShadowCast 1 } ps default vs default }
technique cube { pass cubemap_processing conditions { Cubepass 1 } ps default vs default }
)";

inline MaterialPattern*& LeafPattern() {
    static MaterialPattern* pattern = nullptr;
    return pattern;
}

class DrawingTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LeafPattern() = new MaterialPattern();
        LeafPattern()->Init();
        Lexan lexer;
        ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(kLeafPatternText)), "leaf.mmp", kLeafPatternText, 0));
        ASSERT_TRUE(LeafPattern()->Load("leaf", lexer)) << m_log.All();
        ModelMaterialHooks hooks = EngineMaterialHooks();
        hooks.createFromPattern = [](const char*, Lexan& lexer) {
            Material* m = CreateMaterialFromPattern(LeafPattern());
            m->ParseDefaults(lexer);
            m->refCount.fetch_add(1);
            return m;
        };
        SetModelMaterialHooks(hooks);
        Scene::ResetLights();
        Scene::ResetProjectors();
        EmptyRenderQueue();
        for (CVar* v : {&cvars::g_drawStatic, &cvars::scene_drawOnlyZone, &cvars::g_drawProjectors,
                        &cvars::g_drawShadows, &cvars::scene_showStats, &cvars::g_lightDir, &cvars::g_lightDirVert,
                        &cvars::g_shadowDistance, &cvars::r_shadowTexResolution})
            v->SetString(v->DefaultText());
    }
    void TearDown() override {
        for (auto& e : m_entities) e->Release();
        m_entities.clear();
        Scene::ResetProjectors();
        EmptyRenderQueue();
        Scene::Unload();
        for (uint32_t i = 0; i < kMaxSceneLights; ++i) Scene::RemoveLight(uint8_t(i));
        Scene::ResetLights();
        WorldTest::TearDown();
        Scene::FreeLightConstantsPool();
        Scene::FreeFrameScratch();
        LeafPattern()->Destroy();
        delete LeafPattern();
        LeafPattern() = nullptr;
    }

    // Zones written to "levels/d/d" and loaded.
    void LoadZones(const std::vector<TestZone>& zones, const std::vector<TestPortal>& portals = {}) {
        WriteZoneFile("levels/d/d", Chunks(zones, portals));
        ASSERT_TRUE(Scene::Load("levels/d/d")) << m_log.All();
        ASSERT_EQ(GetSceneState().zoneCount, zones.size()) << m_log.All();
    }
    // One open zone (no hull) of the box, split into leaves of the boxes,
    // each leaf with the parts given.
    static TestZone OpenZone(uint32_t index, const BoundingBox& box, const std::vector<BoundingBox>& leaves,
                             std::vector<uint32_t> parts = {0}) {
        TestZone z = TestZone::Room(index, box, leaves);
        z.hull.clear();
        for (TestLeaf& l : z.leaves) l.parts = parts;
        return z;
    }

    // Flags the node, its parents and the zone root for this frame.
    static void See(QuadTreeNode& node, uint32_t bits) {
        const uint32_t frame = GetSceneState().frameCounter;
        for (QuadTreeNode* n = &node; n; n = n->parent) {
            n->viewMask = n->frameStamp == frame ? n->viewMask | bits : bits;
            n->frameStamp = frame;
        }
    }
    // Starts a new scene frame with nothing seen.
    static void NextFrame() { ++GetSceneState().frameCounter; }

    // A live item with a render entity and a light list, in the box.
    uint16_t Item(const BoundingBox& box, bool caster = true) {
        const uint16_t index = Scene::AllocItem(0, false);
        SceneItem* item = Scene::GetItem(index);
        m_entities.push_back(std::make_unique<RenderEntity>());
        m_lists.push_back(std::make_unique<LightIndexList>());
        item->renderEntity = m_entities.back().get();
        item->lights = m_lists.back().get();
        item->shadowCaster = caster ? 1 : 0;
        Scene::SetItemBounds(box, index, (box.min + box.max) * 0.5f);
        return index;
    }

    static LightDesc Light(const Vec3& p, float inner, float outer, uint32_t colour = 0xFFFFFFFFu,
                           float intensity = 1.0f) {
        LightDesc d;
        d.position = p;
        d.innerRadius = inner;
        d.outerRadius = outer;
        d.diffuseColor = d.specularColor = colour;
        d.intensity = intensity;
        return d;
    }
    static std::vector<int> Slots(const QuadTreeNode& leaf) {
        return std::vector<int>(leaf.lightSlots, leaf.lightSlots + leaf.lightCount);
    }
    static std::vector<int> Indices(const LightIndexList& l) {
        return std::vector<int>(l.indices, l.indices + l.count);
    }

    std::vector<std::unique_ptr<RenderEntity>> m_entities;
    std::vector<std::unique_ptr<LightIndexList>> m_lists;
};

}  // namespace vk2::rend::test
