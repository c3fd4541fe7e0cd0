#pragma once
// Script natives of the options menus and the input scripts: display and
// antialiasing modes, device capabilities, pads and joystick, key names and
// bindings, key release, pad rumble, controller indices and the board step
// of a stick direction.
#include "core/math/vec2.h"

namespace vk2 {

struct NativeArgs;

namespace natives {

int GetDisplayModes(NativeArgs* a);
int GetAntialiasingModes(NativeArgs* a);
int GetMaxAnisoLevel(NativeArgs* a);
int GetPSVersion(NativeArgs* a);
int IsXInputConnected(NativeArgs* a);
int IsJoystickAvailable(NativeArgs* a);
int GetKeysByCommand(NativeArgs* a);
int GetCommandsByKeys(NativeArgs* a);
int StringToKey(NativeArgs* a);
int KeyToString(NativeArgs* a);
int ResetKey(NativeArgs* a);
int AddGamepadRumble(NativeArgs* a);
int GetPrimaryControllerIdx(NativeArgs* a);
int GetSecondaryControllerIdx(NativeArgs* a);
int IsControllerConnected(NativeArgs* a);
int MoveTarget(NativeArgs* a);

}  // namespace natives

// The board step (each component -1, 0 or 1) that a stick direction (x, y)
// gives when the view looks along yaw: the yaw is snapped to one of eight
// directions (60 degrees of yaw for each axis, 30 for each diagonal), the
// stick turned by it and matched to the nearest of eight board directions.
Vec2 BoardStepOfStick(float yaw, float x, float y);

}  // namespace vk2
