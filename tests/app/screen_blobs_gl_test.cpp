// A screen blob on OpenGL (Mesa's software renderer) with the bundled
// "postEffects\overlay" pattern: halfway through its life it covers the
// screen at half opacity.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/texture_fixture.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

constexpr unsigned kSize = 128;  // r_width and r_height start at 128

class ScreenBlobsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rend::test::StartEngineServices();
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() /
                ("vk2_blobgl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        fs::create_directories(m_dir / "scripts");
        fs::create_directories(m_dir / "textures");
        std::ofstream(m_dir / "scripts" / "ScreenBlobs.lua")
            << "ScreenBlobs = { white = { texture = 'textures/white.dds', time = 2 } }\n";
        std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
        std::vector<uint8_t> dds = rend::test::MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1, false, white);
        std::ofstream(m_dir / "textures" / "white.dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
        std::ofstream(m_dir / "datasources.txt") << m_dir.string() << "\n"
                                                 << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        plat::WindowDesc desc;
        desc.title = "screen blob test";
        desc.width = int(kSize);
        desc.height = int(kSize);
        desc.hidden = !plat::IsDisplayAvailable();
        m_window = plat::Window::Create(desc);
        ASSERT_TRUE(m_window) << plat::WindowError();
        cvars::r_fullscreen.SetInt(0);
        rend::SetDeviceCapsLogFolder(rend::test::TestFolder().c_str());
        rend::SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(rend::InitDeviceGlobals(m_window.get()));
        ASSERT_TRUE(rend::CreateDevice(kSize, kSize, false));
        ASSERT_GE(rend::InitMaterialManager(), 3);
        rend::StartRenderer();
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_EQ(rend::GetDevice()->CreateOffscreenPlainSurface(kSize, kSize, plat::FMT_X8R8G8B8,
                                                                 plat::POOL_SYSTEMMEM, &m_readback),
                  plat::GPU_OK);
    }
    void TearDown() override {
        m_view.Shutdown();
        g_scriptServer.Shutdown();
        if (rend::GetDevice()) rend::GetDevice()->Release(m_readback);
        rend::DestroyDevice();
        m_window.reset();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        EXPECT_EQ(rend::GetDevice()->GetRenderTargetData(rend::BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        EXPECT_EQ(rend::GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint32_t p = 0;
        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
        rend::GetDevice()->UnlockRect(m_readback, 0, 0);
        return p & 0x00FFFFFFu;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
    PlayerView m_view;
    test::LogCapture m_log;
};

TEST_F(ScreenBlobsGlTest, AHalfFadedBlobCoversTheScreenAtHalfOpacity) {
    m_view.Init();
    ASSERT_EQ(m_view.blobTextureCount, 1) << m_log.All();
    // Blob textures stream in: let the reads finish.
    for (int i = 0; i < 1000; ++i) {
        StartAsyncLoading(nullptr);
        if (!DispatchAsyncLoadCallbacks()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "Can't find material pattern")) << m_log.All();
    GameClock::realTime = 10.0f;
    GameClock::realDelta = 0.0f;
    m_view.AddScreenBlob("white", 1.0f);
    GameClock::realTime = 11.0f;  // halfway through its 2 s
    rend::CmdClear(1, 0xFF000000u);
    m_view.Render();
    rend::SwapRenderCommandLists();
    ASSERT_TRUE(rend::DeviceBeginScene());
    rend::ExecuteRenderCommands();
    rend::DeviceEndScene();
    rend::DevicePresent();
    for (uint32_t c : {0u, kSize / 2, kSize - 1}) {
        const uint32_t p = Pixel(c, c);
        EXPECT_NEAR(double(p & 0xFF), 128.0, 2.0) << c;
        EXPECT_NEAR(double((p >> 16) & 0xFF), 128.0, 2.0) << c;
    }
}

}  // namespace
}  // namespace vk2
