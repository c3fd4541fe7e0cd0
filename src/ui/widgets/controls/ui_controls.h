// The control windows of the widget library: buttons, the message box, the
// progress bar, the tooltip and the edit box.
#pragma once

namespace vk2 {

// Hands the class registry and the script binding every control class.
void InstallControlClasses();

}  // namespace vk2
