#pragma once
// Tables computed once for the whole engine: position-key randoms, castling
// masks, square-set bits, attack vectors and the king-and-pawn bitbase.
#include <cstdint>

#include "chessengine/chess_types.h"

namespace vk2 {

// A two-word position key; the second word selects cache buckets.
struct ChessKey {
    uint32_t lo;  // verifies
    uint32_t hi;  // selects the bucket
    bool operator==(const ChessKey& o) const { return lo == o.lo && hi == o.hi; }
    bool operator!=(const ChessKey& o) const { return !(*this == o); }
    ChessKey& operator^=(const ChessKey& o) { lo ^= o.lo; hi ^= o.hi; return *this; }
};

// The on-board squares a knight or a king on a square reaches, in the order of
// kKnightSteps / kKingSteps.
struct ChessStepTargets {
    uint8_t count;
    uint8_t to[8];
};

struct ChessTables {
    ChessKey keys[1024];
    ChessStepTargets knightTargets[128];
    ChessStepTargets kingTargets[128];
    // Squares from a square to the edge along each of the eight king steps.
    uint8_t rayLength[128][8];
    uint8_t rays[128][8][7];
    // The same rays as square sets.
    uint64_t rayMasks[128][8];
    // The bit of each ray's last square (of the square itself for an empty
    // ray): ORed into the blockers, it makes every ray end at a set bit.
    uint64_t rayStops[128][8];
    // King distance between two squares, by square-set bit.
    uint8_t bitDistance[64][64];
    // The same distances with the first square by its 0x88 number, which
    // saves the slider updates converting it.
    uint8_t squareBitDistance[128][64];
    uint8_t castleMask[128];
    // Attack vectors by square difference + 119.
    uint8_t attackTypes[240];
    int8_t direction[240];
    // King-and-pawn bitbase, 6144 words.
    uint32_t kpk[6144];
};

// Bits of ChessTables::attackTypes.
constexpr uint8_t kVecKing = 1, kVecBishop = 2, kVecKnight = 4, kVecRook = 8, kVecWhitePawn = 16,
                  kVecBlackPawn = 32;

// Builds the tables on first call (thread safe); later calls do nothing.
void InitChessTables();
// The tables live for the whole process; kept for symmetry with InitChessTables.
void FreeChessTables();
extern ChessTables g_chessTables;
inline const ChessTables& Tables() { return g_chessTables; }

// Key entry of a piece code on a square. An on-board square has bit 3 clear,
// so the square and code parts add; as a sum, the code part is computed once
// for both squares of a move.
inline int KeyIndex(int code, int sq) { return sq * 8 + (((code & 8) << 3) | (code & 7)); }
inline const ChessKey& PieceKey(int code, int sq) { return Tables().keys[KeyIndex(code, sq)]; }
inline const ChessKey& CastleKey(int rights) { return Tables().keys[rights * 8 + 6]; }
inline const ChessKey& EnPassantKey(int sq) { return Tables().keys[sq * 8 + 7]; }
// First word of the material-key entry for `count` pieces of `code`.
inline uint32_t MaterialKeyPart(int code, int count) { return Tables().keys[(count * 16 + code) & 1023].lo; }

// Bit of a square in a 64-bit square set: a1 bit 0, a2 bit 1, ..., h8 bit 63.
inline int SquareBit(int sq) { return (sq >> 4) * 8 + (sq & 7); }
// The single-square sets by 0x88 square, built at compile time: a load is
// cheaper than the shifts, and no initialisation order to mind.
struct ChessSquareMasks {
    uint64_t bits[128];
    constexpr ChessSquareMasks() : bits()
    {
        for (int sq = 0; sq < 128; ++sq) bits[sq] = uint64_t(1) << ((sq >> 4) * 8 + (sq & 7));
    }
};
inline constexpr ChessSquareMasks kSquareMasks{};
inline uint64_t SquareMask(int sq) { return kSquareMasks.bits[sq]; }

inline uint8_t AttackTypesFor(int diff) { return Tables().attackTypes[diff + 119]; }
// Unit step from the first square toward the second, 0 when not on a line.
inline int LineStep(int fromSq, int toSq) { return Tables().direction[toSq - fromSq + 119]; }

// Direction index (order of kKingSteps) of a unit step.
inline int StepDirection(int step)
{
    static constexpr int8_t kByStep[35] = {2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0,
                                           4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 6, 1};
    return kByStep[step + 17];
}

inline int LowBit16(uint32_t m) { return m ? __builtin_ctz(m) : 127; }
// Population count of a 16-bit value from a byte table (no processor
// instruction assumed); the table is small enough to stay in the first-level
// cache.
extern uint8_t g_popCount8[256];
inline int PopCount16(uint32_t m) { return g_popCount8[m & 0xFF] + g_popCount8[(m >> 8) & 0xFF]; }

}  // namespace vk2
