// Render to texture on the recording backend.
#include "render/commands/tracked_states.h"
#include "render/texture/render_to_texture.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

using RenderToTexTest = TextureFixture;

// Redirects rendering into textures made by Target and checks what each start and end does to the
// viewport, the bound surface, the depth surfaces and the cached depth state. A redirection is one
// global state: a start that succeeds must be closed by RenderToTexEnd before the next one can
// succeed. Depth surfaces outlive the redirection, so they are read back by class index after the
// end.
Texture* Target(uint32_t w, uint32_t h) { return CreateDynamicTexture("rt", w, h, kDynTexA8R8G8B8Target, false); }

TEST_F(RenderToTexTest, OneRedirectionAtATime) {
    Texture* a = Target(64, 64);
    Texture* b = Target(64, 64);
    plat::GpuHandle back = BackBufferSurface();
    ASSERT_TRUE(RenderToTexStart(a, false, false));
    EXPECT_FALSE(RenderToTexStart(b, false, false));
    EXPECT_EQ(CountLines("RenderToTexStart:: Cannot setup multiple RT"), 1);
    EXPECT_EQ(CurrentViewport().width, 64u);
    RenderToTexEnd();
    EXPECT_FALSE(RenderToTexActive());
    EXPECT_EQ(CurrentViewport().width, 320u);
    plat::GpuHandle now = plat::kNoGpuHandle;
    GetDevice()->GetRenderTarget(0, &now);
    EXPECT_EQ(now, back);
    // The handle got from GetRenderTarget is given back here, while back is only compared.
    GetDevice()->Release(now);
    RenderToTexEnd();  // without a start: nothing
    EXPECT_FALSE(RenderToTexActive());
}

TEST_F(RenderToTexTest, DepthClassesAndTheirLimits) {
    Texture* tiny = Target(16, 16);
    EXPECT_FALSE(RenderToTexStart(tiny, true, false));
    EXPECT_EQ(CountLines("RenderToTexStart:: Rt is too large for 16 x 16"), 1);
    EXPECT_EQ(RenderToTexDepthSurface(0), plat::kNoGpuHandle);
    ASSERT_TRUE(RenderToTexStart(tiny, false, false));  // without depth it works
    RenderToTexEnd();
    // A class's surface is shared; a larger target of the class grows it.
    Texture* wide = Target(600, 300);
    Texture* narrow = Target(512, 256);
    ASSERT_TRUE(RenderToTexStart(wide, true, false));
    RenderToTexEnd();
    // All three targets of this part fall into class 4: 600 x 300, 512 x 256 and 512 x 512.
    plat::GpuHandle depth = RenderToTexDepthSurface(4);
    ASSERT_NE(depth, plat::kNoGpuHandle);
    ASSERT_TRUE(RenderToTexStart(narrow, true, false));
    RenderToTexEnd();
    EXPECT_EQ(RenderToTexDepthSurface(4), depth);
    Texture* taller = Target(512, 512);
    ASSERT_TRUE(RenderToTexStart(taller, true, false));
    RenderToTexEnd();
    plat::GpuResourceDesc d;
    ASSERT_EQ(GetDevice()->GetDesc(RenderToTexDepthSurface(4), &d), plat::GPU_OK);
    // Each side grows on its own: the width stays 600 from the first target, the height rises from
    // 300 to 512 with the third.
    EXPECT_EQ(d.width, 600u);
    EXPECT_EQ(d.height, 512u);
    EXPECT_EQ(d.format, uint32_t(plat::FMT_D16));
    ReleaseRenderToTexResources();
    EXPECT_EQ(RenderToTexDepthSurface(4), plat::kNoGpuHandle);
}

TEST_F(RenderToTexTest, WithoutDepthTheDepthTestIsOffDuringTheRedirection) {
    Texture* t = Target(64, 64);
    ResetDeviceStateCache();
    // The cache must hold 1 before the start, so that the 0 read later can only come from the
    // redirection.
    PushRenderState(kSlotZbState, 1);  // the scene's depth test
    EXPECT_EQ(CachedRenderState(plat::RS_ZENABLE), 1u);
    ASSERT_TRUE(RenderToTexStart(t, false, false));
    EXPECT_EQ(CachedRenderState(plat::RS_ZENABLE), 0u);
    EXPECT_NE(m_system->CallText().find("SetDepthStencilSurface(none)"), std::string::npos);
    RenderToTexEnd();
    EXPECT_EQ(CachedRenderState(plat::RS_ZENABLE), 1u);
    PopRenderState(kSlotZbState);
}

}  // namespace
}  // namespace vk2::rend::test
