#pragma once
// Movement controls (four direction keys or an analogue stick) turned into a
// direction, an amount and a direction index. Each axis is a pair of opposing
// keys in which the key pressed last wins while both are held. The stick
// drives the codes 1 (forward), 2 (back), 3 (left) and 4 (right), so owners
// that use it give axis 0 the codes 1 and 2 and axis 1 the codes 3 and 4.
#include <cstdint>

namespace vk2::ai {

struct MoveAxis {
    int32_t firstKey = 0;
    int32_t secondKey = 0;
    uint8_t firstDown = 0;
    uint8_t secondDown = 0;
    uint8_t secondAfterFirst = 0;

    // 0 idle, 1 the first key, 2 the second.
    int State() const;
    // The key code of the winning key, 0 when idle.
    int32_t ActiveKey() const;
};

struct MoveInput {
    MoveAxis axes[2];
    int32_t lastDirIndex = 0;
    uint8_t lateralLast = 0;
    float lastMoveAngle = 0.0f;
    float analogX = 0.0f;
    float analogY = 0.0f;

    // Axis 0 forward/back, axis 1 left/right with the given codes.
    void SetKeys(int32_t forward, int32_t back, int32_t left, int32_t right);
    void SetKey(int axis, int32_t key, bool pressed);
    void SetAnalog(float x, float y);
    bool IsStickActive() const;
    bool IsActive() const;
    bool IsBackPressed() const;
    // Degrees: 0 forward, 90 right, -90 left, 180 back.
    float GetAngle() const;
    float GetSnappedAngle() const;
    float GetAmount() const;
    // 0 none, 1 forward, 2 back, 3 left, 4 right, 5 forward-right,
    // 6 forward-left, 7 back-right, 8 back-left.
    int GetDirIndex() const;
    // Releases every key and centres the stick.
    void Clear();

private:
    int StateIndex() const { return axes[0].State() + 3 * axes[1].State(); }
};

}  // namespace vk2::ai
