#pragma once
// The "bit" library: 32-bit unsigned bit operations on script numbers.

#include "script/lua_api.h"

namespace vk2 {

// Opens the library as the global table "bit" (called like the standard
// library openers).
int luaopen_bit(lua_State* L);

}  // namespace vk2
