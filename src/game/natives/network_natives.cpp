/*
 * Bridges script calls to the network hooks, the game logic and the content manager. A typical
 * native checks its arguments, returns at once if the check gives a nonzero code, then calls the
 * engine and pushes the answer. The network hooks may be absent, so code that uses them tests for
 * null first, directly or through GameRunning. Starting and joining are refused while a game runs,
 * so a script has to close or leave that game before it calls them.
 */
#include "game/natives/network_natives.h"

#include <algorithm>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/content_manager.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "script/native_args.h"
#include "script/native_checks.h"

namespace vk2::natives {

namespace {

// A macro rather than a function, so that __LINE__ gives the line of the failing native.
#define NATIVES_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ScriptNatives", __LINE__, __VA_ARGS__)

// The two close reasons are defaults for a call without a numeric first argument; kMaxReason is
// the highest reason passed on, itself included.
constexpr int kCloseServer = 7;
constexpr int kCloseClient = 8;
constexpr int kMaxReason = 14;

ai::NetworkHooks* Network() { return ai::GetNetworkHooks(); }
// True implies that the hooks exist, which lets Close use Network() without another null test.
bool GameRunning() { return Network() && Network()->IsGameRunning(); }

// Closes the running game of one side with the given reason, clamped.
void Close(NativeArgs* a, bool serverSide, int defaultReason)
{
    if (!GameRunning() || Network()->IsServerSide() != serverSide) return;
    // A first argument of another type counts as absent: 20 is clamped to 14, while a string on
    // the server side gives 7.
    int reason = a->count >= 1 && a->GetType(0) == kScriptNumber ? a->GetInt(0) : defaultReason;
    reason = std::clamp(reason, 0, kMaxReason);
    Network()->Stop(reason);
}

}  // namespace

int MpIsPlayerReady(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    ai::GameLogic* logic = ai::GetGameLogic();
    // Without game logic the script gets no value at all, not false.
    if (!logic) return 0;
    const int index = a->GetInt(0);
    if (index < 0 || index > 1) return a->Failf("Wrong player idx %d, but must be in range [ 0, %d ]", index, 1);
    a->PushBool(logic->IsPlayerReady(index));
    return 1;
}

int MpSetPlayerReady(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "b")) return bad;
    if (ai::GameLogic* logic = ai::GetGameLogic()) logic->SetPlayerReady(a->GetBool(0));
    return 0;
}

int MpServerStart(NativeArgs* a)
{
    // Only the types are checked, not the count: with no argument StartMap receives null. The
    // second string is not read here.
    if (int bad = CheckArgTypes(a, "ss")) return bad;
    if (GameRunning()) {
        NATIVES_ERROR("Cannot start server! Close active mp game fisrt!");
        a->PushBool(false);
        return 1;
    }
    a->PushBool(ai::StartMap(a->count >= 1 ? a->GetString(0) : nullptr));
    return 1;
}

int MpClientConnect(NativeArgs* a)
{
    // A wrong count is logged and answered with false, while a wrong type takes the checker's own
    // error return.
    if (a->count < 1 || a->count > 2) {
        NATIVES_ERROR("MpClientConnect: bad arguments");
        a->PushBool(false);
        return 1;
    }
    if (int bad = CheckArgTypes(a, "sn")) return bad;
    if (GameRunning()) {
        NATIVES_ERROR("Cannot connect to server! Close active mp game fisrt!");
        a->PushBool(false);
        return 1;
    }
    if (a->count == 2) {
        const int port = a->GetInt(1);
        if (port < 1 || port > 65535) {
            NATIVES_ERROR("Invalid port specified (1 to 65535)!");
            a->PushBool(false);
            return 1;
        }
        // Stored before the host is resolved, so the new port stays set even when the answer is
        // false. With one argument the cvar keeps its value.
        cvars::net_gamePort.SetInt(port);
    }
    const char* address = a->GetString(0);
    a->PushBool(Network() && Network()->ResolveHost(address));
    return 1;
}

int ServerLuaRpc(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "tn")) return bad;
    const ScriptDict call = a->GetDict(0);
    // Absent hooks and a refused call end in the same script error.
    if (!Network() || !Network()->ServerLuaRpc(call, a->GetInt(1))) return a->Fail("failed to call ServerLuaRpc!");
    return 0;
}

int ClientLuaRpc(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "t")) return bad;
    const ScriptDict call = a->GetDict(0);
    if (!Network() || !Network()->ClientLuaRpc(call)) return a->Fail("failed to call ClientLuaRpc!");
    return 0;
}

int MpStartNetLocator(NativeArgs* a)
{
    if (Network() && Network()->StartNetLocator()) {
        a->PushBool(true);
        return 1;
    }
    NATIVES_ERROR("failed to call MpStartNetLocator!");
    a->PushBool(false);
    return 1;
}

int MpStopNetLocator(NativeArgs*)
{
    if (Network()) Network()->StopNetLocator();
    return 0;
}

int MpServerClose(NativeArgs* a)
{
    Close(a, true, kCloseServer);
    return 0;
}

int MpClientDisconnect(NativeArgs* a)
{
    Close(a, false, kCloseClient);
    return 0;
}

int DLC_GetNameByIdx(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    const int index = a->GetInt(0);
    // An index outside the table gives nil instead of an error, for instance -1 or
    // kMaxContentPackages itself.
    if (index < 0 || index >= ai::kMaxContentPackages) {
        a->PushNil();
        return 1;
    }
    a->PushString(ai::ContentManager::Record(index).name.CStr());
    return 1;
}

int DLC_IsLoaded(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    // The flags are a bit set, so the loaded bit is masked out before the test.
    a->PushBool((ai::ContentManager::GetContentFlags(a->GetString(0)) & ai::kContentLoaded) != 0);
    return 1;
}

int DLC_SetUsingDLC(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "t")) return bad;
    ai::ContentManager::SetUsedContent(a->GetDict(0));
    return 0;
}

int DLC_GetNeededDLC(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    ScriptDict list;
    ScriptDict::CreateTable(a->L, list);
    if (!list.IsValid()) return 0;
    const std::vector<std::string>& missing = ai::ContentManager::MissingContent();
    // Positions passed to SetStringAt start at 0; with nothing missing the script gets an empty
    // table.
    for (size_t i = 0; i < missing.size(); ++i) list.SetStringAt(int(i), missing[i].c_str());
    a->PushDict(list);
    return 1;
}

}  // namespace vk2::natives
