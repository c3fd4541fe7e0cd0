#include "ui/natives/ui_wnd_rect_natives.h"

#include "core/registry/class_registry.h"
#include "script/native_args.h"

namespace vk2 {

namespace {

// Until the window class joins, no object passes the window test.
int CheckWnd(NativeArgs* a, int required, const char* native, bool quat) {
    if (a->count < required) return a->NotEnough(required);
    if (a->GetType(0) != kScriptObject) return a->BadType(0, "object");
    for (int i = 1; i < required; ++i) {
        if (quat && a->GetType(i) != kScriptQuat) return a->BadType(i, "Quat");
        if (!quat && a->GetType(i) != kScriptNumber) return a->BadType(i, "float");
    }
    vk2Unk* object = a->GetObject(0);
    return a->Failf("%s()[ERROR]: Invalid type of object: '%s' ('Wnd' or kind of 'Wnd' expected)", native,
                    object ? object->GetClassInfo()->name : "null");
}

}  // namespace

int UiWndGetRectNative(NativeArgs* a) { return CheckWnd(a, 1, "UI_Wnd_GetRect", false); }
int UiWndGetLayerRectNative(NativeArgs* a) { return CheckWnd(a, 3, "UI_Wnd_GetLayerRect", false); }
int UiWndGetMaskRectNative(NativeArgs* a) { return CheckWnd(a, 3, "UI_Wnd_GetMaskRect", false); }
int UiWndToScreenNative(NativeArgs* a) { return CheckWnd(a, 2, "UI_Wnd_ToScreen", true); }
int UiWndToWindowNative(NativeArgs* a) { return CheckWnd(a, 2, "UI_Wnd_ToWindow", true); }
int UiWndToParentNative(NativeArgs* a) { return CheckWnd(a, 2, "UI_Wnd_ToParent", true); }

int32_t AcquireUiEffectResource(const char*) { return -1; }
void ReleaseUiEffectResource(int32_t) {}

}  // namespace vk2
