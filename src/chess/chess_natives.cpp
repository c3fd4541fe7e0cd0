/*
 * Wraps the chess manager, its sessions and its players as functions the scripts can call, and
 * hands them to the script server in one table. A native checks its arguments, finds the manager
 * or session it needs, calls one method on it and pushes the result. The int it returns is the
 * error result, 0 for success, and not a count of pushed values. Script mistakes such as a wrong
 * type or an unknown session index end in a script error, while a chess action refused at that
 * moment is logged and the script goes on. The network natives skip the manager and go straight to
 * the game hooks.
 */
#include "chess/chess_natives.h"

#include <cstring>

#include "chess/chess_game_manager.h"
#include "chess/chess_hooks.h"
#include "core/kernel/logger.h"
#include "script/native_args.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Checks the count and types of the leading arguments: 'n' a number, 's' a
// string, 'b' a boolean. 0 when they fit, else the script error's result.
int CheckArgs(NativeArgs* a, const char* types)
{
    // The length of the type string is the required count, so "ns" asks for at least two
    // arguments, a number and then a string. Further arguments are accepted and not looked at.
    const int expected = int(std::strlen(types));
    // The count comes first, so that the loop asks for the type of arguments that exist.
    if (a->count < expected) return a->NotEnough(expected);
    for (int i = 0; i < expected; ++i) {
        const ScriptType t = a->GetType(i);
        switch (types[i]) {
        case 'n':
            if (t != kScriptNumber) return a->BadType(i, "float");
            break;
        case 's':
            if (t != kScriptString) return a->BadType(i, "string");
            break;
        case 'b':
            if (t != kScriptBoolean) return a->BadType(i, "bool");
            break;
        }
    }
    return 0;
}

// Does no type check of its own, so the argument must have passed CheckArgs or an explicit GetType
// test. Script numbers arrive as floats and are cut to an int here.
int ArgInt(NativeArgs* a, int i) { return ScriptTruncToInt(double(a->GetFloat(i))); }

// The manager, or a script error when there is none.
ChessGameManager* Manager(NativeArgs* a, int& rc)
{
    // rc is written on failure and left alone otherwise, so callers start it at 0 and test the
    // returned pointer, not rc.
    if (!g_chessGameManager) rc = a->Fail("There is no chess game manager");
    return g_chessGameManager;
}

// The session named by argument i; a script error (after the manager's FATAL) when there is none.
ChessSession* SessionArg(NativeArgs* a, int i, int& rc)
{
    ChessGameManager* m = Manager(a, rc);
    if (!m) return nullptr;
    // Argument i must already be known to be a number, which is why the natives put CHESS_CHECK
    // before CHESS_SESSION.
    const int index = ArgInt(a, i);
    ChessSession* s = m->GetSession(index);
    if (!s) rc = a->Failf("There are no session with index %d", index);
    return s;
}

// Returns from the native that uses it when an argument does not fit. The do/while makes it one
// statement, and check_ stays inside it, so it can stand next to the macros below.
#define CHESS_CHECK(types)                                  \
    do {                                                    \
        if (int check_ = CheckArgs(a, types)) return check_; \
    } while (0)

// Declares m and rc_ in the native's own scope, so unlike CHESS_CHECK it can't be wrapped in a
// block or stand as the body of an if.
#define CHESS_MANAGER(m)                 \
    int rc_ = 0;                         \
    ChessGameManager* m = Manager(a, rc_); \
    if (!m) return rc_

// Use either this or CHESS_MANAGER in a native: both declare rc_, and two in one scope do not
// compile. Natives that need the manager after this one read g_chessGameManager, which SessionArg
// has already found to be non-null.
#define CHESS_SESSION(s, i)                  \
    int rc_ = 0;                             \
    ChessSession* s = SessionArg(a, i, rc_); \
    if (!s) return rc_

// Tables are made in the calling script's state, so a table belongs to the call it was created
// for.
ScriptDict NewTable(NativeArgs* a)
{
    ScriptDict t;
    ScriptDict::CreateTable(a->L, t);
    return t;
}

// {move text, score, length} per listed move of a player.
ScriptDict MoveListTable(NativeArgs* a, ChessPlayer* player)
{
    // A missing player gives an empty table and not an error, so scripts can loop over the result
    // without a test.
    ScriptDict table = NewTable(a);
    if (!player) return table;
    ChessMoveList moves, scores, lengths;
    player->GetMoveList(moves, scores, lengths);
    for (uint32_t i = 0; i < moves.count; ++i) {
        ScriptDict entry = NewTable(a);
        // Script keys 1, 2, 3 (the dictionary counts from 0).
        entry.SetStringAt(0, ChessEngine::MoveToText(ChessMove::FromWord(moves.items[i])));
        // Scores travel as unsigned words, and the cast brings the sign back: -35 is stored as
        // 4294967261 and reaches the script as -35. A list shorter than the moves yields 0.
        entry.SetIntAt(1, i < scores.count ? int32_t(scores.items[i]) : 0);
        entry.SetIntAt(2, i < lengths.count ? int32_t(lengths.items[i]) : 0);
        table.SetDictAt(int(i), entry);
    }
    return table;
}

// The type is given as a word and mapped to a player kind by the engine class. The pushed index is
// what the other natives take as player id.
int CreateChessPlayer(NativeArgs* a)
{
    CHESS_CHECK("s");
    CHESS_MANAGER(m);
    a->PushInt(m->CreatePlayer(ChessEngine::PlayerTypeFromName(a->GetString(0))));
    return 0;
}

// Takes no arguments and does not test for extra ones. The pushed index names the session in later
// calls.
int CreateChessSession(NativeArgs* a)
{
    CHESS_MANAGER(m);
    a->PushInt(m->CreateSession());
    return 0;
}

// Accepts computer players; another kind is logged and left unchanged, and a difficulty index the
// manager has no entry for changes nothing.
int SetPlayerAiType(NativeArgs* a)
{
    CHESS_CHECK("nn");
    CHESS_MANAGER(m);
    const int index = ArgInt(a, 0);
    ChessPlayer* p = m->GetPlayer(index);
    if (!p) return 0;
    if (p->kind != kChessPlayerAi) {
        VK2_ERROR("Player %d is not 'ai' type.", index);
        return 0;
    }
    // The cast to ChessPlayerAI relies on the kind test above, so that test has to stay in front
    // of it.
    if (const ChessDifficulty* d = m->GetDifficulty(ArgInt(a, 1))) static_cast<ChessPlayerAI*>(p)->SetDifficulty(*d);
    return 0;
}

// The argument order is player, session, colour, passed on unchanged.
int SetPlayerToSession(NativeArgs* a)
{
    CHESS_CHECK("nnn");
    CHESS_MANAGER(m);
    m->SetPlayerToSession(ArgInt(a, 0), ArgInt(a, 1), ArgInt(a, 2));
    return 0;
}

// StartSession is evaluated first, so the session starts in a local game too. The hook may be
// unset, and then nothing is sent.
int StartSession(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    // The peer hears of the start only when it happened.
    if (m->StartSession(ArgInt(a, 0)) && ChessIsNetworkGame())
        if (auto send = GetChessGameHooks().sendStartSession) send();
    return 0;
}

// Sends nothing to the peer itself, unlike StartSession.
int StopSession(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    m->StopSession(ArgInt(a, 0));
    return 0;
}

int SetSessionReady(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    m->SetSessionReady(ArgInt(a, 0));
    return 0;
}

// The true asks the session to pass the position on to the peer when one of its players is remote.
// The side to move is taken from the text.
int SetNewSessionPosition(NativeArgs* a)
{
    CHESS_CHECK("ns");
    CHESS_SESSION(s, 0);
    s->SetNewPosition(a->GetString(1), true);
    return 0;
}

// Differs from SetNewSessionPosition in who moves next: the session keeps its current colour
// whatever side the text names. The true again sends it to a remote peer.
int ReplaceCurrentSessionPosition(NativeArgs* a)
{
    CHESS_CHECK("ns");
    CHESS_SESSION(s, 0);
    s->ReplacePosition(a->GetString(1), true);
    return 0;
}

// Reads the board the engine holds, which changes with each applied move. A call with any argument
// is a script error.
int GetChessEngineFen(NativeArgs* a)
{
    if (a->count != 0) return a->WrongCount(0);
    CHESS_MANAGER(m);
    a->PushString(m->engine ? m->engine->GetFen() : "");
    return 0;
}

// Gives the text last stored by SetNewPosition or ReplacePosition. ApplyMove does not write it, so
// for the board after played moves use GetChessEngineFen.
int GetSessionFen(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushString(s->fen.CStr());
    return 0;
}

int GetCurrentSession(NativeArgs* a)
{
    CHESS_MANAGER(m);
    a->PushInt(m->currentSession);
    return 0;
}

// The session's player at the colour of argument 1, with its error when there is none.
ChessPlayer* ColourPlayer(NativeArgs* a, ChessSession* s)
{
    // Reads argument 1 by fixed position, so a native using this must take the colour second and
    // have checked it as a number.
    const int colour = ArgInt(a, 1);
    ChessPlayer* p = s->GetPlayer(colour);
    if (!p) VK2_ERROR("There are no player with color %d", colour);
    return p;
}

// With no player at that colour the error is logged and nothing is pushed, so the script receives
// no value from this native.
int GetSessionPlayerType(NativeArgs* a)
{
    CHESS_CHECK("nn");
    CHESS_SESSION(s, 0);
    if (ChessPlayer* p = ColourPlayer(a, s)) a->PushString(ChessPlayerKindName(p->kind));
    return 0;
}

// Turns the player pointer back into the manager's index, the same id that CreateChessPlayer
// pushes. As in GetSessionPlayerType, an empty seat pushes nothing.
int GetSessionPlayerId(NativeArgs* a)
{
    CHESS_CHECK("nn");
    CHESS_SESSION(s, 0);
    if (ChessPlayer* p = ColourPlayer(a, s)) a->PushInt(g_chessGameManager->IndexOfPlayer(p));
    return 0;
}

int GetPlayerName(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    ChessPlayer* p = m->GetPlayer(ArgInt(a, 0));
    a->PushString(p ? p->name.CStr() : "");
    return 0;
}

int GetPlayerLeftTimeThink(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    ChessPlayer* p = m->GetPlayer(ArgInt(a, 0));
    // -1 stands for "no think time". An unknown player gives it here, and a computer player
    // without an engine gives it too.
    a->PushFloat(p ? p->GetThinkTimeLeft() : -1.0f);
    return 0;
}

// The move is stored in the player and not played: ApplyCurrentMove plays it later. A player who
// is not on turn refuses it with a logged error.
int EnterLocalPlayerMove(NativeArgs* a)
{
    CHESS_CHECK("ns");
    CHESS_MANAGER(m);
    const int index = ArgInt(a, 0);
    ChessPlayer* p = m->GetPlayer(index);
    if (!p) return 0;
    if (p->kind != kChessPlayerLocal) {
        VK2_ERROR("Player %d is not 'local' type.", index);
        return 0;
    }
    const char* text = a->GetString(1);
    const size_t length = std::strlen(text);
    // Six characters or more: a position; else coordinates with an optional promotion letter.
    if (length >= 6) {
        p->EnterMoveText(text);
        return 0;
    }
    // "e2e4" has four characters and "e7e8q" five, so both are read as coordinates. Anything of
    // six or more was taken as a position above.
    const ChessMove move = ChessEngine::MoveFromText(text);
    // The length test refuses texts under four characters whatever MoveFromText made of them.
    if (length < 4 || !move.IsValid()) {
        VK2_ERROR("Can not enter new move to local player. Bad move string.");
        return 0;
    }
    p->EnterMove(move);
    return 0;
}

// Scripts poll this before reading or applying a move, since a computer player finds its move
// while the game runs on. A session with nobody on turn answers false.
int IsCurrentPlayerMoveAvailable(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    ChessPlayer* p = s->GetCurrentPlayer();
    a->PushBool(p && p->IsMoveReady());
    return 0;
}

// Asking a computer player that has no line yet logs an error, so ask IsCurrentPlayerMoveAvailable
// first.
int GetCurrentPlayerMove(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushString(ChessEngine::MoveToText(s->GetCurrentMove()));
    return 0;
}

// The position of an entry in this table selects that move in ApplyCurrentMove.
int GetCurrentPlayerMoves(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushDict(MoveListTable(a, s->GetCurrentPlayer()));
    return 0;
}

// The result is -1 while nobody is on turn, as after StopSession.
int GetCurrentPlayerColor(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushInt(s->currentColour);
    return 0;
}

int ApplyCurrentMove(NativeArgs* a)
{
    // The session index is required, the two others optional but typed.
    bool changePlayer = true;
    // -1 means the player's own choice. The index counts from 0 while script tables count from 1,
    // so the entry under script key 3 is applied with moveIndex 2.
    int moveIndex = -1;
    if (a->count > 0 && a->GetType(0) != kScriptNumber) return a->BadType(0, "float");
    if (a->count > 1) {
        if (a->GetType(1) != kScriptBoolean) return a->BadType(1, "bool");
        changePlayer = a->GetBool(1);
    }
    // The arguments are positional: to pass a move index the script must also pass changePlayer.
    if (a->count > 2) {
        if (a->GetType(2) != kScriptNumber) return a->BadType(2, "float");
        moveIndex = ArgInt(a, 2);
    }
    CHESS_SESSION(s, 0);
    s->ApplyMove(moveIndex, changePlayer);
    return 0;
}

// Throws away the current player's answer and asks again. The true forwards the request to the
// peer when the player on turn is the remote one.
int RethinkPlayerMove(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    s->Rethink(true);
    return 0;
}

// Passes the turn without a move. The session refuses this unless it is active.
int ChangeCurrentPlayer(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    s->ChangeCurrentPlayer();
    return 0;
}

int SetCurrentPlayer(NativeArgs* a)
{
    CHESS_CHECK("nn");
    CHESS_SESSION(s, 0);
    s->SetCurrentPlayer(ArgInt(a, 1));
    return 0;
}

// Lists the opening moves the engine offers. Entries hold the move text alone, without the score
// and length found in the other move tables, and without an engine the table is empty.
int GetOpeningMoveList(NativeArgs* a)
{
    if (a->count != 0) return a->WrongCount(0);
    CHESS_MANAGER(m);
    ScriptDict table = NewTable(a);
    if (m->engine) {
        // Being static, the buffer is shared by all calls and keeps its content between them, so
        // the loop depends on GetOpeningMoves setting the count, and two calls must not run at
        // once.
        static ChessOpeningMoves book;  // 1 KB: kept off the stack
        m->engine->GetOpeningMoves(book);
        for (int i = 0; i < book.count; ++i) {
            ScriptDict entry = NewTable(a);
            entry.SetStringAt(0, ChessEngine::MoveToText(book.moves[i]));
            table.SetDictAt(i, entry);
        }
    }
    a->PushDict(table);
    return 0;
}

// Goes from the client to the host, so a host or a local game gets the logged error. Needs no
// manager and changes no session here.
int SendTacticFen(NativeArgs* a)
{
    CHESS_CHECK("s");
    if (ChessIsNetworkGame() && ChessIsNetworkClient()) {
        if (auto send = GetChessGameHooks().sendTacticFen) send(a->GetString(0));
    } else {
        VK2_ERROR("Tactic Fen can sedn only client to server into multiplayer");
    }
    return 0;
}

// Unlike SendTacticFen, either side of a network game may send this. The text is passed on unread.
int SendSpawnPiece(NativeArgs* a)
{
    CHESS_CHECK("s");
    if (ChessIsNetworkGame()) {
        if (auto send = GetChessGameHooks().sendSpawnPiece) send(a->GetString(0));
    } else {
        VK2_ERROR("Spawn piece can only into multiplayer");
    }
    return 0;
}

// Transmits the offer and leaves the local session running. Neither the end type nor the move
// index is checked or interpreted here.
int OfferGameEnd(NativeArgs* a)
{
    CHESS_CHECK("nn");
    if (ChessIsNetworkGame()) {
        if (auto send = GetChessGameHooks().sendEndGameOffer) send(ArgInt(a, 0), ArgInt(a, 1));
    } else {
        VK2_ERROR("Offer game end can only into multiplayer");
    }
    return 0;
}

// The answer to OfferGameEnd from the other side. It too is only sent, and no session is stopped
// here.
int AcceptGameEnd(NativeArgs* a)
{
    CHESS_CHECK("n");
    if (ChessIsNetworkGame()) {
        if (auto send = GetChessGameHooks().sendEndGameAccept) send(ArgInt(a, 0));
    } else {
        VK2_ERROR("Accept game end can only into multiplayer");
    }
    return 0;
}

// In a network game a started session still answers false until its peer state has reached 2.
int IsSessionActive(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushBool(s->IsActive());
    return 0;
}

int IsPlayersReady(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_SESSION(s, 0);
    a->PushBool(s->ArePlayersReady());
    return 0;
}

// The argument is a difficulty index, not a session. The search result is collected later: poll
// IsHelpAiMoveAvailable, then read GetHelpAiMoves.
int FindHelpAiMove(NativeArgs* a)
{
    CHESS_CHECK("n");
    CHESS_MANAGER(m);
    m->FindHelpMove(ArgInt(a, 0));
    return 0;
}

// False as well when no help player exists, so a script can poll before the first request.
int IsHelpAiMoveAvailable(NativeArgs* a)
{
    if (a->count != 0) return a->WrongCount(0);
    CHESS_MANAGER(m);
    a->PushBool(m->helpPlayer && m->helpPlayer->IsMoveReady());
    return 0;
}

int GetHelpAiMoves(NativeArgs* a)
{
    if (a->count != 0) return a->WrongCount(0);
    CHESS_MANAGER(m);
    a->PushDict(MoveListTable(a, m->helpPlayer));
    return 0;
}

// The array size is fixed by the header: a new native needs its row here and a higher
// kChessNativeCount. With a row too many the code does not compile, and with one too few the last
// entry is zeroed and would be registered with null pointers.
const ScriptNative kChessNatives[kChessNativeCount] = {
    {"Chess_CreateChessPlayer", "int Chess_CreateChessPlayer( string szType )", "Create player by type", CreateChessPlayer},
    {"Chess_CreateChessSession", "int Chess_CreateChessSession()", "Create chess session", CreateChessSession},
    {"Chess_SetPlayerAiType", "void Chess_SetPlayerAiType( int iPlayerId, int iDifficultAiTypIndex )",
     "Set ai player difficult type index (chess_ai.lua)", SetPlayerAiType},
    {"Chess_SetPlayerToSession", "void Chess_SetPlayerToSession( int iPlayerId, int iSessionId, int iColor )",
     "Set player into session with color (0 - white, 1 - black)", SetPlayerToSession},
    {"Chess_StartSession", "void Chess_StartSession( int iSessionId )", "Start chess session", StartSession},
    {"Chess_StopSession", "void Chess_StopSession( int iSessionId )", "Stop chess session", StopSession},
    {"Chess_SetSessionReady", "void Chess_SetSessionReady( int iSessionId )",
     "Set this session as current, but not activate it", SetSessionReady},
    {"Chess_SetNewSessionPosition", "void Chess_SetNewSessionPosition( int iSessionId, string szFen )",
     "Set start chess field position", SetNewSessionPosition},
    {"Chess_ReplaceCurrentSessionPosition", "void Chess_ReplaceCurrentSessionPosition( int iSessionId, string szFen )",
     "replace current chess field position", ReplaceCurrentSessionPosition},
    {"Chess_GetChessEngineFen", "string Chess_GetChessEngineFen()", "return current FEN in chess engine", GetChessEngineFen},
    {"Chess_GetSessionFen", "string Chess_GetSessionFen( int iSessionId )", "Get current session position", GetSessionFen},
    {"Chess_GetCurrentSession", "int Chess_GetCurrentSession()", "Get index of current session", GetCurrentSession},
    {"Chess_GetSessionPlayerType", "string Chess_GetSessionPlayerType( int iSessionId, int iPlayerColor )",
     "Get player type by session and player color", GetSessionPlayerType},
    {"Chess_GetSessionPlayerId", "int Chess_GetSessionPlayerId( int iSessionId, int iPlayerColor )",
     "Get player id by session and player color", GetSessionPlayerId},
    {"Chess_GetPlayerName", "string Chess_GetPlayerName( int iPlayerId )", "Get player name by index", GetPlayerName},
    {"Chess_GetPlayerLeftTimeThink", "float Chess_GetPlayerLeftTimeThink( int iPlayerId )",
     "Return time of player left time think, in seconds or -1, if no think.", GetPlayerLeftTimeThink},
    {"Chess_EnterLocalPlayerMove", "void Chess_EnterLocalPlayerMove( int iPlayerId, string szMove )",
     "Set next move of current local player, if szMove is FEN, then this FEN will be apply to Brenk as border state after "
     "player move",
     EnterLocalPlayerMove},
    {"Chess_IsCurrentPlayerMoveAvailable", "bool Chess_IsCurrentPlayerMoveAvailable( int iSessionId )",
     "Is current player move is available", IsCurrentPlayerMoveAvailable},
    {"Chess_GetCurrentPlayerMove", "string Chess_GetCurrentPlayerMove( int iSessionId )",
     "Get next move of current player, into chess session", GetCurrentPlayerMove},
    {"Chess_GetCurrentPlayerMoves", "table Chess_GetCurrentPlayerMoves( int iSessionId )",
     "Get all next moves of current player, into chess session", GetCurrentPlayerMoves},
    {"Chess_GetCurrentPlayerColor", "int Chess_GetCurrentPlayerColor( int iSessionId )", "Get current player color",
     GetCurrentPlayerColor},
    {"Chess_ApplyCurrentMove", "void Chess_ApplyCurrentMove( int iSessionId, bool changePlayer, int moveIndex )",
     "Apply move of current player, into chess session", ApplyCurrentMove},
    {"Chess_RethinkPlayerMove", "void Chess_RethinkPlayerMove( int iSessionId )",
     "Rethink move for current player, into chess session", RethinkPlayerMove},
    {"Chess_ChangeCurrentPlayer", "void Chess_ChangeCurrentPlayer( int iSessionId )",
     "Change current player of some session", ChangeCurrentPlayer},
    {"Chess_SetCurrentPlayer", "void Chess_SetCurrentPlayer( int iSessionId, int iPlayerColor )",
     "Set current player to player with some color", SetCurrentPlayer},
    {"Chess_GetOpeningMoveList", "table Chess_GetOpeningMoveList()", "get list of opening moves", GetOpeningMoveList},
    {"Chess_SendTacticFen", "void Chess_SendTacticFen( string boardFen )", "Send fen into tactic mode before the game",
     SendTacticFen},
    {"Chess_SendSpawnPiece", "void Chess_SendSpawnPiece( string spawnString )", "Spawn piece into mupliplayer",
     SendSpawnPiece},
    {"Chess_OfferGameEnd", "void Chess_OfferGameEnd( int endType, int moveIdx )",
     "Offer game end (0 - draw, 1 - I win, -1 - I lose). moveIdx - move index, it is only transfare", OfferGameEnd},
    {"Chess_AcceptGameEnd", "void Chess_AcceptGameEnd( int moveIdx )",
     "Accept game end, witch was offer other player. moveIdx - move index, it is only transfare", AcceptGameEnd},
    {"Chess_IsSessionActive", "bool Chess_IsSessionActive( int iSessionId )", "Return true, if session is active",
     IsSessionActive},
    {"Chess_IsPlayersReady", "bool IsPlayersReady( int iSessionId )", "Return true, if session players are ready",
     IsPlayersReady},
    {"Chess_FindHelpAiMove", "void\tChess_FindHelpAiMove( int iDifficultAiTypIndex )",
     "Find posible moves for current boarder position", FindHelpAiMove},
    {"Chess_IsHelpAiMoveAvailable", "bool\tChess_IsHelpAiMoveAvailable()", "Return true, if help move is available",
     IsHelpAiMoveAvailable},
    {"Chess_GetHelpAiMoves", "table\tChess_GetHelpAiMoves()", "Return table of help ai moves", GetHelpAiMoves},
};

}  // namespace

// Passes the table's own pointers. They stay valid for the whole run, since the table and its
// texts have static storage.
void RegisterChessNatives(ScriptServer& server)
{
    for (const ScriptNative& n : kChessNatives) server.RegisterNative(n.name, n.signature, n.description, n.function);
}

}  // namespace vk2
