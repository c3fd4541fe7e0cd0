// The chess session: applying moves with the engine's rules, the turn and
// the engine's side to move kept together, positions, and the peer.
#include "chess_fixture.h"

namespace vk2::test {
namespace {

class ChessSessionTest : public ChessGameTest {
protected:
    ChessPlayerEntered& Entered(int32_t index) { return *static_cast<ChessPlayerEntered*>(M().players[index]); }
    ChessPlayerAI& Ai(int32_t index) { return *static_cast<ChessPlayerAI*>(M().players[index]); }
    // The side to move of the engine's board.
    int EngineSide()
    {
        ChessPosition pos;
        return pos.ReadFen(E().GetFen()) ? pos.side : -1;
    }
    // Enters and applies a move of the local player on turn.
    void Play(int32_t player, const char* move, bool changePlayer = true)
    {
        M().players[player]->EnterMove(ChessEngine::MoveFromText(move));
        S().ApplyMove(-1, changePlayer);
    }
    // Waits for the computer player on turn, checks its move is legal and plays it; the move.
    std::string PlayComputer()
    {
        EXPECT_TRUE(WaitForCurrentMove());
        const ChessMove m = S().GetCurrentMove();
        EXPECT_TRUE(IsLegalNow(m));
        const std::string text = ChessEngine::MoveToText(m);
        EXPECT_EQ(MoverColour(text.c_str()), S().currentColour) << text;
        S().ApplyMove(-1, true);
        return text;
    }
};

TEST_F(ChessSessionTest, LocalMovesFollowTheRulesAndTheTurn)
{
    FakeNet::NetworkGame() = true;
    const int32_t w = Place(kChessPlayerLocal, 0);
    const int32_t b = Place(kChessPlayerRemote, 1);
    static_cast<ChessPlayerRemote*>(M().players[b])->ready = true;
    ASSERT_TRUE(M().StartSession(0));
    S().peerState = 2;
    // An illegal move is refused and forgotten: same turn, nothing sent.
    Play(w, "e2e5");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Next move is not available"));
    EXPECT_FALSE(Entered(w).IsMoveReady());
    EXPECT_EQ(S().currentColour, 0);
    EXPECT_STREQ(E().GetFen(), kStartFen);
    EXPECT_TRUE(FakeNet::Sent().empty());
    // A legal one is played and sent; the peer's answer is played and not sent back.
    Play(w, "e2e4");
    EXPECT_EQ(S().currentColour, 1);
    EXPECT_EQ(FakeNet::Sent(), (std::vector<std::string>{"move e2e4"}));
    EXPECT_EQ(M().players[b]->state, kChessPlayerOnTurn);
    EXPECT_EQ(M().players[w]->state, kChessPlayerWaiting);
    EXPECT_TRUE(S().EnterRemoteMove(ChessEngine::MoveFromText("e7e5")));
    S().ApplyMove(-1, true);
    EXPECT_EQ(FakeNet::Sent().size(), 1u);
    EXPECT_STREQ(E().GetFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1");
    // A peer's illegal move is refused like a local one.
    Play(w, "g1f3");
    S().EnterRemoteMove(ChessEngine::MoveFromText("e5e4"));
    log.Clear();
    S().ApplyMove(-1, true);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Next move is not available"));
    EXPECT_EQ(S().currentColour, 1);
    EXPECT_FALSE(M().players[b]->IsMoveReady());
    // The host takes no position from its joiner.
    log.Clear();
    EXPECT_FALSE(S().EnterRemoteMoveText("8/8/8/8/8/8/8/K6k b - - 0 1"));  // the remote player is on turn
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "The host takes no position from the remote player"));
    EXPECT_FALSE(M().players[b]->IsMoveReady());
    // The joiner takes its host's: a move text becomes the engine's position.
    FakeNet::Client() = true;
    EXPECT_TRUE(S().EnterRemoteMoveText("8/8/8/8/8/8/8/K6k b - - 0 1"));
    S().ApplyMove(-1, true);
    EXPECT_STREQ(E().GetFen(), "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(FakeNet::Sent().size(), 2u);  // only the local player's moves
    M().players[w]->EnterMoveText("not a position");
    log.Clear();
    S().ApplyMove(-1, true);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Next move is not available"));
    EXPECT_EQ(S().currentColour, 0);
}

TEST_F(ChessSessionTest, RefusalsOfAnInactiveSession)
{
    const struct {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { S().ApplyMove(-1, true); }, "Can not applay move, when session is not active"},
        {[&] { S().ChangeCurrentPlayer(); }, "Can not change current player of non-active chess session"},
        {[&] { S().SetCurrentPlayer(1); }, "Can not change current player of non-active chess session"},
        {[&] { S().Rethink(true); }, "Can not Rethink. Current player is not defined now."},
        {[&] { S().EnterRemoteMove(kNoMove); }, "Remote player can not move, when session is not active"},
        {[&] { S().SetPlayer(nullptr, 2); }, "Bad player color"},
        {[&] { S().Start(); }, "Set player to session before"},
    };
    for (const auto& c : cases) {
        log.Clear();
        c.call();
        EXPECT_TRUE(log.Has(LogLevel::ERROR, c.error)) << c.error;
    }
    const ChessMove e2e4 = ChessEngine::MoveFromText("e2e4");
    EXPECT_STREQ(S().RemoteMoveRefusal(e2e4), "the session is not active");
    Place(kChessPlayerLocal, 0);
    Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(S().Start());
    EXPECT_STREQ(S().RemoteMoveRefusal(e2e4), "the session has no remote player");
    log.Clear();
    S().SetCurrentPlayer(3);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not change current player. Bad new current player color"));
    EXPECT_FALSE(S().EnterRemoteMove(kNoMove));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "There are no remote player to enter move"));
    log.Clear();
    S().ApplyMove(-1, true);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Next move is not available"));
}

TEST_F(ChessSessionTest, TheSideOnTurnAlwaysMovesOnTheEnginesBoard)
{
    const int32_t w = Place(kChessPlayerLocal, 0);
    Place(kChessPlayerAi, 1);
    ASSERT_TRUE(M().StartSession(0));
    // The same side again: the engine passes black's turn.
    Play(w, "e2e4", false);
    EXPECT_EQ(S().currentColour, 0);
    EXPECT_EQ(EngineSide(), 0);
    EXPECT_EQ(M().players[w]->state, kChessPlayerOnTurn);
    EXPECT_EQ(S().players[1]->state, kChessPlayerWaiting);
    Play(w, "d2d4");
    EXPECT_EQ(EngineSide(), 1);
    PlayComputer();
    // Giving black the turn by command: the computer moves a black piece.
    ASSERT_TRUE(S().IsActive());
    S().ChangeCurrentPlayer();
    EXPECT_EQ(S().currentColour, 1);
    EXPECT_EQ(EngineSide(), 1);
    PlayComputer();
    S().SetCurrentPlayer(1);
    EXPECT_EQ(EngineSide(), 1);
    // The computer keeps the turn (changePlayer false) and moves black again.
    ASSERT_TRUE(WaitForCurrentMove());
    S().ApplyMove(-1, false);
    EXPECT_EQ(S().currentColour, 1);
    EXPECT_EQ(EngineSide(), 1);
    PlayComputer();
    EXPECT_EQ(S().currentColour, 0);
    // A replaced position naming the other side: the engine follows the turn.
    S().ReplacePosition("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", true);
    EXPECT_EQ(S().currentColour, 0);
    EXPECT_STREQ(E().GetFen(), "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_TRUE(FakeNet::Sent().empty());
}

TEST_F(ChessSessionTest, PositionsAndTheirSideToMove)
{
    // Without a current colour a replaced position is only kept.
    S().ReplacePosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
    EXPECT_STREQ(S().fen.CStr(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_STREQ(E().GetFen(), kStartFen);
    // A refused text changes nothing.
    S().SetNewPosition("rnbqkbnr/pppppppp w", true);
    S().ReplacePosition(nullptr, true);
    EXPECT_STREQ(S().fen.CStr(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(S().currentColour, -1);
    // Black to move: black is on turn at once and at the start, and the computer moves a black piece.
    const char* black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    S().SetNewPosition(black, true);
    EXPECT_EQ(S().currentColour, 1);
    Place(kChessPlayerLocal, 0);
    const int32_t ai = Place(kChessPlayerAi, 1);
    EXPECT_EQ(M().players[ai]->session, &S());  // attached at once
    ASSERT_TRUE(M().StartSession(0));
    EXPECT_EQ(S().currentColour, 1);
    PlayComputer();
    EXPECT_EQ(S().currentColour, 0);
    EXPECT_TRUE(FakeNet::Sent().empty());
}

TEST_F(ChessSessionTest, ListedMovesAndTheKeptLine)
{
    Place(kChessPlayerAi, 0);
    const int32_t b = Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(M().StartSession(0));
    ASSERT_TRUE(WaitForCurrentMove());
    ChessMoveList moves, scores, lengths;
    S().GetCurrentPlayer()->GetMoveList(moves, scores, lengths);
    ASSERT_GE(moves.count, 3u);
    // The third line is played and kept as the computer's line.
    const std::string third = ChessEngine::MoveToText(ChessMove::FromWord(moves.items[2]));
    ChessPosition expected;
    ASSERT_TRUE(expected.ReadFen(kStartFen));
    ASSERT_TRUE(expected.ApplyMoveText(third.c_str()));
    S().ApplyMove(2, true);
    EXPECT_STREQ(E().GetFen(), WriteFen(expected));
    EXPECT_EQ(Ai(1).BestIndex(), 2);
    // Out of the list (-1 or past it): the player's own move.
    Play(b, "a7a6");
    ASSERT_TRUE(WaitForCurrentMove());
    const std::string own = ChessEngine::MoveToText(S().GetCurrentMove());
    ASSERT_TRUE(expected.ApplyMoveText("a7a6"));
    ASSERT_TRUE(expected.ApplyMoveText(own.c_str()));
    S().ApplyMove(64, true);
    EXPECT_STREQ(E().GetFen(), WriteFen(expected));
}

TEST_F(ChessSessionTest, StopAndStartReuseThePlayers)
{
    const int32_t w = Place(kChessPlayerLocal, 0);
    const int32_t b = Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(M().StartSession(0));
    Play(w, "e2e4");
    M().players[b]->EnterMove(ChessEngine::MoveFromText("e7e5"));
    M().StopSession(0);
    EXPECT_EQ(S().currentColour, -1);
    EXPECT_EQ(M().players[w]->session, nullptr);
    EXPECT_EQ(M().players[w]->state, kChessPlayerIdle);
    ASSERT_TRUE(M().StartSession(0));
    EXPECT_EQ(S().players[0], M().players[w]);
    EXPECT_EQ(S().players[1], M().players[b]);
    EXPECT_EQ(M().players[b]->session, &S());
    // The engine's board kept black to move; the entered move is forgotten.
    EXPECT_EQ(S().currentColour, 1);
    EXPECT_FALSE(M().players[b]->IsMoveReady());
    // Placing another player into the running game attaches it at once.
    const int32_t other = M().CreatePlayer(kChessPlayerLocal);
    M().SetPlayerToSession(other, 0, 1);
    EXPECT_EQ(M().players[b]->session, nullptr);
    EXPECT_EQ(M().players[other]->state, kChessPlayerOnTurn);
}

TEST_F(ChessSessionTest, HelpMovesAndTheirThinkStepAside)
{
    const int32_t w = Place(kChessPlayerLocal, 0);
    const int32_t b = Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(M().StartSession(0));
    Play(w, "e2e4");
    // A help move between people is legal for the side on turn.
    M().FindHelpMove(0);
    ASSERT_TRUE(PumpUntil([&] { return M().helpPlayer->IsMoveReady(); }));
    const ChessMove help = M().helpPlayer->GetNextMove();
    EXPECT_TRUE(IsLegalNow(help));
    EXPECT_EQ(MoverColour(ChessEngine::MoveToText(help)), 1);
    // A long help think is stopped by the move entered meanwhile; the computer then answers.
    M().SetPlayerToSession(Place(kChessPlayerAi, 0), 0, 0);
    M().FindHelpMove(1);
    ASSERT_TRUE(E().IsThinking());
    Play(b, "e7e5");
    EXPECT_EQ(S().currentColour, 0);
    EXPECT_STREQ(E().GetFen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1");
    EXPECT_FALSE(M().helpPlayer->IsMoveReady());
    PlayComputer();
    EXPECT_EQ(S().currentColour, 1);
}

}  // namespace
}  // namespace vk2::test
