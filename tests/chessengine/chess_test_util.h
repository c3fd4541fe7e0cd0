/*
 * Lets engine tests observe work that may happen on another thread, and gives them an independent
 * judge of mates. Log messages and search lines are gathered under a mutex, while finished
 * searches are counted in an atomic, so a test can poll for an end and then read what was
 * collected. The mate finder plays moves on the caller's board and takes each one back before
 * returning.
 */
#pragma once
// Shared helpers of the chess engine tests: log capture, a small computer
// player that owns thinks, and a brute-force mate finder.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chessengine/chess_board.h"
#include "chessengine/chess_engine.h"
#include "chessengine/chess_movegen.h"
#include "chessengine/chess_player.h"
#include "core/kernel/logger.h"

namespace vk2::test {

// Captures what the logger writes while the object lives (creating the logger when needed).
class ChessLogCapture : public LogSink {
public:
    ChessLogCapture()
    {
        if (!GetLogger()) CreateLogger();
        GetLogger()->AddSink(this, kLogMaskAll);
    }
    // Asks for the logger again, since it may be gone by now; a sink left registered would be
    // called after its object died.
    ~ChessLogCapture() override
    {
        if (Logger* logger = GetLogger()) logger->RemoveSink(this);
    }
    // Copies the texts, so entries don't depend on the caller's buffers; a null file is kept as an
    // empty name.
    void Write(uint32_t level, const char* file, int, const char* message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back({level, file ? file : "", message});
    }
    // The level and, if given, the file must match exactly, but the message only needs to contain
    // the part.
    bool Contains(uint32_t level, const std::string& part, const char* file = nullptr)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const Entry& e : entries)
            if (e.level == level && e.message.find(part) != std::string::npos && (!file || e.file == file)) return true;
        return false;
    }
    size_t Count(uint32_t level)
    {
        std::lock_guard<std::mutex> guard(lock);
        size_t n = 0;
        for (const Entry& e : entries) n += e.level == level;
        return n;
    }
    struct Entry {
        uint32_t level;
        std::string file;
        std::string message;
    };
    std::mutex lock;
    std::vector<Entry> entries;
};

constexpr uint32_t kLogError = uint32_t(LogLevel::ERROR);

// The computer player as the engine sees it: collects lines and search ends.
class ChessPlayerAI : public ChessPlayer {
public:
    ChessPlayerAI() : ChessPlayer(kChessPlayerAi) {}
    // Readiness follows the end of a search, not the first line, so GetNextMove may already have a
    // move while this is still false.
    bool IsMoveReady() override { return ends.load() > 0; }
    ChessMove GetNextMove() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines.empty() ? kNoMove : lines.back().moves[0];
    }
    void GetMoveList(ChessMoveList&, ChessMoveList&, ChessMoveList&) override {}
    const char* GetMoveText() override { return nullptr; }
    int32_t GetMoveKind() override { return 1; }
    void OnEngineLine(ChessMoveLine line) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
        lineThread = std::this_thread::get_id();
        // Runs with the lock held: a callback that calls LineCount or GetNextMove would lock the
        // same mutex twice.
        if (onLine) onLine(line);
    }
    void OnEngineSearchEnd(ChessEngine& engine, const ChessThinkParams&) override
    {
        int n = ends.fetch_add(1) + 1;
        // Starts another think from inside the end callback, but only for the first end, so it
        // can't repeat forever.
        if (retryOnFirstEnd && n == 1) engine.StartThink();
    }
    size_t LineCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines.size();
    }

    std::mutex lock;
    std::vector<ChessMoveLine> lines;
    std::thread::id lineThread;
    std::atomic<int> ends{0};
    bool retryOnFirstEnd = false;
    void (*onLine)(const ChessMoveLine&) = nullptr;
};

// Whether the side to move mates within `moves` of its own moves (full width).
inline bool MatesWithin(ChessBoard& b, int moves, ChessMove* first = nullptr);

inline bool HasLegalMove(ChessBoard& b)
{
    ChessMoveQuery query;
    QueryChessMove(b, kNoMove, query);
    return query.anyLegal;
}

inline bool MatesWithin(ChessBoard& b, int moves, ChessMove* first)
{
    ChessMove list[kMaxMoves];
    int n = GenerateAllMoves(b, list);
    for (int i = 0; i < n; ++i) {
        b.MakeMove(list[i]);
        // Generated moves may leave the own king in check, which shows only after they are made.
        if (b.LastMoveIllegal()) {
            b.UnmakeMove();
            continue;
        }
        bool win;
        // With no legal reply it is mate in check and stalemate otherwise, and only mate counts.
        if (!HasLegalMove(b)) {
            win = b.InCheck();
        } else if (moves <= 1) {
            win = false;
        } else {
            win = true;
            ChessMove replies[kMaxMoves];
            int rn = GenerateAllMoves(b, replies);
            for (int j = 0; j < rn && win; ++j) {
                b.MakeMove(replies[j]);
                // Every legal reply must still lose with one move fewer; for moves = 2 each needs
                // a mate in one. Illegal replies prove nothing and are passed over.
                if (!b.LastMoveIllegal() && !MatesWithin(b, moves - 1)) win = false;
                b.UnmakeMove();
            }
        }
        b.UnmakeMove();
        if (win) {
            // Written only on success, so without a mate the caller's move stays as it was.
            if (first) *first = list[i];
            return true;
        }
    }
    return false;
}

}  // namespace vk2::test
