/*
 * Checks the evaluator from the material entry and the whole score down to single pawn, knight and
 * development terms. Positions go from FEN into one search core, whose evaluation context the
 * tests then read or alter. Single terms rely on records that Evaluate fills, so Evaluate runs
 * first, with the caches switched off so that it does the work for the current board.
 */
#include <gtest/gtest.h>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_eval.h"
#include "chessengine/chess_search.h"

namespace vk2 {
namespace {

class ChessEval : public ::testing::Test {
protected:
    // Returns the core's own context, not a copy: a reference from an earlier call sees the
    // position set by a later one, which some tests use. The checks are EXPECT because the ASSERT
    // macros need a function returning void.
    ChessEvalContext& Set(const char* fen)
    {
        ChessPosition pos;
        EXPECT_TRUE(pos.ReadFen(fen)) << fen;
        EXPECT_TRUE(core.SetPosition(pos, true));
        return *core.eval;
    }
    ChessMaterialEntry Material(const char* fen)
    {
        ChessEvalContext& c = Set(fen);
        ChessMaterialEntry e;
        EvaluateMaterial(c, &e);
        return e;
    }
    int Eval(const char* fen) { return Evaluate(Set(fen)); }
    ChessSearchCore core;
};

TEST_F(ChessEval, MaterialEntries)
{
    ChessMaterialEntry start = Material("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start.phase, 16);
    EXPECT_EQ(start.attackWeight[0], 31);
    EXPECT_EQ(start.attackWeight[1], 31);
    EXPECT_EQ(start.score, 0);
    EXPECT_EQ(start.endgameClass, 0);

    EXPECT_TRUE(Material("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1").flags & kMaterialDrawn);
    EXPECT_FALSE(Material("4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1").flags & kMaterialDrawn);
    EXPECT_EQ(Material("4k3/8/8/8/8/8/8/R3K1b1 w - - 0 1").score, 50);    // E(67, 0)
    EXPECT_EQ(Material("r3kb2/8/8/8/8/8/8/R3K2R w - - 0 1").score, 90);   // E(148, 0)
    // Black is to move and the score is still positive, so the entry counts from White's side and
    // not from that of the player to move.
    EXPECT_EQ(Material("r3k3/8/8/8/8/8/8/R3K2R b - - 0 1").score, 570 + 120 - 20);  // extra rook
    // Step 5: a score above 99 gains 5 per white pawn minus 20.
    EXPECT_EQ(Material("4k3/8/8/8/8/8/PPPPPP2/3QK3 w - - 0 1").score, 1040 + 600 + 30 - 20);
    // Four pawns give 4 * 5 - 20 = 0, so the step adds nothing here; the six above give 30 - 20 =
    // 10.
    EXPECT_EQ(Material("4k3/8/8/8/8/8/PPPP4/3QK3 w - - 0 1").score, 1040 + 400);
}

TEST_F(ChessEval, WholeEvaluationValues)
{
    // King and bishop against king is drawn wherever the bishop stands.
    for (const char* fen : {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "4k3/8/8/3B4/8/8/8/4K3 b - - 0 1",
                            "7k/8/8/8/8/8/8/B3K3 w - - 0 1"})
        EXPECT_EQ(Eval(fen), 0) << fen;
    EXPECT_EQ(Eval("4k3/8/8/8/8/8/8/1B2K1n1 w - - 0 1"), 0);  // bishop against knight
    EXPECT_EQ(Eval("7k/8/6Q1/8/8/8/8/K7 b - - 0 1"), 0);       // stalemate
    // The a-pawn promotes on a8, a light square, and the bishop from c1 runs on dark ones, so it
    // can never drive the king out of the corner. The bishop on b1 below is a light one and wins.
    EXPECT_EQ(Eval("k7/8/P7/8/8/8/8/2B1K3 w - - 0 1"), 0);     // wrong bishop, king in the corner
    EXPECT_EQ(Eval("k7/8/P7/8/8/8/8/2B1K3 b - - 0 1"), 0);
    EXPECT_GT(Eval("k7/8/P7/8/8/8/8/1B2K3 w - - 0 1"), 300);   // right bishop
    // Again the wrong bishop for a8, but the king is not in the corner, so the draw rule must not
    // apply.
    EXPECT_GT(Eval("4k3/8/8/8/8/8/P7/2B1K3 w - - 0 1"), 300);  // bishop and pawn, king far
}

TEST_F(ChessEval, FiftyMoveDampingAlsoOnCacheHits)
{
    ChessEvalContext& c = Set("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ChessBoard& b = *c.board;
    // Plants an entry in the slot where Evaluate will look. The full key has to match as well, or
    // the made-up 200 would not be used.
    ChessEvalCacheEntry& e = c.evalCache[b.state->mainKey.hi & c.evalMask];
    e.key = b.state->mainKey;
    e.score = 200;
    b.state->clock = 90;
    EXPECT_EQ(Evaluate(c), 100);
    // Full value again at clock 80, which also shows that the halved score was not written back
    // into the entry.
    b.state->clock = 80;
    EXPECT_EQ(Evaluate(c), 200);
}

TEST_F(ChessEval, OppositeBishops)
{
    // The same 200 shrinks to 90, 120 or 180 depending on the other two arguments.
    EXPECT_EQ(ScaleForOppositeBishops(200, 100, 2), 90);
    EXPECT_EQ(ScaleForOppositeBishops(200, 300, 2), 120);
    EXPECT_EQ(ScaleForOppositeBishops(200, -100, 9), 180);
    // b2 is dark and f5 light. In the second position the black bishop stands on f6, dark as well,
    // and the flag left in the shared context has to turn false.
    ChessEvalContext& c = Set("4k3/6p1/8/5b2/8/8/PB6/4K3 w - - 0 1");
    Evaluate(c);
    EXPECT_TRUE(c.oppositeBishops);
    Set("4k3/6p1/5b2/8/8/8/PB6/4K3 w - - 0 1");
    c.useCaches = 0;
    Evaluate(c);
    EXPECT_FALSE(c.oppositeBishops);
}

TEST_F(ChessEval, PawnStructureDoubledAndIsolated)
{
    ChessEvalContext& c = Set("4k3/8/8/8/4P3/4P3/P2P4/4K3 w - - 0 1");
    ChessPawnStructure s;
    EvaluatePawnStructure(c, &s);
    EXPECT_EQ(s.doubled, -22);
    // Only the a-pawn has no neighbour; the d-pawn and the two e-pawns are on adjacent files.
    EXPECT_EQ(s.isolated, -8);
}

TEST_F(ChessEval, WeakPawnRules)
{
    // Square sets of the named squares (bit = file * 8 + rank).
    auto set = [](std::initializer_list<const char*> squares) {
        uint64_t out = 0;
        // d4 gives 3 * 8 + 3 = bit 27. The cast comes before the shift because bits go up to 63.
        for (const char* sq : squares) out |= uint64_t(1) << ((sq[0] - 'a') * 8 + (sq[1] - '1'));
        return out;
    };
    // Expected weak pawns of both sides. In the third case d3 guards c4 but has no guard itself,
    // and its step to d4 is covered by e5, so it is weak; e5 has no neighbour and is weak too.
    struct Case {
        const char* fen;
        uint64_t white, black;
    } cases[] = {
        {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", set({"d4"}), 0},                 // alone
        {"4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1", 0, 0},                         // protected; steps up beside
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", set({"d3"}), set({"e5"})},   // its step up is attacked
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", 0, 0},                         // support comes up; double step
        {"4k3/8/8/8/3P4/2p5/2P5/4K3 w - - 0 1", set({"c2", "d4"}), set({"c3"})},  // the support is blocked
        {"4k3/8/8/4P3/8/8/3P4/4K3 w - - 0 1", set({"d2"}), 0},               // a fifth-rank pawn's double-step support
        {"4k3/8/8/2p1P3/8/8/3P4/4K3 w - - 0 1", set({"d2", "e5"}), set({"c5"})},  // ... stopped by c5
        {"4k3/8/3p4/2p5/4P3/8/8/4K3 b - - 0 1", set({"e4"}), set({"d6"})},   // the colour mirror of the third
    };
    for (const Case& k : cases) {
        ChessEvalContext& c = Set(k.fen);
        ChessPawnStructure s;
        EvaluatePawnStructure(c, &s);
        EXPECT_EQ(s.weak[0], k.white) << k.fen;
        EXPECT_EQ(s.weak[1], k.black) << k.fen;
    }
}

TEST_F(ChessEval, KnightTrappedInTheCorner)
{
    auto knights = [&](const char* fen) {
        ChessEvalContext& c = Set(fen);
        c.useCaches = 0;
        Evaluate(c);  // fills the records the term reads
        return TermKnights(c);
    };
    int trapped = knights("N3k3/p7/8/8/8/8/8/4K3 w - - 0 1");
    int free = knights("N3k3/7p/8/8/8/8/8/4K3 w - - 0 1");
    // The two positions differ only in the black pawn, on a7 or h7, so whatever else the term
    // gives the knight on a8 cancels out.
    EXPECT_EQ(trapped - free, -130);
}

TEST_F(ChessEval, DevelopmentWithoutCastlingRights)
{
    ChessEvalContext& c = Set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    c.useCaches = 0;
    Evaluate(c);
    int phase = c.material.phase;
    // Both sides: king on e1/e8 without rights (-phase), knights and bishops at home.
    int perSide = -phase - 2 * (phase / 2) - 2 * (phase / 3);
    EXPECT_EQ(TermDevelopment(c), perSide - perSide);
    Set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq - 0 1");
    c.useCaches = 0;
    Evaluate(c);
    // Black has its rights back, so the minor pieces cancel and White's king penalty is left. The
    // phase read earlier still holds because the material is the same.
    EXPECT_EQ(TermDevelopment(c), -phase);
}

}  // namespace
}  // namespace vk2
