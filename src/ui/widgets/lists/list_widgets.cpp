#include "ui/widgets/lists/list_widgets.h"

#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/textbox/text_box_wnd.h"

namespace vk2 {

void InstallListWidgetClasses() {
    InstallScrollClasses();
    InstallTextBoxClass();
}

}  // namespace vk2
