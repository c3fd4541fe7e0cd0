#pragma once
// Engine objects as script values: one userdata per object, created on the
// first push and cached in the object; per-class metatables holding the
// script methods of the class and its ancestors; the method dispatcher.

#include "script/lua_api.h"

namespace vk2 {

class ScriptServer;
class vk2Unk;

// Pushes the object's userdata, creating it when needed; nil for null.
void PushScriptObject(lua_State* L, vk2Unk* object);
// The object held by the userdata at `index`, or null when the value is no
// engine object or its object has been destroyed.
vk2Unk* ToScriptObject(lua_State* L, int index);
// True when the value at `index` is an object userdata (live or forgotten).
bool IsScriptObject(lua_State* L, int index);
// Makes the object userdata at `index` forget its object.
void ForgetScriptObject(lua_State* L, int index);

// The method metatable and a new state id (during ScriptServer::Init).
void InitObjectBinding(lua_State* L, ScriptServer& server);

}  // namespace vk2
