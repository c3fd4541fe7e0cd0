/*
 * Keeps a first-in, first-out list of levels to test and a flag that stays set while the last one
 * runs, until a start call finds the list empty.
 */
#include "entity/gameplay_tests.h"

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"

namespace vk2::ai {

namespace {

std::vector<GameplayTestEntry> g_queue;
bool g_testRun = false;

}  // namespace

void ClearGameplayTests()
{
    g_queue.clear();
    g_testRun = false;
}

void QueueTestGameplay(const char* level, GameplayType type) { g_queue.push_back({level ? level : "", type}); }

void StartNextTestGameplay()
{
    if (g_queue.empty()) {
        g_testRun = false;
        return;
    }
    g_testRun = true;
    // Copied, because the erase on the next line would leave a reference to the front element
    // invalid.
    const GameplayTestEntry entry = g_queue.front();
    g_queue.erase(g_queue.begin());
    cvars::sv_gameMode.SetInt(entry.type);
    const std::string command = "map " + entry.level + "\n";
    AppendCommandText(command.c_str());
}

bool IsGameplayTestRun() { return g_testRun; }

const std::vector<GameplayTestEntry>& GameplayTestQueue() { return g_queue; }

}  // namespace vk2::ai
