// Turns button presses into single and double clicks: a first press waits
// for a second one of the same button on the same window; the second gives
// a double click at once, the time-out a single click. A press of another
// button or on another window drops the waiting click without an event.
#pragma once

#include <cstdint>

#include "ui/objects/ui_handle.h"

namespace vk2 {

struct UiClick {
    bool fired = false;
    bool isDouble = false;
    UiHandle wnd = kUiHandleNone;
    int32_t button = 0;
};

class UiClickDetector {
public:
    // A press; a double click when it completes the waiting one.
    UiClick OnButtonDown(int32_t button, UiHandle wnd);
    // Advances the waiting click; a single click once the time-out is reached.
    UiClick Update(float dt, float timeOut);
    void Clear() { m_pending = false; m_timer = 0.0f; }
    bool IsPending() const { return m_pending; }
    UiHandle Wnd() const { return m_wnd; }
    int32_t Button() const { return m_button; }
    float Timer() const { return m_timer; }

private:
    bool m_pending = false;
    int32_t m_button = 0;
    UiHandle m_wnd = kUiHandleNone;
    float m_timer = 0.0f;
};

}  // namespace vk2
