/*
 * Tests the searcher from whole searches down to the tables it relies on. The fixture's Run loads
 * a position, sets depth and time limits and calls Search, while LineRecorder collects the lines
 * reported on the way, so tests can compare the answer, its score and the reports. One test
 * bypasses Search and calls AlphaBeta directly, which obliges it to set up limits and position
 * keys itself. The remaining tests drive the transposition table, history counters and reduction
 * thresholds without a search. Scores count mates from 32000 downwards by ply.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "chess_test_util.h"
#include "chessengine/chess_search.h"
#include "chessengine/chess_time.h"
#include "chessengine/chess_trans_table.h"

namespace vk2 {
namespace {

// Stores each report as an entry in lines and one in scores, so equal indexes belong together. The
// moves are copied, which keeps a recorded line independent of the caller's array.
class LineRecorder : public ChessLineSink {
public:
    void ReportLine(const ChessMove* moves, int count, int score) override
    {
        lines.push_back(std::vector<ChessMove>(moves, moves + count));
        scores.push_back(score);
    }
    std::vector<std::vector<ChessMove>> lines;
    std::vector<int> scores;
};

class ChessSearch : public ::testing::Test {
protected:
    // The recorder is not cleared here, so reports pile up over several runs within one test. A
    // failed assertion leaves only this helper, not the test that called it.
    void Run(const char* fen, int depth, float seconds)
    {
        ChessPosition pos;
        ASSERT_TRUE(pos.ReadFen(fen)) << fen;
        ASSERT_TRUE(core.SetPosition(pos, true));
        core.sink = &recorder;
        core.depthLimit = depth;
        core.thinkTime.store(seconds);
        core.Search(&move, &score);
    }
    ChessSearchCore core;
    LineRecorder recorder;
    ChessMove move;
    int score = 0;
};

TEST_F(ChessSearch, SingleLegalMoveIsAnsweredAtOnce)
{
    // The queen on g2 is unprotected and covers g1 and h2, so taking it (0x70 to 0x61) is the only
    // move. The generous limits must not be used up: one line, score 0 and fewer than 100 nodes.
    Run("7k/8/8/8/8/8/6q1/7K w - - 0 1", 60, 100.0f);
    EXPECT_EQ(move.from, 0x70);
    EXPECT_EQ(move.to, 0x61);
    EXPECT_EQ(score, 0);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].size(), 1u);
    EXPECT_EQ(recorder.scores[0], 0);
    EXPECT_LT(core.board->nodes, 100u);
}

TEST_F(ChessSearch, NoMoveAndCapturableKing)
{
    Run("7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", 60, 100.0f);  // mated
    EXPECT_FALSE(move.IsValid());
    EXPECT_EQ(score, -32000);
    // Mate and stalemate are not told apart at the root: both return an invalid move with -32000
    // and report no line.
    Run("7k/8/6Q1/8/8/8/8/K7 b - - 0 1", 60, 100.0f);  // stalemated
    EXPECT_FALSE(move.IsValid());
    EXPECT_EQ(score, -32000);
    EXPECT_TRUE(recorder.lines.empty());
    // The rook already attacks the king on e8 with White to move. The score is one above 32000,
    // beyond what any mate can reach.
    Run("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 60, 100.0f);
    EXPECT_EQ(score, 32001);
}

TEST_F(ChessSearch, MateInTwoEndsTheIterationsAfterIterationFive)
{
    Run("k7/8/2K5/8/8/8/8/7R w - - 0 1", 60, 100.0f);
    // Mate on the third ply gives 32000 - 3 = 31997.
    EXPECT_EQ(score, 31997);
    EXPECT_EQ(core.iterationsDone, 5);
    EXPECT_EQ(core.searcher->Iteration(), 5);
    ChessBoard& b = *core.board;
    b.MakeMove(move);
    // Every reply allows a mate in one.
    ChessMove replies[kMaxMoves];
    int n = GenerateAllMoves(b, replies);
    int legal = 0;
    for (int i = 0; i < n; ++i) {
        b.MakeMove(replies[i]);
        // Generated replies may leave the king in check, which shows only after the move is made.
        // Each one is unmade whether or not it counted.
        if (!b.LastMoveIllegal()) {
            ++legal;
            EXPECT_TRUE(test::MatesWithin(b, 1));
        }
        b.UnmakeMove();
    }
    b.UnmakeMove();
    // Without a legal reply the loop would have checked nothing.
    EXPECT_GT(legal, 0);
}

TEST_F(ChessSearch, IterationAndTimeLimits)
{
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
    Run(fen, 3, 100.0f);
    EXPECT_EQ(core.iterationsDone, 3);
    EXPECT_EQ(core.searcher->Iteration(), 3);
    EXPECT_FALSE(core.Aborted());
    Run(fen, 2, 100.0f);
    EXPECT_EQ(core.searcher->Iteration(), 2);
    // No time: the first root move of the first iteration is the answer.
    recorder.lines.clear();
    // Even with no time left a usable move must come back, so the abort may take effect only after
    // the first root move has been searched and reported.
    Run(fen, 60, 0.0f);
    EXPECT_EQ(core.searcher->Iteration(), 1);
    EXPECT_EQ(core.abortReason.load(), kAbortTime);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0][0], move);
    EXPECT_EQ(recorder.scores[0], score);
}

TEST_F(ChessSearch, RepetitionInsideTheTreeScoresZero)
{
    // White is a queen up; shuffling the knights back repeats the position.
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen("1n2k3/8/8/8/8/8/8/1N1QK3 w - - 0 1"));
    ASSERT_TRUE(core.SetPosition(pos, true));
    core.thinkTime.store(100.0f);
    // Search is not called in this test, so the limits that AlphaBeta runs under are set here.
    SetTimeLimits(core);
    ChessBoard& b = *core.board;
    const ChessMove path[4] = {ChessMove(0x10, kWhiteKnight, 0x22, 7), ChessMove(0x17, kBlackKnight, 0x25, 7),
                               ChessMove(0x22, kWhiteKnight, 0x10, 7), ChessMove(0x25, kBlackKnight, 0x17, 7)};
    for (int i = 0; i < 4; ++i) {
        // Before each move but the first, the key of the position being left is appended. The
        // detection compares against these keys, so they must be in step with the moves made on
        // the board.
        if (i > 0) core.keys[core.keyCount++] = b.state->mainKey;
        b.MakeMove(path[i]);
    }
    // The position of the root again, four plies later.
    EXPECT_EQ(core.searcher->AlphaBeta(3 * 128, -32000, 31999, true), 0);
    b.UnmakeMove();
    b.UnmakeMove();
    // The keys were added by hand, so they are also dropped by hand after the two unmakes.
    // Otherwise later positions would stay in the list.
    core.keyCount = 2;
    // Two plies in, nothing repeats: the queen counts.
    EXPECT_GT(core.searcher->AlphaBeta(2 * 128, -32000, 31999, true), 500);
}

TEST(ChessTransTable, SizesFollowTheHashSize)
{
    ChessCacheSizes s = ComputeCacheSizes(4);
    EXPECT_EQ(1u << s.ttLog2, 131072u);
    EXPECT_EQ(s.evalEntries, 65536u);
    EXPECT_EQ(s.pawnEntries, 4096u);
    EXPECT_EQ(s.materialEntries, 4096u);
    EXPECT_EQ(s.kingPawnEntries, 4096u);
    EXPECT_EQ(ComputeCacheSizes(0).ttLog2, ComputeCacheSizes(1).ttLog2);
    // 4100 & 4095 is 4, hence the same size as above.
    EXPECT_EQ(ComputeCacheSizes(4096 + 4).ttLog2, s.ttLog2);  // only the low 12 bits count
}

TEST(ChessTransTable, MateScoresAndBounds)
{
    ChessTransTable tt;
    tt.Allocate(10);
    ChessKey k{0x1234, 0x55};
    // 31990 lies above the window's upper end of 100, so it proves only a lower bound. The mate
    // distance is then not exact: the score is cut to 30000 and the depth stored as 60 instead of
    // 3.
    StoreNodeResult(tt, k, 31990, 0, 5, 3, kEmptyMove, 0, 100);  // lower bound
    ChessTransEntry e;
    ASSERT_TRUE(tt.Probe(k, 5, &e));
    EXPECT_EQ(e.score, 30000);
    EXPECT_EQ(e.depth, 60);
    EXPECT_EQ(e.flags & kBoundMask, kBoundLower);
    StoreNodeResult(tt, k, -31990, 0, 5, 3, kEmptyMove, 0, 100);  // upper bound
    ASSERT_TRUE(tt.Probe(k, 5, &e));
    EXPECT_EQ(e.score, -30000);
    // An exact mate found at ply 3, six plies ahead, is six plies ahead at ply 7 too.
    StoreNodeResult(tt, k, 32000 - 9, 0, 3, 4, kEmptyMove, -32000, 31999);
    // Stored at ply 3, 32000 - 9 means a mate 9 - 3 = 6 plies further on. Read at ply 7 that is 7
    // + 6 = 13 plies from the root. The case below mirrors it for the side being mated.
    ASSERT_TRUE(tt.Probe(k, 7, &e));
    EXPECT_EQ(e.score, 32000 - 13);
    StoreNodeResult(tt, k, 9 - 32000, 0, 3, 4, kEmptyMove, -32000, 31999);
    ASSERT_TRUE(tt.Probe(k, 7, &e));
    EXPECT_EQ(e.score, 13 - 32000);
}

TEST(ChessTransTable, ReplacementByAgeAndDepth)
{
    ChessTransTable tt;
    tt.Allocate(4);
    ChessKey a{1, 0x30}, b{2, 0x30};  // same bucket, different positions
    ChessMove none = kEmptyMove;
    StoreNodeResult(tt, a, 10, 0, 1, 6, none, -100, 100);
    StoreNodeResult(tt, b, 20, 0, 1, 4, none, -100, 100);  // shallower: a survives
    ChessTransEntry e;
    EXPECT_TRUE(tt.Probe(a, 1, &e));
    EXPECT_FALSE(tt.Probe(b, 1, &e));
    StoreNodeResult(tt, a, 30, 0, 1, 2, none, -100, 100);  // the same position: overwritten
    ASSERT_TRUE(tt.Probe(a, 1, &e));
    EXPECT_EQ(e.score, 30);
    // Puts the deeper entry back. After the overwrite a had depth 2, and b with depth 4 could have
    // won on depth alone, leaving the age rule untested.
    StoreNodeResult(tt, a, 10, 0, 1, 6, none, -100, 100);
    tt.NextAge();
    StoreNodeResult(tt, b, 20, 0, 1, 4, none, -100, 100);  // a is of an older search now
    EXPECT_TRUE(tt.Probe(b, 1, &e));
    EXPECT_FALSE(tt.Probe(a, 1, &e));
    tt.Clear();
    EXPECT_EQ(tt.age, 127);
    EXPECT_FALSE(tt.Probe(b, 1, &e));
    tt.age = 0;
    // From 0 the age wraps to 127, the value Clear also sets.
    tt.NextAge();
    EXPECT_EQ(tt.age, 127);
}

TEST(ChessStatistics, HistoryAgingAndCounts)
{
    std::vector<int32_t> h(kHistorySize, 0);
    // The index is to * 128 + from, with 8 added for Black. Bit 3 is unused in a square number, so
    // the colours never collide.
    h[0x43 * 128 + 0x41] = 1000;     // white
    h[0x43 * 128 + 0x42] = 64;       // white
    h[0x44 * 128 + 8 + 0x46] = 3;    // black: largest 3, k = 1, shift 1
    // Each colour is shifted by its own amount: White's 1000 and 64 become 31 and 2 with shift 5,
    // while Black's 3 becomes 1.
    AgeHistory(h.data());
    EXPECT_EQ(h[0x43 * 128 + 0x41], 1000 >> 5);
    EXPECT_EQ(h[0x43 * 128 + 0x42], 64 >> 5);
    EXPECT_EQ(h[0x44 * 128 + 8 + 0x46], 1);
    ChessMove m(0x41, kWhitePawn, 0x43, kQuietFlags);
    AddHistoryBonus(h.data(), m, 3);
    AddHistoryBonus(h.data(), m, 40);
    // The total is 31 + 15 + 8192 = 8238.
    EXPECT_EQ(h[HistoryIndex(m)], (1000 >> 5) + 15 + 8192);

    ChessHistoryStats stats;
    int pct = 0;
    for (int i = 0; i < 4; ++i) stats.CountTried(m);
    EXPECT_FALSE(stats.SuccessPercent(m, &pct));
    stats.CountSuccess(m);
    ASSERT_TRUE(stats.SuccessPercent(m, &pct));
    // One success in five counted tries is 20 percent. The 16379 tries that follow bring the count
    // to exactly 16384.
    EXPECT_EQ(pct, 20);
    for (int i = 0; i < 16379; ++i) stats.CountTried(m);
    EXPECT_EQ(stats.Tried(m), 8192);  // reached 16384 and halved
    EXPECT_EQ(stats.Success(m), 1);
    stats.Rescale();
    EXPECT_EQ(stats.Tried(m), 100);
    ChessMove capture(0x41, kWhitePawn, 0x52, 0x8C);
    stats.CountTried(capture);
    EXPECT_EQ(stats.Tried(capture), 0);
}

TEST(ChessReductions, ThresholdsStayWithinTheirBounds)
{
    const uint8_t* t = ReductionThresholds();
    std::map<int, int> counts;
    for (int i = 0; i < 768; ++i) {
        EXPECT_GE(t[i], 12);
        EXPECT_LE(t[i], 97);
        counts[t[i]]++;
    }
    int common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    EXPECT_EQ(common, 65);
    // Allows 246 to 368 of the 768 entries to be 65.
    EXPECT_NEAR(counts[65] / 768.0, 0.4, 0.08);
}

}  // namespace
}  // namespace vk2
