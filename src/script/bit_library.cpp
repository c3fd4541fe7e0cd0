/*
 * Script arguments become 32-bit unsigned words, one C++ operator is applied, and the word goes
 * back as a script number between 0 and 4294967295. The functions keep no state; a missing or
 * non-numeric argument raises a Lua error while it is being read. The opener hands the whole table
 * to Lua and leaves the library table as its one result.
 */
#include "script/bit_library.h"

#include <cstdint>

#include "script/script_types.h"

namespace vk2 {

namespace {

// Numbers and numeric text, truncated toward zero through 64 bits, low 32 used.
uint32_t Arg(lua_State* L, int index) { return ScriptTruncToUInt(luaL_checknumber(L, index)); }

int Result(lua_State* L, uint32_t v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
}

int BitNot(lua_State* L) { return Result(L, ~Arg(L, 1)); }

template <typename Op>
int Fold(lua_State* L, Op op) {
    // The first argument seeds the fold, so a single argument comes back unchanged as a 32-bit
    // word. For band(12, 10, 8), v goes 12, then 8, then 8.
    uint32_t v = Arg(L, 1);
    const int n = lua_gettop(L);
    for (int i = 2; i <= n; ++i) v = op(v, Arg(L, i));
    return Result(L, v);
}

int BitAnd(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a & b; }); }
int BitOr(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a | b; }); }
int BitXor(lua_State* L) { return Fold(L, [](uint32_t a, uint32_t b) { return a ^ b; }); }

int LeftShift(lua_State* L) {
    // C++ leaves shifts of 32 or more undefined, so the count wraps at 32: a count of 33 shifts by
    // 1.
    const uint32_t a = Arg(L, 1), n = Arg(L, 2) & 31u;
    return Result(L, a << n);
}

// Despite its name, a logical shift of the unsigned value (zeros shifted in);
// scripts rely on it.
int RightShift(lua_State* L) {
    const uint32_t a = Arg(L, 1), n = Arg(L, 2) & 31u;
    return Result(L, a >> n);
}

int Mod(lua_State* L) {
    const uint32_t a = Arg(L, 1), b = Arg(L, 2);
    // Tested after truncation, so a divisor of 0.5 is also refused.
    if (b == 0) return luaL_error(L, "bit.mod: division by zero");
    return Result(L, a % b);
}

const luaL_Reg kFunctions[] = {
    {"bnot", BitNot},       {"band", BitAnd},        {"bor", BitOr}, {"bxor", BitXor},
    {"lshift", LeftShift},  {"arshift", RightShift}, {"mod", Mod},   {nullptr, nullptr},
};

}  // namespace

int luaopen_bit(lua_State* L) {
    luaL_register(L, "bit", kFunctions);
    return 1;
}

}  // namespace vk2
