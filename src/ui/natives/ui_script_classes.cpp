#include "ui/natives/ui_script_classes.h"

#include "ui/layers/wnd_layer.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_obj.h"
#include "ui/services/ui_widget_services.h"
#include "ui/services/ui_widget_windows.h"
#include "ui/window/wnd.h"

namespace vk2 {

void RegisterUiScriptClasses() {
    // In the order of the full list (UiManager, UiObj, Wnd, WndFrame,
    // BorderFrame, WndLayer, the layer classes, ButtonWnd, MsgBoxWnd,
    // Animation, the button, scroll, list and edit classes, ComboBoxWnd,
    // TooltipWnd, UiDrawer, the resource classes, UiSound, VertexStream,
    // PacketDrawing, Effect, EffectsPool); absent classes are skipped.
    ClassInfo* records[] = {
        &UiManager::s_classInfo,   &UiObj::s_classInfo,       &Wnd::s_classInfo,
        &WndLayer::s_classInfo,    &MsgBoxWnd::s_classInfo,   &Animation::s_classInfo,
        &ComboBoxWnd::s_classInfo, &TooltipWnd::s_classInfo,  &UiSound::s_classInfo,
        &VertexStream::s_classInfo, &g_packetDrawingClassInfo, &Effect::s_classInfo,
        &EffectsPool::s_classInfo,
    };
    for (ClassInfo* info : records)
        if (info->classIndex < 0) RegisterClassInfo(*info);
}

}  // namespace vk2
