#include "chessengine/chess_tables.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace vk2 {

ChessTables g_chessTables;
uint8_t g_popCount8[256];

void BuildKpkBitbase(uint32_t* words);  // chess_endgame.cpp

namespace {

std::once_flag g_tablesOnce;

// Additive lagged Fibonacci generator (lags 24 and 55) over a fixed seed.
class KeyRandom {
public:
    KeyRandom()
    {
        // The seed words come from a splitmix sequence of a fixed constant:
        // fixed and well mixed is all the keys need.
        uint64_t x = 0x5EED0F0C4E55ull;
        for (uint32_t& w : state_) {
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            w = uint32_t(z ^ (z >> 31));
        }
    }
    uint32_t Next()
    {
        uint32_t v = state_[j_] + state_[k_];
        state_[k_] = v;
        j_ = j_ == 0 ? 54 : j_ - 1;
        k_ = k_ == 0 ? 54 : k_ - 1;
        return v;
    }

private:
    uint32_t state_[55];
    int j_ = 23;
    int k_ = 54;
};

void Build()
{
    for (int i = 0; i < 256; ++i) g_popCount8[i] = uint8_t(g_popCount8[i >> 1] + (i & 1));
    ChessTables& t = g_chessTables;
    KeyRandom rnd;
    // The lowest bit of a position key's second word is the side to move, so
    // the entries leave it clear: XORing them in keeps it, and a move flips it.
    for (ChessKey& k : t.keys) {
        k.lo = rnd.Next();
        k.hi = rnd.Next() & ~1u;
    }
    for (uint8_t& m : t.castleMask) m = 15;
    t.castleMask[0x00] = 13;  // a1
    t.castleMask[0x70] = 14;  // h1
    t.castleMask[0x40] = 12;  // e1
    t.castleMask[0x07] = 7;   // a8
    t.castleMask[0x77] = 11;  // h8
    t.castleMask[0x47] = 3;   // e8

    for (int sq = 0; sq < 128; ++sq) {
        ChessStepTargets& kn = t.knightTargets[sq];
        ChessStepTargets& kg = t.kingTargets[sq];
        kn.count = kg.count = 0;
        for (int d = 0; d < 8; ++d) {
            t.rayLength[sq][d] = 0;
            t.rayMasks[sq][d] = 0;
            t.rayStops[sq][d] = 0;
        }
        if (!OnBoard(sq)) continue;
        for (int d = 0; d < 8; ++d)
            for (int r = sq + kKingSteps[d]; OnBoard(r); r += kKingSteps[d]) {
                t.rays[sq][d][t.rayLength[sq][d]++] = uint8_t(r);
                t.rayMasks[sq][d] |= SquareMask(r);
            }
        for (int d = 0; d < 8; ++d) {
            int n = t.rayLength[sq][d];
            t.rayStops[sq][d] = n ? SquareMask(t.rays[sq][d][n - 1]) : SquareMask(sq);
        }
        for (int s : kKnightSteps)
            if (OnBoard(sq + s)) kn.to[kn.count++] = uint8_t(sq + s);
        for (int s : kKingSteps)
            if (OnBoard(sq + s)) kg.to[kg.count++] = uint8_t(sq + s);
    }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            t.bitDistance[a][b] = uint8_t(std::max(std::abs((a >> 3) - (b >> 3)), std::abs((a & 7) - (b & 7))));
    for (int sq = 0; sq < 128; ++sq)
        for (int b = 0; b < 64; ++b) t.squareBitDistance[sq][b] = OnBoard(sq) ? t.bitDistance[SquareBit(sq)][b] : 0;
    for (int i = 0; i < 240; ++i) {
        t.attackTypes[i] = 0;
        t.direction[i] = 0;
    }
    for (int s : kKingSteps) t.attackTypes[s + 119] |= kVecKing;
    for (int s : kKnightSteps) t.attackTypes[s + 119] |= kVecKnight;
    // White pawns attack s - 15 and s + 17; black pawns s - 17 and s + 15.
    t.attackTypes[-15 + 119] |= kVecWhitePawn;
    t.attackTypes[17 + 119] |= kVecWhitePawn;
    t.attackTypes[-17 + 119] |= kVecBlackPawn;
    t.attackTypes[15 + 119] |= kVecBlackPawn;
    for (int d = 0; d < 8; ++d) {
        int step = kKingSteps[d];
        bool diag = d < 4;
        for (int from = 0; from < 128; ++from) {
            if (!OnBoard(from)) continue;
            for (int sq = from + step; OnBoard(sq); sq += step) {
                int diff = sq - from;
                t.attackTypes[diff + 119] |= diag ? kVecBishop : kVecRook;
                t.direction[diff + 119] = int8_t(step);
            }
        }
    }
    BuildKpkBitbase(t.kpk);
}

}  // namespace

void InitChessTables() { std::call_once(g_tablesOnce, Build); }

void FreeChessTables() {}


int PieceFromLetter(int c)
{
    switch (c) {
    case 'K': return 0;
    case 'B': return 1;
    case 'N': return 2;
    case 'R': return 3;
    case 'P': return 4;
    case 'Q': return 5;
    case 'k': return 8;
    case 'b': return 9;
    case 'n': return 10;
    case 'r': return 11;
    case 'p': return 12;
    case 'q': return 13;
    default: return 7;
    }
}

}  // namespace vk2
