// The script methods of the class BaseEntity; every entity class inherits
// them through the class chain.
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "script/script_method_args.h"

namespace vk2::ai {
namespace {

// Exposes the entity's C++ methods to scripts under string names. A call enters through a
// generated Script function, which resolves the entity it was made on and then runs the matching
// Body function; that one reads its arguments, calls the entity and pushes any result. The
// functions return how many values they pushed. The table at the end ties each name to its
// function, so a new method needs a body, a macro line and a table entry.
BaseEntity* Self(ScriptMethodArgs* a) { return a->Self<BaseEntity>(BaseEntity::s_classInfo); }
// The class info is passed along so that GetObject knows which class is wanted; the static cast
// relies on that.
BaseEntity* EntityArg(ScriptMethodArgs* a, int i) {
    return static_cast<BaseEntity*>(a->GetObject(i, BaseEntity::s_classInfo));
}
// Without a vector at that index the result is a default Vec3, so the method still runs. The
// bodies below count their arguments from 1.
Vec3 Vec3Arg(ScriptMethodArgs* a, int i) {
    const float* v = a->GetVec3(i);
    return v ? Vec3{v[0], v[1], v[2]} : Vec3{};
}
// The four components are taken in the order the script side stores them; a missing quaternion
// gives a default Quat.
Quat QuatArg(ScriptMethodArgs* a, int i) {
    const float* q = a->GetQuat(i);
    return q ? Quat{q[0], q[1], q[2], q[3]} : Quat{};
}

// For GetPos this makes ScriptGetPos, which calls GetPosBody. When the entity cannot be resolved
// the call returns no values and the body is not run, which is why the bodies use their entity
// without testing it.
#define VK2_ENTITY_METHOD(name)                 \
    int Script##name(ScriptMethodArgs* a) {     \
        BaseEntity* self = Self(a);             \
        if (!self) return 0;                    \
        return name##Body(self, a);             \
    }

// The 1 tells the script side that one value was pushed. It has to agree with the pushes: setters
// that push nothing return 0.
int GetPosBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushVec3(e->GetPos()); return 1; }
int GetRotBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushQuat(e->GetRot()); return 1; }
int SetPosBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetPosition(Vec3Arg(a, 1)); return 0; }
int SetRotBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetRotation(QuatArg(a, 1)); return 0; }
int TeleportBody(BaseEntity* e, ScriptMethodArgs* a) {
    // Scripts pass the position first and the rotation second, while the C++ method takes them the
    // other way round.
    e->SetPositionRotation(QuatArg(a, 2), Vec3Arg(a, 1));
    return 0;
}
int GetDirBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushVec3(e->GetDirection()); return 1; }
int SetPosDirBody(BaseEntity* e, ScriptMethodArgs* a) {
    // Swapped in the same way as in Teleport: the script's second argument goes in first.
    e->SetPositionDirection(Vec3Arg(a, 2), Vec3Arg(a, 1));
    return 0;
}
int MovePosBody(BaseEntity* e, ScriptMethodArgs* a) { e->MovePosition(Vec3Arg(a, 1)); return 0; }
// The id a script sees is the entity's handle.
int GetIdBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushInt(e->GetHandle()); return 1; }
int GetNameBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushString(e->GetName()); return 1; }
// Takes the arguments although it needs none, because the macro calls every body with the same two
// parameters.
int RemoveBody(BaseEntity* e, ScriptMethodArgs*) { e->Remove(); return 0; }
int SetRelationshipGroupBody(BaseEntity* e, ScriptMethodArgs* a) {
    // The result of ApplyRelationshipGroup goes back to the script. A negative number turns into a
    // large unsigned one on the way in: -1 arrives as 4294967295.
    a->PushBool(e->ApplyRelationshipGroup(static_cast<uint32_t>(a->GetInt(1))));
    return 1;
}
int GetRelationshipGroupBody(BaseEntity* e, ScriptMethodArgs* a) {
    a->PushInt(static_cast<int>(e->GetRelationshipGroup()));
    return 1;
}
int GetHealthBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushFloat(e->GetHealth()); return 1; }
int GetMaxHealthBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushFloat(e->GetMaxHealth()); return 1; }
int SetHealthBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetHealth(a->GetFloat(1)); return 0; }
int GetLinearVelocityBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushVec3(e->GetVelocity()); return 1; }
int SetLinearVelocityBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetVelocity(Vec3Arg(a, 1)); return 0; }
int SetSkinBody(BaseEntity* e, ScriptMethodArgs* a) {
    // Takes an index, not a name; GetSkin gives the index for a name.
    e->SetSkinIndex(static_cast<int>(a->GetUInt(1)));
    return 0;
}
int GetSkinBody(BaseEntity* e, ScriptMethodArgs* a) {
    // Looks a skin up by name and pushes its index; it does not report the skin in use. A negative
    // index would reach the script as a large unsigned number, -1 as 4294967295, and the cast in
    // SetSkin turns that back into -1.
    a->PushUInt(static_cast<uint32_t>(e->FindSkin(a->GetString(1))));
    return 1;
}
int CreatePhysicsBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushBool(e->CreatePhysics()); return 1; }
int GetDefNameBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushString(e->GetEntityDefName()); return 1; }
int AddChildBody(BaseEntity* e, ScriptMethodArgs* a) { e->AddChild(EntityArg(a, 1)); return 0; }
int AttachToBoneBody(BaseEntity* e, ScriptMethodArgs* a) {
    // A static function: the entity from argument 1 goes in first, then the one the method was
    // called on, then the bone name from argument 2.
    BaseEntity::BindToBoneByName(EntityArg(a, 1), e, a->GetString(2));
    return 0;
}
int RemoveChildBody(BaseEntity* e, ScriptMethodArgs* a) { e->RemoveChild(EntityArg(a, 1)); return 0; }
// Reads the flag directly, while SetHidden goes through SetDrawingDisabled and leaves the flag to
// that method.
int IsHiddenBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushBool(e->HasFlag(EntityFlags::kHidden)); return 1; }
int SetHiddenBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetDrawingDisabled(a->GetBool(1)); return 0; }
int SetShadowCasterBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetCastShadows(a->GetBool(1)); return 0; }
int AlwaysVisibleBody(BaseEntity* e, ScriptMethodArgs* a) { e->SetAlwaysVisible(a->GetBool(1)); return 0; }
int SetTransparencyBody(BaseEntity* e, ScriptMethodArgs* a) { e->ApplyTransparency(a->GetFloat(1)); return 0; }
int GetDeadStatusBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushBool(e->HasFlag(EntityFlags::kDead)); return 1; }
int GetUseableTypeBody(BaseEntity* e, ScriptMethodArgs* a) { a->PushInt(e->GetUseableType()); return 1; }
int GetMinimapColorBody(BaseEntity* e, ScriptMethodArgs* a) {
    // The colour is pushed as a signed number with the same 32 bits, so 0xFFFFFFFF shows up in a
    // script as -1.
    a->PushInt(static_cast<int>(e->GetMinimapColor(a->GetUInt(1))));
    return 1;
}
int IsAlwaysVisibleOnMinimapBody(BaseEntity* e, ScriptMethodArgs* a) {
    a->PushBool(e->IsAlwaysVisibleOnMinimap(a->GetUInt(1)));
    return 1;
}
int GetMinimapPriorityBody(BaseEntity* e, ScriptMethodArgs* a) {
    a->PushInt(e->GetMinimapPriority(a->GetUInt(1)));
    return 1;
}
int StopAllSoundsBody(BaseEntity* e, ScriptMethodArgs*) {
    e->StopAllSounds();
    return 0;
}

// Each line needs a Body function of exactly that name above it, or the build fails.
VK2_ENTITY_METHOD(GetPos)
VK2_ENTITY_METHOD(GetRot)
VK2_ENTITY_METHOD(SetPos)
VK2_ENTITY_METHOD(SetRot)
VK2_ENTITY_METHOD(Teleport)
VK2_ENTITY_METHOD(GetDir)
VK2_ENTITY_METHOD(SetPosDir)
VK2_ENTITY_METHOD(MovePos)
VK2_ENTITY_METHOD(GetId)
VK2_ENTITY_METHOD(GetName)
VK2_ENTITY_METHOD(Remove)
VK2_ENTITY_METHOD(SetRelationshipGroup)
VK2_ENTITY_METHOD(GetRelationshipGroup)
VK2_ENTITY_METHOD(GetHealth)
VK2_ENTITY_METHOD(GetMaxHealth)
VK2_ENTITY_METHOD(SetHealth)
VK2_ENTITY_METHOD(GetLinearVelocity)
VK2_ENTITY_METHOD(SetLinearVelocity)
VK2_ENTITY_METHOD(SetSkin)
VK2_ENTITY_METHOD(GetSkin)
VK2_ENTITY_METHOD(CreatePhysics)
VK2_ENTITY_METHOD(GetDefName)
VK2_ENTITY_METHOD(AddChild)
VK2_ENTITY_METHOD(AttachToBone)
VK2_ENTITY_METHOD(RemoveChild)
VK2_ENTITY_METHOD(IsHidden)
VK2_ENTITY_METHOD(SetHidden)
VK2_ENTITY_METHOD(SetShadowCaster)
VK2_ENTITY_METHOD(AlwaysVisible)
VK2_ENTITY_METHOD(SetTransparency)
VK2_ENTITY_METHOD(GetDeadStatus)
VK2_ENTITY_METHOD(GetUseableType)
VK2_ENTITY_METHOD(GetMinimapColor)
VK2_ENTITY_METHOD(IsAlwaysVisibleOnMinimap)
VK2_ENTITY_METHOD(GetMinimapPriority)
VK2_ENTITY_METHOD(StopAllSounds)

#undef VK2_ENTITY_METHOD

}  // namespace

// A const array would be private to its source file without extern. No count goes with it, so the
// pair of nulls marks the end and has to stay last. The strings are what scripts call, so changing
// one breaks the scripts that use it, while the C++ names can change freely.
extern const ScriptMethod kBaseEntityScriptMethods[] = {
    {"GetPos", ScriptGetPos},
    {"GetRot", ScriptGetRot},
    {"SetPos", ScriptSetPos},
    {"SetRot", ScriptSetRot},
    {"Teleport", ScriptTeleport},
    {"GetDir", ScriptGetDir},
    {"SetPosDir", ScriptSetPosDir},
    {"MovePos", ScriptMovePos},
    {"GetId", ScriptGetId},
    {"GetName", ScriptGetName},
    {"Remove", ScriptRemove},
    {"SetRelationshipGroup", ScriptSetRelationshipGroup},
    {"GetRelationshipGroup", ScriptGetRelationshipGroup},
    {"GetHealth", ScriptGetHealth},
    {"GetMaxHealth", ScriptGetMaxHealth},
    {"SetHealth", ScriptSetHealth},
    {"GetLinearVelocity", ScriptGetLinearVelocity},
    {"SetLinearVelocity", ScriptSetLinearVelocity},
    {"SetSkin", ScriptSetSkin},
    {"GetSkin", ScriptGetSkin},
    {"CreatePhysics", ScriptCreatePhysics},
    {"GetDefName", ScriptGetDefName},
    {"AddChild", ScriptAddChild},
    {"AttachToBone", ScriptAttachToBone},
    {"RemoveChild", ScriptRemoveChild},
    {"IsHidden", ScriptIsHidden},
    {"SetHidden", ScriptSetHidden},
    {"SetShadowCaster", ScriptSetShadowCaster},
    {"AlwaysVisible", ScriptAlwaysVisible},
    {"SetTransparency", ScriptSetTransparency},
    {"GetDeadStatus", ScriptGetDeadStatus},
    {"GetUseableType", ScriptGetUseableType},
    {"GetMinimapColor", ScriptGetMinimapColor},
    {"IsAlwaysVisibleOnMinimap", ScriptIsAlwaysVisibleOnMinimap},
    {"GetMinimapPriority", ScriptGetMinimapPriority},
    {"StopAllSounds", ScriptStopAllSounds},
    {nullptr, nullptr},
};

}  // namespace vk2::ai
