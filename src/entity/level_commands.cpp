/*
 * Turns console commands into level starts, network session changes and queued gameplay tests. A
 * typed level name goes through ResolveLevelName, and PostLevelStart then stores the path in a
 * console variable and posts a message, so the commands themselves load no level. Session work
 * goes through one shared hooks pointer that may be null, and the role of this side is read both
 * from it and from the game logic's flags. List files are split into tokens that keep their line
 * for error messages. The completion functions at the end offer lines that these commands accept.
 */
#include "entity/level_commands.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/game_folders.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/path.h"
#include "entity/content_manager.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/gameplay_tests.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// A macro, so that __LINE__ names the check that failed and not a shared helper.
#define COMMANDS_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ConsoleCommands", __LINE__, __VA_ARGS__)

constexpr int32_t kMsgLoadLevel = 121;
constexpr int32_t kMsgRestartLevel = 122;
constexpr int32_t kMsgLeaveLevel = 50034;
constexpr int kStopServer = 7;
constexpr int kStopClient = 8;

// Borrowed: nothing here deletes it, and it stays null until SetNetworkHooks is called, so uses
// must test it first.
NetworkHooks* g_network = nullptr;

bool Connected() { return g_network && g_network->IsConnected(); }
// With no connection both this and ClientConnected are false, so one is not the negation of the
// other.
bool ServerConnected() { return Connected() && g_network->IsServerConnection(); }
bool ClientConnected() { return Connected() && !g_network->IsServerConnection(); }

bool IsServer()
{
    // The role comes from the game logic, not from the connection; without a game logic this side
    // does not count as a server.
    GameLogic* logic = GetGameLogic();
    return logic && logic->isServer;
}

bool RefusedOnClient()
{
    GameLogic* logic = GetGameLogic();
    // Either sign is enough: the logic's client flag or a live client connection. The error is
    // logged here, so callers just return.
    if ((logic && logic->isClient) || ClientConnected()) {
        COMMANDS_ERROR("Cannot load maps on client-side!");
        return true;
    }
    return false;
}

void Post(int32_t id, int32_t a, int32_t b)
{
    // With no bus the message is dropped, and the caller is not told.
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{id, a, b});
}

// network.leftByOwn tells the scripts whether the last connection ended by
// this side's disconnect (else the host went or the link was lost).
void MarkLeftByOwn(bool own)
{
    ScriptDict network;
    if (ScriptDict::GetGlobalTable(network, "network")) network.SetBool("leftByOwn", own);
}

// A token of a list file: its text and line.
struct ListToken {
    std::string text;
    int line;
};

// The whitespace-separated tokens of a list file; false when it cannot be read.
bool ReadListFile(const char* name, std::vector<ListToken>& tokens)
{
    void* data = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name, &data, &size)) return false;
    // The copy is bounded by size, since file data need not end in a zero, and must be made before
    // the buffer is released on the next line.
    const std::string text(static_cast<const char*>(data), size);
    ReleaseTempBuffer(data);
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // The token stops before the blank that ends it, leaving a newline for the outer loop to
        // count.
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
            ++end;
        tokens.push_back({text.substr(i, end - i), line});
        i = end;
    }
    return true;
}

// A token run as part of a command line must not end it or open a quote.
bool SafeToken(const char* file, const ListToken& t)
{
    if (t.text.find_first_of(";\"\n\r") == std::string::npos) return true;
    COMMANDS_ERROR("(%s:%d) Bad name '%s'", file, t.line, t.text.c_str());
    return false;
}

void ContentCommand(const CommandArgs& args, bool load)
{
    if (args.Count() < 2) {
        COMMANDS_ERROR("Need specify content folder");
        return;
    }
    const char* folder = args[1];
    // The empty text is caught before the path test, and a relative folder is refused for loading
    // and unloading alike.
    if (!folder[0] || !FileServer::IsAbsolutePath(folder)) {
        COMMANDS_ERROR("Wrong content folder '%s'", folder);
        return;
    }
    if (load)
        ContentManager::LoadContent(folder);
    else
        ContentManager::UnloadContent(folder);
}

}  // namespace

void SetNetworkHooks(NetworkHooks* hooks) { g_network = hooks; }
NetworkHooks* GetNetworkHooks() { return g_network; }

// Returns the level's path without its extension, or an empty string when the name is refused,
// empty or has no map file. Callers treat the empty string as "does not exist".
std::string ResolveLevelName(const char* name)
{
    // A level runs its mission script: only the game's own folders hold one.
    if (name && name[0] && !PathInGameFolders(name)) {
        COMMANDS_ERROR("Level '%s' is refused: a level is loaded only from the data folders (by a name without "
                       "\"..\") or from the user folder",
                       name);
        return {};
    }
    PathString p(name ? name : "");
    PathNormalize(p);
    if (p.IsEmpty()) return {};
    bool hasFolder = false;
    for (char c : p)
        if (IsPathSeparator(c)) hasFolder = true;
    // Only a bare name is searched for. It is compared with the base names of the maps found and
    // takes on the directory of the first match; a name that already has a separator is used as
    // typed.
    if (!hasFolder) {
        for (const char* found = FileServer::FindFirst("levels/*.map"); found; found = FileServer::FindNext()) {
            PathString file(found);
            PathNormalize(file);
            if (std::strcmp(PathGetBaseName(PathGetFileName(file)).CStr(), p.CStr()) == 0) {
                PathString joined = PathGetDirectory(file);
                PathAppendCStr(joined, p.CStr());
                p = joined;
                break;
            }
        }
    }
    // The extension is added only to test for the file. A bare name that matched nothing above
    // also ends here, and fails unless such a file exists.
    const std::string map = std::string(p.CStr()) + ".map";
    return FileServer::FileExists(map.c_str()) ? std::string(p.CStr()) : std::string();
}

void PostLevelStart(const char* path, int serve, int flag)
{
    // The message carries just two integers, so the path must be in the variable before it is
    // posted.
    cvars::cl_levelName.SetString(path);
    Post(kMsgLoadLevel, serve, flag);
}

bool StartMap(const char* name)
{
    GameLogic* logic = GetGameLogic();
    // The running session is stopped according to this side's role before the name is resolved, so
    // it has ended even when this function returns false.
    if (logic && logic->isNetworkGame && g_network) {
        if (logic->isServer)
            g_network->Stop(kStopServer);
        else if (logic->isClient)
            g_network->Stop(kStopClient);
    }
    // Null and empty both mean the lobby, which is how /sv_start works without a map name.
    const char* level = name && name[0] ? name : "mp_lobby";
    const std::string path = ResolveLevelName(level);
    if (path.empty()) {
        COMMANDS_ERROR("Level '%s' does not exist", level);
        return false;
    }
    // Without hooks the server start is skipped and the level still starts, with serve set to 1.
    if (g_network && !g_network->StartServer()) return false;
    PostLevelStart(path.c_str(), 1, 0);
    return true;
}

void CmdMapReload(const CommandArgs&)
{
    // Connected covers both roles, so a host is refused as well as a client.
    if (Connected()) {
        COMMANDS_ERROR("This command not allowed in multiplayer");
        return;
    }
    Post(kMsgRestartLevel, 0, 0);
}

void CmdMap(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: /map <level_name>");
        return;
    }
    if (RefusedOnClient()) return;
    const std::string path = ResolveLevelName(args[1]);
    if (path.empty()) {
        COMMANDS_ERROR("Level '%s' does not exist", args[1]);
        return;
    }
    // A map change keeps the present role: serve is 1 only if this side is already a server, where
    // StartMap passes 1 regardless.
    PostLevelStart(path.c_str(), IsServer() ? 1 : 0, 0);
}

void CmdGame(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("usage: /game <level_name> [gameplay]");
        ConsolePrintf("accepted gameplays:");
        // Type 0 is not listed, as it is the value CmdGame stores when no gameplay is given.
        for (int type = 1; type <= kGameplayMissionScript; ++type) ConsolePrintf("\t%s", GetGameplayTypeName(type));
        return;
    }
    if (RefusedOnClient()) return;
    const std::string path = ResolveLevelName(args[1]);
    if (path.empty()) {
        COMMANDS_ERROR("Level '%s' does not exist", args[1]);
        return;
    }
    // Set only once the level is known to exist, so a mistyped name keeps the earlier mode.
    // Leaving out the gameplay resets the variable to 0 and does not keep the last choice.
    cvars::sv_gameMode.SetInt(args.Count() > 2 ? GetGameplayTypeByName(args[2]) : 0);
    PostLevelStart(path.c_str(), IsServer() ? 1 : 0, 0);
}

void CmdLoadMaps(const CommandArgs& args)
{
    if (args.Count() < 2) {
        COMMANDS_ERROR("Specify maps list file name");
        return;
    }
    std::vector<ListToken> tokens;
    if (!ReadListFile(args[1], tokens)) {
        COMMANDS_ERROR("Can't open maps list file %s", args[1]);
        return;
    }
    // The whole list is checked before anything is inserted, so one bad name leaves the command
    // buffer untouched.
    for (const ListToken& t : tokens)
        if (!SafeToken(args[1], t)) return;
    // Each goes in front of the ones before: the last listed runs first.
    for (const ListToken& t : tokens) {
        // For a list of "a b" the inserted text ends up as "map b; wait 1000;map a; wait 1000;".
        // The closing semicolon keeps each command apart from whatever follows it.
        const std::string command = "map " + t.text + "; wait 1000;";
        InsertCommandText(command.c_str());
    }
    ExecuteCommandBuffer();
}

void CmdTestGameplays(const CommandArgs& args)
{
    // Cleared before the arguments are checked, so a failed call leaves no tests of an earlier
    // list. The errors in the loop clear again for the same reason: a list with a reported fault
    // runs none of its tests.
    ClearGameplayTests();
    if (args.Count() < 2) {
        COMMANDS_ERROR("Specify maps list file name");
        return;
    }
    std::vector<ListToken> tokens;
    if (!ReadListFile(args[1], tokens)) {
        COMMANDS_ERROR("Can't open maps list file %s", args[1]);
        return;
    }
    const char* file = args[1];
    // Tokens are read in pairs of level and gameplay, and line breaks between them do not matter.
    for (size_t i = 0; i < tokens.size(); i += 2) {
        const ListToken& level = tokens[i];
        if (!SafeToken(file, level)) {
            ClearGameplayTests();
            return;
        }
        const std::string path = ResolveLevelName(level.text.c_str());
        if (path.empty()) {
            COMMANDS_ERROR("(%s:%d) Level '%s' does not exist", file, level.line, level.text.c_str());
            ClearGameplayTests();
            return;
        }
        // A last level without a gameplay is still checked for existence but queues nothing; the
        // pairs before it run.
        if (i + 1 >= tokens.size()) break;
        const ListToken& mode = tokens[i + 1];
        if (mode.text == "all") {
            // The upper bound is exclusive here, so "all" leaves out the mission script type.
            // Naming that type outright is allowed by the range check below.
            for (int type = 1; type < kGameplayMissionScript; ++type) QueueTestGameplay(level.text.c_str(), type);
            continue;
        }
        const GameplayType type = GetGameplayTypeByName(mode.text.c_str());
        if (type < 1 || type > kGameplayMissionScript) {
            COMMANDS_ERROR("(%s:%d) Wrong gameplay type '%s'", file, mode.line, mode.text.c_str());
            ClearGameplayTests();
            return;
        }
        // The name goes into the queue as typed; the resolved path served only to prove that the
        // level exists.
        QueueTestGameplay(level.text.c_str(), type);
    }
    StartNextTestGameplay();
}

void CmdTestGameplaysNext(const CommandArgs&) { StartNextTestGameplay(); }

void CmdServerStart(const CommandArgs& args)
{
    if (args.Count() > 3) {
        ConsolePrintf("Usage: /sv_start [<mapName>] [<server_name>]");
        return;
    }
    StartMap(args.Count() > 1 ? args[1] : nullptr);
}

void CmdServerStop(const CommandArgs&)
{
    // Passing this test also proves that g_network is not null, so the Stop call needs no test of
    // its own.
    if (!ServerConnected()) {
        COMMANDS_ERROR("Server is not running");
        return;
    }
    g_network->Stop(kStopServer);
    Post(kMsgLeaveLevel, 0, 0);
}

void CmdAddBot(const CommandArgs&) { COMMANDS_ERROR("Still Broken"); }

void CmdKick(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /kick <client id>");
        return;
    }
    GameLogic* logic = GetGameLogic();
    if (logic && logic->isClient) {
        COMMANDS_ERROR("Command is valid only at server-side!");
        return;
    }
    // atoi gives 0 for a text without leading digits, which the range check then refuses along
    // with slot 0.
    const int id = std::atoi(args[1]);
    // Player slots 1 to 9 are the clients; 0 is the server's own.
    if (id < 1 || id > 9) {
        COMMANDS_ERROR("Bad client id");
        return;
    }
    if (g_network) g_network->KickClient(id);
}

void CmdFindLanGames(const CommandArgs&)
{
    // Absent hooks and a search that fails to start give the same message.
    if (!g_network || !g_network->StartLanSearch())
        COMMANDS_ERROR("Cannot search for games right now, please try again later");
}

void CmdConnect(const CommandArgs& args)
{
    if (args.Count() != 2 && args.Count() != 3) {
        ConsolePrintf("Usage: /connect <address> [port]");
        return;
    }
    if (Connected()) {
        COMMANDS_ERROR("Cannot connect to server! Close active multiplayer game first");
        return;
    }
    // 0 stands for "not given": in that case the script function receives the address alone.
    long port = 0;
    if (args.Count() == 3) {
        char* end = nullptr;
        port = std::strtol(args[2], &end, 10);
        // The whole text must be a number, so "80x" is refused at the x. An empty text yields 0
        // and a huge one the limit of long, and both fall outside the range.
        if (!end || *end || port < 1 || port > 65535) {
            COMMANDS_ERROR("Invalid port specified (1 to 65535)");
            return;
        }
    }
    // Reset for the new connection, so an earlier /disconnect does not colour how this one ends.
    MarkLeftByOwn(false);
    ScriptDict& globals = g_scriptServer.Globals();
    // The connecting is left to the script function. Its arguments must be pushed between
    // BeginCall and Call, address first.
    if (!globals.BeginCall("MpClientConnect")) return;
    globals.PushString(args[1]);
    if (args.Count() == 3) globals.PushInt(int(port));
    globals.Call();
}

void CmdDisconnect(const CommandArgs&)
{
    if (!ClientConnected()) {
        COMMANDS_ERROR("No connection to server");
        return;
    }
    // Set before the stop, so that a script reading the table during or after it already finds the
    // reason.
    MarkLeftByOwn(true);
    g_network->Stop(kStopClient);
    Post(kMsgLeaveLevel, 0, 0);
}

void CmdSay(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("Usage: /say <message>");
        return;
    }
    // Unquoted words are one message.
    std::string text = args[1];
    // The words are joined by single spaces.
    for (int i = 2; i < args.Count(); ++i)
        text.append(" ").append(args[i]);
    GameLogic* logic = GetGameLogic();
    if (logic && logic->isNetworkGame && g_network)
        g_network->SendChat(text.c_str());
    else
        COMMANDS_ERROR("No connection to server");
}

void CmdDumpByteFreq(const CommandArgs&)
{
    if (g_network) g_network->DumpByteFrequencies();
}

void CmdDumpSnapshots(const CommandArgs&) {}

void CmdContentLoad(const CommandArgs& args) { ContentCommand(args, true); }
void CmdContentUnload(const CommandArgs& args) { ContentCommand(args, false); }

void CompleteLevels(const CommandArgs& typed, CompletionList& list)
{
    // Each proposal is a whole line with the command word in front. The folder and extension are
    // dropped, leaving the bare form that ResolveLevelName searches for.
    for (const char* found = FileServer::FindFirst("levels/*.map"); found; found = FileServer::FindNext())
        list.AddFormatted("%s %s", typed[0], PathGetBaseName(PathGetFileName(PathString(found))).CStr());
}

void CompleteGame(const CommandArgs& typed, CompletionList& list)
{
    // A second word that already names a level moves on to the gameplays; while it is still
    // partial, levels are offered. For "game mp_lobby" the gameplays appear once that level
    // exists.
    if (typed.Count() == 3 || (typed.Count() == 2 && !ResolveLevelName(typed[1]).empty())) {
        for (int type = 1; type <= kGameplayMissionScript; ++type)
            list.AddFormatted("%s %s %s", typed[0], typed[1], GetGameplayTypeName(type));
        return;
    }
    CompleteLevels(typed, list);
}

void CompleteConnect(const CommandArgs& typed, CompletionList& list)
{
    ScriptDict network, games;
    if (!ScriptDict::GetGlobalTable(network, "network") || !network.GetDict(games, "LANGames")) return;
    for (int i = 0, n = games.GetLength(); i < n; ++i) {
        ScriptDict game;
        const char* address = nullptr;
        int port = 0;
        // An entry lacking a string address or a port is skipped and the rest are still offered.
        // The line built has the order CmdConnect expects, address then port.
        if (games.GetDictAt(game, i) && game.GetFieldType("address") == kScriptString &&
            game.GetString("address", address) && game.GetInt("port", port))
            list.AddFormatted("%s %s %d", typed[0], address, port);
    }
}

}  // namespace vk2::ai
