// Captures in the running game on the bundled data (SDL off-screen,
// software GL, 640 x 480, a scratch user folder): `g_cubeScreenshot cube`
// writes "Screenshots/cube.dds", a cube map of g_cubemapResolution that the DDS reader
// takes, and gives g_drawCubemap and scene_cubemapFarPlane back their
// earlier values; started with "-m" and a bundled piece model,
// `g_allaroundshot a` writes the eight views "Screenshots/a_d_+x.tga" ...
// "Screenshots/a_b_-z.tga",
// each showing the model, and the settings it changed come back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/kernel/startup_services.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "app/cameras/cameras.h"
#include "game/game_app.h"
#include "render/camera/camera.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/texture/dds.h"
#include "whole_game_helpers.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vk2::game_test {
namespace {

using Step = RunStep;
// OnTick takes no arguments, so it reaches the current run through this pointer. Both start
// functions set it before they register OnTick.
StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

// Sets up the steps of the cube run. A step's function returns true once its work or its wait is
// over. The lines the steps report are what the test reads back from outPath, by index, so adding,
// dropping or reordering a Reportf call means changing the test as well.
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
             // The render job reads these settings and the screenshot's
             // state: the driver changes and reads them once it is done.
             WaitRenderJobs();
             // The test expects these two values back as "SETTINGS 0 77.0", so a shot that left
             // its own values in place would show up there.
             cvars::g_drawCubemap.SetInt(0);
             cvars::scene_cubemapFarPlane.SetFloat(77.0f);
             // The face size decides the file size the test expects: 6 faces of 64 x 64 pixels at
             // 4 bytes are 98304 bytes after the header.
             cvars::g_cubemapResolution.SetInt(64);
             ExecuteCommandLine("g_cubeScreenshot cube");
             // Read directly after the command, before a later tick can move the state on; the
             // test expects 5 here.
             Reportf("STATE %d", GetGameApp()->screenshot.state);
             return true;
         }},
        {"the shot taken", 200,
         [] {
             WaitRenderJobs();
             // State 0 means that no shot is under way any more, so the steps after this one may
             // look at the settings and the file.
             return GetGameApp()->screenshot.state == 0;
         }},
        Frames(3),
        {"the settings", 1,
         [] {
             Reportf("SETTINGS %d %.1f", cvars::g_drawCubemap.GetInt(), cvars::scene_cubemapFarPlane.GetFloat());
             Reportf("FILE %s", (std::string(GetSystemFolders().userFolder.CStr()) + "/Screenshots/cube.dds").c_str());
             return true;
         }},
    };
    // Registered last, because OnTick uses g_driver and its steps.
    ListenToTicks(OnTick);
}

// The settings the views may change, as one line, so that a snapshot from before and one from
// after compare as plain text. A setting added here is covered by the test without further
// changes. Exposure is held to two decimals, so 1.5 reads "1.50".
std::string Settings()
{
    char line[160];
    std::snprintf(line, sizeof line, "%d %.2f %d %d %d %d %d", cvars::g_exposureAuto.GetInt(),
                  cvars::g_exposure.GetFloat(), cvars::g_drawPostEffects.GetInt(), cvars::g_drawShadows.GetInt(),
                  cvars::r_msaa.GetInt(), cvars::r_debugShading.GetInt(), cvars::cam_mode.GetInt());
    return line;
}

void StartPreviewRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    g_driver->steps = {
        {"the preview", 3000,
         [] {
             // Static, so the count carries on from one call of this step to the next.
             static int ticks = 0;
             ai::EntityContainer* container = ai::GetEntityContainer();
             // The order matters: each pointer is tested before it is used, since this step may
             // run before the game and its entities exist.
             const bool ready = GetGameApp() && container && container->GetEntityByName("modelPreview") &&
                                rend::GetActiveCamera();
             // Tells which of the conditions a slow start still waits for, with -1 where there is
             // no game app yet. The line goes into the same report whose line count the test
             // checks.
             if (++ticks % 500 == 0)
                 Reportf("WAIT %d %d %d %d", GetGameApp() ? GetGameApp()->levelStartState : -1,
                         GetGameApp() ? int(GetGameApp()->noLevel) : -1,
                         container && container->GetEntityByName("modelPreview") ? 1 : 0,
                         rend::GetActiveCamera() ? 1 : 0);
             return ready;
         }},
        {"the aim", 1,
         [] {
             // The start aims the camera at the middle height of the model.
             Vec3 mn, mx;
             // The last number reported is the middle of the model's height, (min + max) / 2:
             // bounds from 0 to 2 would give 1.000. The test compares it with the target's y.
             ai::GetEntityContainer()->GetEntityByName("modelPreview")->GetWorldBounds(mn, mx);
             const Vec3 t = GetGameApp()->cameras->freeCamera->target;
             Reportf("AIM %.3f %.3f %.3f %.3f", t.x, t.y, t.z, (mn.y + mx.y) * 0.5f);
             return true;
         }},
        Frames(20),
        {"the views", 1,
         [] {
             // Settings of the user's that differ from what the views set.
             WaitRenderJobs();
             cvars::g_exposureAuto.SetInt(1);
             cvars::g_exposure.SetFloat(1.5f);
             // Has to come before the command, so that it records the user's values and not those
             // the views set.
             Reportf("BEFORE %s", Settings().c_str());
             ExecuteCommandLine("g_allaroundshot a");
             Reportf("STATE %d", GetGameApp()->screenshot.state);
             return true;
         }},
        {"the views taken", 400,
         [] {
             WaitRenderJobs();
             return GetGameApp()->screenshot.state == 0;
         }},
        Frames(3),
        {"the settings", 1,
         [] {
             Reportf("AFTER %s", Settings().c_str());
             // Only the common stem of the eight files; the test adds each view's suffix and
             // ".tga".
             Reportf("FILE %s", (std::string(GetSystemFolders().userFolder.CStr()) + "/Screenshots/a").c_str());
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
        // The preview test checks each image against this size and derives its pixel limits from
        // it, so the numbers must change together.
        UseBundledSettings(640, 480);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(CaptureRun, CubeScreenshotWritesACubeMapAndRestoresTheCubemapSettings)
{
    // A local copy, so that the lambda holds the string by value and not the fixture's this
    // pointer.
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption, [path] { StartRun(path); }, 240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    // STATE, SETTINGS, FILE and DONE. This has to be an ASSERT, since the lines are indexed below.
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
    // An exact size, so a missing face or additional mip levels would fail here even with a
    // correct header.
    EXPECT_EQ(file.size(), rend::kDdsHeaderSize + 6u * 64u * 64u * 4u);
    // No error at all: the board's static parts, whose material has no
    // cube-face technique, are left out of the faces without a log line.
    std::string errors;
    // Gathers the error lines into one string, so that a failure prints them all.
    for (const std::string& line : Lines(ReadFile(UserFolder() / "game.log")))
        if (line.find("[ERROR]") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Asks for four channels whatever the file holds, so callers can step through pixels 4 bytes at a
// time. A file that cannot be opened gives a 0 x 0 image without pixels.
Image Load(const std::string& path)
{
    Image image;
    int n = 0;
    if (uint8_t* data = stbi_load(path.c_str(), &image.width, &image.height, &n, 4)) {
        image.rgba.assign(data, data + size_t(image.width * image.height) * 4);
        stbi_image_free(data);
    }
    return image;
}

TEST_F(CaptureRun, ModelPreviewViewsShowTheModelFromEightSides)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -m models/chess/pawn",
                        [path] { StartPreviewRun(path); }, 240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> lines = Lines(out);
    // AIM, BEFORE, STATE, AFTER, FILE and DONE, in that order.
    ASSERT_EQ(lines.size(), 6u) << out << OutputTail(r);
    float tx = 0, ty = 0, tz = 0, middle = -1;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "AIM %f %f %f %f", &tx, &ty, &tz, &middle), 4) << out;
    EXPECT_EQ(tx, 0.0f);
    EXPECT_EQ(tz, 0.0f);
    EXPECT_GT(middle, 0.0f);
    // Both numbers were printed with three decimals, so the tolerance is one step of the last
    // digit.
    EXPECT_NEAR(ty, middle, 1e-3f) << out;
    EXPECT_EQ(lines[2], "STATE 16");
    // The settings the views change are as the user had them.
    EXPECT_EQ(lines[3].substr(6), lines[1].substr(7)) << out;
    EXPECT_EQ(lines[5], "DONE");
    ASSERT_EQ(lines[4].rfind("FILE ", 0), 0u) << out;
    const std::string base = lines[4].substr(5);
    for (const char* suffix : {"_d_+x", "_d_+z", "_d_-x", "_d_-z", "_b_+x", "_b_-x", "_b_+z", "_b_-z"}) {
        const Image image = Load(base + suffix + ".tga");
        // Stops the test for a missing image before the corner pixel is read from an empty buffer.
        ASSERT_EQ(image.width, 640) << suffix;
        ASSERT_EQ(image.height, 480) << suffix;
        // The model stands out of the background (the corner's colour).
        const uint8_t* corner = image.rgba.data();
        int model = 0;
        // A pixel counts as model when its largest red, green or blue difference from the corner
        // exceeds 24; alpha is ignored. Against a corner of 50, 50, 50, the pixel 60, 80, 50
        // differs by 30 and counts, while 70, 70, 70 differs by 20 and does not.
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(image.rgba[i + c]) - int(corner[c])));
            model += d > 24;
        }
        // Between 1% and 90% of the 307200 pixels, so more than 3072 and fewer than 276480. An
        // empty view fails the lower limit, and one filled almost wholly by other colours than the
        // corner's fails the upper.
        EXPECT_GT(model, 640 * 480 / 100) << suffix;
        EXPECT_LT(model, 640 * 480 * 9 / 10) << suffix;
    }
    std::string errors;
    for (const std::string& line : Lines(ReadFile(UserFolder() / "game.log")))
        if (line.find("[ERROR]") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace vk2::game_test
