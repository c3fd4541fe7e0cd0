#pragma once
// One game of chess between two players, one per colour: whose turn it is,
// whether the game runs, the position text it was given. It applies the
// current player's move when the scripts ask for it, keeps the engine's
// board on the game's position with the colour on turn to move, tells the
// opponent, sends the move to the peer of a network game and hands the turn
// over. The rules of chess come from the engine; the end of a game is the
// scripts' to judge.
#include <cstdint>

#include "chessengine/chess_engine.h"
#include "chessengine/chess_player.h"
#include "core/text/fixed_string.h"

namespace vk2 {

enum ChessSessionState : int32_t { kChessSessionIdle = 0, kChessSessionReady = 1, kChessSessionActive = 2 };

class ChessSession {
public:
    explicit ChessSession(ChessEngine* engine);
    virtual ~ChessSession();
    ChessSession(const ChessSession&) = delete;
    ChessSession& operator=(const ChessSession&) = delete;

    void Update(float dt);
    void SetPlayer(ChessPlayer* player, int32_t colour);
    ChessPlayer* GetPlayer(int32_t colour);
    ChessPlayer* GetCurrentPlayer();
    int32_t GetWaitingColour() const { return OtherColour(currentColour); }
    bool SetReady();
    bool Start();
    void Stop();
    bool IsActive() const;
    bool ArePlayersReady();
    bool HasAiPlayer() const { return HasKind(kChessPlayerAi); }
    bool HasRemotePlayer() const { return HasKind(kChessPlayerRemote); }
    ChessMove GetCurrentMove();
    void ApplyMove(int32_t moveIndex, bool changePlayer);
    void ChangeCurrentPlayer();
    void SetCurrentPlayer(int32_t colour);
    void SetNewPosition(const char* text, bool send);
    void ReplacePosition(const char* text, bool send);
    void Rethink(bool send);
    bool EnterRemoteMove(ChessMove move);
    // A position in place of a move; refused on the host of a network game.
    bool EnterRemoteMoveText(const char* text);
    // Why the remote player may not play `move` now, or null when it may:
    // the session runs, the remote player is on turn and the engine's board
    // takes the move as legal. The host judges its joiner's moves by it.
    const char* RemoteMoveRefusal(ChessMove move);

    static int32_t OtherColour(int32_t colour) { return colour < 0 ? -1 : 1 - colour; }

    FixedString<128> fen;
    ChessPlayer* players[2] = {nullptr, nullptr};
    int32_t currentColour = -1;
    int32_t state = kChessSessionIdle;
    int32_t peerState = 0;
    ChessEngine* engine;

private:
    bool HasKind(int32_t kind) const;
    // Stops a running think and waits for its end, so that the engine's
    // board is free and no position is left pending.
    void StopThink();
    // The engine's side to move, 0 without an engine.
    int32_t EngineSide() const;
    // Passes the engine's turn when its side to move is not the colour on turn.
    void AlignEngineSide();
    // The waiting player waits, the current one starts its turn.
    void StartTurns();
    void ResetPlayers();
    ChessPlayer* RemotePlayer();
    ChessPlayer* RemotePlayerToMove();
};

}  // namespace vk2
