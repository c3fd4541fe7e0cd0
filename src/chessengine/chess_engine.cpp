/*
 * Links the computer player to the search core and carries requests between the main thread and a
 * think that runs as a background job or inline. A think goes from StartThink through RunThink to
 * ThinkJob, and its results return to the owner through ReportLine and OnEngineSearchEnd. While
 * jobRunning_ is set the job owns the core, so new positions and thinks are parked and the search
 * is aborted. Update must be polled, since it alone carries out what was parked. Init has to come
 * first, because the core does not exist before it.
 */
#include "chessengine/chess_engine.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "chessengine/chess_player.h"
#include "chessengine/chess_time.h"
#include "chessengine/opening_book.h"
#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"
#include "core/kernel/logger.h"
#include "core/text/format_temp.h"

namespace vk2 {

namespace {

// Writes the move text into `out` (6 bytes).
void FormatMove(ChessMove m, char* out)
{
    // A square holds its file in the high four bits and its rank in the low three: 0x41 gives 'e'
    // and '2', 0x43 gives 'e' and '4'.
    out[0] = char('a' + (m.from >> 4));
    out[1] = char('1' + (m.from & 7));
    out[2] = char('a' + (m.to >> 4));
    out[3] = char('1' + (m.to & 7));
    if (m.flags & kMovePromotion) {
        out[4] = kPieceLetters[m.piece & 15];
        out[5] = 0;
    } else {
        out[4] = 0;
    }
}

}  // namespace

void ChessMoveLine::CopyTo(const ChessMoveLine& source, ChessMoveLine& destination)
{
    // The move array has 16 entries, so a larger count is cut before it can index past either
    // line.
    uint32_t n = source.count > 16 ? 16 : source.count;
    destination.count = n;
    for (uint32_t i = 0; i < n; ++i) destination.moves[i] = source.moves[i];
}

ChessEngine::ChessEngine() = default;

ChessEngine::~ChessEngine()
{
    // A think still running would outlive its engine: stop it and wait.
    if (IsThinking()) {
        AbortSearch();
        while (IsThinking()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The core may go only now: the job uses it until ThinkJob returns, and jobRunning_ clears
    // after that.
    delete core_;
    FreeChessTables();
}

bool ChessEngine::Init()
{
    InitChessTables();
    if (!core_) core_ = new ChessSearchCore();
    core_->hashMegabytes = 4;
    core_->SizeCaches();
    core_->thinkTime.store(0.0f);
    core_->depthLimit = 60;
    core_->sink = this;
    OpeningBook* book = new OpeningBook();
    if (book->Open()) {
        // The old book is replaced only once the new one has opened, so a repeated Init that finds
        // no book keeps the earlier one. A missing book does not make Init fail.
        delete core_->searcher->book;
        core_->searcher->book = book;
    } else {
        VK2_INFO("Brenk: no opening book \"%s\"; playing without one", kOpeningBookFile);
        delete book;
    }
    return true;
}

void ChessEngine::StartThink()
{
    if (!core_) return;
    if (IsThinking()) {
        // The request is recorded before the abort, so that the ending think already sees it and
        // sends its owner neither further lines nor an end report.
        thinkRequested_.store(true, std::memory_order_release);
        core_->Abort(kAbortNewRequest);
        return;
    }
    thinkRequested_.store(false, std::memory_order_relaxed);
    linesReported_.store(0, std::memory_order_relaxed);
    RunThink();
}

void ChessEngine::RunThink()
{
    // The job works from its own copies, because the public owner and thinkParams may be set for
    // the next think while this one still runs.
    jobOwner_ = owner;
    jobParamsSource_ = thinkParams;
    if (thinkParams) jobParams_ = *thinkParams;
    else jobParams_ = ChessThinkParams();
    // Cleared here, before the job exists: an abort that arrives before the
    // job has started must still stop it.
    core_->ClearAbort();
    // The think time and start are known before the job starts, for GetThinkTimeLeft.
    core_->thinkTime.store(jobParams_.thinkTime, std::memory_order_relaxed);
    core_->startTime.store(ChessClockCentiseconds(), std::memory_order_relaxed);
    if (cvars::chess_useThreading.GetInt() != 0) {
        // Set before the job is submitted: a very short job could otherwise clear the flag first,
        // and setting it afterwards would leave IsThinking true for good.
        jobRunning_.store(true, std::memory_order_release);
        jobSlot_ = SubmitBackgroundJob(&ChessEngine::ThinkJobEntry, this, nullptr);
        if (jobSlot_ >= 0) return;
        jobRunning_.store(false, std::memory_order_release);
        VK2_ERROR("Brenk: no background job for the think; thinking on this thread");
    }
    // Inline, the search and the owner's callbacks finish before this returns, and IsThinking
    // stays false throughout.
    ThinkJob();
}

void ChessEngine::ThinkJobEntry(void* engine, void*)
{
    ChessEngine* self = static_cast<ChessEngine*>(engine);
    self->ThinkJob();
    // This must stay the job's last access to the engine, since the destructor may proceed as soon
    // as it reads false. The release pairs with the acquire in IsThinking, making the job's writes
    // visible to the main thread.
    self->jobRunning_.store(false, std::memory_order_release);
}

void ChessEngine::ThinkJob()
{
    int depth = jobParams_.depth;
    if (depth < 1) depth = 1;
    if (depth > 60) depth = 60;
    core_->depthLimit = depth;
    core_->thinkTime.store(jobParams_.thinkTime, std::memory_order_relaxed);
    ChessMove move;
    int score;
    core_->Search(&move, &score, false);
    // A think that was replaced by a newer request ends silently; the owner hears only from the
    // one that follows.
    if (!thinkRequested_.load(std::memory_order_acquire) && jobOwner_) {
        static const ChessThinkParams kDefaults;
        jobOwner_->OnEngineSearchEnd(*this, jobParamsSource_ ? *jobParamsSource_ : kDefaults);
    }
}

void ChessEngine::ReportLine(const ChessMove* moves, int count, int score)
{
    if (thinkRequested_.load(std::memory_order_acquire) || !jobOwner_) return;
    ChessMoveLine line;
    if (count > 16) count = 16;
    line.count = uint32_t(count);
    for (int i = 0; i < count; ++i) line.moves[i] = moves[i];
    // The line stores 16 bits, so the score is clamped instead of wrapping: 40000 becomes 32767.
    line.score = int16_t(score < -32768 ? -32768 : score > 32767 ? 32767 : score);
    line.nextIndex = 0;
    jobOwner_->OnEngineLine(line);
    linesReported_.fetch_add(1, std::memory_order_relaxed);
}

void ChessEngine::Update()
{
    if (!core_) return;
    // The parked position goes first, so that a think parked with it searches the new position.
    // Both can happen in one call.
    if (hasPending_ && !IsThinking()) {
        ApplyFen(pendingPosition_.CStr());
        hasPending_ = false;
        pendingPosition_.Clear();
    }
    if (thinkRequested_.load(std::memory_order_acquire) && !IsThinking()) {
        thinkRequested_.store(false, std::memory_order_relaxed);
        linesReported_.store(0, std::memory_order_relaxed);
        RunThink();
    }
}

bool ChessEngine::ApplyFen(const char* text)
{
    // Parsing into a local position leaves the core untouched when the text is bad.
    ChessPosition pos;
    if (!pos.ReadFen(text)) {
        VK2_ERROR("Brenk: the position was not changed");
        return false;
    }
    return core_->SetPosition(pos, true);
}

void ChessEngine::SetPositionFen(const char* text)
{
    if (!core_) return;
    if (IsThinking()) {
        // Only one position is parked, so a later call replaces an earlier one.
        pendingPosition_ = text ? text : "";
        hasPending_ = true;
        core_->Abort(kAbortNewRequest);
        return;
    }
    ApplyFen(text);
}

void ChessEngine::ApplyMoveChecked(const char* text)
{
    if (!core_) return;
    // Unlike a position, a move is not parked: it is dropped, and the caller has to enter it
    // again.
    if (IsThinking()) {
        Log(LogLevel::ERROR, "ChessEngine", __LINE__, "Brenk: Can not enter move, because think previos move");
        return;
    }
    ChessMove m = MoveFromText(text);
    // The move is played on a copy, so a rejected one leaves the game position as it was.
    ChessPosition next = core_->position;
    if (!m.IsValid() || !next.ApplyMoveText(text)) {
        Log(LogLevel::ERROR, "ChessEngine", __LINE__, "You can not apply invalid chess move into Brenk");
        return;
    }
    if (!core_->SetPosition(next, false)) return;
    core_->board->state->clock = 1;
}

float ChessEngine::GetThinkTimeLeft() const
{
    // An inline think also gives -1, as only a background job sets the flag. A job past its limit
    // gives 0.
    if (!core_ || !IsThinking()) return -1.0f;
    float left = core_->thinkTime.load(std::memory_order_relaxed) - float(ElapsedSeconds(*core_));
    return left > 0.0f ? left : 0.0f;
}

void ChessEngine::GetOpeningMoves(ChessOpeningMoves& out) const
{
    out.count = 0;
    if (!core_ || !core_->searcher->book) return;
    BookCandidate list[kMaxBookCandidates];
    int n = core_->searcher->book->CollectCandidates(core_->position, list);
    for (int i = 0; i < n && i < 256; ++i) out.moves[out.count++] = OpeningBook::ToMove(list[i], core_->position.side);
}

void ChessEngine::AbortSearch()
{
    if (core_) core_->Abort(kAbortNewRequest);
}

const char* ChessEngine::GetFen() const
{
    static const ChessPosition kStart;
    return WriteFen(core_ ? core_->position : kStart);
}

bool ChessEngine::QueryMove(ChessMove move, ChessMoveQuery& out)
{
    // Reset first, so a false return leaves default answers and not those of an earlier query.
    out = ChessMoveQuery();
    if (!core_ || IsThinking()) return false;
    // At rest the board stands at the game position; the in-check flag is
    // refreshed first, as a search does before it starts.
    core_->board->ResetSearchState();
    QueryChessMove(*core_->board, move, out);
    return true;
}

const char* ChessEngine::MoveToText(ChessMove move)
{
    char text[8];
    FormatMove(move, text);
    return FormatTemp("%s", text);
}

ChessMove ChessEngine::MoveFromText(const char* text)
{
    int from = 0, to = 0, promo = 0;
    if (!ParseMoveSquares(text, &from, &to, &promo)) return kNoMove;
    if (promo) return ChessMove(uint8_t(from), uint8_t(PieceFromLetter(promo)), uint8_t(to), 0x17);
    return ChessMove(uint8_t(from), 6, uint8_t(to), 6);
}

void ChessEngine::MatchesExpectedLine(ChessMove move, ChessMoveLine& line)
{
    // The line runs own move, expected reply, own next move: the reply sits
    // one after the next index.
    int next = line.nextIndex;
    int count = int(line.count > 16 ? 16 : line.count);
    // Needs the reply at next + 1 and the own move at next + 2. With 5 moves, index 0 can advance
    // to 2 and then to 4, where the line is used up and emptied; fewer than 3 moves empty it at
    // once.
    if (next > count - 3) {
        line.count = 0;
        line.score = -32000;
        line.nextIndex = 0;
        return;
    }
    char a[8], b[8];
    FormatMove(move, a);
    FormatMove(line.moves[next + 1], b);
    // Compared as text because moves made by MoveFromText carry fixed piece and flag values, not
    // those of the board.
    if (std::strcmp(a, b) == 0) {
        line.nextIndex = uint16_t(next + 2);
        return;
    }
    line.count = 0;
    line.score = -32000;
    line.nextIndex = 0;
}

int32_t ChessEngine::PlayerTypeFromName(const char* name)
{
    // Null and unknown names both give 3; the comparison is case-sensitive.
    if (!name) return 3;
    if (std::strcmp(name, "ai") == 0) return 0;
    if (std::strcmp(name, "local") == 0) return 1;
    if (std::strcmp(name, "remote") == 0) return 2;
    return 3;
}

}  // namespace vk2
