/*
 * Supplies the base behaviour of a player: the turn calls only switch the state, Update runs the
 * clock while that state is on turn, and the input and engine hooks do nothing unless overridden.
 */
#include "chessengine/chess_player.h"

#include "chessengine/chess_engine.h"

namespace vk2 {

ChessPlayer::~ChessPlayer() = default;

void ChessPlayer::Update(float seconds)
{
    if (state == kChessPlayerOnTurn) thinkTime += seconds;
}

void ChessPlayer::Attach(ChessSession* newSession)
{
    session = newSession;
    thinkTime = 0.0f;
    state = kChessPlayerIdle;
}

int ChessPlayer::Detach()
{
    session = nullptr;
    state = kChessPlayerIdle;
    return 0;
}

void ChessPlayer::StartWaiting() { state = kChessPlayerWaiting; }
// The clock is not reset here, so thinkTime adds up over turns until the next Attach.
void ChessPlayer::StartTurn() { state = kChessPlayerOnTurn; }
void ChessPlayer::Rethink() { state = kChessPlayerOnTurn; }
void ChessPlayer::OnOpponentMove(ChessMove) {}
void ChessPlayer::SelectMove(int32_t) {}
void ChessPlayer::Reset() {}
bool ChessPlayer::IsReady() { return true; }
void ChessPlayer::EnterMoveText(const char*) {}
void ChessPlayer::EnterMove(ChessMove) {}
void ChessPlayer::OnEngineLine(ChessMoveLine) {}
void ChessPlayer::OnEngineSearchEnd(ChessEngine&, const ChessThinkParams&) {}
float ChessPlayer::GetThinkTimeLeft() { return -1.0f; }

}  // namespace vk2
