// A whole game between two computer players through the manager and the
// session, judged by the engine's rules and by the game's repetition and
// fifty-move limits, the same with and without the think job.
#include <map>

#include "chess_fixture.h"

namespace vk2::test {
namespace {

class ChessWholeGame : public ChessGameTest {
protected:
    struct Game {
        std::vector<std::string> moves;
        std::string end;
    };

    int Fatals() { return log.Count(LogLevel::FATAL, "Brenk was not find any move"); }

    Game PlayGame(int threading)
    {
        cvars::chess_useThreading.SetInt(threading);
        StartManager(kDefaultChessAi);
        Place(kChessPlayerAi, 0, 0);
        Place(kChessPlayerAi, 1, 0);
        EXPECT_TRUE(M().StartSession(0));
        Game game;
        std::map<std::string, int> seen;
        seen[E().GetFen()] = 1;
        int quiet = 0;
        const int fatalsBefore = Fatals();
        for (int ply = 0; ply < 600; ++ply) {
            // The computer player on turn answers, or finds nothing and says so.
            const bool answered = PumpUntil([&] {
                return S().GetCurrentPlayer()->IsMoveReady() || (Fatals() > fatalsBefore && !E().IsThinking());
            });
            ChessMoveQuery rules;
            EXPECT_TRUE(answered && E().QueryMove(kNoMove, rules));
            if (!answered) {
                game.end = "no answer";
                break;
            }
            if (!S().GetCurrentPlayer()->IsMoveReady()) {
                game.end = rules.anyLegal ? "no move" : rules.inCheck ? "mate" : "stalemate";
                break;
            }
            EXPECT_TRUE(rules.anyLegal);
            const ChessMove m = S().GetCurrentMove();
            const int side = S().currentColour;
            EXPECT_TRUE(IsLegalNow(m)) << ChessEngine::MoveToText(m);
            EXPECT_EQ(MoverColour(ChessEngine::MoveToText(m)), side);
            const std::string before = E().GetFen();
            S().ApplyMove(-1, true);
            EXPECT_NE(before, E().GetFen());
            EXPECT_EQ(S().currentColour, 1 - side);
            game.moves.push_back(ChessEngine::MoveToText(m));
            quiet = (PieceType(m.piece) == kPawn || m.IsPromotion() || m.IsCapture() || m.IsEnPassant()) ? 0 : quiet + 1;
            if (++seen[E().GetFen()] == 3) {
                game.end = "repetition";
                break;
            }
            if (quiet == 100) {
                game.end = "fifty moves";
                break;
            }
        }
        M().StopSession(0);
        return game;
    }
};

TEST_F(ChessWholeGame, TwoComputerPlayersPlayToTheEndAlike)
{
    const Game inline_ = PlayGame(0);
    const Game threaded = PlayGame(1);
    RecordProperty("end", inline_.end);
    RecordProperty("plies", int(inline_.moves.size()));
    EXPECT_TRUE(inline_.end == "mate" || inline_.end == "stalemate" || inline_.end == "repetition" ||
                inline_.end == "fifty moves")
        << inline_.end;
    EXPECT_EQ(inline_.end, threaded.end);
    EXPECT_EQ(inline_.moves, threaded.moves);
    // Only a computer player left without a move says it found none, once a game.
    const bool noMove = inline_.end == "mate" || inline_.end == "stalemate";
    EXPECT_EQ(log.Count(LogLevel::FATAL, ""), noMove ? 2 : 0) << log.All();
}

}  // namespace
}  // namespace vk2::test
