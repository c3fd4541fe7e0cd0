/*
 * Runs one game between two players on the engine's board: whose turn it is, which move is
 * applied, and what the peer is told. currentColour indexes players, and -1 means nobody is on
 * turn. Operations that change the board or the turn follow one order: stop the think, change the
 * state, bring the engine's side to move into line, then start the turns where play goes on. The
 * order matters because a computer player's think works on the same engine board. Texts are parsed
 * before anything changes, so a bad one leaves the game as it was.
 */
#include "chess/chess_session.h"

#include <chrono>
#include <thread>

#include "chess/chess_hooks.h"
#include "chess/chess_players.h"
#include "chessengine/chess_position.h"
#include "core/kernel/logger.h"

namespace vk2 {

namespace {

// Sent as the first argument with moves and move texts, whatever the session's index in the
// manager.
constexpr uint8_t kSessionByte = 0;

// Guards indexing into players, and so also rejects the -1 that stands for nobody on turn.
bool IsColour(int32_t colour) { return colour == 0 || colour == 1; }

}  // namespace

ChessSession::ChessSession(ChessEngine* engine) : engine(engine) {}

ChessSession::~ChessSession() = default;

bool ChessSession::HasKind(int32_t kind) const
{
    return (players[0] && players[0]->kind == kind) || (players[1] && players[1]->kind == kind);
}

// Blocks the caller until the engine has stopped, checking up to 20000 times with 500 microseconds
// between, which is at least 10 seconds. After that it logs an error and returns all the same.
void ChessSession::StopThink()
{
    if (!engine) return;
    // The think's owner no longer takes its lines or its end (a retry it
    // recorded is ignored too).
    if (engine->owner && engine->owner->kind == kChessPlayerAi) static_cast<ChessPlayerAI*>(engine->owner)->CancelThink();
    if (!engine->IsThinking()) return;
    engine->AbortSearch();
    for (int i = 0; i < 20000 && engine->IsThinking(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (engine->IsThinking()) VK2_ERROR("Chess session: the engine's think did not stop");
}

// Falls back to colour 0 without an engine or when its text can't be read.
int32_t ChessSession::EngineSide() const
{
    if (!engine) return 0;
    ChessPosition pos;
    return pos.ReadFen(engine->GetFen()) ? pos.side : 0;
}

// Makes the engine's side to move match currentColour. Say colour 0 has moved and is to move
// again: the engine's board now names side 1, so the position is rewritten with side 0 to move and
// set again.
void ChessSession::AlignEngineSide()
{
    if (!engine || !IsColour(currentColour)) return;
    ChessPosition pos;
    if (!pos.ReadFen(engine->GetFen()) || pos.side == currentColour) return;
    // The colour on turn moves on the engine's board too: the other side passes.
    pos.side = uint8_t(currentColour);
    pos.opponent = uint8_t(1 - currentColour);
    // An en passant capture is open just to the immediate reply, so it lapses when that side
    // passes.
    pos.enPassant = 0;
    engine->SetPosition(WriteFen(pos));
    // Reads the board back, since the engine may not have taken the rewritten position.
    if (EngineSide() != currentColour) VK2_ERROR("Chess session: the engine can not give the turn to colour %d", currentColour);
}

// The waiting player goes first, so there is no moment with both on turn and accepting moves. With
// currentColour at -1 neither is called.
void ChessSession::StartTurns()
{
    ChessPlayer* waiting = IsColour(currentColour) ? players[1 - currentColour] : nullptr;
    ChessPlayer* current = GetCurrentPlayer();
    if (waiting) waiting->StartWaiting();
    if (current) current->StartTurn();
}

void ChessSession::ResetPlayers()
{
    for (ChessPlayer* p : players)
        if (p) p->Reset();
}

void ChessSession::Update(float dt)
{
    // Both tests are needed: SetNewPosition can name a colour while the session is still idle, and
    // time must not run then.
    if (currentColour == -1 || state == kChessSessionIdle) return;
    for (ChessPlayer* p : players)
        if (p) p->Update(dt);
}

void ChessSession::SetPlayer(ChessPlayer* player, int32_t colour)
{
    if (!IsColour(colour)) {
        VK2_ERROR("Bad player color");
        return;
    }
    if (players[colour] == player) return;
    // The think is stopped before the seat changes, because it may belong to the player being
    // removed.
    StopThink();
    if (players[colour]) players[colour]->Detach();
    players[colour] = player;
    // Before a colour is on turn the player just takes the seat, and Start attaches it later. A
    // null player empties the seat.
    if (currentColour == -1 || !player) return;
    player->Attach(this);
    if (colour == currentColour) player->StartTurn();
    else player->StartWaiting();
}

ChessPlayer* ChessSession::GetPlayer(int32_t colour)
{
    if (!IsColour(colour)) {
        VK2_ERROR("Bad player color");
        return nullptr;
    }
    return players[colour];
}

ChessPlayer* ChessSession::GetCurrentPlayer() { return IsColour(currentColour) ? players[currentColour] : nullptr; }

// Needs both seats filled but attaches nobody and starts no turn. Start does that.
bool ChessSession::SetReady()
{
    if (!players[0] || !players[1]) {
        VK2_ERROR("Set player to session before");
        return false;
    }
    state = kChessSessionReady;
    return true;
}

// Takes the side to move from the engine, so a wanted position has to be set before this call.
bool ChessSession::Start()
{
    if (!players[0] || !players[1]) {
        VK2_ERROR("Set player to session before");
        return false;
    }
    StopThink();
    // The side to move of the engine's board is on turn.
    currentColour = EngineSide();
    players[0]->Attach(this);
    players[1]->Attach(this);
    StartTurns();
    state = kChessSessionActive;
    return true;
}

// Detaches the players but leaves them in their seats, and keeps fen, so Start can be called again
// without seating them anew.
void ChessSession::Stop()
{
    StopThink();
    currentColour = -1;
    for (ChessPlayer* p : players)
        if (p) p->Detach();
    peerState = 0;
    state = kChessSessionIdle;
}

// A network game also waits for the peer: peerState must be 2, and Stop puts it back to 0.
bool ChessSession::IsActive() const
{
    if (state != kChessSessionActive) return false;
    return !ChessIsNetworkGame() || peerState == 2;
}

bool ChessSession::ArePlayersReady() { return players[0] && players[1] && players[0]->IsReady() && players[1]->IsReady(); }

ChessMove ChessSession::GetCurrentMove()
{
    ChessPlayer* current = GetCurrentPlayer();
    return current ? current->GetNextMove() : kNoMove;
}

// Plays the current player's answer, either a packed move or a text that replaces the whole
// position. A refused answer is forgotten by the player, and neither board nor turn changes.
void ChessSession::ApplyMove(int32_t moveIndex, bool changePlayer)
{
    if (state != kChessSessionActive) {
        VK2_ERROR("Can not applay move, when session is not active");
        return;
    }
    ChessPlayer* current = GetCurrentPlayer();
    if (!current || !current->IsMoveReady()) {
        VK2_ERROR("Next move is not available");
        return;
    }
    // The engine answers no legality question while it thinks, so this must come before QueryMove.
    StopThink();
    const ChessGameHooks& hooks = GetChessGameHooks();
    // A move that came from the remote player is not sent back to the peer.
    const bool toPeer = HasRemotePlayer() && current->kind != kChessPlayerRemote;
    ChessPlayer* waiting = players[1 - currentColour];
    if (current->GetMoveKind() == kChessPackedMove) {
        ChessMove move = GetCurrentMove();
        ChessMoveList moves, scores, lengths;
        current->GetMoveList(moves, scores, lengths);
        // With three listed moves, indices 0 to 2 select one. -1 or 3 falls back to the player's
        // own choice.
        const bool listed = moveIndex >= 0 && uint32_t(moveIndex) < moves.count;
        if (listed) move = ChessMove::FromWord(moves.items[moveIndex]);
        ChessMoveQuery query;
        if (!move.IsValid() || !engine || !engine->QueryMove(move, query) || !query.moveLegal) {
            // A move that is no legal move is forgotten, so another can be entered.
            VK2_ERROR("Next move is not available");
            current->Reset();
            return;
        }
        // Done once the move has proved legal, so a refused index does not alter the player's
        // choice.
        if (listed) current->SelectMove(moveIndex);
        engine->ApplyMoveChecked(ChessEngine::MoveToText(move));
        if (waiting) waiting->OnOpponentMove(move);
        if (toPeer && hooks.sendMove) hooks.sendMove(kSessionByte, move);
    } else {
        const char* text = current->GetMoveText();
        ChessPosition pos;
        if (!text || !*text || !pos.ReadFen(text)) {
            VK2_ERROR("Next move is not available");
            current->Reset();
            return;
        }
        // Works on its own copy from here on, independent of the player's text buffer.
        FixedString<128> copy = text;
        if (engine) engine->SetPosition(copy.CStr());
        // A replaced position has no single move to report, so the waiting player gets kNoMove.
        if (waiting) waiting->OnOpponentMove(kNoMove);
        if (toPeer && hooks.sendMoveText) hooks.sendMoveText(kSessionByte, copy.CStr());
    }
    if (changePlayer) currentColour = OtherColour(currentColour);
    // The same side again: a computer player's kept line still starts with the
    // move just played, so it thinks anew.
    else current->Reset();
    // Must follow the change of colour and precede StartTurns, because a computer player begins to
    // think on this board straight away.
    AlignEngineSide();
    StartTurns();
}

// Hands over the turn without a move. Both players are reset first, so an answer found or entered
// for the old turn can't be applied in the new one.
void ChessSession::ChangeCurrentPlayer()
{
    if (!IsActive()) {
        VK2_ERROR("Can not change current player of non-active chess session");
        return;
    }
    StopThink();
    ResetPlayers();
    currentColour = OtherColour(currentColour);
    AlignEngineSide();
    StartTurns();
}

void ChessSession::SetCurrentPlayer(int32_t colour)
{
    if (!IsActive()) {
        VK2_ERROR("Can not change current player of non-active chess session");
        return;
    }
    if (!IsColour(colour)) {
        VK2_ERROR("Can not change current player. Bad new current player color");
        return;
    }
    // Naming the colour already on turn leaves its running think and entered move untouched.
    if (colour == currentColour) return;
    StopThink();
    ResetPlayers();
    currentColour = colour;
    AlignEngineSide();
    StartTurns();
}

// Sets a fresh position, with the side to move taken from the text. It starts no turn itself, so a
// computer player does not begin to think here.
void ChessSession::SetNewPosition(const char* text, bool send)
{
    ChessPosition pos;
    if (!text || !pos.ReadFen(text)) {
        VK2_ERROR("Can not set new chess position: bad FEN");
        return;
    }
    FixedString<128> copy = text;
    StopThink();
    // The side the text names is on turn (also before Start, so that players
    // placed afterwards are attached at once).
    currentColour = pos.side;
    fen = copy;
    ResetPlayers();
    if (engine) engine->SetPosition(copy.CStr());
    const ChessGameHooks& hooks = GetChessGameHooks();
    if (send && HasRemotePlayer() && hooks.sendNewPosition) hooks.sendNewPosition(copy.CStr());
}

// Changes the board but not the turn. If colour 1 is on turn and the text names side 0, the
// engine's board is turned to side 1. The peer gets the text as it was given.
void ChessSession::ReplacePosition(const char* text, bool send)
{
    ChessPosition pos;
    if (!text || !pos.ReadFen(text)) {
        VK2_ERROR("Can not replace chess position: bad FEN");
        return;
    }
    FixedString<128> copy = text;
    StopThink();
    fen = copy;
    ResetPlayers();
    // With nobody on turn the text is just stored in fen: the engine's board stays as it is and
    // nothing is sent.
    if (currentColour == -1) return;
    if (engine) engine->SetPosition(copy.CStr());
    AlignEngineSide();
    const ChessGameHooks& hooks = GetChessGameHooks();
    if (send && HasRemotePlayer() && hooks.sendReplacePosition) hooks.sendReplacePosition(copy.CStr());
}

void ChessSession::Rethink(bool send)
{
    ChessPlayer* current = GetCurrentPlayer();
    if (!current) {
        VK2_ERROR("Can not Rethink. Current player is not defined now.");
        return;
    }
    // The old think has to end first, or its lines could be taken as the answer to the new one.
    StopThink();
    current->Rethink();
    const ChessGameHooks& hooks = GetChessGameHooks();
    // The peer is asked just when the remote player is the one on turn. A local or computer player
    // is dealt with on this side.
    if (send && HasRemotePlayer() && current->kind == kChessPlayerRemote && hooks.sendRethink) hooks.sendRethink();
}

ChessPlayer* ChessSession::RemotePlayer()
{
    if (players[0] && players[0]->kind == kChessPlayerRemote) return players[0];
    if (players[1] && players[1]->kind == kChessPlayerRemote) return players[1];
    return nullptr;
}

// The remote player that may enter a move now; null, with the reason
// logged, when the session is not active or has no remote player.
ChessPlayer* ChessSession::RemotePlayerToMove()
{
    if (state != kChessSessionActive) {
        VK2_ERROR("Remote player can not move, when session is not active");
        return nullptr;
    }
    ChessPlayer* remote = RemotePlayer();
    if (!remote)
        VK2_ERROR("There are no remote player to enter move");
    return remote;
}

// Returns the reason to refuse a peer's move, or null if it may be entered. It does not enter the
// move itself.
const char* ChessSession::RemoteMoveRefusal(ChessMove move)
{
    if (state != kChessSessionActive) return "the session is not active";
    ChessPlayer* remote = RemotePlayer();
    if (!remote) return "the session has no remote player";
    // Tested before StopThink below, so a move arriving out of turn does not break off the think
    // of the player who is on turn.
    if (GetCurrentPlayer() != remote || remote->state != kChessPlayerOnTurn) return "it is not the remote player's turn";
    if (!engine) return "the session has no engine";
    // Nothing thinks while the remote player is on turn; a think left over
    // would only make the engine refuse the question.
    StopThink();
    ChessMoveQuery query;
    if (!move.IsValid() || !engine->QueryMove(move, query) || !query.moveLegal) return "the move is not legal";
    return nullptr;
}

// True means a remote player was there to take the move. EnterMove can still log and drop it when
// that player is not on turn, and legality is tested in ApplyMove or beforehand through
// RemoteMoveRefusal.
bool ChessSession::EnterRemoteMove(ChessMove move)
{
    ChessPlayer* remote = RemotePlayerToMove();
    if (remote)
        remote->EnterMove(move);
    return remote != nullptr;
}

// As with EnterRemoteMove, true says that a remote player was found, not that the text was
// accepted. The text is parsed when ApplyMove plays it.
bool ChessSession::EnterRemoteMoveText(const char* text)
{
    // A move text replaces the whole position: the joiner takes it from its
    // host, the host from nobody.
    if (ChessIsNetworkGame() && !ChessIsNetworkClient()) {
        VK2_ERROR("The host takes no position from the remote player");
        return false;
    }
    ChessPlayer* remote = RemotePlayerToMove();
    if (remote)
        remote->EnterMoveText(text);
    return remote != nullptr;
}

}  // namespace vk2
