// A human move on the running board: mouse motion pushed into SDL's queue
// reaches the main window, the application's frame hands it to the camera
// manager in its chess board mode, the board controller picks the square
// under the cursor and tells the scripts' selection. A script standing in
// for the game scripts turns two picked squares into the human's move; the
// computer replies. A virtual game pad then moves the selection and turns
// the board camera through the same frame.
#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/cameras/cameras.h"
#include "app/clock/game_clock.h"
#include "app/input/impulse_manager.h"
#include "chess/chess_board_controller.h"
#include "chess/chess_camera.h"
#include "chess/chess_fixture.h"
#include "chess/selection_world.h"
#include "chess/virtual_pad.h"
#include "core/kernel/main_loop.h"
#include "core/lexan/lexan.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "platform/gpu/recording_device.h"
#include "render/camera/active_camera.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "support/gl_library.h"

namespace vk2::test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

class ChessBoardInput : public ChessGameTest {
protected:
    void SetUp() override
    {
        vk2::test::KeepGlLibraryLoaded();  // see support/gl_library.h
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ChessGameTest::SetUp();
        if (!GetMessageBus()) CreateMessageBus();
        InitImpulseSystem();
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(kWidth, kHeight, false));
        ASSERT_TRUE(window.Create()) << plat::WindowError();
        window.Native()->SetClientSize(kWidth, kHeight);
        window.width = kWidth;
        window.height = kHeight;
        cvars::r_width.SetInt(kWidth);
        cvars::r_height.SetInt(kHeight);
        SetGameApp(&game);
        MessageBus* bus = GetMessageBus();
        listener = bus->AddListener(&game);
        ASSERT_GE(listener, 0);
        bus->EnableListener(listener, true);
        for (int32_t id : {109, 110, 111, 112, 114, 116, 117}) bus->Subscribe(listener, id);
        game.Init();
        started = true;
        // After the start: a game logic that cannot start (this data has no
        // start-up scripts) takes its entity container down with it.
        world = std::make_unique<SelectionWorld>();
        world->position = Vec3{2, 0, 2};
        cvars::cam_mode.SetInt(8);
        Frame();
    }
    void TearDown() override
    {
        if (started) {
            WaitRenderJobs();
            game.Shutdown();
        }
        if (listener >= 0) GetMessageBus()->RemoveListener(listener);
        SetGameApp(nullptr);
        cvars::cam_mode.SetInt(0);
        SetControlMode(0);
        ShutdownImpulseSystem();
        world.reset();
        window.Destroy();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
        GameClock::delta = GameClock::realDelta = 0.0f;
        ChessGameTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // One frame of the application: the window's events on the bus, then
    // the frame and its render job.
    void Frame()
    {
        GameClock::delta = GameClock::realDelta = 0.016f;
        PumpWindowEvents();
        game.Frame();
        WaitRenderJobs();
    }
    // The cursor moves onto a board square (row and column 1..8) as the
    // user's mouse would, seen through the active camera; then a frame.
    void Hover(int row, int column)
    {
        rend::Camera* camera = rend::GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        Matrix44 view, proj;
        camera->GetViewMatrix(&view);
        camera->GetProjectionMatrix(&proj);
        const Matrix44 m = Matrix44::Multiply(view, proj);
        const float p[4] = {18.0f - 4.0f * float(row), 0, -18.0f + 4.0f * float(column), 1};
        float c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) c[j] += p[i] * m.m[i][j];
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window.Native()->Id();
        e.motion.x = int((c[0] / c[3] + 1) * 0.5f * float(kWidth) + 0.5f);
        e.motion.y = int((1 - c[1] / c[3]) * 0.5f * float(kHeight) + 0.5f);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        Frame();
        EXPECT_EQ(window.cursorX, e.motion.x);
    }

    MainWindow window;
    GameApp game{&window, nullptr};
    std::unique_ptr<SelectionWorld> world;
    int listener = -1;
    bool started = false;
};

TEST_F(ChessBoardInput, PickedSquaresBecomeTheHumansMoveAndAPadDrivesTheSelectionAndCamera)
{
    // The board mode is in force: the board camera is the active one, the
    // control mode is the board's, and the camera looks at the selection.
    ASSERT_EQ(game.cameras->currentMode, 8);
    EXPECT_EQ(GetControlMode(), uint32_t(kControlChessBoard));
    ASSERT_EQ(rend::GetActiveCamera(), game.chessCamera.get());
    EXPECT_TRUE(game.boardController->followed);
    EXPECT_FLOAT_EQ(game.chessCamera->nearLookPoint.x, 2.0f);
    EXPECT_FLOAT_EQ(game.chessCamera->nearLookPoint.z, 2.0f);

    // The stand-in scripts: a row is a rank, a column a file; a hover that
    // stays on its square picks nothing new, and every second square picked
    // ends the human's choice.
    ASSERT_TRUE(Run("picked = {} pad = {}"
                    " select = {"
                    "  Target = function(self, r, c)"
                    "   local square = string.char(96 + c) .. r"
                    "   if picked[#picked] == square then return end"
                    "   picked[#picked + 1] = square"
                    "   if #picked % 2 == 0 then"
                    "    Chess_EnterLocalPlayerMove(human, picked[#picked - 1] .. square)"
                    "    if Chess_IsCurrentPlayerMoveAvailable(0) then Chess_ApplyCurrentMove(0) end"
                    "   end end,"
                    "  MovePress = function(self, x, y) pad[#pad + 1] = 'press ' .. x .. ' ' .. y end,"
                    "  MoveUnPress = function(self) pad[#pad + 1] = 'release' end }"
                    " human = Chess_CreateChessPlayer('local') computer = Chess_CreateChessPlayer('ai')"
                    " Chess_SetPlayerToSession(human, 0, 0) Chess_SetPlayerToSession(computer, 0, 1)"
                    " Chess_StartSession(0)"))
        << g_scriptServer.GetLastError();
    Hover(2, 5);
    EXPECT_TRUE(window.cursorShown);  // the mouse brought the board's cursor
    Hover(4, 5);
    EXPECT_EQ(Show("table.concat(picked, ' ')"), "e2 e4");
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "1");
    EXPECT_STREQ(E().GetFen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    // The computer replies (the manager's update stands in for the game logic's).
    ASSERT_TRUE(WaitForCurrentMove());
    const std::string reply = Show("Chess_GetCurrentPlayerMove(0)");
    EXPECT_EQ(MoverColour(reply.c_str()), 1) << reply;
    ASSERT_TRUE(Run("Chess_ApplyCurrentMove(0)"));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "0");
    // A square pair that is no legal move is refused, and the human chooses again.
    Hover(1, 1);
    Hover(5, 1);
    EXPECT_EQ(Show("picked[#picked - 1] .. picked[#picked]"), "a1a5");
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "0");
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "false");
    Hover(1, 7);
    Hover(3, 6);
    EXPECT_EQ(Show("picked[#picked - 1] .. picked[#picked]"), "g1f3");
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "1");
    ASSERT_TRUE(WaitForCurrentMove());
    ASSERT_TRUE(Run("Chess_ApplyCurrentMove(0)"));

    // A game pad: the first push of the left stick presses the selection's
    // move, later pushes only steer it, letting go releases it; the right
    // stick turns the camera and the board's cursor goes.
    VirtualPad pad;
    ASSERT_TRUE(pad.ok());
    Frame();
    ChessCamera& camera = *game.chessCamera;
    const float angle = camera.horizontalAngle;
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Frame();
    EXPECT_EQ(Show("table.concat(pad, ', ')"), "press 0 -1");
    EXPECT_EQ(Show("select.SmartMove"), "true");
    EXPECT_NEAR(camera.horizontalAngle, angle + cvars::cc_speedX.GetFloat() * 0.016f, 1e-4);
    EXPECT_EQ(game.boardController->inputMode, 2);
    EXPECT_FALSE(window.cursorShown);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    Frame();
    EXPECT_EQ(Show("select.movex .. ' ' .. select.movey"), "1 0");
    EXPECT_EQ(Show("table.concat(pad, ', ')"), "press 0 -1");
    // The turn coasts on after the stick is let go, slowing down.
    const float coasting = camera.horizontalAngle;
    EXPECT_GT(coasting, angle + cvars::cc_speedX.GetFloat() * 0.016f);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Frame();
    EXPECT_EQ(Show("table.concat(pad, ', ')"), "press 0 -1, release");
    EXPECT_EQ(Show("select.SmartMove"), "false");
    EXPECT_GE(camera.horizontalAngle, coasting);
}

}  // namespace
}  // namespace vk2::test
