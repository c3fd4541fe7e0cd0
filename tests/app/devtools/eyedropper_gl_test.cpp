// The tweak panel's eyedropper on OpenGL (Mesa's software renderer): after
// a frame cleared to one colour, a press on a colour row's swatch, a move
// and the release leave that colour in the variable's colour bytes.
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include "app/devtools/var_adjuster.h"
#include "app/input/input_devices.h"
#include "app/test_support.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "support/gl_library.h"

namespace vk2 {
namespace {

// The window, the readback and the screen variables share this size, so a screen position is also
// a pixel position in the frame.
constexpr unsigned kSize = 128;

// Runs the panel against a real OpenGL frame, as the pick has to read a pixel back. The setup
// changes console variables that outlive the test, so TearDown puts them back.
class EyedropperGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rend::test::StartEngineServices();
        test::StartConsole();
        ::vk2::test::KeepGlLibraryLoaded();
        namespace fs = std::filesystem;
        m_dir = fs::temp_directory_path() / ("vk2_eyedropper_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // canonical resolves the ".." parts and throws if the data folder doesn't exist.
        std::ofstream(m_dir / "datasources.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_dir / "datasources.txt").c_str()));
        // An ASSERT that fails inside a helper leaves just the helper, so the macro is needed to
        // stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("eyedropper test", kSize));
        ASSERT_GE(rend::InitMaterialManager(), 3);
        rend::StartRenderer();
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        cvars::r_width.SetInt(int(kSize));
        cvars::r_height.SetInt(int(kSize));
        // The track from 58 to 98, the swatch right of it.
        cvars::adjuster_rightOffset.SetFloat(30.0f);
        // The track ends at 128 - 30 = 98 and starts 40 before that, at 58.
        cvars::adjuster_width.SetFloat(40.0f);
        cvars::adjuster_settings.SetString("");
        cvars::adjuster_enable.SetInt(1);
        m_colour = cvars::selector_baseColor.GetUInt();
    }
    void TearDown() override {
        cvars::adjuster_enable.SetInt(0);
        cvars::adjuster_settings.SetString("");
        cvars::adjuster_rightOffset.SetFloat(50.0f);
        // With an offset of 50 and this width the track is back at 874 to 974 on a screen 1024
        // wide.
        cvars::adjuster_width.SetFloat(100.0f);
        cvars::selector_baseColor.SetUInt(m_colour);
        m_gl.Close();
        FileServer::Shutdown();
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
    rend::test::GlWindowDevice m_gl;
    test::LogCapture m_log;
    uint32_t m_colour = 0;
};

TEST_F(EyedropperGlTest, ThePickedColourReachesTheVariable) {
    VarAdjuster panel;
    panel.AddVar("selector_baseColor ");
    ASSERT_EQ(panel.RowCount(), 1);
    // Black with an alpha of C8: the picked colour has to replace the lower three bytes and leave
    // the top one alone.
    cvars::selector_baseColor.SetUInt(0xC8000000u);
    rend::CmdClear(1, 0xFF336699u);
    ASSERT_NO_FATAL_FAILURE(rend::test::RunGlFrame(true));
    // Proves that the frame holds the cleared colour before the panel picks from it.
    ASSERT_EQ(m_gl.Pixel(64, 64), 0x336699u);

    // The low 16 bits hold x and the high 16 bits y. 118 is 20 right of the track's end, on the
    // swatch, and 15 lies within the first row.
    ASSERT_TRUE(panel.HandleMessage(BusMessage{kMsgMouseDown, 0, int32_t(118u | 15u << 16)}));
    ASSERT_TRUE(panel.EyedropperActive());
    // Moves come in a 1024 x 768 space, so 512, 384 is pixel 64, 64 of this window.
    ASSERT_TRUE(panel.HandleMessage(
        BusMessage{kMsgMouseMove, std::bit_cast<int32_t>(512.0f), std::bit_cast<int32_t>(384.0f)}));
    // The draw has its place between the move that sets the position and the release that stores
    // the colour.
    panel.Draw();
    ASSERT_TRUE(panel.HandleMessage(BusMessage{kMsgMouseUp, 0, 0}));
    EXPECT_EQ(cvars::selector_baseColor.GetUInt() & 0x00FFFFFFu, 0x336699u)
        << std::hex << cvars::selector_baseColor.GetUInt();
    EXPECT_EQ(cvars::selector_baseColor.GetUInt() >> 24, 0xC8u);
    // The panel's draw recorded commands after the frame had run, and no other frame follows; they
    // are released while the device still exists.
    rend::ReleasePendingRenderCommands();
}

}  // namespace
}  // namespace vk2
