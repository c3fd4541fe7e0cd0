#include "ui/widgets/lists/list_widgets.h"

#include "ui/widgets/scroll/scroll_wnd.h"

namespace vk2 {

void InstallListWidgetClasses() {
    InstallScrollClasses();
}

}  // namespace vk2
