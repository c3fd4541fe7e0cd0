/*
 * Implements the players a session puts on turn: one that has the engine search, and ones whose
 * move is entered from outside. The session calls StartTurn or StartWaiting, polls IsMoveReady,
 * and reads the move when it is applied. For the computer player the engine reports lines and the
 * end of the search from its own job, so the line list is guarded by lock_ and the flags are
 * atomic. Clearing thinking_ makes later reports count for nothing, which is how a think is
 * dropped without waiting for it.
 */
#include "chess/chess_players.h"

#include "chess/chess_hooks.h"
#include "core/kernel/logger.h"

namespace vk2 {

const char* ChessPlayerKindName(int32_t kind)
{
    switch (kind) {
    case kChessPlayerAi: return "ai";
    case kChessPlayerLocal: return "local";
    case kChessPlayerRemote: return "remote";
    default: return nullptr;
    }
}

// ---- computer player ----

ChessPlayerAI::ChessPlayerAI(ChessEngine* engine) : ChessPlayer(kChessPlayerAi), engine(engine) {}

ChessPlayerAI::~ChessPlayerAI()
{
    // A think still serving this player must not report into a freed object.
    if (engine && engine->owner == this) {
        CancelThink();
        engine->AbortSearch();
    }
}

// nextIndex is the place in the line this player has reached. In a line of 5 moves, nextIndex 2
// gives the third move, and nextIndex 5 gives kNoMove because the line is used up.
ChessMove ChessPlayerAI::MoveAt(const ChessMoveLine& line)
{
    return line.nextIndex < line.count && line.nextIndex < 16 ? line.moves[line.nextIndex] : kNoMove;
}

// Takes lock_ itself, and std::mutex is not recursive, so a caller must have released it first.
void ChessPlayerAI::ClearLines()
{
    std::lock_guard<std::mutex> guard(lock_);
    lineCount_ = 0;
    best_ = -1;
    moveFound_.store(false, std::memory_order_release);
}

void ChessPlayerAI::BeginThink()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        params_.thinkTime = current.time;
        params_.depth = current.depth;
    }
    // Reports are taken from here on; without an engine none come.
    thinking_.store(true, std::memory_order_release);
    if (!engine) return;
    // Owner and limits have to be in place before StartThink, because the search may report to
    // this player at once.
    engine->owner = this;
    engine->thinkParams = &params_;
    engine->StartThink();
}

// Lines found for an earlier session or seat must not answer in the new one.
void ChessPlayerAI::Attach(ChessSession* newSession)
{
    ChessPlayer::Attach(newSession);
    CancelThink();
    ClearLines();
}

int ChessPlayerAI::Detach()
{
    ChessPlayer::Detach();
    CancelThink();
    if (engine) engine->AbortSearch();
    return 0;
}

void ChessPlayerAI::StartWaiting()
{
    state = kChessPlayerWaiting;
    moveFound_.store(false, std::memory_order_release);
}

// Plays on from a line kept by OnOpponentMove if it still holds a move, and otherwise starts a new
// think. The flag is dropped first, so the previous turn's answer is not taken for this one's.
void ChessPlayerAI::StartTurn()
{
    state = kChessPlayerOnTurn;
    moveFound_.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (best_ >= 0 && MoveAt(lines_[best_]).IsValid()) {
            // The kept line answers without a think.
            moveFound_.store(true, std::memory_order_release);
            return;
        }
        // Remembers the limits so that OnEngineSearchEnd can tell a first try from a retry and put
        // them back afterwards.
        saved = current;
    }
    ClearLines();
    BeginThink();
}

void ChessPlayerAI::Rethink()
{
    state = kChessPlayerOnTurn;
    ClearLines();
    BeginThink();
}

bool ChessPlayerAI::IsMoveReady() { return moveFound_.load(std::memory_order_acquire); }

ChessMove ChessPlayerAI::GetNextMove()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (best_ < 0) {
        VK2_ERROR("ChessPlayerAI::GetNextMove(). next move unavailable");
        return kNoMove;
    }
    return MoveAt(lines_[best_]);
}

// The three lists grow together, so one index means the same line in all of them. Scores are
// stored bit for bit and must be cast back to int32_t by the reader.
void ChessPlayerAI::GetMoveList(ChessMoveList& moves, ChessMoveList& scores, ChessMoveList& lengths)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (uint32_t i = 0; i < lineCount_; ++i) {
        moves.Append(MoveAt(lines_[i]).Word());
        scores.Append(uint32_t(int32_t(lines_[i].score)));
        lengths.Append(lines_[i].count);
    }
}

void ChessPlayerAI::OnOpponentMove(ChessMove move)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (best_ < 0) return;
    // The call's result is not used: whether the line still offers a reply is read from the line
    // itself through MoveAt.
    ChessEngine::MatchesExpectedLine(move, lines_[best_]);
    if (!MoveAt(lines_[best_]).IsValid()) return;
    // Only the followed line is kept; the next turn plays its move at once.
    ChessMoveLine kept = lines_[best_];
    lines_[0] = kept;
    lineCount_ = 1;
    best_ = 0;
}

// An index outside the list leaves the choice as it was. The session calls this for a listed move,
// so that the opponent's reply is matched against the line really played.
void ChessPlayerAI::SelectMove(int32_t index)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= 0 && uint32_t(index) < lineCount_) best_ = index;
}

void ChessPlayerAI::Reset() { ClearLines(); }

void ChessPlayerAI::OnEngineLine(ChessMoveLine line)
{
    if (!thinking_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Lines are appended until 64 are held. After that lineCount_ stays 64 and each new line
    // overwrites entry 63.
    uint32_t slot = lineCount_;
    if (slot == kMaxLines) {
        VK2_ERROR("Brenk generate more than needed moves. List of moves is to small.");
        slot = kMaxLines - 1;  // the newest line is the engine's answer: it takes the last entry
    } else {
        ++lineCount_;
    }
    ChessMoveLine& entry = lines_[slot];
    ChessMoveLine::CopyTo(line, entry);
    entry.score = line.score;
    entry.nextIndex = line.nextIndex;
    // A deeper line may score below a shallower one: the newest is the answer.
    best_ = int32_t(slot);
}

// With a line in hand the move is released to the session. With none, the search runs once more
// under looser limits, and a second failure is fatal. The lock is confined to the inner block
// because BeginThink takes it again.
void ChessPlayerAI::OnEngineSearchEnd(ChessEngine&, const ChessThinkParams&)
{
    if (!thinking_.load(std::memory_order_acquire)) return;
    bool retry = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (best_ >= 0) {
            current = saved;
            thinking_.store(false, std::memory_order_release);
            moveFound_.store(true, std::memory_order_release);
            return;
        }
        // Equal limits mark the first try. From 0.05 s and depth 40 the retry runs with 5.05 s and
        // depth 1. The added time keeps the two apart even when the configured depth is already 1.
        if (current.depth == saved.depth && current.time == saved.time) {
            // One retry: depth 1 and five more seconds.
            current.depth = 1;
            current.time += 5.0f;
            retry = true;
        } else {
            current = saved;
            thinking_.store(false, std::memory_order_release);
        }
    }
    if (!retry) {
        VK2_FATAL("Brenk was not find any move");
        return;
    }
    // The player is on turn with no move found; the new think is only
    // recorded by the engine while this one still runs on its job.
    BeginThink();
}

float ChessPlayerAI::GetThinkTimeLeft() { return engine ? engine->GetThinkTimeLeft() : -1.0f; }

// Both copies are set together, since a difference between them would be read as a retry in
// progress.
void ChessPlayerAI::SetDifficulty(const ChessDifficulty& difficulty)
{
    std::lock_guard<std::mutex> guard(lock_);
    current = difficulty;
    saved = difficulty;
}

uint32_t ChessPlayerAI::LineCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return lineCount_;
}

// Returns a copy, so the caller can read it while the engine adds lines. An index past the end
// gives a default line.
ChessMoveLine ChessPlayerAI::Line(uint32_t index)
{
    std::lock_guard<std::mutex> guard(lock_);
    return index < lineCount_ ? lines_[index] : ChessMoveLine();
}

int32_t ChessPlayerAI::BestIndex()
{
    std::lock_guard<std::mutex> guard(lock_);
    return best_;
}

// ---- local and remote players ----

void ChessPlayerEntered::Attach(ChessSession* newSession)
{
    ChessPlayer::Attach(newSession);
    // A move entered for an earlier session must not count as ready in this one.
    enteredKind = kChessNoMoveEntered;
    move = kNoMove;
}

void ChessPlayerEntered::StartWaiting()
{
    state = kChessPlayerWaiting;
    enteredKind = kChessNoMoveEntered;
}

void ChessPlayerEntered::StartTurn()
{
    state = kChessPlayerOnTurn;
    enteredKind = kChessNoMoveEntered;
}

// Offers the entered move as a list of one, so applying index 0 and applying -1 lead to the same
// move.
void ChessPlayerEntered::GetMoveList(ChessMoveList& moves, ChessMoveList& scores, ChessMoveList& lengths)
{
    moves.Append(move.Word());
    scores.Append(0);
    lengths.Append(1);
}

// Stores the move until the session applies it. Entering again during the same turn replaces the
// earlier entry.
void ChessPlayerEntered::EnterMove(ChessMove newMove)
{
    if (state != kChessPlayerOnTurn) {
        VK2_ERROR("Can not enter new move to %s player. Player is not current.", KindName());
        return;
    }
    enteredKind = kChessPackedMove;
    move = newMove;
}

void ChessPlayerEntered::EnterMoveText(const char* text)
{
    if (!text || !*text) {
        VK2_ERROR("Can not enter new move to %s player. Bad move string.", KindName());
        return;
    }
    if (state != kChessPlayerOnTurn) {
        VK2_ERROR("Can not enter new move to %s player. Player is not current.", KindName());
        return;
    }
    // The kind decides which field ApplyMove reads: moveText for this one, move for a packed move.
    enteredKind = kChessMoveText;
    moveText = text;
}

void ChessPlayerLocal::Attach(ChessSession* newSession)
{
    ChessPlayerEntered::Attach(newSession);
    const ChessGameHooks& hooks = GetChessGameHooks();
    const char* chosen = nullptr;
    // A network game that is not connected yet uses the profile name. The name is taken anew at
    // each Attach, so it follows a later change.
    if (ChessIsNetworkGame() && hooks.isNetworkConnected && hooks.isNetworkConnected()) {
        if (hooks.networkNickname) chosen = hooks.networkNickname();
    } else if (hooks.profileName) {
        chosen = hooks.profileName();
    }
    name = chosen ? chosen : "";
}

}  // namespace vk2
