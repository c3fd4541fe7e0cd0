// The small axis gizmo on OpenGL (Mesa's software renderer): its three
// lines meet 2 % in from the left and bottom edges of the screen.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "game/stats_overlay.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/render_commands.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "support/gl_library.h"

namespace vk2 {
namespace {

// Window, readback and the r_width and r_height settings all take this one side, so a screen
// fraction turns straight into a pixel: 2 % is 5.12, 98 % is 250.88.
constexpr unsigned kSize = 256;

TEST(SmallAxisGl, TheAxesMeetNearTheBottomLeftCorner)
{
    rend::test::StartEngineServices();
    ::vk2::test::KeepGlLibraryLoaded();
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's list.
    const fs::path list = fs::temp_directory_path() / ("vk2_small_axis_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(list) << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
    ASSERT_TRUE(FileServer::Init(list.c_str()));
    rend::test::GlWindowDevice gl;
    ASSERT_NO_FATAL_FAILURE(gl.Open("small axis test", kSize));
    ASSERT_GE(rend::InitMaterialManager(), 3);
    rend::StartRenderer();
    ASSERT_NO_FATAL_FAILURE(gl.CreateReadback(kSize));
    cvars::r_width.SetInt(int(kSize));
    cvars::r_height.SetInt(int(kSize));
    rend::Camera camera;
    camera.position = Vec3{0, 0, -5};
    camera.target = Vec3{0, 0, 0};
    rend::PublishActiveCamera(&camera);

    rend::CmdClear(1, 0xFF000000u);
    DrawSmallAxis();
    ASSERT_NO_FATAL_FAILURE(rend::test::RunGlFrame(true));
    // -24 of 50 units across and -18 of 37.5 down: 2 % from the edges.
    const float x = 0.02f * float(kSize), y = 0.98f * float(kSize);
    // One lit pixel in the 3 x 3 block is enough, columns 4 to 6 and rows 249 to 251, so rounding
    // of the lines by a pixel does not matter.
    bool lit = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            lit = lit || gl.Pixel(unsigned(x + float(dx)), unsigned(y + float(dy))) != 0u;
    EXPECT_TRUE(lit);
    // The camera looks at the world origin, so axes drawn there would light the centre.
    EXPECT_EQ(gl.Pixel(kSize / 2, kSize / 2), 0u);

    // The camera is a local of this test; the published pointer must be cleared before it goes out
    // of scope.
    rend::PublishActiveCamera(nullptr);
    gl.Close();
    FileServer::Shutdown();
    fs::remove(list);
}

}  // namespace
}  // namespace vk2
