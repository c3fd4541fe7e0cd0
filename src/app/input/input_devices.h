#pragma once
// The state of every input device as the engine sees it: which of the 331
// key codes are down, the last state of the four game pads and of the
// joystick, and which pads the first and second player use. It listens on
// the bus for the main window's keyboard and mouse messages, posts the key
// events of pad and joystick buttons, and hands every key change to the
// action bindings.
#include <cstdint>

#include "app/input/key_names.h"
#include "core/kernel/message_bus.h"
#include "platform/input/gamepads.h"
#include "platform/input/joystick.h"

namespace vk2 {

// Bus messages of input.
enum : int32_t {
    kMsgKeyDown = 109,      // a = virtual key
    kMsgKeyUp = 110,        // a = virtual key
    kMsgMouseDown = 111,    // a = button 0..4
    kMsgMouseUp = 112,      // a = button 0..4
    kMsgMouseMove = 113,
    kMsgMouseWheel = 114,   // a = notches, signed
    kMsgDeviceKeyDown = 116,  // a = pad or joystick key code
    kMsgDeviceKeyUp = 117,    // a = pad or joystick key code
};

class InputDevices : public BusListener {
public:
    InputDevices();
    ~InputDevices() override;
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Takes a bus slot and subscribes to 109..114 (once).
    void Subscribe();
    bool IsSubscribed() const { return subscribed_; }
    int ListenerId() const { return listenerId_; }

    void OnMessage(const BusMessage& message) override;

    // Sets or clears a key (codes outside 0..330 are ignored) and announces
    // the change when there is one.
    void SetKeyState(int code, bool down);
    bool IsKeyDown(int code) const;
    // Lets go of every key that is down, in code order, announcing each.
    void Reset();

    // The character a virtual key types with the current shift state.
    bool KeyToChar(int virtualKey, char* out) const;

    // Reads the four pads and sets the pad key codes of the first and
    // second player's pads (231..246, 247..262).
    void PollGamepads();
    // Reads the joystick into its record and sets 295..326 from its first 32
    // buttons; the record is marked valid when the read succeeded.
    void PollJoystick();

    // Sets the sixteen pad key codes from firstCode on from one pad state:
    // the buttons by bit, a trigger down from 128 on.
    void SetPadKeys(const plat::GamepadState& pad, int firstCode);

    const plat::GamepadState& Pad(int index) const { return pads_[index]; }
    uint32_t PadResult(int index) const { return padResults_[index]; }
    const plat::JoystickState& Joystick() const { return joystick_; }
    bool JoystickValid() const { return joystickValid_; }

    // The pads (0..3) of the first and second player, -1 for none.
    int primaryPad = 0;
    int secondaryPad = 1;

private:
    void Announce(int code, bool down);

    bool subscribed_ = false;
    int listenerId_ = -1;
    uint32_t keys_[(kKeyCodeCount + 31) / 32] = {};
    plat::GamepadState pads_[plat::kMaxPads] = {};
    uint32_t padResults_[plat::kMaxPads] = {};
    plat::JoystickState joystick_ = {};
    bool joystickValid_ = false;
};

// The device state of the running engine, or null before
// CreateInputDevices / after DestroyInputDevices.
InputDevices* GetInputDevices();
// Creates the device state (and starts the pads) unless it exists, and
// subscribes it to the bus. Returns it.
InputDevices* CreateInputDevices();
void DestroyInputDevices();

// Lets go of every key that is down (window activation changes).
void ResetInputDevices();
// The main window became active / inactive: every key is let go, then pads
// are enabled / disabled.
void ActivateInput();
void DeactivateInput();
// Whether a pad (0..3) answers; false for any other index.
bool IsXInputPadConnected(int pad);
// The number of pads 0..3 that answer now.
int CountXInputPads();
// The character a virtual key types with the current shift state; false
// without the device state.
bool KeyToChar(int virtualKey, char* out);

// The joystick: opened with the dead zone and saturation of joy_deadZone and
// joy_saturation at the end of engine start-up; false only when the device
// layer could not start. Pads found meanwhile have their motors stopped.
bool InitJoystick();
void ShutdownJoystick();

}  // namespace vk2
