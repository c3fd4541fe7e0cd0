/*
 * Defines the class records of three abstract widget windows: no factory, Wnd as parent, and
 * DestroyClassInstance to destroy an instance.
 */
#include "ui/services/ui_widget_windows.h"

namespace vk2 {

ClassInfo MsgBoxWnd::s_classInfo("MsgBoxWnd", sizeof(MsgBoxWnd), nullptr, DestroyClassInstance, &Wnd::s_classInfo);
ClassInfo TooltipWnd::s_classInfo("TooltipWnd", sizeof(TooltipWnd), nullptr, DestroyClassInstance,
                                  &Wnd::s_classInfo);
ClassInfo ComboBoxWnd::s_classInfo("ComboBoxWnd", sizeof(ComboBoxWnd), nullptr, DestroyClassInstance,
                                   &Wnd::s_classInfo);

}  // namespace vk2
