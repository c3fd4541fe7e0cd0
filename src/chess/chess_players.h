#pragma once
// The three kinds of chess player behind the engine's player interface: the
// computer player that asks the engine to think and keeps the scored lines it
// reports, the local player whose move the scripts enter, and the remote
// player whose move arrives from the peer of a network game.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "chessengine/chess_engine.h"
#include "chessengine/chess_player.h"
#include "core/text/fixed_string.h"

namespace vk2 {

enum ChessMoveKind : int32_t { kChessNoMoveEntered = 0, kChessPackedMove = 1, kChessMoveText = 2 };

// A list the session fills through GetMoveList: up to 64 32-bit items.
struct ChessMoveList {
    static constexpr uint32_t kCapacity = 64;
    uint32_t count = 0;
    uint32_t items[kCapacity] = {};
    void Append(uint32_t value)
    {
        if (count < kCapacity) items[count++] = value;
    }
};

// The strength of a computer player.
struct ChessDifficulty {
    float time = 0.05f;  // think time limit, seconds
    uint8_t depth = 40;  // depth limit, plies
    int32_t elo = 0;     // carried along, read by nobody
};

class ChessPlayerAI : public ChessPlayer {
public:
    static constexpr uint32_t kMaxLines = 64;

    explicit ChessPlayerAI(ChessEngine* engine);
    ~ChessPlayerAI() override;

    void Attach(ChessSession* newSession) override;
    int Detach() override;
    void StartWaiting() override;
    void StartTurn() override;
    void Rethink() override;
    bool IsMoveReady() override;
    ChessMove GetNextMove() override;
    void GetMoveList(ChessMoveList& moves, ChessMoveList& scores, ChessMoveList& lengths) override;
    const char* GetMoveText() override { return nullptr; }
    int32_t GetMoveKind() override { return kChessPackedMove; }
    void OnOpponentMove(ChessMove move) override;
    void SelectMove(int32_t index) override;
    void Reset() override;
    void OnEngineLine(ChessMoveLine line) override;
    void OnEngineSearchEnd(ChessEngine& engine, const ChessThinkParams& params) override;
    float GetThinkTimeLeft() override;

    // The think running for this player no longer counts: its lines and its
    // end are ignored (the session stops it before changing the board).
    void CancelThink() { thinking_.store(false, std::memory_order_release); }
    bool IsThinkPending() const { return thinking_.load(std::memory_order_acquire); }

    // The limits of the next think and the configured ones (equal except
    // during a retry). Written through SetDifficulty while no think runs.
    ChessDifficulty current;
    ChessDifficulty saved;
    void SetDifficulty(const ChessDifficulty& difficulty);

    uint32_t LineCount();
    ChessMoveLine Line(uint32_t index);
    // Index of the best line, -1 when none.
    int32_t BestIndex();

    ChessEngine* engine;

private:
    void ClearLines();
    void BeginThink();
    static ChessMove MoveAt(const ChessMoveLine& line);

    std::mutex lock_;
    uint32_t lineCount_ = 0;
    ChessMoveLine lines_[kMaxLines];
    int32_t best_ = -1;
    std::atomic<bool> moveFound_{false};
    std::atomic<bool> thinking_{false};
    // The limits handed to the engine, filled from `current` before each think.
    ChessThinkParams params_;
};

// The local and the remote player: a move entered from outside.
class ChessPlayerEntered : public ChessPlayer {
public:
    explicit ChessPlayerEntered(int32_t kind) : ChessPlayer(kind) {}

    void Attach(ChessSession* newSession) override;
    void StartWaiting() override;
    void StartTurn() override;
    void Rethink() override { StartTurn(); }
    bool IsMoveReady() override { return enteredKind != kChessNoMoveEntered; }
    ChessMove GetNextMove() override { return move; }
    void GetMoveList(ChessMoveList& moves, ChessMoveList& scores, ChessMoveList& lengths) override;
    const char* GetMoveText() override { return moveText.CStr(); }
    int32_t GetMoveKind() override { return enteredKind; }
    void Reset() override { enteredKind = kChessNoMoveEntered; }
    void EnterMoveText(const char* text) override;
    void EnterMove(ChessMove newMove) override;

    int32_t enteredKind = kChessNoMoveEntered;
    ChessMove move = kNoMove;
    FixedString<128> moveText;

private:
    const char* KindName() const { return kind == kChessPlayerRemote ? "remote" : "local"; }
};

class ChessPlayerLocal : public ChessPlayerEntered {
public:
    ChessPlayerLocal() : ChessPlayerEntered(kChessPlayerLocal) {}
    // Also takes the player's name: the network nickname in a network game,
    // else the profile's name.
    void Attach(ChessSession* newSession) override;
};

class ChessPlayerRemote : public ChessPlayerEntered {
public:
    ChessPlayerRemote() : ChessPlayerEntered(kChessPlayerRemote) {}
    // A remote player's time is not counted.
    void Update(float) override {}
    bool IsReady() override { return ready; }

    bool ready = false;
};

// "ai", "local", "remote", or null for another kind.
const char* ChessPlayerKindName(int32_t kind);

}  // namespace vk2
