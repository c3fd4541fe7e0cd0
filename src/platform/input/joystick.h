#pragma once
// The one joystick: the first SDL joystick that is not a game controller
// (game controllers are the pads of gamepads.h), read into the engine's
// extended joystick record.
#include <cstdint>

namespace vk2::plat {

// The joystick record, 272 bytes in this field order. Axes read -1000..1000;
// POV hats read hundredths of degrees clockwise from north, 0xFFFFFFFF when
// centred; a button byte has its high bit (0x80) set while it is held. The
// velocity, acceleration and force fields stay zero (SDL has none of them).
struct JoystickState {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[128];
    int32_t lVX, lVY, lVZ;
    int32_t lVRx, lVRy, lVRz;
    int32_t rglVSlider[2];
    int32_t lAX, lAY, lAZ;
    int32_t lARx, lARy, lARz;
    int32_t rglASlider[2];
    int32_t lFX, lFY, lFZ;
    int32_t lFRx, lFRy, lFRz;
    int32_t rglFSlider[2];
};
static_assert(sizeof(JoystickState) == 272, "joystick record is 272 bytes");

constexpr int kJoystickAxisRange = 1000;

// Opens the first attached joystick that is not a game controller. The dead
// zone and saturation are in 1/10000 of the axis travel from the centre:
// within the dead zone an axis reads 0, from the saturation on +-1000, and
// linearly in between. Starts SDL's joystick subsystem when needed. True
// when a joystick was opened.
bool OpenJoystick(int deadZone, int saturation);
// Closes the joystick and stops SDL's joystick subsystem (if it started it).
void CloseJoystick();
bool HasJoystick();
// Whether SDL's joystick subsystem runs (OpenJoystick starts it).
bool JoystickSubsystemStarted();

// Number of attached joysticks SDL sees that are game controllers.
int CountGameControllerDevices();

// Reads the joystick (SDL state is brought up to date first). False without
// a joystick or when it was unplugged; an unplugged joystick is looked for
// again (the first non-controller joystick) so a replugged one comes back.
bool PollJoystick(JoystickState* out);

// One SDL axis value (-32768..32767) through the dead zone and saturation.
int32_t JoystickAxisValue(int sdlValue, int deadZone, int saturation);

}  // namespace vk2::plat
