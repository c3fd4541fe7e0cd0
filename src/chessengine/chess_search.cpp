/*
 * Searches for the best chess move by iterative deepening. Search sets the limits and resets the
 * board's search state, then Think ranks the legal root moves and hands them to SearchRoot at
 * growing depth, with a window around the last score. SearchRoot calls the recursive AlphaBeta,
 * which falls into Quiesce once less than one ply of depth is left. All levels share one board,
 * changed by paired MakeMove and UnmakeMove calls, along with the transposition table, the line
 * table and the list of position keys used to spot repetitions. An abort unwinds the recursion
 * with a score of 0, so results must be checked against Aborted before use.
 */
#include "chessengine/chess_search.h"

#include <algorithm>
#include <cstdlib>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_movegen.h"
#include "chessengine/chess_time.h"
#include "chessengine/opening_book.h"

namespace vk2 {

namespace {

// Depths and extensions are counted in 1/128 ply, so 384 means three plies. Transposition table
// depths are in whole plies, hence the divisions by kOnePly before the two are compared.
constexpr int kOnePly = 128;
constexpr int kAlphaMin = -32000;
constexpr int kBetaMax = 31999;

// Extension in check by the evasion situation (1/128 ply).
const int kCheckExtension[64] = {32, 0, 128, 128, 64, 0, 128, 128, 0, 0, 0, 0, 48, 128, 128, 128,
                                 128, 0, 192, 256, 160, 0, 256, 256, 0, 0, 0, 0, 128, 256, 256, 256,
                                 48, 0, 85, 256, 96, 0, 128, 160, 0, 0, 0, 0, 96, 192, 192, 256,
                                 256, 0, 256, 256, 256, 0, 256, 256, 0, 0, 0, 0, 256, 256, 256, 256};

// Reductions are tried when a move's measured success rate lies below its
// threshold. Quiet moves that often matter (advanced pawns, pieces reaching
// the centre or the seventh rank) get low thresholds; retreats and rim moves
// high ones; everything else the common 65.
struct ReductionTable {
    // Indexed by type * 128 + square, with 8 added for the side other than White. Ranks run in
    // steps of one and use the low three bits of a square, which leaves bit 3 free for the colour.
    uint8_t v[768];
    ReductionTable()
    {
        for (int type = 0; type < 6; ++type)
            for (int idx = 0; idx < 128; ++idx) {
                int color = (idx & 8) ? 1 : 0;
                int sq = idx & ~8;
                int f = SqFile(sq), r = SqRank(sq);
                // Rank as seen by the piece's own side, so that one set of rules serves both
                // colours: a black piece on rank index 1 gets rr = 6.
                int rr = color == kWhite ? r : 7 - r;
                // Distances to the nearest rim. A corner square gives c = 0 and a centre square 3
                // + 3 = 6, so a knight gets threshold 90 in the corner and 45 in the centre.
                int cf = std::min(f, 7 - f), cr = std::min(r, 7 - r);
                int c = cf + cr;
                int t = 65;
                switch (type) {
                case kKing: t = rr <= 1 ? 65 : (rr >= 4 ? 80 : 72); break;
                case kBishop: t = c >= 5 ? 50 : (c <= 1 ? 82 : 65); break;
                case kKnight: t = c >= 5 ? 45 : (c <= 1 ? 90 : (c == 2 ? 75 : 65)); break;
                case kRook: t = rr == 6 ? 30 : (rr == 7 ? 40 : (rr == 0 ? 65 : (f == 0 || f == 7 ? 78 : 65))); break;
                case kPawn:
                    t = rr >= 6 ? 12 : rr == 5 ? 25 : rr == 4 ? 45 : (cf >= 2 ? 65 : 88);
                    break;
                case kQueen: t = rr <= 1 ? 85 : (rr >= 5 ? 55 : (c >= 4 ? 65 : 75)); break;
                }
                v[type * 128 + idx] = uint8_t(std::clamp(t, 12, 97));
            }
    }
};

// Built at start-up, so that the search reads it without a guard.
const ReductionTable g_searchReductions;

// Returns the index of the least valuable attacker in b.slots, or -1 when nothing attacks the
// square. An attack mask has one bit per slot of that side, so ANDing it with the mask of a piece
// type leaves the attackers of that type, and color * 16 turns the bit number into a slot index.
int CheapestAttackerSlot(const ChessBoard& b, int color, int sq)
{
    uint32_t a = b.Attacks(color, sq);
    if (!a) return -1;
    static const int kOrder[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
    for (int type : kOrder) {
        uint32_t m = a & b.masks[color * 8 + type];
        if (m) return color * 16 + __builtin_ctz(m);
    }
    return -1;
}

// Exchange value for `color` of capturing the piece on sq with its cheapest
// attacker (0 when it has none).
int CaptureValue(const ChessBoard& b, int color, int sq)
{
    int slot = CheapestAttackerSlot(b, color, sq);
    if (slot < 0) return 0;
    int victim = b.squares[sq];
    // An empty square or a king is no exchange target, and counts as 0 like a square without
    // attackers.
    if (victim == kEmptySquare || PieceType(victim) == kKing) return 0;
    const ChessPieceSlot& ps = b.slots[slot];
    return StaticExchange(b, ChessMove(ps.square, ps.piece, uint8_t(sq), uint8_t(victim | kMoveCapture)));
}

// Whether CaptureValue(b, color, sq) exceeds `threshold`. The exchange is at
// most the victim's value and at least that less the first attacker's (the
// capturing side need not go on after the recapture), so it is worked out
// only when the threshold falls between the two.
bool SearchCaptureValueAbove(const ChessBoard& b, int color, int sq, int threshold)
{
    int slot = CheapestAttackerSlot(b, color, sq);
    if (slot < 0) return 0 > threshold;
    int victim = b.squares[sq];
    if (victim == kEmptySquare || PieceType(victim) == kKing) return 0 > threshold;
    const ChessPieceSlot& ps = b.slots[slot];
    // If the victim were worth 500 and the attacker 100, the exchange would lie between 400 and
    // 500: a threshold of 500 fails here, one of 0 passes on the next line, and one of 450 needs
    // the full exchange.
    if (kPieceValue[victim] <= threshold) return false;
    if (kPieceValue[victim] - kPieceValue[ps.piece] > threshold) return true;
    return StaticExchange(b, ChessMove(ps.square, ps.piece, uint8_t(sq), uint8_t(victim | kMoveCapture))) > threshold;
}

// The bucket word of the main key after m, for prefetching the table entries
// of the child before the move is made. Castling moves and en-passant
// captures are left out (the rook and the captured pawn are not followed):
// the caller prefetches again after making those.
inline uint32_t ChildBucketWord(const ChessBoard& b, ChessMove m)
{
    const ChessPlyState& s = *b.state;
    uint32_t hi = s.mainKey.hi;
    if (s.enPassant) hi ^= EnPassantKey(s.enPassant).hi;
    if (s.castling) {
        // Each square's mask clears the castling rights that a move from or to it destroys, so a
        // capture on a rook's home square is covered as well as a king or rook move.
        int nr = s.castling & Tables().castleMask[m.from] & Tables().castleMask[m.to];
        if (nr != s.castling) hi ^= CastleKey(s.castling).hi ^ CastleKey(nr).hi;
    }
    int code = b.squares[m.from];
    // The code is read from the from-square and not from m.piece, because for a promotion m.piece
    // is already the new piece while a pawn leaves the board.
    hi ^= PieceKey(code, m.from).hi ^ PieceKey(m.piece, m.to).hi;
    int victim = m.flags & 15;
    if ((m.flags & kMoveCapture) && victim != kEmptySquare) hi ^= PieceKey(victim, m.to).hi;
    // A difference of 2 along the file is a pawn's double step. The en-passant key enters the hash
    // only if an enemy pawn attacks the square passed over, so that positions differing in a
    // useless en-passant square share a key.
    if (PieceType(code) == kPawn && (m.to - m.from == 2 || m.from - m.to == 2)) {
        int mid = (m.from + m.to) >> 1;
        if (b.Attacks(b.opponent, mid) & b.masks[b.opponent * 8 + kPawn]) hi ^= EnPassantKey(mid).hi;
    }
    // The lowest bit of the word holds the side to move, which after m is the present opponent.
    return (hi & ~1u) | uint32_t(b.opponent);
}

}  // namespace

const uint8_t* ReductionThresholds() { return g_searchReductions.v; }

ChessSearchCore::ChessSearchCore()
{
    board = new ChessBoard();
    eval = new ChessEvalContext();
    eval->board = board;
    table = new ChessTransTable();
    // The searcher binds references to the board, the evaluation context and the table, so those
    // three must exist before it. The destructor deletes in the reverse order for the same reason.
    searcher = new ChessSearcher(*this);
    SizeCaches();
    keys[0] = board->state->mainKey;
    keyCount = 1;
}

ChessSearchCore::~ChessSearchCore()
{
    delete searcher;
    delete table;
    delete eval;
    delete board;
}

void ChessSearchCore::SizeCaches()
{
    ChessCacheSizes s = ComputeCacheSizes(hashMegabytes);
    table->Allocate(s.ttLog2);
    eval->Allocate(s);
}

bool ChessSearchCore::SetPosition(const ChessPosition& pos, bool clearCaches)
{
    // A rejected position returns before the stored position, the caches and the key list are
    // touched.
    if (!board->SetPosition(pos)) return false;
    position = pos;
    if (clearCaches) {
        table->Clear();
        board->ClearCaches();
    }
    keys[0] = board->state->mainKey;
    keyCount = 1;
    return true;
}

void ChessSearchCore::Search(ChessMove* outMove, int* outScore, bool clearAbort)
{
    SetTimeLimits(*this);
    iterationsDone = 0;
    if (clearAbort) ClearAbort();
    maxIterations = depthLimit;
    board->ResetSearchState();
    // The key list restarts with the root position as its sole entry, so repetitions are found
    // against the root and positions below it, not against earlier moves of the game.
    keyCount = 1;
    keys[0] = board->state->mainKey;
    searcher->Think(outMove, outScore);
}

ChessSearcher::ChessSearcher(ChessSearchCore& core)
    : core_(core), board_(*core.board), eval_(*core.eval), table_(*core.table)
{
}

ChessSearcher::~ChessSearcher() { delete book; }

// Ages the data kept from earlier searches, then builds the list of legal root moves in the order
// the first iteration will try them, and resets the counters that AlphaBeta shares across the
// tree.
void ChessSearcher::Prepare()
{
    table_.NextAge();
    AgeHistory(board_.history);
    stats.Rescale();
    ChessBoard& b = board_;
    InitMovePicker(b, false);
    rootCount_ = 0;
    ChessMove m;
    int32_t sc;
    while ((m = NextMove(b, &sc)).IsValid()) {
        // The picker yields moves that may leave the king in check, so each is played and taken
        // back to test it.
        b.MakeMove(m);
        bool legal = !b.LastMoveIllegal();
        b.UnmakeMove();
        if (legal && rootCount_ < kMaxMoves) rootMoves_[rootCount_++] = m;
    }
    int king = b.kingSquare[b.side];
    for (int i = 0; i < rootCount_; ++i) {
        ChessMove r = rootMoves_[i];
        // Moving a piece the opponent could win where it stands ranks higher.
        int threat = std::max(0, CaptureValue(b, b.opponent, r.from));
        // A capture or promotion gets its full exchange value, while a quiet move can only lose by
        // it. Closeness to the own king breaks near ties: a quiet move with exchange 0, from a
        // square where 300 is threatened, at king distances 2 and 3, scores 300 - 2 - 3 = 295.
        int see = r.IsCapture() || r.IsPromotion() ? StaticExchange(b, r) : std::min(0, StaticExchange(b, r));
        rootScores_[i] = see + threat - SqDistance(r.from, king) - SqDistance(r.to, king);
    }
    // Insertion sort, best first. The strict comparison leaves moves of equal score in the order
    // the picker gave them.
    for (int i = 1; i < rootCount_; ++i) {
        ChessMove m2 = rootMoves_[i];
        int32_t s = rootScores_[i];
        int j = i - 1;
        while (j >= 0 && rootScores_[j] < s) {
            rootMoves_[j + 1] = rootMoves_[j];
            rootScores_[j + 1] = rootScores_[j];
            --j;
        }
        rootMoves_[j + 1] = m2;
        rootScores_[j + 1] = s;
    }
    hardCountdown_ = 5000;
    countdown255_ = 255;
    // Has no effect until it passes 256. AlphaBeta raises it by one at intervals while nodes lie
    // deeper than twice the iteration number, so a tree swollen by extensions slowly gets smaller
    // ones.
    extensionDivisor_ = 200;
    maxQuiescePly_ = 0;
}

// Sends the sink the root row of the line table, cut at 16 moves or at the first invalid or null
// move. An empty line is not reported.
void ChessSearcher::ReportRootLine(int score)
{
    if (!core_.sink) return;
    ChessMove line[16];
    int n = 0;
    for (int c = 0; c < ChessLineTable::kRows && n < 16; ++c) {
        ChessMove m = lines.rows[0][c];
        if (!m.IsValid() || m.IsNull()) break;
        line[n++] = m;
    }
    if (n) core_.sink->ReportLine(line, n, score);
}

void ChessSearcher::Think(ChessMove* outMove, int* outScore)
{
    ChessBoard& b = board_;
    Prepare();
    *outMove = kNoMove;
    *outScore = 0;
    if (b.CanCaptureKing()) {
        *outScore = kKingCaptureScore;
        return;
    }
    if (rootCount_ == 0) {
        *outScore = -kMateScore;
        return;
    }
    // A forced move is played without a search, and its score stays 0.
    if (rootCount_ == 1) {
        lines.rows[0][0] = rootMoves_[0];
        lines.rows[0][1] = kEmptyMove;
        ReportRootLine(0);
        *outMove = rootMoves_[0];
        return;
    }
    if (book) {
        ChessMove bm = book->PickWeighted(b);
        // Play a book move only as the legal move it names: a corrupt or
        // colliding book entry must not put an illegal move on the board.
        ChessMove legal = kNoMove;
        for (int i = 0; bm.IsValid() && i < rootCount_; ++i) {
            ChessMove r = rootMoves_[i];
            if (r.from != bm.from || r.to != bm.to) continue;
            if (r.IsPromotion() != bm.IsPromotion()) continue;
            // Root moves include the under-promotions, which share their from and to squares with
            // the queen promotion. A promoting book move is taken to mean the queen.
            if (r.IsPromotion() && PieceType(r.piece) != kQueen) continue;
            legal = r;
            break;
        }
        bm = legal;
        if (bm.IsValid()) {
            lines.rows[0][0] = bm;
            lines.rows[0][1] = kEmptyMove;
            ReportRootLine(0);
            *outMove = bm;
            return;
        }
    }
    int alpha = kAlphaMin, beta = kBetaMax;
    // Root depth is 60 plus one ply per iteration. In the first iteration a root move's child gets
    // 60, less than one ply, so without an extension it goes straight to Quiesce.
    for (int i = 1; i <= 60; ++i) {
        iteration_ = int16_t(i);
        core_.stopAllowed = i > 3;
        ChessMove m;
        int score = 0;
        SearchRoot((i - 1) * kOnePly + 60, alpha, beta, &m, &score);
        score = rootScores_[0];
        // An aborted iteration is still of use: SearchRoot moves a better move to the front as
        // soon as it is found, and the result is read from the front of the list.
        if (core_.Aborted()) break;
        // The next iteration expects a score close to this one: after 25 it opens with the window
        // -15 to 65, and SearchRoot widens it if the first move falls outside.
        alpha = std::max(score - 40, kAlphaMin);
        beta = std::min(score + 40, kBetaMax);
        bool stop = CheckAfterIteration(core_);
        int as = std::abs(score);
        // The gap to kBetaMax measures how many plies away the mate is. A score of 31990 gives
        // 31999 - 31990 = 9, so deepening ends once iteration 9 is done, since a longer look would
        // not find a quicker mate.
        if (as > kMateBound && i >= kBetaMax - as && i > 4) stop = true;
        if (notMated_ == 1) stop = true;
        if (stop) break;
    }
    *outMove = rootMoves_[0];
    *outScore = rootScores_[0];
}

// Finds the true score of a move that came out above its window. The last result becomes the lower
// bound and the upper bound is raised in steps: from 100 the windows are 100 to 180, then, if 180
// came back, 180 to 580, then up to kBetaMax. After an abort the returned score has no meaning,
// which is why callers test for it.
int ChessSearcher::ReSearchRising(ChessMove m, int depth, int score)
{
    static const int kMargins[3] = {80, 400, 31999};
    ChessBoard& b = board_;
    for (int i = 0; i < 3; ++i) {
        int upper = score + kMargins[i];
        if (upper > 31998) upper = kBetaMax;
        b.MakeMove(m);
        score = -AlphaBeta(depth, -upper, -score, true);
        b.UnmakeMove();
        if (core_.Aborted() || score < upper) break;
    }
    return score;
}

// Searches the root moves in order. The first gets the given window and sets the mark, and the
// others are tested against it and searched again if they beat it. The best move and its score are
// kept at index 0.
int ChessSearcher::SearchRoot(int depth, int alpha, int beta, ChessMove* outMove, int* outScore)
{
    static const int kMargins[3] = {80, 400, 31999};
    ChessBoard& b = board_;
    notMated_ = 0;
    int best = kAlphaMin;
    for (int n = 0; n < rootCount_; ++n) {
        ChessMove m = rootMoves_[n];
        int score;
        if (n == 0) {
            b.MakeMove(m);
            score = -AlphaBeta(depth, -beta, -alpha, true);
            b.UnmakeMove();
            if (core_.Aborted()) break;
            if (score <= alpha) {
                // The first move fell below the window, so the last score becomes the upper bound
                // and the lower one drops by 80, then 400, then to kAlphaMin, until the score lies
                // inside.
                for (int i = 0; i < 3; ++i) {
                    int lower = score - kMargins[i];
                    if (lower < -31999) lower = kAlphaMin;
                    b.MakeMove(m);
                    int s2 = -AlphaBeta(depth, -score, -lower, true);
                    b.UnmakeMove();
                    score = s2;
                    if (core_.Aborted() || score > lower) break;
                }
                // The move in hand has just got worse, so stopAllowed stays off for the rest of
                // this iteration. Think sets it again at the start of the next.
                core_.stopAllowed = false;
            } else if (score >= beta) {
                score = ReSearchRising(m, depth, score);
            }
            if (core_.Aborted() && n == 0 && core_.abortReason.load() == kAbortNewRequest) break;
            lines.UpdateLine(0, m);
            ReportRootLine(score);
            rootScores_[0] = score;
            if (score >= -29999) ++notMated_;
            best = score;
            if (score > alpha) alpha = score;
            if (CheckAfterRootMove(core_)) break;
            continue;
        }
        // In the first three iterations the window is open downwards and yields real scores for
        // the weaker moves too. From the fourth on it is one point wide and tells no more than
        // whether the move beats best.
        int lower = iteration_ <= 3 ? kAlphaMin : best;
        b.MakeMove(m);
        score = -AlphaBeta(depth, -(best + 1), -lower, true);
        b.UnmakeMove();
        if (core_.Aborted()) break;
        if (score > best) {
            // The line is shown at once, before the new search confirms it. The old line is saved
            // because the move may yet come back at or below best and must then be withdrawn.
            lines.SaveRootLine();
            lines.UpdateLine(0, m);
            ReportRootLine(score);
            score = ReSearchRising(m, depth, score);
            if (core_.Aborted()) {
                // Keep what the completed part showed: the move beat the best.
                score = std::max(score, best + 1);
            }
            if (score <= best) {
                lines.RestoreRootLine();
                ReportRootLine(best);
            } else {
                lines.UpdateLine(0, m);
            }
        }
        rootScores_[n] = score;
        if (score >= -29999) ++notMated_;
        if (score > rootScores_[0]) {
            // Moves the new best to the front and shifts the others down by one, keeping their
            // order. Only entries 0 to n change places, so the loop over n neither skips nor
            // repeats a move.
            for (int i = n; i > 0; --i) {
                rootMoves_[i] = rootMoves_[i - 1];
                rootScores_[i] = rootScores_[i - 1];
            }
            rootMoves_[0] = m;
            rootScores_[0] = score;
            ReportRootLine(score);
            best = score;
            if (score > alpha) alpha = score;
        }
        if (core_.Aborted() || CheckAfterRootMove(core_)) break;
    }
    *outMove = rootMoves_[0];
    *outScore = rootScores_[0];
    return rootScores_[0];
}

// Treats one earlier occurrence as a draw, and also a clock above 100. The current key is not in
// the list yet, so keys[count - 2] is the position two plies back with the same side to move. With
// clock 6 and count 10, entries 8, 6 and 4 are compared.
bool ChessSearcher::IsRepetition() const
{
    const ChessBoard& b = board_;
    int clock = b.state->clock;
    if (clock > 100) return true;
    // Going back to an earlier position takes both sides two moves each, so at least four plies
    // without an irreversible move.
    if (clock <= 3) return false;
    const ChessKey& k = b.state->mainKey;
    int count = core_.keyCount;
    for (int back = 2; back <= clock && count - back >= 0; back += 2)
        if (core_.keys[count - back] == k) return true;
    return false;
}

namespace {

// Whether m gives a discovered check; the call is skipped for the many moves
// whose from-square shares no line with the enemy king.
inline bool SearchGivesDiscoveredCheck(const ChessBoard& b, ChessMove m)
{
    return LineStep(b.kingSquare[b.opponent], m.from) != 0 && b.GivesDiscoveredCheck(m);
}

// Whether a move at a frontier node cannot lift the score by the margin: no
// capture or promotion worth it, no pawn push to the seventh that might, no check.
inline bool SearchFutilityPrunes(const ChessBoard& b, int margin, ChessMove m)
{
    int captured = m.flags & 15;
    // The most the move is credited with. For a margin of 300 a plain quiet move counts 120 and
    // may be pruned, while taking a piece worth 330 counts 450 and is kept.
    int c = 120 + (m.IsCapture() && captured != kEmptySquare ? kPieceValue[captured] : 0);
    if (m.IsPromotion()) c += kPieceValue[m.piece] - 100;
    if (margin < c) return false;
    if (PieceType(m.piece) == kPawn && SqRank(m.to) == (b.side == kWhite ? 6 : 1) && margin < c + 840) return false;
    return !b.GivesDirectCheck(m) && !SearchGivesDiscoveredCheck(b, m);
}

}  // namespace

// Tells whether the opponent can win one of our pieces for more than margin. The early exits rely
// on the order of the piece list: going back from the tail, values must not rise and pawns come
// last, so the first piece worth no more than margin ends the search.
bool ChessSearcher::ThreatTest(int margin)
{
    const ChessBoard& b = board_;
    int us = b.side;
    int tail = b.tail[us];
    for (int s = tail != kNoLink ? b.slots[tail].prev : kNoLink; s != kNoLink; s = b.slots[s].prev) {
        const ChessPieceSlot& ps = b.slots[s];
        if (PieceType(ps.piece) == kPawn) break;
        if (margin >= kPieceValue[ps.piece]) return false;
        if (b.IsAttacked(b.opponent, ps.square) && SearchCaptureValueAbove(b, b.opponent, ps.square, margin))
            return true;
    }
    return false;
}

namespace {

// In check: the extension by the evasion situation of the current frame.
__attribute__((noinline)) int SearchCheckExtension(const ChessBoard& b, ChessMove m)
{
    int us = b.side, them = b.opponent;  // them made m
    const ChessPlyFrame& f = *b.frame;
    int c = 0;
    if (f.evasions == 1) c |= 1;
    if (f.evasionsGood == 0) c |= 2;
    // No even evasion sets both bits, a few set the lower one. Bit 8 alone cannot occur, so
    // entries 8 to 11 of each table row are unused and hold 0.
    if (f.evasionsEven == 0) c |= 12;
    else if (f.evasionsEven <= 2) c |= 4;
    if (PopCount16(b.Attacks(them, b.kingSquare[us])) >= 2) c |= 16;
    if (m.IsValid() && !m.IsNull() && !SearchCaptureValueAbove(b, us, m.to, 0)) c |= 32;
    return kCheckExtension[c];
}

// The extension for the real move m that led here when not in check: pawn
// advances, seventh-rank support, recaptures and threatened pieces stepping
// to safety. SearchMoveExtension sends here only the moves it cannot settle.
__attribute__((noinline)) int SearchFullMoveExtension(const ChessBoard& b, ChessMove m)
{
    int p = b.ply;
    int us = b.side, them = b.opponent;  // them made m
    const PawnSummary& ps = b.frame->pawns;
    int moverType = PieceType(b.squares[m.to]);
    // Pawn advances.
    if (moverType == kPawn && !m.IsPromotion()) {
        int rr = them == kWhite ? SqRank(m.to) : 7 - SqRank(m.to);
        if (rr == 6) return 90;
        int f = SqFile(m.to);
        if ((ps.passedFiles[them] >> f) & 1) {
            uint32_t mask = ps.rankMask[them][f];
            // The most advanced pawn of the file is the highest rank bit for White and the lowest
            // for Black. Ranks 3 and 5 give the mask 101000 in binary, so White's result is 5. The
            // pawn that just moved stands on this file, so the mask is not zero.
            int most = them == kWhite ? 31 - __builtin_clz(mask) : __builtin_ctz(mask);
            if (most == SqRank(m.to) && !SearchCaptureValueAbove(b, us, m.to, 0)) return 90;
        }
    }
    // Pawns on the seventh rank gaining support.
    if (ps.seventh[them] && !m.IsPromotion()) {
        int rank7 = them == kWhite ? 6 : 1;
        int fwd = them == kWhite ? 1 : -1;
        int pawn = MakePiece(them, kPawn);
        bool movedSafe = !SearchCaptureValueAbove(b, us, m.to, 0);
        for (int f = 0; f < 8; ++f) {
            int sq = MakeSq(f, rank7);
            if (b.squares[sq] != pawn) continue;
            int promo = sq + fwd;
            int defNow = PopCount16(b.Attacks(us, promo));
            // The state one step back is the position before m, so this detects that m captured,
            // blocked or drove off a defender of the promotion square.
            int defBefore = PopCount16((b.state - 1)->attacks[promo + us * 8]);
            if (defNow < defBefore && (m.IsCapture() || movedSafe)) return 96;
            if (b.squares[promo] == kEmptySquare && p > 1 && movedSafe) {
                int supNow = PopCount16(b.Attacks(them, promo));
                // Support is compared with two plies ago, the position before the other side's
                // last move, which is why p must exceed 1.
                int supBefore = PopCount16((b.state - 2)->attacks[promo + them * 8]);
                if (supNow > supBefore) {
                    ChessMove pm(uint8_t(sq), uint8_t(MakePiece(them, kQueen)), uint8_t(promo), 0x17);
                    // The promotion is judged for the side that owns the pawn.
                    if (StaticExchange(b, pm) >= 0) return 96;
                }
            }
        }
    }
    if (m.IsCastle() || m.IsEnPassant() || m.IsPromotion()) return 0;
    if (p <= 1) return 0;
    ChessMove prev = b.frames[p - 2].move;
    if (m.IsCapture() && prev.IsValid() && !prev.IsNull() && prev.IsCapture()) {
        int v1 = kPieceValue[m.flags & 15], v0 = kPieceValue[prev.flags & 15];
        if (m.to == prev.to && v1 == v0) {
            // The piece was retaken and nobody attacks the square any more, so the exchange there
            // is over and the move earns a whole ply.
            if (!b.IsAttacked(us, m.to) && !b.IsAttacked(them, m.to)) return 128;
            return 96;
        }
        if (v1 == v0 && v1 > 329) return 32;
        // A balance equal to that of four plies ago means the captures on different squares have
        // cancelled out. The p > 3 test keeps the look back inside the stored states.
        if (p > 3 && b.state->balance == (b.state - 4)->balance && m.to != prev.to &&
            !SearchCaptureValueAbove(b, us, m.to, 0)) {
            return 96;
        }
    }
    // A threatened piece stepping to safety.
    if (m.IsQuiet() && moverType != kPawn && !b.IsAttacked(us, m.to)) {
        const ChessPlyState& before = *(b.state - 1);   // position before m
        const ChessPlyState& older = *(b.state - 2);    // before the opponent's last move
        int fromAtt = PopCount16(before.attacks[m.from + us * 8]);
        int fromAttOld = PopCount16(older.attacks[m.from + us * 8]);
        // More attackers than two plies ago means the other side's last move created the threat
        // that m answers.
        if (fromAtt > fromAttOld) {
            int lastTo = prev.IsValid() && !prev.IsNull() ? prev.to : -1;
            // If the piece that made the threat can itself be taken for nothing, m passed up that
            // capture, and the retreat earns no extension.
            bool freeCapture = lastTo >= 0 && b.squares[lastTo] != kEmptySquare && PieceColor(b.squares[lastTo]) == us &&
                               b.IsAttacked(them, lastTo) && !b.IsAttacked(us, lastTo);
            if (!freeCapture) {
                uint32_t a = before.attacks[m.from + us * 8];
                int cheapest = 20001;
                while (a) {
                    int i = __builtin_ctz(a);
                    // Clears the lowest set bit, so the loop visits each attacker once. As m was
                    // quiet, it captured nothing and the slots still hold the attackers that stood
                    // there before it.
                    a &= a - 1;
                    cheapest = std::min(cheapest, kPieceValue[b.slots[us * 16 + i].piece]);
                }
                // The threat counts as real if the cheapest attacker is worth less than the piece
                // that moved away.
                if (cheapest < kPieceValue[m.piece])
                    return (moverType == kKnight || moverType == kQueen) ? 32 : 64;
            }
        }
    }
    return 0;
}

// The extension (1/128 ply) for the move that led to the current position.
// The common cases that give none are settled here, inline in the search.
inline int SearchMoveExtension(const ChessBoard& b)
{
    int p = b.ply;
    if (p < 1) return 0;
    ChessMove m = (b.frame - 1)->move;  // the frame of ply p - 1
    if (b.InCheck()) return SearchCheckExtension(b, m);
    if (!m.IsValid() || m.IsNull() || m.IsPromotion()) return 0;
    int them = b.opponent;
    const PawnSummary& ps = b.frame->pawns;
    const bool pawn = PieceType(b.squares[m.to]) == kPawn;
    if (pawn) {
        int rank = SqRank(m.to);
        if ((them == kWhite ? rank : 7 - rank) == 6) return 90;
        if ((ps.passedFiles[them] >> SqFile(m.to)) & 1) return SearchFullMoveExtension(b, m);
    }
    if (ps.seventh[them]) return SearchFullMoveExtension(b, m);
    if (pawn) {
        // Past the advance tests a pawn move counts only as a recapture.
        if (!m.IsCapture() || m.IsEnPassant()) return 0;
    } else if (m.IsCastle()) {
        return 0;
    }
    // The tests below read two plies back, so the first ply stops here.
    if (p <= 1) return 0;
    if (m.IsCapture()) {
        // Only a capture answering a capture can be extended.
        ChessMove prev = (b.frame - 2)->move;
        if (!prev.IsValid() || prev.IsNull() || !prev.IsCapture()) return 0;
        return SearchFullMoveExtension(b, m);
    }
    // A quiet piece move: only one leaving a square that came under more attack.
    int us = b.side;
    if (b.IsAttacked(us, m.to)) return 0;
    if (PopCount16((b.state - 1)->attacks[m.from + us * 8]) <= PopCount16((b.state - 2)->attacks[m.from + us * 8]))
        return 0;
    return SearchFullMoveExtension(b, m);
}

}  // namespace

// Returns the score for the side to move, searching d (in 1/128 ply) deep. In order it settles
// draws, sets the extension, consults the table, drops to Quiesce when depth has run out, tries a
// null move, and then searches the moves and stores the result.
int ChessSearcher::AlphaBeta(int d, int alpha, int beta, bool nullAllowed)
{
    ChessBoard& b = board_;
    const int p = b.ply;
    lines.ClearRow(p);
    if (b.CanCaptureKing()) {
        --b.nodes;
        return kKingCaptureScore - p;
    }
    if (core_.Aborted()) return 0;
    if (IsRepetition()) return 0;
    if (core_.keyCount >= kKeyHistorySize) return EvaluateForSide(eval_);
    core_.keys[core_.keyCount++] = b.state->mainKey;
    // Takes the key off the list on every way out of the function, of which there are many below.
    struct Pop {
        ChessSearchCore& c;
        ~Pop() { --c.keyCount; }
    } pop{core_};

    // The table may narrow the window below, but the result is stored against the window the
    // caller gave.
    const int alpha0 = alpha, beta0 = beta;
    const bool inCheck = b.InCheck();
    // The check extension reads the evasion counts, so in check the picker must be set up first.
    // It is not set up again before the move loop.
    if (inCheck) InitMovePicker(b, false);

    int e = SearchMoveExtension(b);
    if (e > 0) {
        // Deep lines get half the extension. Otherwise the divisor shrinks it once above 256: at
        // 320 an extension of 128 becomes 128 * 256 / 320 = 102.
        if (p > 2 * iteration_) e /= 2;
        else if (extensionDivisor_ > 256) e = e * 256 / extensionDivisor_;
    }
    d += e;
    if (d < kOnePly && inCheck) {
        // A side in check is not left to Quiesce. With d = 60 and e = 32 the depth is 92, so 36 is
        // added to both, giving d = 128 and e = 68.
        e += kOnePly - d;
        d = kOnePly;
    }

    // Futility set-up at the frontier.
    bool futility = false;
    int v = 0;
    int margin = 0;
    if (d >= kOnePly && d <= 255 && !inCheck && e == 0) {
        v = EvaluateForSide(eval_);
        // With one ply left, a score 50 above beta and no piece in danger, the last ply is dropped
        // and the node goes to Quiesce. The futility case needs alpha well above v, so the two
        // exclude each other.
        if (v - 50 >= beta && !ThreatTest(v - beta - 50)) d -= kOnePly;
        if (alpha >= v + 170 && alpha >= -29999) {
            futility = true;
            margin = alpha - v;
        }
    }

    // Transposition table.
    ChessTransEntry te;
    ChessMove hashMove = kEmptyMove;
    uint8_t threat = 0;
    uint8_t hashBound = 0;
    if (table_.Probe(b.state->mainKey, p, &te)) {
        hashMove = te.move;
        threat = te.flags & kThreatMask;
        hashBound = te.flags & kBoundMask;
        int pd = d / kOnePly;
        // A search of similar depth already failed to reach beta, so a null move would most likely
        // fail too and is not tried.
        if (te.depth >= pd - 3 && (hashBound == kBoundUpper || hashBound == kBoundExact) && te.score < beta)
            nullAllowed = false;
        if (te.depth >= pd) {
            if (hashBound == kBoundExact) return std::min(beta, int(te.score));
            if (hashBound == kBoundUpper) {
                if (te.score <= alpha) return alpha;
                beta = std::min(beta, int(te.score));
            } else if (hashBound == kBoundLower) {
                if (te.score >= beta) return beta;
                alpha = std::max(alpha, int(te.score));
            }
        }
    }

    if (d < kOnePly) {
        int r = Quiesce(alpha, beta);
        // Quiesce does not try most quiet moves, so a quiet mating move would be missed. When it
        // fails low, a mate in one is looked for and stored.
        if (r <= alpha && !core_.Aborted() && HasMateInOne(b)) {
            r = kBetaMax - p;
            StoreNodeResult(table_, b.state->mainKey, r, threat, p, 0, kEmptyMove, alpha0, beta0);
        }
        return r;
    }

    // The limits are checked once in 5000 nodes to keep the cost of the check out of the common
    // path.
    if (--hardCountdown_ <= 0) {
        hardCountdown_ = 5000;
        if (CheckInTree(core_)) return 0;
    }
    if (--countdown255_ <= 0) {
        countdown255_ = 255;
        if (p > 2 * iteration_) ++extensionDivisor_;
    }
    // Stops near the end of the ply-indexed arrays, and also where even an immediate mate could
    // not raise alpha.
    if (p >= 58 || alpha >= kBetaMax - p) return alpha;

    if (threat & kThreatMate) {
        bool quietHash = hashMove.IsValid() && hashMove.IsQuiet();
        if ((threat & kThreatExtended) || ((hashBound == kBoundLower || hashBound == kBoundExact) && quietHash)) {
            // Tops the extension up to one whole ply in total: after e = 32 this adds 96, or 48
            // deep in the tree. The flag set below is stored with the node, so later visits extend
            // again.
            int ext = kOnePly - e;
            if (p >= 2 * iteration_) ext /= 2;
            if (ext > 0) d += ext;
            threat |= kThreatExtended;
        }
    } else if (nullAllowed && d > 383 && !inCheck &&
               (d <= 768 || b.state->count[b.side] - b.frame->pawns.count[b.side] > 2)) {
        b.MakeMove(kNullMove);
        int s = -AlphaBeta(d - 384, -beta, 1 - beta, false);
        b.UnmakeMove();
        if (core_.Aborted()) return 0;
        if (s >= beta) {
            lines.rows[p][p] = kNullMove;
            lines.rows[p][p + 1] = kEmptyMove;
            return beta;
        }
        // Passing would lead to being mated. The flag does not affect this visit but is stored
        // with the node and brings the extension above when the position is reached again.
        if (s < -kMateBound) threat |= kThreatMate | kThreatNull;
    }

    if (!inCheck) InitMovePicker(b, false);
    ChessPlyFrame* frame = b.frame;
    // The stored move may belong to another position with a colliding key, so it is tested against
    // the board before use. It is searched ahead of all the picker's moves.
    bool useHash = hashMove.IsValid() && b.IsStoredMovePlayable(hashMove);
    if (useHash) frame->hashMove = hashMove;

    const int pd = d / kOnePly;
    int best = -kKingCaptureScore;
    ChessMove bestMove = kNoMove;
    int legal = 0;
    bool cutoff = false;
    for (;;) {
        ChessMove m;
        int32_t sc = 0;
        if (useHash) {
            m = hashMove;
            useHash = false;
        } else {
            m = NextMove(b, &sc);
            if (!m.IsValid()) break;
        }
        if (legal > 0 && futility && SearchFutilityPrunes(b, margin, m)) {
            // A skipped move is taken to be worth about v, so best is lifted to it and the node
            // does not return a score that is too low. The move was not played, so its legality is
            // tested here.
            if (alpha >= best && alpha + 1 == beta && best < v && b.IsMoveSafeForKing(m)) {
                best = v;
                bestMove = m;
            }
            continue;
        }
        bool quiet = m.IsQuiet();
        bool reduce = false;
        int pct = 0;
        // Reductions need a searched legal move, three quiet moves tried, no extension and at
        // least three plies of depth, so that taking off up to three plies cannot make the depth
        // negative.
        if (legal > 0 && e == 0 && quiet && d >= 384 && frame->triedCount >= 3 && stats.SuccessPercent(m, &pct)) {
            int idx = PieceType(m.piece) * 128 + m.to + (PieceColor(m.piece) ? 8 : 0);
            if (pct < g_searchReductions.v[idx] && !b.GivesDirectCheck(m) && !SearchGivesDiscoveredCheck(b, m))
                reduce = true;
        }
        {
            uint32_t hi = ChildBucketWord(b, m);
            __builtin_prefetch(&table_.entries[hi & table_.mask]);
            __builtin_prefetch(&eval_.evalCache[hi & eval_.evalMask]);
        }
        b.MakeMove(m);
        if (b.LastMoveIllegal()) {
            b.UnmakeMove();
            continue;
        }
        if (m.flags & (kMoveCastle | kMoveEnPassant)) {
            // The early guess left out the rook or the captured pawn.
            __builtin_prefetch(&table_.entries[b.state->mainKey.hi & table_.mask]);
            __builtin_prefetch(&eval_.evalCache[b.state->mainKey.hi & eval_.evalMask]);
        }
        ++legal;
        int s;
        if (legal == 1) {
            s = -AlphaBeta(d - kOnePly, -beta, -alpha, true);
        } else if (reduce) {
            // The lower the success rate, the greater the cut: 65 percent takes off 130 * 128 / 65
            // = 256 or two plies, 0 percent takes off 384 or three. A score above best is not
            // trusted at this depth and leads to a full search.
            s = -AlphaBeta(d + ((pct - 195) * kOnePly) / 65, -(alpha + 1), -alpha, true);
            if (s > best && !core_.Aborted()) s = -AlphaBeta(d - kOnePly, -beta, -alpha, true);
        } else {
            // Later moves are first tested with a window one point wide. One that lands between
            // alpha and beta is searched again from its score up to beta.
            s = -AlphaBeta(d - kOnePly, -(alpha + 1), -alpha, true);
            if (alpha < s && s < beta && !core_.Aborted()) s = -AlphaBeta(d - kOnePly, -beta, -s, true);
        }
        b.UnmakeMove();
        if (core_.Aborted()) return 0;
        if (quiet && frame->triedCount < kMaxMoves) frame->tried[frame->triedCount++] = m;
        if (s > best) {
            best = s;
            bestMove = m;
            lines.UpdateLine(p, m);
            if (s >= beta) {
                cutoff = true;
                break;
            }
            if (s > alpha) alpha = s;
        }
    }
    int r;
    if (legal == 0 && !bestMove.IsValid()) {
        // With no legal move it is mate in check and stalemate otherwise. Adding the ply makes a
        // later mate less bad, so the losing side holds out longer.
        r = inCheck ? p - kMateScore : 0;
    } else {
        r = best;
    }
    if (cutoff && bestMove.IsQuiet()) {
        // The cutoff move was added to the tried list just before the loop ended, so the last
        // entry is left out here and counted as a success instead.
        for (int i = 0; i + 1 < frame->triedCount; ++i) stats.CountTried(frame->tried[i]);
        stats.CountSuccess(bestMove);
    }
    if (r >= beta && bestMove.IsValid() && bestMove.IsQuiet()) {
        frame->killer = bestMove;
        AddHistoryBonus(b.history, bestMove, pd);
    }
    StoreNodeResult(table_, b.state->mainKey, r, threat, p, pd, bestMove, alpha0, beta0);
    return r;
}

// Plays on with captures and other forcing moves until the position is calm. When not in check,
// the static score is a lower bound, as the side may decline them all. In check, it starts from
// being mated unless the evasions look good enough to rely on the static score.
int ChessSearcher::Quiesce(int alpha, int beta)
{
    ChessBoard& b = board_;
    const int p = b.ply;
    lines.ClearRow(p);
    if (b.CanCaptureKing()) {
        --b.nodes;
        return kKingCaptureScore - p;
    }
    if (p >= 58 || core_.Aborted()) return 0;
    if (p > maxQuiescePly_) maxQuiescePly_ = int16_t(p);
    int v = EvaluateForSide(eval_);
    bool inCheck = b.InCheck();
    int best;
    if (!inCheck) {
        best = v;
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
    } else {
        best = p - kMateScore;
    }
    InitMovePicker(b, true);
    if (inCheck) {
        const ChessPlyFrame& f = *b.frame;
        if (f.evasionsGood == 0 && alpha >= v + 60) return v;
        // With no good or even evasion, or with a piece in danger, the picker is set up afresh to
        // give all evasions. Otherwise the check is treated like a calm position and v becomes the
        // lower bound.
        if ((f.evasionsGood == 0 && f.evasionsEven == 0) || ThreatTest(v - beta - 60)) {
            InitMovePicker(b, false);
        } else {
            best = v;
            alpha = std::max(alpha, v);
        }
    }
    if (best >= beta) return best;
    int fewPieces = b.state->count[b.opponent] < 5;
    while (best < beta) {
        int32_t sc = 0;
        ChessMove m = NextMove(b, &sc);
        if (!m.IsValid()) break;
        // A move is searched if its picker score plus 180 could lift v above alpha. With v = 0,
        // alpha = 500 and sc = 300 the sum is 480, so it is skipped unless it gives a suitable
        // check. In check, or against fewer than five enemy men, nothing is skipped.
        bool search = inCheck || fewPieces || v + sc + 180 > alpha;
        if (!search) {
            int captured = m.flags & 15;
            int cv = captured == kEmptySquare ? 0 : kPieceValue[captured];
            if (sc >= 0 && cv + v - 20 > alpha && b.GivesDirectCheck(m)) search = true;
            else if (SearchGivesDiscoveredCheck(b, m)) search = true;
        }
        if (!search) continue;
        __builtin_prefetch(&eval_.evalCache[ChildBucketWord(b, m) & eval_.evalMask]);
        b.MakeMove(m);
        // Illegal moves leave best as it was, so a side in check whose evasions all prove illegal
        // keeps the mated score set at the start.
        if (b.LastMoveIllegal()) {
            b.UnmakeMove();
            continue;
        }
        if (m.IsEnPassant()) __builtin_prefetch(&eval_.evalCache[b.state->mainKey.hi & eval_.evalMask]);
        int s = -Quiesce(-beta, -alpha);
        b.UnmakeMove();
        if (core_.Aborted()) return 0;
        if (s > best) {
            best = s;
            lines.UpdateLine(p, m);
            if (s > alpha) alpha = s;
        }
    }
    return best;
}

}  // namespace vk2
