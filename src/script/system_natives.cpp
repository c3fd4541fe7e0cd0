/*
 * Gives scripts console output, script file execution, file listing and lookup of registered
 * objects. Functions taking NativeArgs are registered through the ScriptServer with a signature
 * and a help text, while those taking a lua_State become plain Lua globals and read the stack
 * themselves. Either kind returns the number of results it leaves on the Lua stack.
 */
#include "script/system_natives.h"

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/registry/global_objects.h"
#include "script/native_args.h"
#include "script/object_binding.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

int NativeScriptPrint(NativeArgs* args) {
    for (int i = 0; i < args->count; ++i) {
        // Arguments of other types, numbers included, are skipped. The "%s" format keeps percent
        // signs in the script's text from being read as conversions.
        if (args->GetType(i) == kScriptString) ConsolePrintf("%s", args->GetString(i));
    }
    return 0;
}

int NativeExecScriptFile(NativeArgs* args) {
    if (args->count != 1 || args->GetType(0) != kScriptString) {
        ConsolePrintf("ExecScriptFile: bad argument");
        return 0;
    }
    const char* name = args->GetString(0);
    ScriptServer* server = ScriptServer::FromState(args->L);
    // A failed run is reported on the console and no result is returned, so the calling script is
    // not told of it.
    if (!server->ExecDataFile(name)) {
        ConsolePrintf("ExecScriptFile: failed to run file '%s'", name);
        ConsolePrintf("Script error: %s", server->GetLastError());
    }
    return 0;
}

int NativeGetFileList(NativeArgs* args) {
    lua_State* L = args->L;
    if (args->count != 1 || args->GetType(0) != kScriptString) {
        ConsolePrintf("GetFileList: bad argument");
        // Even a bad argument yields a table, so the script can loop over the result without
        // testing for nil.
        lua_newtable(L);
        return 1;
    }
    const char* pattern = args->GetString(0);
    lua_newtable(L);
    int n = 0;
    // FindNext takes no argument and continues the search that FindFirst began. Names are stored
    // from index 1, as Lua sequences expect; no match leaves the table empty.
    for (const char* name = FileServer::FindFirst(pattern); name; name = FileServer::FindNext()) {
        lua_pushstring(L, name);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int ScriptSystemExecFile(lua_State* L) {
    // The exact type is tested, so a number is refused here although lua_tostring would convert
    // it.
    if (lua_type(L, 1) != LUA_TSTRING) luaL_typerror(L, 1, "string");
    ScriptServer* server = ScriptServer::FromState(L);
    if (!server->ExecDataFile(lua_tostring(L, 1))) VK2_ERROR("Script error: %s", server->GetLastError());
    return 0;
}

int ScriptSystemLog(lua_State*) { return 0; }

// Objects published in the named-object registry for scripts are engine
// objects (vk2Unk).
int ScriptSystemGetGlobalObject(lua_State* L) {
    // A number is not accepted as a name either; unlike SystemExecFile, a wrong argument gives nil
    // instead of an error.
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    PushScriptObject(L, static_cast<vk2Unk*>(GetGlobalObject(lua_tostring(L, 1))));
    return 1;
}

}  // namespace

void RegisterSystemNatives(ScriptServer& server) {
    server.RegisterNative("ScriptPrint", "void ScriptPrint( args )", "log to console",
                          NativeScriptPrint);
    server.RegisterNative("ExecScriptFile", "void ExecScriptFile( fileName )", "run script file",
                          NativeExecScriptFile);
    server.RegisterNative("RuleConsole", "void RuleConsole( command )",
                          "execute console command", NativeRuleConsole);
    server.RegisterNative("GetFileList", "table GetFileList( path )",
                          "return list of files (wildcards ok)", NativeGetFileList);

    lua_State* L = server.GetState();
    lua_register(L, "SystemExecFile", ScriptSystemExecFile);
    lua_register(L, "SystemLog", ScriptSystemLog);
    lua_register(L, "SystemGetGlobalObject", ScriptSystemGetGlobalObject);
    lua_register(L, "GetCvarValue", ScriptGetCvarValue);
    lua_register(L, "SetCvarValue", ScriptSetCvarValue);
}

}  // namespace vk2
