// The natives that reach the console: running command text and reading and
// writing console variables.
#include <cmath>

#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "script/native_args.h"
#include "script/script_types.h"
#include "script/system_natives.h"

namespace vk2 {

int NativeRuleConsole(NativeArgs* args) {
    // A bad call prints a line and still returns 0, so the script carries on without an error.
    if (args->count != 1 || args->GetType(0) != kScriptString) {
        ConsolePrintf("RuleConsole: bad argument");
        return 0;
    }
    // The newline ends the command; the buffer is run only when both appends succeed.
    if (AppendCommandText(args->GetString(0)) && AppendCommandText("\n")) ExecuteCommandBuffer();
    return 0;
}

namespace {

CVar* CVarArg(lua_State* L) {
    // The type is compared exactly because lua_tostring would also accept a number. A number, a
    // missing argument and an unknown name all end as null here.
    return lua_type(L, 1) == LUA_TSTRING ? FindCVar(lua_tostring(L, 1)) : nullptr;
}

}  // namespace

int ScriptGetCvarValue(lua_State* L) {
    CVar* v = CVarArg(L);
    // Reading an unknown variable gives nil, while setting one below does nothing.
    if (!v) {
        lua_pushnil(L);
        return 1;
    }
    switch (v->Type()) {
        case CVarType::Int: lua_pushnumber(L, v->GetInt()); break;
        case CVarType::Float: lua_pushnumber(L, v->GetFloat()); break;
        case CVarType::Color: lua_pushnumber(L, v->GetUInt()); break;
        case CVarType::String: lua_pushstring(L, v->GetString()); break;
    }
    return 1;
}

int ScriptSetCvarValue(lua_State* L) {
    CVar* v = CVarArg(L);
    if (!v) return 0;
    // lua_tonumber gives 0 for anything that is no number or numeric text.
    switch (v->Type()) {
        case CVarType::Int:
            // Booleans are handled apart because lua_tonumber gives 0 for true as well as false.
            if (lua_type(L, 2) == LUA_TBOOLEAN)
                v->SetBool(lua_toboolean(L, 2) != 0);
            else
                v->SetInt(ScriptRoundToInt(lua_tonumber(L, 2)));
            break;
        case CVarType::Float: v->SetFloat(static_cast<float>(lua_tonumber(L, 2))); break;
        case CVarType::Color: {
            // Goes through 64 bits because colours use the full unsigned range: 4294967295 would
            // not fit a signed 32-bit integer.
            const double r = std::nearbyint(lua_tonumber(L, 2));
            v->SetUInt(static_cast<uint32_t>(static_cast<uint64_t>(ScriptTruncToInt64(r))));
            break;
        }
        case CVarType::String: {
            const int t = lua_type(L, 2);
            // Other types, nil included, leave the variable as it was; lua_tostring would return
            // null for them.
            if (t == LUA_TSTRING || t == LUA_TNUMBER) v->SetString(lua_tostring(L, 2));
            break;
        }
    }
    return 0;
}

}  // namespace vk2
