/*
 * Maps exact hat readings to direction indexes and turns successive stick readings into changes.
 */
#include "ui/input/ui_pad_input.h"

namespace vk2 {

int32_t UiHatDirection(int32_t reading) {
    switch (reading) {
        case 0: return 0;
        case 18000: return 1;
        case 27000: return 2;
        case 9000: return 3;
        default: return -1;
    }
}

void UiPadState::UpdateSticks(const float values[4], float deltas[4]) {
    for (int i = 0; i < 4; ++i) {
        // Must precede the store, which overwrites the old reading.
        deltas[i] = values[i] - sticks[i];
        sticks[i] = values[i];
    }
}

}  // namespace vk2
