// The application's camera and input call sites: the frame applies a
// pending camera mode and puts the active camera's view on the view stack,
// input messages reach the glue, and the counted cursor.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/cameras/cameras.h"
#include "app/cameras/player_view.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "game/frame_render.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "platform/gpu/recording_device.h"
#include "render/camera/active_camera.h"
#include "render/commands/tracked_states.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"

namespace vk2 {
namespace {

// Runs a GameApp on a recording GPU backend at 320 x 240 and reads the results from the cameras,
// the view stack and the window instead of a screen. The fixture makes a new window, application
// and camera set for each test and lends the cameras to the application's input part. The cvars,
// message bus, pools and player view are shared by the whole process, so values left there reach
// the next test.
class GameCamerasTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus()) CreateMessageBus();
        // The static's initializer runs once per process, so the pools are set up for the first
        // test only.
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(320, 240, false));
        m_game.cameras = std::make_unique<Cameras>();
        m_game.cameras->Init();
        m_game.input.cameras = m_game.cameras.get();
    }
    void TearDown() override {
        // A job started by the last frame may still use the cameras and the device, so it ends
        // before either goes.
        WaitRenderJobs();
        m_game.input.cameras = nullptr;
        m_game.cameras->Shutdown();
        cvars::cam_mode.SetInt(0);
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    MainWindow m_window;
    GameApp m_game{&m_window, nullptr};
};

TEST_F(GameCamerasTest, TheFrameUpdatesTheCamerasAndAppliesTheActiveOne) {
    // The cvar is only a request; currentMode follows when Frame runs.
    cvars::cam_mode.SetInt(10);
    m_game.Frame();
    WaitRenderJobs();
    rend::Camera* active = rend::GetActiveCamera();
    ASSERT_EQ(active, m_game.cameras->freeCamera.get());
    EXPECT_EQ(m_game.cameras->currentMode, 10);
    EXPECT_TRUE(Vec3::IsNear(active->position, {20, 50, 0}, 1e-4f));
    Matrix44 view;
    active->GetViewMatrix(&view);
    // The stack's top has to equal the matrix computed afresh from the active camera, entry by
    // entry.
    const Matrix44& top = rend::ViewStack().Top();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(top.m[r][c], view.m[r][c], 1e-5) << r << c;
}

TEST_F(GameCamerasTest, MessagesReachTheGlueAndTheCursorCounts) {
    // Message 111 presses and 112 releases the button whose index is the first argument, here 2.
    m_game.OnMessage(BusMessage{111, 2, 0});
    EXPECT_TRUE(m_game.cameras->input.mouseButtons[2]);
    m_game.OnMessage(BusMessage{112, 2, 0});
    EXPECT_FALSE(m_game.cameras->input.mouseButtons[2]);

    m_game.ShowCursor(false, true);
    m_game.ShowCursor(false, true);
    m_game.ShowCursor(true, true);
    // Two hides and one show give 0 - 2 + 1 = -1, still hidden; the cursor returns at 0.
    EXPECT_EQ(m_game.input.cursorCounter, -1);
    EXPECT_FALSE(m_window.cursorShown);
    m_game.ShowCursor(true, true);
    EXPECT_EQ(m_game.input.cursorCounter, 0);
    EXPECT_TRUE(m_window.cursorShown);
}

TEST_F(GameCamerasTest, TheShakeWaitsForAReadyDevice) {
    rend::Camera& camera = *m_game.cameras->freeCamera;
    // The same offset is tried twice: without a ready device the camera stays at the origin, with
    // one it moves to (1, 2, 3).
    for (bool ready : {false, true}) {
        camera.position = {0, 0, 0};
        camera.target = {0, 0, 10};
        GetPlayerView().totalShakeOffset = {1, 2, 3};
        m_game.deviceReady = ready;
        ApplyCameraShake(m_game, 0.0f);
        EXPECT_TRUE(Vec3::IsNear(camera.position, ready ? Vec3{1, 2, 3} : Vec3{}, 1e-5f)) << ready;
    }
    // The player view outlives the fixture, so a leftover offset would shake later cameras.
    GetPlayerView().totalShakeOffset = {};
}

}  // namespace
}  // namespace vk2
