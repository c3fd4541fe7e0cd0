#pragma once
// The queue of gameplay test runs: levels with a game mode, started one after
// another ("map <level>" with sv_gameMode set), and the flag that a series
// runs. Main thread only.
#include <string>
#include <vector>

#include "entity/gameplay_rules.h"

namespace vk2::ai {

struct GameplayTestEntry {
    std::string level;  // kept whole
    GameplayType type;
};

// Empties the queue and clears the test-run flag.
void ClearGameplayTests();
void QueueTestGameplay(const char* level, GameplayType type);
// An empty queue clears the flag; otherwise the flag is set, sv_gameMode
// takes the first entry's type, "map <level>" is appended to the command
// buffer and the entry leaves the queue.
void StartNextTestGameplay();
bool IsGameplayTestRun();
const std::vector<GameplayTestEntry>& GameplayTestQueue();

}  // namespace vk2::ai
