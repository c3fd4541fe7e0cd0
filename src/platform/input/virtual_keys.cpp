/*
 * Maps SDL keys to virtual keys and back, and virtual keys to the characters of a US layout.
 * Letters and digits lie in consecutive runs, so much of the work is offset arithmetic, and two
 * constant tables cover the irregular keys. Both directions of the key mapping share one table,
 * whose order therefore matters. The functions keep no state and can be called in any order.
 */
#include "platform/input/virtual_keys.h"

#include <SDL2/SDL_keyboard.h>


namespace vk2::plat {
namespace {

// One pairing of a key position with its virtual key. Several positions may share a virtual key,
// but a position should appear once, because the forward search stops at its first match.
struct ScanToVk {
    SDL_Scancode scancode;
    int vk;
};

// Key positions of a US keyboard and their virtual keys. Letters are handled
// apart (by keycode first). The first entry for a virtual key is its reverse.
constexpr ScanToVk kScanTable[] = {
    {SDL_SCANCODE_BACKSPACE, kVkBack},
    {SDL_SCANCODE_TAB, kVkTab},
    {SDL_SCANCODE_CLEAR, kVkClear},
    {SDL_SCANCODE_KP_CLEAR, kVkClear},
    {SDL_SCANCODE_RETURN, kVkReturn},
    {SDL_SCANCODE_RETURN2, kVkReturn},
    {SDL_SCANCODE_KP_ENTER, kVkReturn},
    {SDL_SCANCODE_LSHIFT, kVkShift},
    {SDL_SCANCODE_RSHIFT, kVkShift},
    {SDL_SCANCODE_LCTRL, kVkControl},
    {SDL_SCANCODE_RCTRL, kVkControl},
    {SDL_SCANCODE_LALT, kVkMenu},
    {SDL_SCANCODE_RALT, kVkMenu},
    {SDL_SCANCODE_PAUSE, kVkPause},
    {SDL_SCANCODE_CAPSLOCK, kVkCapital},
    {SDL_SCANCODE_ESCAPE, kVkEscape},
    {SDL_SCANCODE_SPACE, kVkSpace},
    {SDL_SCANCODE_PAGEUP, kVkPrior},
    {SDL_SCANCODE_PAGEDOWN, kVkNext},
    {SDL_SCANCODE_END, kVkEnd},
    {SDL_SCANCODE_HOME, kVkHome},
    {SDL_SCANCODE_LEFT, kVkLeft},
    {SDL_SCANCODE_UP, kVkUp},
    {SDL_SCANCODE_RIGHT, kVkRight},
    {SDL_SCANCODE_DOWN, kVkDown},
    {SDL_SCANCODE_SELECT, kVkSelect},
    {SDL_SCANCODE_EXECUTE, kVkExecute},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot},
    {SDL_SCANCODE_INSERT, kVkInsert},
    {SDL_SCANCODE_DELETE, kVkDelete},
    {SDL_SCANCODE_HELP, kVkHelp},
    {SDL_SCANCODE_0, kVk0 + 0},
    {SDL_SCANCODE_1, kVk0 + 1},
    {SDL_SCANCODE_2, kVk0 + 2},
    {SDL_SCANCODE_3, kVk0 + 3},
    {SDL_SCANCODE_4, kVk0 + 4},
    {SDL_SCANCODE_5, kVk0 + 5},
    {SDL_SCANCODE_6, kVk0 + 6},
    {SDL_SCANCODE_7, kVk0 + 7},
    {SDL_SCANCODE_8, kVk0 + 8},
    {SDL_SCANCODE_9, kVk0 + 9},
    {SDL_SCANCODE_LGUI, kVkLWin},
    {SDL_SCANCODE_RGUI, kVkRWin},
    {SDL_SCANCODE_APPLICATION, kVkApps},
    {SDL_SCANCODE_MENU, kVkApps},
    {SDL_SCANCODE_SLEEP, kVkSleep},
    {SDL_SCANCODE_KP_0, kVkNumpad0 + 0},
    {SDL_SCANCODE_KP_1, kVkNumpad0 + 1},
    {SDL_SCANCODE_KP_2, kVkNumpad0 + 2},
    {SDL_SCANCODE_KP_3, kVkNumpad0 + 3},
    {SDL_SCANCODE_KP_4, kVkNumpad0 + 4},
    {SDL_SCANCODE_KP_5, kVkNumpad0 + 5},
    {SDL_SCANCODE_KP_6, kVkNumpad0 + 6},
    {SDL_SCANCODE_KP_7, kVkNumpad0 + 7},
    {SDL_SCANCODE_KP_8, kVkNumpad0 + 8},
    {SDL_SCANCODE_KP_9, kVkNumpad0 + 9},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply},
    {SDL_SCANCODE_KP_PLUS, kVkAdd},
    {SDL_SCANCODE_SEPARATOR, kVkSeparator},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal},
    {SDL_SCANCODE_KP_DECIMAL, kVkDecimal},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide},
    {SDL_SCANCODE_F1, kVkF1 + 0},
    {SDL_SCANCODE_F2, kVkF1 + 1},
    {SDL_SCANCODE_F3, kVkF1 + 2},
    {SDL_SCANCODE_F4, kVkF1 + 3},
    {SDL_SCANCODE_F5, kVkF1 + 4},
    {SDL_SCANCODE_F6, kVkF1 + 5},
    {SDL_SCANCODE_F7, kVkF1 + 6},
    {SDL_SCANCODE_F8, kVkF1 + 7},
    {SDL_SCANCODE_F9, kVkF1 + 8},
    {SDL_SCANCODE_F10, kVkF1 + 9},
    {SDL_SCANCODE_F11, kVkF1 + 10},
    {SDL_SCANCODE_F12, kVkF1 + 11},
    {SDL_SCANCODE_F13, kVkF1 + 12},
    {SDL_SCANCODE_F14, kVkF1 + 13},
    {SDL_SCANCODE_F15, kVkF1 + 14},
    {SDL_SCANCODE_F16, kVkF1 + 15},
    {SDL_SCANCODE_F17, kVkF1 + 16},
    {SDL_SCANCODE_F18, kVkF1 + 17},
    {SDL_SCANCODE_F19, kVkF1 + 18},
    {SDL_SCANCODE_F20, kVkF1 + 19},
    {SDL_SCANCODE_F21, kVkF1 + 20},
    {SDL_SCANCODE_F22, kVkF1 + 21},
    {SDL_SCANCODE_F23, kVkF1 + 22},
    {SDL_SCANCODE_F24, kVkF1 + 23},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll},
    {SDL_SCANCODE_AC_BACK, kVkBrowserBack},
    {SDL_SCANCODE_AC_FORWARD, kVkBrowserForward},
    {SDL_SCANCODE_AC_REFRESH, kVkBrowserRefresh},
    {SDL_SCANCODE_AC_STOP, kVkBrowserStop},
    {SDL_SCANCODE_AC_SEARCH, kVkBrowserSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, kVkBrowserFavorites},
    {SDL_SCANCODE_AC_HOME, kVkBrowserHome},
    {SDL_SCANCODE_MUTE, kVkVolumeMute},
    {SDL_SCANCODE_AUDIOMUTE, kVkVolumeMute},
    {SDL_SCANCODE_VOLUMEDOWN, kVkVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, kVkVolumeUp},
    {SDL_SCANCODE_AUDIONEXT, kVkMediaNextTrack},
    {SDL_SCANCODE_AUDIOPREV, kVkMediaPrevTrack},
    {SDL_SCANCODE_AUDIOSTOP, kVkMediaStop},
    {SDL_SCANCODE_AUDIOPLAY, kVkMediaPlayPause},
    {SDL_SCANCODE_MAIL, kVkLaunchMail},
    {SDL_SCANCODE_MEDIASELECT, kVkLaunchMediaSelect},
    {SDL_SCANCODE_COMPUTER, kVkLaunchApp1},
    {SDL_SCANCODE_CALCULATOR, kVkLaunchApp2},
    {SDL_SCANCODE_SEMICOLON, kVkOem1},
    {SDL_SCANCODE_EQUALS, kVkOemPlus},
    {SDL_SCANCODE_COMMA, kVkOemComma},
    {SDL_SCANCODE_MINUS, kVkOemMinus},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod},
    {SDL_SCANCODE_SLASH, kVkOem2},
    {SDL_SCANCODE_GRAVE, kVkOem3},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4},
    {SDL_SCANCODE_BACKSLASH, kVkOem5},
    // The ISO keyboard's key beside Enter stands where the US backslash is.
    {SDL_SCANCODE_NONUSHASH, kVkOem5},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7},
    // The ISO key left of Z has the number 226, which the engine uses for a
    // mouse button, so it is deliberately left without a virtual key.
};

// Characters typed on a US layout for the keys that are neither letters nor
// digits: {virtual key, plain, shifted}.
struct VkChars {
    int vk;
    char plain;
    char shifted;
};

// Searched only after the letter, digit and numpad ranges, so those keys need no rows here. A key
// with no row, such as an arrow or F1, types nothing. The numpad operators give the same character
// in both columns, so shift does not alter them.
constexpr VkChars kCharTable[] = {
    {kVkBack, '\b', '\b'},      {kVkTab, '\t', '\t'},       {kVkReturn, '\r', '\r'},
    {kVkEscape, 27, 27},        {kVkSpace, ' ', ' '},       {kVkMultiply, '*', '*'},
    {kVkAdd, '+', '+'},         {kVkSubtract, '-', '-'},    {kVkDecimal, '.', '.'},
    {kVkDivide, '/', '/'},      {kVkOem1, ';', ':'},        {kVkOemPlus, '=', '+'},
    {kVkOemComma, ',', '<'},    {kVkOemMinus, '-', '_'},    {kVkOemPeriod, '.', '>'},
    {kVkOem2, '/', '?'},        {kVkOem3, '`', '~'},        {kVkOem4, '[', '{'},
    {kVkOem5, '\\', '|'},       {kVkOem6, ']', '}'},        {kVkOem7, '\'', '"'},
};

// Indexed by digit, starting at 0: shift with 0 gives ')', and shift with 2 gives '@' at index 2.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

// Tries the letter by keycode, then the letter by position, then the table. The order decides the
// result when layout and position disagree: on a French layout the key at the US Q position has
// keycode 'a' and gives 65, not 81.
int SdlKeyToVirtualKey(int sdlScancode, int sdlKeycode)
{
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z)
        return kVkA + (sdlKeycode - SDLK_a);
    // Reached when the layout yields no Latin letter, as with a Cyrillic one. The position then
    // stands in, so letter bindings still work: scancode Q is 16 past A and gives 65 + 16 = 81.
    if (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z)
        return kVkA + (sdlScancode - SDL_SCANCODE_A);
    // Only the scancode counts from here on. The French key that types '&' without shift sits at
    // the US position of 1 and so gives 49.
    for (const ScanToVk& e : kScanTable) {
        if (e.scancode == sdlScancode)
            return e.vk;
    }
    return 0;
}

// The reverse is not exact where keys share a number: right shift becomes 16, and 16 comes back as
// left shift. Likewise 13 gives the main Enter key, not the one on the keypad.
int VirtualKeyToSdlScancode(int virtualKey)
{
    // Letters return their US position whatever layout is active, so this need not undo a
    // translation that went by keycode.
    if (virtualKey >= kVkA && virtualKey <= kVkA + 25)
        return SDL_SCANCODE_A + (virtualKey - kVkA);
    // Table order picks the winner here, so moving a row above another with the same virtual key
    // changes the answer.
    for (const ScanToVk& e : kScanTable) {
        if (e.vk == virtualKey)
            return e.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Checks the three consecutive ranges before the table. On false, out is left untouched; it may
// also be null when the caller only wants to know whether the key types something.
bool VirtualKeyToChar(int virtualKey, bool shift, char* out)
{
    // Zero stands for "types nothing", which works because no key in the ranges or the table
    // yields a zero character.
    char c = 0;
    // Virtual keys are not character codes, although the numbers of capital letters and digits
    // coincide: 97 is 'a' as a character but numpad 1 as a virtual key.
    if (virtualKey >= kVkA && virtualKey <= kVkA + 25) {
        c = static_cast<char>((shift ? 'A' : 'a') + (virtualKey - kVkA));
    } else if (virtualKey >= kVk0 && virtualKey <= kVk0 + 9) {
        c = shift ? kShiftedDigits[virtualKey - kVk0] : static_cast<char>('0' + (virtualKey - kVk0));
    } else if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9) {
        // Shift is ignored on the numpad: 101 gives '5' either way.
        c = static_cast<char>('0' + (virtualKey - kVkNumpad0));
    } else {
        for (const VkChars& e : kCharTable) {
            if (e.vk == virtualKey) {
                c = shift ? e.shifted : e.plain;
                break;
            }
        }
    }
    if (c == 0)
        return false;
    if (out)
        *out = c;
    return true;
}

}  // namespace vk2::plat
