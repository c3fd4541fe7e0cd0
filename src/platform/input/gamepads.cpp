/*
 * Keeps a fixed table of pad slots that UpdatePads fills from SDL by polling and that the other
 * calls read or write. Each update drops detached controllers, opens new ones, copies their
 * readings into the slots and renews the rumble, so GetPadState returns what the last update
 * stored and does not ask SDL itself. Motor speeds go the other way: SetPadVibration stores them
 * in the slot and SendRumble passes them on. The enabled flag masks input and rumble on the way
 * out and leaves the stored values alone. UpdatePads does nothing until InitPads has succeeded.
 */
#include "platform/input/gamepads.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace vk2::plat {
namespace {

// How long one rumble request lasts in SDL. UpdatePads renews it every
// frame, so the motors keep running while frames run and stop on their own
// when the program stalls.
constexpr Uint32 kRumbleMs = 1000;

// A null controller marks the slot as free. Unplugging clears only the controller, the instance
// and the gamepad block; the packet count and the speeds stay, so the next controller in this slot
// continues the count and receives those speeds.
struct PadSlot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    PadState state;
    uint16_t left = 0;  // speeds asked for
    uint16_t right = 0;
};

bool g_started = false;
bool g_enabled = true;
PadSlot g_slots[kMaxPads];

bool SameGamepad(const GamepadState& a, const GamepadState& b)
{
    return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger &&
           a.rightTrigger == b.rightTrigger && a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY &&
           a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

// Takes an int so that a value just outside the 16-bit range arrives intact: 32768 becomes 32767
// instead of wrapping to -32768.
int16_t Clamp16(int v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return static_cast<int16_t>(v);
}

GamepadState ReadController(SDL_GameController* c)
{
    struct ButtonBit {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static constexpr ButtonBit kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},
        {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kPadA},
        {SDL_CONTROLLER_BUTTON_B, kPadB},
        {SDL_CONTROLLER_BUTTON_X, kPadX},
        {SDL_CONTROLLER_BUTTON_Y, kPadY},
    };
    GamepadState g;
    for (const ButtonBit& b : kButtons) {
        if (SDL_GameControllerGetButton(c, b.button))
            g.buttons |= b.bit;
    }
    g.leftTrigger = TriggerToByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    g.rightTrigger = TriggerToByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    g.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    g.thumbLY = StickYUp(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    g.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    g.thumbRY = StickYUp(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return g;
}

void SendRumble(PadSlot& s)
{
    if (!s.controller)
        return;
    // Disabled pads get zero speeds while the slot keeps the requested ones, which lets EnablePads
    // restore them.
    const uint16_t l = g_enabled ? s.left : 0;
    const uint16_t r = g_enabled ? s.right : 0;
    // Rumble is optional: a controller without motors answers -1, which is fine.
    SDL_GameControllerRumble(s.controller, l, r, (l || r) ? kRumbleMs : 0);
}

// SDL goes on listing devices that are already open, so without this check UpdatePads would open
// the same controller into a second slot.
bool InstanceInUse(SDL_JoystickID id)
{
    for (const PadSlot& s : g_slots) {
        if (s.controller && s.instance == id)
            return true;
    }
    return false;
}

}  // namespace

uint8_t TriggerToByte(int sdlValue)
{
    if (sdlValue <= 0)
        return 0;
    // Without this limit 32768 >> 7 would give 256, which wraps to 0 in a byte.
    if (sdlValue > 32767)
        sdlValue = 32767;
    return static_cast<uint8_t>(sdlValue >> 7);
}

int16_t StickYUp(int sdlValue)
{
    return Clamp16(-sdlValue);
}

bool InitPads()
{
    if (g_started)
        return true;
    // The engine decides itself when pads count (EnablePads), so SDL must
    // keep reading them while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    // Pads and the joystick are read by polling (UpdatePads, PollJoystick);
    // SDL need not queue their events.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    g_started = true;
    g_enabled = true;
    // Has to follow g_started = true, or it would return at once. It makes controllers that are
    // already plugged in readable straight after init.
    UpdatePads();
    return true;
}

void ShutdownPads()
{
    if (!g_started)
        return;
    for (PadSlot& s : g_slots) {
        if (s.controller) {
            SDL_GameControllerRumble(s.controller, 0, 0, 0);
            SDL_GameControllerClose(s.controller);
        }
        // Also forgets the speeds and the packet count, unlike an unplug.
        s = PadSlot{};
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
}

void UpdatePads()
{
    if (!g_started)
        return;
    SDL_GameControllerUpdate();

    // Detached controllers go first, so that a slot freed here can be taken by a new device in the
    // same update.
    for (PadSlot& s : g_slots) {
        if (s.controller && !SDL_GameControllerGetAttached(s.controller)) {
            SDL_GameControllerClose(s.controller);
            s.controller = nullptr;
            s.instance = -1;
            s.state.gamepad = GamepadState{};
        }
    }

    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        // The loop index is only a position in SDL's current device list; the instance id stays
        // with the device while it is connected, so slots are matched by id.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || InstanceInUse(id))
            continue;
        PadSlot* free = nullptr;
        for (PadSlot& s : g_slots) {
            if (!s.controller) {
                free = &s;
                break;
            }
        }
        if (!free)
            break;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        // Nothing has been stored yet, so the slot stays free and the next update tries this
        // device again.
        if (!c)
            continue;
        free->controller = c;
        free->instance = id;
        SDL_GameControllerSetPlayerIndex(c, static_cast<int>(free - g_slots));
    }

    for (PadSlot& s : g_slots) {
        if (!s.controller)
            continue;
        const GamepadState g = ReadController(s.controller);
        // The count rises by at most one per update, however many fields changed.
        if (!SameGamepad(g, s.state.gamepad)) {
            s.state.gamepad = g;
            ++s.state.packetNumber;
        }
        SendRumble(s);
    }
}

uint32_t GetPadState(int index, PadState* out)
{
    if (out)
        *out = PadState{};
    if (index < 0 || index >= kMaxPads || !g_slots[index].controller)
        return kPadNotConnected;
    if (out) {
        // The packet number is passed on even while pads are disabled; only the gamepad block is
        // withheld.
        out->packetNumber = g_slots[index].state.packetNumber;
        if (g_enabled)
            out->gamepad = g_slots[index].state.gamepad;
    }
    return 0;
}

void SetPadVibration(int index, uint16_t left, uint16_t right)
{
    if (index < 0 || index >= kMaxPads)
        return;
    PadSlot& s = g_slots[index];
    s.left = left;
    s.right = right;
    SendRumble(s);
}

bool GetPadVibration(int index, uint16_t* left, uint16_t* right)
{
    if (index < 0 || index >= kMaxPads)
        return false;
    if (left)
        *left = g_slots[index].left;
    if (right)
        *right = g_slots[index].right;
    return true;
}

void EnablePads(bool enable)
{
    if (g_enabled == enable)
        return;
    g_enabled = enable;
    for (PadSlot& s : g_slots)
        SendRumble(s);
}

}  // namespace vk2::plat
