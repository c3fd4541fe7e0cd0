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
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/texture_fixture.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

constexpr unsigned kSize = 128;  // r_width and r_height start at 128

// Draws through a real OpenGL window and reads the pixels back. The script and the texture are
// written to a temporary folder, while the overlay pattern comes from the repository's data
// folder.
class ScreenBlobsGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rend::test::StartEngineServices();
        namespace fs = std::filesystem;
        // The test name and the process id keep test runs in parallel out of each other's files.
        m_dir = fs::temp_directory_path() /
                ("vk2_blobgl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(::getpid()));
        fs::create_directories(m_dir / "scripts");
        fs::create_directories(m_dir / "textures");
        // These streams are temporaries, so each file is flushed and closed at the end of its
        // statement, before the file server starts.
        std::ofstream(m_dir / "scripts" / "ScreenBlobs.lua")
            << "ScreenBlobs = { white = { texture = 'textures/white.dds', time = 2 } }\n";
        // 4 x 4 texels of 4 bytes, all 0xFF: opaque white, so the blob's fade alone decides the
        // brightness on screen.
        std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
        std::vector<uint8_t> dds = rend::test::MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1, false, white);
        std::ofstream(m_dir / "textures" / "white.dds", std::ios::binary)
            .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size()));
        // One root folder per line: first the temporary one, then the bundled data.
        std::ofstream(m_dir / "datasources.txt") << m_dir.string() << "\n"
                                                 << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        // A fatal failure inside a helper only leaves that helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("screen blob test", kSize));
        ASSERT_GE(rend::InitMaterialManager(), 3);
        rend::StartRenderer();
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
    }
    void TearDown() override {
        // The view is shut down first, while the script server and the GL device it uses still
        // exist.
        m_view.Shutdown();
        g_scriptServer.Shutdown();
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        // The error code overload does not throw, so a leftover file cannot fail the test.
        std::filesystem::remove_all(m_dir, ec);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }

    std::filesystem::path m_dir;
    rend::test::GlWindowDevice m_gl;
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
    // The blob starts at 10 and the script gives it 2 s, so at 11 the fade stands at 0.5.
    m_view.AddScreenBlob("white", 1.0f);
    GameClock::realTime = 11.0f;  // halfway through its 2 s
    rend::CmdClear(1, 0xFF000000u);
    m_view.Render();
    // Render only records. The swap hands the recorded list over for execution, so it has to come
    // before ExecuteRenderCommands.
    rend::SwapRenderCommandLists();
    ASSERT_TRUE(rend::DeviceBeginScene());
    rend::ExecuteRenderCommands();
    rend::DeviceEndScene();
    rend::DevicePresent();
    // Two opposite corners and the centre show that the whole screen is covered. White at half
    // opacity over the black clear gives 127.5 of 255; the tolerance of 2 leaves room for
    // rounding.
    for (uint32_t c : {0u, kSize / 2, kSize - 1}) {
        const uint32_t p = Pixel(c, c);
        EXPECT_NEAR(double(p & 0xFF), 128.0, 2.0) << c;
        EXPECT_NEAR(double((p >> 16) & 0xFF), 128.0, 2.0) << c;
    }
}

}  // namespace
}  // namespace vk2
