#pragma once
// What the chess game needs of subsystems that sit above it or are built
// later: the network game (its flags, the nickname and the chess messages to
// the peer), the player profile, and the application (cursor, active
// camera). Each entry is filled by its owner when it starts; while an entry
// is unset the chess game behaves as with nothing there: no network game, no
// profile name, no cursor.
#include <cstdint>

#include "chessengine/chess_types.h"

namespace vk2 {

namespace rend {
class Camera;
}

struct ChessGameHooks {
    // The game logic's network-game flags.
    bool (*isNetworkGame)() = nullptr;
    bool (*isNetworkClient)() = nullptr;
    // The network system runs as client or server (its mode 1 or 2).
    bool (*isNetworkConnected)() = nullptr;
    const char* (*networkNickname)() = nullptr;
    const char* (*profileName)() = nullptr;

    // The chess messages 1 to 10 to the peer.
    void (*sendStartSession)() = nullptr;
    void (*sendMove)(uint8_t session, ChessMove move) = nullptr;
    void (*sendMoveText)(uint8_t session, const char* text) = nullptr;
    void (*sendNewPosition)(const char* fen) = nullptr;
    void (*sendReplacePosition)(const char* fen) = nullptr;
    void (*sendRethink)() = nullptr;
    void (*sendTacticFen)(const char* fen) = nullptr;
    void (*sendSpawnPiece)(const char* spawn) = nullptr;
    void (*sendEndGameOffer)(int32_t endType, int32_t moveIndex) = nullptr;
    void (*sendEndGameAccept)(int32_t moveIndex) = nullptr;
    // A finished game message (its id byte first): from the server to every
    // client, or from a client to the server.
    void (*sendToClients)(const uint8_t* bytes, int byteCount) = nullptr;
    void (*sendToServer)(const uint8_t* bytes, int byteCount) = nullptr;

    // The application: whether it exists, cursor display and position (window
    // pixels) and the camera manager's active camera.
    bool (*appExists)() = nullptr;
    void (*showCursor)(bool show) = nullptr;
    bool (*cursorPosition)(float& x, float& y) = nullptr;
    rend::Camera* (*activeCamera)() = nullptr;
};

ChessGameHooks& GetChessGameHooks();

// Shorthands over the hooks.
bool ChessIsNetworkGame();
bool ChessIsNetworkClient();

}  // namespace vk2
