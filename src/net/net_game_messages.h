#pragma once
// The game logic's network side: the chess game messages between the two
// players (the server relays), the ready flags, chat and kicks, and what the
// game logic does when a client leaves or a game stops. A game message is a
// bit stream that starts with its one-byte id; it travels inside net
// message 11 from a client and 5 from the server. Main thread only.
#include <cstdint>

#include "chessengine/chess_types.h"
#include "core/net/bit_stream.h"

namespace vk2::ai {
class BaseEntity;
}

namespace vk2::net {

enum GameMessageId : uint8_t {
    kGameMsgSessionInfo = 0,
    kGameMsgStartSession = 1,
    kGameMsgMove = 2,
    kGameMsgMoveText = 3,
    kGameMsgNewPosition = 4,
    kGameMsgReplacePosition = 5,
    kGameMsgRethink = 6,
    kGameMsgTacticFen = 7,
    kGameMsgSpawnPiece = 8,
    kGameMsgEndGameOffer = 9,
    kGameMsgEndGameAccept = 10,
    kGameMsgQte = 11,
    kGameMsgRemovePlayer = 13,
    kGameMsgRemoveEntity = 14,
    kGameMsgPlayerInfo = 15,
    kGameMsgChat = 16,
    kGameMsgControllerInput = 17,
    kGameMsgReady = 18,
    kGameMsgSnapshotAck = 19,
    kGameMsgArrow = 20,
    kGameMsgRulesNotify = 21,
    kGameMsgEntityNotify = 22,
    kGameMsgLeaderboard = 25,
    kGameMsgStatistic = 26,
};

constexpr int kMsgPlayerReady = 50012;
constexpr int kMsgPlayerLeft = 50037;
constexpr int kMsgPlayerInfo = 50038;
constexpr int kMsgServerStopped = 50050;
constexpr int kMsgRemotePlayerNamed = 50010;

// True when the game is networked and a networked level runs (the senders'
// condition).
bool GameMessagesFlow();

// Senders (server: to every playing client; client: to the server).
void SendStartSession();
void SendMove(uint8_t session, ChessMove move);
void SendMoveText(uint8_t session, const char* text);
void SendNewPosition(const char* fen);
void SendReplacePosition(const char* fen);
void SendRethink();
void SendTacticFen(const char* fen);
void SendSpawnPiece(const char* text);
void SendEndGameOffer(int32_t endType, int32_t moveIndex);
void SendEndGameAccept(int32_t moveIndex);
void SendSessionInfo(int slot);
void SendPlayerReady(bool ready);
// Message 21: id, racer, event (a byte each) and the value's 32 bits, low
// byte first; message 20: id and the target's network id.
void WriteAnnouncement(BitStream& out, int racer, int event, float value);
void WriteGpsTarget(BitStream& out, int32_t netId);
// Server: a race announcement to every client (message 21).
void SendAnnouncement(int racer, int event, float value);
// Server: the GPS target's network id (-1 none) to one slot's client
// (message 20).
void SendGpsTarget(int slot, int32_t netId);
void Say(const char* text);
void KickPlayer(int index);
void SendGameMessage(const BitStream& message);
// A game message the chess game built (its id byte first), sent as the
// others are: the chess hooks' sendToClients and sendToServer.
void SendFinishedGameMessage(const uint8_t* bytes, int byteCount);

// The body of message 17, the client's controller input, comes from the
// player input records, which set these: `write` appends the local input
// after the id (false: nothing to send this frame; `reliable` set when it
// must arrive), `read` takes one slot's input on the server (the id read).
// Until a writer is set no message 17 is sent.
struct ControllerInputIo {
    bool (*write)(BitStream& out, bool& reliable) = nullptr;
    void (*read)(int slot, BitStream& in) = nullptr;
};
void SetControllerInputIo(const ControllerInputIo& io);
// Once a frame on a playing client: message 17 on channel 1, reliable when
// the writer asks or net_reliableControl is 1.
void SendControllerInput();

// Receivers: one game message from a connection slot (server), or every
// game message of a stream (client). The server takes from a joiner only a
// legal move on the joiner's turn, never a position, and only messages that
// speak for the joiner's own player; anything else is dropped, counted and
// logged.
void OnServerGameMessage(int slot, BitStream& in);
void OnClientGameMessages(BitStream& in);
// The game messages the server dropped from a slot since it joined.
uint32_t DroppedJoinerMessages(int slot);

// Notifications from the network system.
void OnClientLeft(int slot, int32_t reason);
void OnServerStopped(int32_t reason);
void OnClientStopped(int32_t reason);
void OnLevelSentToSlot(int slot);
void OnLocalIndexAssigned(int index);
// The removal hook of every entity: a server tells its clients of networked
// ones.
void OnEntityRemoved(ai::BaseEntity* entity);

}  // namespace vk2::net
