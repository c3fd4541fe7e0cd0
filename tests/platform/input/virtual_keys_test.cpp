/*
 * Checks the mapping between SDL keys and virtual-key numbers in both directions, and from those
 * numbers to characters. The first test compares a table of known pairs and sends each number back
 * through its scancode. The second covers foreign layouts and sweeps all scancodes for results out
 * of range. The third checks the character for a key with and without Shift, including keys that
 * give none.
 */
#include "platform/input/virtual_keys.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

using namespace vk2::plat;

TEST(VirtualKeys, SdlKeysGiveThePublishedNumbers)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int vk;
    };
    // Several keys share a number: left and right Shift are both 16, both Ctrl keys 17, both Alt
    // keys 18, and Return and keypad Enter 13.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 65},
        {SDL_SCANCODE_Z, SDLK_z, 90},
        {SDL_SCANCODE_0, SDLK_0, 48},
        {SDL_SCANCODE_9, SDLK_9, 57},
        {SDL_SCANCODE_F1, SDLK_F1, 112},
        {SDL_SCANCODE_F12, SDLK_F12, 123},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 186},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 187},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, 188},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, 189},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, 190},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, 191},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 192},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 219},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 220},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 221},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 222},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8},
        {SDL_SCANCODE_TAB, SDLK_TAB, 9},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 17},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17},
        {SDL_SCANCODE_LALT, SDLK_LALT, 18},
        {SDL_SCANCODE_RALT, SDLK_RALT, 18},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 19},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 20},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 33},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 34},
        {SDL_SCANCODE_END, SDLK_END, 35},
        {SDL_SCANCODE_HOME, SDLK_HOME, 36},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},
        {SDL_SCANCODE_UP, SDLK_UP, 38},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 44},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 45},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, 46},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, 91},
        {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 93},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 96},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, 105},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 106},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 107},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 109},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 110},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 111},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 144},
        {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 145},
        {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 175},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlKeyToVirtualKey(c.scancode, c.keycode), c.vk) << SDL_GetScancodeName(c.scancode);
        // The way back compares numbers and not scancodes, because a shared number such as 16 can
        // return only one of its keys. The keycode of 0 leaves the scancode alone to decide.
        EXPECT_EQ(SdlKeyToVirtualKey(VirtualKeyToSdlScancode(c.vk), 0), c.vk);
    }
}

TEST(VirtualKeys, LettersFollowTheLayoutAndEverythingStaysInRange)
{
    // A French layout types 'a' on the US Q position: the key is 'A'.
    EXPECT_EQ(SdlKeyToVirtualKey(SDL_SCANCODE_Q, SDLK_a), 65);
    // A non-Latin layout falls back to the key position.
    EXPECT_EQ(SdlKeyToVirtualKey(SDL_SCANCODE_Q, 0x439), 81);
    // The ISO key left of Z would be 226, a mouse code in the engine.
    EXPECT_EQ(SdlKeyToVirtualKey(SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS), 0);
    // 0 is the answer for a key that has no number.
    EXPECT_EQ(SdlKeyToVirtualKey(SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN), 0);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        // This macro builds a keycode from the position with SDL's scancode bit set, so it is
        // never a letter and the result must come from the scancode.
        const int vk = SdlKeyToVirtualKey(sc, SDL_SCANCODE_TO_KEYCODE(sc));
        EXPECT_TRUE(vk == 0 || (vk >= 8 && vk <= 222)) << sc << " -> " << vk;
    }
}

TEST(VirtualKeys, CharactersWithAndWithoutShift)
{
    struct Case {
        int vk;
        bool shift;
        char c;
    };
    // Shifted digits and signs follow the US layout, so Shift with 48 gives ')'. Keypad 0, number
    // 96, stays '0' with Shift held. Backspace, Return and Escape give their control characters.
    const Case cases[] = {
        {65, false, 'a'}, {65, true, 'A'},  {90, true, 'Z'},   {48, false, '0'}, {49, true, '!'},
        {48, true, ')'},  {186, false, ';'}, {186, true, ':'}, {192, false, '`'}, {192, true, '~'},
        {222, true, '"'}, {220, false, '\\'}, {32, true, ' '},  {96, true, '0'},  {111, false, '/'},
        {8, false, '\b'}, {13, false, '\r'}, {27, false, 27},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a character left from the previous one cannot pass for a result.
        char out = 0;
        EXPECT_TRUE(VirtualKeyToChar(c.vk, c.shift, &out)) << c.vk;
        EXPECT_EQ(out, c.c) << c.vk << (c.shift ? " shifted" : "");
    }
    char out = 'x';
    // Modifiers (16 to 18), F1 (112) and the left arrow (37) type nothing, and 0 and 300 are no
    // keys in the table's range.
    for (int vk : {16, 17, 18, 112, 37, 0, 300}) {
        EXPECT_FALSE(VirtualKeyToChar(vk, false, &out)) << vk;
    }
    // After all those refusals the marker is still there: a failed call leaves the output
    // untouched.
    EXPECT_EQ(out, 'x');
}
