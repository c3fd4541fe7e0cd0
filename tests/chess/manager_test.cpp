// The chess game manager: strength records from chess_ai, players and the
// session by index, the help move and the server settings' announcement.
#include "app/debug_text/debug_text.h"
#include "chess_fixture.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"

namespace vk2::test {
namespace {

// The pointer exists only so that the call runs while the program starts, since GoogleTest wants
// its environments before the tests run. GoogleTest owns the object, so it must not be deleted
// here.
const ::testing::Environment* const g_jobs = ::testing::AddGlobalTestEnvironment(new JobThreadsEnvironment);

class ChessManagerTest : public ChessGameTest {};

TEST_F(ChessManagerTest, DifficultyCountsOutsideOneToTenReadNothing)
{
    struct Case {
        const char* count;
        uint32_t records;
        bool error;
    };
    // The limits are 1 and 10. A fraction is cut off, not rounded, so 2.9 reads two records.
    const Case cases[] = {{"0", 0, true}, {"11", 0, true}, {"-1", 0, true}, {"10", 10, false}, {"2.9", 2, false}};
    for (const Case& c : cases) {
        // Each round starts a new manager on the same log, so an error from the round before would
        // count for this one.
        log.Clear();
        StartManager(std::string("chess_ai = { difficultTypeCount = ") + c.count +
                     ", difficultTypes = {} } for i = 1, 10 do chess_ai.difficultTypes[i] = { time = i } end");
        EXPECT_EQ(M().difficultyCount, c.records) << c.count;
        EXPECT_EQ(log.Contains(LogLevel::ERROR, "Bad chess ai types"), c.error) << c.count;
    }
    // Seen after the last case, the one with two records: C++ index 1 is Lua entry 2, whose time
    // is 2.
    EXPECT_FLOAT_EQ(M().difficulties[1].time, 2.0f);
}

TEST_F(ChessManagerTest, EntriesTakeDefaultsAndNonTablesAreSkipped)
{
    StartManager("chess_ai = { difficultTypeCount = 3, difficultTypes = { {}, 'x', { time = 2.5, depth = 300.7, elo = -15.9 } } }");
    // The string in the middle leaves no gap: the third Lua entry becomes record 1. The error
    // still names it by its Lua place, 2.
    ASSERT_EQ(M().difficultyCount, 2u);
    EXPECT_FLOAT_EQ(M().difficulties[0].time, 1.0f);
    EXPECT_EQ(M().difficulties[0].depth, 10);
    EXPECT_EQ(M().difficulties[0].elo, 0);
    EXPECT_FLOAT_EQ(M().difficulties[1].time, 2.5f);
    // 300.7 is cut to 300, and 8 bits keep 300 - 256 = 44. The -15.9 below is cut towards zero, to
    // -15.
    EXPECT_EQ(M().difficulties[1].depth, uint8_t(300));  // kept in 8 bits
    EXPECT_EQ(M().difficulties[1].elo, -15);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad chess ai type 2"), 1);
    // A new computer player starts from the first record.
    ChessPlayerAI* ai = static_cast<ChessPlayerAI*>(M().GetPlayer(M().CreatePlayer(kChessPlayerAi)));
    EXPECT_FLOAT_EQ(ai->current.time, 1.0f);
    EXPECT_EQ(ai->saved.depth, 10);
    EXPECT_STREQ(ai->name.CStr(), "ai player");
}

TEST_F(ChessManagerTest, WithoutRecordsComputerPlayersKeepTheirDefaults)
{
    StartManager("");
    EXPECT_EQ(M().difficultyCount, 0u);
    ASSERT_NE(M().helpPlayer, nullptr);
    // Cleared after the start, so that the error found below belongs to the player created next.
    log.Clear();
    ChessPlayerAI* ai = static_cast<ChessPlayerAI*>(M().GetPlayer(M().CreatePlayer(kChessPlayerAi)));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Bad chess ai param index"));
    // These are the player's own values. They differ from the 1.0 and 10 that an empty record
    // gives, which shows that no record was applied.
    EXPECT_FLOAT_EQ(ai->current.time, 0.05f);
    EXPECT_EQ(ai->current.depth, 40);
    EXPECT_EQ(M().GetDifficulty(0), nullptr);
    EXPECT_EQ(M().GetDifficulty(-1), nullptr);
}

TEST_F(ChessManagerTest, PlayerIndicesAfterTheHelpPlayerUpToAHundred)
{
    EXPECT_EQ(M().playerCount, 1u);
    EXPECT_EQ(M().players[0], M().helpPlayer);
    // Another kind takes an index with no player in it.
    const int32_t empty = M().CreatePlayer(3);
    EXPECT_EQ(empty, 1);
    // A null here is no error: the index is used up although no player stands behind it. Code that
    // walks the players has to allow for that.
    EXPECT_EQ(M().GetPlayer(empty), nullptr);
    // The help player has index 0 and the empty entry index 1, so these 98 fill the hundred.
    for (int i = 2; i < 100; ++i) ASSERT_EQ(M().CreatePlayer(kChessPlayerLocal), i);
    log.Clear();
    EXPECT_EQ(M().CreatePlayer(kChessPlayerLocal), -1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not create player, because to many players created."));
    EXPECT_EQ(M().GetPlayer(100), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "There are no player with index 100"));
    // This works on a full list because it finds a player and creates none. The search passes over
    // the help player and the empty entry at 1.
    EXPECT_EQ(M().FindOrCreatePlayer(kChessPlayerLocal), 2);
}

TEST_F(ChessManagerTest, OneSessionAndItsCurrentIndex)
{
    // The fixture's manager already holds session 0, the only one allowed.
    EXPECT_EQ(M().CreateSession(), -1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not create session, because to many sessions created."));
    EXPECT_EQ(M().GetSession(1), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::FATAL, "There are no session with index 1"));
    // Ready needs both players.
    M().SetSessionReady(0);
    EXPECT_EQ(M().currentSession, -1);
    Place(kChessPlayerLocal, 0);
    Place(kChessPlayerLocal, 1);
    M().SetSessionReady(0);
    EXPECT_EQ(M().currentSession, 0);
    EXPECT_EQ(S().state, kChessSessionReady);
    log.Clear();
    M().SetSessionReady(0);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Session with index 0 already started"));
    EXPECT_TRUE(M().StartSession(0));
    EXPECT_EQ(S().state, kChessSessionActive);
    // Stopping also frees the current index, back to the -1 it had before any session was ready.
    M().StopSession(0);
    EXPECT_EQ(M().currentSession, -1);
    EXPECT_EQ(S().state, kChessSessionIdle);
}

TEST_F(ChessManagerTest, ServerSettingsChangesAreAnnounced)
{
    struct Listener : BusListener {
        void OnMessage(const BusMessage& m) override { seen.push_back(m); }
        std::vector<BusMessage> seen;
    } listener;
    MessageBus* bus = GetMessageBus();
    ASSERT_NE(bus, nullptr);
    const int slot = bus->AddListener(&listener);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(bus->Subscribe(slot, kMsgChessServerSettingsChanged));
    CVar* settings[] = {&cvars::sv_chessGameMode, &cvars::sv_chessGameMapId, &cvars::sv_chessStartPlacement,
                        &cvars::sv_chessFogOfWar, &cvars::sv_chessServerPlayerColor, &cvars::sv_chessTimerType,
                        &cvars::sv_chessGameTime};
    for (CVar* v : settings) {
        // Emptied in each round because putting the old value back at the end of the round changes
        // the setting again.
        listener.seen.clear();
        const int32_t old = v->GetInt();
        EXPECT_TRUE(v->SetInt(old + 1)) << v->Name();
        ASSERT_EQ(listener.seen.size(), 1u) << v->Name();
        // The message carries no values and does not tell which setting changed, so a listener has
        // to read the settings itself.
        EXPECT_EQ(listener.seen[0].a, 0);
        EXPECT_EQ(listener.seen[0].b, 0);
        EXPECT_EQ(v->GetInt(), old + 1);
        v->SetInt(old);
    }
    // The listener lives on this function's stack, so the bus must let go of it before the test
    // returns.
    bus->RemoveListener(slot);
}

TEST_F(ChessManagerTest, HelpMoveWaitsForAFreeEngine)
{
    // A deep think of a computer player on turn keeps the engine busy.
    Place(kChessPlayerAi, 0, 1);
    Place(kChessPlayerLocal, 1);
    ASSERT_TRUE(M().StartSession(0));
    ASSERT_TRUE(E().IsThinking());
    M().FindHelpMove(0);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Chess Engine is thinking previous move. Can not think help move."));
    EXPECT_NE(E().owner, M().helpPlayer);
    // Stopping the session also ends the engine's thinking, which the rest of the test needs: with
    // the engine busy, the next request would be refused before its index mattered.
    M().StopSession(0);
    EXPECT_FALSE(E().IsThinking());
    // With the engine free and a bad record index the help player stays idle.
    log.Clear();
    M().FindHelpMove(7);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad chess ai param index"));
    EXPECT_FALSE(E().IsThinking());
    // A good one thinks on the engine's board, with chess_showLog given back.
    cvars::chess_showLog.SetInt(1);
    M().FindHelpMove(0);
    EXPECT_EQ(cvars::chess_showLog.GetInt(), 1);
    // The move is not there when FindHelpMove returns, so the test pumps until the help player
    // reports it.
    ASSERT_TRUE(PumpUntil([&] { return M().helpPlayer->IsMoveReady(); }));
    EXPECT_TRUE(IsLegalNow(M().helpPlayer->GetNextMove()));
    cvars::chess_showLog.SetInt(0);
}

TEST_F(ChessManagerTest, RemoteSessionReusesTheFirstLocalAndRemotePlayers)
{
    FakeNet::NetworkGame() = true;
    const int32_t local = M().CreatePlayer(kChessPlayerLocal);
    const int32_t remote = M().CreatePlayer(kChessPlayerRemote);
    M().CreatePlayer(kChessPlayerRemote);
    const uint32_t count = M().playerCount;
    M().CreateRemoteSession(kStartFen, 1, "peer", false);
    // Both players were found among the existing ones. The second remote player was added to show
    // that the first is taken.
    EXPECT_EQ(M().playerCount, count);
    // The colour passed, 1, is the local player's side, which leaves side 0 to the peer.
    EXPECT_EQ(S().players[0], M().players[remote]);
    EXPECT_EQ(S().players[1], M().players[local]);
    EXPECT_STREQ(S().players[0]->name.CStr(), "peer");
    EXPECT_TRUE(S().players[0]->IsReady());
    EXPECT_EQ(M().currentSession, 0);
    EXPECT_EQ(S().state, kChessSessionReady);
    // Without the peer's start the running session takes no turn change.
    ASSERT_TRUE(M().StartSession(0));
    // Starting is not enough in a network game: the session counts as active only once peerState
    // is 2 as well, and until then a turn change is refused with an error.
    EXPECT_FALSE(S().IsActive());
    S().ChangeCurrentPlayer();
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not change current player of non-active chess session"));
    S().peerState = 2;
    EXPECT_TRUE(S().IsActive());

    log.Clear();
    M().CreateRemoteSession(kStartFen, 2, "peer", true);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not create session with remote playerBad player color"));
}

TEST_F(ChessManagerTest, DebugBoardUnfoldsTheEnginesPosition)
{
    char grid[8][8];
    ASSERT_TRUE(UnfoldFenBoard("r3k2r/8/2P5/8/8/8/8/R3K2R b KQkq - 0 1", grid));
    // Row 0 is the first rank of the FEN text, the eighth of the board. The rows have no
    // terminating zero, hence the explicit length of 8.
    EXPECT_EQ(std::string(grid[0], 8), "r   k  r");
    EXPECT_EQ(std::string(grid[1], 8), "        ");
    EXPECT_EQ(std::string(grid[2], 8), "  P     ");
    EXPECT_EQ(std::string(grid[7], 8), "R   K  R");
    ASSERT_TRUE(UnfoldFenBoard("k/7K w - - 0 1", grid));  // a short rank ends early
    EXPECT_EQ(std::string(grid[0], 8), "k       ");
    EXPECT_EQ(std::string(grid[1], 8), "       K");
    EXPECT_FALSE(UnfoldFenBoard(nullptr, grid));

    // The overlay's texts: the heading, the FEN, then one letter per piece,
    // white ones in white and black ones in black.
    static std::vector<std::string> texts;
    // The vector is static so that the observer, a lambda without captures, can reach it. It
    // therefore keeps its contents if the test is run again in the same process.
    texts.clear();
    rend::InitRenderCommandLists();
    DebugText::SetTextObserver([](float, float, const char* text, int count, uint32_t colour) {
        // W and B stand for opaque white and black, the piece colours. G is any other colour, as
        // used for the heading and the FEN.
        char tone = colour == 0xFFFFFFFFu ? 'W' : colour == 0xFF000000u ? 'B' : 'G';
        texts.push_back(std::string(1, tone) + std::string(text, size_t(count)));
    });
    cvars::chess_draw.SetInt(0);
    M().DrawDebugInfo();
    EXPECT_TRUE(texts.empty());
    cvars::chess_draw.SetInt(1);
    M().DrawDebugInfo();
    cvars::chess_draw.SetInt(0);
    DebugText::SetTextObserver(nullptr);
    rend::ShutdownRenderCommandLists();
    // Two lines of text and the 32 pieces of the starting position. Empty squares draw nothing, so
    // the pieces follow each other from a8 at index 2 to h1 at index 33.
    ASSERT_EQ(texts.size(), 2u + 32u);
    EXPECT_EQ(texts[0], "GChess engine FEN:");
    EXPECT_EQ(texts[1], "G" + std::string(E().GetFen()));
    EXPECT_EQ(texts[2], "Br");   // a8
    EXPECT_EQ(texts[33], "WR");  // h1
}

}  // namespace
}  // namespace vk2::test
