#pragma once
// The search: iterative deepening over a principal-variation alpha-beta search
// with aspiration windows, the transposition table, null moves, reductions
// driven by measured success rates, futility pruning, fractional extensions
// and a quiescence search. Scores are centipawns from the side to move.
#include <atomic>
#include <cstdint>

#include "chessengine/chess_board.h"
#include "chessengine/chess_eval.h"
#include "chessengine/chess_position.h"
#include "chessengine/chess_trans_table.h"

namespace vk2 {

class OpeningBook;
class ChessSearcher;

// Receives every improved root line while a search runs.
class ChessLineSink {
public:
    virtual ~ChessLineSink() = default;
    virtual void ReportLine(const ChessMove* moves, int count, int score) = 0;
};

constexpr int kKeyHistorySize = 162;

// Abort reasons.
constexpr int kAbortNewRequest = 1;
constexpr int kAbortTime = 2;

struct ChessSearchCore {
    ChessSearchCore();
    ~ChessSearchCore();
    ChessSearchCore(const ChessSearchCore&) = delete;
    ChessSearchCore& operator=(const ChessSearchCore&) = delete;

    // Sizes the table and the evaluation caches from hashMegabytes.
    void SizeCaches();
    // Position record -> board, caches of the board and the table cleared, key
    // history restarted. False when the record is refused.
    bool SetPosition(const ChessPosition& pos, bool clearCaches);
    // Sets the abort flag with a reason (any thread).
    void Abort(int reason)
    {
        abortReason.store(reason, std::memory_order_relaxed);
        abortFlag.store(true, std::memory_order_release);
    }
    bool Aborted() const { return abortFlag.load(std::memory_order_relaxed); }
    // Runs one think on the current board: deadlines, counters, Think. The
    // abort flag is cleared first unless the caller already did (a think job
    // clears it before it is handed over, so that an early abort is kept).
    void Search(ChessMove* outMove, int* outScore, bool clearAbort = true);
    void ClearAbort()
    {
        abortReason.store(0, std::memory_order_relaxed);
        abortFlag.store(false, std::memory_order_release);
    }

    ChessPosition position;
    std::atomic<bool> abortFlag{false};
    std::atomic<int> abortReason{0};
    bool stopAllowed = false;
    std::atomic<int64_t> startTime{0};
    int64_t softDeadline = 0, perMoveDeadline = 0, hardDeadline = 0;
    int maxIterations = 60;
    int iterationsDone = 0;
    int16_t keyCount = 0;
    ChessKey keys[kKeyHistorySize];
    ChessBoard* board = nullptr;
    ChessEvalContext* eval = nullptr;
    ChessTransTable* table = nullptr;
    ChessSearcher* searcher = nullptr;
    int hashMegabytes = 4;
    int depthLimit = 60;
    std::atomic<float> thinkTime{0.0f};
    ChessLineSink* sink = nullptr;
};

class ChessSearcher {
public:
    explicit ChessSearcher(ChessSearchCore& core);
    ~ChessSearcher();

    // The whole root procedure; outMove is kNoMove when there is none.
    void Think(ChessMove* outMove, int* outScore);
    int SearchRoot(int depth, int alpha, int beta, ChessMove* outMove, int* outScore);
    int AlphaBeta(int depth, int alpha, int beta, bool nullAllowed);
    int Quiesce(int alpha, int beta);

    // Root list after preparation (for tests and tools).
    int RootCount() const { return rootCount_; }
    ChessMove RootMove(int i) const { return rootMoves_[i]; }
    int Iteration() const { return iteration_; }

    OpeningBook* book = nullptr;
    ChessLineTable lines;
    ChessHistoryStats stats;

private:
    void Prepare();
    void ReportRootLine(int score);
    bool ThreatTest(int margin);
    int ReSearchRising(ChessMove m, int depth, int score);
    bool IsRepetition() const;

    ChessSearchCore& core_;
    ChessBoard& board_;
    ChessEvalContext& eval_;
    ChessTransTable& table_;
    int16_t rootCount_ = 0;
    ChessMove rootMoves_[kMaxMoves];
    int32_t rootScores_[kMaxMoves];
    int16_t notMated_ = 0;
    int16_t iteration_ = 0;
    int16_t maxQuiescePly_ = 0;
    int16_t hardCountdown_ = 5000;
    int16_t countdown255_ = 255;
    int16_t extensionDivisor_ = 200;
};

// Reduction thresholds in percent by piece type, target square and colour.
const uint8_t* ReductionThresholds();

}  // namespace vk2
