#include <gtest/gtest.h>

#include "chess_test_util.h"
#include "chessengine/chess_endgame.h"

namespace vk2 {
namespace {

// Positions where the reply test after the checking move has to see the board
// as the move leaves it: pins made or kept, double checks, lines opened by the
// vacated square and king steps. Each answer is checked against the full-width
// search and against the expected value.
TEST(ChessMateInOne, EdgeCasesAgreeWithFullWidthSearch)
{
    struct Case {
        const char* fen;
        bool mate;
        const char* what;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", true, "back-rank mate"},
        {"1r4k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", false, "the checker is taken"},
        {"7k/7p/5n1P/8/8/8/8/4R1K1 w - - 0 1", false, "a knight takes the checker"},
        {"7k/7p/5n1P/8/8/8/1B6/4R1K1 w - - 0 1", true, "the knight that could take is pinned"},
        {"6k1/5ppp/8/8/8/8/R6K/r7 w - - 0 1", false, "a rook takes through the square the checker left"},
        {"3qkb2/3p1p2/8/8/4N3/8/8/4R1K1 w - - 0 1", true, "double check without a flight"},
        {"3qk3/3p1p2/8/8/4N3/8/8/4R1K1 w - - 0 1", false, "double check with a flight"},
        {"7k/6pp/8/8/8/8/8/KR6 b - - 0 1", false, "black to move, no check at all mates"},
        {"1k1r4/ppp5/8/8/8/8/PPP5/1K6 b - - 0 1", true, "black back-rank mate"},
        {"k7/2K5/1Q6/8/8/8/8/8 w - - 0 1", true, "several queen mates"},
    };
    ChessBoard board;
    for (const Case& c : cases) {
        ASSERT_TRUE(board.SetFen(c.fen)) << c.fen;
        EXPECT_EQ(HasMateInOne(board), c.mate) << c.what << ": " << c.fen;
        EXPECT_EQ(test::MatesWithin(board, 1), c.mate) << "reference, " << c.what << ": " << c.fen;
    }
}

}  // namespace
}  // namespace vk2
