// Game-pad state the UI keeps between polls: stick values for the deltas and
// which of the four hat directions count as pressed.
#pragma once

#include <cstdint>

namespace vk2 {

// Key codes of the hat directions up, down, left, right.
inline constexpr int32_t kUiHatKeys[4] = {327, 328, 329, 330};
// The second game pad's buttons use the "_1" handlers.
constexpr bool IsSecondPadKey(int32_t key) { return key >= 247 && key <= 262; }

// The hat direction index (0 up, 1 down, 2 left, 3 right) of a reading in
// hundredths of a degree; -1 for a diagonal, centred or other reading.
int32_t UiHatDirection(int32_t reading);

struct UiPadState {
    float sticks[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool pressed[4] = {false, false, false, false};

    // Stores new stick values and gives their changes.
    void UpdateSticks(const float values[4], float deltas[4]);

    // Applies a hat reading; calls change(key, down) for each hat key whose
    // pressed state changed, releases first.
    template <typename Change>
    void UpdateHat(int32_t reading, Change change) {
        const int32_t dir = UiHatDirection(reading);
        for (int32_t i = 0; i < 4; ++i) {
            const bool now = (i == dir);
            if (pressed[i] && !now) {
                pressed[i] = false;
                change(kUiHatKeys[i], false);
            }
        }
        if (dir >= 0 && !pressed[dir]) {
            pressed[dir] = true;
            change(kUiHatKeys[dir], true);
        }
    }
};

}  // namespace vk2
