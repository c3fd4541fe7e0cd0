#pragma once
// Key codes and the key-name table. A key code is 0..330: keyboard keys by
// their virtual-key number (8..222), then the engine's own codes for mouse
// buttons, wheel, pad buttons and joystick buttons; 331 means no key.
// Bindings, configuration files and scripts name keys only by these names.

namespace vk2 {

constexpr int kKeyNone = 331;
constexpr int kMaxKeyCode = 330;
constexpr int kKeyCodeCount = 331;

constexpr int kKeyShift = 16;
constexpr int kKeyCtrl = 17;
constexpr int kKeyAlt = 18;
constexpr int kKeyEsc = 27;
constexpr int kKeyConsole = 192;  // the key under Esc

constexpr int kKeyMouse1 = 224;  // mouse buttons 1..5 are 224..228
constexpr int kKeyWheelUp = 229;
constexpr int kKeyWheelDown = 230;
constexpr int kKeyPrimaryPadFirst = 231;    // 231..246
constexpr int kKeySecondaryPadFirst = 247;  // 247..262
constexpr int kKeyPadButtonCount = 16;
constexpr int kKeyJoystickFirst = 295;  // joystick buttons 1..32 are 295..326
constexpr int kKeyJoystickButtonCount = 32;
// Pad and joystick buttons: their changes are also posted as messages.
constexpr int kKeyDeviceButtonFirst = kKeyPrimaryPadFirst;
constexpr int kKeyDeviceButtonLast = kKeyJoystickFirst + kKeyJoystickButtonCount - 1;  // 326

struct KeyName {
    const char* name;
    int code;
};

// The table, ending with {nullptr, 0}; kKeyNameCount entries before the end.
constexpr int kKeyNameCount = 197;
const KeyName* KeyNameTable();

// The name of a key code, or null when the code has none.
const char* KeyCodeToName(int code);
// The code of a key name, compared ignoring case; 331 for null, empty text
// or a name that is not in the table.
int KeyNameToCode(const char* name);
// The names of a combination of up to three codes (331 = empty slot) joined
// by "+" in slot order; a code without a name adds nothing. The text lives in
// one static buffer that the next call overwrites.
const char* KeyComboToText(const int codes[3]);
const char* KeyComboToText(int a, int b, int c);

}  // namespace vk2
