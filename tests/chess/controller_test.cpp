// The board controller: zoom presets, the base and top views, inertia, the
// side change, and its input: controllers by split-screen mode, pad sticks
// and triggers, held keys, picking and the selection move.
#include <cmath>

#include "board_fixture.h"
#include "selection_world.h"

namespace vk2::test {
namespace {

// The camera and the controller are wired by hand and never registered with a running engine. A
// test reaches the controller in one of two ways: through Frames(), which runs whole updates, or
// by calling a single input method and reading the speeds and key bits it leaves behind.
class ChessControllerTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The members were built before the settings were read.
        cam.ResetToDefaults();
        // Two links to the same camera are needed. The controller moves it through its own
        // pointer, while picking goes by the app's active camera: once FakeApp::Camera() is null,
        // Pick() finds nothing even though ctl.camera is still set.
        FakeApp::Install(&cam);
        ctl.camera = &cam;
    }
    // Runs frames of dt seconds.
    void Frames(int n, float dt = 0.016f)
    {
        // Only the real-time step is set here. GameClock::delta is left alone, so a test can hold
        // the game paused at zero while frames of real time go on passing.
        GameClock::realDelta = dt;
        for (int i = 0; i < n; ++i) ctl.Update(0, 0);
    }
    // Replaces the whole global camera table, with zoomCount taken from the list's length so that
    // the two agree. Tests of a wrong count write the table themselves. A failed ASSERT ends only
    // this helper, not the test that called it.
    void LoadPresets(const char* presets)
    {
        ASSERT_TRUE(Run(std::string("camera = { zoom = {") + presets + "} } camera.zoomCount = #camera.zoom"));
        ctl.LoadZoomPresets();
    }
    // Turns a distance back into the scale the presets use: 0 is 20 units away and 1 is 70. A
    // preset of 0.9 is thus 20 + 50 * 0.9 = 65.
    float Normalised() const { return (cam.distance - 20.0f) / 50.0f; }

    ChessCamera cam;
    ChessBoardController ctl;
};

TEST_F(ChessControllerTest, ZoomPresetsFromTheScripts)
{
    LoadPresets("0.9, 0.5, 0.2, 0.0");
    EXPECT_EQ(ctl.presetCount, 4);
    // 30 is 20 + 50 * 0.2, the distance of the third preset, and the 65 below is that of the
    // first, 0.9.
    EXPECT_FLOAT_EQ(cvars::cc_distanceInd.GetFloat(), 30.0f);
    EXPECT_FLOAT_EQ(cvars::cc_defDistance.GetFloat(), 65.0f);  // start index 0
    EXPECT_FLOAT_EQ(cam.distance, 65.0f);
    EXPECT_FLOAT_EQ(ctl.savedViews[1].horizontal, kChessSideAngles[1] + 0.4f);
    // Too many, and unreadable entries.
    ASSERT_TRUE(Run("camera = { zoomCount = 6, zoom = {1, 1, 1, 1, 1, 1} }"));
    // Six presets are over the limit, and the whole list is refused: the count drops to 0 and the
    // four loaded before do not stay.
    ctl.LoadZoomPresets();
    EXPECT_EQ(ctl.presetCount, 0);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Camera has to mach zoom presets"));
    ASSERT_TRUE(Run("camera = { zoomCount = 3, zoom = {0.5, 'x'} }"));
    ctl.LoadZoomPresets();
    // Here the list survives its bad entries. 0.5 is kept, while 'x' and the absent third entry
    // are dropped with one error each, which makes the two errors counted below.
    EXPECT_EQ(ctl.presetCount, 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad count of camera zoom presets"), 2);
    // A start index naming no preset, and preset steps with none, change nothing.
    cvars::cc_zoomDiscretStartIndex.SetInt(3);
    LoadPresets("0.9, 0.5");
    EXPECT_EQ(ctl.currentPreset, 0);
    ctl.presetCount = 0;
    ctl.ZoomToPreset(1);
    ctl.ZoomStep(1, true, false);
    EXPECT_FALSE(ctl.autoZoomActive);
}

TEST_F(ChessControllerTest, TheLastPresetIsAHeldCloseUp)
{
    LoadPresets("0.9, 0.5, 0.2, 0.0");
    ctl.SetZoomPreset(2);
    // The distance of preset 2, 20 + 50 * 0.2, so that the return from the close-up can be checked
    // against it.
    cam.distance = 30.0f;
    ctl.ZoomStep(1, false, true);  // the wheel: not into the close-up
    EXPECT_EQ(ctl.currentPreset, 2);
    EXPECT_FALSE(ctl.autoZoomActive);
    // The same direction as the wheel step above, but held down: only this way is the last preset
    // entered. The step with both flags false is the key's release, and it leads back to the
    // preset before.
    ctl.ZoomStep(1, true, false);  // holding closer
    EXPECT_EQ(ctl.currentPreset, 3);
    EXPECT_TRUE(ctl.AtLastPreset());
    // 200 frames of 0.016 s are 3.2 s. The zoom runs at 0.8 of its way per second and takes 1.25
    // s, so it has ended by then.
    Frames(200);
    EXPECT_NEAR(cam.distance, 20.0f, 1e-3);
    ctl.ZoomStep(1, false, false);  // release
    EXPECT_EQ(ctl.currentPreset, 2);
    Frames(200);
    EXPECT_NEAR(cam.distance, 30.0f, 1e-3);
    ctl.ZoomStep(2, false, true);
    EXPECT_EQ(ctl.currentPreset, 1);
    // At the near limit in the close-up a zoom step goes back a preset.
    ctl.currentPreset = 3;
    // 20 is the near limit, so a step closer has nowhere to go. It turns back to preset 2 instead
    // and clears the key bit, although the key was reported as held.
    cam.distance = 20.0f;
    ctl.zoomKeys = 1;
    ctl.ZoomStep(1, true, false);
    EXPECT_EQ(ctl.currentPreset, 2);
    EXPECT_EQ(ctl.zoomKeys, 0u);
}

TEST_F(ChessControllerTest, AutoZoomEasesOut)
{
    LoadPresets("0.9, 0.5, 0.2, 0.0");
    ctl.ZoomToPreset(2);
    const float from = 0.9f;
    ASSERT_TRUE(ctl.autoZoomActive);
    // At 0.8 per second, 0.625 s brings t to 0.5. The cubic ease-out gives 1 - 0.5^3 = 0.875 of
    // the way, so the scale goes from 0.9 to 0.9 - 0.875 * 0.7 = 0.2875.
    Frames(1, 0.5f / 0.8f);  // t = 0.5
    EXPECT_NEAR(Normalised(), from + 0.875f * (0.2f - from), 1e-4);
    // This step would take t to 1.3. The zoom must stop at its end, exactly on the preset, and not
    // run past it.
    Frames(1, 1.0f);
    EXPECT_FALSE(ctl.autoZoomActive);
    EXPECT_NEAR(Normalised(), 0.2f, 1e-4);
}

TEST_F(ChessControllerTest, ContinuousZoomByWheelAndKeys)
{
    LoadPresets("0.9, 0.5");
    cvars::cc_zoomMode.SetInt(0);
    // Nothing is called on the controller between the two lines: setting the variable is enough to
    // change its mode at once.
    EXPECT_EQ(ctl.zoomMode, 0);
    ctl.ZoomStep(1, false, true);
    EXPECT_FLOAT_EQ(ctl.wheelVelocity, -8.0f);
    const float before = cam.distance;
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ctl.zoomSpeed, -8.0f);
    // The wheel's push fades by 5 in 0.1 s, from -8 to -3, after the frame has used the full -8
    // for its 0.8 units of travel. The next frame would carry it to +2, but it stops at 0 and does
    // not pull the camera back.
    EXPECT_FLOAT_EQ(ctl.wheelVelocity, -3.0f);
    EXPECT_NEAR(cam.distance, before - 0.8f, 1e-4);
    Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ctl.wheelVelocity, 0.0f);
    ctl.ZoomStep(2, true, false);
    EXPECT_EQ(ctl.zoomKeys, 2u);
    ctl.ZoomStep(2, false, false);
    EXPECT_EQ(ctl.zoomKeys, 0u);
    // Back to presets: the start preset again.
    cvars::cc_zoomMode.SetInt(1);
    EXPECT_EQ(ctl.zoomMode, 1);
    EXPECT_TRUE(ctl.autoZoomActive);
}

TEST_F(ChessControllerTest, TopViewWaitsForTheScriptsAndAnimates)
{
    ASSERT_TRUE(Run("game = { wait = true } board = { ModeSky = function(self, on) record('sky', tostring(on)) end }"));
    LoadPresets("0.9, 0.5");
    ClearCalls();
    // While the scripts have game.wait set, the request is dropped, not queued: the mode stays 0,
    // and the call has to be made again once the flag is clear.
    ctl.SetViewMode(1, false);
    EXPECT_EQ(ctl.viewMode, 0);
    ASSERT_TRUE(Run("game.wait = false"));
    const ChessCameraView base{cam.distance, cam.horizontalAngle, cam.verticalAngle};
    ctl.SetViewMode(1, false);
    EXPECT_EQ(ctl.viewMode, 1);
    // The controller now holds the flag itself, for as long as the animation runs, and clears it
    // at the end. Without that the way back down would be refused by the check tested above.
    EXPECT_EQ(Show("game.wait"), "true");
    EXPECT_FALSE(cam.allowZoom);
    Frames(100);
    EXPECT_FALSE(ctl.transitionActive);
    EXPECT_EQ(Show("game.wait"), "false");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sky true"}));
    EXPECT_NEAR(cam.distance, 70.0f, 1e-4);
    EXPECT_NEAR(cam.verticalAngle, 0.1f, 1e-4);
    EXPECT_NEAR(cam.horizontalAngle, 0.0f, 1e-4);
    // Back down to the saved base view.
    ctl.SetViewMode(0, false);
    Frames(100);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sky true", "sky false"}));
    EXPECT_NEAR(cam.distance, base.distance, 1e-3);
    EXPECT_NEAR(cam.horizontalAngle, base.horizontal, 1e-3);
    EXPECT_NEAR(cam.verticalAngle, base.vertical, 1e-3);
    EXPECT_TRUE(cam.allowZoom);
    // The instant top view calls no ModeSky; nor does anything when toggling is off.
    ClearCalls();
    // Mode 2 is set with the instant flag, so the camera is at 70 with no frame run. The way back
    // does call ModeSky with false, though no call with true came before it.
    ctl.SetViewMode(2, true);
    EXPECT_EQ(ctl.viewMode, 2);
    EXPECT_NEAR(cam.distance, 70.0f, 1e-4);
    EXPECT_TRUE(Calls().empty());
    ctl.SetViewMode(0, true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sky false"}));
    cvars::cc_toggle2d3d.SetInt(0);
    ctl.SetViewMode(2, true);
    EXPECT_EQ(ctl.viewMode, 0);
}

TEST_F(ChessControllerTest, RotationCoastsToRest)
{
    LoadPresets("0.9, 0.5");
    // Bits 2 and 8 push both speeds upwards, so the loop below can test for a fall that never
    // crosses zero.
    ctl.moveKeys = 2 | 8;
    Frames(10);
    ctl.moveKeys = 0;
    float h = ctl.horizontalSpeed, v = ctl.verticalSpeed;
    ASSERT_GT(h, 0.0f);
    ASSERT_GT(v, 0.0f);
    // Frames are run one at a time so that each is compared with the one before: a speed may
    // neither grow nor change sign.
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        EXPECT_GE(ctl.horizontalSpeed, 0.0f);
        EXPECT_LE(ctl.horizontalSpeed, h);
        EXPECT_GE(ctl.verticalSpeed, 0.0f);
        EXPECT_LE(ctl.verticalSpeed, v);
        h = ctl.horizontalSpeed;
        v = ctl.verticalSpeed;
    }
    // An exact comparison on purpose. A speed that only shrank by a factor would leave a small
    // rest here, so the damping has to land on zero itself.
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(ChessControllerTest, NothingMovesOutsideTheBoardModeOrWhilePaused)
{
    LoadPresets("0.9, 0.5");
    ctl.moveKeys = 2;
    const float angle = cam.horizontalAngle;
    SetControlMode(kControlGame);
    Frames(10);
    EXPECT_FLOAT_EQ(cam.horizontalAngle, angle);
    SetControlMode(kControlChessBoard);
    // A paused game: Frames() still passes 0.016 s of real time, and the held key must not turn
    // the camera all the same.
    GameClock::delta = 0.0f;
    Frames(10);
    EXPECT_FLOAT_EQ(cam.horizontalAngle, angle);
    GameClock::delta = 0.016f;
    Frames(10);
    EXPECT_GT(cam.horizontalAngle, angle);
    // With autorotate the camera turns to the side on turn instead.
    ASSERT_TRUE(Run("game = { currentSide = 1, mainSide = 0 }"));
    ctl.moveKeys = 0;
    cvars::cc_autorotate.SetInt(1);
    // Autorotate takes the horizontal turn away from the player as soon as the variable is set,
    // before any frame.
    EXPECT_FALSE(cam.allowHorizontal);
    Frames(200);
    EXPECT_FLOAT_EQ(cam.horizontalAngle, kChessSideAngles[1]);
}

TEST_F(ChessControllerTest, SideChangeTurnsToTheOtherSidesView)
{
    ASSERT_TRUE(Run("game = { currentSide = 0, mainSide = 0, Is2Headed = function(self) return true end }"));
    LoadPresets("0.9, 0.5, 0.2, 0.0");
    // This frame lets the controller see side 0 on turn. The later switch to side 1 is then a
    // change from a known side and starts the turn.
    Frames(1);
    EXPECT_TRUE(ctl.twoHeaded);
    // A copy taken before the turn starts, so the final checks hold the camera against the view
    // that was saved for the other side at that moment.
    const ChessCameraView black = ctl.savedViews[1];
    ctl.currentPreset = 3;  // in the close-up the turn goes back a preset
    ASSERT_TRUE(Run("game.currentSide = 1"));
    Frames(1);
    EXPECT_TRUE(ctl.sideChangeActive);
    EXPECT_EQ(ctl.currentPreset, 2);
    Frames(100);
    EXPECT_FALSE(ctl.sideChangeActive);
    EXPECT_NEAR(cam.horizontalAngle, black.horizontal, 1e-3);
    EXPECT_NEAR(cam.verticalAngle, black.vertical, 1e-3);
}

TEST_F(ChessControllerTest, FollowsTheSelectionAndLeavesTheBoardMode)
{
    // Without an entity container nothing is followed.
    ctl.Activate(true);
    EXPECT_FALSE(ctl.followed);
    SelectionWorld world;
    GameClock::delta = 0.016f;  // a new container restarts the game clock
    world.position = Vec3{6, 0.3f, -10};
    ctl.Activate(true);
    EXPECT_FLOAT_EQ(cam.nearLookPoint.x, 6.0f);
    // Along x and z the look point takes the entity's position. Its height is 1.5, not the
    // entity's own 0.3.
    EXPECT_FLOAT_EQ(cam.nearLookPoint.y, 1.5f);
    EXPECT_FLOAT_EQ(cam.nearLookPoint.z, -10.0f);
    world.position = Vec3{-2, 0, 2};
    Frames(1);
    EXPECT_FLOAT_EQ(cam.nearLookPoint.x, -2.0f);
    // Renamed away: the selection is gone and the follow stops.
    ASSERT_TRUE(world.container->RenameEntity(world.handle, "Selection_Old"));
    Frames(1);
    // The entity still exists under its handle, so the follow depends on the name and is checked
    // again during the update.
    EXPECT_FALSE(ctl.followed);
    // Leaving hides a shown cursor.
    ctl.inputMode = 1;
    ctl.Activate(false);
    EXPECT_EQ(ctl.inputMode, 0);
    EXPECT_EQ(FakeApp::Cursor(), (std::vector<bool>{false}));
}

// Needs no fixture, as the rule depends on its four arguments alone. With two heads, mode 0 gives
// controller 0 the turns of the side that is not the main one, mode 1 those of the main side, mode
// 2 shares them between both controllers, and mode 3 lets neither act.
TEST(ChessControllerTurn, SplitScreenTable)
{
    // {mode, side on turn is the main side} -> controller 0, controller 1 (two-headed).
    const struct {
        int mode;
        bool mainOnTurn;
        bool first, second;
    } cases[] = {{0, true, false, false}, {0, false, true, false}, {1, true, true, false}, {1, false, false, false},
                 {2, true, true, false},  {2, false, false, true}, {3, true, false, false}, {3, false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChessControllerMayAct(0, true, c.mainOnTurn, c.mode), c.first) << c.mode << c.mainOnTurn;
        EXPECT_EQ(ChessControllerMayAct(1, true, c.mainOnTurn, c.mode), c.second) << c.mode << c.mainOnTurn;
        // With a single head the mode and the side on turn do not matter: controller 0 may act and
        // controller 1 may not.
        EXPECT_TRUE(ChessControllerMayAct(0, false, c.mainOnTurn, c.mode));
        EXPECT_FALSE(ChessControllerMayAct(1, false, c.mainOnTurn, c.mode));
    }
}

TEST_F(ChessControllerTest, PadSticksAndTriggers)
{
    LoadPresets("0.9, 0.5, 0.2, 0.0");
    cvars::cc_zoomMode.SetInt(0);
    const struct {
        // 8689 and 30 are XInput's right stick dead zone and trigger threshold, and both still
        // count as rest. Beyond the dead zone the speed grows from zero: 20729 - 8689 = 12040 of
        // 24078 gives about 1.25. The reading -32768 lies one step beyond the positive end and is
        // held to full speed, -2.5.
        int16_t rx, ry;
        uint8_t lt, rt;
        float h, v, z;
    } cases[] = {{8689, -8689, 30, 30, 0, 0, 0},        {32767, 0, 0, 0, 2.5f, 0, 0},
                 {-32768, 32767, 0, 0, -2.5f, 1.2f, 0}, {0, 0, 255, 0, 0, 0, 40},
                 {0, 0, 0, 255, 0, 0, -40},             {8690 + 12039, 0, 0, 0, 2.5f * 12040 / 24078, 0, 0}};
    for (const auto& c : cases) {
        // Cleared for each case, so that a speed left by the case before cannot pass for this
        // one's result.
        ctl.horizontalSpeed = ctl.verticalSpeed = ctl.zoomSpeed = 0;
        plat::GamepadState pad;
        pad.thumbRX = c.rx;
        pad.thumbRY = c.ry;
        pad.leftTrigger = c.lt;
        pad.rightTrigger = c.rt;
        ctl.ApplyPadState(pad);
        EXPECT_NEAR(ctl.horizontalSpeed, c.h, 1e-5) << c.rx;
        EXPECT_NEAR(ctl.verticalSpeed, c.v, 1e-5) << c.ry;
        EXPECT_NEAR(ctl.zoomSpeed, c.z, 1e-4) << int(c.lt) << " " << int(c.rt);
    }
    EXPECT_EQ(ctl.inputMode, 2);
    cvars::cc_inverseGamepadV.SetInt(1);
    plat::GamepadState up;
    up.thumbRY = 32767;
    ctl.ApplyPadState(up);
    EXPECT_NEAR(ctl.verticalSpeed, -1.2f, 1e-5);
    // In preset mode one long trigger press moves one preset.
    cvars::cc_zoomMode.SetInt(1);
    ctl.SetZoomPreset(1);
    plat::GamepadState trigger;
    trigger.rightTrigger = 255;
    // Five readings of one long press move from preset 1 to 2 only. The latch blocks further steps
    // until a reading with the trigger at rest clears it.
    for (int i = 0; i < 5; ++i) ctl.ApplyPadState(trigger);
    EXPECT_EQ(ctl.currentPreset, 2);
    ctl.ApplyPadState(plat::GamepadState());
    EXPECT_FALSE(ctl.padZoomLatch);
    ctl.ApplyPadState(trigger);
    EXPECT_EQ(ctl.currentPreset, 3);
    ctl.ApplyPadState(plat::GamepadState());  // letting go of the close-up returns
    EXPECT_EQ(ctl.currentPreset, 2);
}

TEST_F(ChessControllerTest, HeldKeysGrowToFullSpeed)
{
    ctl.moveKeys = 1 | 2 | 4;
    ctl.zoomKeys = 1;
    GameClock::realDelta = 0.75f;
    ctl.KeyboardInput();
    // The speed grows with the time held: 0.55 after 0.75 s, and no more than 0.9 after the 2.25 s
    // of three calls. A grow time of zero further down must give that same full speed and not a
    // division by zero.
    EXPECT_FLOAT_EQ(ctl.keySpeed, 0.55f);
    EXPECT_FLOAT_EQ(ctl.horizontalSpeed, 0.55f * 2.5f);  // right wins over left
    EXPECT_FLOAT_EQ(ctl.verticalSpeed, -0.55f * 1.2f);
    EXPECT_FLOAT_EQ(ctl.zoomSpeed, -0.55f * 40.0f);
    ctl.KeyboardInput();
    ctl.KeyboardInput();
    EXPECT_FLOAT_EQ(ctl.keySpeed, 0.9f);
    cvars::cc_keyboardGrowTime.SetFloat(0.0f);
    ctl.KeyboardInput();
    EXPECT_FLOAT_EQ(ctl.keySpeed, 0.9f);
    ctl.moveKeys = ctl.zoomKeys = 0;
    ctl.KeyboardInput();
    EXPECT_EQ(ctl.keyHoldTime, 0.0f);
}

TEST_F(ChessControllerTest, TheLeftStickMovesTheSelection)
{
    ASSERT_TRUE(Run("select = { MovePress = function(self, x, y) record('press', x, y) end,"
                    " MoveUnPress = function(self) record('release') end }"));
    const struct {
        int16_t x, y;
    } pushes[] = {{32767, 0}, {0, 32767}, {-20000, -20000}, {0, 0}};
    for (const auto& p : pushes) {
        plat::GamepadState pad;
        pad.thumbLX = p.x;
        pad.thumbLY = p.y;
        ctl.ApplyPadState(pad);
        if (p.x == 32767) EXPECT_EQ(Show("select.SmartMove"), "true");
    }
    // Three pushes in a row make one press. While the stick stays out, a new direction is only
    // written to movex and movey, and the script hears of the release once, when the stick is back
    // in the middle.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"press 1 0", "release"}));
    // The last push was left and down, (-20000, -20000): stick y points up and movey the other
    // way, hence 1. The release clears SmartMove but leaves the direction standing.
    EXPECT_EQ(Show("select.movex .. ' ' .. select.movey"), "-1 1");
    EXPECT_EQ(Show("select.SmartMove"), "false");
    // Inside the dead zone nothing happens.
    plat::GamepadState still;
    // 7849 is XInput's left stick dead zone, and the limit itself still counts as rest.
    still.thumbLX = 7849;
    ctl.ApplyPadState(still);
    EXPECT_FALSE(ctl.padMovePressed);
}

// Where a world point appears on the screen, in pixels, through the camera's matrices.
Vec2 OnScreen(const ChessCamera& cam, const Vec3& p)
{
    Matrix44 view, proj;
    cam.GetViewMatrix(&view);
    cam.GetProjectionMatrix(&proj);
    const Matrix44 m = Matrix44::Multiply(view, proj);
    const float v[4] = {p.x, p.y, p.z, 1};
    float c[4] = {};
    // A row vector times the matrix, which is why the view comes first in the product above.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) c[j] += v[i] * m.m[i][j];
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // The division by c[3] gives the perspective. Screen y runs downwards, so it is subtracted:
    // the upper edge, +1, becomes pixel 0.
    return {(c[0] / c[3] + 1) * 0.5f * w, (1 - c[1] / c[3]) * 0.5f * h};
}

TEST_F(ChessControllerTest, ThePickedSquareIsTheOneDrawnUnderTheCursor)
{
    ASSERT_TRUE(Run("select = { Target = function(self, r, c) record('target', r, c) end }"));
    // No frame has run in this test, so the camera is placed on its orbit by hand before its
    // matrices are read.
    cam.UpdateOrbit();
    for (float offset : {0.0f, 0.5f}) {
        cvars::cc_cameraScreenOffsetX.SetFloat(offset);
        for (const ChessPick square : {ChessPick{3, 5}, ChessPick{1, 1}, ChessPick{8, 8}, ChessPick{6, 2}}) {
            // The centre of a square on a board with squares 4 units wide: row 3, column 5 lies at
            // x = 18 - 12 = 6, z = -18 + 20 = 2. Rows and columns count from 1 to 8.
            const Vec2 at = OnScreen(cam, Vec3{18.0f - 4.0f * square.row, 0, -18.0f + 4.0f * square.column});
            FakeApp::X() = at.x;
            FakeApp::Y() = at.y;
            const ChessPick got = ctl.Pick();
            EXPECT_EQ(got.row, square.row) << offset;
            EXPECT_EQ(got.column, square.column) << offset;
        }
    }
    // The picture moved with the offset: the same cursor now shows another square.
    const Vec2 shifted = OnScreen(cam, Vec3{6, 0, 2});
    // The point above was projected with 0.5, the loop's last offset, so this reset has to come
    // after it. The rest of the test runs without an offset.
    cvars::cc_cameraScreenOffsetX.SetFloat(0.0f);
    EXPECT_GT(std::fabs(OnScreen(cam, Vec3{6, 0, 2}).x - shifted.x), 10.0f);
    // Hovering tells the scripts the square and shows the cursor; off the board nothing.
    const Vec2 at = OnScreen(cam, Vec3{6, 0, 2});
    FakeApp::X() = at.x;
    FakeApp::Y() = at.y;
    // The square comes from the cursor position set above. The movement of 3 pixels is only what
    // makes it a mouse event.
    ctl.MouseInput(3, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"target 3 5"}));
    EXPECT_EQ(FakeApp::Cursor(), (std::vector<bool>{true}));
    EXPECT_EQ(ctl.inputMode, 1);
    ClearCalls();
    FakeApp::X() = 0;
    FakeApp::Y() = 0;
    EXPECT_EQ(ctl.Pick().row, -1);
    EXPECT_FALSE(ctl.HasPickedSquare());
    ctl.MouseInput(3, 0);
    EXPECT_TRUE(Calls().empty());
    // Free look turns the camera instead of picking; the first movement
    // after the button went down only sets where the drag starts (it may be
    // a jump from a cursor position the window did not know yet).
    ctl.moveKeys = 0x10;
    const float angle = cam.horizontalAngle, vertical = cam.verticalAngle;
    ctl.MouseInput(300, 400);
    EXPECT_EQ(cam.horizontalAngle, angle);
    EXPECT_EQ(cam.verticalAngle, vertical);
    ctl.MouseInput(100, 0);
    EXPECT_NEAR(cam.horizontalAngle, angle - 100 * 0.005f, 1e-5);
    // Released and pressed again: a new drag, a new start.
    ctl.moveKeys = 0;
    // A movement with the button up is needed here, as this is where the controller notices that
    // the drag has ended. The next 100 pixels then only set a new start, and the angle stays where
    // it was.
    ctl.MouseInput(3, 0);
    ctl.moveKeys = 0x10;
    ctl.MouseInput(100, 0);
    EXPECT_NEAR(cam.horizontalAngle, angle - 100 * 0.005f, 1e-5);
    ctl.MouseInput(0, -20);
    EXPECT_NEAR(cam.verticalAngle, vertical + 20 * 0.005f, 1e-5);
    // Without an active camera nothing is picked.
    FakeApp::Camera() = nullptr;
    EXPECT_EQ(ctl.Pick().column, -1);
}

TEST_F(ChessControllerTest, TwoHeadedGamesKeepTheMouseOut)
{
    ASSERT_TRUE(Run("game = { currentSide = 1, mainSide = 0, Is2Headed = function(self) return true end }"
                    " select = { Target = function(self, r, c) record('target', r, c) end }"));
    ctl.ReadGameSides();
    EXPECT_TRUE(ctl.twoHeaded);
    EXPECT_TRUE(ctl.sidesDiffer);
    // The side on turn is not the main one, and only the second controller may act, as in the mode
    // 2 row of SplitScreenTable.
    EXPECT_FALSE(ctl.IsPrimaryControllerTurn());
    EXPECT_TRUE(ctl.IsSecondaryControllerTurn());
    cam.UpdateOrbit();
    // The square at row 3, column 5, which does reach the script in the picking test. The empty
    // call list below therefore comes from the turn rule and not from a cursor beside the board.
    const Vec2 at = OnScreen(cam, Vec3{6, 0, 2});
    FakeApp::X() = at.x;
    FakeApp::Y() = at.y;
    ctl.MouseInput(3, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(ctl.inputMode, 0);
}

}  // namespace
}  // namespace vk2::test
