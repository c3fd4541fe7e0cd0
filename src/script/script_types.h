#pragma once
// Script type codes and the type tags that tell the engine's userdata apart.

#include <cstdint>

#include "script/lua_api.h"

namespace vk2 {

enum ScriptType : int {
    kScriptNumber = 2,
    kScriptString = 3,
    kScriptBoolean = 4,
    kScriptFunction = 5,
    kScriptTable = 6,
    kScriptObject = 7,
    kScriptVec3 = 8,
    kScriptVec2 = 9,
    kScriptQuat = 10,
    kScriptNil = 11,
    kScriptOther = 12,
};

// Tags are light userdata compared by address, so scripts can neither read
// nor forge them. Every metatable of ours holds its tag under the tag key.
extern const char kScriptTypeTagKey[];
extern const char kObjectTag[];
extern const char kVec3Tag[];
extern const char kVec2Tag[];
extern const char kQuatTag[];

// Expects a metatable on the stack top; pops it. True when it holds `tag`.
bool CheckScriptTypeTag(lua_State* L, const char* tag);
// Stores `tag` under the tag key of the table at `index` (no metamethods).
void SetScriptTypeTag(lua_State* L, int index, const char* tag);

// The type code of the value at `position`; 12 for no value.
ScriptType GetScriptType(lua_State* L, int position);

// The payload of the userdata at `index` when it carries `tag`, else null.
void* ToTaggedUserdata(lua_State* L, int index, const char* tag);

// Library type names for error texts ("no value" for a missing operand).
inline const char* ScriptTypeName(lua_State* L, int index) { return luaL_typename(L, index); }

// Conversions of script numbers. Out-of-range values saturate and NaN gives 0
// instead of undefined behaviour.
int ScriptRoundToInt(double v);      // nearest, halves to even
int ScriptTruncToInt(double v);      // toward zero
int64_t ScriptTruncToInt64(double v);
// Toward zero through 64 bits, low 32 bits kept (-1 gives 4294967295).
uint32_t ScriptTruncToUInt(double v);

}  // namespace vk2
