/*
 * Identifies script values on the Lua stack and turns script numbers into C++ integers. A userdata
 * is recognised through its metatable: SetScriptTypeTag stores the address of a tag there and
 * CheckScriptTypeTag compares that address, which both GetScriptType and ToTaggedUserdata rely on.
 * The tags therefore matter by address, not by their text.
 */
#include "script/script_types.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vk2 {

const char kScriptTypeTagKey[] = "VK2_SCRIPT_TYPE_TAG";
const char kObjectTag[] = "OBJECT_TAG";
const char kVec3Tag[] = "VECTOR_TAG";
const char kVec2Tag[] = "VEC2_TAG";
const char kQuatTag[] = "QUAT_TAG";

bool CheckScriptTypeTag(lua_State* L, const char* tag) {
    lua_pushlightuserdata(L, const_cast<char*>(kScriptTypeTagKey));
    // The raw lookup bypasses metamethods. Its result, nil if the key is absent, lies above the
    // metatable, so the pop of two removes both.
    lua_rawget(L, -2);
    const bool match = lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == tag;
    lua_pop(L, 2);
    return match;
}

void SetScriptTypeTag(lua_State* L, int index, const char* tag) {
    // The pushes below would shift a relative index, so it is made absolute first: with 3 values
    // on the stack, -1 becomes 3. Pseudo-indices such as the registry stay as they are.
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    lua_pushlightuserdata(L, const_cast<char*>(kScriptTypeTagKey));
    lua_pushlightuserdata(L, const_cast<char*>(tag));
    lua_rawset(L, table);
}

ScriptType GetScriptType(lua_State* L, int position) {
    switch (lua_type(L, position)) {
        case LUA_TNUMBER: return kScriptNumber;
        case LUA_TSTRING: return kScriptString;
        case LUA_TBOOLEAN: return kScriptBoolean;
        case LUA_TFUNCTION: return kScriptFunction;
        case LUA_TTABLE: return kScriptTable;
        case LUA_TNIL: return kScriptNil;
        case LUA_TUSERDATA: break;
        default: return kScriptOther;
    }
    static const struct {
        const char* tag;
        ScriptType type;
    } kTags[] = {{kObjectTag, kScriptObject},
                 {kVec3Tag, kScriptVec3},
                 {kVec2Tag, kScriptVec2},
                 {kQuatTag, kScriptQuat}};
    if (!lua_getmetatable(L, position)) return kScriptOther;
    for (const auto& t : kTags) {
        // CheckScriptTypeTag pops the table it tests, so each round hands it a copy and keeps the
        // original for the next tag.
        lua_pushvalue(L, -1);
        if (CheckScriptTypeTag(L, t.tag)) {
            lua_pop(L, 1);
            return t.type;
        }
    }
    lua_pop(L, 1);
    return kScriptOther;
}

void* ToTaggedUserdata(lua_State* L, int index, const char* tag) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    if (!CheckScriptTypeTag(L, tag)) return nullptr;
    return lua_touserdata(L, index);
}

int ScriptRoundToInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);  // the default rounding mode: halves to even
    if (r >= 2147483647.0) return std::numeric_limits<int>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

int ScriptTruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int64_t ScriptTruncToInt64(double v) {
    if (std::isnan(v)) return 0;
    // As a double this literal rounds to 2^63, one past the largest int64_t, so >= also catches
    // the first value whose cast would be undefined.
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

uint32_t ScriptTruncToUInt(double v) {
    // Values that fit 64 bits wrap instead of saturating: 4294967298.0 gives 2.
    return static_cast<uint32_t>(static_cast<uint64_t>(ScriptTruncToInt64(v)));
}

}  // namespace vk2
