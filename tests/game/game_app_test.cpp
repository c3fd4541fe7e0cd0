// GameApp's frame on the recording GPU backend: the render job, a lost
// device, the mouse delta, the physics switch, the map callbacks, the frame
// rendering's sections and the screenshot machine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "game/frame_render.h"
#include "game/game_app.h"
#include "game/loading.h"
#include "core/kernel/main_loop.h"
#include <chrono>
#include <thread>
#include "game/main_window.h"
#include "game/remote_console.h"
#include "game/shell_hooks.h"
#include "physics/physics_world.h"
#include "platform/gpu/recording_device.h"
#include "platform/net/datagram_socket.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/queue/render_queue.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "support/log_capture.h"

#include <unistd.h>

#include <algorithm>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// May run repeatedly in one process, once for each test that calls it: cvar registration and the
// message bus are skipped when already there, while CreateLogger is called every time.
void StartServices()
{
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    CreateLogger();
    if (!GetMessageBus())
        CreateMessageBus();
    // The comma expression runs InitPools while the function-local static is initialised, so it
    // happens on the first call only; the cast below just silences the unused variable.
    static bool pools = (Lexan::InitPools(), true);
    (void)pools;
}

// Gives each test a fresh 320 x 240 device on a GPU backend that logs its calls as text. A test
// drives m_game, waits for the render job and then searches the log with Find, or makes single
// calls fail through m_system.
class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartServices();
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        // The factory has to be in place before the device globals are initialised, since that is
        // how the recording backend gets in. Ownership goes to the caller; m_system is only a
        // borrowed pointer, valid while the renderer keeps the system.
        rend::SetGpuSystemFactory([this] {
            auto system = std::make_unique<plat::RecordingGpuSystem>();
            m_system = system.get();
            return system;
        });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(320, 240, false));
        cvars::r_width.SetInt(320);
        cvars::r_height.SetInt(240);
        // Drops the calls made by creating the device, so that index 0 is the first call of the
        // test itself.
        m_system->ClearCalls();
    }
    void TearDown() override
    {
        // A render job may still be using the device on a worker, so it has to end before the
        // device is destroyed. The factory goes too, because its lambda captures this fixture.
        WaitRenderJobs();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    // Index of the first recorded call at or after `from` holding the text.
    int Find(const std::string& text, int from = 0) const
    {
        // Searches can be chained by passing the last result as `from`. A miss passes on: -1
        // becomes the largest size_t, the loop does not run and the next result is -1 as well, so
        // a later "greater than" check between the two fails.
        const auto& calls = m_system->Calls();
        for (size_t i = size_t(from); i < calls.size(); ++i)
            if (calls[i].find(text) != std::string::npos)
                return int(i);
        return -1;
    }

    plat::RecordingGpuSystem* m_system = nullptr;
    MainWindow m_window;
    // Declared after m_window, so the window exists before the app takes its address and is
    // destroyed after it.
    GameApp m_game{&m_window, nullptr};
    test::LogCapture m_log;
};

TEST_F(GameFrameTest, AFrameIsRenderedInSectionsWithUpdateDrawsBehindThePostEffects)
{
    cvars::g_drawPostEffects.SetInt(1);
    rend::CmdClear(1, 0xFF123456u);  // drawn during the update
    m_game.Frame();
    ASSERT_TRUE(m_game.deviceReady);
    // The calls are recorded by the render job, possibly on another thread, so the log is read
    // only once that job is done.
    WaitRenderJobs();
    int primary = Find("Primary render pass");
    int secondary = Find("Secondary render pass", primary);
    int post = Find("Applying post effects", secondary);
    // The clear was issued before Frame() began, yet it has to be found after the post effects and
    // before the user interface: draws of the update are held back and replayed there.
    int updateDraw = Find("Clear(1, 0xFF123456", post);
    int ui = Find("Draw user interface", updateDraw);
    int present = Find("Present()", ui);
    EXPECT_GE(primary, 0) << m_system->CallText();
    EXPECT_GT(secondary, primary);
    EXPECT_GT(post, secondary);
    EXPECT_GT(updateDraw, post) << m_system->CallText();
    EXPECT_GT(ui, updateDraw);
    EXPECT_GT(present, ui);
}

TEST_F(GameFrameTest, ALostDeviceSubmitsNoRenderJobAndStopsTheScreenshot)
{
    // Any state of a running shot would do; the point is that the value is still 5 afterwards,
    // because no render job ran to step it.
    m_game.screenshot.state = 5;
    m_system->FailNext("TestCooperativeLevel", plat::GPUERR_DEVICELOST);
    m_game.Frame();
    EXPECT_FALSE(m_game.deviceReady);
    // A slot of -1 means the frame submitted no render job, so the wait below has nothing of this
    // frame to wait for.
    EXPECT_EQ(m_game.renderJobSlot, -1);
    WaitRenderJobs();
    EXPECT_EQ(Find("Present()"), -1);
    EXPECT_EQ(m_game.screenshot.state, 5);
    m_game.screenshot.state = 0;
}

// Another ring job is none of the frame's business: neither the next
// frame's wait nor WaitRenderJobs waits for it (or runs it, without
// workers), with or without a render job of its own before.
TEST_F(GameFrameTest, TheRenderWaitsWaitForTheRenderJobOnly)
{
    // Static, so that the lambda can count without captures and be passed as a plain function;
    // reset by hand because a static outlives a repeated run of the test.
    static std::atomic<int> runs{0};
    runs = 0;
    auto other = [](void*, void*) { runs.fetch_add(1); };
    // The first pass starts with a lost device, so the app has no render job of its own; the
    // second starts with a frame that submitted one and has already been waited for.
    for (bool lost : {true, false}) {
        if (lost)
            m_system->FailNext("TestCooperativeLevel", plat::GPUERR_DEVICELOST);
        m_game.Frame();
        ASSERT_EQ(m_game.deviceReady, !lost);
        WaitRenderJobs();
        int slot = SubmitWorkerJob(other, nullptr);
        ASSERT_GE(slot, 0);
        const int before = runs.load();
        WaitRenderJobs();
        // The second frame loses its device as well, so it adds no render job and the other job is
        // the only one that its waits could pick up.
        m_system->FailNext("TestCooperativeLevel", plat::GPUERR_DEVICELOST);
        m_game.Frame();
        WaitRenderJobs();
        // Without workers the job is still queued; with workers a worker ran it.
        if (WorkerThreadCount() == 0) {
            EXPECT_EQ(runs.load(), before) << lost;
            EXPECT_EQ(WorkerJobState(slot), kJobQueued);
        }
        // Waiting for the slot itself does finish the job, with or without workers, so nothing
        // stays queued for the next pass.
        WaitWorkerJob(slot);
        EXPECT_EQ(runs.load(), before + 1);
    }
}

TEST_F(GameFrameTest, TheFirstMouseDeltaIsZero)
{
    // With the filter off the delta is the plain difference between two frames' cursor positions.
    cvars::m_filter.SetInt(0);
    // The pointer starts away from the origin on purpose: a first delta measured from 0, 0 would
    // come out as 100, 50 instead of zero.
    m_window.cursorX = 100;
    m_window.cursorY = 50;
    m_game.Frame();
    EXPECT_EQ(m_game.mouseDelta[0], 0.0f);
    EXPECT_EQ(m_game.mouseDelta[1], 0.0f);
    m_window.cursorX = 130;
    m_window.cursorY = 40;
    m_game.Frame();
    // 130 - 100 = 30 across and 40 - 50 = -10 down.
    EXPECT_EQ(m_game.mouseDelta[0], 30.0f);
    EXPECT_EQ(m_game.mouseDelta[1], -10.0f);
    // Filtered: the mean of this frame's and the last frame's raw values.
    cvars::m_filter.SetInt(1);
    m_window.cursorX = 140;
    m_game.Frame();
    // The raw move is 140 - 130 = 10 and last frame's was 30, so the filtered value is 20. The
    // filter averages raw values, not its own earlier output.
    EXPECT_EQ(m_game.mouseDelta[0], (10.0f + 30.0f) / 2);
    // Cvars are shared by the whole process, so the filter is switched off again for the tests
    // that follow.
    cvars::m_filter.SetInt(0);
}

TEST_F(GameFrameTest, TheWindowsFirstReportOfThePointerIsNotSmoothedIntoTheNextFrame)
{
    cvars::m_filter.SetInt(1);
    // This frame runs before the window has reported any pointer position, so the jump to 400, 300
    // comes with the next one.
    m_window.cursorKnown = false;
    m_game.Frame();
    m_window.cursorKnown = true;
    m_window.cursorX = 400;
    m_window.cursorY = 300;
    m_game.Frame();
    EXPECT_NE(m_game.mouseDelta[0], 0.0f);  // the pointer appeared: hover picking sees it
    m_window.cursorX = 410;
    m_game.Frame();
    // The raw move of 10 is averaged with 0, not with the jump of the frame before, which gives 5.
    // Were the jump kept as the last raw value, the view would go on swinging for one more frame.
    EXPECT_EQ(m_game.mouseDelta[0], 10.0f / 2);
    EXPECT_EQ(m_game.mouseDelta[1], 0.0f);
    cvars::m_filter.SetInt(0);
}

// The screenshot machine's share of one frame: the main thread's texture
// work, then the render worker's step.
void ScreenshotFrame(GameApp& game)
{
    // The order matters: the texture has to be created before the step that captures into it, and
    // a texture retired by an earlier step is released here, not in the step.
    PrepareScreenshotTextures(game);
    ScreenshotStep(game);
}

TEST_F(GameFrameTest, TiledScreenshotsWriteEveryTileAndPlainOnesOneFile)
{
    // The process id keeps test processes running side by side out of each other's folder;
    // leftovers under the same id are cleared first, since the test compares the full listing.
    const fs::path folder = fs::temp_directory_path() / ("vk2_game_shots_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string name = (folder / "shot").string();
    struct Case {
        int tiles;
        std::vector<std::string> files;
        int width, height;
    };
    // `tiles` counts along one side, so 2 gives 2 x 2 = 4 numbered files. Each tile loses a margin
    // of 128 pixels in both directions, 320 x 240 becoming 192 x 112, while a single shot keeps
    // the full size and gets no number.
    const Case cases[] = {{1, {"shot.tga"}, 320, 240},
                          {2, {"shot-01.tga", "shot-02.tga", "shot-03.tga", "shot-04.tga"}, 320 - 128, 240 - 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        int textures = rend::TextureHandleCount();
        m_game.screenshot.name = name.c_str();
        m_game.screenshot.tiles = c.tiles;
        m_game.screenshot.state = 2;
        // The limit of 20 frames turns a machine that gets stuck into a failed check instead of an
        // endless loop.
        for (int frame = 0; frame < 20 && m_game.screenshot.state != 0; ++frame)
            ScreenshotFrame(m_game);
        EXPECT_EQ(m_game.screenshot.state, 0);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(folder))
            written.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before the
        // comparison.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
        for (const std::string& file : written) {
            int w = 0, h = 0, n = 0;
            EXPECT_TRUE(stbi_info((folder / file).string().c_str(), &w, &h, &n)) << file;
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height)) << file;
        }
        // The screenshot texture is gone again, released by the main
        // thread's part of the next frame.
        EXPECT_NE(m_game.screenshot.retiredTexture, nullptr);
        PrepareScreenshotTextures(m_game);
        EXPECT_EQ(rend::TextureHandleCount(), textures);
        EXPECT_EQ(m_game.screenshot.texture, nullptr);
        // The tile rectangle is back at the whole view, -1 to 1, so later frames are drawn
        // uncropped.
        EXPECT_EQ(m_game.screenshot.tile[0], -1.0f);
        EXPECT_EQ(m_game.screenshot.tile[3], 1.0f);
        // Both cases share the folder, so the files go before the next listing is taken.
        for (const std::string& file : written)
            fs::remove(folder / file);
    }
    // Through whole frames: the step runs in the render job.
    int textures = rend::TextureHandleCount();
    m_game.screenshot.name = name.c_str();
    m_game.screenshot.tiles = 1;
    m_game.screenshot.state = 2;
    // A fixed number of frames, because the state is now advanced by the render job; it is read
    // only after the wait below.
    for (int frame = 0; frame < 10; ++frame)
        m_game.Frame();
    WaitRenderJobs();
    EXPECT_EQ(m_game.screenshot.state, 0);
    EXPECT_TRUE(fs::exists(folder / "shot.tga"));
    EXPECT_EQ(rend::TextureHandleCount(), textures);
    fs::remove_all(folder);
}

// While a shot runs, the render queue draws with the projection cropped to
// the tile rectangle; afterwards the projection is the view's again.
TEST_F(GameFrameTest, AScreenshotTileRendersItsPartOfTheView)
{
    // Static for the same reason as the job counter above: the pass callback has no captures. It
    // may run on a render worker, so both values are read only after WaitRenderJobs.
    static Matrix44 seen;
    static int calls = 0;
    calls = 0;
    rend::SetPassCallback(3, [](int, int, int, bool begin, int, void*) {
        if (begin) {
            seen = rend::ProjStack().Top();
            ++calls;
        }
        return true;
    }, nullptr);
    Matrix44 projection;
    projection.m[0][0] = 0.5f;
    projection.m[3][2] = 2.0f;
    // The view's projection is put on the stack by hand, with a scale and an offset that make a
    // missing crop visible: a quarter tile doubles x, so element [0][0] has to arrive as 0.5 * 2 =
    // 1.
    rend::ProjStack().Top() = projection;
    m_game.screenshot.state = 11;  // a state whose step does nothing
    const float tile[4] = {-1.0f, -1.0f, 0.0f, 0.0f};
    std::copy(tile, tile + 4, m_game.screenshot.tile);
    m_game.Frame();
    WaitRenderJobs();
    rend::SetPassCallback(3, nullptr, nullptr);
    m_game.screenshot.state = 0;
    std::fill(m_game.screenshot.tile, m_game.screenshot.tile + 4, 1.0f);
    m_game.screenshot.tile[0] = m_game.screenshot.tile[1] = -1.0f;
    // Without this check, a pass that never ran would leave the comparison below to an old or
    // default matrix.
    ASSERT_GE(calls, 1);
    Matrix44 expected = Matrix44::Multiply(projection, ScreenshotCropMatrix(tile));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(seen.m[r][c], expected.m[r][c]) << r << "," << c;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(rend::ProjStack().Top().m[r][c], projection.m[r][c]);
    // The projection stack is shared with the other tests, so its top is reset.
    rend::ProjStack().Top() = Matrix44{};
}

// A screenshot named "LAN" goes to the remote console's client that asked
// for it: the captured pixels, three bytes each, announced and sent in
// chunks on the frame's next requests; a capture whose pixels cannot be
// read starts no transfer.
TEST_F(GameFrameTest, ALanScreenshotGoesToTheRemoteClientThatAsked)
{
    // At three bytes a pixel this size makes 160 * 128 * 3 = 61440 bytes: seven full chunks of
    // 8192 and a last one of 4096, so a short final chunk is covered too.
    cvars::r_width.SetInt(160);
    cvars::r_height.SetInt(128);
    // Port 0 lets the system choose a free port, which is then read back through DebugServerPort.
    FindCVar("net_debugServerPort")->SetInt(0);
    ASSERT_TRUE(net::InitDebugServer(true));
    plat::DatagramSocket client;
    ASSERT_TRUE(client.Open(plat::kLoopbackIp, 0));
    const plat::DatagramAddress server{plat::kLoopbackIp, uint16_t(net::DebugServerPort())};
    auto send = [&](const std::string& text) {
        // A request is four 0xFF bytes followed by the text, without a terminating zero. The
        // explicit length 4 belongs to the prefix alone.
        std::string packet = std::string("\xFF\xFF\xFF\xFF", 4) + text;
        ASSERT_TRUE(client.SendTo(server, packet.data(), int(packet.size())));
    };
    auto receive = [&]() {
        char buffer[9000];
        // Polls up to 200 times, 2 ms apart, and returns an empty string when nothing came, so a
        // lost reply fails a comparison and does not hang the test. The buffer holds more than one
        // 8192-byte chunk.
        for (int i = 0; i < 200; ++i) {
            int n = client.Receive(nullptr, buffer, sizeof buffer);
            if (n > 0)
                return std::string(buffer, size_t(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::string();
    };
    auto serve = [] {
        // Datagrams need not be there as soon as they are sent, so requests are handled over
        // several rounds with short sleeps.
        for (int i = 0; i < 20; ++i) {
            net::HandleDbgRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    // Takes a LAN shot of 160 x 128 whose texture holds a pattern: blue
    // 0x5A, green y, red x.
    auto shoot = [&]() {
        m_game.screenshot.name = "LAN";
        m_game.screenshot.tiles = 1;
        m_game.screenshot.state = 2;
        // One frame is enough for the texture to exist. The pattern has to be copied into it now,
        // before the later steps read its pixels.
        ScreenshotFrame(m_game);
        ASSERT_NE(m_game.screenshot.texture, nullptr);
        plat::GpuDevice* device = rend::GetDevice();
        auto* texture = static_cast<rend::Texture*>(m_game.screenshot.texture);
        plat::GpuHandle target = rend::GetTexMapSurface(texture->texMap, 0), pattern = plat::kNoGpuHandle;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(160, 128, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &pattern),
                  plat::GPU_OK);
        plat::GpuLockedRect lr;
        ASSERT_EQ(device->LockRect(pattern, 0, 0, nullptr, 0, &lr), plat::GPU_OK);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 160; ++x) {
                // The pixel is one 32-bit value that lies in memory as blue, green, red, filler on
                // a little-endian machine: x 101, y 77 gives 0xFF654D5A, stored as 5A 4D 65 FF.
                // Dropping the last byte yields the order checked at the end.
                uint32_t p = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5Au;
                // Rows are stepped by the locked pitch, which may be larger than the 160 * 4 bytes
                // of pixels.
                std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &p, 4);
            }
        device->UnlockRect(pattern, 0, 0);
        EXPECT_EQ(device->StretchRect(pattern, nullptr, target, nullptr, 0), plat::GPU_OK);
        device->Release(pattern);
        device->Release(target);
        for (int frame = 0; frame < 20 && m_game.screenshot.state != 0; ++frame)
            ScreenshotFrame(m_game);
        EXPECT_EQ(m_game.screenshot.state, 0);
        EXPECT_EQ(m_game.screenshot.texture, nullptr);
    };

    // The request asks the application for a shot under the reserved name.
    SetGameApp(&m_game);
    send("screenshot");
    serve();
    // The app is registered only while the request is served; from here on the test drives m_game
    // directly.
    SetGameApp(nullptr);
    EXPECT_EQ(m_game.screenshot.state, 2);
    EXPECT_STREQ(m_game.screenshot.name.CStr(), "LAN");
    EXPECT_TRUE(m_game.screenshot.hideOverlays);
    shoot();
    ASSERT_TRUE(net::IsScreenshotTransferRunning()) << ::testing::PrintToString(m_log.Errors());
    serve();
    // Width, height and bytes in a row: 160 * 3 = 480.
    EXPECT_EQ(receive(), "@getscreenshot@160:128:480:");
    // One request for each of the 8 chunks: the first starts the transfer,
    // the frame serves the others as they come.
    send("screenshot_proceed");
    for (int i = 1; i < 8; ++i)
        send("screenshot_proceed ");
    serve();
    std::string image = receive();
    EXPECT_EQ(image.size(), 8192u);
    for (int i = 1; i < 8; ++i)
        image += receive();
    ASSERT_EQ(image.size(), size_t(160 * 128 * 3));
    EXPECT_FALSE(net::IsScreenshotTransferRunning());
    for (int y : {0, 77, 127})
        for (int x : {0, 101, 159}) {
            // Rows are packed without padding. For x 101, y 77 the offset is (77 * 160 + 101) * 3
            // = 37263, inside the fifth chunk, so chunks that arrive out of order or go missing
            // show up here.
            size_t at = (size_t(y) * 160 + size_t(x)) * 3;
            EXPECT_EQ(uint8_t(image[at]), 0x5A);
            EXPECT_EQ(uint8_t(image[at + 1]), uint8_t(y));
            EXPECT_EQ(uint8_t(image[at + 2]), uint8_t(x));
        }

    m_game.screenshot.name = "LAN";
    m_game.screenshot.state = 2;
    for (int frame = 0; frame < 20 && m_game.screenshot.state != 0; ++frame) {
        // The failure is armed only when the machine is about to run state 15, so that it hits the
        // lock which reads the captured pixels.
        if (m_game.screenshot.state == 15)
            m_system->FailNext("LockRect", plat::GPUERR_INVALIDCALL);
        ScreenshotFrame(m_game);
    }
    EXPECT_TRUE(m_log.Contains("cannot lock texture surface"));
    EXPECT_FALSE(net::IsScreenshotTransferRunning());
    net::ShutdownDebugServer();
}

// Keeps the id and first argument of each message in the order of arrival.
class BusIds : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { seen.push_back({m.id, m.a}); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

TEST_F(GameFrameTest, LoadingFramesComeAtMostEveryThirtiethOfASecond)
{
    SetLoadingWaitSleep(1);
    StartLoadingIcon();
    EXPECT_TRUE(IsLoadingScreenUp());
    int drawn = LoadingFramesDrawn();
    // Comes right after the count was taken, well within a thirtieth of a second, so it must not
    // draw.
    LoadingCallback(kLoadingProgress);
    EXPECT_EQ(LoadingFramesDrawn(), drawn);
    // 40 ms is longer than the 33.3 ms between loading frames, so the next callback draws exactly
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    LoadingCallback(kLoadingProgress);
    EXPECT_EQ(LoadingFramesDrawn(), drawn + 1);
    // While the loading screen is up no render job is waited for.
    FinishLoading();
    EXPECT_FALSE(IsLoadingScreenUp());
    EXPECT_EQ(GetLoadingCallback(), &EmptyLoadingCallback);
    // Takes the device back for the test's own thread, before TearDown destroys it from here.
    rend::ClaimDeviceForThisThread();
}

TEST_F(GameFrameTest, TheUiLoadingScreenTellsTheScriptsItsBeginAndEnd)
{
    BusIds ids;
    int slot = GetMessageBus()->AddListener(&ids);
    GetMessageBus()->Subscribe(slot, kMsgLoadingScreen);
    cvars::cl_showLoadingScreen.SetInt(1);
    BeginLoadingScreen();
    FinishLoading();
    cvars::cl_showLoadingScreen.SetInt(0);
    // The listener lives on this function's stack, so it has to leave the bus before the function
    // returns.
    GetMessageBus()->RemoveListener(slot);
    rend::ClaimDeviceForThisThread();
    // The message's first argument tells the two apart: 1 at the beginning, 0 at the end, one
    // message for each.
    EXPECT_EQ(ids.seen, (std::vector<std::pair<int32_t, int32_t>>{{kMsgLoadingScreen, 1}, {kMsgLoadingScreen, 0}}));
}

TEST_F(GameFrameTest, AQuitEndsTheAsynchronousWait)
{
    StartLoadingIcon();
    // The flag is set before the wait begins, so the wait has to notice it by itself. It belongs
    // to the process and is cleared straight after.
    KernelQuitListener().quitRequested = true;
    WaitAsyncLoading();
    KernelQuitListener().quitRequested = false;
    EXPECT_FALSE(IsLoadingScreenUp());
    rend::ClaimDeviceForThisThread();
}

TEST(ScreenshotTiles, TheRectanglesCoverTheirQuarterAndTheMargin)
{
    float r[4];
    ScreenshotTileRect(0, 2, 128, 1152, 896, r);
    // Without the margin the picture is 1152 - 128 = 1024 by 896 - 128 = 768. Half the margin, 64
    // pixels, over those sizes gives v = 0.0625 and e = 0.0833, so tile 0 spans -1.0625 to 0.0625
    // in x.
    float v = (2.0f * 64 / 2) / 1024.0f, e = (2.0f * 64 / 2) / 768.0f;
    EXPECT_FLOAT_EQ(r[0], -1.0f - v);
    EXPECT_FLOAT_EQ(r[2], 0.0f + v);
    EXPECT_FLOAT_EQ(r[1], -1.0f - e);
    EXPECT_FLOAT_EQ(r[3], 0.0f + e);
    // Index 3 is the last of the four tiles, covering 0 to 1 on both axes and widened by the same
    // amounts.
    ScreenshotTileRect(3, 2, 128, 1152, 896, r);
    EXPECT_FLOAT_EQ(r[0], 0.0f - v);
    EXPECT_FLOAT_EQ(r[3], 1.0f + e);
    // The crop maps the tile's corners onto the screen's.
    const float quarter[4] = {-1.0f, -1.0f, 0.0f, 0.0f};
    Matrix44 crop = ScreenshotCropMatrix(quarter);
    // For this quarter the crop works out as 2 * x + 1 on both axes: -1 stays -1 and 0 becomes 1.
    // Depth has to pass through unchanged, or the tiles would be clipped differently from the full
    // view.
    Vec3 low = crop.TransformPoint(Vec3(-1.0f, -1.0f, 0.5f)), high = crop.TransformPoint(Vec3(0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(low.x, -1.0f);
    EXPECT_FLOAT_EQ(low.y, -1.0f);
    EXPECT_FLOAT_EQ(high.x, 1.0f);
    EXPECT_FLOAT_EQ(high.y, 1.0f);
    EXPECT_FLOAT_EQ(high.z, 0.5f);
}

TEST(GamePhysics, ThePhysicsSwitchFreezesTheSimulation)
{
    StartServices();
    ASSERT_TRUE(PhysicsWorld::Init());
    ASSERT_TRUE(PhysicsWorld::CreateWorld());
    // The next step id moves on when the world is stepped, so it shows whether StepPhysics did
    // anything without needing a body in the world.
    int32_t before = PhysicsWorld::NextStepId();
    cvars::cl_physicsUpdate.SetInt(0);
    StepPhysics(0.1f);
    EXPECT_EQ(PhysicsWorld::NextStepId(), before);
    // The same call with the switch on proves that the id does move, and leaves the cvar on for
    // later tests.
    cvars::cl_physicsUpdate.SetInt(1);
    StepPhysics(0.1f);
    EXPECT_NE(PhysicsWorld::NextStepId(), before);
    PhysicsWorld::Shutdown();
}

TEST(GameMaps, TheMapSettingsCallTheUiTable)
{
    StartServices();
    test::LogCapture log;
    ASSERT_TRUE(g_scriptServer.Init());
    // The first function records whether it was called as a method of UI, then the value and the
    // second argument; the second always raises an error, to test a failing callback.
    ASSERT_TRUE(g_scriptServer.ExecString(
        "UI = {}\n"
        "function UI:MinimapSetOrientation(v, p) calls = (calls or '') .. tostring(self == UI) .. v .. p .. ';' end\n"
        "function UI:MaximapSetMode(v, p) error('no map') end\n",
        "maps"));
    InstallCVarHook(CVarHook::MinimapOrientation, OnMinimapOrientationChanged);
    InstallCVarHook(CVarHook::MaximapMode, OnMaximapModeChanged);
    cvars::cl_minimapOrientation_1.SetInt(2);
    cvars::cl_minimapOrientation.SetInt(0);
    ScriptDict globals;
    g_scriptServer.GetGlobals(globals);
    const char* calls = nullptr;
    ASSERT_TRUE(globals.GetString("calls", calls));
    // Setting the _1 variable to 2 gives "21" and setting the plain one to 0 gives "00": the new
    // value comes first, then the number of the variable. One hook serves both.
    EXPECT_STREQ(calls, "true21;true00;");
    // A failing call is reported and the new value stays.
    EXPECT_TRUE(cvars::cl_maximapMode.SetInt(3));
    EXPECT_EQ(cvars::cl_maximapMode.GetInt(), 3);
    EXPECT_TRUE(log.Contains("Script error: "));
    // The hooks call into the script server and outlast this test, so they are removed before the
    // server shuts down.
    InstallCVarHook(CVarHook::MinimapOrientation, nullptr);
    InstallCVarHook(CVarHook::MaximapMode, nullptr);
    g_scriptServer.Shutdown();
}

TEST(SaveNames, MessagesCarryAnIndexIntoTheNameTable)
{
    // The empty name has the fixed index 0, so real names start above it.
    EXPECT_EQ(RegisterSaveName(""), 0);
    int slot = RegisterSaveName("slot one");
    EXPECT_GT(slot, 0);
    // Registering a name again returns its existing index and adds no second entry.
    EXPECT_EQ(RegisterSaveName("slot one"), slot);
    EXPECT_STREQ(SaveNameAt(slot), "slot one");
    EXPECT_STREQ(SaveNameAt(0), "");
    // An index beyond the table gives an empty string, so a message with a bad index reads as
    // having no name.
    EXPECT_STREQ(SaveNameAt(99999), "");
}

}  // namespace
}  // namespace vk2
