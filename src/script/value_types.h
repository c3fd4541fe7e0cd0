#pragma once
// The script value types Vec3, Vec2 and Quat: userdata holding the floats,
// with operators, component access by name and a few methods.

#include "core/math/quat.h"
#include "core/math/vec2.h"
#include "core/math/vec3.h"
#include "script/lua_api.h"

namespace vk2 {

class ScriptServer;

// Push a new value with its metatable and return its payload for the caller
// to fill (12, 8 or 16 bytes).
float* PushNewVec3(lua_State* L);
float* PushNewVec2(lua_State* L);
float* PushNewQuat(lua_State* L);

void PushScriptVec3(lua_State* L, const Vec3& v);
void PushScriptVec2(lua_State* L, const Vec2& v);
void PushScriptQuat(lua_State* L, const Quat& q);

// The payload of the value at `index` when it is of that type, else null.
float* ToScriptVec3(lua_State* L, int index);
float* ToScriptVec2(lua_State* L, int index);
float* ToScriptQuat(lua_State* L, int index);

// Creates the three metatables and the globals Vec3, DotProduct,
// CrossProduct, Quat and Vec2 (during ScriptServer::Init).
void InstallScriptValueTypes(lua_State* L, ScriptServer& server);

}  // namespace vk2
