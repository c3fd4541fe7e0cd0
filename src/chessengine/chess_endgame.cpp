// Endgame knowledge: class rules, the pawn-ending evaluator, the stalemate
// test and the mate-in-one test.
#include "chessengine/chess_endgame.h"

#include <algorithm>
#include <cstdlib>

#include "chessengine/chess_eval.h"
#include "chessengine/chess_movegen.h"

namespace vk2 {

namespace {


// Bit 0: a bishop on a dark square, bit 1: on a light square.
int BishopColours(const ChessBoard& b, int color)
{
    int out = 0;
    uint32_t m = b.masks[color * 8 + kBishop];
    while (m) {
        int i = __builtin_ctz(m);
        m &= m - 1;
        out |= IsLightSquare(b.slots[color * 16 + i].square) ? 2 : 1;
    }
    return out;
}

int FirstBishopSquare(const ChessBoard& b, int color)
{
    uint32_t m = b.masks[color * 8 + kBishop];
    return m ? b.slots[color * 16 + __builtin_ctz(m)].square : -1;
}

bool BishopAttacks(const ChessBoard& b, int color, int sq)
{
    return OnBoard(sq) && (b.Attacks(color, sq) & b.masks[color * 8 + kBishop]) != 0;
}

int MostAdvanced(const PawnSummary& ps, int color, int f)
{
    uint32_t m = ps.rankMask[color][f];
    if (!m) return -1;
    return color == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
}

int LeastAdvanced(const PawnSummary& ps, int color, int f)
{
    uint32_t m = ps.rankMask[color][f];
    if (!m) return -1;
    return color == kWhite ? __builtin_ctz(m) : 31 - __builtin_clz(m);
}

// Classes 1 and 2 for `c` (white in the text; black is the mirror): the
// wrong-bishop rook-pawn rule. Returns true when `c` cannot win.
bool WrongBishopRookPawn(const ChessBoard& b, int c)
{
    const PawnSummary& ps = b.frame->pawns;
    int e = c ^ 1;
    int files = ps.files[c];
    int f;
    if (files == 0x01) f = 0;
    else if (files == 0x80) f = 7;
    else return false;
    int promoRank = c == kWhite ? 7 : 0;
    int corner = MakeSq(f, promoRank);
    int bsq = FirstBishopSquare(b, c);
    if (bsq < 0 || IsLightSquare(bsq) == IsLightSquare(corner)) return false;
    int X;
    if ((ps.passedFiles[c] >> f) & 1) {
        X = 1;
    } else {
        int lr = LeastAdvanced(ps, e, f);
        int r = lr >= 0 ? MakeSq(f, lr) : MakeSq(f, c == kWhite ? 0 : 7);
        int rankIdx = c == kWhite ? SqRank(r) : 7 - SqRank(r);
        bool sameAsCorner = IsLightSquare(r) == IsLightSquare(corner);
        // A blocker on the corner's colour cannot be driven away by the bishop.
        if (!sameAsCorner) X = 5 - rankIdx;
        else X = SqDistance(b.kingSquare[c], r) - rankIdx + 5;
    }
    if (b.side == e) X += 1;
    if (X < 1) X = 1;
    int ek = b.kingSquare[e];
    int dist = std::max(std::abs(SqFile(ek) - f), std::abs(SqRank(ek) - promoRank));
    return dist <= X;
}

bool RookPawnsOnlyWithKingInCorner(const ChessBoard& b, int c)
{
    const PawnSummary& ps = b.frame->pawns;
    int files = ps.files[c];
    int f;
    if (files == 0x01) f = 0;
    else if (files == 0x80) f = 7;
    else return false;
    int corner = MakeSq(f, c == kWhite ? 7 : 0);
    return SqDistance(b.kingSquare[c ^ 1], corner) <= 1;
}

// Class 15 for `c` (white in the text): bishop and one or two pawns against a bishop.
bool BishopsDraw(const ChessBoard& b, int c)
{
    const PawnSummary& ps = b.frame->pawns;
    int e = c ^ 1;
    int fwd = c == kWhite ? 1 : -1;
    int promoRank = c == kWhite ? 7 : 0;
    int own = FirstBishopSquare(b, c), their = FirstBishopSquare(b, e);
    if (own < 0 || their < 0) return false;
    for (int side = 0; side < 2; ++side) {
        int f = side == 0 ? 0 : 7;
        if (!ps.rankMask[c][f]) continue;
        int corner = MakeSq(f, promoRank);
        if (SqDistance(b.kingSquare[e], corner) > 1) continue;
        if (IsLightSquare(own) == IsLightSquare(corner)) continue;
        int others = ps.files[c] & ~(1 << f);
        if (!others) return true;
        if (PopCount16(ps.rankMask[c][f]) != 1) continue;
        if (IsLightSquare(their) != IsLightSquare(corner)) continue;
        int g = __builtin_ctz(others);
        if (f == 7) g = 31 - __builtin_clz(others);
        int promo = MakeSq(g, promoRank);
        int most = MostAdvanced(ps, c, g);
        int mostRel = c == kWhite ? most : 7 - most;
        if (IsLightSquare(promo) == IsLightSquare(their) && BishopAttacks(b, e, promo)) return true;
        if (mostRel < 6 && BishopAttacks(b, e, promo - fwd)) return true;
    }
    if (ps.count[c] == 1 && IsLightSquare(own) != IsLightSquare(their)) {
        int f = __builtin_ctz(ps.files[c]);
        int p = MakeSq(f, MostAdvanced(ps, c, f));
        if (BishopAttacks(b, e, p + fwd) || BishopAttacks(b, e, p + 2 * fwd)) return true;
        if (b.side == e && BishopAttacks(b, e, p)) return true;
    }
    return false;
}

// Class 19 for a black knight and pawn (c = black), mirrored for class 20.
bool KnightPawnCornerDraw(const ChessBoard& b, int c)
{
    int e = c ^ 1;
    int home = c == kBlack ? 0 : 7;   // the rank the pawn's king sits on
    int step = c == kBlack ? 1 : -1;  // the pawn stands one rank inside
    int k = b.kingSquare[c];
    uint32_t nm = b.masks[c * 8 + kKnight];
    if (!nm) return false;
    int knight = b.slots[c * 16 + __builtin_ctz(nm)].square;
    bool dark = !IsLightSquare(knight);
    bool bareSideToMove = b.side == e;
    int pawn = MakePiece(c, kPawn);
    for (int f : {0, 7}) {
        if (k != MakeSq(f, home) || b.squares[MakeSq(f, home + step)] != pawn) continue;
        int near = MakeSq(f == 0 ? 2 : 5, home + step);  // c2 / f2 (c7 / f7)
        int far = MakeSq(f == 0 ? 2 : 5, home);          // c1 / f1 (c8 / f8)
        // The square colours swap under the colour mirror, hence the flip for white.
        bool combo = f == 0 ? (dark == bareSideToMove) : (dark != bareSideToMove);
        if (c == kWhite) combo = !combo;
        int ek = b.kingSquare[e];
        if (combo && ek == near) return true;
        if (!combo && ek == far) return true;
    }
    return false;
}

bool PawnPinnedOk(const ChessBoard& b, int from, int to, int king)
{
    if (!b.IsPinned(from, king)) return true;
    return LineStep(king, to) == LineStep(king, from);
}

}  // namespace

ChessClassRule ApplyEndgameClass(const ChessEvalContext& ctx, int positionalSum)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    ChessClassRule out;
    int cls = ctx.material.endgameClass;
    int wPieces = b.state->count[0] - 1, bPieces = b.state->count[1] - 1;
    // Whether a side's bishops all stand on one square colour (and it has one);
    // only a few classes ask.
    auto oneColour = [&](int color) {
        int colours = BishopColours(b, color);
        return colours == 1 || colours == 2;
    };
    switch (cls) {
    case 1:
    case 2:
        if (WrongBishopRookPawn(b, kWhite)) {
            out.whiteCannotWin = true;
            out.score = 0;
            if (cls == 1) out.blackCannotWin = true;
        }
        break;
    case 3:
    case 4:
        if (WrongBishopRookPawn(b, kBlack)) {
            out.blackCannotWin = true;
            out.score = 0;
            if (cls == 3) out.whiteCannotWin = true;
        }
        if (ps.count[0] == 0) out.whiteCannotWin = true;
        break;
    case 5:
        out.blackCannotWin = true;
        if (RookPawnsOnlyWithKingInCorner(b, kWhite)) out.whiteCannotWin = true;
        break;
    case 6:
        out.whiteCannotWin = true;
        if (RookPawnsOnlyWithKingInCorner(b, kBlack)) out.blackCannotWin = true;
        break;
    case 8:
        if (oneColour(kWhite)) {
            out.whiteCannotWin = true;
            out.score = 10 * ps.count[1];
        }
        break;
    case 9:
        if (PopCount16(b.masks[kBlackBishop]) == 1 || oneColour(kBlack)) {
            out.blackCannotWin = true;
            out.score = 10 * ps.count[0];
        }
        break;
    case 10:
    case 11:
        out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 12:
        if (oneColour(kWhite)) out.whiteCannotWin = true;
        if (oneColour(kBlack)) out.blackCannotWin = true;
        break;
    case 15:
        if (BishopsDraw(b, kWhite)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 16:
        if (BishopsDraw(b, kBlack)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 17:
        if (oneColour(kWhite)) {
            out.whiteCannotWin = true;
            out.score = 340 * b.CountOf(kBlackBishop) + 323 * b.CountOf(kBlackKnight) + 100 * ps.count[1] -
                        150 * b.CountOf(kWhiteBishop) + std::abs(positionalSum);
        }
        break;
    case 18:
        if (oneColour(kBlack)) {
            out.blackCannotWin = true;
            out.score = 340 * b.CountOf(kWhiteBishop) + 323 * b.CountOf(kWhiteKnight) + 100 * ps.count[0] +
                        std::abs(positionalSum);
        }
        break;
    case 19:
        if (KnightPawnCornerDraw(b, kBlack)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 20:
        if (KnightPawnCornerDraw(b, kWhite)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    default:
        break;
    }
    // A bare king never wins.
    if (wPieces == 0) out.whiteCannotWin = true;
    if (bPieces == 0) out.blackCannotWin = true;
    return out;
}

int EvaluatePawnEnding(const ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    for (int c = 0; c < 2; ++c)
        if (ps.count[c] && !ps.count[c ^ 1] && RookPawnsOnlyWithKingInCorner(b, c)) return kDrawnRace;
    int score = 0;
    int bestMoves[2] = {99, 99}, bestRank[2] = {0, 0}, secondRank[2] = {-1, -1};
    for (int c = 0; c < 2; ++c) {
        int sign = c == kWhite ? 1 : -1;
        int e = c ^ 1;
        int ownKing = b.kingSquare[c], enemyKing = b.kingSquare[e];
        int fwd = c == kWhite ? 1 : -1;
        bool enemyBlocked = (ctx.pawns.passedFlags & (e == kWhite ? 0x04 : 0x08)) != 0;
        int v = 0;
        for (int f = 0; f < 8; ++f) {
            uint32_t m = ps.rankMask[c][f];
            if (!m) continue;
            int most = MostAdvanced(ps, c, f);
            int onFile = PopCount16(m);
            bool isolated = !(f > 0 && ps.rankMask[c][f - 1]) && !(f < 7 && ps.rankMask[c][f + 1]);
            while (m) {
                int ar = __builtin_ctz(m);
                m &= m - 1;
                int rr = c == kWhite ? ar : 7 - ar;
                int sq = MakeSq(f, ar);
                v += 100;
                bool passed = ar == most && ((ps.passedFiles[c] >> f) & 1);
                if (passed) {
                    if (KpkProbe(sq, c, ownKing, enemyKing, b.side == c)) {
                        int moves = (7 - rr) - (b.side == c ? 1 : 0);
                        if (rr == 1) --moves;
                        if (moves < 1) moves = 1;
                        if (moves < bestMoves[c]) {
                            secondRank[c] = bestMoves[c] < 99 ? bestRank[c] : -1;
                            bestMoves[c] = moves;
                            bestRank[c] = rr;
                        } else if (secondRank[c] < 0) {
                            secondRank[c] = rr;
                        }
                        continue;
                    }
                    // Square rule for the defending king, helped by the side to move.
                    int promo = MakeSq(f, c == kWhite ? 7 : 0);
                    int pawnMoves = 7 - rr - (rr == 1 ? 1 : 0);
                    int kingMoves = SqDistance(enemyKing, promo) - (b.side == e ? 1 : 0);
                    bool ownKingInPath = SqFile(ownKing) == f && (c == kWhite ? SqRank(ownKing) > ar : SqRank(ownKing) < ar);
                    if (kingMoves > pawnMoves && !ownKingInPath) {
                        v += kEvalWeights[88 + rr] - 5 * SqDistance(ownKing, sq);
                    } else if (enemyBlocked) {
                        v += kEvalWeights[48 + rr] / 2 - 10 * SqDistance(ownKing, sq);
                    }
                    continue;
                }
                v += PieceSquareValue(MakePiece(c, kPawn), sq);
                if (isolated) v -= kEvalWeights[72 + f];
                if (onFile > 1) v -= kEvalWeights[80 + f];
                bool backed = (f > 0 && ((ps.rankMask[c][f - 1] >> (ar - fwd)) & 1)) ||
                              (f < 7 && ((ps.rankMask[c][f + 1] >> (ar - fwd)) & 1));
                if (!backed) {
                    int d = SqDistance(enemyKing, sq);
                    if (d == 1 && b.side == e && SqDistance(ownKing, sq) > 1) v -= 100;
                    else v -= kEvalWeights[64 + std::min(d, 7)];
                }
            }
        }
        score += sign * v;
    }
    bool w = bestMoves[0] < 99, bl = bestMoves[1] < 99;
    if (w && bl) {
        score += kEvalWeights[56 + std::min(6, bestMoves[0])] - kEvalWeights[56 + std::min(6, bestMoves[1])];
    } else if (w) {
        score += kEvalWeights[48 + bestRank[0]];
        if (secondRank[0] >= 0) score += kEvalWeights[48 + secondRank[0]] / 2;
    } else if (bl) {
        score -= kEvalWeights[48 + bestRank[1]];
        if (secondRank[1] >= 0) score -= kEvalWeights[48 + secondRank[1]] / 2;
    }
    if (score == kDrawnRace) ++score;
    return score;
}

bool HasNoMove(const ChessBoard& b)
{
    if (b.InCheck()) return false;
    int us = b.side, them = b.opponent;
    int king = b.kingSquare[us];
    for (int s = b.head[us]; s != kNoLink; s = b.slots[s].next) {
        const ChessPieceSlot& ps = b.slots[s];
        int sq = ps.square;
        int type = PieceType(ps.piece);
        auto freeFor = [&](int t) {
            if (!OnBoard(t)) return false;
            int c = b.squares[t];
            return c == kEmptySquare || (PieceColor(c) != us && PieceType(c) != kKing);
        };
        switch (type) {
        case kKing:
            for (int step : kKingSteps) {
                int t = sq + step;
                if (freeFor(t) && !b.IsAttacked(them, t)) return false;
            }
            break;
        case kKnight:
            if (b.IsPinned(sq, king)) break;
            for (int step : kKnightSteps)
                if (freeFor(sq + step)) return false;
            break;
        case kPawn: {
            int fwd = us == kWhite ? 1 : -1;
            // The push needs an empty square and no pin off the pawn's file.
            if (b.squares[sq + fwd] == kEmptySquare) {
                if (!b.IsPinned(sq, king)) return false;
                int pinStep = LineStep(king, sq);
                if (pinStep == fwd || pinStep == -fwd) return false;
            }
            for (int d : {us == kWhite ? -15 : -17, us == kWhite ? 17 : 15}) {
                int t = sq + d;
                if (!OnBoard(t)) continue;
                int c = b.squares[t];
                bool target = (c != kEmptySquare && PieceColor(c) == them) || (t == b.state->enPassant && t != 0);
                if (target && PawnPinnedOk(b, sq, t, king)) return false;
            }
            break;
        }
        default: {
            int first = type == kRook ? 4 : 0, last = type == kBishop ? 4 : 8;
            bool pinned = b.IsPinned(sq, king);
            int pinStep = pinned ? LineStep(king, sq) : 0;
            for (int d = first; d < last; ++d) {
                int step = kKingSteps[d];
                if (pinned && step != pinStep && step != -pinStep) continue;
                if (freeFor(sq + step)) return false;
            }
            break;
        }
        }
    }
    return true;
}

namespace {

// Square of a square-set bit.
inline int BitSquare(int bit) { return MakeSq(bit >> 3, bit & 7); }

// The squares strictly between two squares on one line.
inline uint64_t BetweenMask(int from, int to)
{
    int d = StepDirection(LineStep(from, to));
    const uint64_t* r = Tables().rayMasks[from];
    return r[d] ^ Tables().rayMasks[to][d] ^ SquareMask(to);
}

// Knight targets as square sets, by square-set bit.
struct KnightMaskTable {
    uint64_t bits[64];
};
constexpr KnightMaskTable MakeKnightMasks()
{
    KnightMaskTable t{};
    for (int bit = 0; bit < 64; ++bit) {
        int sq = (bit >> 3) * 16 + (bit & 7);
        for (int step : kKnightSteps) {
            int to = sq + step;
            if ((to & 0x88) == 0) t.bits[bit] |= uint64_t(1) << ((to >> 4) * 8 + (to & 7));
        }
    }
    return t;
}
constexpr KnightMaskTable kKnightMasks = MakeKnightMasks();

// Whole lines through a square as square sets, by square-set bit: diagonals
// (bishop), file and rank (rook), both (queen).
struct LineMaskTable {
    uint64_t bits[3][64];
};
constexpr LineMaskTable MakeLineMasks()
{
    LineMaskTable t{};
    for (int bit = 0; bit < 64; ++bit) {
        int sq = (bit >> 3) * 16 + (bit & 7);
        for (int d = 0; d < 8; ++d)
            for (int to = sq + kKingSteps[d]; (to & 0x88) == 0; to += kKingSteps[d])
                t.bits[d < 4 ? 0 : 1][bit] |= uint64_t(1) << ((to >> 4) * 8 + (to & 7));
        t.bits[2][bit] = t.bits[0][bit] | t.bits[1][bit];
    }
    return t;
}
constexpr LineMaskTable kLineMasks = MakeLineMasks();

// Whether the evasion m (pseudo-legal, side to move in check) leaves the own
// king unattacked: the enemy attacks on the king's square after the move,
// found from the occupancy set instead of making the move.
bool EvasionKeepsKingSafe(const ChessBoard& b, ChessMove m)
{
    const int us = b.side, them = b.opponent;
    const int from = m.from, to = m.to;
    int king = b.kingSquare[us];
    if (from == king) king = to;
    uint64_t occ = (b.state->occupied & ~SquareMask(from)) | SquareMask(to);
    int gone = -1;  // square of the captured piece
    if (m.flags & kMoveEnPassant) {
        gone = us == kWhite ? to - 1 : to + 1;
        occ &= ~SquareMask(gone);
    } else if (m.flags & kMoveCapture) {
        gone = to;
    }
    const ChessPieceSlot* enemy = b.slots + them * 16;
    if (SqDistance(king, b.kingSquare[them]) == 1) return false;
    // Pawns: a white pawn attacks from king - 17 and king + 15, a black one
    // from king + 17 and king - 15.
    const int pawn = MakePiece(them, kPawn);
    const int p1 = them == kWhite ? king - 17 : king + 17, p2 = them == kWhite ? king + 15 : king - 15;
    if (OnBoard(p1) && p1 != gone && b.squares[p1] == pawn) return false;
    if (OnBoard(p2) && p2 != gone && b.squares[p2] == pawn) return false;
    for (uint32_t k = b.masks[them * 8 + kKnight]; k; k &= k - 1) {
        int sq = enemy[__builtin_ctz(k)].square;
        if (sq != gone && (AttackTypesFor(king - sq) & kVecKnight)) return false;
    }
    for (uint32_t s = b.SliderMask(them); s; s &= s - 1) {
        const ChessPieceSlot& ps = enemy[__builtin_ctz(s)];
        int sq = ps.square;
        if (sq == gone) continue;
        uint8_t v = AttackTypesFor(king - sq);
        int type = PieceType(ps.piece);
        if (!(v & (type == kBishop ? kVecBishop : type == kRook ? kVecRook : kVecBishop | kVecRook))) continue;
        // Squares strictly between the slider and the king.
        if (!(BetweenMask(sq, king) & occ)) return false;
    }
    return true;
}


// The board after one of our moves (not castling, not en passant), seen
// without making it: the occupancy set and the piece on each square.
struct MoveView {
    const ChessBoard& b;
    int from, to, piece;
    uint64_t occ;
    MoveView(const ChessBoard& board, ChessMove m)
        : b(board), from(m.from), to(m.to), piece(m.piece),
          occ((board.state->occupied & ~SquareMask(m.from)) | SquareMask(m.to))
    {
    }
    int PieceAt(int sq) const { return sq == to ? piece : sq == from ? int(kEmptySquare) : int(b.squares[sq]); }
    // The first occupied square beyond `sq` along direction d, or -1.
    int FirstAlong(int sq, int d) const
    {
        uint64_t blockers = Tables().rayMasks[sq][d] & occ;
        if (!blockers) return -1;
        return BitSquare(kKingSteps[d] > 0 ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers));
    }
};

// Whether a piece code moves along `step` as a slider.
inline bool SlidesAlong(int code, int step)
{
    int type = PieceType(code);
    bool diag = step == 15 || step == -15 || step == 17 || step == -17;
    return type == kQueen || type == (diag ? kBishop : kRook);
}

// Whether the piece `code` on `sq` attacks `t` given the occupancy set.
inline bool PieceSees(int code, int sq, int t, uint64_t occ)
{
    uint8_t v = AttackTypesFor(t - sq);
    switch (PieceType(code)) {
    case kKing: return (v & kVecKing) != 0;
    case kKnight: return (v & kVecKnight) != 0;
    case kPawn: return (v & (PieceColor(code) == kWhite ? kVecWhitePawn : kVecBlackPawn)) != 0;
    case kBishop: return (v & kVecBishop) && !(BetweenMask(sq, t) & occ);
    case kRook: return (v & kVecRook) && !(BetweenMask(sq, t) & occ);
    default: return (v & (kVecBishop | kVecRook)) && !(BetweenMask(sq, t) & occ);
    }
}

// Whether the defender's piece on `sq` is pinned to its king after the move
// (the board's pin test on the viewed board).
bool PinnedAfter(const MoveView& a, int sq, int king)
{
    int step = LineStep(king, sq);
    if (step == 0 || (BetweenMask(king, sq) & a.occ)) return false;
    int p = a.FirstAlong(sq, StepDirection(step));
    if (p < 0) return false;
    int c = a.PieceAt(p);
    return PieceColor(c) != PieceColor(a.b.squares[sq]) && SlidesAlong(c, step);
}

// Whether our side (the mover's) attacks `t` after the move: the attack
// table before it, corrected for the mover and for the rays through the
// vacated and the newly occupied square.
bool AttackedAfter(const MoveView& a, int t, bool toWasEmpty)
{
    const ChessBoard& b = a.b;
    const int us = b.side;
    uint32_t att = b.Attacks(us, t) & ~(1u << (b.squares[a.from + 8] & 15));
    if (toWasEmpty)
        for (uint32_t sl = att & b.SliderMask(us); sl; sl &= sl - 1) {
            int i = __builtin_ctz(sl);
            if (BetweenMask(b.slots[us * 16 + i].square, t) & SquareMask(a.to)) att &= ~(1u << i);
        }
    if (att) return true;
    if (PieceSees(a.piece, a.to, t, a.occ)) return true;
    int step = LineStep(t, a.from);
    if (step == 0 || (BetweenMask(t, a.from) & a.occ)) return false;
    int p = a.FirstAlong(a.from, StepDirection(step));
    if (p < 0) return false;
    int c = a.PieceAt(p);
    return c != kEmptySquare && PieceColor(c) == us && SlidesAlong(c, step);
}

// Whether, after our checking move, the first reply GenerateEvasions lists
// is a capture of the single checker or a king step: those replies are legal
// as listed (the capturer is not pinned; the king's square is not attacked
// and not behind a sliding checker), so the move does not mate and the
// reply search would make exactly one reply. `direct`: the mover checks;
// `uncovered`: the square of the slider it uncovers, or -1.
bool FirstReplyIsSafe(const ChessBoard& b, ChessMove m, bool direct, int uncovered)
{
    const int them = b.opponent;
    const int king = b.kingSquare[them];
    const MoveView a(b, m);
    const bool capture = (m.flags & kMoveCapture) != 0;
    if (direct != (uncovered >= 0)) {
        // Single check: the defender's pieces (not the king) that take the checker.
        const int csq = direct ? a.to : uncovered;
        uint32_t att = b.Attacks(them, csq) & ~(1u << (b.squares[king + 8] & 15));
        if (capture) att &= ~(1u << (b.squares[a.to + 8] & 15));
        if (direct) {
            // A slider behind the mover now sees its square.
            int step = LineStep(a.to, a.from);
            if (step != 0 && !(BetweenMask(a.to, a.from) & a.occ)) {
                int p = a.FirstAlong(a.from, StepDirection(step));
                if (p >= 0 && PieceColor(b.squares[p]) == them && SlidesAlong(b.squares[p], step))
                    att |= 1u << (b.squares[p + 8] & 15);
            }
        } else if (!capture) {
            // The mover's new square may cut a defender's ray to the slider.
            for (uint32_t sl = att & b.SliderMask(them); sl; sl &= sl - 1) {
                int i = __builtin_ctz(sl);
                if (BetweenMask(b.slots[them * 16 + i].square, csq) & SquareMask(a.to)) att &= ~(1u << i);
            }
        }
        const int lineToChecker = LineStep(king, csq);
        for (; att; att &= att - 1) {
            int sq = b.slots[them * 16 + __builtin_ctz(att)].square;
            if (!PinnedAfter(a, sq, king) || LineStep(king, sq) == lineToChecker) return true;
        }
    }
    const bool slidingMover = IsSlider(m.piece) && direct;
    for (int step : kKingSteps) {
        int t = king + step;
        if (!OnBoard(t)) continue;
        int c = a.PieceAt(t);
        if (c != kEmptySquare && PieceColor(c) == them) continue;
        if (slidingMover && LineStep(a.to, king) == step) continue;
        if (uncovered >= 0 && LineStep(uncovered, king) == step) continue;
        if (AttackedAfter(a, t, !capture)) continue;
        return true;
    }
    return false;
}

}  // namespace

bool HasMateInOne(ChessBoard& b)
{
    if (b.InCheck()) return false;
    if (b.CanCaptureKing()) return true;
    if (b.ply >= kMaxPly - 3) return false;
    const ChessTables& tb = Tables();
    const int us = b.side, them = b.opponent;
    const int king = b.kingSquare[them];
    const uint64_t occ = b.state->occupied;
    const ChessPieceSlot* own = b.slots + us * 16;
    // Squares a piece of each type must reach to check the king directly
    // (before the path test).
    uint8_t checkVec[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    checkVec[kPawn] = us == kWhite ? kVecWhitePawn : kVecBlackPawn;
    checkVec[kKnight] = kVecKnight;
    checkVec[kBishop] = kVecBishop;
    checkVec[kRook] = kVecRook;
    checkVec[kQueen] = kVecBishop | kVecRook;
    // Our pieces that alone screen one of our sliders from the king: only
    // those can uncover a check.
    uint64_t screens = 0;
    uint32_t screenSlots = 0;
    uint8_t screenSlider[16];  // by screen slot, the square of the slider behind
    for (uint32_t sl = b.SliderMask(us); sl; sl &= sl - 1) {
        const ChessPieceSlot& ps = own[__builtin_ctz(sl)];
        if (!(AttackTypesFor(king - ps.square) & checkVec[PieceType(ps.piece)])) continue;
        uint64_t between = BetweenMask(ps.square, king) & occ;
        if (!between || (between & (between - 1))) continue;
        int screen = BitSquare(__builtin_ctzll(between));
        if (PieceColor(b.squares[screen]) != us) continue;
        screens |= between;
        screenSlots |= 1u << (b.squares[screen + 8] & 15);
        screenSlider[b.squares[screen + 8] & 15] = ps.square;
    }

    // Reply list without the per-element initialisation of a ChessMove array.
    alignas(ChessMove) unsigned char replyStore[kMaxMoves * sizeof(ChessMove)];
    ChessMove* const replies = reinterpret_cast<ChessMove*>(replyStore);
    // Makes a move that checks (directly or by uncovering) and tells whether
    // it mates; other moves are passed over unmade.
    auto mates = [&](ChessMove m) {
        const bool direct = (AttackTypesFor(king - m.to) & checkVec[PieceType(m.piece)]) && b.GivesDirectCheck(m);
        const bool uncovers = (screens & SquareMask(m.from)) && b.GivesDiscoveredCheck(m);
        if (!direct && !uncovers) return false;
        // Most checks are answered by taking the checker or by a king step,
        // found here without making the move. The node count still gets the
        // moves the full test below makes: the check alone when it is
        // illegal, else the check and that first reply.
        if (!IsLegalMove(b, m)) {
            ++b.nodes;
            return false;
        }
        if (FirstReplyIsSafe(b, m, direct, uncovers ? screenSlider[b.squares[m.from + 8] & 15] : -1)) {
            b.nodes += 2;
            return false;
        }
        b.MakeMove(m);
        bool mate = false;
        if (!b.LastMoveIllegal() && b.InCheck()) {
            mate = true;
            // The replies are tested in order up to the first legal one; each
            // counts as a made move, as when every reply is made and unmade.
            int rn = GenerateEvasions(b, replies, nullptr, false);
            int tried = 0;
            while (tried < rn && mate)
                if (EvasionKeepsKingSafe(b, replies[tried++])) mate = false;
            b.nodes += uint64_t(tried);
        }
        b.UnmakeMove();
        return mate;
    };

    // The moves in the order of GenerateCaptures and then GenerateQuiets, but
    // only those that can check at all (en passant and castling never mate
    // here). Captures: most valuable victim first, attackers in slot order.
    const uint32_t pawns = b.masks[us * 8 + kPawn];
    const uint32_t knights = b.masks[us * 8 + kKnight];
    const uint32_t diagonal = b.masks[us * 8 + kBishop] | b.masks[us * 8 + kQueen];
    const uint32_t straight = b.masks[us * 8 + kRook] | b.masks[us * 8 + kQueen];
    const int lastRank = us == kWhite ? 7 : 0;
    const int base = us << 3;
    for (int v = b.tail[them] != kNoLink ? b.slots[b.tail[them]].prev : kNoLink; v != kNoLink; v = b.slots[v].prev) {
        const int vsq = b.slots[v].square;
        uint32_t att = b.Attacks(us, vsq);
        if (!att) continue;
        const uint8_t vec = AttackTypesFor(king - vsq);
        const bool promotes = SqRank(vsq) == lastRank;
        uint32_t can = screenSlots;
        if ((vec & checkVec[kPawn]) || promotes) can |= pawns;
        if (vec & kVecKnight) can |= knights;
        if (vec & kVecBishop) can |= diagonal;
        if (vec & kVecRook) can |= straight;
        att &= can;
        const uint8_t vcode = b.slots[v].piece;
        while (att) {
            const ChessPieceSlot& ps = own[__builtin_ctz(att)];
            att &= att - 1;
            if (PieceType(ps.piece) == kPawn && promotes) {
                for (int type : {kQueen, kRook, kBishop, kKnight})
                    if (mates(ChessMove(ps.square, uint8_t(base | type), uint8_t(vsq), uint8_t(vcode | 0x90)))) return true;
            } else if (mates(ChessMove(ps.square, ps.piece, uint8_t(vsq), uint8_t(vcode | kMoveCapture)))) {
                return true;
            }
        }
    }
    const int fwd = us == kWhite ? 1 : -1;
    if (b.frame->pawns.seventh[us]) {
        const int pawn = MakePiece(us, kPawn);
        const int rank7 = us == kWhite ? 6 : 1;
        for (int f = 0; f < 8; ++f) {
            int sq = MakeSq(f, rank7);
            if (b.squares[sq] == pawn && b.squares[sq + fwd] == kEmptySquare)
                for (int type : {kQueen, kRook, kBishop, kKnight})
                    if (mates(ChessMove(uint8_t(sq), uint8_t(base | type), uint8_t(sq + fwd), 0x17))) return true;
        }
    }

    // Quiet moves by our pieces in list order, of the pieces that can check
    // with one: screens, pawns that push onto a square attacking the king,
    // knights that jump onto one, sliders that reach a square seeing it.
    uint32_t wanted = screenSlots;
    for (int c : {king - 17 * fwd, king + 15 * fwd}) {
        // Our pawn on c would attack the king; c - fwd pushes there, and so
        // does c - 2 * fwd from the pawn's starting rank.
        if (!OnBoard(c)) continue;
        const int pawn = MakePiece(us, kPawn);
        if (OnBoard(c - fwd) && b.squares[c - fwd] == pawn) wanted |= 1u << (b.squares[c - fwd + 8] & 15);
        if (OnBoard(c - 2 * fwd) && SqRank(c - 2 * fwd) == (us == kWhite ? 1 : 6) && b.squares[c - 2 * fwd] == pawn)
            wanted |= 1u << (b.squares[c - 2 * fwd + 8] & 15);
    }
    const uint64_t knightChecks = kKnightMasks.bits[SquareBit(king)] & ~occ;
    for (uint32_t k = knights; k; k &= k - 1)
        if (kKnightMasks.bits[SquareBit(own[__builtin_ctz(k)].square)] & knightChecks) wanted |= k & (0 - k);
    // The empty squares from which a bishop or a rook sees the king.
    uint64_t lineChecks[2] = {0, 0};
    for (int d = 0; d < 8; ++d) {
        uint64_t ray = tb.rayMasks[king][d];
        uint64_t blockers = ray & occ;
        if (blockers) ray &= kKingSteps[d] > 0 ? (blockers & (0 - blockers)) - 1
                                               : ~((uint64_t(2) << (63 - __builtin_clzll(blockers))) - 1);
        lineChecks[d >> 2] |= ray;
    }
    const uint64_t queenChecks = lineChecks[0] | lineChecks[1];
    for (uint32_t sl = b.SliderMask(us) & ~wanted; sl; sl &= sl - 1) {
        const ChessPieceSlot& ps = own[__builtin_ctz(sl)];
        const int type = PieceType(ps.piece);
        const int kind = type == kBishop ? 0 : type == kRook ? 1 : 2;
        if (kLineMasks.bits[kind][SquareBit(ps.square)] & (kind == 2 ? queenChecks : lineChecks[kind]))
            wanted |= sl & (0 - sl);
    }
    for (int s = b.head[us]; wanted && s != kNoLink; s = b.slots[s].next) {
        if (!((wanted >> (s & 15)) & 1)) continue;
        wanted &= ~(1u << (s & 15));
        const ChessPieceSlot& ps = b.slots[s];
        const int sq = ps.square;
        const uint8_t pc = ps.piece;
        const int type = PieceType(pc);
        switch (type) {
        case kPawn: {
            int r = SqRank(sq);
            if (r == (us == kWhite ? 6 : 1)) break;
            if (b.squares[sq + fwd] == kEmptySquare) {
                if (mates(ChessMove(uint8_t(sq), pc, uint8_t(sq + fwd), kQuietFlags))) return true;
                if (r == (us == kWhite ? 1 : 6) && b.squares[sq + 2 * fwd] == kEmptySquare &&
                    mates(ChessMove(uint8_t(sq), pc, uint8_t(sq + 2 * fwd), kQuietFlags)))
                    return true;
            }
            break;
        }
        case kKnight:
        case kKing: {
            const ChessStepTargets& st = type == kKnight ? tb.knightTargets[sq] : tb.kingTargets[sq];
            for (int i = 0; i < st.count; ++i) {
                int t = st.to[i];
                if (b.squares[t] == kEmptySquare && mates(ChessMove(uint8_t(sq), pc, uint8_t(t), kQuietFlags)))
                    return true;
            }
            break;
        }
        default: {
            // Along each ray, the empty squares before the first piece, and of
            // those the ones that see the king (all of them for a screening
            // piece), in the order of the walk outward.
            const uint64_t lines = ((screenSlots >> (s & 15)) & 1) ? ~uint64_t(0)
                                   : type == kRook ? lineChecks[1]
                                   : type == kBishop ? lineChecks[0]
                                   : queenChecks;
            int first = type == kRook ? 4 : 0, last = type == kBishop ? 4 : 8;
            for (int d = first; d < last; ++d) {
                uint64_t ray = tb.rayMasks[sq][d];
                uint64_t blockers = ray & occ;
                bool rising = kKingSteps[d] > 0;
                if (blockers) {
                    if (rising) ray &= (blockers & (0 - blockers)) - 1;
                    else ray &= ~((uint64_t(2) << (63 - __builtin_clzll(blockers))) - 1);
                }
                uint64_t targets = ray & lines;
                while (targets) {
                    int bit = rising ? __builtin_ctzll(targets) : 63 - __builtin_clzll(targets);
                    targets &= ~(uint64_t(1) << bit);
                    if (mates(ChessMove(uint8_t(sq), pc, uint8_t(BitSquare(bit)), kQuietFlags))) return true;
                }
            }
            break;
        }
        }
    }
    return false;
}

}  // namespace vk2
