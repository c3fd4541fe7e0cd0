/*
 * Tests the text side of ChessPosition, that is reading and writing FEN and applying coordinate
 * moves, together with the piece order and material key ChessBoard derives from a position. Most
 * FEN tests read a text and compare either the fields or the text written back, which is
 * normalised and so may differ from the input. Failed reads are checked for two effects: an error
 * must be logged and the earlier position must survive. Squares are written as file in the high
 * four bits and rank in the low four, so e2 is 0x41.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chess_test_util.h"
#include "chessengine/chess_board.h"
#include "chessengine/chess_position.h"

namespace vk2 {
namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(ChessFen, StartPositionRoundTripsAndCountersAreAlwaysZeroOne)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen(kStart));
    EXPECT_STREQ(WriteFen(pos), kStart);
    ASSERT_TRUE(pos.ReadFen("r3k2r/8/8/8/8/8/8/R3K2R b Kq - 17 42"));
    EXPECT_STREQ(WriteFen(pos), "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1");
    // Counters are optional.
    ASSERT_TRUE(pos.ReadFen("4k3/8/8/8/8/8/8/4K3 w - -"));
    EXPECT_STREQ(WriteFen(pos), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

// Rights claimed in the text are kept only where king and rook stand on their home squares. In the
// second position Black has no rook on h8, so of KQkq the small k is dropped and the other three
// stay.
TEST(ChessFen, CastlingNeedsKingAndRookAtHome)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen("4k3/8/8/8/8/8/8/4K2N w KQkq - 0 1"));
    EXPECT_EQ(pos.castling, 0);
    ASSERT_TRUE(pos.ReadFen("r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(pos.castling, kCastleWK | kCastleWQ | kCastleBQ);
}

// The target is kept as written, e3 being 0x42, although no black pawn could take there. This
// differs from ChessBoard::MakeMove, which sets a target only when a pawn can capture.
TEST(ChessFen, EnPassantField)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_EQ(pos.enPassant, 0x42);
    ASSERT_TRUE(pos.ReadFen(kStart));
    EXPECT_EQ(pos.enPassant, 0);
}

TEST(ChessFen, MalformedTextIsRefusedAndChangesNothing)
{
    const char* bad[] = {
        nullptr,
        "",
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine squares
        "rnbqkbnr/ppppppp1p/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",      // nine squares
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",       // bad digit
        "rnbqkbnx/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",       // bad letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                // no side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",              // no castling
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",         // no en passant
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -",                // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq -",     // nine ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",       // bad side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq -",       // bad castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9",      // bad en passant
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -",         // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq -",         // two white kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w Qkq -",        // pawn on the first rank
        "Pnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk -",        // pawn on the last rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3",      // en passant without the pawn
        "4k3/8/8/8/8/QQQQQQQQ/QQQQQQQQ/QQQQK3 w - -",                 // 21 white pieces
    };
    test::ChessLogCapture log;
    for (const char* text : bad) {
        ChessPosition pos;
        // A valid position is loaded before each bad text, so the final comparison shows whether a
        // refused read left anything half changed.
        ASSERT_TRUE(pos.ReadFen(kStart));
        // The count is taken afresh for each text, so one entry's error cannot stand in for
        // another's.
        size_t errors = log.Count(test::kLogError);
        EXPECT_FALSE(pos.ReadFen(text)) << (text ? text : "(null)");
        EXPECT_GT(log.Count(test::kLogError), errors) << (text ? text : "(null)");
        EXPECT_STREQ(WriteFen(pos), kStart);
    }
}

// Walks White's linked list from head and expects rooks, then queens, then the king, although the
// queens come first on the rank. The material key must then stay the same when the same pieces
// stand elsewhere with Black to move, and change when a knight replaces a queen.
TEST(ChessBoardSetup, EqualPiecesOrderedByValueAndMaterialKeyIgnoresSquares)
{
    ChessBoard board;
    ASSERT_TRUE(board.SetFen("4k3/8/8/8/8/8/8/QQRRK3 w - - 0 1"));
    int order[5], n = 0;
    // The n < 5 limit keeps a list that is too long or circular from writing past the end of
    // order.
    for (int s = board.head[kWhite]; s != kNoLink && n < 5; s = board.slots[s].next) order[n++] = board.slots[s].piece;
    ASSERT_EQ(n, 5);
    EXPECT_EQ(order[0], kWhiteRook);
    EXPECT_EQ(order[1], kWhiteRook);
    EXPECT_EQ(order[2], kWhiteQueen);
    EXPECT_EQ(order[3], kWhiteQueen);
    EXPECT_EQ(order[4], kWhiteKing);

    uint32_t key = board.state->materialKey;
    ASSERT_TRUE(board.SetFen("1k6/8/3Q4/8/5R2/8/1R6/3Q2K1 b - - 0 1"));
    EXPECT_EQ(board.state->materialKey, key);
    ASSERT_TRUE(board.SetFen("4k3/8/8/8/8/8/8/QNRRK3 w - - 0 1"));
    EXPECT_NE(board.state->materialKey, key);
}

TEST(ChessMoveText, ApplyPromotesToThePawnsColour)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen("k7/4P3/8/8/8/8/8/K7 w - - 0 1"));
    ASSERT_TRUE(pos.ApplyMoveText("e7e8q"));
    EXPECT_EQ(pos.board[0x47], kWhiteQueen);
    // The letter's case does not choose the colour: both spellings must give a black queen,
    // because the pawn is black.
    for (const char* text : {"e2e1q", "e2e1Q"}) {
        ASSERT_TRUE(pos.ReadFen("k7/8/8/8/8/8/4p3/K7 b - - 0 1"));
        ASSERT_TRUE(pos.ApplyMoveText(text)) << text;
        EXPECT_EQ(pos.board[0x40], kBlackQueen) << text;
        EXPECT_EQ(pos.board[0x41], kEmptySquare) << text;
    }
}

TEST(ChessMoveText, ApplyHandlesCastlingEnPassantAndRights)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    ASSERT_TRUE(pos.ApplyMoveText("e1g1"));
    // King to g1 and rook to f1 (0x50): the two-file king move alone has to bring the rook along.
    EXPECT_EQ(pos.board[0x60], kWhiteKing);
    EXPECT_EQ(pos.board[0x50], kWhiteRook);
    EXPECT_EQ(pos.castling, kCastleBK | kCastleBQ);
    // The rook leaves a8, which costs Black the queen side right only. White's rights were already
    // gone after castling.
    ASSERT_TRUE(pos.ApplyMoveText("a8a1"));
    EXPECT_EQ(pos.castling, kCastleBK);

    ASSERT_TRUE(pos.ReadFen("4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1"));
    ASSERT_TRUE(pos.ApplyMoveText("a2a4"));
    // a3 is 0x02. Black's pawn on b4 can take there, and the next move does so.
    EXPECT_EQ(pos.enPassant, 0x02);
    ASSERT_TRUE(pos.ApplyMoveText("b4a3"));
    EXPECT_EQ(pos.board[0x03], kEmptySquare);  // the a4 pawn was taken en passant
    EXPECT_EQ(pos.board[0x02], kBlackPawn);
}

// Runs each text through ParseMoveSquares and through ApplyMoveText on a new position. Parsing
// takes either case and the promotion letters q and N, but refuses k, trailing characters and
// squares off the board.
TEST(ChessMoveText, OnlyTwoSquaresAndAPromotionLetterAreAccepted)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"e2e4", true}, {"E2E4", true}, {"a1h8", true}, {"e7e8q", true}, {"e7e8N", true},
        {"e2z2", false}, {"q2q4", false}, {"i1i1", false}, {"e9e4", false}, {"e0e4", false},
        {"e2e", false}, {"", false}, {"e7e8k", false}, {"e7e8qq", false}, {"e2e4 ", false},
    };
    for (const Case& c : cases) {
        int from = -1, to = -1, promo = -1;
        EXPECT_EQ(ParseMoveSquares(c.text, &from, &to, &promo), c.ok) << c.text;
        ChessPosition pos;
        // Parsing and applying differ here. Texts of four characters that parse must be applied,
        // even a1h8, while e7e8q and e7e8N parse but must be refused on a new position.
        EXPECT_EQ(pos.ApplyMoveText(c.text), c.ok && std::strlen(c.text) == 4) << c.text;
    }
    // The values are left unset on purpose of the next call: only a successful parse fills them,
    // so they are read after the assertion.
    int from, to, promo;
    ASSERT_TRUE(ParseMoveSquares("E2E4", &from, &to, &promo));
    EXPECT_EQ(from, 0x41);
    EXPECT_EQ(to, 0x43);
    EXPECT_FALSE(ParseMoveSquares(nullptr, &from, &to, &promo));
}

}  // namespace
}  // namespace vk2
