/*
 * Installs the scroll, text box, list and combo box classes by calling each one's own installer in
 * a fixed order.
 */
#include "ui/widgets/lists/list_widgets.h"

#include "ui/widgets/lists/combo_box.h"
#include "ui/widgets/lists/string_list.h"
#include "ui/widgets/lists/wnd_list.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/textbox/text_box_wnd.h"

namespace vk2 {

void InstallListWidgetClasses() {
    InstallScrollClasses();
    InstallTextBoxClass();
    InstallWndListClass();
    InstallStringListClass();
    InstallComboBoxClass();
}

}  // namespace vk2
