#pragma once
// Keyboard keys in the engine's terms: the virtual-key numbers (8..222) that
// the key-name table, the bindings and the configuration files use, the
// translation from SDL key events, and the character a key types.
#include <cstdint>

namespace vk2::plat {

// Virtual-key numbers of the keys the engine names (the documented values).
enum VirtualKey : int {
    kVkBack = 8,
    kVkTab = 9,
    kVkClear = 12,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,  // alt
    kVkPause = 19,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPrior = 33,  // page up
    kVkNext = 34,   // page down
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkSelect = 41,
    kVkExecute = 43,
    kVkSnapshot = 44,  // print screen
    kVkInsert = 45,
    kVkDelete = 46,
    kVkHelp = 47,
    kVk0 = 48,  // '0'..'9' are 48..57
    kVkA = 65,  // 'A'..'Z' are 65..90
    kVkLWin = 91,
    kVkRWin = 92,
    kVkApps = 93,
    kVkSleep = 95,
    kVkNumpad0 = 96,  // numpad 0..9 are 96..105
    kVkMultiply = 106,
    kVkAdd = 107,
    kVkSeparator = 108,
    kVkSubtract = 109,
    kVkDecimal = 110,
    kVkDivide = 111,
    kVkF1 = 112,  // F1..F24 are 112..135
    kVkNumLock = 144,
    kVkScroll = 145,
    kVkBrowserBack = 166,
    kVkBrowserForward = 167,
    kVkBrowserRefresh = 168,
    kVkBrowserStop = 169,
    kVkBrowserSearch = 170,
    kVkBrowserFavorites = 171,
    kVkBrowserHome = 172,
    kVkVolumeMute = 173,
    kVkVolumeDown = 174,
    kVkVolumeUp = 175,
    kVkMediaNextTrack = 176,
    kVkMediaPrevTrack = 177,
    kVkMediaStop = 178,
    kVkMediaPlayPause = 179,
    kVkLaunchMail = 180,
    kVkLaunchMediaSelect = 181,
    kVkLaunchApp1 = 182,
    kVkLaunchApp2 = 183,
    kVkOem1 = 186,       // ; :
    kVkOemPlus = 187,    // = +
    kVkOemComma = 188,   // , <
    kVkOemMinus = 189,   // - _
    kVkOemPeriod = 190,  // . >
    kVkOem2 = 191,       // / ?
    kVkOem3 = 192,       // ` ~  (the key under Esc)
    kVkOem4 = 219,       // [ {
    kVkOem5 = 220,       // \ |
    kVkOem6 = 221,       // ] }
    kVkOem7 = 222,       // ' "
};

// Translates an SDL key event (its scancode and keycode, as the ints of
// SDL_Scancode and SDL_Keycode) into a virtual key, 0 when the key has none.
// Letters follow the keycode, so they match the printed letter of the active
// layout; every other key follows its position (scancode) on a US keyboard.
// Left and right shift, ctrl and alt all give the plain 16, 17 and 18, and the
// keypad keys always give the numpad codes (Enter on the keypad gives 13).
// The result is always 0 or in 8..222.
int SdlKeyToVirtualKey(int sdlScancode, int sdlKeycode);

// The SDL scancode of a virtual key's US position, 0 (unknown) when none.
int VirtualKeyToSdlScancode(int virtualKey);

// The character a virtual key types on a US layout, with or without shift
// (caps lock is not considered). Control keys that type one character give
// it too: backspace 8, tab 9, enter 13, esc 27. False when the key types
// nothing.
bool VirtualKeyToChar(int virtualKey, bool shift, char* out);

}  // namespace vk2::plat
