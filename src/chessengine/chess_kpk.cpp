// King-and-pawn-against-king bitbase. The attacker only moves its pawn; the
// defender moves its king or stays. Coordinates: high nibble = ranks to the
// promotion rank (0 promotion, 6 start), low nibble = file.
#include <cstring>

#include "chessengine/chess_tables.h"

namespace vk2 {

namespace {

uint32_t* g_words = nullptr;
int g_row = 0;  // pawn row being built

inline bool Off(int sq) { return sq < 0 || (sq & 0x88) != 0; }
inline int R(int sq) { return sq >> 4; }
inline int F(int sq) { return sq & 15; }
inline bool Adjacent(int a, int b)
{
    int dr = R(a) - R(b), df = F(a) - F(b);
    return dr >= -1 && dr <= 1 && df >= -1 && df <= 1;
}
inline int WordIndex(int p, int d, int s) { return ((R(p) - 1) * 8 + F(p)) * 128 + (R(d) * 8 + F(d)) * 2 + s; }
inline int BitIndex(int a) { return R(a) * 4 + F(a); }

// Steps in bitbase coordinates (rank in the high nibble).
const int kBitbaseSteps[8] = {-15, 17, -17, 15, 1, -16, 16, -1};

bool AttackerWins(int d, int p, int a);

bool DefenderLoses(int p, int a, int d)
{
    if (R(p) >= 1 && R(p) < g_row) return (g_words[WordIndex(p, d, 0)] >> BitIndex(a)) & 1;
    for (int step : kBitbaseSteps)
        if (!AttackerWins(d + step, p, a)) return false;
    return AttackerWins(d, p, a);
}

bool AttackerWins(int d, int p, int a)
{
    if (Off(d) || d == a || Adjacent(d, a) || d == p - 17 || d == p - 15) return true;
    if (d == p) return false;
    if (R(p) == 0) return true;
    int front = p - 16;
    if (d == front || a == front) return false;
    if (p + 8 < d && (p - 8 < a || F(p) != F(a))) return true;
    if (R(p) < 6) return DefenderLoses(front, a, d);
    int front2 = p - 32;
    if (d == front2 || a == front2) return false;
    return DefenderLoses(front2, a, d);
}

}  // namespace

void BuildKpkBitbase(uint32_t* words)
{
    std::memset(words, 0, sizeof(uint32_t) * 6144);
    g_words = words;
    for (int pr = 1; pr <= 6; ++pr) {
        g_row = pr;
        for (int pf = 0; pf < 8; ++pf) {
            int p = pr * 16 + pf;
            for (int dr = 0; dr < 8; ++dr)
                for (int df = 0; df < 8; ++df) {
                    int d = dr * 16 + df;
                    uint32_t att = 0, def = 0;
                    for (int ar = 0; ar < 8; ++ar)
                        for (int af = 0; af < 4; ++af) {
                            int a = ar * 16 + af;
                            uint32_t bit = 1u << BitIndex(a);
                            if (AttackerWins(d, p, a)) att |= bit;
                            if (DefenderLoses(p, a, d)) def |= bit;
                        }
                    words[WordIndex(p, d, 1)] = att;
                    words[WordIndex(p, d, 0)] = def;
                }
        }
    }
    g_words = nullptr;
    g_row = 0;
}

bool KpkProbe(int pawn, int pawnColor, int attackingKing, int defendingKing, bool attackerToMove)
{
    // Engine squares are file * 16 + rank; the bitbase counts ranks from the
    // pawn's promotion rank and puts the rank in the high nibble.
    auto convert = [pawnColor](int sq) {
        int r = pawnColor == kWhite ? 7 - SqRank(sq) : SqRank(sq);
        return r * 16 + SqFile(sq);
    };
    int p = convert(pawn), a = convert(attackingKing), d = convert(defendingKing);
    if (R(p) < 1 || R(p) > 6) return false;
    if (F(a) >= 4) {
        p ^= 7;
        a ^= 7;
        d ^= 7;
    }
    return (Tables().kpk[WordIndex(p, d, attackerToMove ? 1 : 0)] >> BitIndex(a)) & 1;
}

}  // namespace vk2
