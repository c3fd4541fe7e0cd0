#include "ui/widgets/controls/ui_controls.h"

#include "ui/widgets/controls/button_wnd.h"

namespace vk2 {

void InstallControlClasses() { InstallButtonClasses(); }

}  // namespace vk2
