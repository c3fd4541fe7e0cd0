// The script server's console commands.
#include "core/console/console_commands.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

void ScriptRun(const CommandArgs& args) {
    // The count includes the command name, so 2 means exactly one argument; a script containing
    // spaces has to be quoted.
    if (args.Count() != 2) {
        ConsolePrintf("usage: /%s '<script command>'", args.Arg(0));
        return;
    }
    if (!g_scriptServer.ExecString(args.Arg(1), "concmd_string"))
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

void ScriptRunFile(const CommandArgs& args) {
    if (args.Count() != 2) {
        ConsolePrintf("usage: /%s '<script file>'", args.Arg(0));
        return;
    }
    if (!g_scriptServer.ExecFile(args.Arg(1)))
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

void CompleteScriptFile(const CommandArgs& typed, CompletionList& list) {
    // FindNext takes no handle, so the search position lives in FileServer; starting another
    // search inside this loop would disturb it.
    for (const char* name = FileServer::FindFirst("*.*"); name; name = FileServer::FindNext())
        list.AddFormatted("%s %s", typed.Arg(0), name);
}

void ScriptForceGC(const CommandArgs&) {
    // Does nothing while there is no script state; otherwise runs a full collection cycle.
    if (lua_State* L = g_scriptServer.GetState()) lua_gc(L, LUA_GCCOLLECT, 0);
}

// [file] [list ancestors] [skip empty classes]; both flags default to on.
void ScriptSaveExports(const CommandArgs& args) {
    const char* file = args.Count() > 1 ? args.Arg(1) : "ScriptExports.txt";
    // The flags are positional: "scriptSaveExports out.txt 0" turns ancestors off and leaves
    // skipEmpty on, and changing skipEmpty requires giving both earlier arguments.
    const bool ancestors = args.Count() > 2 ? StrToInt(args.Arg(2)) != 0 : true;
    const bool skipEmpty = args.Count() > 3 ? StrToInt(args.Arg(3)) != 0 : true;
    g_scriptServer.SaveExports(file, ancestors, skipEmpty);
}

}  // namespace

// The handlers are local to this file and work on g_scriptServer, not on the instance that
// registers them.
void ScriptServer::RegisterCommands() {
    RegisterCommand("scriptRun", ScriptRun);
    RegisterCommand("scriptRunFile", ScriptRunFile, CompleteScriptFile);
    RegisterCommand("scriptForceGC", ScriptForceGC);
    RegisterCommand("scriptSaveExports", ScriptSaveExports);
}

}  // namespace vk2
