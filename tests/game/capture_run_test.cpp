// Captures in the running game on the bundled data (SDL off-screen,
// software GL, 640 x 480, a scratch user folder): `g_cubeScreenshot cube`
// writes "cube.dds", a cube map of g_cubemapResolution that the DDS reader
// takes, and gives g_drawCubemap and scene_cubemapFarPlane back their
// earlier values.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "game/game_app.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/texture/dds.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using Step = RunStep;
StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

Step Frames(int n)
{
    auto left = std::make_shared<int>(n);
    return {"frames", n + 1, [left] { return --*left <= 0; }};
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Frames(10),
        {"the cube shot", 1,
         [] {
             cvars::g_drawCubemap.SetInt(0);
             cvars::scene_cubemapFarPlane.SetFloat(77.0f);
             cvars::g_cubemapResolution.SetInt(64);
             ExecuteCommandLine("g_cubeScreenshot cube");
             Reportf("STATE %d", GetGameApp()->screenshot.state);
             return true;
         }},
        {"the shot taken", 200, [] { return GetGameApp()->screenshot.state == 0; }},
        Frames(3),
        {"the settings", 1,
         [] {
             Reportf("SETTINGS %d %.1f", cvars::g_drawCubemap.GetInt(), cvars::scene_cubemapFarPlane.GetFloat());
             Reportf("FILE %s", std::filesystem::absolute("cube.dds").string().c_str());
             return true;
         }},
    };
    ListenToTicks(OnTick);
}

class CaptureRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(CaptureRun, CubeScreenshotWritesACubeMapAndRestoresTheCubemapSettings)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"", [path] { StartRun(path); }, 240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out << OutputTail(r);
    EXPECT_EQ(lines[0], "STATE 5");
    EXPECT_EQ(lines[1], "SETTINGS 0 77.0");
    EXPECT_EQ(lines[3], "DONE");
    ASSERT_EQ(lines[2].rfind("FILE ", 0), 0u) << out;
    std::ifstream in(lines[2].substr(5), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), rend::kDdsHeaderSize) << lines[2];
    rend::DdsInfo info;
    ASSERT_EQ(rend::ParseDdsHeader(file.data(), file.size(), &info), rend::DdsStatus::kOk);
    EXPECT_TRUE(info.cube);
    EXPECT_EQ(info.width, 64u);
    EXPECT_EQ(info.height, 64u);
    EXPECT_EQ(info.bitsPerPixel, 32u);
    EXPECT_EQ(file.size(), rend::kDdsHeaderSize + 6u * 64u * 64u * 4u);
    // No error of the shot's own. (The board's static parts have no
    // cube-face technique: the cube passes drop them with an error each.)
    std::string errors;
    for (const std::string& line : Lines(ReadFile(UserFolder() / "game.log")))
        if (line.find("[ERROR]") != std::string::npos && line.find("cube-face offset") == std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace vk2::game_test
