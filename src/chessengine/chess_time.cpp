/*
 * Turns a think time in seconds into centisecond deadlines and polls them, together with the abort
 * flag, at three levels of the search. A check that finds the time used up calls Abort, so later
 * checks return true at once. SetTimeLimits has to run first, because the checks compare the clock
 * with the deadlines it sets.
 */
#include "chessengine/chess_time.h"

#include <chrono>

#include "chessengine/chess_search.h"

namespace vk2 {

int64_t ChessClockCentiseconds()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::centi>>(steady_clock::now().time_since_epoch()).count();
}

void SetTimeLimits(ChessSearchCore& core)
{
    int64_t now = ChessClockCentiseconds();
    core.startTime.store(now, std::memory_order_relaxed);
    float t = core.thinkTime.load(std::memory_order_relaxed);
    if (!(t > 0.0f)) t = 0.0f;  // also refuses NaN
    if (t > 1.0e6f) t = 1.0e6f;
    int64_t limit = now + int64_t(t * 100.0f);
    core.softDeadline = core.perMoveDeadline = core.hardDeadline = limit;
}

double ElapsedSeconds(const ChessSearchCore& core)
{
    return double(ChessClockCentiseconds() - core.startTime.load(std::memory_order_relaxed)) * 0.01;
}

bool CheckAfterIteration(ChessSearchCore& core)
{
    if (core.Aborted()) return true;
    // Reaching the iteration limit ends the think without setting the abort flag. The count raised
    // here also feeds CheckInTree.
    if (++core.iterationsDone >= core.maxIterations) return true;
    if (ChessClockCentiseconds() >= core.softDeadline && core.stopAllowed) {
        core.Abort(kAbortTime);
        return true;
    }
    return false;
}

bool CheckAfterRootMove(ChessSearchCore& core)
{
    if (core.Aborted()) return true;
    int64_t now = ChessClockCentiseconds();
    if (now >= core.hardDeadline || (now >= core.perMoveDeadline && core.stopAllowed)) {
        core.Abort(kAbortTime);
        return true;
    }
    return false;
}

bool CheckInTree(ChessSearchCore& core)
{
    if (core.Aborted()) return true;
    // Until three iterations are counted, the clock cannot stop the search here, however short the
    // think time.
    if (ChessClockCentiseconds() >= core.hardDeadline && core.iterationsDone >= 3) {
        core.Abort(kAbortTime);
        return true;
    }
    return false;
}

}  // namespace vk2
