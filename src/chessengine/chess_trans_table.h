#pragma once
// What the search keeps between nodes and iterations: the transposition table,
// the principal-variation table, the late-move statistics and the quiet-move
// history, plus the division of the hash size between the table and the
// evaluation caches.
#include <cstdint>

#include "chessengine/chess_tables.h"
#include "chessengine/chess_types.h"

namespace vk2 {

// Entry flags.
constexpr uint8_t kBoundUpper = 1, kBoundLower = 2, kBoundExact = 4, kBoundMask = 7;
constexpr uint8_t kThreatMate = 0x08, kThreatNull = 0x10, kThreatExtended = 0x20, kThreatMask = 0xF8;

struct ChessTransEntry {
    ChessKey key;
    ChessMove move;
    int32_t score;
    int16_t depth;
    uint8_t flags;
    uint8_t age;
};
static_assert(sizeof(ChessTransEntry) == 20, "transposition entries are 20 bytes");

class ChessTransTable {
public:
    ChessTransTable() = default;
    ~ChessTransTable();
    ChessTransTable(const ChessTransTable&) = delete;
    ChessTransTable& operator=(const ChessTransTable&) = delete;

    // Allocates 2^log2 entries, all fresh.
    void Allocate(int log2Entries);
    // A hit needs both key words and a non-empty entry; the score of an exact
    // mate entry comes back adjusted by the probing ply.
    bool Probe(const ChessKey& key, int ply, ChessTransEntry* out) const;
    // Stores under the replacement rule; the entry takes the current age.
    void Store(const ChessTransEntry& e);
    void Clear();
    void NextAge() { age = age == 0 ? 127 : uint8_t(age - 1); }

    ChessTransEntry* entries = nullptr;
    uint32_t count = 0;
    uint32_t mask = 0;
    uint8_t age = 127;
};

// Classifies a node result against the window it was called with, adjusts mate
// scores and stores it.
void StoreNodeResult(ChessTransTable& tt, const ChessKey& key, int r, uint8_t threatFlags, int ply, int depth,
                     ChessMove best, int alpha, int beta);

// Late-move statistics of quiet moves: tried and success counts per (from, to).
struct ChessHistoryStats {
    int32_t data[16384];
    ChessHistoryStats() { Clear(); }
    void Clear();
    void CountTried(ChessMove m);
    void CountSuccess(ChessMove m);
    // Success percentage; false while the tried count is below 5.
    bool SuccessPercent(ChessMove m, int* percent) const;
    void Rescale();
    int32_t Tried(ChessMove m) const { return data[m.to + m.from * 128]; }
    int32_t Success(ChessMove m) const { return data[m.to + m.from * 128 + 8]; }
};

// Quiet-move history (16384 ints owned by the board).
void AgeHistory(int32_t* history);
void AddHistoryBonus(int32_t* history, ChessMove m, int depth);

// Principal-variation table: row p holds the line from ply p from column p.
struct ChessLineTable {
    static constexpr int kRows = 62;
    ChessMove rows[kRows + 1][kRows];
    ChessLineTable();
    void ClearRow(int ply) { rows[ply][ply] = kEmptyMove; }
    void UpdateLine(int ply, ChessMove m);
    void SaveRootLine();
    void RestoreRootLine();
};

// Sizes of the table and the four evaluation caches for a hash size in MB.
struct ChessCacheSizes {
    int ttLog2;
    uint32_t evalEntries;
    uint32_t pawnEntries;
    uint32_t materialEntries;
    uint32_t kingPawnEntries;
};
ChessCacheSizes ComputeCacheSizes(int hashMegabytes);

}  // namespace vk2
