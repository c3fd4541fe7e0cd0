/*
 * Exposes UiObj to scripts. Each function fetches the object with Self, calls the matching C++
 * method and returns the number of values it pushed: 1 for those with a result, 0 for Shutdown and
 * SetName. The table of these functions is attached to the class record at the end.
 */
#include "ui/objects/ui_obj.h"

#include "script/script_method_args.h"

namespace vk2 {

namespace {

UiObj* Self(ScriptMethodArgs* a) { return a->Self<UiObj>(UiObj::s_classInfo); }

int UiObjInit(ScriptMethodArgs* a) {
    a->PushBool(Self(a)->Init());
    return 1;
}
int UiObjShutdown(ScriptMethodArgs* a) {
    Self(a)->Shutdown();
    return 0;
}
int UiObjGetUiHandle(ScriptMethodArgs* a) {
    a->PushInt(Self(a)->GetUiHandle());
    return 1;
}
int UiObjGetName(ScriptMethodArgs* a) {
    a->PushString(Self(a)->GetName());
    return 1;
}
int UiObjSetName(ScriptMethodArgs* a) {
    UiObj* self = Self(a);
    self->SetName(a->GetString(1));
    return 0;
}
// An object without a class record pushes a null string and still reports one result.
int UiObjGetClassName(ScriptMethodArgs* a) {
    const ClassInfo* info = Self(a)->GetClass();
    a->PushString(info ? info->name : nullptr);
    return 1;
}

const ScriptMethod kUiObjMethods[] = {
    {"Init", UiObjInit},       {"Shutdown", UiObjShutdown},   {"GetUiHandle", UiObjGetUiHandle},
    {"GetName", UiObjGetName}, {"SetName", UiObjSetName},     {"GetClassName", UiObjGetClassName},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo UiObj::s_classInfo("UiObj", sizeof(UiObj), nullptr, DestroyClassInstance,
                             &vk2Unk::s_classInfo, kUiObjMethods);

}  // namespace vk2
