// The scene's render resources on the recording device, and the scene as
// render entities see it.
#include "render/material/material_instance.h"
#include "render/model/render_scene.h"
#include "render/texture/texture.h"
#include "world/scene_render_bridge.h"
#include "world_fixture.h"

namespace vk2::rend::test {
namespace {

// Brings the scene's render side up for a 1024 by 768 screen, checks what it made, then takes it
// down again. The textures, rectangle and overlay are read from the one shared scene state; the
// reserved items are read through Scene and once more as slots through the render scene. The
// handle count is taken before InitRender and compared after Shutdown, so a texture handle kept by
// either call shows up as a difference.
TEST_F(WorldTest, RenderResources) {
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);
    const int handlesBefore = TextureHandleCount();
    ASSERT_TRUE(Scene::InitRender());
    SceneState& s = GetSceneState();
    // The heat haze target comes out at half the screen each way, 1024 / 2 = 512 and 768 / 2 =
    // 384, while both cube slices are 128 by 128.
    struct Case {
        Texture* texture;
        const char* name;
        uint32_t width, height;
    } cases[] = {{s.heatHaze, "dyntexture_HeatHaze", 512, 384},
                 {s.cubemapSlice, "dyntexture_CubemapSlice", 128, 128},
                 {s.cubemapSlice2, "dyntexture_CubemapSlice2", 128, 128}};
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, nullptr) << c.name;
        ASSERT_NE(c.texture->texMap, nullptr) << c.name;
        EXPECT_STREQ(c.texture->texMap->name.CStr(), c.name);
        uint32_t w = 0, h = 0;
        GetTextureSize(c.texture, &w, &h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
    EXPECT_EQ(Scene::GetHeatHazeTexture(), s.heatHaze);
    // Codes 4 and 1: a colour target and the cube target.
    EXPECT_EQ(s.heatHaze->texMap->kind, uint32_t(kTexMapRenderTarget));
    EXPECT_EQ(s.cubemapSlice->texMap->kind, uint32_t(kTexMapRenderTarget));
    EXPECT_EQ(s.cubemapSlice2->texMap->kind, uint32_t(kTexMapCubeRenderTarget));
    ASSERT_NE(s.rect2d, nullptr);
    EXPECT_EQ(s.rect2d->pinWord & 0xA000u, 0u);
    EXPECT_EQ(s.rect2d->pinWord & 0x5000u, 0x5000u);
    EXPECT_NE(s.overlay, nullptr);
    // The reserved items.
    const uint32_t masks[5] = {0, 0x01, 0x10, 0x11, 0};
    // Items 1 to 3 carry the bits 0x01, 0x10 and both together, and slot 3 below must report the
    // same 0x11. Items 0 and 4 have no bits, so their view distance is not checked.
    for (uint16_t i = 0; i < 5; ++i) {
        const SceneItem& item = *Scene::GetItem(i);
        EXPECT_EQ(item.notLive, 1) << i;
        EXPECT_EQ(item.visibility, masks[i]) << i;
        if (masks[i]) {
            EXPECT_EQ(item.maxViewDistSq, 1e16f) << i;
        }
    }
    // Render entities see the items as their render slots.
    ASSERT_EQ(GetRenderScene(), &GetSceneRenderBridge());
    const SceneRenderSlot* slot = GetRenderScene()->RenderSlot(3);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->viewMask, 0x11u);
    EXPECT_EQ(GetRenderScene()->RenderSlot(900), nullptr);
    LightBlock* block = GetRenderScene()->TakeLightBlock();
    // A returned block is the next one handed out. The second take is returned as well, so no
    // block is out when the scene shuts down.
    GetRenderScene()->ReturnLightBlock(block);
    EXPECT_EQ(GetRenderScene()->TakeLightBlock(), block);
    GetRenderScene()->ReturnLightBlock(block);

    Scene::Shutdown();
    EXPECT_EQ(s.heatHaze, nullptr);
    EXPECT_EQ(s.rect2d, nullptr);
    EXPECT_EQ(GetRenderScene(), nullptr);
    EXPECT_EQ(TextureHandleCount(), handlesBefore);
}

}  // namespace
}  // namespace vk2::rend::test
