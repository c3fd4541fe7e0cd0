/*
 * Keeps search results by position key in a power-of-two table, along with quiet-move counters,
 * the best-line table and the split of the hash memory. StoreNodeResult turns a node's result into
 * an entry, Store decides whether it may displace the old one, and Probe undoes the mate-score
 * shift made on storing. Allocate must run before Probe or Store, since both index the array
 * without a check.
 */
#include "chessengine/chess_trans_table.h"

#include <cstring>

#include "chessengine/chess_board.h"

namespace vk2 {

namespace {

// Flags of 7 set all three bound bits at once, which StoreNodeResult never does, so Probe and
// Store read them as an empty slot.
const ChessTransEntry kFreshEntry = {{0, 0}, kEmptyMove, 0, 0, 7, 0};
const int32_t kHistoryBonus[13] = {1, 3, 7, 15, 31, 63, 128, 256, 512, 1024, 2048, 4096, 8192};

int FloorLog2(uint64_t v)
{
    int n = -1;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

ChessTransTable::~ChessTransTable() { delete[] entries; }

void ChessTransTable::Allocate(int log2Entries)
{
    delete[] entries;
    count = 1u << log2Entries;
    mask = count - 1;
    entries = new ChessTransEntry[count];
    Clear();
}

void ChessTransTable::Clear()
{
    for (uint32_t i = 0; i < count; ++i) entries[i] = kFreshEntry;
    age = 127;
}

bool ChessTransTable::Probe(const ChessKey& key, int ply, ChessTransEntry* out) const
{
    const ChessTransEntry& e = entries[key.hi & mask];
    if (e.key != key || (e.flags & kBoundMask) == 7) return false;
    *out = e;
    // Exact mate scores are stored relative to their node: 31990 found at ply 5 is stored as 31994
    // and comes back as 31992 when probed at ply 3.
    if (e.flags & kBoundExact) {
        if (e.score > kMateBound) out->score = e.score - (ply - 1);
        else if (e.score < -kMateBound) out->score = e.score + (ply - 1);
    }
    return true;
}

void ChessTransTable::Store(const ChessTransEntry& e)
{
    ChessTransEntry& old = entries[e.key.hi & mask];
    // Only a different position of the current age can defend its slot: it stays if deeper, or if
    // equally deep and exact against a mere bound. An entry of another age or with the same key is
    // always replaced.
    if (old.age == age && old.key != e.key && (old.flags & kBoundMask) != 7) {
        if (old.depth > e.depth) return;
        if (old.depth == e.depth && (old.flags & kBoundExact) && !(e.flags & kBoundExact)) return;
    }
    old = e;
    old.age = age;
}

void StoreNodeResult(ChessTransTable& tt, const ChessKey& key, int r, uint8_t threatFlags, int ply, int depth,
                     ChessMove best, int alpha, int beta)
{
    ChessTransEntry e;
    e.key = key;
    e.move = best.IsValid() ? best : kEmptyMove;
    e.depth = int16_t(depth);
    uint8_t bound;
    int score = r;
    if (r <= alpha) {
        bound = kBoundUpper;
        if (score < -kMateBound) {
            // The clipped value is still a true upper bound and no longer depends on the ply,
            // which matters because Probe shifts exact scores only.
            score = -kMateBound;
            e.depth = 60;
        }
    } else if (r >= beta) {
        bound = kBoundLower;
        if (score > kMateBound) {
            score = kMateBound;
            e.depth = 60;
        }
    } else {
        bound = kBoundExact;
        if (score > kMateBound) {
            score = r + ply - 1;
            e.depth = 60;
        } else if (score < -kMateBound) {
            score = r - ply + 1;
            e.depth = 60;
        }
    }
    e.score = score;
    e.flags = uint8_t(bound | (threatFlags & kThreatMask));
    e.age = tt.age;
    tt.Store(e);
}

void ChessHistoryStats::Clear() { std::memset(data, 0, sizeof(data)); }

void ChessHistoryStats::CountTried(ChessMove m)
{
    if (!m.IsQuiet()) return;
    // On-board target squares have bit 3 clear, so the slot 8 further on is free to hold the
    // success count beside the tried count.
    int32_t* t = &data[m.to + m.from * 128];
    if (++t[0] >= 16384) {
        t[8] = (t[8] + 1) / 2;
        t[0] = (t[0] + 1) / 2;
    }
}

void ChessHistoryStats::CountSuccess(ChessMove m)
{
    if (!m.IsQuiet()) return;
    int32_t* t = &data[m.to + m.from * 128];
    ++t[0];
    ++t[8];
    if (t[0] > 16383) {
        t[8] = (t[8] + 1) / 2;
        t[0] = (t[0] + 1) / 2;
    }
}

bool ChessHistoryStats::SuccessPercent(ChessMove m, int* percent) const
{
    const int32_t* t = &data[m.to + m.from * 128];
    if (t[0] < 5) return false;
    *percent = t[8] * 100 / t[0];
    return true;
}

void ChessHistoryStats::Rescale()
{
    for (int from = 0; from < 128; ++from) {
        if (!OnBoard(from)) continue;
        for (int to = 0; to < 128; ++to) {
            if (!OnBoard(to)) continue;
            int32_t* t = &data[to + from * 128];
            if (t[0] > 100) {
                t[8] = t[8] * 100 / t[0];
                t[0] = 100;
            }
        }
    }
}

void AgeHistory(int32_t* history)
{
    for (int color = 0; color < 2; ++color) {
        int32_t largest = 0;
        for (int i = 0; i < 16384; ++i)
            if ((i & 8) == color * 8 && history[i] > largest) largest = history[i];
        if (largest <= 0) continue;
        // Shifting by about half the bit length brings the largest value near its square root:
        // 1000 gives a shift of 5 and becomes 31.
        int shift = (FloorLog2(uint64_t(largest)) + 1) / 2;
        for (int i = 0; i < 16384; ++i)
            if ((i & 8) == color * 8) history[i] >>= shift;
    }
}

void AddHistoryBonus(int32_t* history, ChessMove m, int depth)
{
    if (depth < 0) depth = 0;
    if (depth > 12) depth = 12;
    int32_t& h = history[HistoryIndex(m)];
    if (h < (1 << 30)) h += kHistoryBonus[depth];
}

ChessLineTable::ChessLineTable()
{
    for (auto& row : rows)
        for (ChessMove& m : row) m = kEmptyMove;
}

void ChessLineTable::UpdateLine(int ply, ChessMove m)
{
    if (ply < 0 || ply >= kRows - 1) return;
    ChessMove* row = rows[ply];
    row[ply] = m;
    int c = ply + 1;
    if (ply + 1 < kRows) {
        const ChessMove* child = rows[ply + 1];
        for (; c <= 60 && c < kRows - 1; ++c) {
            ChessMove cm = child[c];
            if (!cm.IsValid()) break;
            row[c] = cm;
        }
    }
    // This terminator ends the copy made by the parent ply, which would otherwise run on into
    // moves of an older line.
    if (c < kRows) row[c] = kEmptyMove;
}

void ChessLineTable::SaveRootLine() { std::memcpy(rows[kRows], rows[0], sizeof(rows[0])); }

void ChessLineTable::RestoreRootLine()
{
    std::memcpy(rows[0], rows[kRows], sizeof(rows[0]));
    // Without this, the next UpdateLine at ply 0 could append a stale child line to its move.
    rows[1][1] = kEmptyMove;
}

ChessCacheSizes ComputeCacheSizes(int hashMegabytes)
{
    int h = hashMegabytes & 4095;
    if (h == 0) h = 1;
    uint64_t M = uint64_t(h) << 20;
    ChessCacheSizes out;
    // Table entries take 20 bytes, and the table shrinks until more than a quarter of the memory
    // is left over. For 4 MB this gives 2^17 table entries, 65536 evaluation entries and 4096
    // entries in each of the three smaller caches.
    int n = FloorLog2(M / 20);
    while (n > 0 && M - 20 * (uint64_t(1) << n) <= M / 4) --n;
    out.ttLog2 = n;
    uint64_t R = M - 20 * (uint64_t(1) << n);
    int m = FloorLog2(R / 12);
    if (m > 0 && 12 * (uint64_t(1) << m) == R) --m;
    if (m < 0) m = 0;
    out.evalEntries = 1u << m;
    R -= 12 * (uint64_t(1) << m);
    uint64_t k = R / 136;
    uint32_t p = 1;
    while (uint64_t(p) * 2 <= k) p *= 2;
    out.pawnEntries = out.materialEntries = out.kingPawnEntries = p;
    return out;
}

}  // namespace vk2
