/*
 * Keeps one SDL joystick open in file-level state and turns its raw readings into the engine's
 * record. OpenJoystick starts the subsystem, stores the dead zone and saturation, and picks a
 * device; PollJoystick then uses those stored values on each axis it reads. Polling also handles
 * unplugging, by dropping the dead handle and searching again. CloseJoystick releases the handle
 * first and the subsystem after it.
 */
#include "platform/input/joystick.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace vk2::plat {
namespace {

SDL_Joystick* g_joystick = nullptr;
bool g_subsystem = false;
int g_deadZone = 0;
int g_saturation = 10000;

bool StartSubsystem()
{
    if (g_subsystem)
        return true;
    // The hint goes in before the subsystem starts; it lets joystick input through while no window
    // of the program has focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    // With joystick events ignored, SDL no longer refreshes joystick state by itself, which is why
    // callers here run SDL_JoystickUpdate.
    SDL_JoystickEventState(SDL_IGNORE);
    g_subsystem = true;
    return true;
}

SDL_Joystick* OpenFirstPlainJoystick()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i))
            continue;
        // A device that fails to open is passed over and the search goes on.
        if (SDL_Joystick* j = SDL_JoystickOpen(i))
            return j;
    }
    return nullptr;
}

// A hat position as hundredths of degrees clockwise from north.
uint32_t HatToPov(Uint8 hat)
{
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFFu;
    }
}

void CloseHandle()
{
    if (g_joystick) {
        SDL_JoystickClose(g_joystick);
        g_joystick = nullptr;
    }
}

}  // namespace

int32_t JoystickAxisValue(int sdlValue, int deadZone, int saturation)
{
    // Travel from the centre in 1/10000, SDL's -32768 counting as full.
    const int sign = sdlValue < 0 ? -1 : 1;
    long travel = std::labs(static_cast<long>(sdlValue)) * 10000L / (sdlValue < 0 ? 32768L : 32767L);
    if (travel > 10000)
        travel = 10000;
    // After these clamps, travel at full deflection always reaches the saturation.
    if (deadZone < 0)
        deadZone = 0;
    if (saturation > 10000)
        saturation = 10000;
    if (travel <= deadZone)
        return 0;
    // The second test makes the axis a plain on/off step and keeps the divisor below above zero.
    if (travel >= saturation || saturation <= deadZone)
        return sign * kJoystickAxisRange;
    // With dead zone 1000 and saturation 9000, an SDL value of 16384 is travel 5000, giving 4000 *
    // 1000 / 8000 = 500.
    const long v = (travel - deadZone) * kJoystickAxisRange / (saturation - deadZone);
    return static_cast<int32_t>(sign * v);
}

bool OpenJoystick(int deadZone, int saturation)
{
    CloseHandle();
    if (!StartSubsystem())
        return false;
    g_deadZone = deadZone;
    g_saturation = saturation;
    SDL_JoystickUpdate();
    g_joystick = OpenFirstPlainJoystick();
    return g_joystick != nullptr;
}

void CloseJoystick()
{
    CloseHandle();
    if (g_subsystem) {
        // SDL counts subsystem starts, so the flag pairs this one stop with the one start.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        g_subsystem = false;
    }
}

bool HasJoystick()
{
    return g_joystick != nullptr;
}

bool JoystickSubsystemStarted()
{
    return g_subsystem;
}

int CountGameControllerDevices()
{
    if (!StartSubsystem())
        return 0;
    int n = 0;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i))
            ++n;
    }
    return n;
}

bool PollJoystick(JoystickState* out)
{
    if (!g_joystick)
        return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(g_joystick)) {
        CloseHandle();
        g_joystick = OpenFirstPlainJoystick();
        // False even if a replacement was just opened; the next poll reads it.
        return false;
    }
    if (!out)
        return true;
    std::memset(out, 0, sizeof *out);
    int32_t* const axes[] = {&out->lX,  &out->lY,  &out->lZ,           &out->lRx,
                             &out->lRy, &out->lRz, &out->rglSlider[0], &out->rglSlider[1]};
    const int naxes = SDL_JoystickNumAxes(g_joystick);
    for (int i = 0; i < 8 && i < naxes; ++i)
        *axes[i] = JoystickAxisValue(SDL_JoystickGetAxis(g_joystick, i), g_deadZone, g_saturation);
    const int nhats = SDL_JoystickNumHats(g_joystick);
    for (int i = 0; i < 4; ++i)
        out->rgdwPOV[i] = i < nhats ? HatToPov(SDL_JoystickGetHat(g_joystick, i)) : 0xFFFFFFFFu;
    const int nbuttons = SDL_JoystickNumButtons(g_joystick);
    for (int i = 0; i < 128 && i < nbuttons; ++i)
        out->rgbButtons[i] = SDL_JoystickGetButton(g_joystick, i) ? 0x80 : 0;
    return true;
}

}  // namespace vk2::plat
