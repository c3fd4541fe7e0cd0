// The legality query on the engine's position: the rules the chess game asks
// the engine about (legal moves, check, mate and stalemate, promotion,
// castling, en passant).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "chess_test_util.h"
#include "chessengine/chess_engine.h"
#include "core/console/cvar_table.h"

namespace vk2 {
namespace {

struct QueryCase {
    const char* fen;
    const char* move;
    bool legal;
    bool anyLegal;
    bool inCheck;
};

const QueryCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true, true, false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", false, true, false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e7e5", false, true, false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e1g1", false, true, false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4q", false, true, false},
    // Castling with the path free, and not through an attacked square.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true, true, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true, true, false},
    {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", false, true, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", false, true, false},
    // Promotion: a queen without a letter, any piece with one.
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", true, true, false},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", true, true, false},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", true, true, false},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8R", true, true, false},
    // En passant right after the double step, and a pinned piece.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, true, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", false, true, false},
    {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", false, true, false},
    // Check: only evasions; mate and stalemate have no legal move.
    {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1e2", true, true, true},
    {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1d2", false, true, true},
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "e2e4", false, false, true},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "h8g8", false, false, false},
    // Black to move answers for black.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", true, true, false},
};

TEST(ChessEngineMoveQuery, AnswersFromTheGenerator)
{
    test::ChessLogCapture log;
    ChessEngine engine;
    ASSERT_TRUE(engine.Init());
    for (const QueryCase& c : kCases) {
        engine.SetPositionFen(c.fen);
        ChessMoveQuery q;
        ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText(c.move), q)) << c.fen;
        EXPECT_EQ(q.moveLegal, c.legal) << c.fen << " " << c.move;
        EXPECT_EQ(q.anyLegal, c.anyLegal) << c.fen;
        EXPECT_EQ(q.inCheck, c.inCheck) << c.fen;
    }
    // The matched move is the generator's: the knight promotion names a white knight.
    engine.SetPositionFen("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    ChessMoveQuery q;
    ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText("e7e8n"), q));
    EXPECT_EQ(q.legalMove.piece, kWhiteKnight);
    EXPECT_TRUE(q.legalMove.IsPromotion());
}

TEST(ChessEngineMoveQuery, AfterAnAppliedMoveAndNeverDuringAThink)
{
    test::ChessLogCapture log;
    cvars::chess_useThreading.SetInt(1);
    ChessEngine engine;
    ASSERT_TRUE(engine.Init());
    engine.SetPositionFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    engine.ApplyMoveChecked("e2e4");
    ChessMoveQuery q;
    ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText("e7e5"), q));
    EXPECT_TRUE(q.moveLegal);
    ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText("d2d4"), q));
    EXPECT_FALSE(q.moveLegal);

    test::ChessPlayerAI player;
    ChessThinkParams params{30.0f, 60};
    engine.owner = &player;
    engine.thinkParams = &params;
    engine.StartThink();
    ASSERT_TRUE(engine.IsThinking());
    EXPECT_FALSE(engine.QueryMove(ChessEngine::MoveFromText("e7e5"), q));
    EXPECT_FALSE(q.moveLegal);
    engine.AbortSearch();
    while (engine.IsThinking()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(engine.QueryMove(ChessEngine::MoveFromText("e7e5"), q));
    EXPECT_TRUE(q.moveLegal);
}

}  // namespace
}  // namespace vk2
