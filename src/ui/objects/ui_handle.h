// UiHandle: generation * 1024 + slot. Valid handles are never negative.
#pragma once

#include <cstdint>

namespace vk2 {

using UiHandle = int32_t;

constexpr UiHandle kUiHandleNone = -1;
// Stands for the UI manager where events need a sender or a target.
constexpr UiHandle kUiHandleManager = -2;
constexpr int32_t kUiHandleSlotCount = 1024;
// The last generation a slot may reach; a slot removed at it is retired.
constexpr int32_t kUiHandleMaxGeneration = 2097151;

constexpr int32_t UiHandleSlotIndex(UiHandle h) { return h & (kUiHandleSlotCount - 1); }
constexpr int32_t UiHandleGeneration(UiHandle h) { return h >> 10; }
constexpr UiHandle MakeUiHandle(int32_t slot, int32_t generation) {
    return generation * kUiHandleSlotCount + slot;
}

}  // namespace vk2
