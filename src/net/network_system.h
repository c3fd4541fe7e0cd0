#pragma once
// The game's side of networking: the transport host and the LAN locator, the
// connection slots of a two-player game (a server has two, a client one),
// the per-frame update that turns transport events into the admission
// handshake and game messages, script remote calls, the net-synced console
// variables, the LAN game list, and the end of a game with a reason code.
// One object, reached through a global. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/net/bit_stream.h"
#include "net/net_host.h"
#include "net/net_lan_locator.h"

namespace vk2 {
class CVar;
class ScriptDict;
}

namespace vk2::net {

enum NetMessageId : uint8_t {
    kNetMsgHello = 0,
    kNetMsgSettingIndices = 1,
    kNetMsgLevel = 2,
    kNetMsgSnapshot = 3,
    kNetMsgServerRpc = 4,
    kNetMsgGameMessages = 5,
    kNetMsgNetSyncedCVar = 6,
    kNetMsgHelloReply = 7,
    kNetMsgSettingIndicesReply = 8,
    kNetMsgClientInfo = 9,
    kNetMsgClientRpc = 10,
    kNetMsgGameMessage = 11,
};

// Disconnect reasons.
enum NetDisconnectReason : int32_t {
    kReasonTimeout = 0,
    kReasonTooManyPlayers = 1,
    kReasonProtocol = 2,
    kReasonGameVersion = 3,
    kReasonGameData = 4,
    kReasonLevelLoad = 5,
    kReasonKicked = 6,
    kReasonServerClosed = 7,
    kReasonDisconnected = 8,
    kReasonMissingContent = 14,
};
const char* DisconnectReasonText(int32_t reason);

constexpr uint16_t kNetProtocolVersion = 10;
constexpr uint32_t kNetHashSeed = 0x766B3200u;
constexpr float kNetConnectTimeout = 10.0f;
// A joiner that has not answered the hello and the setting indices within
// 10 s of taking the seat, or not loaded the level within 120 s, is dropped
// and the seat freed.
constexpr float kNetAdmissionTimeout = 10.0f;
constexpr float kNetAdmissionLoadTimeout = 120.0f;
constexpr int kMsgDisconnected = 50011;
constexpr int kMsgLevelChangeRequest = 121;
constexpr int kMsgLevelSent = 126;

// Server slot states 0..5, client slot 0 states 0 and 6..9.
enum NetSlotState : int32_t {
    kSlotFree = 0,
    kSlotAccepted = 1,
    kSlotHelloSent = 2,
    kSlotSettingsSent = 3,
    kSlotLevelSent = 4,
    kSlotPlaying = 5,
    kSlotConnected = 6,
    kSlotHelloReplySent = 7,
    kSlotLoading = 8,
    kSlotClientPlaying = 9,
};

// The reverse look-up of a LAN reply's sender, run on a background job.
struct LanLookup {
    uint32_t host = 0;  // network order
    std::atomic<bool> done{false};
    bool named = false;  // a name that resolves back to the address
    char name[64] = {};
};

struct NetConnection {
    NetPeer* peer = nullptr;
    int32_t state = kSlotFree;
    uint32_t host = 0;
    uint16_t port = 0;
    // Server: when the seat was taken, and whether the joiner reached play
    // once (a level change after that is not an admission).
    float admissionStart = 0.0f;
    bool admitted = false;
};

class NetworkSystem {
public:
    NetworkSystem();
    ~NetworkSystem();
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    bool Startup();
    void Shutdown();
    void Update();
    void PumpWhileLoading();
    // Server: the snapshot round, at most sv_updateRate times a second.
    void SendSnapshots();
    bool Stop(int32_t reason);
    bool IsRunning() const { return host && host->IsOpen(); }
    bool IsServer() const { return slotCount > 1; }
    bool IsClient() const { return slotCount == 1; }

    // Opens a listen server at net_gamePort (loopback unless net_lan);
    // false (logged) when the port cannot be bound.
    bool StartServer();
    // Resolves the address and connects to it at net_gamePort; false
    // (logged) when it does not resolve or the host cannot start.
    bool ResolveHost(const char* name);
    bool Connect(uint32_t hostNetworkOrder, uint16_t port);

    // Game message envelopes (ids 11 and 5).
    bool SendToServer(const BitStream& message, uint8_t channel, bool reliable);
    int SendToClients(const BitStream& message, int leaveOut, uint8_t channel, bool reliable = true);
    bool SendToClient(int slot, const BitStream& message);
    bool SendToSlot(const BitStream& stream, int slot, uint8_t channel, bool reliable);
    void SendClientInfo();
    void ServerChangeLevel(const char* levelName);
    bool ServerLuaRpc(const ScriptDict& call, int client);
    bool ClientLuaRpc(const ScriptDict& call);
    void SendNetSyncedCVar(CVar& variable, int target);
    static bool NetSyncedCVarHook(CVar* variable, uint32_t userData);

    bool StartNetLocator();
    void StopNetLocator();
    bool QueryLanGames();
    void UpdateLanGames(float frameTime);
    void UpdateLanServerInfo();
    void DumpByteFrequencies();
    // The statistics page for this frame (nothing without a game or on a
    // paused frame).
    void DrawStats();

    // One received message of a slot, by side and slot state (the event
    // dispatch's path; public for the fuzzer).
    void HandleSlotMessage(int slot, BitStream& in);

    // Builds a remote call message; false for an unsupported parameter.
    bool BuildRpc(BitStream& out, uint8_t id, const ScriptDict& call);
    // Runs a received remote call (after the id byte).
    void RunRpc(BitStream& in, bool onServer);

    // A link the host opens over in place of a socket (the tests' network
    // simulator), with its address; none in the game.
    NetLink* link = nullptr;
    NetAddress linkAddress;
    // The frame time the update uses; the engine's by default (tests set it).
    float (*frameTime)() = nullptr;
    float (*clock)() = nullptr;

    std::unique_ptr<NetHost> host;
    std::unique_ptr<NetLANLocator> locator;
    NetEventList events;
    NetEventList pendingEvents;
    bool dedicated = false;
    bool inUpdate = false;
    float lastSnapshotTime = 0.0f;
    int32_t rpcSerial = 0;
    int32_t receivedSinceLevelLoad = 0;
    int32_t slotCount = 0;
    NetConnection slots[2];
    bool versionCheck = true;
    float lanReplyTimer = -1.0f;
    int32_t maxPlayers = 0;
    int32_t platform = 0;
    float connectTimer = 0.0f;
    // The running executable's hash, read once at the first use: hashing
    // the whole file costs tens of milliseconds that the start need not pay.
    static uint32_t ExecutableHash();
    uint32_t definitionCount = 0;
    uint32_t definitionHash = 0;
    bool applyingServerValue = false;
    // One look-up per locator reply, in order; the unfinished ones of an
    // ended window wait here for their jobs.
    std::vector<LanLookup*> lanLookups;
    std::vector<LanLookup*> lanOrphans;
    // The statistics page's rates.
    float statsTime = 0.0f;
    uint32_t lastTotalReceived = 0, lastTotalSent = 0;
    float receivedPerSecond = 0.0f, sentPerSecond = 0.0f;
    bool started = false;

private:
    bool ServiceEvents();
    // Starts the look-ups of replies that have none; frees finished orphans.
    void StartLanLookups();
    void OrphanLanLookups();
    void SweepLanOrphans();
    void Dispatch(const NetEvent& event);
    void OnConnect(NetPeer* peer);
    void OnDisconnect(NetPeer* peer, uint32_t reason);
    void OnReceive(NetPeer* peer, const NetPacket* packet);
    // Server: frees the seats of admissions past their time.
    void ExpireAdmissions();
    void ServerReceive(int slot, BitStream& in);
    void ClientReceive(BitStream& in);
    void RefusePeer(NetPeer* peer, uint32_t reason);
    int SlotOfPeer(const NetPeer* peer) const;
    int FirstRemoteSlot() const { return dedicated ? 0 : 1; }
    bool SendPacket(NetPeer* peer, const BitStream& stream, uint8_t channel, bool reliable);
    void SendHello(int slot);
    void SendSettingIndices(int slot);
    void SendLevel(int slot, const char* level, bool trimSeparator);
    void ApplyNetSyncedCVar(BitStream& in);
    void ComputeVersionValues();
    void SetScriptFlags(bool server, bool client, bool multiplayer);
    float Now() const;
    float FrameTime() const;
    bool OpenHost(uint16_t port, uint32_t peers);
};

NetworkSystem* CreateNetworkSystem();
void DestroyNetworkSystem();
NetworkSystem* GetNetworkSystem();

// Installs the network play behind the game's network interface and the
// chess game's hooks (the application calls it after creating the system).
void InstallNetworkPlay();
void UninstallNetworkPlay();

// Whether sockets bind the loopback address only (net_lan 0, the default).
bool NetLanMode();

// The local player's name: net_nickname, else the user or profile name.
const char* LocalPlayerName();

}  // namespace vk2::net
