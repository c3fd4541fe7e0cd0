#pragma once
// The pattern functions of the string table (find, match, gmatch, gsub and
// the old name gfind) run by a matcher of our own with Lua 5.1's pattern
// rules and results, under two bounds the library's matcher lacks:
//
// - depth: the matcher recurses once or twice for every repeated item and
//   capture bracket, so a pattern with more than kMaxPatternItems of "?",
//   "*", "+", "-", "(" and ")" fails with "pattern too complex" before it
//   can overflow the C stack;
// - work: backtracking can take exponential time ("(.-)" repeated against a
//   long subject), so one call may take at most kMaxPatternSteps steps
//   before it fails with "pattern too complex (...)". Every
//   kPatternCheckSteps steps the running script's time budget and the quit
//   signal are checked as well (ScriptServer::CheckLibraryBudget), so time
//   spent here counts like time spent in the script itself.
//
// A plain find (the fourth argument, or a pattern without special
// characters) searches in linear time. string.rep of an empty string
// returns at once whatever the count.

#include <cstdint>

#include "script/lua_api.h"

namespace vk2 {

// 200 items need at most about 25 KB of stack, well within a 128 KB job
// thread's.
constexpr int kMaxPatternItems = 200;
// About a second of matching on a slow machine; ordinary patterns need a
// few steps per subject character.
constexpr uint64_t kMaxPatternSteps = 200'000'000;
constexpr uint64_t kPatternCheckSteps = 1u << 16;

// Replaces the functions in the string table. Expects the string library
// to be open; the state should belong to a ScriptServer for the budget
// checks (other states only get the step bound).
void GuardStringPatterns(lua_State* L);

}  // namespace vk2
