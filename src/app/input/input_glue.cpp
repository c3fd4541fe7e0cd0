/*
 * Each frame's work falls into two passes that share the control mode. UpdateControlMode picks a
 * mode from the screen owners, the slideshow clock and the camera mode, then adjusts the cursor
 * and the bindings when something changed. UpdateGameInput polls the devices and hands stick
 * values to the cameras, the script callbacks and the steered pieces, according to the mode in
 * force. The message handlers run between these passes and test owners.consoleOpen first, so an
 * open console takes input ahead of the slideshow and the cameras.
 */
#include "app/input/input_glue.h"

#include <cmath>
#include <cstdio>

#include "app/cameras/cameras.h"
#include "app/cameras/cinematics.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_menu.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/console/cvar_table.h"
#include "render/commands/render_commands.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Stands in whenever InputGlue::pads is null; it holds no state of its own and reads through
// GetInputDevices().
PadSource g_devicePads;

// Lets callers do float arithmetic on a variable that may be stored as an integer, such as
// r_width.
float CVarNumber(const CVar& v) { return v.Type() == CVarType::Float ? v.GetFloat() : float(v.GetInt()); }

// Calls the global script function of that name with a table the filler
// writes; a missing function is no error.
template <typename Fill>
void CallScriptCallback(const char* name, Fill fill)
{
    if (!g_scriptServer.IsRunning())
        return;
    // The function is looked up again on each call, so a script that defines or replaces it later
    // is picked up without registration.
    ScriptDict globals, fn, table;
    if (!ScriptDict::GetGlobalTable(globals, "_G") || !globals.GetFunction(fn, name))
        return;
    ScriptDict::CreateTable(g_scriptServer.GetState(), table);
    // The table is complete before the call begins; between BeginFunctionCall and Call only the
    // argument is pushed.
    fill(table);
    if (!fn.BeginFunctionCall())
        return;
    fn.PushDict(table);
    fn.Call();
}

bool IsSkipKey(int code)
{
    // By the key-name table these are xinput start, back, a and b, then cell start, cross and
    // circle; 295 to 326 are joy1 to joy32. Second-pad codes such as 251 (xinput1_start) do not
    // skip.
    switch (code) {
        case 235: case 236: case 243: case 244: case 268: case 276: case 277: return true;
        default: return code >= 295 && code <= 326;
    }
}

}  // namespace

// The order of the tests is the priority. dummyMenu is tested twice: a debug menu with entries
// beats the interface and cinematics, while an empty one yields to both and only beats the camera
// modes. With dummyMenu on, no entries and a video playing, the result is kControlCinematic; once
// the video ends it is kControlDebugMenu.
uint32_t ChooseControlMode(const ScreenOwners& owners, const SlideshowState& slideshow, int cameraMode)
{
    if (owners.consoleOpen)
        return kControlConsole;
    // The debug menu on screen takes the keys, over the menus too.
    if (cvars::dummyMenu.GetBool() && GetDebugMenu().count > 0)
        return kControlDebugMenu;
    if (owners.uiNeedsInput)
        return kControlUi;
    if (owners.cinematicPlaying || slideshow.Running() || owners.videoPlaying)
        return kControlCinematic;
    if (cvars::dummyMenu.GetBool())
        return kControlDebugMenu;
    if (cameraMode == 6 || cameraMode == 10)
        return kControlCharacterCamera;
    if (cameraMode == 8)
        return kControlChessBoard;
    return kControlGame;
}

float ApplyStickDeadZone(int32_t v)
{
    // The dead zone is subtracted, not just cut off, so output rises from 0 at its edge instead of
    // jumping. The two factors differ because the negative range is one unit longer: 32767 gives
    // 24078 * 4.1531690e-5, about 1, and -32768 gives 24079 * -4.1529966e-5, about -1. A value of
    // 8689 still gives 0.
    const int32_t m = (v < 0 ? -v : v) - 8689;
    if (m <= 0)
        return 0.0f;
    return v > 0 ? float(m) * 4.1531690e-5f : float(m) * -4.1529966e-5f;
}

// ---- Pad source over the device state -----------------------------------------

void PadSource::Poll()
{
    if (InputDevices* d = GetInputDevices())
        d->PollGamepads();
}

// A PadResult of 0 means the last poll succeeded. On false the output is left untouched, so the
// caller must not read it.
bool PadSource::GetPad(int index, plat::GamepadState* out) const
{
    InputDevices* d = GetInputDevices();
    if (!d || index < 0 || index >= plat::kMaxPads || d->PadResult(index) != 0)
        return false;
    *out = d->Pad(index);
    return true;
}

bool PadSource::HasJoystick() const { return plat::HasJoystick(); }

bool PadSource::PollJoystick(plat::JoystickState* out)
{
    InputDevices* d = GetInputDevices();
    if (!d)
        return false;
    // The state is copied out even when the read failed; only the return value tells whether it
    // may be used.
    d->PollJoystick();
    *out = d->Joystick();
    return d->JoystickValid();
}

// The -1 given without devices fails the 0..3 range test in UpdateGameInput, which then treats the
// pad as absent.
int PadSource::PrimaryPad() const { return GetInputDevices() ? GetInputDevices()->primaryPad : -1; }
int PadSource::SecondaryPad() const { return GetInputDevices() ? GetInputDevices()->secondaryPad : -1; }

// ---- The glue -----------------------------------------------------------------

InputGlue::InputGlue()
{
    // A replacement must still change what GetControlMode returns: UpdateControlMode compares
    // against that, and would otherwise repeat the request on each call.
    setControlMode = [](uint32_t mode) { SetControlMode(mode); };
}

int InputGlue::CameraMode() const { return cameras ? cameras->currentMode : 0; }

void InputGlue::UpdateControlMode()
{
    const int cameraMode = CameraMode();
    // The first call adopts the current camera mode, so it does not count as a camera change by
    // itself.
    if (!haveLastCameraMode) {
        haveLastCameraMode = true;
        lastCameraMode = cameraMode;
    }
    // Works on a copy, so a cinematic found playing here does not stay set in owners after it
    // ends.
    ScreenOwners now = owners;
    if (Cinematics* c = GetCinematics())
        now.cinematicPlaying = now.cinematicPlaying || c->IsPlaying();
    const uint32_t mode = ChooseControlMode(now, slideshow, cameraMode);
    const uint32_t inForce = GetControlMode();
    // The cursor is touched only on a change of control mode or camera mode. A camera change alone
    // matters because kControlGame shows the cursor in some camera modes and hides it in others.
    if (mode != inForce || cameraMode != lastCameraMode) {
        lastCameraMode = cameraMode;
        bool show = false;
        switch (mode) {
            case kControlUi:
            case kControlConsole:
            case kControlDebugMenu: show = true; break;
            case kControlGame: show = cameraMode == 0 || cameraMode == 1 || cameraMode == 5; break;
            // The board is asked only at a change, and without the callback the cursor is hidden.
            // Cinematic and character camera modes fall to the default and hide it too.
            case kControlChessBoard: show = boardCursorShown && boardCursorShown(); break;
            default: break;
        }
        ShowCursor(show, false);
    }
    if (mode != inForce && setControlMode)
        setControlMode(mode);
}

// Counted calls act as nested requests, and a nonzero counter overrides the plain argument. From
// 0, a counted show makes the counter 1; an uncounted hide then leaves the cursor visible, and a
// counted hide returns the counter to 0, where the argument decides and the cursor disappears.
void InputGlue::ShowCursor(bool show, bool counted)
{
    if (counted)
        cursorCounter += show ? 1 : -1;
    const bool visible = cursorCounter > 0 ? true : (cursorCounter < 0 ? false : show);
    if (setCursorVisible)
        setCursorVisible(visible);
}

void InputGlue::OnKeyMessage(const BusMessage& m)
{
    if (m.id == kMsgKeyDown && m.a == 192) {
        if (toggleConsole)
            toggleConsole();
        // The mode is refreshed at once, not at the next frame, so bindings and cursor follow the
        // console immediately. The test below reads consoleOpen after the toggle has run.
        UpdateControlMode();
    }
    if (owners.consoleOpen) {
        if (consoleInput)
            consoleInput(m);
        return;
    }
    // A press of any key but the console's, or Escape's release, skips a
    // running slideshow; not the press that started it (the interface may
    // act on that press before this), which comes before its first step.
    const bool pressed = m.id == kMsgKeyDown && m.a != 192 && slideshow.Current() > 0.0f;
    // Escape's release has no time condition, so it can skip even while the clock stands at 0.
    const bool skipKey = pressed || (m.id == kMsgKeyUp && m.a == 27);
    if (skipKey && slideshow.Running())
        slideshow.RequestSkip();
}

void InputGlue::OnMouseMessage(const BusMessage& m)
{
    if (owners.consoleOpen) {
        if (consoleInput)
            consoleInput(m);
        return;
    }
    const uint32_t mode = GetControlMode();
    // Camera controls stay live in the remaining modes, the debug menu included.
    if (mode == kControlUi || mode == kControlConsole || mode == kControlCinematic)
        return;
    if (!cameras)
        return;
    if (m.id == kMsgMouseDown || m.id == kMsgMouseUp) {
        if (m.a >= 0 && m.a < 3)
            cameras->input.mouseButtons[m.a] = m.id == kMsgMouseDown;
        return;
    }
    if (m.id != kMsgMouseWheel)
        return;
    if (cameras->currentMode == 5 && cameras->orthoCamera) {
        // A zero delta would divide by zero: no change.
        if (m.a == 0)
            return;
        // Equal and opposite deltas cancel: a delta of 1 multiplies the scale by 1.05 and -1 by
        // 1/1.05, about 0.952. A delta of 2 gives 2.1 and -2 gives about 0.476.
        const float d = float(m.a) * 1.05f;
        const float factor = d > 0 ? d : -1.0f / d;
        cvars::cam_orthoScaleFactor.SetFloat(cvars::cam_orthoScaleFactor.GetFloat() * factor);
        const float scale = cvars::cam_orthoScaleFactor.GetFloat();
        // Width and height are both rebuilt from the same scale, which keeps the view's
        // proportions equal to those of r_width and r_height.
        cameras->orthoCamera->width = CVarNumber(cvars::r_width) * scale;
        cameras->orthoCamera->height = CVarNumber(cvars::r_height) * scale;
        cameras->orthoCamera->dirty = 1;
    } else if (cameras->currentMode == 1 && cameras->freeCamera) {
        rend::Camera& c = *cameras->freeCamera;
        // The step is a tenth of the distance to the target per wheel unit, so zooming gets finer
        // close up: at distance 20 a delta of 1 moves 2, at distance 2 it moves 0.2.
        c.MoveEye({0, 0, 0.1f * float(m.a) * (c.target - c.position).Length()});
    }
}

void InputGlue::OnPadButton(const BusMessage& m)
{
    if (owners.consoleOpen)
        return;
    if (m.id != kMsgDeviceKeyDown || !slideshow.Running())
        return;
    // Early presses are ignored until a tenth of the show or 1.0 on its clock has passed,
    // whichever comes first. A total of 30 accepts a skip from 1.0, a total of 5 from 0.5.
    if (slideshow.Current() < 0.1f * slideshow.Total() && slideshow.Current() < 1.0f)
        return;
    if (IsSkipKey(m.a))
        slideshow.RequestSkip();
}

void InputGlue::UpdateGameInput()
{
    PadSource& source = pads ? *pads : g_devicePads;
    // Polling comes before the early return, so device state stays current during a slideshow or
    // video, while sticks, scripts and pieces receive nothing new.
    source.Poll();
    if (slideshow.Running() || owners.videoPlaying)
        return;
    float dummy[8] = {};
    // Without cameras the values land in a scratch array, so the script callbacks and the steering
    // still run.
    float* sticks = cameras ? cameras->input.sticks : dummy;
    const uint32_t controlMode = GetControlMode();
    // Scripts receive the raw axis values, with no dead zone applied, plus the sensitivity setting
    // to scale them by.
    auto xinput = [&](const plat::GamepadState& pad, int id) {
        CallScriptCallback("XInputCallback", [&](ScriptDict& t) {
            t.SetInt("controllerId", id);
            t.SetInt("leftTrigger", pad.leftTrigger);
            t.SetInt("rightTrigger", pad.rightTrigger);
            t.SetInt("thumbLX", pad.thumbLX);
            t.SetInt("thumbLY", pad.thumbLY);
            t.SetInt("thumbRX", pad.thumbRX);
            t.SetInt("thumbRY", pad.thumbRY);
            t.SetFloat("sensitive", cvars::xinput_sensitive.GetFloat());
            t.SetInt("controlMode", int(controlMode));
        });
    };
    // The right stick is stored first, the left second. Slots 0..3 belong to the primary pad and
    // 4..7 to the secondary.
    auto readSticks = [&](const plat::GamepadState& pad, float* out) {
        out[0] = ApplyStickDeadZone(pad.thumbRX);
        out[1] = ApplyStickDeadZone(pad.thumbRY);
        out[2] = ApplyStickDeadZone(pad.thumbLX);
        out[3] = ApplyStickDeadZone(pad.thumbLY);
    };

    plat::GamepadState pad;
    const int primary = source.PrimaryPad();
    if (primary >= 0 && primary <= 3 && source.GetPad(primary, &pad)) {
        readSticks(pad, sticks);
        xinput(pad, 0);
    } else {
        plat::JoystickState j{};
        // The joystick is tried only when the primary pad gives no answer. Its values go to the
        // script alone, and the primary stick slots are cleared so the cameras do not keep an old
        // deflection.
        if (source.HasJoystick() && source.PollJoystick(&j)) {
            CallScriptCallback("GamepadCallback", [&](ScriptDict& t) {
                const struct {
                    const char* name;
                    int32_t value;
                } fields[] = {
                    {"lX", j.lX}, {"lY", j.lY}, {"lZ", j.lZ}, {"lRx", j.lRx}, {"lRy", j.lRy}, {"lRz", j.lRz},
                    {"rglSlider0", j.rglSlider[0]}, {"rglSlider1", j.rglSlider[1]},
                    {"lVX", j.lVX}, {"lVY", j.lVY}, {"lVZ", j.lVZ}, {"lVRx", j.lVRx}, {"lVRy", j.lVRy},
                    {"lVRz", j.lVRz}, {"lAX", j.lAX}, {"lAY", j.lAY}, {"lAZ", j.lAZ}, {"lARx", j.lARx},
                    {"lARy", j.lARy}, {"lARz", j.lARz}, {"lFX", j.lFX}, {"lFY", j.lFY}, {"lFZ", j.lFZ},
                    {"lFRx", j.lFRx}, {"lFRy", j.lFRy}, {"lFRz", j.lFRz},
                };
                for (const auto& f : fields)
                    t.SetInt(f.name, f.value);
                t.SetFloat("sensitive", cvars::joy_sensitive.GetFloat());
                t.SetInt("controlMode", int(controlMode));
            });
        }
        for (int i = 0; i < 4; ++i)
            sticks[i] = 0;
    }
    const int secondary = source.SecondaryPad();
    if (secondary >= 0 && secondary <= 3 && source.GetPad(secondary, &pad)) {
        xinput(pad, 1);
        readSticks(pad, sticks + 4);
    } else {
        for (int i = 4; i < 8; ++i)
            sticks[i] = 0;
    }

    CameraWorld& world = GetCameraWorld();
    // Battle pieces take the left stick and then the right, the reverse of the stored order;
    // runner pieces take only the left.
    auto steer = [&](int player, const float* s) {
        world.SetBattlePieceInput(player, s[2], s[3], s[0], s[1]);
        world.SetRunnerPieceInput(player, s[2], s[3]);
    };
    if (controlMode == kControlCharacterCamera) {
        // Mode 0 gives the primary pad to player 1, mode 1 gives it to player 0, and any other
        // value gives each player a pad of their own.
        switch (cvars::sv_splitScreenControllerMode.GetInt()) {
            case 0: steer(1, sticks); break;
            case 1: steer(0, sticks); break;
            default:
                steer(0, sticks);
                steer(1, sticks + 4);
                break;
        }
    } else {
        // Outside the character camera both players are sent zeros, so a stick held during the
        // mode change is not the last input their pieces got.
        const float zero[4] = {};
        steer(0, zero);
        steer(1, zero);
    }
}

// ---- The joystick overlay -----------------------------------------------------

void DrawJoystickState(const plat::JoystickState& j)
{
    if (!cvars::joy_showState.GetBool())
        return;
    // The 64-bit value holds signed and unsigned 32-bit fields alike; it is cast to int when
    // printed because %d expects one. The last of the 36 lines lands at y = 370.
    const struct {
        const char* format;
        int64_t value;
    } lines[] = {
        {"lX %d", j.lX}, {"lY %d", j.lY}, {"lZ %d", j.lZ}, {"lRx %d", j.lRx}, {"lRy %d", j.lRy},
        {"lRz %d", j.lRz}, {"rglSlider0 %d", j.rglSlider[0]}, {"rglSlider1 %d", j.rglSlider[1]},
        {"rgdwPOV[0] %d", j.rgdwPOV[0]}, {"rgdwPOV[1] %d", j.rgdwPOV[1]}, {"rgdwPOV[2] %d", j.rgdwPOV[2]},
        {"rgdwPOV[3] %d", j.rgdwPOV[3]}, {"lVX %d", j.lVX}, {"lVY %d", j.lVY}, {"lVZ %d", j.lVZ},
        {"lVRx %d", j.lVRx}, {"lVRy %d", j.lVRy}, {"lVRz %d", j.lVRz}, {"rglVSlider[0] %d", j.rglVSlider[0]},
        {"rglVSlider[1] %d", j.rglVSlider[1]}, {"lAX %d", j.lAX}, {"lAY %d", j.lAY}, {"lAZ %d", j.lAZ},
        {"lARx %d", j.lARx}, {"lARy %d", j.lARy}, {"lARz %d", j.lARz}, {"rglASlider[0] %d", j.rglASlider[0]},
        {"rglASlider[1] %d", j.rglASlider[1]}, {"lFX %d", j.lFX}, {"lFY %d", j.lFY}, {"lFZ %d", j.lFZ},
        {"lFRx %d", j.lFRx}, {"lFRy %d", j.lFRy}, {"lFRz %d", j.lFRz}, {"rglFSlider[0] %d", j.rglFSlider[0]},
        {"rglFSlider[1] %d", j.rglFSlider[1]},
    };
    rend::CmdPushBlendMode(2);
    float y = 20.0f;
    for (const auto& l : lines) {
        DebugText::Printf(600.0f, y, l.format, int(l.value));
        y += 10.0f;
    }
    DebugText::Flush();
}

}  // namespace vk2
