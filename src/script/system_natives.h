#pragma once
// The general natives every script has from the start: ScriptPrint,
// ExecScriptFile, RuleConsole and GetFileList (registered natives), and the
// plain globals SystemExecFile, SystemLog, SystemGetGlobalObject,
// GetCvarValue and SetCvarValue.

#include "script/lua_api.h"

namespace vk2 {

class ScriptServer;
struct NativeArgs;

// During ScriptServer::Init.
void RegisterSystemNatives(ScriptServer& server);

// The console-facing ones live with the console variables and commands.
int NativeRuleConsole(NativeArgs* args);
int ScriptGetCvarValue(lua_State* L);
int ScriptSetCvarValue(lua_State* L);

}  // namespace vk2
