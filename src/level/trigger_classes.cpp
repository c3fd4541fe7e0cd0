/*
 * Fills the class records of the five trigger classes and gives the Touchable record its script
 * methods, which switch a trigger on or off and report its state. The entity constructors read
 * these records, so registration has to come before a trigger's class info is set.
 */
#include "entity/entity_classes.h"
#include "level/level_register.h"
#include "level/triggers.h"
#include "script/script_method_args.h"

namespace vk2::ai {

namespace {

int ScriptActivate(ScriptMethodArgs* a) {
    if (auto* t = a->Self<Touchable>(*Touchable::s_record)) t->Activate();
    return 0;
}
int ScriptDeactivate(ScriptMethodArgs* a) {
    if (auto* t = a->Self<Touchable>(*Touchable::s_record)) t->Deactivate();
    return 0;
}
// Pushes false when the script object yields no Touchable, so the script gets one result in either
// case.
int ScriptIsActive(ScriptMethodArgs* a) {
    auto* t = a->Self<Touchable>(*Touchable::s_record);
    a->PushBool(t && t->IsActive());
    return 1;
}

// The null pair ends the table and has to stay last.
const ScriptMethod kTouchableMethods[] = {
    {"Activate", ScriptActivate},
    {"Deactivate", ScriptDeactivate},
    {"IsActive", ScriptIsActive},
    {nullptr, nullptr},
};

}  // namespace

void RegisterTriggerClasses() {
    Touchable::s_record =
        FillEntityClassRecord("Touchable", sizeof(Touchable), &CreateClassInstance<Touchable>, kTouchableMethods);
    TriggerBase::s_record =
        FillEntityClassRecord("TriggerBase", sizeof(TriggerBase), &CreateClassInstance<TriggerBase>, nullptr);
    Location::s_record = FillEntityClassRecord("Location", sizeof(Location), &CreateClassInstance<Location>, nullptr);
    TriggerRemove::s_record =
        FillEntityClassRecord("TriggerRemove", sizeof(TriggerRemove), &CreateClassInstance<TriggerRemove>, nullptr);
    CheckPoint::s_record =
        FillEntityClassRecord("CheckPoint", sizeof(CheckPoint), &CreateClassInstance<CheckPoint>, nullptr);
}

}  // namespace vk2::ai
