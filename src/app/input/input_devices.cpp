/*
 * Merges keyboard, mouse, pad and joystick input into one set of key bits and reports each change
 * of a bit once. Bus messages and the polling methods set the bits, and Announce then passes the
 * change to the bindings. A bit has to change before it is announced, because the bindings read
 * the key state back while they handle the call. The free functions work on a single instance that
 * CreateInputDevices makes.
 */
#include "app/input/input_devices.h"

#include "app/input/impulse_manager.h"
#include "core/console/cvar_table.h"
#include "platform/input/virtual_keys.h"

#include <cstring>

namespace vk2 {
namespace {

InputDevices* g_inputDevices = nullptr;

// Pad inputs in key-code order: buttons by bit, then the two triggers.
constexpr uint16_t kPadBitsByCode[kKeyPadButtonCount] = {
    plat::kPadDpadUp,        plat::kPadDpadDown,    plat::kPadDpadLeft,     plat::kPadDpadRight,
    plat::kPadStart,         plat::kPadBack,        plat::kPadLeftThumb,    plat::kPadRightThumb,
    plat::kPadLeftShoulder,  plat::kPadRightShoulder, 0 /* left trigger */, 0 /* right trigger */,
    plat::kPadA,             plat::kPadB,           plat::kPadX,            plat::kPadY,
};
// The triggers are analog and have no button bit. Their table entries are 0, so SetPadKeys must
// catch these two slots before it tests the mask.
constexpr int kLeftTriggerSlot = 10;
constexpr int kRightTriggerSlot = 11;

bool IsDeviceButton(int code)
{
    return code >= kKeyDeviceButtonFirst && code <= kKeyDeviceButtonLast;
}

}  // namespace

InputDevices::InputDevices() = default;

// The listener has to leave the bus here, or the bus would keep a pointer to a destroyed object.
InputDevices::~InputDevices()
{
    if (subscribed_) {
        plat::EnablePads(false);
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerId_);
        listenerId_ = -1;
        subscribed_ = false;
    }
}

// Without a bus or a free slot subscribed_ stays false, so a later call tries again.
void InputDevices::Subscribe()
{
    if (subscribed_)
        return;
    MessageBus* bus = GetMessageBus();
    if (!bus)
        return;
    listenerId_ = bus->AddListener(this);
    if (listenerId_ < 0)
        return;
    // The message ids have to stay consecutive for this loop to cover them.
    for (int32_t id = kMsgKeyDown; id <= kMsgMouseWheel; ++id)
        bus->Subscribe(listenerId_, id);
    subscribed_ = true;
}

void InputDevices::OnMessage(const BusMessage& m)
{
    switch (m.id) {
        case kMsgKeyDown:
        case kMsgKeyUp:
            if (m.a >= 0)
                SetKeyState(m.a, m.id == kMsgKeyDown);
            break;
        case kMsgMouseDown:
        case kMsgMouseUp: {
            if (m.a < 0 || m.a > 4)
                break;
            const int code = kKeyMouse1 + m.a;
            const bool down = m.id == kMsgMouseDown;
            if (IsKeyDown(code) != down) {
                // The state is known to differ at this point, so flipping the bit sets it to the
                // new value.
                keys_[code >> 5] ^= 1u << (code & 31);
                Announce(code, down);
            }
            break;
        }
        // The wheel has no release message, so each message makes a full press and release. A
        // message of 3 notches gives one such pair, the same as 1 notch.
        case kMsgMouseWheel: {
            const int code = m.a > 0 ? kKeyWheelUp : kKeyWheelDown;
            SetKeyState(code, true);
            SetKeyState(code, false);
            break;
        }
        default:
            break;
    }
}

// A key-down message for a key that is already down ends here, so key repeat does not reach the
// bindings. The code splits into a word and a bit: code 70 is bit 6 of word 2.
void InputDevices::SetKeyState(int code, bool down)
{
    if (code < 0 || code > kMaxKeyCode)
        return;
    if (IsKeyDown(code) == down)
        return;
    keys_[code >> 5] ^= 1u << (code & 31);
    Announce(code, down);
}

bool InputDevices::IsKeyDown(int code) const
{
    if (code < 0 || code > kMaxKeyCode)
        return false;
    return (keys_[code >> 5] >> (code & 31)) & 1u;
}

// Pad and joystick buttons are polled, so their events are posted here. Keyboard and mouse changes
// came from the bus and are not posted again.
void InputDevices::Announce(int code, bool down)
{
    if (IsDeviceButton(code)) {
        if (MessageBus* bus = GetMessageBus())
            bus->Post(BusMessage{down ? kMsgDeviceKeyDown : kMsgDeviceKeyUp, code, 0});
    }
    if (ImpulseManager* impulses = GetImpulseManager())
        impulses->OnKeyChanged(code, down);
}

void InputDevices::Reset()
{
    // Every key is up before the first release is announced, so that letting
    // go of one key cannot restart a binding of keys that are still to go.
    uint32_t down[sizeof keys_ / sizeof keys_[0]];
    // The copy remembers which codes to announce once the live bits are cleared.
    std::memcpy(down, keys_, sizeof keys_);
    std::memset(keys_, 0, sizeof keys_);
    for (int code = 0; code <= kMaxKeyCode; ++code) {
        if ((down[code >> 5] >> (code & 31)) & 1u)
            Announce(code, false);
    }
}

bool InputDevices::KeyToChar(int virtualKey, char* out) const
{
    return plat::VirtualKeyToChar(virtualKey, IsKeyDown(kKeyShift), out);
}

// Changes are announced one at a time in code order, so two buttons pressed within one poll reach
// the bindings as two separate presses.
void InputDevices::SetPadKeys(const plat::GamepadState& g, int firstCode)
{
    for (int i = 0; i < kKeyPadButtonCount; ++i) {
        bool down;
        if (i == kLeftTriggerSlot)
            down = g.leftTrigger >= plat::kPadTriggerThreshold;
        else if (i == kRightTriggerSlot)
            down = g.rightTrigger >= plat::kPadTriggerThreshold;
        else
            down = (g.buttons & kPadBitsByCode[i]) != 0;
        SetKeyState(firstCode + i, down);
    }
}

void InputDevices::PollGamepads()
{
    plat::UpdatePads();
    for (int i = 0; i < plat::kMaxPads; ++i) {
        plat::PadState st;
        padResults_[i] = plat::GetPadState(i, &st);
        // A pad that does not answer gets an empty state, which releases its buttons when the
        // codes are set below.
        pads_[i] = padResults_[i] == 0 ? st.gamepad : plat::GamepadState{};
    }
    // A player without a usable pad index maps nothing.
    if (primaryPad >= 0 && primaryPad < plat::kMaxPads)
        SetPadKeys(pads_[primaryPad], kKeyPrimaryPadFirst);
    if (secondaryPad >= 0 && secondaryPad < plat::kMaxPads)
        SetPadKeys(pads_[secondaryPad], kKeySecondaryPadFirst);
}

// When the read fails, the record and the key codes stay as they were last set, and joystickValid_
// is what tells the caller. The high bit of a button byte means pressed.
void InputDevices::PollJoystick()
{
    joystickValid_ = false;
    if (!plat::HasJoystick())
        return;
    plat::JoystickState js;
    if (!plat::PollJoystick(&js))
        return;
    joystick_ = js;
    for (int i = 0; i < kKeyJoystickButtonCount; ++i)
        SetKeyState(kKeyJoystickFirst + i, (js.rgbButtons[i] & 0x80) != 0);
    joystickValid_ = true;
}

InputDevices* GetInputDevices()
{
    return g_inputDevices;
}

InputDevices* CreateInputDevices()
{
    if (!g_inputDevices) {
        g_inputDevices = new InputDevices();
        // Without SDL's controller support the pads simply read as absent.
        plat::InitPads();
    }
    // Subscribing on every call lets a device state created before the bus existed join it later.
    g_inputDevices->Subscribe();
    return g_inputDevices;
}

void DestroyInputDevices()
{
    if (!g_inputDevices)
        return;
    // The destructor still disables the pads, so it must run before the pad layer is shut down.
    delete g_inputDevices;
    g_inputDevices = nullptr;
    plat::ShutdownPads();
}

void ResetInputDevices()
{
    if (g_inputDevices)
        g_inputDevices->Reset();
}

void ActivateInput()
{
    if (!g_inputDevices)
        return;
    g_inputDevices->Reset();
    plat::EnablePads(true);
}

void DeactivateInput()
{
    if (!g_inputDevices)
        return;
    g_inputDevices->Reset();
    plat::EnablePads(false);
}

// The state itself is not wanted, so null is passed and just the result is looked at, where 0
// means the pad answered.
bool IsXInputPadConnected(int pad)
{
    if (pad < 0 || pad >= plat::kMaxPads)
        return false;
    return plat::GetPadState(pad, nullptr) == 0;
}

int CountXInputPads()
{
    int n = 0;
    for (int i = 0; i < plat::kMaxPads; ++i) {
        if (plat::GetPadState(i, nullptr) == 0)
            ++n;
    }
    return n;
}

bool KeyToChar(int virtualKey, char* out)
{
    return g_inputDevices && g_inputDevices->KeyToChar(virtualKey, out);
}

bool InitJoystick()
{
    const bool opened = plat::OpenJoystick(cvars::joy_deadZone.GetInt(), cvars::joy_saturation.GetInt());
    // Pads met while looking for the joystick start with their motors off.
    if (plat::CountGameControllerDevices() > 0) {
        for (int i = 0; i < plat::kMaxPads; ++i)
            plat::SetPadVibration(i, 0, 0);
    }
    // No joystick is no failure; only a device layer that cannot start is.
    return opened || plat::JoystickSubsystemStarted();
}

void ShutdownJoystick()
{
    plat::CloseJoystick();
}

}  // namespace vk2
