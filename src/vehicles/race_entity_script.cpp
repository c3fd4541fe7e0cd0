// The records and script methods of the race course's entities.
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "vehicles/race_entities.h"

namespace vk2::ai {

namespace {

// The class record is null until RegisterRaceEntityClasses has run, so it is tested before it is
// dereferenced. Callers test the result too, because a script may call a method without a matching
// object behind it.
template <typename T>
T* SelfAs(ScriptMethodArgs* a) {
    return T::s_record ? a->Self<T>(*T::s_record) : nullptr;
}

// Falls back to "unknown" for a null entity, one without a def, an invalid def table or a missing
// "bonus_type" key. The result is therefore never null and can go straight to PushString.
const char* BonusTypeOf(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    const char* type = def && def->table.IsValid() ? def->table.GetStringDefault("bonus_type", nullptr) : nullptr;
    return type ? type : "unknown";
}

// The colour is read from the console variable at the call, so a changed value shows at the next
// call and gates already coloured keep theirs. The return value is the number of results pushed: 0
// here, 1 in the getters below.
int GateSetGreen(ScriptMethodArgs* a) {
    if (CheckpointGate* g = SelfAs<CheckpointGate>(a)) g->SetAllColours(cvars::cl_gateGreenColor.GetUInt());
    return 0;
}
int GateSetRed(ScriptMethodArgs* a) {
    if (CheckpointGate* g = SelfAs<CheckpointGate>(a)) g->SetAllColours(cvars::cl_gateRedColor.GetUInt());
    return 0;
}

int BonusGetType(ScriptMethodArgs* a) {
    Bonus* b = SelfAs<Bonus>(a);
    a->PushString(b ? BonusTypeOf(b) : "unknown");
    return 1;
}

int ArtifactGetType(ScriptMethodArgs* a) {
    Artifact* t = SelfAs<Artifact>(a);
    a->PushString(t ? BonusTypeOf(t) : "unknown");
    return 1;
}
int ArtifactSetActive(ScriptMethodArgs* a) {
    Artifact* t = SelfAs<Artifact>(a);
    const bool on = a->GetBool(1);
    if (t) t->SetActive(on);
    return 0;
}
int ArtifactIsWorking(ScriptMethodArgs* a) {
    Artifact* t = SelfAs<Artifact>(a);
    // Without an artifact this pushes false, so the script still gets the one result that the
    // return value promises.
    a->PushBool(t && t->IsWorking());
    return 1;
}

// The null pair ends each table. Registration passes just the pointer and no length, so a new
// method must go before that pair.
const ScriptMethod kGateMethods[] = {{"SetGreenColor", &GateSetGreen}, {"SetRedColor", &GateSetRed}, {nullptr, nullptr}};
const ScriptMethod kBonusMethods[] = {{"GetBonusType", &BonusGetType}, {nullptr, nullptr}};
const ScriptMethod kArtifactMethods[] = {{"GetBonusType", &ArtifactGetType},
                                         {"SetActive", &ArtifactSetActive},
                                         {"IsWorking", &ArtifactIsWorking},
                                         {nullptr, nullptr}};

}  // namespace

// Fills the static records that SelfAs depends on, so it must run before scripts call these
// methods. In each call the size, the factory and the record must belong to the same class, since
// the type is written out three times. A null method table means that the class adds no script
// methods here.
void RegisterRaceEntityClasses() {
    CheckpointGate::s_record = FillEntityClassRecord("CheckpointGate", sizeof(CheckpointGate),
                                                     &CreateClassInstance<CheckpointGate>, kGateMethods);
    Bonus::s_record = FillEntityClassRecord("Bonus", sizeof(Bonus), &CreateClassInstance<Bonus>, kBonusMethods);
    PhysBonus::s_record =
        FillEntityClassRecord("PhysBonus", sizeof(PhysBonus), &CreateClassInstance<PhysBonus>, nullptr);
    Artifact::s_record =
        FillEntityClassRecord("Artifact", sizeof(Artifact), &CreateClassInstance<Artifact>, kArtifactMethods);
    GameFlag::s_record = FillEntityClassRecord("GameFlag", sizeof(GameFlag), &CreateClassInstance<GameFlag>, nullptr);
    VehicleDriver::s_record =
        FillEntityClassRecord("VehicleDriver", sizeof(VehicleDriver), &CreateClassInstance<VehicleDriver>, nullptr);
    PhantomEntity::s_record =
        FillEntityClassRecord("PhantomEntity", sizeof(PhantomEntity), &CreateClassInstance<PhantomEntity>, nullptr);
    HudPortrait::s_record =
        FillEntityClassRecord("HudPortrait", sizeof(HudPortrait), &CreateClassInstance<HudPortrait>, nullptr);
}

}  // namespace vk2::ai
