// The board controller reading a game pad through the input devices: a
// virtual SDL game controller stands in for the player's pad.
#include <SDL2/SDL.h>

#include "app/input/input_devices.h"
#include "board_fixture.h"
#include "virtual_pad.h"

namespace vk2::test {
namespace {

// Feeds a virtual SDL pad through the input devices into a board controller and camera, one frame
// at a time. Axis values set on the pad take effect at the next Frame(), and the Lua select table
// installed in SetUp records each press and release for Calls() to return. Camera and controller
// are members, so their state carries over between the frames of a test.
class ChessBoardPad : public BoardTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        BoardTest::SetUp();
        cam.ResetToDefaults();
        ctl.camera = &cam;
        ASSERT_TRUE(Run("select = { MovePress = function(self, x, y) record('press', x, y) end,"
                        " MoveUnPress = function(self) record('release') end }"));
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void Frame()
    {
        // Polling comes first so that Update works with the axis values set since the last frame.
        GetInputDevices()->PollGamepads();
        ctl.Update(0, 0);
    }
    ChessCamera cam;
    ChessBoardController ctl;
};

TEST_F(ChessBoardPad, ThePrimaryPadTurnsTheCameraAndMovesTheSelection)
{
    cvars::cc_zoomMode.SetInt(0);
    ASSERT_NE(GetInputDevices(), nullptr);
    {
        // The pad lives only in this block; its end is what unplugs it for the frames after.
        VirtualPad pad;
        ASSERT_TRUE(pad.ok());
        Frame();
        ASSERT_TRUE(IsXInputPadConnected(GetInputDevices()->primaryPad));
        const float angle = cam.horizontalAngle;
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
        Frame();
        EXPECT_FLOAT_EQ(ctl.horizontalSpeed, 2.5f);
        // One frame adds speed times 0.016, so 2.5 turns the camera by 0.04.
        EXPECT_NEAR(cam.horizontalAngle, angle + 2.5f * 0.016f, 1e-5);
        EXPECT_EQ(ctl.inputMode, 2);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"press 0 -1"}));
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
        Frame();
        // Calls() accumulates, so the earlier press still precedes the release.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"press 0 -1", "release"}));
        // A held camera key keeps the pad out.
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
        ctl.moveKeys = 4;
        Frame();
        EXPECT_FALSE(ctl.padMovePressed);
        ctl.moveKeys = 0;
    }
    // Unplugged: nothing is read.
    Frame();
    EXPECT_FALSE(IsXInputPadConnected(GetInputDevices()->primaryPad));
    Frame();
    EXPECT_FALSE(ctl.padMovePressed);
    EXPECT_EQ(ctl.horizontalSpeed, 0.0f);
}

}  // namespace
}  // namespace vk2::test
