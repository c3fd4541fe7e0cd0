/*
 * Builds, sends and handles the game-level messages that host and joiner exchange. A message is
 * one id byte followed by fields in a fixed order, so a writer and its reader must change
 * together. Most senders go through SendIfFlowing, and the role decides the direction. The host
 * takes one message per call in OnServerGameMessage, while the joiner loops over a stream that may
 * hold several in OnClientGameMessages. Handlers pass results to the chess session, the player
 * slots, the script table netCallback and the message bus. The functions at the end reset slots,
 * snapshots and drop counts when a connection changes.
 */
#include "net/net_game_messages.h"

#include <cstring>

#include "app/clock/game_clock.h"
#include "chess/battle/qte_system.h"
#include "chess/chess_game_manager.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/format_temp.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "net/net_snapshots.h"
#include "net/network_system.h"
#include "script/script_dict.h"

namespace vk2::net {

namespace {

// Bounds the indexing of playerSlots and g_dropped. The snapshot slots have their own bound,
// NetSnapshots::kSlots, so code that touches both kinds tests the slot twice.
constexpr int kPlayers = ai::GameLogic::kPlayerSlots;

ai::GameLogic* Logic() { return ai::GetGameLogic(); }

// Without a network system this is false, the same answer as on a joiner.
bool IsServerSide()
{
    NetworkSystem* n = GetNetworkSystem();
    return n && n->IsServer();
}

// The log line comes before the bus test, so an event is logged even when there is no bus to carry
// it.
void SendNow(int id, int a, int b)
{
    // The game's network events, for whoever reads the full log.
    VK2_DEBUG("Network event %d {%d, %d}", id, a, b);
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{id, a, b});
}

// Calls netCallback.name with the pushed arguments; nothing without it.
template <typename Push>
void NetCallback(const char* name, Push push)
{
    // The function must be found before push runs. When the table or the name is absent, the
    // caller's lambda is not run and the message has no effect in script.
    ScriptDict table;
    if (!ScriptDict::GetGlobalTable(table, "netCallback") || !table.BeginCall(name))
        return;
    push(table);
    table.Call();
}

// The current session, or null without one (asked without the manager's
// fatal line for a missing index: no current session is a normal state).
ChessSession* CurrentSession()
{
    ChessGameManager* m = g_chessGameManager;
    return m && m->currentSession >= 0 ? m->GetCurrentSession() : nullptr;
}

// Returns the first seat, colour 0 before colour 1, whose player is of the remote kind. The kind
// test is what makes the downcast valid. Null when there is no session or neither seat is remote.
ChessPlayerRemote* RemotePlayer()
{
    ChessSession* s = CurrentSession();
    for (int colour = 0; s && colour < 2; ++colour)
        if (ChessPlayer* p = s->GetPlayer(colour); p && p->kind == kChessPlayerRemote)
            return static_cast<ChessPlayerRemote*>(p);
    return nullptr;
}

// Clears the ready flag of the remote player object in the chess session. This is apart from the
// ready flag in the player slot, which ResetPlayerSlot and the ready message deal with.
void SetRemoteDisconnected()
{
    if (ChessPlayerRemote* r = RemotePlayer())
        r->ready = false;
}

// True just while a joiner carries out a removal that the host ordered. OnEntityRemoved reads it
// to tell such a removal from one the joiner began itself, which it logs as fatal.
bool g_removalOrderedByServer = false;

void StopQte() { ai::GetQteSystem().Stop(); }

// The server's own player's messages go through its own dispatch.
void DispatchLocally(BitStream& message)
{
    // The handler gets a stream of its own over the finished bytes. Slot 0 stands for the host, so
    // the own-player check in OnServerGameMessage lets the message through.
    BitStream copy(message.Data(), message.BytesUsed());
    OnServerGameMessage(0, copy);
}

// An index outside the slots, or missing game logic, gives an empty name. The line is still
// printed.
void Chat(int index, const char* text)
{
    ai::GameLogic* logic = Logic();
    const char* name = logic && index >= 0 && index < kPlayers ? logic->playerSlots[index].name.CStr() : "";
    ConsolePrintf("from '%s': %s", name, text);
}

}  // namespace

// True when this is a network game in state 3 and the network system is running. A true result
// also proves that GetNetworkSystem gave a non-null pointer, which OnEntityRemoved relies on.
bool GameMessagesFlow()
{
    ai::GameLogic* logic = Logic();
    NetworkSystem* n = GetNetworkSystem();
    return logic && logic->isNetworkGame && logic->state == 3 && n && n->IsRunning();
}

// The role picks the direction: a host sends to its clients, anyone else to the server. The game
// state is not tested here; SendIfFlowing does that for the senders that need it.
void SendGameMessage(const BitStream& message)
{
    NetworkSystem* n = GetNetworkSystem();
    if (!n)
        return;
    if (n->IsServer())
        n->SendToClients(message, 2, 0, true);
    else
        n->SendToServer(message, 0, true);
}

namespace {
// A message that comes while the game is not flowing is dropped without a log line. It is not
// queued, so the caller can't count on it arriving later.
void SendIfFlowing(BitStream& s)
{
    if (GameMessagesFlow())
        SendGameMessage(s);
}
}  // namespace

// Sends bytes that already form a whole message. No id is added, so the first byte must be the id.
// The count is turned into bits, for example 3 bytes into 24 bits.
void SendFinishedGameMessage(const uint8_t* bytes, int byteCount)
{
    if (!bytes || byteCount <= 0)
        return;
    BitStream s;
    s.WriteBits(bytes, byteCount * 8);
    SendIfFlowing(s);
}

void SendStartSession()
{
    BitStream s;
    s.WriteByte(kGameMsgStartSession);
    SendIfFlowing(s);
}

// Both receiving paths accept session index 0 alone; a move sent with any other index is refused
// there.
void SendMove(uint8_t session, ChessMove move)
{
    BitStream s;
    s.WriteByte(kGameMsgMove);
    s.WriteByte(session);
    s.WriteInt32(move.Word());
    SendIfFlowing(s);
}

// Useful from host to joiner. In the other direction HandleJoinerMove drops it and counts it
// against the joiner. Null text travels as an empty string, and the limit of 128 equals the
// reader's buffer.
void SendMoveText(uint8_t session, const char* text)
{
    BitStream s;
    s.WriteByte(kGameMsgMoveText);
    s.WriteByte(session);
    s.WriteString(text ? text : "", 128);
    SendIfFlowing(s);
}

// Like SendReplacePosition, this takes effect when the host sends it, because the host drops both
// ids when they come from a joiner.
void SendNewPosition(const char* fen)
{
    BitStream s;
    s.WriteByte(kGameMsgNewPosition);
    s.WriteString(fen ? fen : "", 128);
    SendIfFlowing(s);
}

void SendReplacePosition(const char* fen)
{
    BitStream s;
    s.WriteByte(kGameMsgReplacePosition);
    s.WriteString(fen ? fen : "", 128);
    SendIfFlowing(s);
}

void SendRethink()
{
    BitStream s;
    s.WriteByte(kGameMsgRethink);
    SendIfFlowing(s);
}

// Runs from joiner to host. OnClientGameMessages has no case for this id, so on a joiner the text
// would stay unread and its bytes would be taken for further message ids.
void SendTacticFen(const char* fen)
{
    if (IsServerSide())
        return;
    BitStream s;
    s.WriteByte(kGameMsgTacticFen);
    s.WriteString(fen ? fen : "", 128);
    SendIfFlowing(s);
}

// The limit of 5 equals the size of the buffer that HandleCommon reads into; change both together.
void SendSpawnPiece(const char* text)
{
    BitStream s;
    s.WriteByte(kGameMsgSpawnPiece);
    s.WriteString(text ? text : "", 5);
    SendIfFlowing(s);
}

// Accepts -1, 0 and 1 and sends nothing for other values. The type travels as one unsigned byte,
// so -1 goes out as 255, and the receiver's cast to int8_t turns 255 back into -1.
void SendEndGameOffer(int32_t endType, int32_t moveIndex)
{
    if (endType != 0 && endType != 1 && endType != -1) {
        VK2_ERROR("Bad type of end game type");
        return;
    }
    BitStream s;
    s.WriteByte(kGameMsgEndGameOffer);
    s.WriteByte(uint8_t(endType));
    s.WriteInt32(uint32_t(moveIndex));
    SendIfFlowing(s);
}

void SendEndGameAccept(int32_t moveIndex)
{
    BitStream s;
    s.WriteByte(kGameMsgEndGameAccept);
    s.WriteInt32(uint32_t(moveIndex));
    SendIfFlowing(s);
}

namespace {
// The callbacks that fill and read the controller message. The joiner uses write and the host uses
// read, and each is tested before its call.
ControllerInputIo g_controllerInput;
}  // namespace

void SetControllerInputIo(const ControllerInputIo& io) { g_controllerInput = io; }

// Sends directly, not through SendGameMessage, because reliability is chosen for each message:
// reliable when the writer asks for it or when net_reliableControl is 1. The id is written first,
// so the writer appends its fields after it. A writer that returns false cancels the message.
void SendControllerInput()
{
    NetworkSystem* n = GetNetworkSystem();
    if (!g_controllerInput.write || !n || !n->IsClient() || !GameMessagesFlow())
        return;
    BitStream s;
    s.WriteByte(kGameMsgControllerInput);
    bool reliable = false;
    if (!g_controllerInput.write(s, reliable))
        return;
    n->SendToServer(s, 1, reliable || cvars::net_reliableControl.GetInt() == 1);
}

// Tells one client about the host's board, name and the seat held for a remote player. It does not
// ask GameMessagesFlow, so it can go out before play starts. Without a session it still goes out,
// with an empty position, colour 255 and the active bit clear, so that the client learns the
// host's name.
void SendSessionInfo(int slot)
{
    NetworkSystem* n = GetNetworkSystem();
    ChessSession* session = CurrentSession();
    if (!n)
        return;
    BitStream s;
    s.WriteByte(kGameMsgSessionInfo);
    uint8_t colour = 255;
    bool active = false;
    const char* fen = "";
    if (session) {
        fen = session->fen.CStr();
        for (int c = 0; c < 2; ++c)
            if (ChessPlayer* p = session->GetPlayer(c); p && p->kind == kChessPlayerRemote)
                colour = uint8_t(c);
        active = session->state == kChessSessionActive;
    }
    s.WriteString(fen, 128);
    s.WriteString(LocalPlayerName(), 17);
    s.WriteByte(colour);
    s.WriteBit(active);
    n->SendToClient(slot, s);
}

// Needs a running network but not GameMessagesFlow, so the flag can be sent outside play. The host
// feeds its message to its own receive handler, which stores the flag, raises the event and tells
// the clients.
void SendPlayerReady(bool ready)
{
    ai::GameLogic* logic = Logic();
    NetworkSystem* n = GetNetworkSystem();
    if (!logic || !n || !n->IsRunning())
        return;
    BitStream s;
    s.WriteByte(kGameMsgReady);
    s.WriteByte(uint8_t(logic->localSlot));
    s.WriteBit(ready);
    if (n->IsServer())
        DispatchLocally(s);
    else
        n->SendToServer(s, 0, true);
}

// Racer and event get one byte each, so both must lie in 0 to 255; 256 would arrive as 0. The
// racer goes first here, although PlayAnnouncement takes the event first.
void WriteAnnouncement(BitStream& out, int racer, int event, float value)
{
    out.WriteByte(kGameMsgRulesNotify);
    out.WriteByte(uint8_t(racer));
    out.WriteByte(uint8_t(event));
    out.WriteFloat(value);
}

// The id crosses as an unsigned word and is cast back on arrival, so negative values survive: -1
// travels as 4294967295 and is read as -1 again.
void WriteGpsTarget(BitStream& out, int32_t netId)
{
    out.WriteByte(kGameMsgArrow);
    out.WriteInt32(uint32_t(netId));
}

void SendAnnouncement(int racer, int event, float value)
{
    NetworkSystem* n = GetNetworkSystem();
    if (!n || !n->IsServer() || !GameMessagesFlow())
        return;
    BitStream s;
    WriteAnnouncement(s, racer, event, value);
    n->SendToClients(s, -1, 0, true);
}

void SendGpsTarget(int slot, int32_t netId)
{
    NetworkSystem* n = GetNetworkSystem();
    if (!n || !n->IsServer() || !GameMessagesFlow())
        return;
    BitStream s;
    WriteGpsTarget(s, netId);
    n->SendToClient(slot, s);
}

// On the host the local dispatch both relays and prints the line. A joiner sends it to the host
// and then feeds a copy to its own client handler, which prints it in the joiner's console.
void Say(const char* text)
{
    ai::GameLogic* logic = Logic();
    NetworkSystem* n = GetNetworkSystem();
    if (!logic || !n || !n->IsRunning())
        return;
    BitStream s;
    s.WriteByte(kGameMsgChat);
    s.WriteByte(uint8_t(logic->localSlot));
    s.WriteString(text ? text : "", 1024);
    if (n->IsServer()) {
        DispatchLocally(s);
        return;
    }
    n->SendToServer(s, 0, true);
    BitStream echo(s.Data(), s.BytesUsed());
    OnClientGameMessages(echo);
}

// Index 0, the host, can't be kicked, and an empty slot is ignored. When not hosting, the slot is
// just reset. When hosting, slot 1 has a peer to disconnect, while slots from 2 up are reset here
// and the clients are told.
void KickPlayer(int index)
{
    ai::GameLogic* logic = Logic();
    NetworkSystem* n = GetNetworkSystem();
    if (!logic || index < 1 || index >= kPlayers || logic->playerSlots[index].state == 0)
        return;
    if (!logic->isNetworkGame || !n || !n->IsServer()) {
        logic->ResetPlayerSlot(index);
        return;
    }
    // The slot is not reset on this path. OnClientLeft does that for a client that has gone,
    // together with its snapshots and drop count.
    if (index < 2) {
        if (NetPeer* peer = n->slots[index].peer)
            peer->Disconnect(kReasonKicked);
        return;
    }
    logic->ResetPlayerSlot(index);
    BitStream s;
    s.WriteByte(kGameMsgRemovePlayer);
    s.WriteByte(uint8_t(index));
    n->SendToClients(s, 2, 1, true);
}

// --- Receiving ----------------------------------------------------------------------

namespace {

// The fields and actions both sides share; false when the id is not one of
// them (nothing read).
bool HandleCommon(uint8_t id, BitStream& in, bool onServer)
{
    // A known id returns true even when its action fails, because the message has been dealt with
    // and must not reach the caller's own switch.
    switch (id) {
        case kGameMsgStartSession:
            if (ChessSession* s = CurrentSession())
                s->peerState = 2;
            else if (onServer)
                VK2_ERROR("Can not start session. Current session is not available.");
            else
                VK2_ERROR("Can not start session. Current session is not evailable.");
            return true;
        // On the host HandleJoinerMove takes this id first, so this case serves moves that come
        // from the host. The same holds for the move text and the two position messages below.
        case kGameMsgMove: {
            uint8_t index = 0;
            uint32_t move = 0;
            in.ReadByte(index);
            if (!in.ReadInt32(move))
                return true;
            // An index other than 0 gives null here and ends in the error line, without a lookup.
            ChessSession* s = g_chessGameManager && index == 0 ? g_chessGameManager->GetSession(index) : nullptr;
            if (!s)
                VK2_ERROR("Can not enter move from remote player, with bad session: %d", int(index));
            else
                s->EnterRemoteMove(ChessMove::FromWord(move));
            return true;
        }
        case kGameMsgMoveText: {
            uint8_t index = 0;
            char text[128] = {};
            in.ReadByte(index);
            in.ReadString(text, sizeof text);
            ChessSession* s = g_chessGameManager && index == 0 ? g_chessGameManager->GetSession(index) : nullptr;
            if (!s)
                VK2_ERROR("Can not enter move from remote player, with bad session: %d", int(index));
            else
                s->EnterRemoteMoveText(text);
            return true;
        }
        case kGameMsgNewPosition:
        case kGameMsgReplacePosition: {
            char fen[128] = {};
            in.ReadString(fen, sizeof fen);
            ChessSession* s = CurrentSession();
            if (!s)
                VK2_ERROR("There is no current session to set new board position");
            else if (id == kGameMsgNewPosition)
                s->SetNewPosition(fen, false);
            else
                s->ReplacePosition(fen, false);
            return true;
        }
        case kGameMsgRethink:
            if (ChessSession* s = CurrentSession())
                s->Rethink(false);
            else
                VK2_ERROR("There is no current session to rethink player move");
            return true;
        case kGameMsgSpawnPiece: {
            char text[5] = {};
            in.ReadString(text, sizeof text);
            NetCallback("SpawnPiece", [&](ScriptDict& t) { t.PushString(text); });
            return true;
        }
        case kGameMsgEndGameOffer: {
            uint8_t type = 0;
            uint32_t move = 0;
            in.ReadByte(type);
            in.ReadInt32(move);
            // The cast to int8_t restores the sign of the type: byte 255 becomes -1 for the
            // script.
            NetCallback("EndGameOffer", [&](ScriptDict& t) {
                t.PushInt(int8_t(type));
                t.PushInt(int32_t(move));
            });
            return true;
        }
        case kGameMsgQte:
            // The quick-time sub-messages run to the message's end.
            if (onServer)
                ai::GetQteSystem().QteReceiveOnServer(in);
            else
                ai::GetQteSystem().QteReceiveOnClient(in);
            return true;
        default: return false;
    }
}

// What the host dropped of each joiner's game messages since it joined.
uint32_t g_dropped[kPlayers] = {};

// Drops a joiner's game message: counted, and logged with the count (a
// flood is counted in full but logged only now and then).
void Drop(int slot, uint8_t id, const char* why)
{
    // A slot outside the array has no counter, so its count stays 1 and each such drop is logged.
    uint32_t count = 1;
    if (slot >= 0 && slot < kPlayers)
        count = ++g_dropped[slot];
    // Drops 1 to 32 are logged, then those whose count is a multiple of 256: the 33rd to the 255th
    // are silent and the 256th and 512th show up again.
    if (count <= 32 || count % 256 == 0)
        VK2_ERROR("server: game message %d from slot %d dropped: %s (%u dropped from this slot)", int(id), slot, why,
                  count);
}

// The moves and positions a joiner sends: the host enters only a legal move
// of the joiner's own turn; a position, whether in place of a move or new
// or replaced, is the host's alone to set. False for any other id (nothing
// read).
bool HandleJoinerMove(int slot, uint8_t id, BitStream& in)
{
    switch (id) {
        case kGameMsgMove: {
            uint8_t index = 0;
            uint32_t word = 0;
            // Both fields must have been read before either is used; otherwise the zero defaults
            // would pass for a real move in session 0.
            if (!in.ReadByte(index) || !in.ReadInt32(word)) {
                Drop(slot, id, "the message is cut short");
                return true;
            }
            ChessSession* s = g_chessGameManager && index == 0 ? g_chessGameManager->GetSession(index) : nullptr;
            const ChessMove move = ChessMove::FromWord(word);
            // The session is tested first because it is the one asked about the move.
            // RemoteMoveRefusal returns the reason as text, which goes to the log, or null when
            // the move may be entered.
            if (!s)
                Drop(slot, id, "it names no session");
            else if (const char* why = s->RemoteMoveRefusal(move))
                Drop(slot, id, why);
            else
                s->EnterRemoteMove(move);
            return true;
        }
        case kGameMsgMoveText: Drop(slot, id, "a position in place of a move"); return true;
        case kGameMsgNewPosition:
        case kGameMsgReplacePosition: Drop(slot, id, "only the host sets the position"); return true;
        default: return false;
    }
}

// Message 15's fields after the id.
struct PlayerInfo {
    uint8_t index = 0;
    // 0xFFFF means no definition and is stored in the slot as an empty definition name.
    uint16_t definition = 0xFFFF;
    uint8_t bytes[3] = {0, 0, 0};
    char text[59] = {};
};

// Writes the fields in the order ReadPlayerInfo takes them: index, definition, three bytes, text.
// The host uses it to pass on what it has just stored.
void WritePlayerInfo(BitStream& out, const PlayerInfo& info)
{
    out.WriteByte(kGameMsgPlayerInfo);
    out.WriteByte(info.index);
    out.WriteInt16(info.definition);
    for (uint8_t b : info.bytes)
        out.WriteByte(b);
    out.WriteString(info.text, 59);
}

// Reads message 15 and stores it in its player slot (the ready flag stays);
// false when it was cut or names no slot.
bool ReadPlayerInfo(BitStream& in, PlayerInfo& info)
{
    // The chain stops at the first failed read. The player slot is written after the checks below,
    // so a message that was cut leaves the slot as it was.
    bool whole = in.ReadByte(info.index) && in.ReadInt16(info.definition);
    for (uint8_t& b : info.bytes)
        whole = whole && in.ReadByte(b);
    // The text needs at least one byte, so a message that ends right after the three bytes counts
    // as cut.
    whole = whole && in.BitsLeft() >= 8;
    if (whole)
        in.ReadString(info.text, sizeof info.text);
    ai::GameLogic* logic = Logic();
    if (!whole || !logic || info.index >= kPlayers)
        return false;
    ai::PlayerSlot& slot = logic->playerSlots[info.index];
    const ai::EntityDefs* defs = ai::GetEntityDefs();
    const ai::EntityDef* def = defs && info.definition != 0xFFFF ? defs->At(int16_t(info.definition)) : nullptr;
    slot.definitionName = def ? def->name.CStr() : "";
    for (int k = 0; k < 3; ++k)
        slot.info[k] = info.bytes[k];
    slot.text = info.text;
    // Raised after the slot is filled, so a listener that looks there finds the new values.
    SendNow(kMsgPlayerInfo, info.index, 0);
    return true;
}

}  // namespace

void OnServerGameMessage(int slot, BitStream& in)
{
    uint8_t id = 0;
    if (!in.ReadByte(id))
        return;
    // The order matters: HandleCommon also knows the move and position ids and would act on them
    // without the host's checks. HandleJoinerMove must therefore claim them first.
    if (HandleJoinerMove(slot, id, in) || HandleCommon(id, in, true))
        return;
    ai::GameLogic* logic = Logic();
    NetworkSystem* n = GetNetworkSystem();
    switch (id) {
        case kGameMsgTacticFen: {
            char fen[128] = {};
            in.ReadString(fen, sizeof fen);
            NetCallback("TacticFen", [&](ScriptDict& t) { t.PushString(fen); });
            return;
        }
        // The host calls the script without arguments and leaves the move index unread. The
        // client's case for the same id does pass the index.
        case kGameMsgEndGameAccept:
            NetCallback("EndGameAccept", [](ScriptDict&) {});
            return;
        case kGameMsgPlayerInfo:
        case kGameMsgChat:
        case kGameMsgReady: {
            // A client speaks only for its own player.
            const int position = in.ReadPosition();
            uint8_t index = 0;
            in.ReadByte(index);
            // The index was only peeked at. Each branch below reads it again as its first field,
            // so the position must go back.
            in.SetReadPosition(position);
            // A message from slot 1 that names player 2 is dropped, while slot 0 may name any
            // player within range. The range test also guards the slot indexing further down.
            if (index >= kPlayers || (slot != 0 && index != slot)) {
                Drop(slot, id, FormatTemp("it names player %d", int(index)));
                return;
            }
            if (id == kGameMsgPlayerInfo) {
                PlayerInfo info;
                // Player info is passed on to the clients when it was whole and has been stored.
                // The message is rebuilt from the parsed fields, so bytes after them are not
                // relayed.
                if (ReadPlayerInfo(in, info) && n) {
                    BitStream out;
                    WritePlayerInfo(out, info);
                    n->SendToClients(out, 2, 0, true);
                }
                return;
            }
            if (id == kGameMsgChat) {
                in.ReadByte(index);
                char text[1024] = {};
                in.ReadString(text, sizeof text);
                if (n) {
                    BitStream out;
                    out.WriteByte(kGameMsgChat);
                    out.WriteByte(index);
                    out.WriteString(text, 1024);
                    n->SendToClients(out, index, 0, true);
                }
                Chat(index, text);
                return;
            }
            in.ReadByte(index);
            const bool ready = in.ReadBit();
            // Covers both the index and the bit. Without it a message that was cut would count as
            // not ready.
            if (!in.ReadOk())
                return;
            if (logic)
                logic->playerSlots[index].flags[0] = ready ? 1 : 0;
            SendNow(kMsgPlayerReady, index, ready ? 1 : 0);
            if (n) {
                BitStream out;
                out.WriteByte(kGameMsgReady);
                out.WriteByte(index);
                out.WriteBit(ready);
                n->SendToClients(out, 2, 0, true);
            }
            return;
        }
        case kGameMsgSnapshotAck: {
            uint32_t number = 0;
            if (in.ReadInt32(number) && slot >= 0 && slot < NetSnapshots::kSlots)
                GetSnapshots().OnAck(slot, int32_t(number));
            return;
        }
        case kGameMsgControllerInput:
            // The range must be checked before the callback and the array access below. The
            // control time is stamped even when no reader is set.
            if (slot < 0 || slot >= NetSnapshots::kSlots)
                return;
            if (g_controllerInput.read)
                g_controllerInput.read(slot, in);
            GetSnapshots().slots[slot].lastControlTime = GameClock::gameTime;
            return;
        default: return;
    }
}

void OnClientGameMessages(BitStream& in)
{
    ai::GameLogic* logic = Logic();
    // Messages lie back to back without lengths, so each case must read exactly its own fields or
    // the next id is taken from the wrong place. Fewer than 8 bits can't hold an id and are
    // padding: a ready message uses 8 + 8 + 1 = 17 bits, which leaves 7 of 3 bytes.
    while (in.BitsLeft() >= 8) {
        uint8_t id = 0;
        if (!in.ReadByte(id))
            return;
        if (HandleCommon(id, in, false))
            continue;
        switch (id) {
            case kGameMsgSessionInfo: {
                char fen[128] = {};
                char name[17] = {};
                uint8_t colour = 255;
                in.ReadString(fen, sizeof fen);
                in.ReadString(name, sizeof name);
                in.ReadByte(colour);
                const bool active = in.ReadBit();
                // Stored before the colour is looked at, so the host's name is known even when
                // there is no session to join yet.
                if (logic)
                    logic->playerSlots[0].name = name;
                // 255: the host's session seats no remote player (it is in a
                // lobby or plays alone), so there is nothing to take yet.
                if (g_chessGameManager && colour != 255)
                    g_chessGameManager->CreateRemoteSession(fen, int(colour), name, active);
                break;
            }
            case kGameMsgEndGameAccept: {
                uint32_t move = 0;
                in.ReadInt32(move);
                NetCallback("EndGameAccept", [&](ScriptDict& t) { t.PushInt(int32_t(move)); });
                break;
            }
            case kGameMsgRemovePlayer: {
                uint8_t index = 0;
                in.ReadByte(index);
                // The same lower bound as in KickPlayer: slots 0 and 1 are not emptied by this
                // message.
                if (logic && index >= 2 && index < kPlayers)
                    logic->ResetPlayerSlot(index);
                break;
            }
            case kGameMsgRemoveEntity: {
                uint32_t netId = 0;
                in.ReadInt32(netId);
                ai::EntityContainer* container = ai::GetEntityContainer();
                ai::BaseEntity* e = container ? container->GetEntityByNetId(int32_t(netId)) : nullptr;
                if (!e || e->IsRemoved()) {
                    VK2_FATAL("client: removing entity %d but it doesn't exist", int32_t(netId));
                    break;
                }
                // The flag must surround just this one call. Left set, it would hide later
                // removals that the joiner makes on its own.
                g_removalOrderedByServer = true;
                e->Remove();
                g_removalOrderedByServer = false;
                break;
            }
            case kGameMsgPlayerInfo: {
                PlayerInfo info;
                ReadPlayerInfo(in, info);
                break;
            }
            case kGameMsgChat: {
                uint8_t index = 0;
                char text[1024] = {};
                in.ReadByte(index);
                in.ReadString(text, sizeof text);
                if (index < kPlayers)
                    Chat(index, text);
                break;
            }
            case kGameMsgReady: {
                uint8_t index = 0;
                in.ReadByte(index);
                const bool ready = in.ReadBit();
                if (!in.ReadOk() || index >= kPlayers)
                    break;
                if (logic)
                    logic->playerSlots[index].flags[0] = ready ? 1 : 0;
                SendNow(kMsgPlayerReady, index, ready ? 1 : 0);
                break;
            }
            case kGameMsgArrow: {
                uint32_t netId = 0;
                if (!in.ReadInt32(netId))
                    break;
                ai::GameplayRules* rules = ai::GetGameplayRules();
                ai::EntityContainer* container = ai::GetEntityContainer();
                // Without an entity container the target is set to null; the message is not
                // skipped.
                if (rules)
                    rules->SetGpsTarget(container ? container->GetEntityByNetId(int32_t(netId)) : nullptr);
                break;
            }
            case kGameMsgRulesNotify: {
                uint8_t racer = 0, event = 0;
                float value = 0.0f;
                in.ReadByte(racer);
                in.ReadByte(event);
                in.ReadFloat(value);
                if (!in.ReadOk())
                    break;
                // Played with this client's own views.
                if (ai::GameplayRules* rules = ai::GetGameplayRules())
                    rules->PlayAnnouncement(event, racer, value);
                break;
            }
            case kGameMsgEntityNotify: {
                uint32_t netId = 0, value = 0;
                uint8_t kind = 0;
                in.ReadInt32(netId);
                in.ReadByte(kind);
                in.ReadInt32(value);
                VK2_ERROR("Client: recive Entity sync notification for entity with netId %d, but entity not exis",
                          int32_t(netId));
                break;
            }
            case kGameMsgLeaderboard: {
                uint32_t kind = 0;
                in.ReadInt32(kind);
                // For the two accepted values, kind is also the number of entries that follow.
                if (kind != 1 && kind != 2) {
                    VK2_ERROR("Server no send player leaderboard info");
                    break;
                }
                // Lengths are skipped within the message, never allocated.
                for (uint32_t e = 0; e < kind && in.BitsLeft() > 0; ++e) {
                    uint32_t skip = 0, n = 0;
                    in.ReadInt32(skip);
                    for (int block = 0; block < 2; ++block) {
                        // The length is widened to 64 bits before the multiplication. In 32 bits a
                        // length of 536870912 times 8 would wrap to 0 and pass the test.
                        if (!in.ReadInt32(n) || int64_t(n) * 8 > in.BitsLeft()) {
                            // Moves to the end of the stream. No bits are left then, so the entry
                            // loop and the message loop both stop.
                            in.SetReadPosition(in.BitsLeft() + in.ReadPosition());
                            break;
                        }
                        in.SetReadPosition(in.ReadPosition() + int(n) * 8);
                    }
                }
                break;
            }
            // The values are not used; reading them brings the loop to the next message's id.
            case kGameMsgStatistic: {
                uint8_t a = 0;
                uint32_t b = 0;
                in.ReadByte(a);
                in.ReadInt32(b);
                break;
            }
            default: break;
        }
    }
}

// --- Notifications ------------------------------------------------------------------

void OnEntityRemoved(ai::BaseEntity* entity)
{
    // Entities without a net id are unknown to the other side, so their removal concerns nobody
    // else.
    if (!entity || entity->GetNetId() == ai::kNoEntity || !GameMessagesFlow())
        return;
    NetworkSystem* n = GetNetworkSystem();
    // The host announces the removal to its clients. A joiner may not remove a networked entity by
    // itself, so a removal without the host's order is logged as fatal.
    if (n->IsServer()) {
        BitStream s;
        s.WriteByte(kGameMsgRemoveEntity);
        s.WriteInt32(uint32_t(entity->GetNetId()));
        n->SendToClients(s, 2, 1, true);
    } else if (!g_removalOrderedByServer) {
        ai::BaseEntity::DescriptionText text;
        VK2_FATAL("Client remove network synchronized entity %s", entity->GetDescription(text));
    }
}

uint32_t DroppedJoinerMessages(int slot) { return slot >= 0 && slot < kPlayers ? g_dropped[slot] : 0; }

// The slot, its snapshots and its drop count are cleared before the events go out, so listeners
// find the slot already free. The LAN information is refreshed after the reset too.
void OnClientLeft(int slot, int32_t reason)
{
    ai::GameLogic* logic = Logic();
    SetRemoteDisconnected();
    if (slot >= 0 && slot < kPlayers)
        g_dropped[slot] = 0;
    // The slot is free again, so that another player can join.
    if (logic && slot >= 0 && slot < kPlayers)
        logic->ResetPlayerSlot(slot);
    if (slot >= 0 && slot < NetSnapshots::kSlots)
        GetSnapshots().ResetSlot(slot);
    SendNow(kMsgPlayerLeft, slot, 0);
    SendNow(kMsgDisconnected, slot, reason);
    if (NetworkSystem* n = GetNetworkSystem())
        n->UpdateLanServerInfo();
    StopQte();
}

void OnServerStopped(int32_t reason)
{
    for (uint32_t& count : g_dropped)
        count = 0;
    // Clearing isNetworkGame makes GameMessagesFlow false, so entities removed after this point
    // are no longer announced.
    if (ai::GameLogic* logic = Logic()) {
        logic->isServer = false;
        logic->isNetworkGame = false;
        logic->ResetPlayerSlot(1);
    }
    GetSnapshots().ResetSlot(0);
    GetSnapshots().ResetSlot(1);
    StopQte();
    // Posted, where the other events here are sent. The reason is the first argument, while
    // kMsgDisconnected carries it as the second.
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgServerStopped, reason, 0});
}

void OnClientStopped(int32_t reason)
{
    if (ai::GameLogic* logic = Logic()) {
        logic->isClient = false;
        logic->isNetworkGame = false;
        // Must come before localSlot is cleared on the next line. A joiner in slot 1 resets
        // snapshot slot 1 and then becomes slot 0; a local slot outside the snapshot range falls
        // back to 0.
        GetSnapshots().ResetSlot(logic->localSlot >= 0 && logic->localSlot < NetSnapshots::kSlots ? logic->localSlot : 0);
        logic->localSlot = 0;
        logic->ResetPlayerSlot(1);
    }
    SendNow(kMsgDisconnected, 0, reason);
    SetRemoteDisconnected();
    StopQte();
}

void OnLevelSentToSlot(int slot)
{
    if (ai::GameLogic* logic = Logic())
        if (slot >= 0 && slot < kPlayers)
            logic->playerSlots[slot].state = 2;
    if (slot >= 0 && slot < NetSnapshots::kSlots)
        GetSnapshots().ResetCounters(slot);
}

// Say and SendPlayerReady put localSlot into their messages, and the host drops a joiner's message
// that names another player. The value must therefore match the slot the host knows this client
// by. An index out of range changes nothing.
void OnLocalIndexAssigned(int index)
{
    ai::GameLogic* logic = Logic();
    if (!logic || index < 0 || index >= kPlayers)
        return;
    logic->localSlot = index;
    logic->playerSlots[index].state = 1;
    GetSnapshots().ResetSlot(index);
}

}  // namespace vk2::net
