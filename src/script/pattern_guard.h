#pragma once
// A bound on the complexity of Lua patterns. Lua 5.1's matcher recurses on
// the C stack once or twice for every repeated single-character item and
// every capture bracket, with no limit of its own, so one long pattern can
// overflow the stack and end the process. The pattern functions of the
// string table are wrapped with a count of the characters that can start
// such recursion; a pattern above the bound fails with "pattern too complex".

#include "script/lua_api.h"

namespace vk2 {

// The most "?", "*", "+", "-", "(" and ")" a pattern may hold. 200 items
// need about 20 KB of stack, well within a 128 KB job thread's.
constexpr int kMaxPatternItems = 200;

// Wraps string.find, string.match, string.gmatch, string.gsub and, where the
// library has it, string.gfind. Expects the string library to be open.
void GuardStringPatterns(lua_State* L);

}  // namespace vk2
