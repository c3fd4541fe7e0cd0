// Pawn-structure and king-and-pawn records, and the shared weights and
// piece-square tables of the positional evaluation.
#include <algorithm>
#include <cstdlib>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_eval.h"

namespace vk2 {

const int kEvalWeights[168] = {
    // 0-15 weak pawn by number of enemy attackers
    0, 8, 16, 27, 40, 45, 50, 55, 60, 60, 60, 60, 60, 60, 60, 60,
    // 16-23 doubled pawn by file
    7, 8, 9, 11, 11, 9, 8, 7,
    // 24-31 isolated pawn by file
    8, 10, 12, 15, 15, 12, 10, 8,
    // 32-39 passed pawn by rank
    0, 10, 15, 25, 40, 65, 90, 0,
    // 40-47 supported passed pawn extra by rank
    0, 2, 4, 7, 15, 25, 40, 0,
    // 48-55 unstoppable passed pawn by rank
    0, 700, 720, 740, 760, 780, 800, 0,
    // 56-63 race bonus by moves to promotion
    0, 600, 400, 200, 100, 50, 30, 0,
    // 64-71 unprotected pawn in pawn endings by enemy king distance
    0, 20, 10, 5, 0, 0, 0, 0,
    // 72-79 isolated pawn in pawn endings
    20, 20, 20, 20, 20, 20, 20, 20,
    // 80-87 doubled pawn in pawn endings by file
    15, 20, 22, 25, 25, 22, 20, 15,
    // 88-95 passed pawn the enemy king cannot stop, by rank
    0, 40, 50, 70, 90, 110, 120, 0,
    // 96-103 end-game king mobility by safe empty neighbour squares
    80, 40, 20, 0, 0, 0, 0, 0,
    // 104-118 unused
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 119-167 king-attack scale by attack units
    0, 10, 25, 48, 70, 105, 150, 200, 270, 350, 430, 510, 590, 670, 720, 750, 750, 750, 750, 750, 750, 750, 750,
    750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750,
    750, 750, 750, 750};

const int kPassedScale[32] = {16, 16, 16, 16, 15, 14, 13, 12, 12, 11, 11, 11, 11, 10, 10, 10,
                              10, 10, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 7, 7};

namespace {

// Piece-square tables for white, indexed by 0x88 square; black reads sq ^ 7.
struct Pst {
    int8_t pawn[128], knight[128], bishop[128], rook[128], kingMg[128], kingEg[128], kingQueenWing[128],
        kingKingWing[128];
    Pst()
    {
        static const int kPawnRank[8] = {0, 0, 1, 2, 3, 5, 7, 0};
        static const int kPawnFile[8] = {0, 1, 2, 3, 3, 2, 1, 0};
        static const int kKingMgRank[8] = {0, -8, -14, -20, -27, -27, -27, -27};
        static const int kKingMgBack[8] = {2, 2, 0, -4, -4, 0, 2, 2};
        static const int kWingFile[8] = {10, 20, 20, 20, 5, -15, -35, -55};
        static const int kWingRank[8] = {-25, -10, 0, 0, 0, 0, -10, -25};
        for (int sq = 0; sq < 128; ++sq) {
            if (!OnBoard(sq)) continue;
            int f = SqFile(sq), r = SqRank(sq);
            int cf = std::min(f, 7 - f), cr = std::min(r, 7 - r);
            int c = cf + cr;  // 0 in the corners, 6 in the centre
            pawn[sq] = int8_t(std::min(10, kPawnRank[r] + kPawnFile[f]));
            knight[sq] = int8_t(-30 + (c * 15) / 2 + (r >= 4 && r <= 5 ? 3 : 0) - (c == 6 ? 3 : 0));
            bishop[sq] = int8_t(-20 + 5 * c);
            int rk = 0;
            if (f == 3 || f == 4) rk = 4;
            if ((f == 0 || f == 7) && r >= 2 && r <= 5) rk = -10;
            rook[sq] = int8_t(rk);
            kingMg[sq] = int8_t(r == 0 ? kKingMgBack[f] : kKingMgRank[r]);
            kingEg[sq] = int8_t(-40 + 10 * c);
            kingQueenWing[sq] = int8_t(kWingFile[f] + kWingRank[r]);
            kingKingWing[sq] = int8_t(kWingFile[7 - f] + kWingRank[r]);
        }
    }
};

const Pst& PstTables()
{
    static const Pst pst;
    return pst;
}

inline int AbsRank(int color, int rr) { return color == kWhite ? rr : 7 - rr; }

// Pawn of `color` on file f at relative rank rr (seen from `color`).
inline bool PawnAt(const PawnSummary& ps, int color, int f, int rr)
{
    if (f < 0 || f > 7 || rr < 0 || rr > 7) return false;
    return (ps.rankMask[color][f] >> AbsRank(color, rr)) & 1;
}

// A pawn of either side on file f, rank rr relative to `color`.
inline bool AnyPawnAt(const PawnSummary& ps, int color, int f, int rr)
{
    return PawnAt(ps, color, f, rr) || PawnAt(ps, color ^ 1, f, 7 - rr);
}

// The enemy's pawns attack file f, relative rank rr (relative to `color`).
inline bool EnemyPawnAttacks(const PawnSummary& ps, int color, int f, int rr)
{
    int e = color ^ 1;
    // An enemy pawn one rank further up (from `color`'s view) on a neighbour file.
    return PawnAt(ps, e, f - 1, 7 - (rr + 1)) || PawnAt(ps, e, f + 1, 7 - (rr + 1));
}

inline uint64_t Bit(int f, int absRank) { return uint64_t(1) << (f * 8 + absRank); }

bool IsWeakPawn(const PawnSummary& ps, int c, int f, int r)
{
    // 1. nothing protects it or stands beside it
    if (PawnAt(ps, c, f - 1, r - 1) || PawnAt(ps, c, f + 1, r - 1) || PawnAt(ps, c, f - 1, r) || PawnAt(ps, c, f + 1, r))
        return false;
    // 2. no neighbour pawn can come up to protect it
    for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        if (PawnAt(ps, c, g, r - 2)) {
            bool blocked = PawnAt(ps, c ^ 1, g, 7 - (r - 1));
            bool covered = PawnAt(ps, c, g + (g - f), r - 2) || PawnAt(ps, c, f, r - 2);
            bool attacked = EnemyPawnAttacks(ps, c, g, r - 1) && !covered;
            if (!blocked && !attacked) return false;
        }
        if (r == 4 && PawnAt(ps, c, g, 1) && !AnyPawnAt(ps, c, g, 2) && !AnyPawnAt(ps, c, g, 3) &&
            !EnemyPawnAttacks(ps, c, g, 3))
            return false;
    }
    // 3. it cannot step up beside an own pawn
    if (!AnyPawnAt(ps, c, f, r + 1) && (PawnAt(ps, c, f - 1, r + 1) || PawnAt(ps, c, f + 1, r + 1)) &&
        !EnemyPawnAttacks(ps, c, f, r + 1))
        return false;
    // 4. nor make the double step to stand beside one
    if (r == 1 && !AnyPawnAt(ps, c, f, 2) && !AnyPawnAt(ps, c, f, 3) &&
        (PawnAt(ps, c, f - 1, 3) || PawnAt(ps, c, f + 1, 3)) && !EnemyPawnAttacks(ps, c, f, 3) &&
        !EnemyPawnAttacks(ps, c, f, 2))
        return false;
    return true;
}

}  // namespace

const int8_t* const kPieceSquare[6] = {nullptr, PstTables().bishop, PstTables().knight, PstTables().rook,
                                       PstTables().pawn, nullptr};

void EvaluatePawnStructure(const ChessEvalContext& ctx, ChessPawnStructure* out)
{
    const PawnSummary& ps = ctx.board->frame->pawns;
    *out = ChessPawnStructure{};
    int score = 0, doubled = 0, isolated = 0;
    bool allBlocked[2] = {true, true};
    for (int c = 0; c < 2; ++c) {
        int sign = c == kWhite ? 1 : -1;
        for (int f = 0; f < 8; ++f) {
            uint32_t m = ps.rankMask[c][f];
            if (!m) continue;
            int onFile = PopCount16(m);
            bool isolatedFile = !(f > 0 && ps.rankMask[c][f - 1]) && !(f < 7 && ps.rankMask[c][f + 1]);
            int mostAdvanced = c == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
            while (m) {
                int ar = __builtin_ctz(m);
                m &= m - 1;
                int r = c == kWhite ? ar : 7 - ar;
                int sq = MakeSq(f, ar);
                score += sign * PieceSquareValue(MakePiece(c, kPawn), sq);
                if (onFile > 1) {
                    doubled -= sign * kEvalWeights[16 + f];
                    score -= sign * kEvalWeights[16 + f];
                }
                if (isolatedFile) {
                    isolated -= sign * kEvalWeights[24 + f];
                    score -= sign * kEvalWeights[24 + f];
                }
                if (IsLightSquare(sq)) out->onLight[c]++;
                else out->onDark[c]++;
                if (IsWeakPawn(ps, c, f, r)) out->weak[c] |= Bit(f, ar);
                if (ar == mostAdvanced && ((ps.passedFiles[c] >> f) & 1)) {
                    out->passed[c] |= Bit(f, ar);
                    out->passedFlags |= uint8_t(1u << c);
                    if (f <= 2) out->passedFlags |= uint8_t(c == kWhite ? 0x10 : 0x40);
                    if (f >= 5) out->passedFlags |= uint8_t(c == kWhite ? 0x20 : 0x80);
                }
                // Blocked: an enemy pawn right in front and no enemy pawn to take.
                bool front = PawnAt(ps, c ^ 1, f, 7 - (r + 1));
                bool capture = PawnAt(ps, c ^ 1, f - 1, 7 - (r + 1)) || PawnAt(ps, c ^ 1, f + 1, 7 - (r + 1));
                if (!front || capture) allBlocked[c] = false;
                // Ranks ahead of the pawn on both neighbour files.
                uint64_t ahead = c == kWhite ? (0xFFu << (ar + 1)) & 0xFFu : (1u << ar) - 1u;
                if (f > 0) out->controllable[c] |= ahead << ((f - 1) * 8);
                if (f < 7) out->controllable[c] |= ahead << ((f + 1) * 8);
            }
        }
        if (ps.count[c] && allBlocked[c]) out->passedFlags |= uint8_t(c == kWhite ? 0x04 : 0x08);
    }
    out->score = score;
    out->doubled = int16_t(doubled);
    out->isolated = int16_t(isolated);
}

void EvaluateKingsAndPawns(const ChessEvalContext& ctx, ChessKingPawnRecord* out)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    const Pst& t = PstTables();
    *out = ChessKingPawnRecord{};
    for (int f = 0; f < 8; ++f)
        out->openFiles[f] = uint8_t((ps.rankMask[0][f] ? 0 : 1) | (ps.rankMask[1][f] ? 0 : 2));
    int mg = 0, eg = 0;
    uint8_t rights = b.state->castling;
    for (int c = 0; c < 2; ++c) {
        int sign = c == kWhite ? 1 : -1;
        int e = c ^ 1;
        int k = b.kingSquare[c];
        int ks = c == kWhite ? k : (k ^ 7);  // king square seen from white
        int kf = SqFile(k), kr = c == kWhite ? SqRank(k) : 7 - SqRank(k);
        mg += sign * t.kingMg[ks];
        bool enemyQueenWing = (ps.files[e] & 0x0F) != 0, enemyKingWing = (ps.files[e] & 0xF0) != 0;
        if (enemyQueenWing && !enemyKingWing) eg += sign * t.kingQueenWing[ks];
        else if (enemyKingWing && !enemyQueenWing) eg += sign * t.kingKingWing[ks];
        else eg += sign * t.kingEg[ks];
        // Shelter of the three squares in front.
        int shelter = 0;
        for (int f = kf - 1; f <= kf + 1; ++f) {
            if (f < 0 || f > 7 || kr + 1 > 7) {
                shelter -= 12;
                continue;
            }
            if (PawnAt(ps, c, f, kr + 1)) continue;
            if (PawnAt(ps, c, f, kr + 2)) shelter -= 8;
            else shelter -= ps.rankMask[c][f] ? 26 : 43;
        }
        if (kf == 3 || kf == 4) shelter -= 20;
        out->shelter[c] = shelter;
        // While castling is still possible, the pawns of the castling side count.
        uint8_t kingSide = c == kWhite ? kCastleWK : kCastleBK, queenSide = c == kWhite ? kCastleWQ : kCastleBQ;
        if (rights & kingSide)
            for (int f = 5; f <= 7; ++f)
                if (!PawnAt(ps, c, f, 1)) mg -= sign * 6;
        if (rights & queenSide)
            for (int f = 0; f <= 1; ++f)
                if (!PawnAt(ps, c, f, 1)) mg -= sign * 6;
        // Pawn storm against a king on the other wing.
        int ek = b.kingSquare[e];
        if (std::abs(SqFile(ek) - kf) > 3) {
            int lo = SqFile(ek) <= 3 ? 0 : 5;
            for (int f = lo; f < lo + 3; ++f) {
                uint32_t m = ps.rankMask[c][f];
                if (!m) continue;
                int ar = c == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
                int rr = c == kWhite ? ar : 7 - ar;
                mg += sign * (2 * (rr - 1) - 10);
            }
        }
        // Passed pawns and the kings around them.
        int passed = 0;
        for (int f = 0; f < 8; ++f) {
            if (!((ps.passedFiles[c] >> f) & 1)) continue;
            uint32_t m = ps.rankMask[c][f];
            int ar = c == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
            int rr = c == kWhite ? ar : 7 - ar;
            int sq = MakeSq(f, ar);
            int v = kEvalWeights[32 + rr];
            bool partner = false;
            for (int g = f - 1; g <= f + 1; g += 2) {
                if (g < 0 || g > 7 || !((ps.passedFiles[c] >> g) & 1)) continue;
                if (PawnAt(ps, c, g, rr - 1) || PawnAt(ps, c, g, rr)) partner = true;
            }
            if (partner) v += kEvalWeights[40 + rr];
            if (kr >= rr && std::abs(kf - f) <= 1) {
                if (rr == 5) v += 15;
                else if (rr == 6) v += 30;
            }
            int front = sq + (c == kWhite ? 1 : -1);
            if (OnBoard(front)) v += 2 * SqDistance(ek, front);
            v -= SqDistance(k, sq);
            passed += v;
        }
        out->passedScore[c] = passed;
    }
    out->mgKing = mg;
    out->egKing = eg;
    out->raceKnown = false;
    out->raceVerdict = 0;
}

int PawnEndingValue(ChessEvalContext& ctx)
{
    if (!ctx.kp.raceKnown) {
        ctx.kp.raceVerdict = EvaluatePawnEnding(ctx);
        ctx.kp.raceKnown = true;
        if (ctx.kpCache) {
            ChessKingPawnCacheEntry& e = ctx.kpCache[ctx.board->state->kpKey.hi & ctx.kpMask];
            if (e.key == ctx.board->state->kpKey) e.record = ctx.kp;
        }
    }
    return ctx.kp.raceVerdict;
}

}  // namespace vk2
