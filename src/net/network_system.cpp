/*
 * Runs a network session in either role: it opens the host, admits a peer through a fixed exchange
 * of messages, then carries snapshots, game messages, remote calls and synced variables. Update
 * drives it once per frame: ServiceEvents collects the host's events, Dispatch passes them to the
 * connect, disconnect and receive handlers, and the slot's state decides which message id is
 * accepted next. Afterwards a server sends snapshots and a client its controller input. Startup
 * must precede StartServer and Connect, because it creates the host object; Stop ends a session
 * but keeps that object, and Shutdown releases it.
 */
#include "net/network_system.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/clock/game_clock.h"
#include "chess/chess_game_manager.h"
#include "chess/chess_hooks.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "core/text/murmur_hash.h"
#include "core/text/path.h"
#include "entity/content_manager.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "net/net_game_messages.h"
#include "net/net_snapshots.h"
#include "platform/net/datagram_socket.h"
#include "script/script_dict.h"

namespace vk2::net {

namespace {

// NetSyncedCVarHook is static and gets no object, so it finds the running system through this
// pointer.
NetworkSystem* g_network = nullptr;

constinit CVar net_lan{"net_lan", "0", 0, 1, CVarFlags::kArchived};
CVarLink g_lanLink(net_lan);

// More peers than player slots, so that a surplus client still reaches OnConnect and is told why
// it is refused.
constexpr uint32_t kServerPeers = 4;
constexpr int kMaxLevelPath = 251;

void PostBus(int id, int a, int b)
{
    VK2_DEBUG("Network event %d {%d, %d}", id, a, b);
    // Without a message bus the event is logged and dropped.
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{id, a, b});
}

float EngineSeconds()
{
    return GetKernelClock().now;
}

float EngineFrameTime()
{
    return GetKernelClock().frameDelta;
}

NetAddress BindAddress(uint16_t port)
{
    // With net_lan off the host binds to loopback, where other machines cannot reach it. OpenHost
    // does not come here when a link is installed.
    return NetLanMode() ? NetAddress{kNetHostAny, port} : NetAddress{NetHostFromOctets(127, 0, 0, 1), port};
}

ai::GameLogic* Logic() { return ai::GetGameLogic(); }

// The script function of table `prototype` that gives the three setting
// indices: 0, 0, 0 without the table, logged when the result is wrong.
void MainPlayerSettingIdx(int32_t (&out)[3])
{
    out[0] = out[1] = out[2] = 0;
    ScriptDict prototype;
    if (!ScriptDict::GetGlobalTable(prototype, "prototype"))
        return;
    ScriptDict result;
    // The values are gathered aside and copied out after all three were read, so a bad second
    // entry leaves 0, 0, 0 in `out` and not a mix.
    int values[3] = {0, 0, 0};
    bool ok = prototype.BeginCall("GetMainPlayerSettingIdx") && prototype.CallGetDict(result) && result.IsValid();
    for (int i = 0; ok && i < 3; ++i)
        ok = result.GetIntAt(i, values[i]);
    if (!ok) {
        VK2_ERROR("prototype:GetMainPlayerSettingIdx return value error");
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = values[i];
}

void SetRemoteSettingIdx(int a, int b, int c)
{
    ScriptDict prototype;
    if (!ScriptDict::GetGlobalTable(prototype, "prototype") || !prototype.BeginCall("SetRemoteSettingIdx"))
        return;
    prototype.PushInt(a);
    prototype.PushInt(b);
    prototype.PushInt(c);
    prototype.Call();
}

// A setting index names one of the piece sets the game offers: a small
// number that a peer may not stretch.
constexpr uint32_t kMaxSettingIndex = 255;

// Reads the three setting indices of message 1 or 8; false, logged, when
// the message is cut short or an index lies outside 0 to kMaxSettingIndex.
bool ReadSettingIndices(BitStream& in, int32_t (&out)[3], const char* side)
{
    for (int32_t& x : out) {
        uint32_t v = 0;
        if (!in.ReadInt32(v)) {
            VK2_ERROR("%s: the peer's setting indices are cut short; refused", side);
            return false;
        }
        // The unsigned comparison covers negative indices as well: -1 arrives as 4294967295 and is
        // refused, while the log prints it signed.
        if (v > kMaxSettingIndex) {
            VK2_ERROR("%s: the peer's setting index %d lies outside 0 to %u; refused", side, int32_t(v),
                      kMaxSettingIndex);
            return false;
        }
        // Entries read before a bad one stay written in `out`, so the array has no meaning after a
        // false result; both callers then end the connection without using it.
        x = int32_t(v);
    }
    return true;
}

void BuildHeader(BitStream& s, uint8_t id) { s.WriteByte(id); }

}  // namespace

bool NetLanMode() { return net_lan.GetInt() != 0; }

const char* LocalPlayerName()
{
    // The nickname variable wins, then the profile name, then the system's user name. An empty
    // text counts as absent in the first two, and the result is never null. The pointer is
    // borrowed from whichever source supplied it.
    const char* nick = cvars::net_nickname.GetString();
    if (nick && nick[0])
        return nick;
    const ChessGameHooks& hooks = GetChessGameHooks();
    if (hooks.profileName) {
        const char* profile = hooks.profileName();
        if (profile && profile[0])
            return profile;
    }
    const char* user = GetSystemUserName();
    return user ? user : "";
}

const char* DisconnectReasonText(int32_t reason)
{
    static const char* const texts[] = {"",
                                        "refused: too many players",
                                        "refused: incompatible protocol version",
                                        "refused: incompatible game version",
                                        "refused: incompatible gamedata version",
                                        "can't load servers level",
                                        "kicked",
                                        "closed the game",
                                        "disconnected",
                                        "race already started",
                                        "arena is finished",
                                        "not registered for arbitration",
                                        "lost connection with XBox Live",
                                        "lost connection with PSN",
                                        "client has not needed DLC"};
    // The reason of a disconnect comes from the other side and may lie outside the table; such a
    // value gives an empty text, as 0 does.
    return reason >= 0 && reason <= 14 ? texts[reason] : "";
}

NetworkSystem::NetworkSystem() = default;

NetworkSystem::~NetworkSystem()
{
    if (started)
        Shutdown();
}

// An installed clock replaces the engine's. Admission limits, snapshot pacing and the interval
// between LAN queries all take their time from here, so they follow it together.
float NetworkSystem::Now() const { return clock ? clock() : EngineSeconds(); }
float NetworkSystem::FrameTime() const { return frameTime ? frameTime() : EngineFrameTime(); }

bool NetworkSystem::Startup()
{
    if (!net::Startup()) {
        VK2_ERROR("vk2Net::Startup failed, WinSock error code: %d", 0);
        net::Stop();
        return false;
    }
    host = std::make_unique<NetHost>();
    locator = std::make_unique<NetLANLocator>();
    ComputeVersionValues();
    SetCVarVetoHook(&NetworkSystem::NetSyncedCVarHook);
    started = true;
    return true;
}

uint32_t NetworkSystem::ExecutableHash()
{
    // The file is read in 65536-byte blocks on the first call and the result is kept for the life
    // of the process. If the file cannot be opened the value is 0.
    static const uint32_t hash = [] {
        uint32_t value = 0;
        if (std::FILE* f = std::fopen("/proc/self/exe", "rb")) {
            MurmurHash2State state{kNetHashSeed, 0};
            std::vector<uint8_t> block(65536);
            size_t n;
            while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
                MurmurHash2Update(state, block.data(), n);
            std::fclose(f);
            value = MurmurHash2Finish(state);
        }
        return value;
    }();
    return hash;
}

void NetworkSystem::ComputeVersionValues()
{
    // Both values start from 0 again, so a call without definitions does not leave the previous
    // ones standing.
    definitionCount = 0;
    definitionHash = 0;
    if (ai::EntityDefs* defs = ai::GetEntityDefs()) {
        MurmurHash2State state{kNetHashSeed, 0};
        definitionCount = uint32_t(defs->Count());
        // The hash depends on the order of the definitions as well as on their names. A definition
        // without a name is counted in definitionCount but adds nothing to the hash.
        for (int i = 0; i < defs->Count(); ++i)
            if (ai::EntityDef* d = defs->At(i); d && !d->name.IsEmpty())
                MurmurHash2Update(state, d->name.CStr(), d->name.Length());
        definitionHash = MurmurHash2Finish(state);
    }
}

void NetworkSystem::Shutdown()
{
    if (!started)
        return;
    // The look-up jobs still write into their records: wait for them (a
    // record whose job never ends is left rather than freed under it).
    OrphanLanLookups();
    // At most 400 rounds of 5 ms, about two seconds; the loop ends early once the list is empty.
    for (int i = 0; i < 400 && !lanOrphans.empty(); ++i) {
        SweepLanOrphans();
        if (!lanOrphans.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lanOrphans.clear();
    // The stored events point to peers of the host, so they are dropped while the host still
    // exists.
    events.Clear();
    pendingEvents.Clear();
    if (IsRunning())
        host->Close();
    if (locator) {
        locator->CloseClient();
        locator->CloseServer();
    }
    locator.reset();
    host.reset();
    // If another hook has been installed since Startup, it stays in place.
    if (GetCVarVetoHook() == &NetworkSystem::NetSyncedCVarHook)
        SetCVarVetoHook(nullptr);
    net::Stop();
    started = false;
}

bool NetworkSystem::OpenHost(uint16_t port, uint32_t peers)
{
    if (!host)
        return false;
    // Starting a second time closes the running host first, so StartServer and Connect may follow
    // an earlier session directly.
    if (host->IsOpen())
        host->Close();
    // An installed link takes the place of the real socket; the port is then unused and the
    // address is linkAddress.
    if (link)
        return host->OpenLink(link, peers, linkAddress);
    const NetAddress at = BindAddress(port);
    return host->Open(&at, peers);
}

void NetworkSystem::SetScriptFlags(bool server, bool client, bool multiplayer)
{
    ScriptDict network;
    // Scripts read the role from the `network` table; when it does not exist the call has no
    // effect.
    if (!ScriptDict::GetGlobalTable(network, "network"))
        return;
    network.SetBool("isServer", server);
    network.SetBool("isClient", client);
    network.SetBool("isMultiplayer", multiplayer);
}

bool NetworkSystem::StartServer()
{
    const int port = cvars::net_gamePort.GetInt();
    if (!OpenHost(uint16_t(port), kServerPeers)) {
        VK2_ERROR("Can not start server on port %d", port);
        return false;
    }
    events.Clear();
    pendingEvents.Clear();
    slotCount = 2;
    dedicated = false;
    maxPlayers = 2;
    // Slots left from an earlier session would still hold pointers to that session's peers.
    for (NetConnection& s : slots)
        s = NetConnection{};
    lastSnapshotTime = 0.0f;
    if (locator) {
        locator->gamePort = uint16_t(port);
        // A locator that does not open is logged but does not fail the start; a client that knows
        // the address can still join through Connect.
        if (!locator->StartupServer(uint16_t(cvars::net_locatorPort.GetInt()), NetLanMode()))
            VK2_ERROR("Can not open the LAN locator on port %d; the game is not listed",
                      cvars::net_locatorPort.GetInt());
    }
    SetScriptFlags(true, false, true);
    ai::SetNetworkRole(ai::NetworkRole::Server);
    if (ai::GameLogic* logic = Logic()) {
        logic->isServer = true;
        logic->isClient = false;
        logic->isNetworkGame = true;
        // The host's own slot carries its name, as a client's does.
        if (logic->localSlot >= 0 && logic->localSlot < ai::GameLogic::kPlayerSlots)
            logic->playerSlots[logic->localSlot].name = LocalPlayerName();
    }
    // Comes after dedicated and maxPlayers are set, since the listing is built from both.
    UpdateLanServerInfo();
    return true;
}

bool NetworkSystem::ResolveHost(const char* name)
{
    uint32_t ip = 0;
    if (!name || !plat::ResolveHostName(name, ip)) {
        VK2_ERROR("Couldn't resolve host %s", name ? name : "");
        return false;
    }
    return Connect(NetHostFromPlatform(ip), uint16_t(cvars::net_gamePort.GetInt()));
}

bool NetworkSystem::Connect(uint32_t hostNetworkOrder, uint16_t port)
{
    // A client needs one peer, the server, and no fixed port of its own, so it passes port 0.
    if (!OpenHost(0, 1)) {
        VK2_ERROR("Can not start client");
        return false;
    }
    events.Clear();
    pendingEvents.Clear();
    slotCount = 1;
    dedicated = false;
    maxPlayers = 1;
    for (NetConnection& s : slots)
        s = NetConnection{};
    // Update runs this down while slot 0 is still free, so an attempt that gets no answer ends
    // there with kReasonTimeout.
    connectTimer = kNetConnectTimeout;
    ai::SetNetworkRole(ai::NetworkRole::Client);
    // A true result means that the attempt has begun. The connection itself shows up later as a
    // connect event, which fills slot 0 in OnConnect.
    if (!host->Connect(NetAddress{hostNetworkOrder, port}, 3)) {
        VK2_ERROR("Can not connect to the server");
        host->Close();
        slotCount = 0;
        return false;
    }
    return true;
}

void NetworkSystem::Update()
{
    const float dt = FrameTime();
    if (locator)
        locator->Poll();
    StartLanLookups();
    UpdateLanGames(dt);
    if (!IsRunning())
        return;
    inUpdate = true;
    // False means that a handler stopped the host, so nothing is sent in this frame. The blocks
    // after this one ask IsRunning again for the same reason.
    if (ServiceEvents()) {
        if (IsServer())
            SendSnapshots();
        else
            SendControllerInput();
    }
    if (IsRunning() && IsServer())
        ExpireAdmissions();
    // This is a client still waiting for its connect event; a server has a slotCount of 2 and does
    // not enter.
    if (IsRunning() && slotCount <= 1 && slots[0].state == kSlotFree) {
        connectTimer -= dt;
        if (connectTimer <= 0.0f) {
            // The session is closed before the message is posted, so whoever handles the message
            // finds it already ended.
            Stop(kReasonTimeout);
            PostBus(kMsgDisconnected, 0, 0);
        }
    }
    inUpdate = false;
}

void NetworkSystem::PumpWhileLoading()
{
    if (!IsRunning())
        return;
    // Events that arrive during a level load are collected here and not dispatched, so the
    // connection stays serviced while no handler touches a level that is half loaded.
    // ServiceEvents dispatches them later, ahead of newer ones.
    NetEventList fresh;
    host->Service(fresh, 0);
    for (const NetEvent& e : fresh)
        pendingEvents.Add(e);
}

bool NetworkSystem::ServiceEvents()
{
    // Dispatching may stop the host; the lists are taken apart first.
    NetEventList pending;
    for (const NetEvent& e : pendingEvents)
        pending.Add(e);
    pendingEvents.Clear();
    // Stored events go first to keep the order of arrival. Once a handler has stopped the host,
    // the rest of the list is dropped, since its events belong to peers of a closed host.
    for (const NetEvent& e : pending) {
        Dispatch(e);
        if (!IsRunning())
            return false;
    }
    events.Clear();
    host->Service(events, 1);
    // StartServer, Connect and Shutdown clear `events`, so the loop below runs over a local copy
    // that a handler cannot change under it.
    NetEventList fresh;
    for (const NetEvent& e : events)
        fresh.Add(e);
    events.Clear();
    for (const NetEvent& e : fresh) {
        Dispatch(e);
        if (!IsRunning())
            return false;
    }
    return true;
}

void NetworkSystem::Dispatch(const NetEvent& event)
{
    switch (event.type) {
        case kNetEventConnect: OnConnect(event.peer); break;
        case kNetEventDisconnect: OnDisconnect(event.peer, event.data); break;
        case kNetEventReceive: OnReceive(event.peer, event.packet); break;
        default: break;
    }
}

int NetworkSystem::SlotOfPeer(const NetPeer* peer) const
{
    if (!peer)
        return -1;
    const uint32_t slot = peer->userData;
    // userData alone does not prove that the peer owns the slot, so the slot must also point back
    // at the peer. A refused peer carries 0xFFFFFFFF and fails the range test; a peer whose slot
    // was cleared or reused fails the pointer test. Late packets and disconnects from either are
    // thereby ignored.
    if (slot < uint32_t(slotCount) && slot < 2 && slots[slot].peer == peer)
        return int(slot);
    return -1;
}

void NetworkSystem::RefusePeer(NetPeer* peer, uint32_t reason)
{
    // A peer that is already leaving gets no second notice.
    switch (peer->state) {
        case NetPeerState::Disconnected: return;
        case NetPeerState::Disconnecting:
        case NetPeerState::Zombie: peer->Reset(); return;
        default: break;
    }
    // What the handshake still owes the peer goes first (else it never
    // learns it was connected, nor why it is dropped), then an unsequenced
    // disconnect at once; the peer is not kept.
    host->Flush();
    peer->ResetQueues();
    uint8_t command[kNetMaxCommandSize] = {};
    command[0] = kCmdDisconnect | kNetCommandUnsequenced;
    command[1] = kNetControlChannel;
    // The reason is written with its highest byte first, in bytes 4 to 7: reason 1 becomes 0, 0,
    // 0, 1.
    for (int i = 0; i < 4; ++i)
        command[4 + i] = uint8_t(reason >> (24 - 8 * i));
    peer->QueueOutgoingCommand(command, nullptr, 0, 0);
    // The command is still queued here; the flush has to send it before Reset gives up the peer.
    host->Flush();
    peer->Reset();
}

void NetworkSystem::OnConnect(NetPeer* peer)
{
    if (!peer)
        return;
    if (IsClient()) {
        // The server sits in slot 0 on the client's side; with userData at 0 SlotOfPeer finds it
        // there.
        peer->userData = 0;
        slots[0] = NetConnection{peer, kSlotConnected, peer->address.host, peer->address.port};
        SetScriptFlags(false, true, true);
        return;
    }
    ai::GameLogic* logic = Logic();
    // A free slot is not enough: the game logic must also count fewer than two active players.
    // Without game logic the slots alone decide.
    const bool room = !logic || logic->CountActivePlayers() < 2;
    for (int i = FirstRemoteSlot(); i < slotCount; ++i) {
        if (slots[i].state != kSlotFree)
            continue;
        if (i < maxPlayers && room) {
            slots[i] = NetConnection{peer, kSlotAccepted, peer->address.host, peer->address.port, Now(), false};
            // Slot and userData are filled before SendHello, which reaches the peer through the
            // slot.
            peer->userData = uint32_t(i);
            SendHello(i);
            slots[i].state = kSlotHelloSent;
            return;
        }
        // The search stops at the first free slot even when it may not be used, and the peer is
        // refused.
        break;
    }
    // A refused peer must not name a slot.
    peer->userData = 0xFFFFFFFFu;
    RefusePeer(peer, kReasonTooManyPlayers);
}

void NetworkSystem::ExpireAdmissions()
{
    const float now = Now();
    for (int i = FirstRemoteSlot(); i < slotCount && i < 2; ++i) {
        NetConnection& c = slots[i];
        float limit = 0.0f;
        // The steps of the handshake share one limit, and the wait for the first level load has
        // its own. Both are measured from admissionStart, which OnConnect sets. An admitted player
        // is back in kSlotLevelSent at each level change; the `admitted` test keeps a slow load
        // from dropping it then.
        if (c.state == kSlotAccepted || c.state == kSlotHelloSent || c.state == kSlotSettingsSent)
            limit = kNetAdmissionTimeout;
        else if (c.state == kSlotLevelSent && !c.admitted)
            limit = kNetAdmissionLoadTimeout;
        else
            continue;
        if (now - c.admissionStart < limit)
            continue;
        VK2_WARNING("Network: player %d did not complete joining within %.0f s and is dropped", i, double(limit));
        // The pointer is saved because the next line wipes the slot. Slot and userData are invalid
        // before the peer is refused, so an event it may still raise finds no slot, and
        // OnClientLeft runs with the slot already free.
        NetPeer* peer = c.peer;
        c = NetConnection{};
        if (peer) {
            peer->userData = 0xFFFFFFFFu;
            RefusePeer(peer, kReasonTimeout);
        }
        OnClientLeft(i, kReasonTimeout);
    }
}

void NetworkSystem::OnDisconnect(NetPeer* peer, uint32_t reason)
{
    const int slot = SlotOfPeer(peer);
    // A peer that was refused or expired holds no slot, so its disconnect does not run
    // OnClientLeft a second time.
    if (slot < 0)
        return;
    if (IsClient()) {
        peer->userData = 0;
        // Cleared before Stop, which would otherwise send a disconnect to a peer that has already
        // gone.
        slots[0] = NetConnection{};
        Stop(int32_t(reason));
        return;
    }
    slots[slot] = NetConnection{};
    OnClientLeft(slot, int32_t(reason));
}

void NetworkSystem::OnReceive(NetPeer* peer, const NetPacket* packet)
{
    const int slot = SlotOfPeer(peer);
    if (slot < 0 || !packet || !packet->data)
        return;
    BitStream in(packet->data, packet->length);
    HandleSlotMessage(slot, in);
}

void NetworkSystem::HandleSlotMessage(int slot, BitStream& in)
{
    if (slot < 0 || slot >= slotCount || slot >= 2)
        return;
    if (IsClient())
        ClientReceive(in);
    else
        ServerReceive(slot, in);
}

bool NetworkSystem::SendPacket(NetPeer* peer, const BitStream& stream, uint8_t channel, bool reliable)
{
    if (!peer)
        return false;
    // A packet holds whole bytes: a message of 13 bits takes two, and the mask below is then (1 <<
    // 5) - 1 = 0x1F, which keeps the five used bits of the last byte.
    NetPacket* packet = NetPacket::CreateFromBitStream(stream, reliable ? kNetPacketReliable : 0);
    if (!packet)
        return false;
    // The bits past the message's end go out as zeros.
    if (const int spare = stream.BitsUsed() % 8)
        packet->data[packet->length - 1] &= uint8_t((1u << spare) - 1);
    if (peer->Send(channel, packet))
        return true;
    // After a failed send the packet is released here unless something still holds a reference to
    // it.
    if (packet->referenceCount == 0)
        packet->Release();
    return false;
}

bool NetworkSystem::SendToSlot(const BitStream& stream, int slot, uint8_t channel, bool reliable)
{
    if (!IsRunning() || slot < 0 || slot >= slotCount)
        return false;
    return SendPacket(slots[slot].peer, stream, channel, reliable);
}

namespace {
// The envelope: the id byte, then the game message from the next byte.
void Envelope(BitStream& out, uint8_t id, const BitStream& message)
{
    out.WriteByte(id);
    // The length is passed in bits, so the message is appended exactly and not rounded up to a
    // byte.
    out.WriteBits(message.Data(), message.BitsUsed());
}
}  // namespace

bool NetworkSystem::SendToServer(const BitStream& message, uint8_t channel, bool reliable)
{
    if (!IsRunning() || !IsClient())
        return false;
    BitStream out;
    Envelope(out, kNetMsgGameMessage, message);
    return SendPacket(slots[0].peer, out, channel, reliable);
}

int NetworkSystem::SendToClients(const BitStream& message, int leaveOut, uint8_t channel, bool reliable)
{
    if (!IsRunning() || !IsServer())
        return 0;
    BitStream out;
    Envelope(out, kNetMsgGameMessages, message);
    // The result is the number of the last slot whose send failed, and 0 when none did. Slots that
    // are left out or not yet playing do not count as failures.
    int failed = 0;
    for (int i = FirstRemoteSlot(); i < slotCount; ++i) {
        if (i == leaveOut || slots[i].state != kSlotPlaying)
            continue;
        if (!SendPacket(slots[i].peer, out, channel, reliable))
            failed = i;
    }
    return failed;
}

bool NetworkSystem::SendToClient(int slot, const BitStream& message)
{
    BitStream out;
    Envelope(out, kNetMsgGameMessages, message);
    // The slot's state is not checked here, unlike in SendToClients. A client that is not in
    // kSlotClientPlaying ignores the message, so the caller must know that it is ready.
    return SendToSlot(out, slot, 0, true);
}

void NetworkSystem::SendHello(int slot)
{
    BitStream s;
    BuildHeader(s, kNetMsgHello);
    // ClientReceive reads this layout step by step: one bit, four 32-bit values, one 64-bit value,
    // then the content bit. It skips everything before the content bit, so the widths must stay
    // the same on both sides even where the values are not used.
    s.Write0();
    s.WriteInt32(0);
    s.WriteInt32(2);
    s.WriteInt32(2);
    s.WriteInt32(0);
    s.WriteInt64(0);
    const bool content = ai::ContentManager::HasLoadedContent();
    s.WriteBit(content);
    if (content)
        ai::ContentManager::WriteContentList(s);
    SendToSlot(s, slot, 0, true);
}

void NetworkSystem::SendSettingIndices(int slot)
{
    int32_t v[3];
    MainPlayerSettingIdx(v);
    BitStream s;
    BuildHeader(s, kNetMsgSettingIndices);
    for (int32_t x : v)
        s.WriteInt32(uint32_t(x));
    SendToSlot(s, slot, 0, true);
}

void NetworkSystem::SendLevel(int slot, const char* level, bool trimSeparator)
{
    BitStream s;
    BuildHeader(s, kNetMsgLevel);
    // The client takes this byte as its own player index.
    s.WriteByte(uint8_t(slot));
    const int length = int(std::strlen(level));
    s.WriteString(level, trimSeparator ? length : 0);
    SendToSlot(s, slot, 0, true);
}

void NetworkSystem::ServerReceive(int slot, BitStream& in)
{
    uint8_t id = 0;
    if (!in.ReadByte(id))
        return;
    NetConnection& c = slots[slot];
    ai::GameLogic* logic = Logic();
    // A message whose id does not fit the slot's state is ignored, so the steps run in order: the
    // hello reply, the setting indices, the client info. Game messages and remote calls are taken
    // in kSlotPlaying alone.
    switch (c.state) {
        case kSlotHelloSent: {
            if (id != kNetMsgHelloReply)
                return;
            uint16_t version = 0;
            uint8_t kind = 0xFF;
            in.ReadInt16(version);
            in.ReadByte(kind);
            // The platform kind must match as well as the protocol version; a mismatch of either
            // gives the same reason.
            if (version != kNetProtocolVersion || kind != uint8_t(platform)) {
                if (c.peer)
                    c.peer->Disconnect(kReasonProtocol);
                return;
            }
            uint32_t hash = 0, count = 0, defHash = 0;
            const bool sameExe = in.ReadInt32(hash) && hash == ExecutableHash();
            in.ReadInt32(count);
            in.ReadInt32(defHash);
            // The refusal needs both versionCheck and net_checkVersion at 1. With either off, a
            // client with a different executable may join.
            if (versionCheck && cvars::net_checkVersion.GetInt() == 1 && !sameExe) {
                if (c.peer)
                    c.peer->Disconnect(kReasonGameVersion);
                return;
            }
            // Asked again, because another player may have become active since OnConnect looked.
            if (logic && logic->CountActivePlayers() >= 2) {
                if (c.peer)
                    c.peer->Disconnect(kReasonTooManyPlayers);
                return;
            }
            // The client's list is read (its missing names recorded), not acted on.
            if (in.ReadBit())
                ai::ContentManager::ReadContentList(in);
            uint32_t extra = 0;
            in.ReadInt32(extra);
            if (extra == 0)
                VK2_ERROR("Client has no leaderboard info");
            // Set before UpdateLanServerInfo, which counts the slots whose state is not 0.
            if (logic)
                logic->playerSlots[slot].state = 1;
            c.state = kSlotSettingsSent;
            UpdateLanServerInfo();
            // The newcomer gets the whole set of synced variables once. Later changes reach it
            // through NetSyncedCVarHook, which includes a slot from kSlotSettingsSent on; the
            // state is therefore set before this loop.
            for (int i = 0, n = CVarCount(); i < n; ++i)
                if (CVar* v = CVarAt(i); v && v->HasFlag(CVarFlags::kVeto))
                    SendNetSyncedCVar(*v, slot);
            SendSettingIndices(slot);
            return;
        }
        case kSlotSettingsSent: {
            if (id != kNetMsgSettingIndicesReply)
                return;
            int32_t v[3];
            if (!ReadSettingIndices(in, v, "server")) {
                if (c.peer)
                    c.peer->Disconnect(kReasonProtocol);
                return;
            }
            cvars::chess_flatSet.SetInt(v[0]);
            cvars::chess_classicSet.SetInt(v[1]);
            cvars::chess_animSet.SetInt(v[2]);
            // Read back from the variables and not from v, so the script gets what the variables
            // hold after the assignment.
            SetRemoteSettingIdx(cvars::chess_flatSet.GetInt(), cvars::chess_classicSet.GetInt(),
                                cvars::chess_animSet.GetInt());
            c.state = kSlotLevelSent;
            SendLevel(slot, logic ? logic->levelPath.CStr() : "", true);
            OnLevelSentToSlot(slot);
            PostBus(kMsgLevelSent, 0, 0);
            return;
        }
        case kSlotLevelSent: {
            if (id != kNetMsgClientInfo)
                return;
            c.state = kSlotPlaying;
            // From now on a return to kSlotLevelSent is a level change and no longer part of
            // joining, and ExpireAdmissions passes over it.
            c.admitted = true;
            // The size matches the limit of 17 with which SendClientInfo writes the name.
            char name[17] = {};
            in.ReadString(name, sizeof name);
            if (logic) {
                logic->playerSlots[slot].name = name;
                logic->playerSlots[slot].flags[0] = 0;
            }
            SendSessionInfo(slot);
            ChessGameManager* chess = g_chessGameManager;
            // A negative currentSession means that there is no session to ask for. The loop below
            // is then skipped and the missing remote player is logged.
            ChessSession* session = chess && chess->currentSession >= 0 ? chess->GetCurrentSession() : nullptr;
            ChessPlayer* remote = nullptr;
            for (int colour = 0; session && colour < 2 && !remote; ++colour)
                if (ChessPlayer* p = session->GetPlayer(colour); p && p->kind == kChessPlayerRemote)
                    remote = p;
            if (remote) {
                remote->name = name;
                // The cast rests on the kind test in the loop above, which accepts nothing but
                // kChessPlayerRemote.
                static_cast<ChessPlayerRemote*>(remote)->ready = true;
                if (MessageBus* bus = GetMessageBus())
                    bus->Send(BusMessage{kMsgRemotePlayerNamed, slot, 0});
            } else {
                VK2_ERROR("Remote player was not created before");
            }
            return;
        }
        case kSlotPlaying:
            if (id == kNetMsgGameMessage)
                OnServerGameMessage(slot, in);
            else if (id == kNetMsgClientRpc)
                RunRpc(in, true);
            return;
        default: return;
    }
}

void NetworkSystem::ClientReceive(BitStream& in)
{
    uint8_t id = 0;
    if (!in.ReadByte(id))
        return;
    NetConnection& c = slots[0];
    // The client's side of the exchange in ServerReceive. kSlotLoading has no case, so a message
    // dispatched in that state is dropped. That is why PumpWhileLoading stores events, which can
    // then be dispatched after SendClientInfo has set kSlotClientPlaying.
    switch (c.state) {
        case kSlotConnected: {
            if (id != kNetMsgHello)
                return;
            uint32_t skip = 0;
            uint64_t skip64 = 0;
            in.ReadBit();
            for (int i = 0; i < 4; ++i)
                in.ReadInt32(skip);
            in.ReadInt64(skip64);
            // The content list is read if the bit says that one follows; when reading it fails,
            // the client leaves before it has replied.
            if (in.ReadBit() && !ai::ContentManager::ReadContentList(in)) {
                Stop(kReasonMissingContent);
                return;
            }
            // The definitions may have changed since Startup took these values, so they are
            // computed again just before they are sent.
            ComputeVersionValues();
            BitStream s;
            BuildHeader(s, kNetMsgHelloReply);
            s.WriteInt16(kNetProtocolVersion);
            s.WriteByte(uint8_t(platform));
            s.WriteInt32(ExecutableHash());
            s.WriteInt32(definitionCount);
            s.WriteInt32(definitionHash);
            const bool content = ai::ContentManager::HasLoadedContent();
            s.WriteBit(content);
            if (content)
                ai::ContentManager::WriteContentList(s);
            s.WriteInt32(0);
            SendToSlot(s, 0, 0, true);
            c.state = kSlotHelloReplySent;
            return;
        }
        case kSlotHelloReplySent:
            // Neither the setting indices nor a synced variable changes the state, so any number
            // of variables may arrive around the indices. The level message is what ends this
            // state.
            if (id == kNetMsgSettingIndices) {
                int32_t v[3];
                if (!ReadSettingIndices(in, v, "client")) {
                    Stop(kReasonProtocol);
                    return;
                }
                SetRemoteSettingIdx(v[0], v[1], v[2]);
                int32_t mine[3];
                MainPlayerSettingIdx(mine);
                BitStream s;
                BuildHeader(s, kNetMsgSettingIndicesReply);
                for (int32_t x : mine)
                    s.WriteInt32(uint32_t(x));
                SendToSlot(s, 0, 0, true);
            } else if (id == kNetMsgNetSyncedCVar) {
                ApplyNetSyncedCVar(in);
            } else if (id == kNetMsgLevel) {
                // Leaves the switch for the level code below it, which the first level and a later
                // level change share.
                break;
            }
            if (id != kNetMsgLevel)
                return;
            break;
        case kSlotClientPlaying:
            // Goes back to 0 when a level is accepted, so it tells whether a message has been
            // taken in the playing state since then.
            receivedSinceLevelLoad = 1;
            switch (id) {
                case kNetMsgGameMessages: OnClientGameMessages(in); return;
                case kNetMsgSnapshot: {
                    ai::GameLogic* logic = Logic();
                    const int local = logic ? logic->localSlot : 0;
                    // A local slot out of range is replaced by 0, since the value is used as a
                    // slot number in the snapshots.
                    GetSnapshots().Apply(in, local >= 0 && local < NetSnapshots::kSlots ? local : 0,
                                         GameClock::gameTime, [](int32_t number) {
                                             // Apply takes a plain function pointer, so the lambda
                                             // captures nothing and looks the system up globally.
                                             // The acknowledgement goes out unreliably: if one is
                                             // lost, the server keeps coding against the older
                                             // snapshot until a later one arrives.
                                             BitStream ackMessage;
                                             ackMessage.WriteByte(kGameMsgSnapshotAck);
                                             ackMessage.WriteInt32(uint32_t(number));
                                             if (NetworkSystem* n = GetNetworkSystem())
                                                 n->SendToServer(ackMessage, 1, false);
                                         });
                    return;
                }
                case kNetMsgNetSyncedCVar: ApplyNetSyncedCVar(in); return;
                case kNetMsgServerRpc: RunRpc(in, false); return;
                // While playing this is a level change, and it goes through the same code as the
                // first level.
                case kNetMsgLevel: break;
                default: return;
            }
            break;
        default: return;
    }
    // Message 2: the level to load.
    uint8_t index = 0;
    in.ReadByte(index);
    char path[kMaxLevelPath] = {};
    in.ReadString(path, sizeof path);
    // Index and path come from the server, so both are checked before either is used. An index
    // beyond the player slots or a path that fails PathIsSafeName ends the session.
    if (index >= ai::GameLogic::kPlayerSlots || !PathIsSafeName(path)) {
        VK2_ERROR("client: the server's level '%s' (player %d) is refused", path, int(index));
        Stop(kReasonLevelLoad);
        return;
    }
    OnLocalIndexAssigned(index);
    // The last level's session is not the new level's game: the host
    // announces that one once this side has loaded. Left current, the new
    // mission could take the old seat and position (and tell the host it
    // has started) before the announcement resets it, and the host's first
    // move would then reach a session not yet started again.
    if (ChessGameManager* chess = g_chessGameManager; chess && chess->currentSession >= 0)
        chess->StopSession(chess->currentSession);
    c.state = kSlotLoading;
    receivedSinceLevelLoad = 0;
    // The path is stored before the request is posted, so a handler of that message can find it in
    // the variable.
    cvars::cl_levelName.SetString(path);
    PostBus(kMsgLevelChangeRequest, 0, 1);
}

void NetworkSystem::SendClientInfo()
{
    if (!IsRunning() || !IsClient())
        return;
    // The state changes before the message goes out. The server begins sending snapshots and game
    // messages once it has read the client info, and in kSlotLoading this side would drop them.
    slots[0].state = kSlotClientPlaying;
    if (ai::GameLogic* logic = Logic())
        if (logic->localSlot >= 0 && logic->localSlot < ai::GameLogic::kPlayerSlots)
            logic->playerSlots[logic->localSlot].name = LocalPlayerName();
    BitStream s;
    BuildHeader(s, kNetMsgClientInfo);
    s.WriteString(LocalPlayerName(), 17);
    SendToSlot(s, 0, 0, true);
}

void NetworkSystem::ServerChangeLevel(const char* levelName)
{
    if (!IsRunning() || !IsServer())
        return;
    for (int i = FirstRemoteSlot(); i < slotCount; ++i) {
        NetConnection& c = slots[i];
        // A client still loading ignores level messages, so it could not follow a second change
        // and is disconnected. A playing one goes back to kSlotLevelSent and returns to play with
        // its next client info.
        if (c.state == kSlotLevelSent && c.peer) {
            c.peer->Disconnect(kReasonLevelLoad);
        } else if (c.state == kSlotPlaying) {
            c.state = kSlotLevelSent;
            SendLevel(i, levelName ? levelName : "", false);
            OnLevelSentToSlot(i);
        }
    }
}

void NetworkSystem::SendSnapshots()
{
    // A rate of zero or below falls back to 30.
    const int rate = cvars::sv_updateRate.GetInt() > 0 ? cvars::sv_updateRate.GetInt() : 30;
    const float now = Now();
    // At a rate of 30 the gap is about 33 ms. The last time is then set to now and not advanced by
    // one gap, so a long frame is followed by a single snapshot and not by a burst.
    if (!(now > lastSnapshotTime + 1.0f / float(rate)))
        return;
    lastSnapshotTime = now;
    // The pacing follows Now, but the snapshot itself is stamped with the game's time.
    const float gameTime = GameClock::gameTime;
    for (int i = FirstRemoteSlot(); i < slotCount; ++i) {
        if (slots[i].state != kSlotPlaying)
            continue;
        BitStream s;
        s.WriteByte(kNetMsgSnapshot);
        bool send = false, reliable = false;
        GetSnapshots().Build(i, s, send, reliable, gameTime);
        // Eight bits are the id byte alone, so a snapshot to which Build added nothing is not
        // sent.
        if (s.BitsUsed() > 8 && send)
            SendToSlot(s, i, 1, reliable);
    }
}

bool NetworkSystem::Stop(int32_t reason)
{
    if (reason < 0)
        reason = 0;
    // Both roles are noted before SetNetworkRole resets them, because the callback at the end
    // still depends on which one it was.
    const bool server = IsServer();
    const bool client = IsClient();
    if (IsRunning()) {
        if (server) {
            for (int i = FirstRemoteSlot(); i < slotCount; ++i)
                if (slots[i].state != kSlotFree && slots[i].peer)
                    slots[i].peer->Disconnect(uint32_t(reason));
        } else if (client && slots[0].state != kSlotFree && slots[0].peer) {
            slots[0].peer->Disconnect(uint32_t(reason));
        }
        // Gives the queued disconnects a chance to leave before the host closes. The bound of 64
        // rounds ends the loop even if Flush keeps returning true.
        for (int i = 0; i < 64 && host->Flush(); ++i) {
        }
        host->Close();
    }
    if (locator) {
        locator->CloseClient();
        locator->CloseServer();
    }
    slotCount = 0;
    // The peers belong to the host just closed, so no slot may keep a pointer to one.
    for (NetConnection& s : slots)
        s = NetConnection{};
    ai::SetNetworkRole(ai::NetworkRole::SinglePlayer);
    if (server)
        OnServerStopped(reason);
    else if (client)
        OnClientStopped(reason);
    SetScriptFlags(false, false, false);
    return true;
}

// --- Net-synced variables ---------------------------------------------------------

bool NetworkSystem::NetSyncedCVarHook(CVar* variable, uint32_t)
{
    NetworkSystem* self = g_network;
    bool allowed = true;
    if (self && self->IsRunning() && variable) {
        // A running server allows the change and passes the variable on to its clients. A running
        // client refuses it unless ApplyNetSyncedCVar is storing a value from the server. Without
        // a running session the change is allowed.
        if (self->IsServer()) {
            for (int i = self->FirstRemoteSlot(); i < self->slotCount; ++i) {
                const int st = self->slots[i].state;
                // A slot still in kSlotHelloSent is left out, because it receives the whole set
                // when its hello reply is accepted.
                if (st == kSlotSettingsSent || st == kSlotLevelSent || st == kSlotPlaying)
                    self->SendNetSyncedCVar(*variable, i);
            }
        } else {
            allowed = self->applyingServerValue;
        }
    }
    return allowed;
}

void NetworkSystem::SendNetSyncedCVar(CVar& variable, int target)
{
    BitStream s;
    BuildHeader(s, kNetMsgNetSyncedCVar);
    s.WriteString(variable.Name(), 255);
    const CVarType type = variable.Type();
    // The type goes ahead of the value and tells the receiver how to read it, so this switch and
    // the ones in ApplyNetSyncedCVar must agree on the width of each type.
    s.WriteByte(uint8_t(type));
    switch (type) {
        case CVarType::Int: s.WriteInt32(uint32_t(variable.GetInt())); break;
        case CVarType::Float: s.WriteFloat(variable.GetFloat()); break;
        case CVarType::String: s.WriteString(variable.GetString(), 255); break;
        case CVarType::Color: s.WriteInt32(variable.GetUInt()); break;
        default: return;
    }
    // Slots are numbered 0 and 1, so a target of 2 or more stands for all remote slots.
    if (target >= 2) {
        for (int i = FirstRemoteSlot(); i < slotCount; ++i)
            SendToSlot(s, i, 0, true);
    } else {
        SendToSlot(s, target, 0, true);
    }
}

void NetworkSystem::ApplyNetSyncedCVar(BitStream& in)
{
    char name[256] = {};
    in.ReadString(name, sizeof name);
    uint8_t type = 0;
    in.ReadByte(type);
    CVar* v = FindCVar(name);
    if (!v) {
        VK2_FATAL("client: can not find network synced cvar '%s'", name);
        return;
    }
    if (uint8_t(v->Type()) != type)
        VK2_ERROR("client: net synced cvar has different type. remote is %d and local is %d", int(type),
                  int(v->Type()));
    const bool synced = v->HasFlag(CVarFlags::kVeto);
    if (!synced)
        VK2_ERROR("client: cvar '%s' has not CVAR_NETSYNC flag", name);
    uint32_t u = 0;
    float f = 0.0f;
    char text[255] = {};
    bool ok = true;
    // The switch follows the type that was sent and not the local one, since it tells how the
    // value was written.
    switch (type) {
        case 0:
        case 3: ok = in.ReadInt32(u); break;
        case 1: ok = in.ReadFloat(f); break;
        case 2: in.ReadString(text, sizeof text); break;
        default: return;
    }
    // A number that is cut short, or a variable without the veto flag, leaves the local value as
    // it was.
    if (!ok || !synced)
        return;
    // Lifts the client's refusal in NetSyncedCVarHook for the assignment below. It must be cleared
    // again right after, or local changes would pass as well.
    applyingServerValue = true;
    switch (type) {
        case 0: v->SetInt(int32_t(u)); break;
        case 1: v->SetFloat(f); break;
        case 2: v->SetString(text); break;
        case 3: v->SetUInt(u); break;
        default: break;
    }
    applyingServerValue = false;
}

// --- LAN --------------------------------------------------------------------------

namespace {

void ReverseLookup(void* argument, void*)
{
    auto* l = static_cast<LanLookup*>(argument);
    char name[64] = {};
    uint32_t back = 0;
    const uint32_t ip = NetHostToPlatform(l->host);
    // A name counts if it resolves back to the same address. Otherwise `named` is not set and the
    // game is listed by its dotted address.
    if (AddressToHostName(NetAddress{l->host, 0}, name, sizeof name) && plat::ResolveHostName(name, back) &&
        back == ip) {
        std::memcpy(l->name, name, sizeof name);
        l->named = true;
    }
    // This must be the job's last access to the record. The release store pairs with the acquire
    // loads in UpdateLanGames and SweepLanOrphans: whoever sees `done` also sees the finished
    // name, and from then on the record may be deleted.
    l->done.store(true, std::memory_order_release);
}

}  // namespace

void NetworkSystem::SweepLanOrphans()
{
    for (auto it = lanOrphans.begin(); it != lanOrphans.end();) {
        // A record whose job is still running stays in the list, because the job writes into it.
        if ((*it)->done.load(std::memory_order_acquire)) {
            delete *it;
            it = lanOrphans.erase(it);
        } else {
            ++it;
        }
    }
}

void NetworkSystem::StartLanLookups()
{
    SweepLanOrphans();
    if (!locator)
        return;
    // lanLookups runs parallel to the locator's replies: record i belongs to reply i. With three
    // replies and one record, two rounds add records for replies 1 and 2. UpdateLanGames relies on
    // this pairing.
    while (lanLookups.size() < locator->replies.size()) {
        auto* l = new LanLookup();
        l->host = locator->replies[lanLookups.size()].host;
        lanLookups.push_back(l);
        // With every background slot busy the reply keeps its dotted form.
        if (TrySubmitBackgroundJob(ReverseLookup, l) < 0)
            l->done.store(true, std::memory_order_release);
    }
}

void NetworkSystem::OrphanLanLookups()
{
    // The records change lists instead of being deleted, since their jobs may still be running.
    // With the list empty, the next replies are paired from index 0 again.
    for (LanLookup* l : lanLookups)
        lanOrphans.push_back(l);
    lanLookups.clear();
}

bool NetworkSystem::StartNetLocator()
{
    if (!locator || !locator->StartupClient(NetLanMode())) {
        VK2_ERROR("NetLANLocator::StartupClient failed, WinSock error code: %d", 0);
        return false;
    }
    return true;
}

void NetworkSystem::StopNetLocator()
{
    if (locator)
        locator->CloseClient();
}

bool NetworkSystem::QueryLanGames()
{
    if (!locator || !locator->HasClient())
        return false;
    const float now = Now();
    // A query that comes too early returns false and leaves the earlier replies and look-ups
    // untouched.
    if (!(now > locator->lastQueryTime + kLanQueryInterval))
        return false;
    // Replies are gathered for two seconds; UpdateLanGames counts this down and then hands the
    // list to the script.
    lanReplyTimer = 2.0f;
    // The old records belong to the previous replies and would be matched by index with the new
    // ones.
    OrphanLanLookups();
    return locator->SendQuery(uint16_t(cvars::net_locatorPort.GetInt()), NetLanMode());
}

void NetworkSystem::UpdateLanGames(float dt)
{
    if (lanReplyTimer <= 0.0f)
        return;
    lanReplyTimer -= dt;
    // One frame per query gets past this point: the one in which the timer crosses zero. After
    // that the first test returns.
    if (lanReplyTimer > 0.0f)
        return;
    ScriptDict network;
    if (!ScriptDict::GetGlobalTable(network, "network"))
        return;
    ScriptDict games;
    ScriptDict::CreateTable(network.GetState(), games);
    if (!games.IsValid())
        return;
    int n = 0;
    // Without a locator the script still gets an answer, with an empty table. The conditional
    // yields a temporary vector, which the range-for keeps alive until the loop ends.
    for (const LANReplyEntry& e : locator ? locator->replies : std::vector<LANReplyEntry>{}) {
        ScriptDict entry;
        ScriptDict::CreateTable(network.GetState(), entry);
        // The reverse name when its look-up finished in time, else dotted.
        char address[64] = {};
        const size_t index = size_t(n);
        LanLookup* lookup = index < lanLookups.size() ? lanLookups[index] : nullptr;
        // `done` is loaded before `named` and the name are read; until it is true the job may
        // still be writing them.
        if (lookup && lookup->done.load(std::memory_order_acquire) && lookup->named) {
            std::memcpy(address, lookup->name, sizeof address);
        } else {
            const uint32_t ip = NetHostToPlatform(e.host);
            std::snprintf(address, sizeof address, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255,
                          ip & 255);
        }
        const uint8_t* r = e.reply;
        char text[kLanTextSize];
        entry.SetString("address", address);
        // The port is stored with its low byte first: 0x39, 0x30 gives 0x3039, which is 12345.
        entry.SetInt("port", int(r[lan::kPort]) | int(r[lan::kPort + 1]) << 8);
        entry.SetInt("ping", e.latency);
        LanReadText(r + lan::kServerName, text);
        entry.SetString("serverName", text);
        LanReadText(r + lan::kMapName, text);
        entry.SetString("mapName", text);
        LanReadText(r + lan::kNextMapName, text);
        entry.SetString("nextMapName", text);
        entry.SetInt("gameType", r[lan::kGameType]);
        entry.SetInt("gameMode", r[lan::kGameMode]);
        entry.SetInt("curPlayers", r[lan::kCurPlayers]);
        entry.SetInt("maxPlayers", r[lan::kMaxPlayers]);
        entry.SetBool("gameStarted", r[lan::kGameStarted] != 0);
        entry.SetInt("mapId", r[lan::kMapId]);
        entry.SetInt("startPlacement", r[lan::kStartPlacement]);
        entry.SetInt("fogOfWar", r[lan::kFogOfWar]);
        entry.SetInt("serverPlayerColor", r[lan::kServerPlayerColor]);
        entry.SetInt("timerType", r[lan::kTimerType]);
        int32_t gameTime = 0;
        // Copied byte by byte, because the field need not be aligned for an int32_t inside the
        // reply.
        std::memcpy(&gameTime, r + lan::kGameTime, 4);
        entry.SetInt("gameTime", gameTime);
        // n is both the index in the script's table and the index of the look-up record, so it
        // must advance exactly once per reply.
        games.SetDictAt(n++, entry);
    }
    // Stored in the table before the callback runs, so the script can use either network.LANGames
    // or the argument.
    network.SetDict("LANGames", games);
    if (network.BeginCall("OnServerReply")) {
        network.PushDict(games);
        network.Call();
    }
}

void NetworkSystem::UpdateLanServerInfo()
{
    if (!locator)
        return;
    ai::GameLogic* logic = Logic();
    const char* level = logic ? logic->levelPath.CStr() : "";
    ai::GameplayRules* rules = ai::GetGameplayRules();
    // Without rules this is false, and the current level is then passed as the next one too.
    const bool lobby = rules && rules->IsLobby();
    // A listen server's own player counts whether or not a lobby has set up
    // its slot (a game hosted straight on a level has none).
    int players = dedicated ? 0 : 1;
    // A listen server whose remote slot is taken gives 1 + 1 = 2; without game logic the loop does
    // not run and the starting value stands.
    for (int i = FirstRemoteSlot(); logic && i < 2; ++i)
        if (logic->playerSlots[i].state != 0)
            ++players;
    locator->SetServerInfo(LocalPlayerName(), level, lobby ? cvars::sv_nextLevel.GetString() : level,
                           cvars::sv_chessGameMode.GetInt(), players, maxPlayers, !lobby,
                           cvars::sv_chessGameMapId.GetInt(), cvars::sv_chessStartPlacement.GetInt(),
                           cvars::sv_chessFogOfWar.GetInt(), cvars::sv_chessServerPlayerColor.GetInt(),
                           cvars::sv_chessTimerType.GetInt(), cvars::sv_chessGameTime.GetInt());
}

void NetworkSystem::DumpByteFrequencies()
{
    if (!host)
        return;
    std::vector<char> text(6146);
    host->DumpByteFrequencies(text.data(), text.size());
    // The text goes through "%s" so that a percent sign in it is printed and not taken as a
    // format.
    ConsolePrintf("%s", text.data());
}

// --- The global --------------------------------------------------------------------

NetworkSystem* CreateNetworkSystem()
{
    // Further calls return the same system, so callers share one object and DestroyNetworkSystem
    // ends it for all of them.
    if (!g_network)
        g_network = new NetworkSystem();
    return g_network;
}

void DestroyNetworkSystem()
{
    // The destructor runs Shutdown if the system is still started, and g_network still points at
    // the object during that time. The pointer is cleared afterwards, so a later create makes a
    // new system; a call without a system does nothing.
    delete g_network;
    g_network = nullptr;
}

NetworkSystem* GetNetworkSystem() { return g_network; }

}  // namespace vk2::net
