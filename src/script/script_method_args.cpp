/*
 * Gives a bound engine method typed access to the Lua stack: getters read the call's arguments and
 * pushers add results on top. A getter that rejects its argument does not return but raises a Lua
 * error, so the method needs no check of its own. Read all arguments, and Count(), before the
 * first push, because pushed results raise the stack top that Count() uses.
 */
#include "script/script_method_args.h"

#include "core/registry/class_registry.h"
#include "script/object_binding.h"
#include "script/script_types.h"
#include "script/value_types.h"

namespace vk2 {

namespace {

// lua_error jumps to the nearest protected call but is declared to return int; the builtin tells
// the compiler that control ends here.
[[noreturn]] void Raise(lua_State* L, const char* message) {
    lua_pushstring(L, message);
    lua_error(L);
    __builtin_unreachable();
}

}  // namespace

// For obj:Move(5.7), GetInt(1) reads position 3 and gives 5. Numeric strings pass too.
int ScriptMethodArgs::GetInt(int i) {
    return ScriptTruncToInt(luaL_checknumber(m_state, i + 2));
}

uint32_t ScriptMethodArgs::GetUInt(int i) {
    return ScriptTruncToUInt(luaL_checknumber(m_state, i + 2));
}

float ScriptMethodArgs::GetFloat(int i) {
    return static_cast<float>(luaL_checknumber(m_state, i + 2));
}

// Never raises: 0 and "" are true, an absent argument is false.
bool ScriptMethodArgs::GetBool(int i) { return lua_toboolean(m_state, i + 2) != 0; }

// Lua owns the text, so the pointer holds only while the value stays on the stack. A number is
// turned into a string in place.
const char* ScriptMethodArgs::GetString(int i) { return luaL_checkstring(m_state, i + 2); }

vk2Unk* ScriptMethodArgs::GetObject(int i, const ClassInfo& target) {
    lua_State* L = m_state;
    const int pos = i + 2;
    // Only an explicit nil returns here; an absent argument has type none. Self() can therefore be
    // null as well.
    if (lua_isnil(L, pos)) return nullptr;
    vk2Unk* object = ToScriptObject(L, pos);
    // With obj.Move(5), the 5 sits at position 2, where self belongs.
    if (!object) {
        // Not an object at all, or one whose engine object is gone.
        Raise(L,
              "Most likely you've typed '.' instead of ':'. Or some function param is ID but an "
              "object type is expected.");
    }
    if (!object->IsKindOf(target)) {
        lua_pushfstring(L, "%s object type expected, got %s", target.name,
                        object->GetClassInfo()->name);
        lua_error(L);
    }
    return object;
}

// Writing through the result changes the script's own vector.
float* ScriptMethodArgs::GetVec3(int i) {
    float* v = ToScriptVec3(m_state, i + 2);
    if (!v) Raise(m_state, "Invalid function param. Vec3 type is expected.");
    return v;
}

float* ScriptMethodArgs::GetVec2(int i) {
    float* v = ToScriptVec2(m_state, i + 2);
    if (!v) Raise(m_state, "Invalid function param. Vec2 type is expected.");
    return v;
}

float* ScriptMethodArgs::GetQuat(int i) {
    float* q = ToScriptQuat(m_state, i + 2);
    if (!q) Raise(m_state, "Invalid function param. Quat type is expected.");
    return q;
}

void ScriptMethodArgs::PushInt(int value) { lua_pushnumber(m_state, value); }
void ScriptMethodArgs::PushUInt(uint32_t value) { lua_pushnumber(m_state, value); }
void ScriptMethodArgs::PushFloat(float value) { lua_pushnumber(m_state, value); }
void ScriptMethodArgs::PushBool(bool value) { lua_pushboolean(m_state, value); }

// Pushes exactly one value either way, so the number of results stays fixed.
void ScriptMethodArgs::PushString(const char* text) {
    if (text)
        lua_pushstring(m_state, text);
    else
        lua_pushnil(m_state);
}

void ScriptMethodArgs::PushObject(vk2Unk* object) { PushScriptObject(m_state, object); }
void ScriptMethodArgs::PushVec3(const Vec3& v) { PushScriptVec3(m_state, v); }
void ScriptMethodArgs::PushVec2(const Vec2& v) { PushScriptVec2(m_state, v); }
void ScriptMethodArgs::PushQuat(const Quat& q) { PushScriptQuat(m_state, q); }

}  // namespace vk2
