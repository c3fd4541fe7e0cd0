/*
 * Turns a key code and style bits into a step of -1, 0 or +1 with a single switch.
 */
#include "ui/input/ui_focus_order.h"

namespace vk2 {

namespace {
constexpr uint32_t kHorzKeys = 0x400;
constexpr uint32_t kVertKeys = 0x800;
}  // namespace

int32_t UiNavigationDirection(int32_t key, uint32_t style, bool shiftDown) {
    switch (key) {
        case 37: case 233: case 265: case 329:
            return (style & kHorzKeys) ? -1 : 0;
        case 39: case 234: case 266: case 330:
            return (style & kHorzKeys) ? 1 : 0;
        case 38: case 231: case 263: case 327:
            return (style & kVertKeys) ? -1 : 0;
        case 40: case 232: case 264: case 328:
            return (style & kVertKeys) ? 1 : 0;
        // shiftDown is read in this case alone, so Shift does not reverse the arrow keys.
        case 9:
            return shiftDown ? -1 : 1;
        default:
            return 0;
    }
}

}  // namespace vk2
