#pragma once
// The base of the chess players (computer, local, remote). The part that
// lives with the engine: the common fields, the turn bookkeeping, and the
// report operations the engine calls on the computer player that owns a think.
#include <cstdint>

#include "chessengine/chess_types.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class ChessEngine;
class ChessSession;
struct ChessMoveList;
struct ChessThinkParams;
struct ChessMoveLine;

enum ChessPlayerKind : int32_t { kChessPlayerAi = 0, kChessPlayerLocal = 1, kChessPlayerRemote = 2 };
enum ChessPlayerState : int32_t { kChessPlayerIdle = 0, kChessPlayerWaiting = 1, kChessPlayerOnTurn = 2 };

class ChessPlayer {
public:
    explicit ChessPlayer(int32_t kind) : kind(kind) {}
    virtual ~ChessPlayer();

    // Adds the elapsed seconds to the think time while on turn.
    virtual void Update(float seconds);
    // Joins a session: think time 0, idle.
    virtual void Attach(ChessSession* newSession);
    // Leaves the session: idle; returns 0.
    virtual int Detach();
    virtual void StartWaiting();
    virtual void StartTurn();
    virtual void Rethink();
    virtual bool IsMoveReady() = 0;
    virtual ChessMove GetNextMove() = 0;
    virtual void GetMoveList(ChessMoveList& moves, ChessMoveList& scores, ChessMoveList& lengths) = 0;
    virtual const char* GetMoveText() = 0;
    virtual int32_t GetMoveKind() = 0;
    virtual void OnOpponentMove(ChessMove move);
    virtual void SelectMove(int32_t index);
    virtual void Reset();
    virtual bool IsReady();
    virtual void EnterMoveText(const char* text);
    virtual void EnterMove(ChessMove move);
    // Engine reports to the player that asked for the think; with threading on
    // they arrive on the think job's thread.
    virtual void OnEngineLine(ChessMoveLine line);
    virtual void OnEngineSearchEnd(ChessEngine& engine, const ChessThinkParams& params);
    virtual float GetThinkTimeLeft();

    int32_t kind;
    int32_t state = kChessPlayerIdle;
    ChessSession* session = nullptr;
    float thinkTime = 0.0f;
    FixedString<16> name;
};

}  // namespace vk2
