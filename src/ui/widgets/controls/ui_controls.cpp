/*
 * Runs the install function of each control in turn, buttons first and the edit box last, so that
 * one call registers them together.
 */
#include "ui/widgets/controls/ui_controls.h"

#include "ui/widgets/controls/button_wnd.h"
#include "ui/widgets/controls/edit_wnd.h"
#include "ui/widgets/controls/msg_box_wnd.h"
#include "ui/widgets/controls/progress_bar_wnd.h"
#include "ui/widgets/controls/tooltip_wnd.h"

namespace vk2 {

void InstallControlClasses() {
    InstallButtonClasses();
    InstallMsgBoxClass();
    InstallProgressBarClass();
    InstallTooltipClass();
    InstallEditClass();
}

}  // namespace vk2
