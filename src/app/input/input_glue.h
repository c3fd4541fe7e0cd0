#pragma once
// The application's input glue: each frame the control mode of the action
// bindings is chosen from what is on screen (console, menu, cinematic,
// slideshow, video, debug menu, active camera) and the cursor follows it;
// key and mouse messages go to the console while it is open, Esc and pad
// buttons skip a slideshow, the mouse wheel zooms the orthographic or the
// free camera, and the pads' sticks pass a dead zone into the cameras'
// input, the scripts' XInputCallback / GamepadCallback and the pieces the
// players steer.
#include <cstdint>
#include <functional>

#include "core/kernel/message_bus.h"
#include "platform/input/gamepads.h"
#include "platform/input/joystick.h"

namespace vk2 {

class Cameras;

// What the glue sees of the running slideshow (the application's show).
class SlideshowView {
public:
    virtual ~SlideshowView() = default;
    virtual float CurrentTime() const = 0;
    virtual float TotalTime() const = 0;
    virtual void RequestSkip() = 0;
};

// A slideshow's clock: running while its current time lies within
// 0..total time. With a show attached the times are the show's and a skip
// request sets the show's skip flag.
struct SlideshowState {
    float currentTime = -1.0f;
    float totalTime = 0.0f;
    bool skipRequest = false;
    SlideshowView* show = nullptr;
    float Current() const { return show ? show->CurrentTime() : currentTime; }
    float Total() const { return show ? show->TotalTime() : totalTime; }
    bool Running() const { return Current() >= 0.0f && Current() <= Total(); }
    void RequestSkip()
    {
        skipRequest = true;
        if (show)
            show->RequestSkip();
    }
};

// What owns the screen; services that do not exist report closed and idle.
struct ScreenOwners {
    bool consoleOpen = false;
    bool uiNeedsInput = false;
    bool cinematicPlaying = false;
    bool videoPlaying = false;
};

// The first rule that applies: console 4, UI 2, cinematic / slideshow /
// video 32, dummyMenu 128, camera mode 6 or 10 16, 8 64, else 1.
uint32_t ChooseControlMode(const ScreenOwners& owners, const SlideshowState& slideshow, int cameraMode);

// One axis of a signed 16-bit stick through the dead zone, -1..1.
float ApplyStickDeadZone(int32_t value);

// Where the pads are read from (the device state by default).
class PadSource {
public:
    virtual ~PadSource() = default;
    virtual void Poll();
    // False when the pad (0..3) does not answer.
    virtual bool GetPad(int index, plat::GamepadState* out) const;
    virtual bool HasJoystick() const;
    // Polls the joystick; false when the read failed.
    virtual bool PollJoystick(plat::JoystickState* out);
    virtual int PrimaryPad() const;
    virtual int SecondaryPad() const;
};

class InputGlue {
public:
    InputGlue();

    void UpdateControlMode();
    void ShowCursor(bool show, bool counted);
    void OnKeyMessage(const BusMessage& message);
    void OnMouseMessage(const BusMessage& message);
    void OnPadButton(const BusMessage& message);
    void UpdateGameInput();

    // The current camera mode (the camera manager's, 0 without one).
    int CameraMode() const;

    Cameras* cameras = nullptr;
    ScreenOwners owners;
    SlideshowState slideshow;
    PadSource* pads = nullptr;  // the device state when null
    int32_t cursorCounter = 0;
    bool haveLastCameraMode = false;
    int lastCameraMode = 0;

    // Shows or hides the cursor of the main window and the UI manager.
    std::function<void(bool)> setCursorVisible;
    // The console window: its toggle and its input handler.
    std::function<void()> toggleConsole;
    std::function<void(const BusMessage&)> consoleInput;
    // The binding mode change (SetControlMode by default).
    std::function<void(uint32_t)> setControlMode;
    // Whether the board controller shows its cursor.
    std::function<bool()> boardCursorShown;
};

// The joystick overlay (joy_showState): 36 lines of debug text from
// (600, 20) down in steps of 10.
void DrawJoystickState(const plat::JoystickState& state);

}  // namespace vk2
