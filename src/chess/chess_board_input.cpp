// The board controller's input: mouse look and hover picking, held camera
// keys, the game pad's sticks and triggers, the scripts' sides and selection.
#include <cmath>

#include "app/clock/game_clock.h"
#include "app/input/input_devices.h"
#include "chess/chess_board_controller.h"
#include "chess/chess_hooks.h"
#include "core/console/cvar_table.h"
#include "core/math/ray.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

bool ScriptTable(ScriptDict& out, const char* name)
{
    return g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(out, name);
}

// A stick axis beyond its dead zone as -1..1 (full deflection either way gives 1).
float StickAxis(int16_t value, int deadZone)
{
    const int v = value;
    // Held as int because the magnitude of -32768 does not fit in 16 bits.
    const int magnitude = v < 0 ? -v : v;
    if (magnitude <= deadZone) return 0.0f;
    // The negative side reaches one unit further, so each direction has its own range. With a dead
    // zone of 8689, a value of 20728 gives 12039 / 24078 = 0.5.
    const float range = v > 0 ? float(32767 - deadZone) : float(32768 - deadZone);
    return Sign(float(v)) * float(magnitude - deadZone) / range;
}

// Not rescaled past the threshold: 30 gives 0 while 31 jumps to about 0.12.
float TriggerValue(uint8_t value) { return value > 30 ? float(value) / 255.0f : 0.0f; }

}  // namespace

bool ChessBoardController::IsPrimaryControllerTurn() const
{
    // sidesDiffer is as fresh as the last ReadGameSides, so GamepadInput needs that call before
    // it.
    return ChessControllerMayAct(0, twoHeaded, !sidesDiffer, cvars::sv_splitScreenControllerMode.GetInt());
}

bool ChessBoardController::IsSecondaryControllerTurn() const
{
    return ChessControllerMayAct(1, twoHeaded, !sidesDiffer, cvars::sv_splitScreenControllerMode.GetInt());
}

ChessPick ChessBoardController::Pick() const
{
    const ChessGameHooks& hooks = GetChessGameHooks();
    rend::Camera* active = hooks.activeCamera ? hooks.activeCamera() : nullptr;
    float x = 0.0f, y = 0.0f;
    // Every hook is optional; a missing one, no camera or no cursor position gives row and column
    // -1, the same as a miss.
    if (!active || !hooks.appExists || !hooks.appExists() || !hooks.cursorPosition || !hooks.cursorPosition(x, y)) return {};
    const float width = float(cvars::r_width.GetInt()), height = float(cvars::r_height.GetInt());
    // Undo the camera's shift of the picture.
    x -= cvars::cc_cameraScreenOffsetX.GetFloat() * width * 0.5f;
    // Offsets count in half screens: 0.5 at a height of 1080 moves the point by 270 pixels. The
    // vertical sign is the opposite of the horizontal one.
    y += cvars::cc_cameraScreenOffsetY.GetFloat() * height * 0.5f;
    Matrix44 view, projection;
    active->GetViewMatrix(&view);
    active->GetProjectionMatrix(&projection);
    const Vec3 dir = ScreenPointToRayDir(view, Vec2{x, y}, projection.m[0][0], projection.m[1][1], width, height);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            Vec3 hit;
            // The first box hit in row, then column order wins; distances are not compared.
            if (RayBoxIntersect(active->position, dir, pickBoxes[r][c], hit)) return {r, c};
        }
    return {};
}

bool ChessBoardController::HasPickedSquare() const
{
    const ChessPick p = Pick();
    return p.row >= 1 && p.column >= 1;
}

void ChessBoardController::HoverPick()
{
    // In the close-up the selection stays put, so the camera that follows it does not wander with
    // the pointer.
    if (AtLastPreset()) return;
    const ChessPick p = Pick();
    if (p.row < 1 || p.column < 1) return;
    ScriptDict select;
    if (ScriptTable(select, "select") && select.BeginMethodCall("Target")) {
        select.PushInt(p.row);
        select.PushInt(p.column);
        select.Call();
    }
}

void ChessBoardController::MouseInput(float dx, float dy)
{
    // While a pad has the turn in a two-headed game the mouse is ignored altogether, wheel
    // coasting included.
    if (twoHeaded && (IsPrimaryControllerTurn() || IsSecondaryControllerTurn())) return;
    const float dt = GameClock::realDelta;
    if (wheelVelocity != 0.0f) {
        // The current velocity is used before it shrinks, so even a small wheel step moves the
        // camera for one frame. KeyboardInput runs later and may replace this speed.
        zoomSpeed = wheelVelocity;
        const float next = wheelVelocity - Sign(wheelVelocity) * cvars::cc_mouseScrollShrink.GetFloat() * dt;
        wheelVelocity = Sign(next) != Sign(wheelVelocity) ? 0.0f : next;
    }
    // Bit 0x10 is the free-look button. Resetting before the no-movement return makes a release
    // count even when the pointer is still.
    if (!(moveKeys & 0x10)) freeLookMoved = false;
    if (dx == 0.0f && dy == 0.0f) return;
    if (cvars::cc_inverseMouseV.GetInt() != 0) dy = -dy;
    if (moveKeys & 0x10) {
        const float s = cvars::mouse_sensitivity.GetFloat();
        const bool first = !freeLookMoved;
        freeLookMoved = true;
        if (camera && !first)
            camera->AddAngles(dx * s * cvars::cc_mouseSensitivityHorizontal.GetFloat(),
                              dy * s * cvars::cc_mouseSensitivityVertical.GetFloat());
    } else {
        HoverPick();
    }
    // The mode test limits the cursor call to the moment the mouse takes over from other input.
    if (inputMode != 1) {
        ShowCursor(true);
        inputMode = 1;
    }
}

void ChessBoardController::KeyboardInput()
{
    if (moveKeys == 0 && zoomKeys == 0) {
        keyHoldTime = 0.0f;
        return;
    }
    const float grow = cvars::cc_keyboardGrowTime.GetFloat();
    const float start = cvars::cc_keyboardStartSpeed.GetFloat(), top = cvars::cc_keyboardMaxSpeed.GetFloat();
    keyHoldTime += GameClock::realDelta;
    if (keyHoldTime > grow) keyHoldTime = grow;
    // No growing time: full speed at once.
    keySpeed = grow > 0.0f ? start + (top - start) / grow * keyHoldTime : top;
    const float sx = cvars::cc_speedX.GetFloat(), sz = cvars::cc_speedZ.GetFloat(), sr = cvars::cc_speedR.GetFloat();
    // When opposite keys are held together, the later test wins rather than the two cancelling
    // out.
    if (moveKeys & 1) horizontalSpeed = -keySpeed * sx;
    if (moveKeys & 2) horizontalSpeed = keySpeed * sx;
    if (moveKeys & 4) verticalSpeed = -keySpeed * sz;
    if (moveKeys & 8) verticalSpeed = keySpeed * sz;
    if (zoomKeys & 1) zoomSpeed = -keySpeed * sr;
    if (zoomKeys & 2) zoomSpeed = keySpeed * sr;
}

void ChessBoardController::ReadGameSides()
{
    const int32_t previous = currentSide;
    // Cleared first, so without the script table the game counts as one-headed; currentSide and
    // mainSide keep their last values.
    twoHeaded = false;
    sidesDiffer = false;
    ScriptDict game;
    if (ScriptTable(game, "game")) {
        float value = 0.0f;
        // Any value above zero is side 1, and zero, negative or missing is side 0, which keeps the
        // result usable as an index into savedViews.
        currentSide = game.GetFloat("currentSide", value) && value > 0.0f ? 1 : 0;
        value = 0.0f;
        mainSide = game.GetFloat("mainSide", value) && value > 0.0f ? 1 : 0;
        sidesDiffer = mainSide != currentSide;
        bool two = false;
        if (game.BeginMethodCall("Is2Headed") && game.CallGetBool(two)) twoHeaded = two;
    }
    if (currentSide != previous && twoHeaded && viewMode == 0 && camera) {
        // The turn starts from where the camera is now, even if an earlier turn has not finished;
        // SideChangeStep takes it to the new side's saved view.
        sideChangeStart = {camera->distance, camera->horizontalAngle, camera->verticalAngle};
        sideChangeActive = true;
        sideChangeT = 0.0f;
        if (AtLastPreset()) ZoomToPreset(presetCount - 2);
    }
}

void ChessBoardController::GamepadInput()
{
    InputDevices* devices = GetInputDevices();
    int pad = -1;
    if (IsPrimaryControllerTurn()) pad = devices ? devices->primaryPad : -1;
    else if (IsSecondaryControllerTurn()) pad = devices ? devices->secondaryPad : -1;
    else {
        // A stick still held when the turn passes on must be released for the scripts, or their
        // selection would remain in the pressed state.
        if (padMovePressed) SelectionMove(0.0f, 0.0f);
        return;
    }
    if (!devices || pad < 0 || pad > 3 || !IsXInputPadConnected(pad)) return;
    ApplyPadState(devices->Pad(pad));
}

void ChessBoardController::ApplyPadState(const plat::GamepadState& state)
{
    const float z = (TriggerValue(state.leftTrigger) - TriggerValue(state.rightTrigger)) * cvars::cc_speedR.GetFloat();
    const float h = cvars::cc_speedX.GetFloat() * StickAxis(state.thumbRX, 8689);
    float v = cvars::cc_speedZ.GetFloat() * StickAxis(state.thumbRY, 8689);
    if (cvars::cc_inverseGamepadV.GetInt() != 0) v = -v;
    // With the right stick and triggers at rest nothing is written, which leaves the speeds at
    // zero for Update's inertia to take over.
    if (h != 0.0f || v != 0.0f || z != 0.0f) {
        if (zoomMode == 0) zoomSpeed = z;
        else if (!padZoomLatch && z != 0.0f) ZoomToPreset(z > 0.0f ? currentPreset - 1 : currentPreset + 1);
        horizontalSpeed = h;
        verticalSpeed = v;
        if (inputMode != 2) {
            if (inputMode == 1) ShowCursor(false);
            inputMode = 2;
        }
    }
    // Letting go of the trigger leaves the close-up. This reads last frame's latch, so it must
    // stay ahead of the update below.
    if (z == 0.0f && padZoomLatch && AtLastPreset()) ZoomToPreset(presetCount - 2);
    padZoomLatch = z != 0.0f;
    // Called for a centred stick too, since that is how SelectionMove learns of the release.
    SelectionMove(StickAxis(state.thumbLX, 7849), StickAxis(state.thumbLY, 7849));
}

void ChessBoardController::SelectionMove(float x, float y)
{
    const int mx = x > 0.2f ? 1 : x < -0.2f ? -1 : 0;
    const int my = y > 0.2f ? -1 : y < -0.2f ? 1 : 0;  // pushing up selects the row above
    ScriptDict select;
    if (!ScriptTable(select, "select")) return;
    if (mx != 0 || my != 0) {
        // Only the first deflection calls MovePress; while the stick stays out, later frames just
        // update the direction, so turning it from right to up does not count as a new press.
        if (padMovePressed) {
            select.SetInt("movex", mx);
            select.SetInt("movey", my);
            return;
        }
        padMovePressed = true;
        select.SetBool("SmartMove", true);
        if (select.BeginMethodCall("MovePress")) {
            select.PushInt(mx);
            select.PushInt(my);
            select.Call();
        }
        return;
    }
    // The release is sent once. SmartMove is cleared after MoveUnPress, so the flag is still set
    // while that method runs.
    if (!padMovePressed) return;
    padMovePressed = false;
    if (select.BeginMethodCall("MoveUnPress")) select.Call();
    select.SetBool("SmartMove", false);
}

}  // namespace vk2
