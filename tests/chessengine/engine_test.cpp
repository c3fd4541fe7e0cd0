/*
 * Drives a ChessEngine through the life of a think with a recording player attached: start, abort,
 * replacement by a newer request, and the position changes and moves asked for meanwhile.
 * Callbacks arrive on a worker thread, so the threaded tests wait for the job to end before they
 * compare results. Requests made during a think are either refused or recorded, and a recorded one
 * takes effect in the next Update. The later tests need no running search: they cover move text,
 * following a predicted line and the player's turn clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "chess_test_util.h"
#include "chessengine/chess_engine.h"
#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"

namespace vk2 {
namespace {

using test::ChessLogCapture;
using test::ChessPlayerAI;

// White can castle short here, which the move tests rely on: e1g1 is refused during a think and
// accepted afterwards, so the first refusal cannot come from the move itself.
const char* const kMiddlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";

class JobThreadsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { StopWorkerThreads(); }
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the pointer and deletes the environment, so nothing here may free it.
const ::testing::Environment* const g_jobs = ::testing::AddGlobalTestEnvironment(new JobThreadsEnvironment);

// Polls (1 ms steps) until the engine's job has ended; false after 10 s.
bool WaitIdle(ChessEngine& engine)
{
    // The bound counts sleeps, not elapsed time. A sleep may last longer than 1 ms, so a stuck job
    // can take well over 10 s to be reported.
    for (int i = 0; i < 10000 && engine.IsThinking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !engine.IsThinking();
}

// The engine keeps pointers to player and params, which are declared after it and therefore
// destroyed before it. The job has to be over before the fixture is destroyed.
class ChessEngineWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        cvars::chess_useThreading.SetInt(1);
        ASSERT_TRUE(engine.Init());
        engine.SetPositionFen(kMiddlegame);
        engine.owner = &player;
        engine.thinkParams = &params;
    }
    void TearDown() override
    {
        // The abort must come before the wait: the default budget of 30 s is longer than the 10 s
        // or so that WaitIdle allows.
        engine.AbortSearch();
        WaitIdle(engine);
        // The cvar outlives the fixture, so a test that switched threading off would otherwise
        // change the tests after it.
        cvars::chess_useThreading.SetInt(1);
    }
    ChessLogCapture log;
    ChessEngine engine;
    ChessPlayerAI player;
    ChessThinkParams params{30.0f, 60};
};

TEST_F(ChessEngineWrapper, ThinkRunsOnABackgroundJob)
{
    params = {0.05f, 60};
    engine.StartThink();
    EXPECT_TRUE(engine.IsThinking());
    float left = engine.GetThinkTimeLeft();
    EXPECT_GE(left, 0.0f);
    EXPECT_LE(left, 0.05f);
    ASSERT_TRUE(WaitIdle(engine));
    EXPECT_EQ(player.ends.load(), 1);
    ASSERT_GT(player.LineCount(), 0u);
    // The lines were delivered from another thread than the one that called StartThink.
    EXPECT_NE(player.lineThread, std::this_thread::get_id());
    EXPECT_EQ(engine.LinesReported(), int(player.LineCount()));
    // -1 means that no timed think is running, which keeps it apart from 0, a budget that is used
    // up.
    EXPECT_EQ(engine.GetThinkTimeLeft(), -1.0f);
    ChessMoveLine last = player.lines.back();
    EXPECT_GE(last.count, 1u);
    EXPECT_EQ(last.nextIndex, 0);
}

TEST_F(ChessEngineWrapper, SecondStartThinkAbortsTheFirstAndStartsOnUpdate)
{
    engine.StartThink();
    ASSERT_TRUE(engine.IsThinking());
    params = {0.0f, 60};
    engine.StartThink();  // recorded; the running think is aborted
    ASSERT_TRUE(WaitIdle(engine));
    EXPECT_EQ(player.ends.load(), 0);  // the superseded think reports no end
    // Taken once the job is idle, so the count no longer moves. The aborted think may already have
    // reported lines, hence the comparison with this number and not with zero.
    size_t linesBefore = player.LineCount();
    engine.Update();  // starts the recorded think
    ASSERT_TRUE(WaitIdle(engine));
    EXPECT_EQ(player.ends.load(), 1);
    // Even a budget of zero has to yield at least one line.
    EXPECT_GT(player.LineCount(), linesBefore);
}

// The player asks for a new think from inside its end callback. That request is recorded just like
// one made during a search, so the second end appears only after Update.
TEST_F(ChessEngineWrapper, RetryFromSearchEndTakesTheDeferredPath)
{
    params = {0.0f, 60};
    player.retryOnFirstEnd = true;
    engine.StartThink();
    ASSERT_TRUE(WaitIdle(engine));
    EXPECT_EQ(player.ends.load(), 1);
    // The retry arrived while the job still counted as running: nothing runs yet.
    EXPECT_FALSE(engine.IsThinking());
    engine.Update();
    ASSERT_TRUE(WaitIdle(engine));
    EXPECT_EQ(player.ends.load(), 2);
}

TEST_F(ChessEngineWrapper, PositionDuringAThinkWaitsForTheJob)
{
    // Written exactly as GetFen prints it, because the last check compares the text.
    const char* other = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    engine.StartThink();
    ASSERT_TRUE(engine.IsThinking());
    engine.SetPositionFen(other);
    EXPECT_STRNE(engine.GetFen(), other);
    ASSERT_TRUE(WaitIdle(engine));
    // The end of the job alone does not install the position; Update does.
    EXPECT_STRNE(engine.GetFen(), other);
    engine.Update();
    EXPECT_STREQ(engine.GetFen(), other);
}

TEST_F(ChessEngineWrapper, MovesDuringAThinkOrOffTheBoardAreRefused)
{
    engine.StartThink();
    ASSERT_TRUE(engine.IsThinking());
    // A copy of the text, so the later comparisons do not depend on the buffer behind GetFen.
    std::string before = engine.GetFen();
    engine.ApplyMoveChecked("e1g1");
    EXPECT_TRUE(log.Contains(test::kLogError, "Brenk: Can not enter move, because think previos move", "ChessEngine"));
    EXPECT_EQ(before, engine.GetFen());
    engine.AbortSearch();
    ASSERT_TRUE(WaitIdle(engine));
    // Files z and q and rank 9 lie off the board, and the empty string has no squares at all. The
    // board must stay as it was after each of them.
    for (const char* bad : {"z1e2", "e2z2", "q2q4", "e9e4", ""}) {
        engine.ApplyMoveChecked(bad);
        EXPECT_EQ(before, engine.GetFen()) << bad;
    }
    EXPECT_TRUE(log.Contains(test::kLogError, "You can not apply invalid chess move into Brenk", "ChessEngine"));
    engine.ApplyMoveChecked("e1g1");
    // Castling also moves the rook to f1 and drops both white rights. The text still ends in 0 1
    // while the state's clock, checked next, is 1.
    EXPECT_STREQ(engine.GetFen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1");
    EXPECT_EQ(engine.Core()->board->state->clock, 1);
}

TEST_F(ChessEngineWrapper, WithoutThreadingTheThinkRunsInline)
{
    cvars::chess_useThreading.SetInt(0);
    params = {0.02f, 60};
    static ChessEngine* s_engine;
    static float s_left;
    s_engine = &engine;
    // Starts at a value the callback must replace, so reading -1 afterwards also proves that a
    // line was reported.
    s_left = 0.0f;
    player.onLine = [](const ChessMoveLine&) { s_left = s_engine->GetThinkTimeLeft(); };
    engine.StartThink();
    EXPECT_FALSE(engine.IsThinking());
    EXPECT_EQ(player.ends.load(), 1);
    EXPECT_EQ(player.lineThread, std::this_thread::get_id());
    EXPECT_EQ(s_left, -1.0f);
    EXPECT_EQ(engine.GetThinkTimeLeft(), -1.0f);
    // A retry from the search end searches again at once.
    player.retryOnFirstEnd = true;
    // Counted afresh: one end for the search and one for the retry nested in it, both before
    // StartThink returns.
    player.ends = 0;
    engine.StartThink();
    EXPECT_EQ(player.ends.load(), 2);
}

TEST(ChessEngineText, MoveTextAndPlayerTypes)
{
    // A square holds the file in its high nibble and the rank in its low one, both from zero: 0x41
    // is file 4, rank 1, so e2.
    EXPECT_STREQ(ChessEngine::MoveToText(ChessMove(0x41, kBlackQueen, 0x40, 0x17)), "e2e1q");
    EXPECT_STREQ(ChessEngine::MoveToText(ChessMove(0x41, kWhitePawn, 0x43, 7)), "e2e4");
    // The letter i is file 8, one past h, so the text of no move cannot be mistaken for a real
    // one.
    EXPECT_STREQ(ChessEngine::MoveToText(kNoMove), "i1i1");
    ChessMove m = ChessEngine::MoveFromText("e7e8Q");
    EXPECT_EQ(m.from, 0x46);
    EXPECT_EQ(m.to, 0x47);
    EXPECT_EQ(m.piece, 5);
    EXPECT_EQ(m.flags, 0x17);
    m = ChessEngine::MoveFromText("A1h8");
    EXPECT_EQ(m.Word(), ChessMove(0x00, 6, 0x77, 6).Word());
    // The casts let the braced list deduce one element type; a bare nullptr would have a type of
    // its own.
    for (const char* bad : {(const char*)"e2z2", "q2q4", "e2e9", "e2", (const char*)nullptr}) EXPECT_FALSE(ChessEngine::MoveFromText(bad).IsValid());
    EXPECT_EQ(ChessEngine::PlayerTypeFromName("ai"), 0);
    EXPECT_EQ(ChessEngine::PlayerTypeFromName("local"), 1);
    EXPECT_EQ(ChessEngine::PlayerTypeFromName("remote"), 2);
    EXPECT_EQ(ChessEngine::PlayerTypeFromName("AI"), 3);
    EXPECT_EQ(ChessEngine::PlayerTypeFromName(nullptr), 3);
}

TEST(ChessEngineText, ExpectedLineFollowsTheOpponentsReply)
{
    ChessMoveLine line;
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"};
    line.count = 5;
    for (int i = 0; i < 5; ++i) line.moves[i] = ChessEngine::MoveFromText(moves[i]);
    line.score = 40;
    // The reply is compared with the move after nextIndex. From 0 that is moves[1], e7e5, and the
    // index goes on to 2, the next own move. Played moves stay in the array, so count remains 5.
    ChessEngine::MatchesExpectedLine(ChessEngine::MoveFromText("e7e5"), line);
    EXPECT_EQ(line.nextIndex, 2);
    EXPECT_EQ(line.count, 5u);
    ChessEngine::MatchesExpectedLine(ChessEngine::MoveFromText("b8c6"), line);
    EXPECT_EQ(line.nextIndex, 4);
    // Fewer than three moves left: emptied.
    ChessEngine::MatchesExpectedLine(ChessEngine::MoveFromText("a7a6"), line);
    EXPECT_EQ(line.count, 0u);
    EXPECT_EQ(line.score, -32000);
    EXPECT_EQ(line.nextIndex, 0);
    // An unexpected reply empties it too.
    line.count = 5;
    // Emptying put nextIndex back to 0, so c7c5 is again compared with e7e5.
    for (int i = 0; i < 5; ++i) line.moves[i] = ChessEngine::MoveFromText(moves[i]);
    ChessEngine::MatchesExpectedLine(ChessEngine::MoveFromText("c7c5"), line);
    EXPECT_EQ(line.count, 0u);
}

TEST(ChessPlayerBase, TurnBookkeeping)
{
    ChessPlayerAI p;
    EXPECT_EQ(p.kind, kChessPlayerAi);
    EXPECT_EQ(p.state, kChessPlayerIdle);
    ChessSession* session = reinterpret_cast<ChessSession*>(&p);  // an opaque handle is enough here
    p.Attach(session);
    EXPECT_EQ(p.session, session);
    p.StartWaiting();
    EXPECT_EQ(p.state, kChessPlayerWaiting);
    // Time passed while waiting is not charged; the clock adds up on the player's own turn only.
    // 0.5 and 0.25 are exact in binary, so the sum below can be compared with EXPECT_EQ.
    p.Update(1.0f);
    EXPECT_EQ(p.thinkTime, 0.0f);
    p.StartTurn();
    p.Update(0.5f);
    p.Update(0.25f);
    EXPECT_EQ(p.thinkTime, 0.75f);
    p.Rethink();
    EXPECT_EQ(p.state, kChessPlayerOnTurn);
    EXPECT_TRUE(p.IsReady());
    // The qualified name calls the base class version, whatever the derived player does.
    EXPECT_EQ(p.ChessPlayer::GetThinkTimeLeft(), -1.0f);
    p.Attach(session);
    EXPECT_EQ(p.thinkTime, 0.0f);
    EXPECT_EQ(p.state, kChessPlayerIdle);
    EXPECT_EQ(p.Detach(), 0);
    EXPECT_EQ(p.session, nullptr);
}

}  // namespace
}  // namespace vk2
