#pragma once
// Time control of a think: a fixed time per move and an iteration limit,
// checked after each iteration, after each root move and every 5000 nodes.
#include <cstdint>

namespace vk2 {

struct ChessSearchCore;

// Centiseconds of the monotonic clock.
int64_t ChessClockCentiseconds();

void SetTimeLimits(ChessSearchCore& core);
double ElapsedSeconds(const ChessSearchCore& core);
bool CheckAfterIteration(ChessSearchCore& core);
bool CheckAfterRootMove(ChessSearchCore& core);
bool CheckInTree(ChessSearchCore& core);

}  // namespace vk2
