// The computer player: lines reported by the engine, the kept line, the
// retry of a think that found nothing, and stopping a think.
#include "chess_fixture.h"

namespace vk2::test {
namespace {

// A line of the given moves (coordinate texts) and score.
ChessMoveLine MakeLine(std::initializer_list<const char*> moves, int16_t score)
{
    ChessMoveLine line;
    for (const char* m : moves) line.moves[line.count++] = ChessEngine::MoveFromText(m);
    line.score = score;
    return line;
}

// Without an engine a think reports nothing by itself: the test reports for it.
// The search-end call only names the engine that finished.
ChessEngine& AnEngine()
{
    static ChessEngine engine;
    return engine;
}

TEST(ChessPlayerAILines, NewestLineAnswersAndTheListHoldsSixtyFour)
{
    LogCapture log;
    ChessPlayerAI ai(nullptr);
    ai.StartTurn();
    EXPECT_FALSE(ai.IsMoveReady());
    EXPECT_EQ(ai.GetNextMove(), kNoMove);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "ChessPlayerAI::GetNextMove(). next move unavailable"));
    ai.OnEngineLine(MakeLine({"e2e4", "e7e5", "g1f3"}, 40));
    ai.OnEngineLine(MakeLine({"d2d4", "d7d5", "c2c4"}, 10));  // deeper and lower: still the answer
    EXPECT_EQ(ai.BestIndex(), 1);
    for (int i = 2; i < 65; ++i) ai.OnEngineLine(MakeLine({i == 64 ? "c2c4" : "a2a3"}, int16_t(i)));
    EXPECT_EQ(ai.LineCount(), 64u);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Brenk generate more than needed moves. List of moves is to small."), 1);
    EXPECT_EQ(ai.BestIndex(), 63);
    EXPECT_STREQ(ChessEngine::MoveToText(ai.Line(63).moves[0]), "c2c4");
    ai.OnEngineSearchEnd(AnEngine(), ChessThinkParams());
    EXPECT_TRUE(ai.IsMoveReady());
    EXPECT_STREQ(ChessEngine::MoveToText(ai.GetNextMove()), "c2c4");
    // The list in order; selection inside it only.
    ChessMoveList moves, scores, lengths;
    ai.GetMoveList(moves, scores, lengths);
    ASSERT_EQ(moves.count, 64u);
    EXPECT_STREQ(ChessEngine::MoveToText(ChessMove::FromWord(moves.items[1])), "d2d4");
    EXPECT_EQ(int32_t(scores.items[1]), 10);
    EXPECT_EQ(lengths.items[1], 3u);
    for (int32_t index : {-1, 64, 1000}) {
        ai.SelectMove(index);
        EXPECT_EQ(ai.BestIndex(), 63) << index;
    }
    ai.SelectMove(0);
    EXPECT_STREQ(ChessEngine::MoveToText(ai.GetNextMove()), "e2e4");
    // Reports after the think ended are not taken.
    ai.OnEngineLine(MakeLine({"h2h3"}, 0));
    EXPECT_EQ(ai.LineCount(), 64u);
}

TEST(ChessPlayerAILines, TheKeptLineAnswersUntilTheOpponentDeviates)
{
    ChessPlayerAI ai(nullptr);
    ai.StartTurn();
    ai.OnEngineLine(MakeLine({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, 30));
    ai.OnEngineLine(MakeLine({"d2d4"}, 10));
    ai.SelectMove(0);
    ai.OnEngineSearchEnd(AnEngine(), ChessThinkParams());
    ai.StartWaiting();
    ai.OnOpponentMove(ChessEngine::MoveFromText("e7e5"));
    EXPECT_EQ(ai.LineCount(), 1u);
    // The next turn answers at once, without a think (a think would empty the lines).
    ai.StartTurn();
    EXPECT_TRUE(ai.IsMoveReady());
    EXPECT_FALSE(ai.IsThinkPending());
    EXPECT_STREQ(ChessEngine::MoveToText(ai.GetNextMove()), "g1f3");
    ai.StartWaiting();
    ai.OnOpponentMove(ChessEngine::MoveFromText("g8f6"));
    EXPECT_EQ(ai.Line(0).count, 0u);
    EXPECT_EQ(ai.Line(0).score, -32000);
    ai.StartTurn();
    EXPECT_FALSE(ai.IsMoveReady());
    EXPECT_TRUE(ai.IsThinkPending());
    EXPECT_EQ(ai.LineCount(), 0u);
}

TEST(ChessPlayerAILines, ANothingFoundThinkIsRetriedOnce)
{
    LogCapture log;
    ChessPlayerAI ai(nullptr);
    ai.SetDifficulty({2.0f, 7, 0});
    ai.StartTurn();
    ai.OnEngineSearchEnd(AnEngine(), ChessThinkParams());
    EXPECT_FLOAT_EQ(ai.current.time, 7.0f);
    EXPECT_EQ(ai.current.depth, 1);
    EXPECT_TRUE(ai.IsThinkPending());
    ai.OnEngineSearchEnd(AnEngine(), ChessThinkParams());
    EXPECT_EQ(log.Count(LogLevel::FATAL, "Brenk was not find any move"), 1);
    EXPECT_FLOAT_EQ(ai.current.time, 2.0f);
    EXPECT_EQ(ai.current.depth, 7);
    EXPECT_FALSE(ai.IsMoveReady());
    EXPECT_FALSE(ai.IsThinkPending());
    ai.OnEngineSearchEnd(AnEngine(), ChessThinkParams());
    EXPECT_EQ(log.Count(LogLevel::FATAL, "Brenk was not find any move"), 1);
}

// Records the limits each search end sees, on whichever thread it runs.
class RecordingAI : public ChessPlayerAI {
public:
    using ChessPlayerAI::ChessPlayerAI;
    void OnEngineSearchEnd(ChessEngine& engine, const ChessThinkParams& params) override
    {
        const int n = ends.load();
        if (n < 4) seen[n] = current;
        ends.store(n + 1);
        ChessPlayerAI::OnEngineSearchEnd(engine, params);
    }
    std::atomic<int> ends{0};
    ChessDifficulty seen[4];
};

class ChessPlayerAIEngine : public ChessGameTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChessPlayerAIEngine, StalemateOnTurnGivesOneRetryThenTheFatalMessage)
{
    cvars::chess_useThreading.SetInt(GetParam());
    RecordingAI* ai = new RecordingAI(&E());
    ai->SetDifficulty({0.5f, 4, 0});
    M().players[M().playerCount++] = ai;  // owned by the manager from here
    Place(kChessPlayerLocal, 0);
    S().SetPlayer(ai, 1);
    S().Stop();  // placed, not yet attached
    ASSERT_EQ(ai->state, kChessPlayerIdle);
    S().SetNewPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false);
    ASSERT_TRUE(M().StartSession(0));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains(LogLevel::FATAL, "Brenk was not find any move"); }, 20));
    PumpUntil([] { return false; }, 0.2);  // a third think would start in these frames
    EXPECT_FALSE(E().IsThinking());
    EXPECT_EQ(ai->ends.load(), 2);
    EXPECT_FLOAT_EQ(ai->seen[1].time, 5.5f);
    EXPECT_EQ(ai->seen[1].depth, 1);
    EXPECT_FLOAT_EQ(ai->current.time, 0.5f);
    EXPECT_EQ(ai->current.depth, 4);
    EXPECT_FALSE(ai->IsMoveReady());
    EXPECT_EQ(log.Count(LogLevel::FATAL, "Brenk was not find any move"), 1);
}

class ChessPlayerAIJob : public ChessGameTest {};

TEST_F(ChessPlayerAIJob, DetachStopsTheThink)
{
    const int32_t ai = Place(kChessPlayerAi, 0, 1);
    Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(M().StartSession(0));
    ASSERT_TRUE(E().IsThinking());
    EXPECT_GE(M().players[ai]->GetThinkTimeLeft(), 0.0f);
    M().players[ai]->Detach();
    const auto start = std::chrono::steady_clock::now();
    while (E().IsThinking() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(E().IsThinking());
    EXPECT_FALSE(M().players[ai]->IsMoveReady());
    EXPECT_EQ(M().players[ai]->GetThinkTimeLeft(), -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Threading, ChessPlayerAIEngine, ::testing::Values(0, 1));

}  // namespace
}  // namespace vk2::test
