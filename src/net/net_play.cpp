// Network play behind the interfaces that lower code reaches: the game's
// network commands and natives, and the chess game's messages to the peer.
#include "chess/chess_hooks.h"
#include "entity/entity_container.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/player_input.h"
#include "net/net_game_messages.h"
#include "net/network_system.h"

namespace vk2::net {

namespace {

// Looks the system up on each call instead of caching it, so the hooks below follow its creation
// and removal. A null result is normal, which is why each use tests it before going through the
// pointer.
NetworkSystem* Net() { return GetNetworkSystem(); }

// Holds no state of its own. Where a method goes through Net(), a missing network system turns a
// query into false and an action into nothing, so callers need no check of their own.
class NetworkPlay final : public ai::NetworkHooks {
public:
    // Stricter than IsGameRunning, which is already true while no slot exists yet.
    bool IsConnected() override { return Net() && Net()->IsRunning() && Net()->slotCount > 0; }
    bool IsServerConnection() override { return Net() && Net()->IsServer(); }
    void Stop(int reason) override
    {
        if (Net())
            Net()->Stop(reason);
    }
    void KickClient(int slot) override { KickPlayer(slot); }
    bool StartLanSearch() override
    {
        // Evaluated left to right: without a locator the search fails at once, an existing locator
        // client is reused, and otherwise one is started. The query goes out only when one of the
        // two is there.
        return Net() && (Net()->locator && (Net()->locator->HasClient() || Net()->StartNetLocator())) &&
               Net()->QueryLanGames();
    }
    void SendChat(const char* text) override { Say(text); }
    void DumpByteFrequencies() override
    {
        if (Net())
            Net()->DumpByteFrequencies();
    }
    bool IsGameRunning() override { return Net() && Net()->IsRunning(); }
    bool IsServerSide() override { return Net() && Net()->IsServer(); }
    bool ResolveHost(const char* address) override { return Net() && Net()->ResolveHost(address); }
    bool StartNetLocator() override { return Net() && Net()->StartNetLocator(); }
    void StopNetLocator() override
    {
        if (Net())
            Net()->StopNetLocator();
    }
    bool ServerLuaRpc(const ScriptDict& call, int client) override { return Net() && Net()->ServerLuaRpc(call, client); }
    bool ClientLuaRpc(const ScriptDict& call) override { return Net() && Net()->ClientLuaRpc(call); }
    // The player number is ignored. The net:: prefix matters in these forwarders, because the
    // method name hides the free function; in SendAnnouncement and SendGpsTarget the unqualified
    // call would recurse forever.
    void SendPlayerReady(int, bool ready) override { net::SendPlayerReady(ready); }
    bool StartServer() override { return Net() && Net()->StartServer(); }
    void SendAnnouncement(int racer, int event, float value) override { net::SendAnnouncement(racer, event, value); }
    void SendGpsTarget(int slot, int32_t netId) override { net::SendGpsTarget(slot, netId); }
};

// UninstallNetworkPlay compares against this object's address to tell whether the hooks are still
// its own.
NetworkPlay g_play;

// Message 17's body: the client's own input record in its snapshot form,
// reliable when it carried one-shot actions; the server stores it in the
// record of the sending slot (slots are player indices) as remote input.
bool WriteOwnInput(BitStream& out, bool& reliable)
{
    // Only slots 0 and 1 have a record here. On false nothing is written and reliable keeps the
    // caller's value.
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || logic->localSlot < 0 || logic->localSlot >= 2)
        return false;
    reliable = ai::WriteSnapshot(logic->controllers[logic->localSlot], out);
    return true;
}

void ReadClientInput(int slot, BitStream& in)
{
    // Slot 0 is refused, so a message can't overwrite that record; with the upper bound this
    // leaves slot 1 as the only accepted sender.
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || slot < 1 || slot >= 2)
        return;
    ai::PlayerInputRecord& record = logic->controllers[slot];
    // The record is marked remote only after a successful read, so a bad snapshot doesn't change
    // who is said to drive it.
    if (ai::ReadSnapshot(record, in))
        record.source = ai::kInputRemote;
}

}  // namespace

// Each hook set here has its counterpart in UninstallNetworkPlay; a new one needs a line in both.
void InstallNetworkPlay()
{
    ai::SetNetworkHooks(&g_play);
    ai::SetEntityRemovedHook(OnEntityRemoved);
    SetControllerInputIo({WriteOwnInput, ReadClientInput});
    ChessGameHooks& h = GetChessGameHooks();
    // The game logic is fetched inside the lambda at call time, since it may be absent or replaced
    // after installation.
    h.isNetworkGame = [] {
        ai::GameLogic* logic = ai::GetGameLogic();
        return logic && logic->isNetworkGame;
    };
    h.isNetworkClient = [] {
        ai::GameLogic* logic = ai::GetGameLogic();
        return logic && logic->isNetworkGame && logic->isClient;
    };
    h.isNetworkConnected = [] { return Net() && Net()->IsRunning() && Net()->slotCount > 0; };
    h.networkNickname = [] { return LocalPlayerName(); };
    h.sendStartSession = SendStartSession;
    h.sendMove = SendMove;
    h.sendMoveText = SendMoveText;
    h.sendNewPosition = SendNewPosition;
    h.sendReplacePosition = SendReplacePosition;
    h.sendRethink = SendRethink;
    h.sendTacticFen = SendTacticFen;
    h.sendSpawnPiece = SendSpawnPiece;
    h.sendEndGameOffer = SendEndGameOffer;
    h.sendEndGameAccept = SendEndGameAccept;
    // Both directions share one function, so the choice of receiver is not made by which hook is
    // called.
    h.sendToClients = SendFinishedGameMessage;
    h.sendToServer = SendFinishedGameMessage;
}

void UninstallNetworkPlay()
{
    // The network and entity hooks are cleared only while they are still the ones installed above,
    // so a later installer's hooks survive. The input functions and chess hooks below are cleared
    // without such a test.
    if (ai::GetNetworkHooks() == &g_play)
        ai::SetNetworkHooks(nullptr);
    if (ai::GetEntityRemovedHook() == OnEntityRemoved)
        ai::SetEntityRemovedHook(nullptr);
    SetControllerInputIo({});
    ChessGameHooks& h = GetChessGameHooks();
    h.isNetworkGame = nullptr;
    h.isNetworkClient = nullptr;
    h.isNetworkConnected = nullptr;
    h.networkNickname = nullptr;
    h.sendStartSession = nullptr;
    h.sendMove = nullptr;
    h.sendMoveText = nullptr;
    h.sendNewPosition = nullptr;
    h.sendReplacePosition = nullptr;
    h.sendRethink = nullptr;
    h.sendTacticFen = nullptr;
    h.sendSpawnPiece = nullptr;
    h.sendEndGameOffer = nullptr;
    h.sendEndGameAccept = nullptr;
    h.sendToClients = nullptr;
    h.sendToServer = nullptr;
}

}  // namespace vk2::net
