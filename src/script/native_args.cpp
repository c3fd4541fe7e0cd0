/*
 * Gives natives typed access to the Lua stack: arguments are numbered from 0 here and from 1 in
 * Lua, so each access adds one. Getters raise a Lua error on a bad index and, apart from GetBool,
 * on a value they cannot convert, so control does not come back to the native. The push methods
 * add results on top. The failure helpers instead push a message and return -1 for the native to
 * return itself.
 */
#include "script/native_args.h"

#include <cstdarg>

#include "core/text/format_temp.h"
#include "script/object_binding.h"
#include "script/value_types.h"

namespace vk2 {

void NativeArgs::CheckIndex(int i) const {
    // With a count of 2, indexes 0 and 1 pass and 2 raises an error naming argument 3. luaL_error
    // does not return.
    if (i < 0 || i + 1 > count) luaL_error(L, "invalid argument index '%d'", i + 1);
}

int NativeArgs::GetInt(int i) const {
    CheckIndex(i);
    return ScriptRoundToInt(luaL_checknumber(L, i + 1));
}

float NativeArgs::GetFloat(int i) const {
    CheckIndex(i);
    return static_cast<float>(luaL_checknumber(L, i + 1));
}

const char* NativeArgs::GetString(int i) const {
    CheckIndex(i);
    return luaL_checkstring(L, i + 1);
}

bool NativeArgs::GetBool(int i) const {
    CheckIndex(i);
    // Follows Lua's truth rule without a type check: only nil and false are false, so 0 and ""
    // give true. Natives that need a real boolean test GetType first.
    return lua_toboolean(L, i + 1) != 0;
}

ScriptDict NativeArgs::GetDict(int i) const {
    CheckIndex(i);
    // luaL_typerror does not return, so FromStack is reached only with a table.
    if (!lua_istable(L, i + 1)) luaL_typerror(L, i + 1, "table");
    return ScriptDict::FromStack(L, i + 1);
}

vk2Unk* NativeArgs::GetObject(int i) const {
    CheckIndex(i);
    if (!IsScriptObject(L, i + 1)) luaL_typerror(L, i + 1, "Object");
    return ToScriptObject(L, i + 1);
}

float* NativeArgs::GetVec3(int i) const {
    CheckIndex(i);
    float* v = ToScriptVec3(L, i + 1);
    if (!v) luaL_typerror(L, i + 1, "Vec3");
    return v;
}

float* NativeArgs::GetVec2(int i) const {
    CheckIndex(i);
    float* v = ToScriptVec2(L, i + 1);
    if (!v) luaL_typerror(L, i + 1, "Vec2");
    return v;
}

float* NativeArgs::GetQuat(int i) const {
    CheckIndex(i);
    float* q = ToScriptQuat(L, i + 1);
    if (!q) luaL_typerror(L, i + 1, "Quat");
    return q;
}

ScriptType NativeArgs::GetType(int i) const {
    // Unlike the getters, a bad index raises nothing here, so a native can ask about an argument
    // that was not passed.
    if (i < 0 || i + 1 > count) return kScriptOther;
    return GetScriptType(L, i + 1);
}

void NativeArgs::PushInt(int value) const { lua_pushnumber(L, value); }
// A double holds each 32-bit unsigned value exactly, so 4294967295 arrives unchanged.
void NativeArgs::PushUInt(uint32_t value) const { lua_pushnumber(L, value); }
void NativeArgs::PushFloat(float value) const { lua_pushnumber(L, value); }
void NativeArgs::PushBool(bool value) const { lua_pushboolean(L, value); }
void NativeArgs::PushNil() const { lua_pushnil(L); }

void NativeArgs::PushString(const char* text) const {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

void NativeArgs::PushDict(const ScriptDict& dict) const {
    // A dictionary belonging to another Lua state cannot be put on this stack, so it becomes nil,
    // as an invalid one does.
    if (dict.IsValid() && dict.GetState() == L)
        dict.PushSelf();
    else
        lua_pushnil(L);
}

void NativeArgs::PushObject(vk2Unk* object) const { PushScriptObject(L, object); }
void NativeArgs::PushVec3(const Vec3& v) const { PushScriptVec3(L, v); }
void NativeArgs::PushVec2(const Vec2& v) const { PushScriptVec2(L, v); }
void NativeArgs::PushQuat(const Quat& q) const { PushScriptQuat(L, q); }

int NativeArgs::WrongCount(int expected) const {
    return Fail(FormatTemp("Wrong arguments count: %d expected, but got %d", expected, count));
}

int NativeArgs::NotEnough(int expected) const {
    return Fail(FormatTemp("Not enough arguments: %d expected, but got just %d", expected, count));
}

int NativeArgs::BadType(int i, const char* typeName) const {
    return Fail(FormatTemp("Bad #%d argument type: %s expected", i, typeName));
}

int NativeArgs::Fail(const char* message) const {
    // Lua copies the string, so the temporary text that callers pass need not outlive this call.
    lua_pushstring(L, message);
    return -1;
}

int NativeArgs::Failf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    // The text has to be complete before va_end, after which the argument list may no longer be
    // read.
    const char* text = FormatTempV(format, args);
    va_end(args);
    return Fail(text);
}

}  // namespace vk2
