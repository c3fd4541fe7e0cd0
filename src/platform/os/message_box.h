#pragma once
// Modal message boxes. Shown with SDL when a display is there; the text
// always goes to stderr as well, so it is seen headless too.

namespace vk2::plat {

enum class MessageBoxIcon {
    Error,
    Warning,
    Information,
};

// Returns true when a box was shown on a display.
bool ShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon);
// True when a display is available for windows (not the offscreen or dummy
// video driver, and an X11 or Wayland display named).
bool HasDisplay();

}  // namespace vk2::plat
