/*
 * Moves a chess board camera each frame from mouse, key and pad input, mixed with timed animations
 * for zoom presets, the top view and the change of side. Update gathers input into three speeds,
 * adds inertia and applies them; the animation steps then overwrite distance or angles, and the
 * orbit is computed last. The resting base view is stored in savedViews, one per side in a
 * two-headed game, and the animations return to it. LoadZoomPresets needs to run before the preset
 * functions have any effect, and most steps need a camera to be set. Console variables supply
 * limits and speeds, and script tables supply presets and the shared wait flag.
 */
#include "chess/chess_board_controller.h"

#include <cmath>

#include "app/cameras/view_world.h"
#include "app/clock/game_clock.h"
#include "app/input/impulse_manager.h"
#include "chess/chess_hooks.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

ChessBoardController* g_chessBoardController = nullptr;

namespace {

constexpr float kPi = 3.14159265f;

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// Moves a speed towards 0 by `amount`; 0 once its sign would change.
float Decay(float speed, float amount)
{
    if (speed == 0.0f) return 0.0f;
    // A step past zero changes the sign and an exact step gives sign 0, so both end at rest: speed
    // 3 with amount 5 gives -2, hence 0. Without this the speed would swing back and forth around
    // zero.
    const float next = speed - Sign(speed) * amount;
    return Sign(next) != Sign(speed) ? 0.0f : next;
}

// Brings two horizontal angles within pi of each other: 2 pi comes off the
// larger when that makes their difference smaller.
void Unwrap(float& a, float& b)
{
    // Example: a = 6.2 and b = 0.1 lie 6.1 apart, but a - 2 pi is about -0.08, only 0.18 away, so
    // a becomes negative and a blend takes the short way round. Blend brings a negative result
    // back above zero.
    if (a > b) {
        if (std::fabs(a - kTwoPi - b) < std::fabs(a - b)) a -= kTwoPi;
    } else if (b > a) {
        if (std::fabs(b - kTwoPi - a) < std::fabs(a - b)) b -= kTwoPi;
    }
}

// Linear from `from` at t = 0 to `to` at t = 1. Horizontal angles should have gone through Unwrap
// first, or the camera may turn the long way round the board.
ChessCameraView Blend(const ChessCameraView& from, const ChessCameraView& to, float t)
{
    ChessCameraView v;
    v.distance = from.distance + (to.distance - from.distance) * t;
    v.horizontal = from.horizontal + (to.horizontal - from.horizontal) * t;
    v.vertical = from.vertical + (to.vertical - from.vertical) * t;
    if (v.horizontal < 0.0f) v.horizontal += kTwoPi;
    return v;
}

bool ScriptTable(ScriptDict& out, const char* name)
{
    // The running check comes first so that no table is looked up while the script server is down;
    // callers treat false as "no data".
    return g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(out, name);
}

bool GameWaits()
{
    ScriptDict game;
    bool wait = false;
    // A missing table or field counts as not waiting, so view changes still work without scripts.
    return ScriptTable(game, "game") && game.GetBool("wait", wait) && wait;
}

void SetGameWait(bool wait)
{
    ScriptDict game;
    if (ScriptTable(game, "game")) game.SetBool("wait", wait);
}

}  // namespace

// In a two-headed game, mode 0 gives controller 0 the side that is not the main one, mode 1 gives
// it the main side, and mode 2 gives the main side to controller 0 and the other to controller 1.
// With any other mode no pad acts.
bool ChessControllerMayAct(int controller, bool twoHeaded, bool sideOnTurnIsMain, int32_t mode)
{
    if (!twoHeaded) return controller == 0;
    const bool other = !sideOnTurnIsMain;
    if (controller == 0) {
        if (mode == 0) return other;
        if (mode == 1 || mode == 2) return !other;
        return false;
    }
    return controller == 1 && mode == 2 && other;
}

bool OnBoardAutorotateChanged(CVar*, uint32_t)
{
    // Player turning is switched off while the camera turns itself. The callback can run with no
    // controller or camera, so both are tested.
    if (g_chessBoardController && g_chessBoardController->camera)
        g_chessBoardController->camera->allowHorizontal = cvars::cc_autorotate.GetInt() == 0;
    return true;
}

bool OnBoardZoomModeChanged(CVar*, uint32_t)
{
    if (g_chessBoardController) g_chessBoardController->SetZoomMode(cvars::cc_zoomMode.GetInt());
    return true;
}

ChessBoardController::ChessBoardController()
{
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // Squares are 4 units wide: row 1 is centred at x = 14 and row 8 at x = -14, while
            // column 1 is at z = -14. Row and column 0 lie outside the 8 by 8 range that Pick
            // searches, which lets scripts' 1-based numbers index the array directly.
            const float x = 18.0f - 4.0f * float(r), z = -18.0f + 4.0f * float(c);
            pickBoxes[r][c] = BoundingBox(Vec3{x - 2.0f, -0.1f, z - 2.0f}, Vec3{x + 2.0f, 0.1f, z + 2.0f});
        }
    g_chessBoardController = this;
    InstallCVarHook(CVarHook::BoardAutorotate, &OnBoardAutorotateChanged);
    InstallCVarHook(CVarHook::BoardZoomMode, &OnBoardZoomModeChanged);
}

ChessBoardController::~ChessBoardController()
{
    // A controller constructed later may have taken over the pointer, so it is cleared only if it
    // still names this one. The hooks stay installed and rely on the null test.
    if (g_chessBoardController == this) g_chessBoardController = nullptr;
}

ChessCameraView ChessBoardController::CameraView() const
{
    return {camera->distance, camera->horizontalAngle, camera->verticalAngle};
}

void ChessBoardController::SetCameraView(const ChessCameraView& view)
{
    camera->distance = view.distance;
    camera->horizontalAngle = view.horizontal;
    camera->verticalAngle = view.vertical;
}

void ChessBoardController::FollowSelection()
{
    if (!followed || !camera) return;
    // The entity is looked up by name in the container each frame; its
    // position comes through the world the cameras see.
    const ai::EntityContainer* container = ai::GetEntityContainer();
    const ai::BaseEntity* selection = container ? container->GetEntityByName(kSelectionEntity) : nullptr;
    if (!selection) {
        // Following ends once the entity is missing; it does not resume by itself when the entity
        // returns, but when `followed` is set again, as Activate and LoadZoomPresets do.
        followed = false;
        return;
    }
    const Vec3 at = GetViewWorld().GetPos(selection->GetHandle());
    // The height is fixed at 1.5, so a selection that moves up or down does not tilt or lift the
    // view.
    camera->nearLookPoint = Vec3{at.x, 1.5f, at.z};
}

void ChessBoardController::ShowCursor(bool show)
{
    if (auto fn = GetChessGameHooks().showCursor) fn(show);
}

void ChessBoardController::LoadZoomPresets()
{
    presetCount = 0;
    ScriptDict cam;
    if (ScriptTable(cam, "camera")) {
        float countValue = 0.0f;
        cam.GetFloat("zoomCount", countValue);
        const int32_t count = int32_t(std::trunc(countValue));
        // The unsigned comparison rejects negative counts along with those above kMaxPresets,
        // which protects the presets array.
        if (uint32_t(count) > uint32_t(kMaxPresets)) {
            VK2_ERROR("Camera has to mach zoom presets");
        } else {
            ScriptDict zoom;
            cam.GetDict(zoom, "zoom");
            for (int32_t i = 0; i < count; ++i) {
                float value = 0.0f;
                // An unreadable entry is reported and skipped without leaving a gap, so
                // presetCount can end up smaller than the scripts' count.
                if (zoom.IsValid() && zoom.GetFloatAt(i, value)) presets[presetCount++] = value;
                else VK2_ERROR("Bad count of camera zoom presets");
            }
        }
    }
    const float dmin = cvars::cc_distanceMin.GetFloat(), dmax = cvars::cc_distanceMax.GetFloat();
    // Presets are fractions between the minimum and maximum distance. The last one is the
    // close-up, so the second to last is used here: with limits 10 and 50, a fraction of 0.25
    // gives 20.
    if (presetCount > 1) cvars::cc_distanceInd.SetFloat(dmin + (dmax - dmin) * presets[presetCount - 2]);
    SetZoomPreset(cvars::cc_zoomDiscretStartIndex.GetInt());
    SetViewMode(0, true);
    cvars::cc_cameraScreenOffsetX.SetFloat(0.0f);
    cvars::cc_cameraScreenOffsetY.SetFloat(0.0f);
    cvars::cc_cameraDistanceOffset.SetFloat(0.0f);
    if (!camera) return;
    // Must be set before FollowSelection, which returns at once otherwise and would leave the look
    // point unset for the orbit.
    followed = true;
    FollowSelection();
    camera->ResetToDefaults();
    camera->UpdateOrbit();
    // Both sides get a starting view, so the first change of side already has a target to turn to.
    for (int side = 0; side < 2; ++side) {
        const ChessCameraAngles a = camera->GetDefaultAngles(side);
        savedViews[side] = {camera->distance, a.horizontal, a.vertical};
    }
    sideChangeActive = false;
}

void ChessBoardController::Activate(bool on)
{
    if (on) {
        followed = true;
        FollowSelection();
        if (camera) camera->UpdateOrbit();
        return;
    }
    followed = false;
    // The cursor is hidden only if mouse input had shown it.
    if (inputMode == 1) ShowCursor(false);
    inputMode = 0;
}

void ChessBoardController::Update(float mouseDx, float mouseDy)
{
    // A game delta of zero stops the camera, yet movement is timed with the real delta, so it does
    // not follow changes in game speed.
    if (!camera || GetControlMode() != kControlChessBoard || GameClock::delta == 0.0f) return;
    const float dt = GameClock::realDelta;
    // Last frame's speeds are kept for the inertia below, because the input functions write a
    // speed only for the axes they drive.
    const float prevZoom = zoomSpeed, prevH = horizontalSpeed, prevV = verticalSpeed;
    zoomSpeed = horizontalSpeed = verticalSpeed = 0.0f;
    MouseInput(mouseDx, mouseDy);
    KeyboardInput();
    // Held keys win over the pad. The sides are not refreshed meanwhile either, so a change of
    // turn is noticed once the keys are released.
    if (moveKeys == 0 && zoomKeys == 0) {
        ReadGameSides();
        GamepadInput();
    }
    if (zoomSpeed == 0.0f && prevZoom != 0.0f && wheelVelocity == 0.0f)
        zoomSpeed = Decay(prevZoom, cvars::cc_cameraScrollShrink.GetFloat() * dt);
    // The two turning axes coast together: input on one stops the inertia of the other, so a new
    // turn is not mixed with an old one.
    if (horizontalSpeed == 0.0f && verticalSpeed == 0.0f && (prevH != 0.0f || prevV != 0.0f)) {
        horizontalSpeed = Decay(prevH, cvars::cc_cameraRotHorizShrink.GetFloat() * dt);
        verticalSpeed = Decay(prevV, cvars::cc_cameraRotVertShrink.GetFloat() * dt);
    }
    if (cvars::cc_autorotate.GetInt() != 0) horizontalSpeed = 0.0f;
    camera->Rotate(zoomSpeed, horizontalSpeed, verticalSpeed);
    AutoZoomStep(dt);
    if (transitionActive) TransitionStep(dt);
    else if (cvars::cc_autorotate.GetInt() != 0) AutoRotateStep(dt);
    SideChangeStep(dt);
    FollowSelection();
    camera->UpdateOrbit();
    // Saved only at rest in the base view. Saving during an animation would overwrite the very
    // view it is heading for or has to return to.
    if (viewMode == 0 && !transitionActive && !sideChangeActive) CurrentSavedView() = CameraView();
}

void ChessBoardController::SetZoomPreset(int32_t index)
{
    // An index naming no loaded preset changes nothing.
    if (index < 0 || index >= presetCount) return;
    currentPreset = index;
    const float dmin = cvars::cc_distanceMin.GetFloat(), dmax = cvars::cc_distanceMax.GetFloat();
    // Changes the default distance, not the camera itself, and cancels a running glide;
    // ZoomToPreset is the one that moves the camera.
    cvars::cc_defDistance.SetFloat(dmin + (dmax - dmin) * presets[index]);
    autoZoomActive = false;
}

void ChessBoardController::ZoomToPreset(int32_t index)
{
    if (viewMode != 0 || presetCount == 0 || !camera) return;
    // Clamping lets callers pass currentPreset + 1 or presetCount - 2 unchecked: with three
    // presets 3 becomes 2, and with a single preset -1 becomes 0.
    index = index < 0 ? 0 : index > presetCount - 1 ? presetCount - 1 : index;
    currentPreset = index;
    autoZoomFrom = ChessRangeRatio(camera->distance, cvars::cc_distanceMin.GetFloat(), cvars::cc_distanceMax.GetFloat());
    autoZoomTo = presets[index];
    if (autoZoomFrom != autoZoomTo) {
        autoZoomActive = true;
        autoZoomT = 0.0f;
    }
}

void ChessBoardController::AutoZoomStep(float dt)
{
    if (!autoZoomActive) return;
    autoZoomT += dt * cvars::cc_autoZoomSpeed.GetFloat();
    if (autoZoomT > 1.0f) {
        autoZoomT = 1.0f;
        autoZoomActive = false;
    }
    // Cubic ease-out, fast at first and slow at the end: halfway in time u is -0.5 and the factor
    // 0.875, so a glide from 0.2 to 0.6 is already at 0.55.
    const float u = autoZoomT - 1.0f;
    const float n = autoZoomFrom + (1.0f + u * u * u) * (autoZoomTo - autoZoomFrom);
    const float dmin = cvars::cc_distanceMin.GetFloat(), dmax = cvars::cc_distanceMax.GetFloat();
    camera->distance = dmin + (dmax - dmin) * n;
}

void ChessBoardController::SetZoomMode(int32_t mode)
{
    if (mode == zoomMode) return;
    zoomMode = mode;
    if (mode == 1) ZoomToPreset(cvars::cc_zoomDiscretStartIndex.GetInt());
}

void ChessBoardController::ZoomStep(int32_t direction, bool press, bool instant)
{
    if (!camera) return;
    const bool closer = direction == 1;
    const float d = camera->distance;
    const bool atLimit = closer ? d < cvars::cc_distanceMin.GetFloat() + 0.001f : d > cvars::cc_distanceMax.GetFloat() - 0.001f;
    // At a limit even a key release lands here, so it clears both zoom bits, and it is also a way
    // out of the close-up.
    if (atLimit) {
        if (AtLastPreset()) ZoomToPreset(presetCount - 2);
        zoomKeys = 0;
        return;
    }
    const uint32_t bit = closer ? 1u : 2u;
    if (zoomMode == 1) {
        // Releasing the key ends the close-up, which therefore lasts while the key is held. A
        // higher preset index means closer.
        if (!press && !instant) {
            if (AtLastPreset()) ZoomToPreset(presetCount - 2);
            return;
        }
        if (!closer) ZoomToPreset(currentPreset - 1);
        else if (press || currentPreset < presetCount - 2) ZoomToPreset(currentPreset + 1);  // the wheel never enters the close-up
        return;
    }
    if (instant) {
        const float speed = cvars::cc_mouseScrollSpeed.GetFloat();
        // Wheel steps add up, so quick scrolling zooms faster; MouseInput spends this velocity
        // over the following frames.
        wheelVelocity += closer ? -speed : speed;
        zoomKeys = 0;
    } else if (press) {
        zoomKeys |= bit;
    } else {
        zoomKeys &= ~bit;
    }
}

bool ChessBoardController::IsAutoRotating() const
{
    return camera && cvars::cc_autorotate.GetInt() != 0 &&
           std::fabs(camera->horizontalAngle - ChessSideAngle(currentSide)) > 0.01f;
}

void ChessBoardController::CallModeSky(int32_t mode)
{
    if (mode == 2) return;
    ScriptDict board;
    if (ScriptTable(board, "board") && board.BeginMethodCall("ModeSky")) {
        board.PushBool(mode == 1);
        board.Call();
    }
}

void ChessBoardController::SetViewMode(int32_t mode, bool instant)
{
    if (!camera || mode == viewMode || cvars::cc_toggle2d3d.GetInt() == 0 || AtLastPreset() || IsAutoRotating()) return;
    // The wait flag is also set during a transition, so a second animated switch is refused until
    // the first one ends. Instant switches pass.
    if (!instant && GameWaits()) return;
    viewMode = mode;
    autoZoomActive = false;
    if (!(mode == 1 && twoHeaded)) cvars::cc_autorotate.SetInt(0);
    // Must follow the write to cc_autorotate, whose change callback also sets allowHorizontal and
    // could allow turning in the top view.
    camera->allowHorizontal = camera->allowVertical = camera->allowZoom = mode == 0;
    // Skipped in mid-transition, when the camera is between the two views and its position is no
    // base view worth returning to.
    if (mode == 1 && (transitionT == 0.0f || transitionT >= 1.0f)) CurrentSavedView() = CameraView();
    if (!instant) {
        SetGameWait(true);
        transitionActive = true;
        transitionT = 0.0f;
        return;
    }
    if (mode == 0) {
        camera->ResetToDefaults();
    } else {
        camera->horizontalAngle = ChessSideAngle(cvars::cc_autorotate.GetInt() != 0 ? currentSide : 0);
        camera->verticalAngle = cvars::cc_vertAngleMin.GetFloat();
        camera->distance = cvars::cc_distanceMax.GetFloat();
    }
    CallModeSky(mode);
    transitionActive = false;
}

void ChessBoardController::TransitionStep(float dt)
{
    transitionT = ChessClamp(transitionT + dt * cvars::cc_toggle2d3dSpeed.GetFloat(), 0.0f, 1.0f);
    // A copy, since Unwrap may shift the angle by a full turn and the saved view must keep its
    // own.
    ChessCameraView base = CurrentSavedView();
    ChessCameraView top{cvars::cc_distanceMax.GetFloat(), ChessSideAngle(twoHeaded ? currentSide : mainSide),
                        cvars::cc_vertAngleMin.GetFloat()};
    Unwrap(base.horizontal, top.horizontal);
    // The weight of the base view: a quarter of the way into the top view it is 0.75, and on the
    // way back it grows from 0 to 1.
    const float m = viewMode == 1 ? 1.0f - transitionT : transitionT;
    SetCameraView(Blend(top, base, m));
    if (transitionT >= 1.0f) {
        SetGameWait(false);
        CallModeSky(viewMode);
        transitionActive = false;
        // Turning to the side on turn begins only once the top view is reached.
        if (viewMode == 1 && twoHeaded) cvars::cc_autorotate.SetInt(1);
    }
}

void ChessBoardController::AutoRotateStep(float dt)
{
    const float target = ChessSideAngle(currentSide);
    const float diff = target - camera->horizontalAngle;
    const float step = Sign(diff) * dt * cvars::cc_autorotateSpeed.GetFloat();
    // The last step lands exactly on the target instead of overshooting: with 0.01 left and a step
    // of 0.03 the angle becomes the target.
    camera->horizontalAngle = std::fabs(step) >= std::fabs(diff) ? target : camera->horizontalAngle + step;
}

void ChessBoardController::SideChangeStep(float dt)
{
    if (!sideChangeActive || transitionActive || cvars::cc_autorotate.GetInt() != 0 ||
        cvars::cc_togglePlayerSide.GetInt() == 0)
        return;
    sideChangeT = ChessClamp(sideChangeT + dt * cvars::cc_playerSideChangeSpeed.GetFloat(), 0.0f, 1.0f);
    ChessCameraView start = sideChangeStart;
    // ReadGameSides has already switched currentSide, so this is the new side's view. Update
    // leaves it untouched while the change runs.
    ChessCameraView target = CurrentSavedView();
    Unwrap(start.horizontal, target.horizontal);
    SetCameraView(Blend(start, target, sideChangeT));
    if (sideChangeT >= 1.0f) sideChangeActive = false;
}

}  // namespace vk2
