/*
 * Implements global natives that take a window as their first argument and return a rectangle as
 * four separate numbers, plus a pair of functions that take and release a reference on an effect
 * resource. Each native runs CheckWnd first and either pushes the rectangle or returns the error
 * result that CheckWnd left behind. The effect functions use the global UI manager and tolerate
 * its absence.
 */
#include "ui/natives/ui_wnd_rect_natives.h"

#include "script/native_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// Checks the count, the window and the further arguments (numbers, or one
// Quat); the window, or null with the error result in `result`.
Wnd* CheckWnd(NativeArgs* a, int required, const char* native, bool quat, int& result) {
    if (a->count < required) {
        result = a->NotEnough(required);
        return nullptr;
    }
    // The tests run from the count to the types to the object's class, so GetType is asked about
    // arguments that exist and GetObject about a value already known to be an object.
    if (a->GetType(0) != kScriptObject) {
        result = a->BadType(0, "object");
        return nullptr;
    }
    // Arguments beyond the required count are accepted and not looked at.
    for (int i = 1; i < required; ++i) {
        if (quat && a->GetType(i) != kScriptQuat) {
            result = a->BadType(i, "Quat");
            return nullptr;
        }
        if (!quat && a->GetType(i) != kScriptNumber) {
            result = a->BadType(i, "float");
            return nullptr;
        }
    }
    vk2Unk* object = a->GetObject(0);
    // Null is tested before IsKindOf, and again for the message, which then prints "null" as the
    // class name.
    if (!object || !object->IsKindOf(Wnd::s_classInfo)) {
        result = a->Failf("%s()[ERROR]: Invalid type of object: '%s' ('Wnd' or kind of 'Wnd' expected)", native,
                          object ? object->GetClassInfo()->name : "null");
        return nullptr;
    }
    return static_cast<Wnd*>(object);
}

// The returned 4 must match the number of pushes, since it is the native's result count.
int PushRect(NativeArgs* a, const UiRect& r) {
    a->PushFloat(r.x);
    a->PushFloat(r.y);
    a->PushFloat(r.w);
    a->PushFloat(r.h);
    return 4;
}

UiRect QuatArg(NativeArgs* a, int i) {
    const float* q = a->GetQuat(i);
    return UiRect{q[0], q[1], q[2], q[3]};
}

}  // namespace

int UiWndGetRectNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 1, "UI_Wnd_GetRect", false, result);
    return w ? PushRect(a, w->GetRect()) : result;
}

int UiWndGetLayerRectNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 3, "UI_Wnd_GetLayerRect", false, result);
    return w ? PushRect(a, w->GetLayerRectQuat(a->GetInt(1), a->GetInt(2))) : result;
}

int UiWndGetMaskRectNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 3, "UI_Wnd_GetMaskRect", false, result);
    return w ? PushRect(a, w->GetMaskRectQuat(a->GetInt(1), a->GetInt(2))) : result;
}

int UiWndToScreenNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 2, "UI_Wnd_ToScreen", true, result);
    return w ? PushRect(a, w->ToScreen(QuatArg(a, 1))) : result;
}

int UiWndToWindowNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 2, "UI_Wnd_ToWindow", true, result);
    return w ? PushRect(a, w->ToWindow(QuatArg(a, 1))) : result;
}

int UiWndToParentNative(NativeArgs* a) {
    int result = 0;
    Wnd* w = CheckWnd(a, 2, "UI_Wnd_ToParent", true, result);
    return w ? PushRect(a, w->ToParent(QuatArg(a, 1))) : result;
}

int32_t AcquireUiEffectResource(const char* name) {
    // A missing manager, a null name and an empty name all give -1, which ReleaseUiEffectResource
    // ignores, so the two calls can be paired without a test.
    if (!g_uiManager || !name || !*name) return -1;
    // The lookup takes the one reference the effect keeps.
    return g_uiManager->GetResourceHandleByName(name, kResEffect);
}

void ReleaseUiEffectResource(int32_t handle) {
    if (g_uiManager && handle != -1) g_uiManager->ReleaseResourceHandle(handle);
}

}  // namespace vk2
