// The Chess_ natives: their registered texts, argument checks, missing
// sessions, move entry and what they read back.
#include "chess/chess_natives.h"
#include "chess_fixture.h"

namespace vk2::test {
namespace {

// Drives the natives from Lua text, as the game's scripts do, and then compares the result with
// the session and manager objects behind them. `w`, `b`, `a` and `l` are Lua globals, so a player
// made in one chunk can be named in a later one.
class ChessNativesTest : public ChessGameTest {
protected:
    // Two local players in a started game: white index 1, black index 2.
    void StartLocalGame()
    {
        // Both players have to be seated before the start; a session with empty seats refuses to
        // start. Indices begin at 1 here because 0 is already taken by a player that is not local.
        ASSERT_TRUE(Run("w = Chess_CreateChessPlayer('local') b = Chess_CreateChessPlayer('local')"
                        " Chess_SetPlayerToSession(w, 0, 0) Chess_SetPlayerToSession(b, 0, 1) Chess_StartSession(0)"));
        // Colour 0 is white, who moves first. A failure here ends the helper, not the calling
        // test.
        ASSERT_EQ(S().currentColour, 0);
    }
    // The cast is unchecked: `index` must be that of a local player, 1 or 2 after
    // `StartLocalGame`.
    ChessPlayerEntered& Local(int index) { return *static_cast<ChessPlayerEntered*>(M().players[index]); }
};

struct NativeText {
    const char* name;
    const char* signature;
    const char* description;
};

// The order counts, since row i is compared with the i-th registered Chess_ native. The texts must
// match letter for letter, with their spacing and the tabs in the last rows. The signature of
// `Chess_IsPlayersReady` stands without the prefix.
const NativeText kExpected[] = {
    {"Chess_CreateChessPlayer", "int Chess_CreateChessPlayer( string szType )", "Create player by type"},
    {"Chess_CreateChessSession", "int Chess_CreateChessSession()", "Create chess session"},
    {"Chess_SetPlayerAiType", "void Chess_SetPlayerAiType( int iPlayerId, int iDifficultAiTypIndex )", "Set ai player difficult type index (chess_ai.lua)"},
    {"Chess_SetPlayerToSession", "void Chess_SetPlayerToSession( int iPlayerId, int iSessionId, int iColor )", "Set player into session with color (0 - white, 1 - black)"},
    {"Chess_StartSession", "void Chess_StartSession( int iSessionId )", "Start chess session"},
    {"Chess_StopSession", "void Chess_StopSession( int iSessionId )", "Stop chess session"},
    {"Chess_SetSessionReady", "void Chess_SetSessionReady( int iSessionId )", "Set this session as current, but not activate it"},
    {"Chess_SetNewSessionPosition", "void Chess_SetNewSessionPosition( int iSessionId, string szFen )", "Set start chess field position"},
    {"Chess_ReplaceCurrentSessionPosition", "void Chess_ReplaceCurrentSessionPosition( int iSessionId, string szFen )", "replace current chess field position"},
    {"Chess_GetChessEngineFen", "string Chess_GetChessEngineFen()", "return current FEN in chess engine"},
    {"Chess_GetSessionFen", "string Chess_GetSessionFen( int iSessionId )", "Get current session position"},
    {"Chess_GetCurrentSession", "int Chess_GetCurrentSession()", "Get index of current session"},
    {"Chess_GetSessionPlayerType", "string Chess_GetSessionPlayerType( int iSessionId, int iPlayerColor )", "Get player type by session and player color"},
    {"Chess_GetSessionPlayerId", "int Chess_GetSessionPlayerId( int iSessionId, int iPlayerColor )", "Get player id by session and player color"},
    {"Chess_GetPlayerName", "string Chess_GetPlayerName( int iPlayerId )", "Get player name by index"},
    {"Chess_GetPlayerLeftTimeThink", "float Chess_GetPlayerLeftTimeThink( int iPlayerId )", "Return time of player left time think, in seconds or -1, if no think."},
    {"Chess_EnterLocalPlayerMove", "void Chess_EnterLocalPlayerMove( int iPlayerId, string szMove )", "Set next move of current local player, if szMove is FEN, then this FEN will be apply to Brenk as border state after player move"},
    {"Chess_IsCurrentPlayerMoveAvailable", "bool Chess_IsCurrentPlayerMoveAvailable( int iSessionId )", "Is current player move is available"},
    {"Chess_GetCurrentPlayerMove", "string Chess_GetCurrentPlayerMove( int iSessionId )", "Get next move of current player, into chess session"},
    {"Chess_GetCurrentPlayerMoves", "table Chess_GetCurrentPlayerMoves( int iSessionId )", "Get all next moves of current player, into chess session"},
    {"Chess_GetCurrentPlayerColor", "int Chess_GetCurrentPlayerColor( int iSessionId )", "Get current player color"},
    {"Chess_ApplyCurrentMove", "void Chess_ApplyCurrentMove( int iSessionId, bool changePlayer, int moveIndex )", "Apply move of current player, into chess session"},
    {"Chess_RethinkPlayerMove", "void Chess_RethinkPlayerMove( int iSessionId )", "Rethink move for current player, into chess session"},
    {"Chess_ChangeCurrentPlayer", "void Chess_ChangeCurrentPlayer( int iSessionId )", "Change current player of some session"},
    {"Chess_SetCurrentPlayer", "void Chess_SetCurrentPlayer( int iSessionId, int iPlayerColor )", "Set current player to player with some color"},
    {"Chess_GetOpeningMoveList", "table Chess_GetOpeningMoveList()", "get list of opening moves"},
    {"Chess_SendTacticFen", "void Chess_SendTacticFen( string boardFen )", "Send fen into tactic mode before the game"},
    {"Chess_SendSpawnPiece", "void Chess_SendSpawnPiece( string spawnString )", "Spawn piece into mupliplayer"},
    {"Chess_OfferGameEnd", "void Chess_OfferGameEnd( int endType, int moveIdx )", "Offer game end (0 - draw, 1 - I win, -1 - I lose). moveIdx - move index, it is only transfare"},
    {"Chess_AcceptGameEnd", "void Chess_AcceptGameEnd( int moveIdx )", "Accept game end, witch was offer other player. moveIdx - move index, it is only transfare"},
    {"Chess_IsSessionActive", "bool Chess_IsSessionActive( int iSessionId )", "Return true, if session is active"},
    {"Chess_IsPlayersReady", "bool IsPlayersReady( int iSessionId )", "Return true, if session players are ready"},
    {"Chess_FindHelpAiMove", "void\tChess_FindHelpAiMove( int iDifficultAiTypIndex )", "Find posible moves for current boarder position"},
    {"Chess_IsHelpAiMoveAvailable", "bool\tChess_IsHelpAiMoveAvailable()", "Return true, if help move is available"},
    {"Chess_GetHelpAiMoves", "table\tChess_GetHelpAiMoves()", "Return table of help ai moves"},
};

// Picks the Chess_ natives out of the server's list in the order they were registered, then
// compares all three texts of each.
TEST_F(ChessNativesTest, ThirtyFiveNativesWithTheirTexts)
{
    std::vector<const ScriptNative*> chess;
    for (int i = 0; i < g_scriptServer.NativeCount(); ++i) {
        const ScriptNative* n = g_scriptServer.NativeAt(i);
        // With a start position of 0, `rfind` can match at the beginning only, so this tests for a
        // prefix without searching the whole name.
        if (std::string(n->name).rfind("Chess_", 0) == 0) chess.push_back(n);
    }
    // An ASSERT, because the loop below uses this size to index `kExpected`.
    ASSERT_EQ(chess.size(), std::size(kExpected));
    // Ties the table to the declared count at compile time: changing the count without a matching
    // row here stops the build.
    static_assert(std::size(kExpected) == kChessNativeCount);
    for (size_t i = 0; i < chess.size(); ++i) {
        EXPECT_STREQ(chess[i]->name, kExpected[i].name);
        EXPECT_STREQ(chess[i]->signature, kExpected[i].signature);
        EXPECT_STREQ(chess[i]->description, kExpected[i].description);
    }
}

TEST_F(ChessNativesTest, ArgumentChecks)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // In "Bad #n" the arguments count from 0, so the 5 in `Chess_ApplyCurrentMove(0, 5)` is #1. A
    // nil that is passed counts as an argument, hence "got 1" for `Chess_GetHelpAiMoves(nil)`.
    // Types are not converted: the string '1' is refused where a number is expected.
    const Case cases[] = {
        {"Chess_GetChessEngineFen(1)", "Wrong arguments count: 0 expected, but got 1"},
        {"Chess_GetOpeningMoveList(0)", "Wrong arguments count: 0 expected, but got 1"},
        {"Chess_IsHelpAiMoveAvailable('x', 2)", "Wrong arguments count: 0 expected, but got 2"},
        {"Chess_GetHelpAiMoves(nil)", "Wrong arguments count: 0 expected, but got 1"},
        {"Chess_ApplyCurrentMove(0, 5)", "Bad #1 argument type: bool expected"},
        {"Chess_ApplyCurrentMove(0, true, 'x')", "Bad #2 argument type: float expected"},
        {"Chess_ApplyCurrentMove()", "invalid argument index '1'"},
        {"Chess_SetPlayerToSession(1, 0)", "Not enough arguments: 3 expected, but got just 2"},
        {"Chess_CreateChessPlayer(1)", "Bad #0 argument type: string expected"},
        {"Chess_EnterLocalPlayerMove(1, true)", "Bad #1 argument type: string expected"},
        {"Chess_SetCurrentPlayer(0, '1')", "Bad #1 argument type: float expected"},
    };
    // Looks for the text inside the error rather than comparing the whole, so whatever the script
    // server puts around it does not matter. The second `ErrorOf` call runs only when the check
    // fails.
    for (const Case& c : cases) EXPECT_NE(ErrorOf(c.call).find(c.error), std::string::npos) << c.call << ": " << ErrorOf(c.call);
    // Arguments that are ignored.
    EXPECT_EQ(ErrorOf("Chess_GetCurrentSession(1, 2)"), "");
    EXPECT_EQ(ErrorOf("Chess_CreateChessSession('x')"), "");
}

// Session 0 is the one that exists, so 1 and -1 are both missing. Either way a fatal line is
// logged; the difference is whether the script also gets an error, which ends the chunk that made
// the call.
TEST_F(ChessNativesTest, AMissingSessionEndsTheCallExceptInFour)
{
    const char* failing[] = {"Chess_GetSessionFen(1)", "Chess_IsSessionActive(1)", "Chess_ApplyCurrentMove(1)",
                             "Chess_GetCurrentPlayerMoves(-1)", "Chess_SetNewSessionPosition(1, 'x')",
                             "Chess_GetSessionPlayerType(1, 0)", "Chess_RethinkPlayerMove(1)"};
    for (const char* call : failing) {
        // The lines look alike for each call, so one left from the call before would pass the
        // check for this one.
        log.Clear();
        EXPECT_NE(ErrorOf(call).find("There are no session with index"), std::string::npos) << call;
        EXPECT_TRUE(log.Contains(LogLevel::FATAL, "There are no session with index")) << call;
    }
    // These log and return, and the script goes on. In the first call the player is 0 and the
    // missing session is the second argument.
    const char* quiet[] = {"Chess_SetPlayerToSession(0, 1, 0)", "Chess_StartSession(1)", "Chess_StopSession(1)",
                           "Chess_SetSessionReady(1)"};
    for (const char* call : quiet) {
        log.Clear();
        EXPECT_EQ(ErrorOf(call), "") << call;
        EXPECT_TRUE(log.Has(LogLevel::FATAL, "There are no session with index 1")) << call;
    }
}

TEST_F(ChessNativesTest, EnteringALocalMove)
{
    StartLocalGame();
    // With nothing entered the move reads "i1i1", a square beyond the board's files a to h. A
    // script therefore has to ask whether a move is available before it uses this text.
    EXPECT_EQ(Show("Chess_GetCurrentPlayerMove(0)"), "i1i1");
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "false");
    // The text is the list's length followed by its first entry: 1 entry, move "i1i1", score 0,
    // length 1. A waiting local player thus gives one placeholder entry, not an empty list.
    EXPECT_EQ(Show("local t = Chess_GetCurrentPlayerMoves(0) return #t .. t[1][1] .. t[1][2] .. t[1][3]"), "1i1i101");

    ASSERT_TRUE(Run("Chess_EnterLocalPlayerMove(w, 'e2e4')"));
    EXPECT_EQ(Local(1).enteredKind, kChessPackedMove);
    // A square holds its file in the upper four bits and its rank in the lower, both from 0: e2 is
    // 0x41 and e4 is 0x43.
    EXPECT_EQ(Local(1).move, ChessMove(0x41, 6, 0x43, 6));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerMove(0)"), "e2e4");
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "true");

    // A second entry replaces the first, even before that one was applied. The fifth letter names
    // the piece to promote to and ends up in the flags.
    ASSERT_TRUE(Run("Chess_EnterLocalPlayerMove(w, 'e7e8q')"));
    EXPECT_EQ(Local(1).move.flags, 0x17);
    EXPECT_EQ(Local(1).move.from, 0x46);
    EXPECT_EQ(Local(1).move.to, 0x47);

    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    // The same native takes a whole position. It is kept as text, and `enteredKind` tells whether
    // `move` or `moveText` is the one to read.
    ASSERT_TRUE(Run(std::string("Chess_EnterLocalPlayerMove(w, '") + fen + "')"));
    EXPECT_EQ(Local(1).enteredKind, kChessMoveText);
    EXPECT_STREQ(Local(1).moveText.CStr(), fen);

    // Too short, unreadable, off turn, not a local player: nothing is entered.
    Local(1).Reset();
    // 'e2' is too short, while 'z9z9' has the right length but names no squares. Black's move is
    // readable and is refused for the turn alone. The last row is the type check the other way
    // round, a local player where a computer player is needed.
    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"Chess_EnterLocalPlayerMove(w, 'e2')", "Can not enter new move to local player. Bad move string."},
        {"Chess_EnterLocalPlayerMove(w, 'z9z9')", "Can not enter new move to local player. Bad move string."},
        {"Chess_EnterLocalPlayerMove(b, 'e7e5')", "Can not enter new move to local player. Player is not current."},
        {"Chess_EnterLocalPlayerMove(0, 'e2e4')", "Player 0 is not 'local' type."},
        {"Chess_SetPlayerAiType(w, 0)", "Player 1 is not 'ai' type."},
    };
    for (const auto& r : refused) {
        log.Clear();
        // A refused entry is logged but raises no script error, so the calling script carries on.
        EXPECT_EQ(ErrorOf(r.call), "") << r.call;
        EXPECT_TRUE(log.Has(LogLevel::ERROR, r.error)) << r.call << "\n" << log.All();
    }
    // White was reset just before the refusals and black has never entered anything, so a move
    // that slipped through would show in either.
    EXPECT_EQ(Local(1).enteredKind, kChessNoMoveEntered);
    EXPECT_EQ(Local(2).enteredKind, kChessNoMoveEntered);
}

TEST_F(ChessNativesTest, ReadingTheSessionBack)
{
    // No session has been made current yet, which reads as -1.
    EXPECT_EQ(Show("Chess_GetCurrentSession()"), "-1");
    // The answer is -1 here as well: the call hands out no new session index.
    EXPECT_EQ(Show("Chess_CreateChessSession()"), "-1");
    // An unknown type still uses up an index: the next two players get 2 and 3.
    EXPECT_EQ(Show("Chess_CreateChessPlayer('nobody')"), "1");
    // Both calls on that player pass without a script error, and the seat stays empty.
    EXPECT_EQ(ErrorOf("Chess_SetPlayerAiType(1, 0) Chess_SetPlayerToSession(1, 0, 0)"), "");
    EXPECT_EQ(S().players[0], nullptr);
    // After a new position white is current, with nobody there.
    ASSERT_TRUE(Run(std::string("Chess_SetNewSessionPosition(0, '") + kStartFen + "')"));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerColor(0)"), "0");
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "false");
    // An empty seat gives an empty list, unlike a waiting local player, whose list has the one
    // "i1i1" entry.
    EXPECT_EQ(Show("#Chess_GetCurrentPlayerMoves(0)"), "0");
    EXPECT_EQ(Show("Chess_GetSessionFen(0)"), kStartFen);
    // The new position has reached the engine too, though the session was never started.
    EXPECT_EQ(Show("Chess_GetChessEngineFen()"), kStartFen);
    EXPECT_EQ(Show("Chess_GetSessionPlayerType(0, 0)"), "nil");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "There are no player with color 0"));
    // Colour 5 is no seat at all and gets an error of its own, apart from the one for an empty
    // seat. Both answer nil.
    EXPECT_EQ(Show("Chess_GetSessionPlayerType(0, 5)"), "nil");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Bad player color"));

    // The computer player is made first and gets index 2, but sits as black; the local player has
    // index 3 and sits as white.
    ASSERT_TRUE(Run("a = Chess_CreateChessPlayer('ai') l = Chess_CreateChessPlayer('local')"
                    " Chess_SetPlayerAiType(a, 1) Chess_SetPlayerToSession(l, 0, 0) Chess_SetPlayerToSession(a, 0, 1)"));
    EXPECT_EQ(Show("Chess_GetSessionPlayerType(0, 1) .. Chess_GetSessionPlayerType(0, 0)"), "ailocal");
    // Black is asked first, hence "2,3".
    EXPECT_EQ(Show("Chess_GetSessionPlayerId(0, 1) .. ',' .. Chess_GetSessionPlayerId(0, 0)"), "2,3");
    // Player 1, of the unknown type, and index 77, which was never given out, both have an empty
    // name, so nothing follows the two bars.
    EXPECT_EQ(Show("Chess_GetPlayerName(a) .. '|' .. Chess_GetPlayerName(1) .. '|' .. Chess_GetPlayerName(77)"), "ai player||");
    EXPECT_EQ(Show("Chess_GetPlayerLeftTimeThink(l)"), "-1");
    // Ready means that the players could begin. The session itself is still not active, as the
    // next check shows.
    EXPECT_EQ(Show("Chess_IsPlayersReady(0)"), "true");
    EXPECT_EQ(Show("Chess_IsSessionActive(0)"), "false");
    // Type index 1 picked the entry with the same index in the manager's difficulties, and its
    // time was taken over.
    EXPECT_FLOAT_EQ(static_cast<ChessPlayerAI*>(M().players[2])->current.time, M().difficulties[1].time);
    // No book is loaded: no opening moves.
    EXPECT_EQ(Show("#Chess_GetOpeningMoveList()"), "0");
    EXPECT_EQ(Show("Chess_IsHelpAiMoveAvailable()"), "false");
    EXPECT_EQ(Show("#Chess_GetHelpAiMoves()"), "0");
}

TEST_F(ChessNativesTest, ComputerMovesAndHelpMovesAsTables)
{
    // The computer sits as white, so starting the session is enough to set it thinking.
    ASSERT_TRUE(Run("a = Chess_CreateChessPlayer('ai') l = Chess_CreateChessPlayer('local')"
                    " Chess_SetPlayerToSession(a, 0, 0) Chess_SetPlayerToSession(l, 0, 1) Chess_StartSession(0)"));
    ASSERT_TRUE(WaitForCurrentMove());
    EXPECT_EQ(Show("Chess_IsCurrentPlayerMoveAvailable(0)"), "true");
    // Its search is over once a move is there, so no thinking time is left to report.
    EXPECT_EQ(Show("Chess_GetPlayerLeftTimeThink(a)"), "-1");
    // Every listed entry is {move, score, length}; the current move is the newest line's.
    ChessMoveList moves, scores, lengths;
    // Reads the lists straight from the player, to compare with what the natives turn into tables.
    S().GetCurrentPlayer()->GetMoveList(moves, scores, lengths);
    ASSERT_GT(moves.count, 0u);
    // The count is unsigned: the ASSERT before this keeps an empty list from wrapping around to a
    // huge index.
    const uint32_t last = moves.count - 1;
    EXPECT_EQ(Show("#Chess_GetCurrentPlayerMoves(0)"), std::to_string(moves.count));
    // `t[#t]` is the last entry in Lua's counting from 1 and matches `items[last]` counted from 0.
    // The score is read as signed, so that a negative one compares with its minus sign.
    EXPECT_EQ(Show("local t = Chess_GetCurrentPlayerMoves(0) local e = t[#t] return e[1] .. ' ' .. e[2] .. ' ' .. e[3]"),
              std::string(ChessEngine::MoveToText(ChessMove::FromWord(moves.items[last]))) + " " +
                  std::to_string(int32_t(scores.items[last])) + " " + std::to_string(lengths.items[last]));
    EXPECT_EQ(Show("Chess_GetCurrentPlayerMove(0)"), ChessEngine::MoveToText(ChessMove::FromWord(moves.items[last])));
    // With the other two arguments left out the turn still passes on: the current colour goes from
    // 0 to 1.
    ASSERT_TRUE(Run("Chess_ApplyCurrentMove(0)"));
    EXPECT_EQ(S().currentColour, 1);
    // The help player proposes a move for black.
    ASSERT_TRUE(Run("Chess_FindHelpAiMove(0)"));
    ASSERT_TRUE(PumpUntil([&] { return M().helpPlayer->IsMoveReady(); }));
    EXPECT_EQ(Show("Chess_IsHelpAiMoveAvailable()"), "true");
    const std::string help = Show("local t = Chess_GetHelpAiMoves() return t[#t][1]");
    EXPECT_EQ(MoverColour(help.c_str()), 1) << help;
    // Checked against the position after white's move; the help move itself has not been applied.
    EXPECT_TRUE(IsLegalNow(ChessEngine::MoveFromText(help.c_str())));
}

TEST_F(ChessNativesTest, LocalPlayersTakeTheProfileOrTheNetworkName)
{
    ChessGameHooks& h = GetChessGameHooks();
    h.profileName = [] { return "Anna"; };
    h.networkNickname = [] { return "anna@lan"; };
    // Static, so that the lambda below can read it without a capture.
    static bool connected = false;
    h.isNetworkConnected = [] { return connected; };
    // The hooks have to be in place before this, since the players are made and started here.
    StartLocalGame();
    EXPECT_EQ(Show("Chess_GetPlayerName(w)"), "Anna");
    // In a network game that is connected, the nickname.
    FakeNet::NetworkGame() = true;
    connected = true;
    // The same players are used again, not made anew: after the restart `b` answers with the
    // nickname.
    ASSERT_TRUE(Run("Chess_StopSession(0) Chess_StartSession(0)"));
    EXPECT_EQ(Show("Chess_GetPlayerName(b)"), "anna@lan");
    // The static keeps its value after the test ends, so it is put back for a repeated run.
    connected = false;
}

TEST_F(ChessNativesTest, PeerMessagesOnlyInANetworkGame)
{
    const char* calls = "Chess_SendTacticFen('8/8 w') Chess_SendSpawnPiece('Qe4') Chess_OfferGameEnd(1, 7)"
                        " Chess_AcceptGameEnd(7)";
    // Outside a network game each of the four logs its error and sends nothing, and the script
    // still runs through to its end.
    ASSERT_TRUE(Run(calls));
    EXPECT_TRUE(FakeNet::Sent().empty());
    for (const char* e : {"Tactic Fen can sedn only client to server into multiplayer", "Spawn piece can only into multiplayer",
                          "Offer game end can only into multiplayer", "Accept game end can only into multiplayer"})
        EXPECT_TRUE(log.Has(LogLevel::ERROR, e)) << e;
    // On the server the tactic position is not sent.
    FakeNet::NetworkGame() = true;
    ASSERT_TRUE(Run(calls));
    // Three of the four go out, in call order. The numbers keep the order of the arguments: end
    // type 1, then move index 7.
    EXPECT_EQ(FakeNet::Sent(), (std::vector<std::string>{"spawn Qe4", "offer 1 7", "accept 7"}));
    FakeNet::Sent().clear();
    // The tactic position goes from the client to the server only, so the call that was held back
    // before is now sent.
    FakeNet::Client() = true;
    ASSERT_TRUE(Run("Chess_SendTacticFen('8/8 w')"));
    EXPECT_EQ(FakeNet::Sent(), (std::vector<std::string>{"tactic 8/8 w"}));
    // The start message follows a start that happened, not a refused one.
    FakeNet::Sent().clear();
    // No player is seated yet, so the session refuses to start and the other side must not hear of
    // a start.
    ASSERT_TRUE(Run("Chess_StartSession(0)"));
    EXPECT_TRUE(FakeNet::Sent().empty());
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Set player to session before"));
    StartLocalGame();
    // Seating two players and starting sends one message; making and seating them sends none.
    EXPECT_EQ(FakeNet::Sent(), (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace vk2::test
