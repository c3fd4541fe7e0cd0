/*
 * Looks up UI class names in one static table of factories, then builds or deletes objects through
 * it. The table is shared by every DefaultUiClassRegistry rather than held per instance, so a
 * factory set once serves them all. A factory has to be set before CreateObject is called for its
 * name, or that call returns null.
 */
#include "ui/objects/ui_class_registry.h"

#include <cstring>

#include "ui/objects/ui_obj.h"

namespace vk2 {

namespace {

UiObj* CreatePlainUiObj() { return new UiObj(); }

struct NamedFactory {
    const char* name;
    UiObjFactory factory;
};

NamedFactory g_factories[] = {
    {"UiObj", CreatePlainUiObj},
    {"Wnd", nullptr},
    {"ButtonWnd", nullptr},
    {"MsgBoxWnd", nullptr},
    {"CheckButtonWnd", nullptr},
    {"RadioButtonWnd", nullptr},
    {"ScrollWnd", nullptr},
    {"WndList", nullptr},
    {"StringList", nullptr},
    {"ComboBoxWnd", nullptr},
    {"SliderWnd", nullptr},
    {"EditWnd", nullptr},
    {"TextBoxWnd", nullptr},
    {"ProgressBarWnd", nullptr},
    {"TooltipWnd", nullptr},
};

NamedFactory* Find(const char* className) {
    if (!className || !*className) return nullptr;
    for (NamedFactory& f : g_factories)
        if (std::strcmp(f.name, className) == 0) return &f;
    return nullptr;
}

}  // namespace

UiObj* DefaultUiClassRegistry::CreateObject(const char* className) {
    NamedFactory* f = Find(className);
    return (f && f->factory) ? f->factory() : nullptr;
}

void DefaultUiClassRegistry::DestroyObject(UiObj*& object) {
    delete object;
    object = nullptr;
}

bool DefaultUiClassRegistry::SetFactory(const char* className, UiObjFactory factory) {
    NamedFactory* f = Find(className);
    if (!f) return false;
    f->factory = factory;
    return true;
}

// Null has two meanings here: the name is unknown, or it is known but has no factory yet.
// SetFactory tells them apart by its result.
UiObjFactory DefaultUiClassRegistry::GetFactory(const char* className) {
    NamedFactory* f = Find(className);
    return f ? f->factory : nullptr;
}

}  // namespace vk2
