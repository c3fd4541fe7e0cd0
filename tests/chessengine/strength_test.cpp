/*
 * Measures how well the search plays, using a separate ChessBoard or a fixture as judge. Think
 * runs a search with a fixed depth and ample time, so depth rather than machine speed sets the
 * limit. Mates in two are proved independently before and after the engine's move, tactical
 * answers are compared with the listed best moves, and short games against a random mover are
 * judged by mate or material.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess_test_util.h"
#include "chessengine/chess_engine.h"
#include "chessengine/chess_search.h"
#include "platform/random.h"

namespace vk2 {
namespace {

// Takes the file from the high four bits and the rank from the low ones, so 0x41 becomes "e2". A
// promotion piece is not written, which means promotions to different pieces give the same text.
std::string Text(ChessMove m)
{
    char t[6] = {char('a' + (m.from >> 4)), char('1' + (m.from & 7)), char('a' + (m.to >> 4)), char('1' + (m.to & 7)), 0, 0};
    return t;
}

// score may be null when the caller wants only the move.
ChessMove Think(ChessSearchCore& core, const ChessPosition& pos, int depth, int* score = nullptr)
{
    core.SetPosition(pos, true);
    core.depthLimit = depth;
    core.thinkTime.store(1000.0f);
    ChessMove m;
    int s;
    core.Search(&m, &s);
    if (score) *score = s;
    return m;
}

TEST(ChessStrength, FindsMatesInTwo)
{
    // The last position is the third with ranks and colours swapped, so mates for Black are
    // covered too.
    const char* fens[] = {
        "k7/8/2K5/8/8/8/8/7R w - - 0 1",
        "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
        "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1",
        "1r4k1/r7/8/8/8/8/8/7K b - - 0 1",
    };
    ChessSearchCore core;
    for (const char* fen : fens) {
        ChessPosition pos;
        ASSERT_TRUE(pos.ReadFen(fen)) << fen;
        ChessBoard check;
        ASSERT_TRUE(check.SetPosition(pos));
        // The position itself is checked first: it must hold a mate in two and no mate in one, or
        // the exact score expected below would be wrong.
        ASSERT_FALSE(test::MatesWithin(check, 1)) << fen;
        ASSERT_TRUE(test::MatesWithin(check, 2)) << fen;
        int score = 0;
        ChessMove m = Think(core, pos, 60, &score);
        // The mating move falls on the third ply: 32000 - 3 = 31997.
        EXPECT_EQ(score, 31997) << fen;
        check.MakeMove(m);
        // Whatever the reply, a mate in one follows.
        ChessMove replies[kMaxMoves];
        int n = GenerateAllMoves(check, replies);
        for (int i = 0; i < n; ++i) {
            check.MakeMove(replies[i]);
            if (!check.LastMoveIllegal()) {
                EXPECT_TRUE(test::MatesWithin(check, 1)) << fen << " " << Text(m);
            }
            check.UnmakeMove();
        }
        check.UnmakeMove();
    }
}

TEST(ChessStrength, WinsMaterialInTacticalPositions)
{
    std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/chess/tactics.epd");
    ASSERT_TRUE(in.good());
    ChessSearchCore core;
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        size_t bm = line.find(" bm ");
        ASSERT_NE(bm, std::string::npos) << line;
        std::string fen = line.substr(0, bm);
        // Takes what stands between " bm " (four characters) and the ';'. Several moves separated
        // by spaces may be listed, and any one of them is accepted.
        std::istringstream moves(line.substr(bm + 4, line.find(';') - bm - 4));
        std::vector<std::string> best;
        for (std::string t; moves >> t;) best.push_back(t);
        ChessPosition pos;
        ASSERT_TRUE(pos.ReadFen(fen.c_str())) << fen;
        std::string got = Text(Think(core, pos, 6));
        EXPECT_NE(std::find(best.begin(), best.end(), got), best.end()) << line << " played " << got;
        ++positions;
    }
    EXPECT_GE(positions, 8);
}

// Plays the engine (shallow) against a random mover; the engine must mate or
// be a queen ahead when the game is stopped.
TEST(ChessStrength, BeatsARandomMover)
{
    plat::SeedRandom(2024);
    ChessSearchCore core;
    ChessBoard referee;
    for (int game = 0; game < 4; ++game) {
        // The engine changes sides from game to game.
        int engineSide = game & 1;
        ChessPosition pos;
        ASSERT_TRUE(referee.SetPosition(pos));
        bool mated = false, engineLost = false;
        for (int ply = 0; ply < 200; ++ply) {
            ChessMove list[kMaxMoves];
            int n = GenerateAllMoves(referee, list);
            std::vector<ChessMove> legal;
            for (int i = 0; i < n; ++i)
                if (IsLegalMove(referee, list[i])) legal.push_back(list[i]);
            if (legal.empty()) {
                // Without a legal move the game is mate only if the side to move is in check.
                // After a stalemate mated stays false, and the material has to decide.
                mated = referee.InCheck();
                engineLost = mated && referee.side == engineSide;
                break;
            }
            ChessMove m;
            if (referee.side == engineSide) {
                // The engine gets the position from the referee each time, so the two boards
                // cannot drift apart.
                referee.GetPosition(pos);
                m = Think(core, pos, 3);
                ASSERT_TRUE(std::find(legal.begin(), legal.end(), m) != legal.end()) << Text(m);
            } else {
                m = legal[plat::Random() % legal.size()];
            }
            referee.MakeMove(m);
            // Keep the referee at the root so that long games fit its ply stack.
            referee.GetPosition(pos);
            referee.SetPosition(pos);
        }
        EXPECT_FALSE(engineLost) << "game " << game;
        // The balance is counted from White's side and turned round when the engine plays Black:
        // -950 then becomes 950, which passes the limit of 900.
        int balance = referee.state->balance * (engineSide == kWhite ? 1 : -1);
        EXPECT_TRUE(mated || balance >= 900) << "game " << game << " balance " << balance;
    }
}

}  // namespace
}  // namespace vk2
