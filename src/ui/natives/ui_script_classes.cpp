/*
 * Keeps a fixed table of UI class names, each with a pointer to its class record or null, and
 * registers the records with the script system. SetUiScriptClassRecord fills the slots that start
 * out null, and RegisterUiScriptClasses then walks the table from top to bottom, so a record has
 * to be set before the pass that should register it. The table's order is the registration order,
 * so a new class must be placed below its parent.
 */
#include "ui/natives/ui_script_classes.h"

#include <cstring>

#include "ui/layers/wnd_layer.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_obj.h"
#include "ui/services/ui_widget_services.h"
#include "ui/services/ui_widget_windows.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// Both pointers are borrowed, so a record handed in must live as long as the table is used.
struct ClassSlot {
    const char* name;
    ClassInfo* record;
};

// The full list, parents first; Cursor follows the effect classes.
ClassSlot g_classSlots[] = {
    {"UiManager", &UiManager::s_classInfo},
    {"UiObj", &UiObj::s_classInfo},
    {"Wnd", &Wnd::s_classInfo},
    {"WndFrame", nullptr},
    {"BorderFrame", nullptr},
    {"WndLayer", &WndLayer::s_classInfo},
    {"TextureLayer", nullptr},
    {"FrameLayer", nullptr},
    {"TextLayer", nullptr},
    {"VertexStreamLayer", nullptr},
    {"PacketLayer", nullptr},
    {"MaskLayer", nullptr},
    {"EffectLayer", nullptr},
    {"ButtonWnd", nullptr},
    {"MsgBoxWnd", &MsgBoxWnd::s_classInfo},
    {"Animation", &Animation::s_classInfo},
    {"CheckButtonWnd", nullptr},
    {"RadioButtonWnd", nullptr},
    {"ScrollWnd", nullptr},
    {"WndList", nullptr},
    {"StringList", nullptr},
    {"ComboBoxWnd", &ComboBoxWnd::s_classInfo},
    {"SliderWnd", nullptr},
    {"EditWnd", nullptr},
    {"TextBoxWnd", nullptr},
    {"ProgressBarWnd", nullptr},
    {"TooltipWnd", &TooltipWnd::s_classInfo},
    {"UiDrawer", nullptr},
    {"IUiResource", nullptr},
    {"UiResourceString", nullptr},
    {"UiResourceTexture", nullptr},
    {"UiResourceWndFrame", nullptr},
    {"UiResourceCursor", nullptr},
    {"UiResourceObj", nullptr},
    {"UiResourceColor", nullptr},
    {"UiResourceEffect", nullptr},
    {"UiSound", &UiSound::s_classInfo},
    {"VertexStream", &VertexStream::s_classInfo},
    {"PacketDrawing", &g_packetDrawingClassInfo},
    {"Effect", &Effect::s_classInfo},
    {"EffectsPool", &EffectsPool::s_classInfo},
    {"Cursor", &Cursor::s_classInfo},
};

}  // namespace

bool SetUiScriptClassRecord(const char* name, ClassInfo* record) {
    if (!name) return false;
    // The match is exact, including case. A null record is accepted and empties the slot.
    for (ClassSlot& slot : g_classSlots)
        if (std::strcmp(slot.name, name) == 0) {
            slot.record = record;
            return true;
        }
    return false;
}

void RegisterUiScriptClasses() {
    // A negative classIndex marks a record as not yet registered, so calling this again picks up
    // just the records that were added since.
    for (const ClassSlot& slot : g_classSlots)
        if (slot.record && slot.record->classIndex < 0) RegisterClassInfo(*slot.record);
}

}  // namespace vk2
