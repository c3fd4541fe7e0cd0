// The game's console commands in the running application on the bundled
// data (SDL off-screen, software GL, 640 x 480, a scratch user folder): the
// start registers the whole list without filling the command table,
// `g_screenshot shot` writes the board into the user folder's "Screenshots",
// as do the other captures asked for in the same frame (each its own file),
// the bound F12 key takes a stamped one of the same picture, and
// `displayCredits` starts the credits' slides in the slideshow's control
// mode with the console shut, and `playVideo` plays a clip to its end
// message.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/console/console.h"
#include "app/input/impulse_manager.h"
#include "core/console/console_commands.h"
#include "game/game_app.h"
#include "game/game_commands.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/video/video_decoder.h"
#include "render/video_clips.h"
#include "support/chess_colours.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vk2::game_test {
namespace {

struct Driver {
    int phase = 0;
    int frame = 0;
    int syncs = 0;          // message 125 while the video starts
    int videoEnded = 0;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// The game's commands all registered, in list order.
bool ListInOrder()
{
    int last = -1;
    for (int i = 0; i < kGameCommandCount; ++i) {
        int at = -1;
        for (int k = 0; k < CommandCount(); ++k)
            if (std::strcmp(GetCommandByIndex(k)->name, GameCommandName(i)) == 0) {
                if (at >= 0)
                    return false;  // twice
                at = k;
            }
        if (at <= last)
            return false;
        last = at;
    }
    return true;
}

void Steps(Driver& d)
{
    ++d.frame;
    GameApp* game = GetGameApp();
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission:HumanMayAct()") != "true") {
            if (d.frame > 3000)
                Finish("FAIL the board never came");
            return;
        }
        Reportf("LIST %d", ListInOrder() ? 1 : 0);
        // The board settles before the picture.
        d.phase = 1;
        d.frame = 0;
        return;
    case 1:
        if (d.frame < 20)
            return;
        AppendCommandText("g_screenshot shot\ng_screenshot shot2\ng_debugshot debug\ng_gameshot game 320 200\n");
        d.phase = 2;
        d.frame = 0;
        return;
    case 2:
        // The render job of the frame before advances the capture: it ends
        // first, as for the capture commands.
        WaitRenderJobs();
        if (d.frame < 5 || game->screenshot.state != 0 || !game->screenshot.queued.empty())
            return;
        Key(123);  // F12
        d.phase = 3;
        d.frame = 0;
        return;
    case 3:
        WaitRenderJobs();
        if (d.frame < 5 || game->screenshot.state != 0)
            return;
        if (Console* console = GetConsole())
            console->Show(true);
        AppendCommandText("displayCredits\n");
        d.phase = 4;
        d.frame = 0;
        return;
    case 4:
        if (d.frame < 3)
            return;
        Reportf("CREDITS running %d mode %u console %d", game->slideshow.IsRunning() ? 1 : 0, GetControlMode(),
                GetConsole() && GetConsole()->IsOpen() ? 1 : 0);
        game->slideshow.Stop();
        d.syncs = 0;
        ExecuteCommandLine("playVideo clip.ogv");
        Reportf("VIDEO syncs %d playing %d", d.syncs > 0 ? 1 : 0, rend::GetVideoDecoder()->Playing() ? 1 : 0);
        d.phase = 5;
        d.frame = 0;
        return;
    case 5:
        if (d.videoEnded == 0) {
            if (d.frame > 2000)
                Finish("FAIL the video never ended");
            return;
        }
        Finish("DONE");
        return;
    default: return;
    }
}

class GameCommandsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
        vk2::test::ClipShape shape;
        shape.frames = 12;
        vk2::test::WriteBytes((root / "data" / "clip.ogv").string(), vk2::test::MakeTheoraClip(shape));
        WriteFile(root / "data" / "gamedata" / "CreditsSlides.lua",
                  "LogoSlideshow = { { pic = 'textures/misc/Toolsclip.dds', time_to_show = 30 } }\n");
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &rgba[size_t(y * width + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    uint8_t Alpha(int x, int y) const { return rgba[size_t(y * width + x) * 4 + 3]; }
};

Image Load(const fs::path& path)
{
    Image image;
    int n = 0;
    if (uint8_t* data = stbi_load(path.string().c_str(), &image.width, &image.height, &n, 4)) {
        image.rgba.assign(data, data + size_t(image.width * image.height) * 4);
        stbi_image_free(data);
    }
    return image;
}

TEST_F(GameCommandsRun, ScreenshotsByCommandAndByKeyTheCreditsAndAVideo)
{
    const std::string path = outPath;
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [path]() {
                            g_out = std::fopen(path.c_str(), "w");
                            g_driver = new Driver();
                            const int slot = ListenToBus([](const BusMessage& m) {
                                if (m.id == 125 && g_driver)
                                    ++g_driver->syncs;
                                if (m.id == rend::kMsgVideoEnded && g_driver)
                                    ++g_driver->videoEnded;
                            });
                            GetMessageBus()->Subscribe(slot, 125);
                            GetMessageBus()->Subscribe(slot, rend::kMsgVideoEnded);
                            ListenToTicks([] {
                                if (g_driver)
                                    Steps(*g_driver);
                            });
                        },
                        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 4u) << ReadFile(outPath) << OutputTail(r);
    EXPECT_EQ(lines[0], "LIST 1");
    EXPECT_EQ(lines[1], "CREDITS running 1 mode 32 console 0");
    EXPECT_EQ(lines[2], "VIDEO syncs 1 playing 1");
    EXPECT_EQ(lines[3], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("command table full"), std::string::npos) << log;
    EXPECT_EQ(log.find("do not all fit"), std::string::npos) << log;

    const fs::path shots = UserFolder() / "Screenshots";
    const Image shot = Load(shots / "shot.tga");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    // Opaque, and the board's squares and pieces are in the picture.
    const auto table = vk2::test::ReadChessColourTable();
    ASSERT_EQ(table.size(), 4u);
    std::map<std::string, int> classes;
    int translucent = 0;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4) {
            if (shot.Alpha(x, y) != 255)
                ++translucent;
            const uint32_t p = shot.At(x, y);
            const std::string c = vk2::test::ChessColourClass(p, table);
            if (vk2::test::ChessColourDistance(p, table.at(c)) < 40.0f)
                ++classes[c];
        }
    EXPECT_EQ(translucent, 0);
    for (const char* name : {"light_square", "dark_square", "white_piece", "black_piece"})
        EXPECT_GT(classes[name], 10) << name;
    // The captures asked for in the same frame each wrote their file.
    for (const auto& [name, width, height] :
         {std::tuple{"shot2.tga", 640, 480}, {"debug.tga", 640, 480}, {"game.tga", 320, 200}}) {
        const Image other = Load(shots / name);
        EXPECT_EQ(other.width, width) << name;
        EXPECT_EQ(other.height, height) << name;
    }

    // The key's picture carries the time stamp and shows the same board.
    std::string keyed;
    for (const auto& entry : fs::directory_iterator(shots))
        if (entry.path().filename().string().rfind("screenshot-", 0) == 0)
            keyed = entry.path().filename().string();
    ASSERT_FALSE(keyed.empty());
    EXPECT_EQ(keyed.size(), std::string("screenshot-05.04-19.21.07.tga").size()) << keyed;
    const Image byKey = Load(shots / keyed);
    ASSERT_EQ(byKey.width, 640);
    ASSERT_EQ(byKey.height, 480);
    int differing = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4)
            if (vk2::test::ChessColourDistance(byKey.At(x, y), shot.At(x, y), 0.95f) > 24.0f)
                ++differing;
    EXPECT_LT(differing, 640 * 480 / 16 / 20);
}

}  // namespace
}  // namespace vk2::game_test
