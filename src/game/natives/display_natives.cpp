/*
 * Answers script queries about display modes, antialiasing, key bindings and controllers, and
 * turns a stick position into a step on the board. Natives that take arguments check them first
 * and hand a nonzero check result straight back. Lists are returned as tables filled from index 0.
 * Input devices and bindings are looked up at each call, and when they are absent the script gets
 * an empty table, false or -1 instead of an error.
 */
#include "game/natives/display_natives.h"

#include <cmath>
#include <vector>

#include "app/input/controller_rumble.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "core/kernel/logger.h"
#include "core/math/scalar.h"
#include "core/math/shared_math.h"
#include "core/math/vec3.h"
#include "platform/input/joystick.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "script/native_args.h"
#include "script/native_checks.h"

namespace vk2 {

namespace {

// Errors reported to the log rather than to the script.
#define NATIVES_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ScriptNatives", __LINE__, __VA_ARGS__)

ScriptDict NewTable(const NativeArgs* a)
{
    ScriptDict t;
    ScriptDict::CreateTable(a->L, t);
    return t;
}

// Antialiasing mode names in listing order with their mask bits.
struct AaName {
    uint32_t bit;
    const char* name;
};
constexpr AaName kAaNames[] = {
    {rend::kAa2xMsaa, "2xMSAA"}, {rend::kAa4xMsaa, "4xMSAA"},   {rend::kAa6xMsaa, "6xMSAA"},
    {rend::kAa8xCsaa, "8xCSAA"}, {rend::kAa8xMsaa, "8xMSAA"},   {rend::kAa16xCsaa, "16xCSAA"},
    {rend::kAa16xMsaa, "16xMSAA"},
};

constexpr uint32_t kDisplayModeMinWidth = 640;

// The board directions a turned stick is matched against, and the step each
// gives.
struct BoardDirection {
    float x, y, z;
    float stepX, stepY;
};
// Each step is (-x, z) of its direction, so the two halves of a row must be changed together. The
// order matters only for ties, which the earlier row wins.
constexpr BoardDirection kBoardDirections[8] = {
    {-1, 0, -1, 1, -1}, {-1, 0, 0, 1, 0},  {-1, 0, 1, 1, 1},  {0, 0, 1, 0, 1},
    {1, 0, 1, -1, 1},   {1, 0, 0, -1, 0},  {1, 0, -1, -1, -1}, {0, 0, -1, 0, -1},
};

}  // namespace

// Snaps the yaw to a multiple of 45 degrees, rotates the stick by it and picks the closest of the
// eight board directions. With yaw 0, a stick at (0, 1) becomes direction (1, 0, 0) and gives step
// (-1, 0); a stick at (1, 0) becomes (0, 0, 1) and gives (0, 1).
Vec2 BoardStepOfStick(float yaw, float x, float y)
{
    // A centred stick has no direction to normalise, so it gives no step. Any other deflection
    // gives a full step, however small, because only its direction is used below.
    if (x == 0.0f && y == 0.0f) return {0.0f, 0.0f};
    constexpr float kTwoOverPi = 0.63661975f;
    constexpr float kSixOverPi = 1.9098593f;
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kQuarterPi = 0.78539819f;

    const float theta = WrapAngle2Pi(-yaw);
    const int quarter = int(theta * kTwoOverPi);
    const float base = float(quarter) * kHalfPi;
    const float rest = theta - base;
    // The remainder within the quarter turn is cut into thirds of 30 degrees: the first keeps the
    // base, the second goes to the diagonal, the last to the next quarter. Straight views thus
    // cover 60 degrees and diagonal ones 30. For theta 0.7, quarter is 0, third is int(1.34) = 1
    // and alpha is 0.785.
    const int third = int(rest * kSixOverPi);
    float alpha = base;
    if (third == 1)
        alpha = base + kQuarterPi;
    else if (third == 2)
        alpha = base + kHalfPi;

    const float c = Cos(alpha), s = Sin(alpha);
    const Vec3 d = Vec3(y * c + x * s, 0.0f, x * c - y * s).GetNormalized();
    // Starts below any possible dot product, so the first direction is always taken as a
    // candidate.
    float best = -3.4028235e38f;
    int chosen = 0;
    for (int i = 0; i < 8; ++i) {
        const BoardDirection& r = kBoardDirections[i];
        // Normalising keeps the longer diagonal rows from scoring too high: (1, 0, 0) scores 1
        // against itself and about 0.707 against (1, 0, 1), where the raw row would tie.
        const Vec3 ref = Vec3(r.x, r.y, r.z).GetNormalized();
        const float dot = d.x * ref.x + d.y * ref.y + d.z * ref.z;
        if (dot > best) {
            best = dot;
            chosen = i;
        }
    }
    return {kBoardDirections[chosen].stepX, kBoardDirections[chosen].stepY};
}

namespace natives {

int GetDisplayModes(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 0, "n")) return bad;
    // The argument is optional; without it, or with zero or a negative number, the modes are not
    // filtered by aspect.
    const float aspect = a->count >= 1 ? a->GetFloat(0) : -1.0f;
    rend::DisplayModeList modes;
    rend::EnumDisplayModes(&modes, kDisplayModeMinWidth);
    ScriptDict list = NewTable(a);
    int n = 0;
    for (int i = 0; i < modes.count; ++i) {
        const rend::DisplayModeEntry& m = modes.modes[i];
        if (aspect > 0.0f) {
            // The ratio is height over width, so 16:9 is asked for as 0.5625, not 1.78. The
            // tolerance lets 1366x768 (0.5622) through but not 1360x768 (0.5647).
            const float ratio = float(m.height) / float(m.width);
            if (!(std::fabs(ratio - aspect) < 0.001f)) continue;
        }
        ScriptDict entry = NewTable(a);
        entry.SetInt("width", int(m.width));
        entry.SetInt("height", int(m.height));
        // The index counts accepted modes only, so skipped ones leave no holes in the table.
        list.SetDictAt(n++, entry);
    }
    a->PushDict(list);
    return 1;
}

int GetAntialiasingModes(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 0, "n")) return bad;
    // Any number given selects the windowed modes.
    const rend::DeviceFeatures& f = rend::GetDeviceFeatures();
    const uint32_t mask = a->count >= 1 ? f.windowedAaModes : f.fullscreenAaModes;
    ScriptDict list = NewTable(a);
    int n = 0;
    for (const AaName& m : kAaNames)
        if (mask & m.bit) list.SetStringAt(n++, m.name);
    a->PushDict(list);
    return 1;
}

int GetMaxAnisoLevel(NativeArgs* a)
{
    a->PushInt(int(rend::GetDeviceFeatures().maxAnisotropy));
    return 1;
}

int GetPSVersion(NativeArgs* a)
{
    a->PushInt(int(rend::GetDeviceFeatures().psVersion));
    return 1;
}

int IsXInputConnected(NativeArgs* a)
{
    a->PushBool(IsXInputPadConnected(0));
    return 1;
}

int IsJoystickAvailable(NativeArgs* a)
{
    const InputDevices* devices = GetInputDevices();
    // Needs both a joystick reported by the platform and a valid one in the input devices.
    a->PushBool(plat::HasJoystick() && devices && devices->JoystickValid());
    return 1;
}

int GetKeysByCommand(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "sn")) return bad;
    KeysOfCommand found;
    if (const ImpulseManager* bindings = GetImpulseManager())
        bindings->FindKeysOfCommand(a->GetString(0), uint32_t(a->GetInt(1)), found);
    ScriptDict list = NewTable(a);
    // The result is nested: one table per binding, each holding the names of the keys in that
    // binding.
    for (int b = 0; b < found.count; ++b) {
        ScriptDict keys = NewTable(a);
        for (int k = 0; k < found.bindings[b].count; ++k) keys.SetStringAt(k, found.bindings[b].names[k]);
        list.SetDictAt(b, keys);
    }
    a->PushDict(list);
    return 1;
}

int GetCommandsByKeys(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "sn")) return bad;
    std::vector<BoundCommand> found;
    if (const ImpulseManager* bindings = GetImpulseManager())
        bindings->GetCommandByKeys(a->GetString(0), uint32_t(a->GetInt(1)), found);
    ScriptDict list = NewTable(a);
    for (size_t i = 0; i < found.size(); ++i) {
        ScriptDict entry = NewTable(a);
        entry.SetString("cmd", found[i].command);
        entry.SetInt("controlMode", int(found[i].modeMask));
        list.SetDictAt(int(i), entry);
    }
    a->PushDict(list);
    return 1;
}

int StringToKey(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    a->PushInt(KeyNameToCode(a->GetString(0)));
    return 1;
}

int KeyToString(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    a->PushString(KeyCodeToName(a->GetInt(0)));
    return 1;
}

int ResetKey(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    // Marks the key as released; a negative code is dropped here without an error.
    const int code = a->GetInt(0);
    // Codes past the table are ignored by the device state itself.
    if (InputDevices* devices = GetInputDevices(); devices && code >= 0) devices->SetKeyState(code, false);
    return 0;
}

// Scripts pass time, left, right, then optionally the controller (default 0, the primary) and the
// channel (default 1). The rumble calls take the values in another order: channel, right, time,
// left.
int AddGamepadRumble(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 3, "nnnnn")) return bad;
    const float time = a->GetFloat(0);
    const float left = a->GetFloat(1);
    const float right = a->GetFloat(2);
    const int controller = a->count >= 4 ? a->GetInt(3) : 0;
    const int channel = a->count >= 5 ? a->GetInt(4) : 1;
    if (controller == 0)
        AddPrimaryControllerRumble2(channel, right, time, left);
    else if (controller == 1)
        AddSecondaryControllerRumble2(channel, right, time, left);
    else
        NATIVES_ERROR("Bad controller index '%d'", controller);
    return 0;
}

int GetPrimaryControllerIdx(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    const InputDevices* devices = GetInputDevices();
    // Here -1 means there are no input devices.
    a->PushInt(devices ? devices->primaryPad : -1);
    return 1;
}

int GetSecondaryControllerIdx(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    const InputDevices* devices = GetInputDevices();
    a->PushInt(devices ? devices->secondaryPad : -1);
    return 1;
}

int IsControllerConnected(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 1, "n")) return bad;
    const int index = a->GetInt(0);
    // XInput has four pads, 0 to 3; the range test comes first, so another index gives false
    // without querying a pad.
    a->PushBool(index >= 0 && index <= 3 && IsXInputPadConnected(index));
    return 1;
}

// The script passes the yaw in radians, then the stick's x and y.
int MoveTarget(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 3, "nnn")) return bad;
    a->PushVec2(BoardStepOfStick(a->GetFloat(0), a->GetFloat(1), a->GetFloat(2)));
    return 1;
}

}  // namespace natives
}  // namespace vk2
