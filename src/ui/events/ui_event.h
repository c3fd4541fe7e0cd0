// One UI event: id, sender, target (-1 every subscriber) and two values.
#pragma once

#include <cstdint>

#include "ui/values/ui_value.h"

namespace vk2 {

enum UiDeliveryMode : int32_t {
    kDeliverThisFrame = 0,
    kDeliverNextFrame = 1,  // every mode other than 0 and 2 acts as 1
    kDeliverImmediate = 2,
};

// UI event ids the UI core fixes.
enum UiEventId : int32_t {
    kUiEventDoubleClick = 0,
    kUiEventSingleClick = 1,
    kUiEventNewFrame = 5,
    kUiEventWndShown = 6,
    kUiEventWndHided = 7,
    kUiEventSaveUiState = 8,
    kUiEventRestoreUiState = 9,
    kUiEventBeforeReloadResource = 10,
    kUiEventAfterReloadResource = 11,
    kUiEventKbKeyDown = 12,
    kUiEventKbKeyUp = 13,
    kUiEventJoyKeyDown = 14,
    kUiEventJoyKeyUp = 15,
    kUiEventMsgBoxRet = 16,
    kUiEventAnimationStop = 17,
    kUiEventAfterAnimationStop = 18,
    kUiEventComboOpen = 26,
};

struct UiEvent {
    int32_t id = -1;      // -1: an empty record
    int32_t sender = -1;  // a UiHandle, -2 the UI manager, -1 the engine
    int32_t target = -1;  // -1: every subscriber of the id
    UiValue value1 = UiValue::Empty();
    UiValue value2 = UiValue::Empty();

    void Reset() {
        id = -1;
        target = -1;
        value1.SetEmpty();
        value2.SetEmpty();
    }
};

}  // namespace vk2
