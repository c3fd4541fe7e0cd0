// The post-effects script on OpenGL (Mesa's software renderer) with the
// bundled data: a script's clear into a render target, and the bundled
// script bringing the scene colour target to the screen.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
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
        plat::WindowDesc desc;
        desc.title = "post effects test";
        desc.width = int(kSize);
        desc.height = int(kSize);
        desc.hidden = !plat::IsDisplayAvailable();
        m_window = plat::Window::Create(desc);
        ASSERT_TRUE(m_window) << plat::WindowError();
        cvars::r_fullscreen.SetInt(0);
        cvars::r_exposureResolveMode.SetInt(1);
        cvars::g_showHistogram.SetInt(0);
        SetDeviceCapsLogFolder(TestFolder().c_str());
        SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(InitDeviceGlobals(m_window.get()));
        ASSERT_TRUE(CreateDevice(kSize, kSize, false));
        ASSERT_GE(InitMaterialManager(), 3);
        StartRenderer();
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_EQ(GetDevice()->CreateOffscreenPlainSurface(kSize, kSize, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM,
                                                           &m_readback),
                  plat::GPU_OK);
    }
    void TearDown() override {
        PostEffects::Release();
        g_scriptServer.Shutdown();
        if (GetDevice()) GetDevice()->Release(m_readback);
        DestroyDevice();
        m_window.reset();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void Frame() {
        SwapRenderCommandLists();
        ASSERT_TRUE(DeviceTestCooperativeLevel());
        ASSERT_TRUE(DeviceBeginScene());
        ExecuteRenderCommands();
        DeviceEndScene();
        DevicePresent();
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        EXPECT_EQ(GetDevice()->GetRenderTargetData(BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        EXPECT_EQ(GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint32_t p = 0;
        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
        GetDevice()->UnlockRect(m_readback, 0, 0);
        return p & 0x00FFFFFFu;
    }

    // A script of the test's own in place of the bundled one.
    virtual const char* OwnScript() const { return nullptr; }

    std::filesystem::path m_dir;
    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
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

TEST_F(PostEffectsGlTest, TheBundledScriptBringsTheSceneToTheScreen) {
    PostEffects::RegisterNatives();
    ASSERT_TRUE(PostEffects::IsInitialised()) << m_log.All();
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "Can't find material pattern")) << m_log.All();
    Texture* scene = SceneTexture(kSceneBackBuffer);
    ASSERT_NE(scene, nullptr);
    int32_t references = 0;
    for (int frame = 0; frame < 3; ++frame) {
        CmdRenderToTexStart(scene);
        CmdClear(1, 0xFF3070A0u);
        AppendRenderCommand(kOpRenderToTexEnd);
        CmdClear(1, 0xFF000000u);
        PostEffects::Apply();  // the first frame after the start runs nothing
        Frame();
        const uint32_t expected = frame == 0 ? 0x000000u : 0x3070A0u;
        EXPECT_EQ(Pixel(0, 0), expected) << frame;
        EXPECT_EQ(Pixel(kSize / 2, kSize / 2), expected) << frame;
        EXPECT_EQ(Pixel(kSize - 1, kSize - 1), expected) << frame;
        // The script gives back what it takes each frame (the copy
        // material keeps the texture it was last given).
        if (frame == 1) references = scene->refCount.load();
    }
    EXPECT_EQ(scene->refCount.load(), references);
}

}  // namespace
}  // namespace vk2::rend::test
