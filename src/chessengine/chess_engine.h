#pragma once
// The chess engine's entry point for the rest of the system: keeps the
// engine's copy of the game position, starts a think for the computer player
// that asked for it (inline or as a background job), passes every improved
// line to that player and defers position changes that arrive meanwhile.
#include <atomic>
#include <cstdint>

#include "chessengine/chess_movegen.h"
#include "chessengine/chess_search.h"
#include "chessengine/chess_types.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class ChessPlayer;

// Limits of one think, owned by the player; it must stay valid while the think runs.
struct ChessThinkParams {
    float thinkTime = 0.0f;  // seconds
    int32_t depth = 60;      // maximum number of iterations
};

// A scored line reported to the player.
struct ChessMoveLine {
    uint32_t count = 0;
    ChessMove moves[16];
    int16_t score = 0;
    uint16_t nextIndex = 0;

    // Copies the move count and that many moves (score and index are the caller's).
    static void CopyTo(const ChessMoveLine& source, ChessMoveLine& destination);
};

struct ChessOpeningMoves {
    int32_t count = 0;
    ChessMove moves[256];
};

class ChessEngine : public ChessLineSink {
public:
    ChessEngine();
    virtual ~ChessEngine();
    ChessEngine(const ChessEngine&) = delete;
    ChessEngine& operator=(const ChessEngine&) = delete;

    // Builds the tables, the search core and its caches and opens the book.
    bool Init();

    // True while the background job of the last think runs.
    bool IsThinking() const { return jobRunning_.load(std::memory_order_acquire); }
    // Thinks for `owner` within `thinkParams`; while a think runs, the request
    // is recorded, the running think aborted, and Update starts the new one.
    void StartThink();
    // Per-frame poll on the main thread: applies a deferred position, starts a
    // deferred think.
    void Update();
    void SetPositionFen(const char* text);
    void SetPosition(const char* text) { SetPositionFen(text); }
    void ApplyMoveChecked(const char* text);
    // Seconds left of the running think, -1 when no job runs.
    float GetThinkTimeLeft() const;
    // Book moves for the engine's position (none without a book).
    void GetOpeningMoves(ChessOpeningMoves& out) const;
    // Stops a running think (a player leaving its session).
    void AbortSearch();
    // The engine's position as FEN.
    const char* GetFen() const;
    // The rules on the engine's position: whether `move` is legal, whether
    // any move is, whether the side to move is in check. False (nothing
    // answered) while a think runs, since the think owns the board.
    bool QueryMove(ChessMove move, ChessMoveQuery& out);

    static const char* MoveToText(ChessMove move);
    // "e2e4" or "e7e8q"; kNoMove (from 0x88) for any other text.
    static ChessMove MoveFromText(const char* text);
    // Advances a kept line when the opponent played the expected reply, else empties it.
    static void MatchesExpectedLine(ChessMove move, ChessMoveLine& line);
    static int32_t PlayerTypeFromName(const char* name);

    void ReportLine(const ChessMove* moves, int count, int score) override;

    // Set by the computer player before each think (main thread).
    ChessPlayer* owner = nullptr;
    const ChessThinkParams* thinkParams = nullptr;

    ChessSearchCore* Core() { return core_; }
    int LinesReported() const { return linesReported_.load(std::memory_order_relaxed); }

private:
    static void ThinkJobEntry(void* engine, void* unused);
    void RunThink();
    void ThinkJob();
    bool ApplyFen(const char* text);

    ChessSearchCore* core_ = nullptr;
    std::atomic<bool> thinkRequested_{false};
    FixedString<128> pendingPosition_;
    bool hasPending_ = false;
    std::atomic<int32_t> linesReported_{0};
    int32_t jobSlot_ = -1;
    std::atomic<bool> jobRunning_{false};
    // The owner and limits of the think that runs (copied when it starts).
    ChessPlayer* jobOwner_ = nullptr;
    ChessThinkParams jobParams_;
    const ChessThinkParams* jobParamsSource_ = nullptr;
};

}  // namespace vk2
