// The post-effects script on OpenGL (Mesa's software renderer) with the
// bundled data: a script's clear into a render target, and the bundled
// script bringing the scene colour target to the screen.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "platform/window/window.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/post_effects/post_effects.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "script/script_server.h"

namespace vk2::rend::test {
namespace {

constexpr unsigned kSize = 128;

class PostEffectsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() /
                ("vk2_pegl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        fs::create_directories(m_dir / "scripts");
        if (const char* own = OwnScript()) std::ofstream(m_dir / "scripts" / "PostEffects.lua") << own;
        // The test's own folder first: a script there stands in for the bundled one.
        std::ofstream(m_dir / "datasources.txt")
            << m_dir.string() << "\n"
            << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        cvars::r_exposureResolveMode.SetInt(1);
        cvars::g_showHistogram.SetInt(0);
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("post effects test", kSize));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
    }
    void TearDown() override {
        PostEffects::Release();
        g_scriptServer.Shutdown();
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void Frame() {
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(false));
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }

    // A script of the test's own in place of the bundled one.
    virtual const char* OwnScript() const { return nullptr; }

    std::filesystem::path m_dir;
    test::GlWindowDevice m_gl;
    LogCapture m_log;
};

class PostEffectsClearGlTest : public PostEffectsGlTest {
protected:
    const char* OwnScript() const override {
        return "PostEffects = {\n"
               "  Initialize = function(self) self.rt = CreateRtTexture(16, 16, true) end,\n"
               "  Apply = function(self) StartRenderToTexture(self.rt) ClearRtColor(0.5) FinishRenderToTexture() end,\n"
               "}\n";
    }
};

TEST_F(PostEffectsClearGlTest, AScriptClearIntoARenderTargetReadsBack) {
    cvars::r_exposureResolveMode.SetInt(0);  // the flag then asks for A8R8G8B8
    PostEffects::RegisterNatives();
    ASSERT_TRUE(PostEffects::IsInitialised()) << m_log.All();
    PostEffects::Apply();
    Frame();
    PostEffects::Apply();
    Frame();
    ASSERT_TRUE(g_scriptServer.ExecString("rt = PostEffects.rt", "test"));
    Texture* rt = PostEffects::TextureOfId(g_scriptServer.Globals().GetIntDefault("rt", 0));
    ASSERT_NE(rt, nullptr) << m_log.All();
    uint32_t pixels[16 * 16] = {};
    ASSERT_TRUE(ReadTexturePixels(pixels, 16, rt, 16));
    EXPECT_EQ(pixels[0], 0x80808080u);
    EXPECT_EQ(pixels[16 * 16 - 1], 0x80808080u);
    cvars::r_exposureResolveMode.SetInt(1);
}

// The bundled script has no post effect: Apply leaves the frame to the
// engine's presentation, which shows the scene as it is.
TEST_F(PostEffectsGlTest, TheBundledScriptLeavesTheSceneToThePresentation) {
    PostEffects::RegisterNatives();
    ASSERT_TRUE(PostEffects::IsInitialised()) << m_log.All();
    Texture* scene = SceneTexture(kSceneBackBuffer);
    ASSERT_NE(scene, nullptr);
    int32_t references = 0;
    for (int frame = 0; frame < 3; ++frame) {
        CmdRenderToTexStart(scene);
        CmdClear(1, 0xFF3070A0u);
        AppendRenderCommand(kOpRenderToTexEnd);
        CmdClear(1, 0xFF000000u);
        EXPECT_FALSE(PostEffects::Apply()) << frame;
        DrawScenePresentation(Vec2(float(kSize), float(kSize)));
        Frame();
        EXPECT_EQ(Pixel(0, 0), 0x3070A0u) << frame;
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0x3070A0u) << frame;
        EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0x3070A0u) << frame;
        // The presentation gives back the reference it takes.
        if (frame == 1) references = scene->refCount.load();
    }
    EXPECT_EQ(scene->refCount.load(), references);
    EXPECT_TRUE(m_log.Errors().empty()) << m_log.All();
}

}  // namespace
}  // namespace vk2::rend::test
