#include "chessengine/chess_movegen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace vk2 {

namespace {

// Direction index (order of kKingSteps) of the line from one square to
// another by their difference + 119, -1 off the lines. Directions 1, 3, 4 and
// 6 run toward higher square-set bits.
struct DirectionTable {
    int8_t index[240];
};
constexpr DirectionTable MakeDirectionTable()
{
    DirectionTable t{};
    for (int i = 0; i < 240; ++i) t.index[i] = -1;
    for (int d = 0; d < 8; ++d)
        for (int k = 1; k < 8; ++k) t.index[kKingSteps[d] * k + 119] = int8_t(d);
    return t;
}
constexpr DirectionTable kDirections = MakeDirectionTable();
inline bool Rising(int d) { return (0x5A >> d) & 1; }

// The piece behind `sq` seen from `to` when it slides onto `to` through `sq`:
// its square, or -1.
inline int SliderBehind(const ChessBoard& b, int to, int sq)
{
    int d = kDirections.index[sq - to + 119];
    if (d < 0) return -1;
    // The first piece behind sq, from the occupancy set.
    uint64_t blockers = Tables().rayMasks[sq][d] & b.state->occupied;
    if (!blockers) return -1;
    int bit = Rising(d) ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    int t = bit + (bit & 0x38);  // the 0x88 square of a square-set bit
    // Bishops and queens slide along diagonals (0-3), rooks and queens along
    // files and ranks.
    const unsigned sliders = d < 4 ? (1u << kBishop | 1u << kQueen) : (1u << kRook | 1u << kQueen);
    return (sliders >> PieceType(b.squares[t])) & 1 ? t : -1;
}

inline void Push(ChessMove* out, int& n, ChessMove m) { out[n++] = m; }

// Piece values on a first or last rank, where a pawn that takes promotes.
struct ValueTable {
    int value[16];
};
constexpr ValueTable MakeLastRankValues()
{
    ValueTable t{};
    for (int code = 0; code < 16; ++code)
        t.value[code] = (code & 7) == kPawn ? kPieceValue[kWhiteQueen] : kPieceValue[code];
    return t;
}
constexpr ValueTable kLastRankValues = MakeLastRankValues();

void AddPromotions(ChessMove* out, int& n, int from, int to, int color, uint8_t flags, bool capturesOnly)
{
    int base = color << 3;
    Push(out, n, ChessMove(uint8_t(from), uint8_t(base | kQueen), uint8_t(to), flags));
    if (!capturesOnly) {
        Push(out, n, ChessMove(uint8_t(from), uint8_t(base | kRook), uint8_t(to), flags));
        Push(out, n, ChessMove(uint8_t(from), uint8_t(base | kBishop), uint8_t(to), flags));
    }
    Push(out, n, ChessMove(uint8_t(from), uint8_t(base | kKnight), uint8_t(to), flags));
}

void AddEnPassant(const ChessBoard& b, ChessMove* out, int& n)
{
    int t = b.state->enPassant;
    if (!t) return;
    int us = b.side;
    int pawn = MakePiece(us, kPawn);
    uint8_t flags = us == kWhite ? 0xCC : 0xC4;
    int a = us == kWhite ? t - 17 : t + 17;
    int c = us == kWhite ? t + 15 : t - 15;
    if (OnBoard(a) && b.squares[a] == pawn) Push(out, n, ChessMove(uint8_t(a), uint8_t(pawn), uint8_t(t), flags));
    if (OnBoard(c) && b.squares[c] == pawn) Push(out, n, ChessMove(uint8_t(c), uint8_t(pawn), uint8_t(t), flags));
}

// Stable sort by score, highest first.
void SortByScore(ChessMove* moves, int32_t* scores, int n)
{
    for (int i = 1; i < n; ++i) {
        ChessMove m = moves[i];
        int32_t s = scores[i];
        int j = i - 1;
        while (j >= 0 && scores[j] < s) {
            moves[j + 1] = moves[j];
            scores[j + 1] = scores[j];
            --j;
        }
        moves[j + 1] = m;
        scores[j + 1] = s;
    }
}

}  // namespace

int StaticExchange(const ChessBoard& b, ChessMove m)
{
    const int to = m.to, from = m.from;
    // The empty-square code has value 0.
    int gain0 = kPieceValue[m.flags & 15];
    if (m.flags & kMovePromotion) gain0 += kPieceValue[m.piece] - 100;
    const int mover = PieceColor(b.squares[from]);
    // The attackers of the side to capture next and of the other side; the
    // mover leaves the second set and may uncover a slider behind it.
    uint32_t own = b.Attacks(mover ^ 1, to);
    if (!own) {
        // No direct answer on the square: only a slider of the other side
        // behind the mover can take back; otherwise the gain stands.
        if (!b.SliderMask(mover ^ 1)) return gain0;
        int t = SliderBehind(b, to, from);
        if (t < 0 || PieceColor(b.squares[t]) == mover) return gain0;
    }
    int gain[40];
    gain[0] = gain0;
    int victimValue = kPieceValue[m.piece];
    uint32_t other = b.Attacks(mover, to) & ~(1u << (b.squares[from + 8] & 15));
    if (int t = SliderBehind(b, to, from); t >= 0) {
        uint32_t bit = 1u << (b.squares[t + 8] & 15);
        if (PieceColor(b.squares[t]) == mover) other |= bit;
        else own |= bit;
    }
    int stm = mover ^ 1;
    int d = 1;
    // A pawn taking on the first or last rank stands there as a queen.
    const int* values = ((to + 1) & 6) ? kPieceValue : kLastRankValues.value;
    while (d < 40) {
        if (!own) break;
        // The least valuable attacker: pawn, knight, bishop, rook, queen, and
        // the king only when nothing attacks the square any more.
        const uint16_t* mk = b.masks + stm * 8;
        uint32_t mm;
        if (!(mm = own & mk[kPawn]) && !(mm = own & mk[kKnight]) && !(mm = own & mk[kBishop]) &&
            !(mm = own & mk[kRook]) && !(mm = own & mk[kQueen])) {
            mm = own & mk[kKing];
            if (!mm || other) break;
        }
        int slot = __builtin_ctz(mm);
        gain[d++] = victimValue;
        const ChessPieceSlot& ps = b.slots[stm * 16 + slot];
        victimValue = values[ps.piece];
        own &= ~(1u << slot);
        int t = SliderBehind(b, to, ps.square);
        if (t >= 0) {
            uint32_t bit = 1u << (b.squares[t + 8] & 15);
            if (PieceColor(b.squares[t]) == stm) own |= bit;
            else other |= bit;
        }
        uint32_t x = own;
        own = other;
        other = x;
        stm ^= 1;
    }
    for (int k = d - 1; k >= 2; --k) {
        int v = gain[k - 1] - gain[k];
        gain[k - 1] = v > 0 ? v : 0;
    }
    return d > 1 ? gain[0] - gain[1] : gain[0];
}

int GenerateCaptures(const ChessBoard& b, ChessMove* out, int32_t* scores, bool capturesOnly)
{
    int n = 0;
    int us = b.side, them = b.opponent;
    int lastRank = us == kWhite ? 7 : 0;
    // The victims from the most valuable down (the king excluded); most are
    // not attacked, so the walk reads only the link and the square first.
    const uint16_t* ourAttacks = b.state->attacks + us * 8;
    for (size_t v = b.tail[them] != kNoLink ? b.slots[b.tail[them]].prev : kNoLink; v != kNoLink;) {
        const ChessPieceSlot& vs = b.slots[v];
        const size_t vsq = vs.square;
        v = vs.prev;
        uint32_t att = ourAttacks[vsq];
        if (!att) continue;
        const uint8_t vcode = vs.piece;
        if (SqRank(int(vsq)) == lastRank) {
            // Pawns that take here promote.
            while (att) {
                int i = __builtin_ctz(att);
                att &= att - 1;
                const ChessPieceSlot& ps = b.slots[us * 16 + i];
                if (PieceType(ps.piece) == kPawn)
                    AddPromotions(out, n, ps.square, vsq, us, uint8_t(vcode | 0x90), capturesOnly);
                else
                    Push(out, n, ChessMove(ps.square, ps.piece, uint8_t(vsq), uint8_t(vcode | kMoveCapture)));
            }
            continue;
        }
        // The move word's target and flags bytes are the victim's; its low
        // half is the attacker's slot (piece, square) with the bytes swapped.
        static_assert(std::endian::native == std::endian::little && offsetof(ChessPieceSlot, piece) == 0 &&
                      offsetof(ChessPieceSlot, square) == 1 && sizeof(ChessMove) == 4);
        const uint32_t high = vsq << 16 | uint32_t(vcode | kMoveCapture) << 24;
        const ChessPieceSlot* ourSlots = b.slots + us * 16;
        do {
            uint16_t pieceSquare;
            std::memcpy(&pieceSquare, ourSlots + __builtin_ctz(att), sizeof pieceSquare);
            const uint32_t w = high | __builtin_bswap16(pieceSquare);
            std::memcpy(static_cast<void*>(out + n++), &w, sizeof w);
            att &= att - 1;
        } while (att);
    }
    if (b.frame->pawns.seventh[us]) {
        int pawn = MakePiece(us, kPawn);
        int rank7 = us == kWhite ? 6 : 1;
        int fwd = us == kWhite ? 1 : -1;
        for (int f = 0; f < 8; ++f) {
            int sq = MakeSq(f, rank7);
            if (b.squares[sq] == pawn && b.squares[sq + fwd] == kEmptySquare)
                AddPromotions(out, n, sq, sq + fwd, us, 0x17, capturesOnly);
        }
    }
    if (b.state->enPassant) AddEnPassant(b, out, n);
    if (scores)
        for (int i = 0; i < n; ++i) scores[i] = StaticExchange(b, out[i]);
    return n;
}

namespace {

// GenerateQuiets; with kScored each move gets its history score as it is
// listed (castling 0).
template <bool kScored>
int CollectQuiets(const ChessBoard& b, ChessMove* out, int32_t* scores)
{
    int n = 0;
    int us = b.side, them = b.opponent;
    const int32_t* history = b.history;
    // History index of a move from `sq` to t: t * 128 + colour bit + sq.
    auto add = [&](int sq, uint8_t pc, int t) {
        if (kScored) scores[n] = history[t * 128 + (pc & 8) + sq];
        Push(out, n, ChessMove(uint8_t(sq), pc, uint8_t(t), kQuietFlags));
    };
    for (int s = b.head[us]; s != kNoLink; s = b.slots[s].next) {
        const ChessPieceSlot& ps = b.slots[s];
        int sq = ps.square;
        uint8_t pc = ps.piece;
        switch (PieceType(pc)) {
        case kPawn: {
            int fwd = us == kWhite ? 1 : -1;
            int r = SqRank(sq);
            if (r == (us == kWhite ? 6 : 1)) break;
            if (b.squares[sq + fwd] == kEmptySquare) {
                add(sq, pc, sq + fwd);
                if (r == (us == kWhite ? 1 : 6) && b.squares[sq + 2 * fwd] == kEmptySquare) add(sq, pc, sq + 2 * fwd);
            }
            break;
        }
        case kKnight:
        case kKing: {
            const ChessStepTargets& st =
                PieceType(pc) == kKnight ? Tables().knightTargets[sq] : Tables().kingTargets[sq];
            for (int i = 0; i < st.count; ++i) {
                int t = st.to[i];
                if (b.squares[t] == kEmptySquare) add(sq, pc, t);
            }
            break;
        }
        default: {
            int type = PieceType(pc);
            int first = type == kRook ? 4 : 0, last = type == kBishop ? 4 : 8;
            for (int d = first; d < last; ++d) {
                int step = kKingSteps[d];
                for (int t = sq + step; OnBoard(t) && b.squares[t] == kEmptySquare; t += step) add(sq, pc, t);
            }
            break;
        }
        }
    }
    auto castle = [&](ChessMove m) {
        if (kScored) scores[n] = 0;
        Push(out, n, m);
    };
    uint8_t rights = b.state->castling;
    if (us == kWhite) {
        if ((rights & kCastleWK) && b.squares[0x50] == kEmptySquare && b.squares[0x60] == kEmptySquare &&
            !b.IsAttacked(them, 0x50) && !b.IsAttacked(them, 0x60))
            castle(kCastleWhiteShort);
        if ((rights & kCastleWQ) && b.squares[0x10] == kEmptySquare && b.squares[0x20] == kEmptySquare &&
            b.squares[0x30] == kEmptySquare && !b.IsAttacked(them, 0x20) && !b.IsAttacked(them, 0x30))
            castle(kCastleWhiteLong);
    } else {
        if ((rights & kCastleBK) && b.squares[0x57] == kEmptySquare && b.squares[0x67] == kEmptySquare &&
            !b.IsAttacked(them, 0x57) && !b.IsAttacked(them, 0x67))
            castle(kCastleBlackShort);
        if ((rights & kCastleBQ) && b.squares[0x17] == kEmptySquare && b.squares[0x27] == kEmptySquare &&
            b.squares[0x37] == kEmptySquare && !b.IsAttacked(them, 0x27) && !b.IsAttacked(them, 0x37))
            castle(kCastleBlackLong);
    }
    return n;
}

}  // namespace

int GenerateQuiets(const ChessBoard& b, ChessMove* out, int32_t* scores)
{
    return scores ? CollectQuiets<true>(b, out, scores) : CollectQuiets<false>(b, out, nullptr);
}

int GenerateEvasions(const ChessBoard& b, ChessMove* out, int32_t* scores, bool capturesOnly)
{
    int n = 0;
    int us = b.side, them = b.opponent;
    int king = b.kingSquare[us];
    uint8_t kingCode = uint8_t(MakePiece(us, kKing));
    uint32_t checkers = b.Attacks(them, king);
    int nchecks = PopCount16(checkers);
    int lastRank = us == kWhite ? 7 : 0;
    int csq = -1;
    if (nchecks == 1) {
        const ChessPieceSlot& cs = b.slots[them * 16 + __builtin_ctz(checkers)];
        csq = cs.square;
        uint8_t ccode = cs.piece;
        uint32_t att = b.Attacks(us, csq) & ~(1u << (b.SlotAt(king) & 15));
        int lineToChecker = LineStep(king, csq);
        while (att) {
            int i = __builtin_ctz(att);
            att &= att - 1;
            const ChessPieceSlot& ps = b.slots[us * 16 + i];
            if (b.IsPinned(ps.square, king) && LineStep(king, ps.square) != lineToChecker) continue;
            if (PieceType(ps.piece) == kPawn && SqRank(csq) == lastRank)
                AddPromotions(out, n, ps.square, csq, us, uint8_t(ccode | 0x90), false);
            else
                Push(out, n, ChessMove(ps.square, ps.piece, uint8_t(csq), uint8_t(ccode | kMoveCapture)));
        }
    }
    // The squares behind the king on the lines of sliding checkers stay
    // attacked once the king steps there.
    uint64_t behind = 0;
    for (uint32_t sl = checkers & b.SliderMask(them); sl; sl &= sl - 1) {
        int t = king + LineStep(b.slots[them * 16 + __builtin_ctz(sl)].square, king);
        if (OnBoard(t)) behind |= SquareMask(t);
    }
    const ChessStepTargets& steps = Tables().kingTargets[king];
    for (int k = 0; k < steps.count; ++k) {
        int t = steps.to[k];
        int c = b.squares[t];
        if (c != kEmptySquare && PieceColor(c) == us) continue;
        if (b.IsAttacked(them, t)) continue;
        if (behind & SquareMask(t)) continue;
        if (c != kEmptySquare) Push(out, n, ChessMove(uint8_t(king), kingCode, uint8_t(t), uint8_t(c | kMoveCapture)));
        else if (!capturesOnly) Push(out, n, ChessMove(uint8_t(king), kingCode, uint8_t(t), kQuietFlags));
    }
    if (nchecks == 1) {
        if (IsSlider(b.squares[csq])) {
            int step = LineStep(king, csq);
            int pawn = MakePiece(us, kPawn);
            int fwd = us == kWhite ? 1 : -1;
            uint32_t pieceMask = b.masks[us * 8 + kKnight] | b.masks[us * 8 + kBishop] | b.masks[us * 8 + kRook] |
                                 b.masks[us * 8 + kQueen];
            for (int t = king + step; t != csq; t += step) {
                if (!capturesOnly) {
                    uint32_t att = b.Attacks(us, t) & pieceMask;
                    while (att) {
                        int i = __builtin_ctz(att);
                        att &= att - 1;
                        const ChessPieceSlot& ps = b.slots[us * 16 + i];
                        if (b.IsPinned(ps.square, king)) continue;
                        Push(out, n, ChessMove(ps.square, ps.piece, uint8_t(t), kQuietFlags));
                    }
                }
                int p1 = t - fwd;
                if (OnBoard(p1) && b.squares[p1] == pawn) {
                    if (SqRank(t) == lastRank) AddPromotions(out, n, p1, t, us, 0x17, false);
                    else if (!capturesOnly) Push(out, n, ChessMove(uint8_t(p1), uint8_t(pawn), uint8_t(t), kQuietFlags));
                } else if (!capturesOnly && SqRank(t) == (us == kWhite ? 3 : 4) && b.squares[p1] == kEmptySquare &&
                           b.squares[t - 2 * fwd] == pawn) {
                    Push(out, n, ChessMove(uint8_t(t - 2 * fwd), uint8_t(pawn), uint8_t(t), kQuietFlags));
                }
            }
        }
        AddEnPassant(b, out, n);
    }
    if (scores) {
        // A king step goes to a square the other side does not attack, and no
        // checking slider stands behind the king on its line, so nothing can
        // take back: its exchange value is what it takes.
        for (int i = 0; i < n; ++i)
            scores[i] = out[i].from == king ? kPieceValue[out[i].flags & 15] : StaticExchange(b, out[i]);
        SortByScore(out, scores, n);
    }
    return n;
}

int GenerateAllMoves(const ChessBoard& b, ChessMove* out)
{
    if (b.InCheck()) return GenerateEvasions(b, out, nullptr, false);
    int n = GenerateCaptures(b, out, nullptr, false);
    return n + GenerateQuiets(b, out + n, nullptr);
}

bool IsLegalMove(ChessBoard& b, ChessMove m)
{
    int us = b.side;
    int king = b.kingSquare[us];
    if (!b.InCheck() && !(m.flags & kMoveEnPassant)) {
        if (m.from == king) return (m.flags & kMoveCastle) || !b.IsAttacked(b.opponent, m.to);
        int step = LineStep(king, m.from);
        if (step == 0 || LineStep(king, m.to) == step) return true;
        return !b.IsPinned(m.from, king);
    }
    b.MakeMove(m);
    bool ok = !b.LastMoveIllegal();
    b.UnmakeMove();
    return ok;
}

void QueryChessMove(ChessBoard& b, ChessMove move, ChessMoveQuery& out)
{
    out = ChessMoveQuery();
    out.inCheck = b.InCheck();
    ChessMove list[kMaxMoves];
    int n = GenerateAllMoves(b, list);
    for (int i = 0; i < n; ++i) {
        ChessMove m = list[i];
        if (!IsLegalMove(b, m)) continue;
        out.anyLegal = true;
        if (out.moveLegal || m.from != move.from || m.to != move.to) continue;
        bool matches;
        if (m.IsPromotion()) matches = PieceType(move.IsPromotion() ? int(move.piece) : int(kQueen)) == PieceType(m.piece);
        else matches = !move.IsPromotion();
        if (matches) {
            out.moveLegal = true;
            out.legalMove = m;
        }
    }
}

void InitMovePicker(ChessBoard& b, bool capturesOnly)
{
    ChessPlyFrame* f = b.frame;
    f->capturesOnly = capturesOnly ? 1 : 0;
    f->stage = kStageStart;
    f->next = f->end = f->count = f->captureEnd = 0;
    f->selections = 0;
    f->hashMove = kEmptyMove;
    f->triedCount = 0;
    f->evasions = f->evasionsGood = f->evasionsEven = 0;
    if (f->inCheck) {
        int n = GenerateEvasions(b, f->moves, f->scores, capturesOnly);
        int good = 0, even = 0;
        for (int i = 0; i < n; ++i) {
            if (f->scores[i] > 10) ++good;
            else if (f->scores[i] >= -10) {
                ++even;
                f->scores[i] = 0;
            }
        }
        f->count = f->end = f->captureEnd = int16_t(n);
        f->evasions = int16_t(n);
        f->evasionsGood = int16_t(good);
        f->evasionsEven = int16_t(even);
    }
}

namespace {

// A capture whose exchange value is not computed yet holds its bound minus
// this offset, far below any exchange value.
constexpr int32_t kMovegenSeePending = 1 << 24;

// By move flags, the pending score of a capture: the most it can gain (what
// it takes, and a queen's gain for a promotion; the exchange value never
// exceeds it) minus kMovegenSeePending.
struct PendingScoreTable {
    int32_t score[256];
};
constexpr PendingScoreTable MakePendingScores()
{
    PendingScoreTable t{};
    for (int flags = 0; flags < 256; ++flags) {
        int g = kPieceValue[flags & 15];
        if (flags & kMovePromotion) g += kPieceValue[kWhiteQueen] - kPieceValue[kWhitePawn];
        t.score[flags] = g - kMovegenSeePending;
    }
    return t;
}
constexpr PendingScoreTable kPendingScores = MakePendingScores();

// Moves the first capture of the highest exchange value in
// [next, captureEnd) to `next`, the ones before it moving up one place (so
// the captures come out as from a stable sort), and returns its value. Only
// captures whose bound beats the best value so far get their exchange value
// computed; `pending` tells whether any of the others still waits for its
// value. kFresh: the first pass over new captures, which writes every score.
template <bool kFresh>
int32_t SelectBestCapture(const ChessBoard& b, ChessPlyFrame* f, bool* pending)
{
    const int first = f->next, end = f->captureEnd;
    int32_t best = INT32_MIN;
    int at = first;
    for (int j = first; j < end; ++j) {
        int32_t s = kFresh ? kPendingScores.score[f->moves[j].flags] : f->scores[j];
        if (kFresh) f->scores[j] = s;
        if (s < -kMovegenSeePending / 2) {
            if (s + kMovegenSeePending <= best) {
                *pending = true;
                continue;
            }
            s = f->scores[j] = StaticExchange(b, f->moves[j]);
        }
        if (s > best) {
            best = s;
            at = j;
        }
    }
    if (at != first) {
        ChessMove m = f->moves[at];
        for (int i = at; i > first; --i) {
            f->moves[i] = f->moves[i - 1];
            f->scores[i] = f->scores[i - 1];
        }
        f->moves[first] = m;
        f->scores[first] = best;
    }
    return best;
}

// Serves the next move of the filled batch, passing over the hash move and a
// killer already served; false once the batch is used up.
__attribute__((always_inline)) inline bool ServeFromBatch(ChessPlyFrame* f, int32_t* score, ChessMove* out)
{
    while (f->next < f->end) {
        int i = f->next++;
        ChessMove m = f->moves[i];
        if (m == f->hashMove) continue;
        if (m == f->killer) {
            if (f->stage >= kStageKillerDone) continue;
            f->killer = kEmptyMove;
        }
        if (score) *score = f->scores[i];
        *out = m;
        return true;
    }
    return false;
}

// The picker's stages: fill the next batch of moves and serve from it. Kept
// out of line so that serving from a filled batch stays a short call.
__attribute__((noinline)) ChessMove NextMoveRefill(ChessBoard& b, int32_t* score)
{
    ChessPlyFrame* f = b.frame;
    bool fresh = false;  // captures just generated, no scores written yet
    for (;;) {
        ChessMove served;
        if (ServeFromBatch(f, score, &served)) return served;
        switch (f->stage) {
        case kStageStart: {
            if (f->inCheck) {
                f->stage = kStageDone;
                return kNoMove;
            }
            // Captures are scored lazily: each starts as pending with its bound
            // (written by the first selection pass) and gets its exchange value
            // only when it could be the next best.
            int n = GenerateCaptures(b, f->moves, nullptr, f->capturesOnly != 0);
            f->next = f->end = 0;
            f->count = f->captureEnd = int16_t(n);
            f->stage = kStageGoodCaptures;
            fresh = true;
            [[fallthrough]];
        }
        case kStageGoodCaptures:
        case kStageBadCaptures: {
            // Serve the captures best first, the winning ones (value 1 or more)
            // before the killer and the rest after it.
            bool listed = false;
            while (f->next < f->captureEnd) {
                bool pending = false;
                int32_t best = fresh ? SelectBestCapture<true>(b, f, &pending) : SelectBestCapture<false>(b, f, &pending);
                fresh = false;
                if (f->stage == kStageGoodCaptures && best < 1) break;
                if (!pending) {
                    // Every value is known: sort the rest once and serve the
                    // stage's part from the list.
                    int rest = f->next + 1;
                    SortByScore(f->moves + rest, f->scores + rest, f->captureEnd - rest);
                    if (f->stage == kStageGoodCaptures)
                        while (rest < f->captureEnd && f->scores[rest] >= 1) ++rest;
                    else
                        rest = f->captureEnd;
                    f->end = int16_t(rest);
                    listed = true;
                    break;
                }
                int i = f->next++;
                ChessMove m = f->moves[i];
                if (m == f->hashMove) continue;
                if (m == f->killer) {
                    if (f->stage >= kStageKillerDone) continue;
                    f->killer = kEmptyMove;
                }
                if (score) *score = best;
                f->end = f->next;
                return m;
            }
            if (listed) break;
            f->end = f->next;
            if (f->stage == kStageBadCaptures) {
                f->stage = kStageQuietGenerate;
                break;
            }
            f->stage = kStageKillerDone;
            if (!f->capturesOnly && f->killer.IsValid() && f->killer != f->hashMove && b.IsStoredMovePlayable(f->killer)) {
                if (score) *score = 30000;
                return f->killer;
            }
            break;
        }
        case kStageKillerDone:
            f->stage = kStageBadCaptures;
            break;
        case kStageQuietGenerate: {
            if (f->capturesOnly) {
                f->stage = kStageDone;
                return kNoMove;
            }
            f->stage = kStageQuietSelect;
            f->selections = 5;
            int n = GenerateQuiets(b, f->moves + f->captureEnd, f->scores + f->captureEnd);
            f->count = int16_t(f->captureEnd + n);
            f->next = f->end = f->captureEnd;
            break;
        }
        case kStageQuietSelect:
            if (f->selections > 0 && f->next < f->count) {
                // The best few quiet moves by history, found in one pass (the
                // first of equal scores ranks first), go to the front in that
                // order; the others keep their generation order.
                const int first = f->next;
                const int k = std::min(int(f->selections), f->count - first);
                int top[8];
                int32_t topScore[8];
                // The first k fill the list; a later move enters only above
                // the k-th best so far.
                const int count = f->count;
                for (int i = first; i < first + k; ++i) {
                    int32_t sc = f->scores[i];
                    int j = i - first;
                    for (; j > 0 && topScore[j - 1] < sc; --j) {
                        top[j] = top[j - 1];
                        topScore[j] = topScore[j - 1];
                    }
                    top[j] = i;
                    topScore[j] = sc;
                }
                int32_t kthBest = topScore[k - 1];
                for (int i = first + k; i < count; ++i) {
                    int32_t sc = f->scores[i];
                    if (sc <= kthBest) continue;
                    int j = k - 1;
                    for (; j > 0 && topScore[j - 1] < sc; --j) {
                        top[j] = top[j - 1];
                        topScore[j] = topScore[j - 1];
                    }
                    top[j] = i;
                    topScore[j] = sc;
                    kthBest = topScore[k - 1];
                }
                for (int j = 0; j < k; ++j) {
                    // Where the j-th best stands now: later-generated picks
                    // moved ahead of it.
                    int pos = top[j];
                    for (int i = 0; i < j; ++i) pos += top[i] > top[j];
                    const int dst = first + j;
                    if (pos != dst) {
                        ChessMove tm = f->moves[pos];
                        int32_t ts = f->scores[pos];
                        for (int i = pos; i > dst; --i) {
                            f->moves[i] = f->moves[i - 1];
                            f->scores[i] = f->scores[i - 1];
                        }
                        f->moves[dst] = tm;
                        f->scores[dst] = ts;
                    }
                }
                f->selections = 0;
                f->end = int16_t(first + k);
            } else {
                f->stage = kStageQuietRest;
                f->end = f->count;
            }
            break;
        case kStageQuietRest:
            f->stage = kStageDone;
            return kNoMove;
        default:
            return kNoMove;
        }
    }
}

}  // namespace

ChessMove NextMove(ChessBoard& b, int32_t* score)
{
    ChessMove served;
    if (ServeFromBatch(b.frame, score, &served)) return served;
    return NextMoveRefill(b, score);
}

}  // namespace vk2
