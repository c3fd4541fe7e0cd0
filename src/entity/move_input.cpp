/*
 * Reduces key presses and stick positions to one state per axis and reads direction from the pair.
 * SetKey updates an axis directly, while SetAnalog stores the stick and feeds it through SetKey as
 * codes 1 to 4. The two states combine into an index from 0 to 8 (axis 0 plus three times axis 1)
 * into the lookup tables below. For angles and amount, a deflected stick takes precedence over the
 * tables.
 */
#include "entity/move_input.h"

#include <cmath>

namespace vk2::ai {
namespace {

constexpr float kStickDeadZone = 0.01f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace

int MoveAxis::State() const
{
    if (secondDown && (!firstDown || secondAfterFirst))
        return 2;
    if (firstDown)
        return 1;
    return 0;
}

int32_t MoveAxis::ActiveKey() const
{
    switch (State()) {
    case 1:
        return firstKey;
    case 2:
        return secondKey;
    default:
        return 0;
    }
}

void MoveInput::SetKeys(int32_t forward, int32_t back, int32_t left, int32_t right)
{
    axes[0].firstKey = forward;
    axes[0].secondKey = back;
    axes[1].firstKey = left;
    axes[1].secondKey = right;
}

void MoveInput::SetKey(int axis, int32_t key, bool pressed)
{
    if (axis < 0 || axis > 1)
        return;
    MoveAxis& a = axes[axis];
    // Releasing one key hands the axis back to the other if it is still held: hold first, press
    // second (state 2), release second, and the state is 1 again.
    if (!pressed) {
        if (key == a.firstKey)
            a.firstDown = 0;
        else if (key == a.secondKey)
            a.secondDown = 0;
        a.secondAfterFirst = 0;
        return;
    }
    if (key == a.firstKey) {
        if (a.secondDown)
            a.secondAfterFirst = 0;
        a.firstDown = 1;
    } else if (key == a.secondKey) {
        if (a.firstDown)
            a.secondAfterFirst = 1;
        a.secondDown = 1;
    }
}

void MoveInput::SetAnalog(float x, float y)
{
    // Taken before the new values are stored, so the call that centres the stick still goes on to
    // release its codes. Further centred calls return early and leave held keys alone.
    const bool wasActive = IsStickActive();
    analogX = x;
    analogY = y;
    if (!wasActive && !IsStickActive())
        return;
    // Codes 1..4 in order; forward/back make the stick's last decisive
    // component lengthwise, left/right sideways.
    const bool down[4] = {y > kStickDeadZone, y < -kStickDeadZone, x < -kStickDeadZone,
                          x > kStickDeadZone};
    for (int code = 1; code <= 4; ++code) {
        const int axis = code <= 2 ? 0 : 1;
        const MoveAxis& a = axes[axis];
        // A code that is bound to neither key counts as already down, so it cannot change
        // lateralLast.
        const bool wasDown = code == a.firstKey ? a.firstDown : code == a.secondKey ? a.secondDown : true;
        SetKey(axis, code, down[code - 1]);
        if (down[code - 1] && !wasDown)
            lateralLast = axis == 0 ? 0 : 1;
    }
}

bool MoveInput::IsStickActive() const
{
    return std::fabs(analogX) > kStickDeadZone || std::fabs(analogY) > kStickDeadZone;
}

bool MoveInput::IsActive() const
{
    return axes[0].ActiveKey() != 0 || axes[1].ActiveKey() != 0;
}

// Compares with code 2, so it depends on the owner binding back to that code.
bool MoveInput::IsBackPressed() const { return axes[0].ActiveKey() == 2; }

float MoveInput::GetAngle() const
{
    // The sideways value goes first, which puts 0 at forward: (0, 1) gives 0 and (1, 0) gives 90.
    if (IsStickActive())
        return std::atan2(analogX, analogY) * kRadToDeg;
    // Forward and left give index 1 + 3 = 4, which is -45. Back on the keys is -180, the same
    // heading as 180 but not an equal number.
    static const float kAngles[9] = {0, 0, -180, -90, -45, -135, 90, 45, 135};
    return kAngles[StateIndex()];
}

float MoveInput::GetSnappedAngle() const
{
    if (IsStickActive()) {
        // A tie between the components goes to forward or back.
        if (std::fabs(analogY) < std::fabs(analogX))
            return analogX > 0 ? 90.0f : -90.0f;
        return analogY > 0 ? 0.0f : 180.0f;
    }
    // Diagonals resolve to the axis used last.
    const bool lateral = lateralLast == 1;
    const float a = lateral ? -90.0f : 0.0f;
    const float b = lateral ? -90.0f : 180.0f;
    const float c = lateral ? 90.0f : 0.0f;
    const float d = lateral ? 90.0f : 180.0f;
    const float angles[9] = {0, 0, 180, -90, a, b, 90, c, d};
    return angles[StateIndex()];
}

float MoveInput::GetAmount() const
{
    if (!IsActive())
        return 0.0f;
    if (!IsStickActive())
        return 1.0f;
    // Not capped at 1: a stick at (1, 1) gives about 1.41.
    return std::sqrt(analogX * analogX + analogY * analogY);
}

int MoveInput::GetDirIndex() const
{
    // Forward and right give index 1 + 6 = 7, which maps to direction 5.
    static const int kIndices[9] = {0, 1, 2, 3, 6, 8, 4, 5, 7};
    return kIndices[StateIndex()];
}

// Key bindings, lateralLast and the last direction values are kept.
void MoveInput::Clear()
{
    for (MoveAxis& a : axes)
        a.firstDown = a.secondDown = a.secondAfterFirst = 0;
    analogX = analogY = 0.0f;
}

}  // namespace vk2::ai
