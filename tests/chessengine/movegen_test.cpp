/*
 * Tests move generation from the bottom up: the step and ray tables against direct walks over the
 * board, the static exchange value of a capture, then the order in which the move picker serves
 * moves. The picker keeps its state in the board and its current frame. The tests therefore call
 * InitMovePicker first, put a killer or hash move into the frame next, and then call NextMove
 * until it returns an invalid move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chessengine/chess_board.h"
#include "chessengine/chess_movegen.h"

namespace vk2 {
namespace {

// Reads both squares from the board, so it has to be called before the move is made. The victim
// goes into the flags next to the capture bit; en passant does not fit, as its target square is
// empty.
ChessMove Capture(const ChessBoard& b, int from, int to)
{
    return ChessMove(uint8_t(from), uint8_t(b.PieceAt(from)), uint8_t(to), uint8_t(b.PieceAt(to) | kMoveCapture));
}

// The precomputed step and ray tables and the population count, against the
// plain 0x88 walks they replace.
TEST(ChessTables, StepTargetsRaysAndPopCountMatchDirectComputation)
{
    InitChessTables();
    const ChessTables& t = Tables();
    for (int sq = 0; sq < 128; ++sq) {
        // Half of the 128 indices are off the board in the 0x88 layout and have no table entries
        // to compare.
        if (!OnBoard(sq)) continue;
        // Requires the same order as the step list, not just the same set. From a1, index 0x00, a
        // knight has two targets, 0x12 (b3) and 0x21 (c2).
        auto expectTargets = [&](const ChessStepTargets& got, const int* steps, const char* what) {
            int n = 0;
            for (int i = 0; i < 8; ++i) {
                int to = sq + steps[i];
                if (!OnBoard(to)) continue;
                // Checked before the read, so a list that is too short fails here and is not read
                // past its count; the comparison after the loop catches one that is too long.
                ASSERT_LT(n, int(got.count)) << what << " " << sq;
                EXPECT_EQ(got.to[n], to) << what << " " << sq;
                ++n;
            }
            EXPECT_EQ(n, int(got.count)) << what << " " << sq;
        };
        expectTargets(t.knightTargets[sq], kKnightSteps, "knight");
        expectTargets(t.kingTargets[sq], kKingSteps, "king");
        for (int d = 0; d < 8; ++d) {
            int n = 0;
            // Walks until the edge, so a corner square has three rays of length 7 and five of
            // length 0.
            for (int to = sq + kKingSteps[d]; OnBoard(to); to += kKingSteps[d]) {
                ASSERT_LT(n, int(t.rayLength[sq][d])) << sq << " dir " << d;
                EXPECT_EQ(t.rays[sq][d][n], to);
                ++n;
            }
            EXPECT_EQ(n, int(t.rayLength[sq][d])) << sq << " dir " << d;
            uint64_t mask = 0;
            for (int i = 0; i < n; ++i) mask |= SquareMask(t.rays[sq][d][i]);
            EXPECT_EQ(t.rayMasks[sq][d], mask) << sq << " dir " << d;
            // StepDirection must be the inverse of kKingSteps, as the ray tables are indexed by
            // that direction.
            EXPECT_EQ(StepDirection(kKingSteps[d]), d);
        }
        for (int to = 0; to < 128; ++to) {
            if (!OnBoard(to)) continue;
            // The table is indexed by bit numbers 0 to 63, while SqDistance takes 0x88 squares.
            EXPECT_EQ(int(t.bitDistance[SquareBit(sq)][SquareBit(to)]), SqDistance(sq, to)) << sq << " " << to;
        }
    }
    // Runs past 16 bits on purpose: higher bits in the argument must not be counted.
    for (uint32_t m = 0; m < 0x20000; m += 7) EXPECT_EQ(PopCount16(m), __builtin_popcount(m & 0xFFFF)) << m;
}

TEST(ChessStaticExchange, PawnTakesKnight)
{
    // The capture is e4xd5. A knight is worth 330 and a pawn 100, so with c6 defending White gets
    // 330 - 100 = 230. With the bishop on f3 the capture opens its diagonal, it can retake on d5,
    // and the value is 330 - 100 + 100 = 330.
    struct Case {
        const char* fen;
        int value;
    } cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 330},    // undefended
        {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", 230},  // defended by a pawn
        {"4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", 330},  // own bishop behind the pawn
    };
    ChessBoard board;
    for (const Case& c : cases) {
        ASSERT_TRUE(board.SetFen(c.fen));
        EXPECT_EQ(StaticExchange(board, Capture(board, 0x43, 0x34)), c.value) << c.fen;
    }
}

// Leaves the picker used up, so InitMovePicker is needed before the next round. Repeated moves are
// kept, which lets the callers' size checks notice a move served twice.
std::vector<ChessMove> Drain(ChessBoard& b)
{
    std::vector<ChessMove> out;
    ChessMove m;
    int32_t score;
    while ((m = NextMove(b, &score)).IsValid()) out.push_back(m);
    return out;
}

TEST(ChessMovePicker, StartPositionServesHistoryBestThenGenerationOrder)
{
    ChessBoard board;
    ChessMove all[kMaxMoves];
    int n = GenerateQuiets(board, all, nullptr);
    ASSERT_EQ(n, 20);
    // Give five moves rising history scores, out of generation order.
    const int chosen[5] = {17, 3, 11, 0, 8};
    // Index 17 gets 100 and index 8 gets 500, so the expected start is 8, 0, 11, 3, 17. The scores
    // are set before InitMovePicker and have to survive it.
    for (int i = 0; i < 5; ++i) board.history[HistoryIndex(all[chosen[i]])] = 100 * (i + 1);
    InitMovePicker(board, false);
    std::vector<ChessMove> got = Drain(board);
    ASSERT_EQ(got.size(), 20u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], all[chosen[4 - i]]) << i;
    std::vector<ChessMove> rest;
    for (int i = 0; i < n; ++i) {
        bool picked = false;
        for (int c : chosen) picked |= c == i;
        if (!picked) rest.push_back(all[i]);
    }
    // The other 15 moves have no history score, and such ties must keep the generator's order.
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(got[5 + i], rest[i]) << i;
    for (ChessMove m : got) {
        EXPECT_FALSE(m.IsCapture());
        EXPECT_FALSE(m.IsCastle());
    }
}

TEST(ChessMovePicker, PromotionsAllFourOrQueenAndKnightInCapturesOnly)
{
    ChessBoard board;
    ASSERT_TRUE(board.SetFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    InitMovePicker(board, false);
    std::vector<ChessMove> all = Drain(board);
    std::vector<int> promos;
    for (ChessMove m : all)
        if (m.IsPromotion()) {
            // Collects only the promotions, so king moves served in between do not matter, but the
            // order of the four pieces does.
            promos.push_back(m.piece);
            EXPECT_EQ(m.flags, 0x17);
        }
    EXPECT_EQ(promos, (std::vector<int>{kWhiteQueen, kWhiteRook, kWhiteBishop, kWhiteKnight}));
    InitMovePicker(board, true);
    std::vector<ChessMove> caps = Drain(board);
    // A promotion counts as a capture here although a8 is empty. Rook and bishop are left out, and
    // the king has nothing to take.
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0].piece, kWhiteQueen);
    EXPECT_EQ(caps[1].piece, kWhiteKnight);
}

TEST(ChessMovePicker, DoubleCheckAllowsOnlyKingMoves)
{
    ChessBoard board;
    // Rook e8 and knight d3 both check; the bishop could take the knight.
    ASSERT_TRUE(board.SetFen("4r1k1/8/8/8/8/3n4/2B5/4K3 w - - 0 1"));
    ASSERT_TRUE(board.InCheck());
    InitMovePicker(board, false);
    std::vector<ChessMove> got = Drain(board);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(got.empty());
    // 0x40 is e1, the king's square.
    for (ChessMove m : got) EXPECT_EQ(m.from, 0x40);
    EXPECT_EQ(board.frame->evasions, int(got.size()));
}

TEST(ChessMovePicker, KillerServedOnceAndHashMoveSkipped)
{
    ChessBoard board;
    ChessMove e4(0x41, kWhitePawn, 0x43, kQuietFlags), nf3(0x60, kWhiteKnight, 0x52, kQuietFlags);
    InitMovePicker(board, false);
    board.frame->killer = nf3;
    board.frame->hashMove = e4;
    std::vector<ChessMove> got = Drain(board);
    // The 20 opening moves less the hash move. The picker withholds that move, so whoever sets it
    // has to try it separately.
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(got[0], nf3);
    int seen = 0;
    for (ChessMove m : got) {
        EXPECT_NE(m, e4);
        // The killer is also one of the generated quiet moves, so the later stage has to skip it
        // once it has been served.
        seen += m == nf3;
    }
    EXPECT_EQ(seen, 1);
    // A killer equal to the hash move is not served by the killer stage.
    InitMovePicker(board, false);
    // Serving the killer here would hand out the withheld move after all and give 20 moves.
    board.frame->killer = e4;
    board.frame->hashMove = e4;
    got = Drain(board);
    EXPECT_EQ(got.size(), 19u);
    board.frame->killer = kEmptyMove;
}

// The picker scores captures only when they can be next; what it serves must
// still be every capture in the order of a stable sort by exchange value
// (ties in generation order), with those values, the hash move left out.
TEST(ChessMovePicker, CapturesServedInStableExchangeOrder)
{
    const char* fens[] = {
        "r3k1nr/1b3ppp/p1q1pn2/1pbpP3/3P1B2/P1N2N2/1PQ1BPPP/R3K2R w KQkq d6 0 1",  // en passant among ties
        "4k3/8/2n1p3/1P1r1p2/2N1P1B1/3R4/8/4K3 w - - 0 1",                           // defended and loose victims
        "1r2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1",                                         // promotions, taking and not
        "rnbqkbnr/ppp2ppp/8/3pp3/2PPP3/8/PP3PPP/RNBQKBNR b KQkq - 0 3",               // black, many equal trades
    };
    ChessBoard board;
    for (const char* fen : fens) {
        ASSERT_TRUE(board.SetFen(fen)) << fen;
        // The generator's capture list is the reference here; in check, the picker serves evasions
        // instead.
        ASSERT_FALSE(board.InCheck()) << fen;
        for (bool capturesOnly : {true, false}) {
            ChessMove moves[kMaxMoves];
            int32_t scores[kMaxMoves];
            const int n = GenerateCaptures(board, moves, scores, capturesOnly);
            // Three are needed so that the hash move, taken from second place, has a capture both
            // before and after it.
            ASSERT_GE(n, 3) << fen;
            std::vector<int> order(n);
            for (int i = 0; i < n; ++i) order[i] = i;
            // Indices are sorted, not moves, and the sort must be stable: equal trades are common
            // in these positions and have to stay in generation order.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
            for (bool withHash : {false, true}) {
                InitMovePicker(board, capturesOnly);
                const ChessMove hash = moves[order[1]];
                if (withHash) board.frame->hashMove = hash;
                std::vector<int> expected;
                for (int i : order)
                    if (!withHash || moves[i] != hash) expected.push_back(i);
                // Holds in both modes: captures are served before the quiet moves, whatever their
                // exchange value.
                for (size_t k = 0; k < expected.size(); ++k) {
                    int32_t score = 0;
                    ChessMove m = NextMove(board, &score);
                    ASSERT_EQ(m, moves[expected[k]]) << fen << " capture " << k;
                    EXPECT_EQ(score, scores[expected[k]]) << fen << " capture " << k;
                }
                // Only now must the list be at its end; in the full mode quiet moves may follow.
                if (capturesOnly) {
                    EXPECT_FALSE(NextMove(board, nullptr).IsValid()) << fen;
                }
                // Clears the frame so that the hash move does not carry over into a round that
                // expects the complete list.
                board.frame->hashMove = kEmptyMove;
            }
        }
    }
}

}  // namespace
}  // namespace vk2
