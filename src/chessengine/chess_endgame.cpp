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
    int bw = BishopColours(b, kWhite), bb = BishopColours(b, kBlack);
    bool wOneColour = bw == 1 || bw == 2, bOneColour = bb == 1 || bb == 2;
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
        if (wOneColour) {
            out.whiteCannotWin = true;
            out.score = 10 * ps.count[1];
        }
        break;
    case 9:
        if (PopCount16(b.masks[kBlackBishop]) == 1 || bOneColour) {
            out.blackCannotWin = true;
            out.score = 10 * ps.count[0];
        }
        break;
    case 10:
    case 11:
        out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 12:
        if (wOneColour) out.whiteCannotWin = true;
        if (bOneColour) out.blackCannotWin = true;
        break;
    case 15:
        if (BishopsDraw(b, kWhite)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 16:
        if (BishopsDraw(b, kBlack)) out.whiteCannotWin = out.blackCannotWin = true;
        break;
    case 17:
        if (wOneColour) {
            out.whiteCannotWin = true;
            out.score = 340 * b.CountOf(kBlackBishop) + 323 * b.CountOf(kBlackKnight) + 100 * ps.count[1] -
                        150 * b.CountOf(kWhiteBishop) + std::abs(positionalSum);
        }
        break;
    case 18:
        if (bOneColour) {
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
            bool pinned = b.IsPinned(sq, king);
            int pinStep = pinned ? LineStep(king, sq) : 0;
            if ((!pinned || pinStep == fwd || pinStep == -fwd) && b.squares[sq + fwd] == kEmptySquare) return false;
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

bool HasMateInOne(ChessBoard& b)
{
    if (b.InCheck()) return false;
    if (b.CanCaptureKing()) return true;
    if (b.ply >= kMaxPly - 3) return false;
    ChessMove moves[kMaxMoves];
    ChessMove replies[kMaxMoves];
    const int us = b.side;
    const int king = b.kingSquare[b.opponent];
    // Squares a piece of each type must reach to check the king directly
    // (before the path test), and the squares of our pieces that alone screen
    // one of our sliders from the king: only those can uncover a check. Both
    // reject most moves without the full tests.
    uint8_t checkVec[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    checkVec[kPawn] = us == kWhite ? kVecWhitePawn : kVecBlackPawn;
    checkVec[kKnight] = kVecKnight;
    checkVec[kBishop] = kVecBishop;
    checkVec[kRook] = kVecRook;
    checkVec[kQueen] = kVecBishop | kVecRook;
    uint64_t screens = 0;
    for (int d = 0; d < 8; ++d) {
        int step = kKingSteps[d];
        int t = king + step;
        while (OnBoard(t) && b.squares[t] == kEmptySquare) t += step;
        if (!OnBoard(t) || PieceColor(b.squares[t]) != us) continue;
        int screen = t;
        for (t += step; OnBoard(t) && b.squares[t] == kEmptySquare; t += step) {
        }
        if (!OnBoard(t)) continue;
        int c = b.squares[t];
        bool diag = (step == 15 || step == -15 || step == 17 || step == -17);
        if (PieceColor(c) == us && (PieceType(c) == kQueen || PieceType(c) == (diag ? kBishop : kRook)))
            screens |= SquareMask(screen);
    }
    // The captures, then the quiet moves in the order of GenerateQuiets, but
    // only those that can check at all (castling never mates here).
    int n = GenerateCaptures(b, moves, nullptr, false);
    const uint64_t* kingRays = Tables().rayMasks[king];
    const uint64_t kingBishopLines = kingRays[0] | kingRays[1] | kingRays[2] | kingRays[3];
    const uint64_t kingRookLines = kingRays[4] | kingRays[5] | kingRays[6] | kingRays[7];
    auto mayCheck = [&](int from, int type, int to) {
        return (AttackTypesFor(king - to) & checkVec[type]) || (screens & SquareMask(from));
    };
    for (int s = b.head[us]; s != kNoLink; s = b.slots[s].next) {
        const ChessPieceSlot& ps = b.slots[s];
        int sq = ps.square;
        uint8_t pc = ps.piece;
        int type = PieceType(pc);
        switch (type) {
        case kPawn: {
            int fwd = us == kWhite ? 1 : -1;
            int r = SqRank(sq);
            if (r == (us == kWhite ? 6 : 1)) break;
            if (b.squares[sq + fwd] == kEmptySquare) {
                if (mayCheck(sq, type, sq + fwd)) moves[n++] = ChessMove(uint8_t(sq), pc, uint8_t(sq + fwd), kQuietFlags);
                if (r == (us == kWhite ? 1 : 6) && b.squares[sq + 2 * fwd] == kEmptySquare &&
                    mayCheck(sq, type, sq + 2 * fwd))
                    moves[n++] = ChessMove(uint8_t(sq), pc, uint8_t(sq + 2 * fwd), kQuietFlags);
            }
            break;
        }
        case kKnight:
        case kKing: {
            const ChessStepTargets& st = type == kKnight ? Tables().knightTargets[sq] : Tables().kingTargets[sq];
            for (int i = 0; i < st.count; ++i) {
                int t = st.to[i];
                if (b.squares[t] == kEmptySquare && mayCheck(sq, type, t))
                    moves[n++] = ChessMove(uint8_t(sq), pc, uint8_t(t), kQuietFlags);
            }
            break;
        }
        default: {
            // Along each ray, the empty squares before the first piece, and of
            // those the ones on a line through the king (all of them for a
            // screening piece), in the order of the walk outward.
            const ChessTables& tb = Tables();
            const uint64_t occ = b.state->occupied;
            const uint64_t lines = (screens & SquareMask(sq)) ? ~uint64_t(0)
                                   : type == kRook ? kingRookLines
                                   : type == kBishop ? kingBishopLines
                                   : kingRookLines | kingBishopLines;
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
                    moves[n++] = ChessMove(uint8_t(sq), pc, uint8_t(MakeSq(bit >> 3, bit & 7)), kQuietFlags);
                }
            }
            break;
        }
        }
    }
    for (int i = 0; i < n; ++i) {
        ChessMove m = moves[i];
        if (m.IsCastle() || m.IsEnPassant()) continue;
        bool direct = (AttackTypesFor(king - m.to) & checkVec[PieceType(m.piece)]) && b.GivesDirectCheck(m);
        if (!direct && !((screens & SquareMask(m.from)) && b.GivesDiscoveredCheck(m))) continue;
        b.MakeMove(m);
        bool mate = false;
        if (!b.LastMoveIllegal() && b.InCheck()) {
            mate = true;
            int rn = GenerateEvasions(b, replies, nullptr, false);
            for (int j = 0; j < rn && mate; ++j)
                if (IsLegalMove(b, replies[j])) mate = false;
        }
        b.UnmakeMove();
        if (mate) return true;
    }
    return false;
}

}  // namespace vk2
