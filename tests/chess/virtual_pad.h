// A virtual SDL game controller standing in for the player's pad; detached
// again when it goes. The joystick subsystem must be up while one lives.
// A rumble function, when given, is called with userdata and the motor
// speeds whenever the game asks the pad to rumble.
#pragma once

#include <SDL2/SDL.h>

namespace vk2::test {

class VirtualPad {
public:
    explicit VirtualPad(const char* name = "board test pad", int (*rumble)(void*, Uint16, Uint16) = nullptr,
                        void* userdata = nullptr)
    {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = name;
        d.userdata = userdata;
        d.Rumble = rumble;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~VirtualPad()
    {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    bool ok() const { return joystick_ != nullptr; }
    void Axis(int a, int v) { SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(v)); }
    void Button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

private:
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace vk2::test
