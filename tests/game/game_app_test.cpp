// GameApp's frame on the recording GPU backend: the render job, a lost
// device, the mouse delta, the physics switch, the map callbacks, the frame
// rendering's sections and the screenshot machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "game/frame_render.h"
#include "game/game_app.h"
#include "game/loading.h"
#include "core/kernel/main_loop.h"
#include <chrono>
#include <thread>
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "physics/physics_world.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/texture_ref.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

void StartServices()
{
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    CreateLogger();
    if (!GetMessageBus())
        CreateMessageBus();
    static bool pools = (Lexan::InitPools(), true);
    (void)pools;
}

class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartServices();
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        rend::SetGpuSystemFactory([this] {
            auto system = std::make_unique<plat::RecordingGpuSystem>();
            m_system = system.get();
            return system;
        });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(320, 240, false));
        cvars::r_width.SetInt(320);
        cvars::r_height.SetInt(240);
        m_system->ClearCalls();
    }
    void TearDown() override
    {
        WaitRenderJobs();
        ShellHooks() = ShellHookTable();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    // Index of the first recorded call at or after `from` holding the text.
    int Find(const std::string& text, int from = 0) const
    {
        const auto& calls = m_system->Calls();
        for (size_t i = size_t(from); i < calls.size(); ++i)
            if (calls[i].find(text) != std::string::npos)
                return int(i);
        return -1;
    }

    plat::RecordingGpuSystem* m_system = nullptr;
    MainWindow m_window;
    GameApp m_game{&m_window, nullptr};
    test::LogCapture m_log;
};

TEST_F(GameFrameTest, AFrameIsRenderedInSectionsWithUpdateDrawsBehindThePostEffects)
{
    cvars::g_drawPostEffects.SetInt(1);
    rend::CmdClear(1, 0xFF123456u);  // drawn during the update
    m_game.Frame();
    ASSERT_TRUE(m_game.deviceReady);
    WaitRenderJobs();
    int primary = Find("Primary render pass");
    int secondary = Find("Secondary render pass", primary);
    int post = Find("Applying post effects", secondary);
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
    m_game.screenshot.state = 5;
    m_system->FailNext("TestCooperativeLevel", plat::GPUERR_DEVICELOST);
    m_game.Frame();
    EXPECT_FALSE(m_game.deviceReady);
    EXPECT_EQ(m_game.renderJobSlot, 0);
    WaitRenderJobs();
    EXPECT_EQ(Find("Present()"), -1);
    EXPECT_EQ(m_game.screenshot.state, 5);
    m_game.screenshot.state = 0;
}

TEST_F(GameFrameTest, TheFirstMouseDeltaIsZero)
{
    cvars::m_filter.SetInt(0);
    m_window.cursorX = 100;
    m_window.cursorY = 50;
    m_game.Frame();
    EXPECT_EQ(m_game.mouseDelta[0], 0.0f);
    EXPECT_EQ(m_game.mouseDelta[1], 0.0f);
    m_window.cursorX = 130;
    m_window.cursorY = 40;
    m_game.Frame();
    EXPECT_EQ(m_game.mouseDelta[0], 30.0f);
    EXPECT_EQ(m_game.mouseDelta[1], -10.0f);
    // Filtered: the mean of this frame's and the last frame's raw values.
    cvars::m_filter.SetInt(1);
    m_window.cursorX = 140;
    m_game.Frame();
    EXPECT_EQ(m_game.mouseDelta[0], (10.0f + 30.0f) / 2);
    cvars::m_filter.SetInt(0);
}

TEST_F(GameFrameTest, TiledScreenshotsWriteEveryTileAndPlainOnesOneFile)
{
    static std::vector<std::string> written;
    static std::vector<std::pair<int, int>> sizes;
    static int live = 0;
    written.clear();
    sizes.clear();
    static rend::Texture texture;
    ShellHooks().createDynamicTexture = [](const char*, int w, int h, int) -> rend::Texture* {
        sizes.emplace_back(w, h);
        ++live;
        return &texture;
    };
    ShellHooks().copyBackBufferRect = [](rend::Texture*, int, int) { return true; };
    ShellHooks().exportTexture = [](rend::Texture*, const char* path, int format) {
        written.push_back(path);
        return format == 2;
    };
    ShellHooks().releaseDynamicTexture = [](rend::Texture*) { --live; };

    struct Case {
        int tiles;
        std::vector<std::string> files;
        int width, height;
    };
    const Case cases[] = {{1, {"shot.tga"}, 320, 240},
                          {2, {"shot-01.tga", "shot-02.tga", "shot-03.tga", "shot-04.tga"}, 320 - 128, 240 - 128}};
    for (const Case& c : cases) {
        written.clear();
        sizes.clear();
        m_game.screenshot.name = "shot";
        m_game.screenshot.tiles = c.tiles;
        m_game.screenshot.state = 2;
        for (int frame = 0; frame < 20 && m_game.screenshot.state != 0; ++frame)
            ScreenshotStep(m_game);
        EXPECT_EQ(m_game.screenshot.state, 0);
        EXPECT_EQ(written, c.files);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0], std::make_pair(c.width, c.height));
        EXPECT_EQ(live, 0);
        EXPECT_EQ(m_game.screenshot.tile[0], -1.0f);
        EXPECT_EQ(m_game.screenshot.tile[3], 1.0f);
    }
}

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
    LoadingCallback(kLoadingProgress);
    EXPECT_EQ(LoadingFramesDrawn(), drawn);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    LoadingCallback(kLoadingProgress);
    EXPECT_EQ(LoadingFramesDrawn(), drawn + 1);
    // While the loading screen is up no render job is waited for.
    FinishLoading();
    EXPECT_FALSE(IsLoadingScreenUp());
    EXPECT_EQ(GetLoadingCallback(), &EmptyLoadingCallback);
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
    GetMessageBus()->RemoveListener(slot);
    rend::ClaimDeviceForThisThread();
    EXPECT_EQ(ids.seen, (std::vector<std::pair<int32_t, int32_t>>{{kMsgLoadingScreen, 1}, {kMsgLoadingScreen, 0}}));
}

TEST_F(GameFrameTest, AQuitEndsTheAsynchronousWait)
{
    StartLoadingIcon();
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
    float v = (2.0f * 64 / 2) / 1024.0f, e = (2.0f * 64 / 2) / 768.0f;
    EXPECT_FLOAT_EQ(r[0], -1.0f - v);
    EXPECT_FLOAT_EQ(r[2], 0.0f + v);
    EXPECT_FLOAT_EQ(r[1], -1.0f - e);
    EXPECT_FLOAT_EQ(r[3], 0.0f + e);
    ScreenshotTileRect(3, 2, 128, 1152, 896, r);
    EXPECT_FLOAT_EQ(r[0], 0.0f - v);
    EXPECT_FLOAT_EQ(r[3], 1.0f + e);
}

TEST(GamePhysics, ThePhysicsSwitchFreezesTheSimulation)
{
    StartServices();
    ASSERT_TRUE(PhysicsWorld::Init());
    ASSERT_TRUE(PhysicsWorld::CreateWorld());
    int32_t before = PhysicsWorld::NextStepId();
    cvars::cl_physicsUpdate.SetInt(0);
    StepPhysics(0.1f);
    EXPECT_EQ(PhysicsWorld::NextStepId(), before);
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
    EXPECT_STREQ(calls, "true21;true00;");
    // A failing call is reported and the new value stays.
    EXPECT_TRUE(cvars::cl_maximapMode.SetInt(3));
    EXPECT_EQ(cvars::cl_maximapMode.GetInt(), 3);
    EXPECT_TRUE(log.Contains("Script error: "));
    InstallCVarHook(CVarHook::MinimapOrientation, nullptr);
    InstallCVarHook(CVarHook::MaximapMode, nullptr);
    g_scriptServer.Shutdown();
}

TEST(SaveNames, MessagesCarryAnIndexIntoTheNameTable)
{
    EXPECT_EQ(RegisterSaveName(""), 0);
    int slot = RegisterSaveName("slot one");
    EXPECT_GT(slot, 0);
    EXPECT_EQ(RegisterSaveName("slot one"), slot);
    EXPECT_STREQ(SaveNameAt(slot), "slot one");
    EXPECT_STREQ(SaveNameAt(0), "");
    EXPECT_STREQ(SaveNameAt(99999), "");
}

}  // namespace
}  // namespace vk2
