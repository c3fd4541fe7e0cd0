// The chess console commands: the controller-number turn checks, the calls
// into the scripts' `control` and `demo` tables, the board camera commands,
// and a key binding driving them through the binding store.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "chess/board_fixture.h"
#include "chess/chess_board_controller.h"
#include "chess/chess_camera.h"
#include "core/console/console_commands.h"
#include "game/chess_commands.h"
#include "game/game_app.h"

namespace vk2::test {
namespace {

class ChessCommands : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (!FindCommand("chess_action")) RegisterChessCommands();
        app = std::make_unique<GameApp>(nullptr, nullptr);
        app->chessCamera = std::make_unique<ChessCamera>();
        app->boardController = std::make_unique<ChessBoardController>();
        app->boardController->camera = app->chessCamera.get();
        app->chessCamera->ResetToDefaults();
        app->chessCamera->UpdateOrbit();
        FakeApp::Install(app->chessCamera.get());
        SetGameApp(app.get());
        ASSERT_TRUE(Run("local function rec(name) return function(self, ...) record(name, ...) end end\n"
                        "control = { Action = rec('Action'), Cancel = rec('Cancel'), Tab = rec('Tab'),"
                        " Prev = rec('Prev'), Next = rec('Next'), Arrow = rec('Arrow'), unArrow = rec('unArrow') }\n"
                        "demo = { Help = rec('Help'), Menu = rec('Menu') }"));
    }
    void TearDown() override
    {
        SetGameApp(nullptr);
        app.reset();
        ClearCommandBuffer();
        BoardTest::TearDown();
    }
    ChessBoardController& C() { return *app->boardController; }
    // The calls one command line makes.
    std::vector<std::string> CallsOf(const char* line)
    {
        ClearCalls();
        ExecuteCommandLine(line);
        return Calls();
    }
    using Calls_ = std::vector<std::string>;

    std::unique_ptr<GameApp> app;
};

TEST_F(ChessCommands, OnePlayerGame)
{
    // Not two-headed: controller 1 never acts, every other number does.
    EXPECT_EQ(CallsOf("chess_cancel 1"), Calls_{});
    EXPECT_EQ(CallsOf("chess_cancel 0"), Calls_{"Cancel"});
    EXPECT_EQ(CallsOf("chess_cancel 7"), Calls_{"Cancel"});
    EXPECT_EQ(CallsOf("chess_menu 0"), Calls_{"Menu"});
    EXPECT_EQ(CallsOf("chess_help 0"), Calls_{"Help"});
    EXPECT_EQ(CallsOf("chess_prev 0"), Calls_{"Prev"});
    EXPECT_EQ(CallsOf("chess_next 0"), Calls_{"Next"});
    EXPECT_EQ(CallsOf("+chess_moveup 0"), Calls_{"Arrow 0 -1"});
    EXPECT_EQ(CallsOf("+chess_movedown 0"), Calls_{"Arrow 0 1"});
    EXPECT_EQ(CallsOf("+chess_moveright 0"), Calls_{"Arrow 1 0"});
    EXPECT_EQ(CallsOf("-chess_moveright 0"), Calls_{"unArrow"});
    EXPECT_EQ(CallsOf("chess_action 0"), Calls_{"Action 0"});
    EXPECT_EQ(CallsOf("chess_action 1"), Calls_{});
    EXPECT_EQ(CallsOf("chess_action 3"), Calls_{"Action 3"});
    // Action 2 is the mouse's: only with a square under the cursor.
    FakeApp::X() = 0;
    FakeApp::Y() = 0;
    EXPECT_EQ(CallsOf("chess_action 2"), Calls_{});
    FakeApp::X() = 160;
    FakeApp::Y() = 120;
    cvars::r_width.SetInt(320);
    cvars::r_height.SetInt(240);
    ASSERT_TRUE(C().HasPickedSquare());
    EXPECT_EQ(CallsOf("chess_action 2"), Calls_{"Action 2"});
    // Without an argument: the logged error, no call.
    EXPECT_EQ(CallsOf("chess_cancel"), Calls_{});
    EXPECT_EQ(CallsOf("chess_action"), Calls_{});
    EXPECT_EQ(CallsOf("chess_action 0 1"), Calls_{});
    EXPECT_EQ(CallsOf("chess_tab"), Calls_{});
    // Each names itself.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"chess_cancel: bad arguments (usage: chess_cancel <controller 0-3>)",
                                                      "chess_action: bad arguments (usage: chess_action <controller 0-3>)",
                                                      "chess_action: bad arguments (usage: chess_action <controller 0-3>)",
                                                      "chess_tab: bad arguments (usage: chess_tab <controller 0-3>)"}));
    // Missing tables and functions are no error; without the application nothing runs.
    ASSERT_TRUE(Run("control = { } demo = nil"));
    EXPECT_EQ(CallsOf("chess_cancel 0"), Calls_{});
    EXPECT_EQ(CallsOf("chess_menu 0"), Calls_{});
    ASSERT_TRUE(Run("control = { Cancel = function() record('Cancel') end }"));
    SetGameApp(nullptr);
    EXPECT_EQ(CallsOf("chess_cancel 0"), Calls_{});
    EXPECT_EQ(log.Errors().size(), 4u);
}

TEST_F(ChessCommands, TwoHeadedGameGoesByTurn)
{
    C().twoHeaded = true;
    C().mainSide = 0;
    // Mode 2: controller 0 on the main side's turn, controller 1 on the other's.
    cvars::sv_splitScreenControllerMode.SetInt(2);
    for (int side : {0, 1}) {
        C().currentSide = side;
        C().sidesDiffer = side != C().mainSide;
        EXPECT_EQ(CallsOf("chess_cancel 0"), side == 0 ? Calls_{"Cancel"} : Calls_{}) << side;
        EXPECT_EQ(CallsOf("chess_cancel 1"), side == 1 ? Calls_{"Cancel"} : Calls_{}) << side;
        EXPECT_EQ(CallsOf("chess_action 0"), side == 0 ? Calls_{"Action 0"} : Calls_{}) << side;
        EXPECT_EQ(CallsOf("chess_action 1"), side == 1 ? Calls_{"Action 1"} : Calls_{}) << side;
        // Somebody's turn always: 2 and 3 are refused, numbers above 3 run.
        EXPECT_EQ(CallsOf("chess_cancel 2"), Calls_{}) << side;
        EXPECT_EQ(CallsOf("chess_action 3"), Calls_{}) << side;
        EXPECT_EQ(CallsOf("chess_cancel 4"), Calls_{"Cancel"}) << side;
        EXPECT_EQ(CallsOf("chess_cancel -1"), Calls_{"Cancel"}) << side;
    }
    // Mode 3: neither controller's turn. Action 2 still needs a picked square.
    cvars::sv_splitScreenControllerMode.SetInt(3);
    cvars::r_width.SetInt(320);
    cvars::r_height.SetInt(240);
    FakeApp::X() = 0;
    FakeApp::Y() = 0;
    EXPECT_EQ(CallsOf("chess_action 2"), Calls_{});
    FakeApp::X() = 160;
    FakeApp::Y() = 120;
    EXPECT_EQ(CallsOf("chess_action 2"), Calls_{"Action 2"});
    EXPECT_EQ(CallsOf("chess_action 3"), Calls_{"Action 3"});
    EXPECT_EQ(CallsOf("chess_cancel 2"), Calls_{"Cancel"});
    EXPECT_EQ(CallsOf("chess_action 0"), Calls_{});
    // Mode 2 again with the square picked: somebody's turn, so the mouse is out.
    cvars::sv_splitScreenControllerMode.SetInt(2);
    EXPECT_EQ(CallsOf("chess_action 2"), Calls_{});
}

TEST_F(ChessCommands, BoardCamera)
{
    ChessBoardController& c = C();
    ChessCamera& cam = *app->chessCamera;
    // Rotation bits: the free look without a turn check, the others with one.
    ExecuteCommandLine("+camFreeRotate");
    ExecuteCommandLine("+camRotateLeft 0");
    ExecuteCommandLine("+camRotateDown 0");
    ExecuteCommandLine("+camRotateUp 1");  // controller 1 may not act
    EXPECT_EQ(c.moveKeys, 0x10u | 0x1u | 0x8u);
    ExecuteCommandLine("-camRotateLeft 0");
    ExecuteCommandLine("-camFreeRotate");
    EXPECT_EQ(c.moveKeys, 0x8u);
    // Angles: two numbers, else the argument error; without the camera the position error.
    ExecuteCommandLine("chess_setCameraAngles 1.5 0.25");
    EXPECT_FLOAT_EQ(cam.horizontalAngle, 1.5f);
    EXPECT_FLOAT_EQ(cam.verticalAngle, 0.25f);
    // The orbit follows at once, the board controller driving it or not.
    const Vec3 look = cam.target - Vec3{0, 1, 0};
    EXPECT_NEAR(std::atan2(cam.position.z - look.z, cam.position.x - look.x), 1.5f, 1e-3f);
    for (const char* bad : {"chess_setCameraAngles 1", "chess_setCameraAngles 1e999 0",
                            "chess_setCameraAngles 0 -1e39"}) {
        log.Clear();
        ExecuteCommandLine(bad);
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad 'CmdChessSetCameraAngles' command arguments")) << bad;
        EXPECT_FLOAT_EQ(cam.horizontalAngle, 1.5f) << bad;
        EXPECT_FLOAT_EQ(cam.verticalAngle, 0.25f) << bad;
    }
    // Views: the top view at once, then the base view; Tab only in the base view.
    ASSERT_TRUE(Run("camera = { zoomCount = 3, zoom = {0.9, 0.5, 0.2} } game = { wait = false }"));
    ExecuteCommandLine("camInitDefault");
    EXPECT_EQ(c.presetCount, 3);
    ExecuteCommandLine("camShowTop");
    EXPECT_EQ(c.viewMode, 2);
    EXPECT_EQ(CallsOf("chess_tab 0"), Calls_{});
    // The toggle does not leave the instant top view.
    ExecuteCommandLine("+camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 2);
    ExecuteCommandLine("camShowBase");
    EXPECT_EQ(c.viewMode, 0);
    EXPECT_EQ(CallsOf("chess_tab 0"), Calls_{"Tab"});
    // The animated toggle: on, then (once the move has ended) off again.
    ExecuteCommandLine("+camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 1);
    ExecuteCommandLine("-camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 1);  // a toggle, not a hold
    ASSERT_TRUE(Run("game.wait = false"));
    ExecuteCommandLine("+camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 0);
    // Held: the view follows the key.
    cvars::cc_toggle2d3dWhilePush.SetInt(1);
    ASSERT_TRUE(Run("game.wait = false"));
    ExecuteCommandLine("+camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 1);
    ASSERT_TRUE(Run("game.wait = false"));
    ExecuteCommandLine("-camShowTop2d 0");
    EXPECT_EQ(c.viewMode, 0);
    cvars::cc_toggle2d3dWhilePush.SetInt(0);
    // Zoom: presets step by one; the wheel never enters the last preset.
    EXPECT_EQ(c.currentPreset, 0);
    ExecuteCommandLine("camCloserInstant 0");
    EXPECT_EQ(c.currentPreset, 1);
    ExecuteCommandLine("camCloserInstant 0");
    EXPECT_EQ(c.currentPreset, 1);
    ExecuteCommandLine("+camCloser 0");
    EXPECT_EQ(c.currentPreset, 2);
    ExecuteCommandLine("-camCloser 0");
    EXPECT_EQ(c.currentPreset, 1);
    ExecuteCommandLine("camFartherInstant 0");
    EXPECT_EQ(c.currentPreset, 0);
    ExecuteCommandLine("camCloserInstant 1");  // controller 1's turn never comes
    EXPECT_EQ(c.currentPreset, 0);
    // Without the application the camera commands do nothing.
    const float angle = cam.horizontalAngle;
    SetGameApp(nullptr);
    ExecuteCommandLine("chess_setCameraAngles 3 3");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad 'CmdChessSetCameraAngles' command call position"));
    EXPECT_EQ(cam.horizontalAngle, angle);
    ExecuteCommandLine("+camRotateUp 0");
    EXPECT_EQ(c.moveKeys, 0x8u);
}

TEST_F(ChessCommands, BoundKeyPressAndRelease)
{
    constexpr int kLeft = 37;
    ASSERT_TRUE(BindKeys("leftarrow", "+chess_moveleft 0", kControlChessBoard));
    GetInputDevices()->SetKeyState(kLeft, true);
    ClearCalls();
    ExecuteCommandBuffer();
    EXPECT_EQ(Calls(), Calls_{"Arrow -1 0"});
    GetInputDevices()->SetKeyState(kLeft, false);
    ClearCalls();
    ExecuteCommandBuffer();
    EXPECT_EQ(Calls(), Calls_{"unArrow"});
    EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
}  // namespace vk2::test
