#include "script/pattern_guard.h"

namespace vk2 {

namespace {

// Counts every character that may be a repetition or a capture bracket.
// Characters inside sets or after "%" are counted too, so the count is an
// upper bound on the items that recurse; plain text, anchors, "%b", "%f"
// and back-references do not recurse and cost nothing.
bool IsTooComplex(const char* pattern, size_t length) {
    int items = 0;
    for (size_t i = 0; i < length; ++i) {
        switch (pattern[i]) {
        case '?': case '*': case '+': case '-': case '(': case ')':
            if (++items > kMaxPatternItems) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Runs in place of the library function (upvalue 1), on the same stack, so
// that the library's own argument errors read as before.
int GuardedPatternCall(lua_State* L) {
    const lua_CFunction original = lua_tocfunction(L, lua_upvalueindex(1));
    const int type = lua_type(L, 2);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* pattern = lua_tolstring(L, 2, &length);
        if (IsTooComplex(pattern, length)) return luaL_error(L, "pattern too complex");
    }
    return original(L);
}

}  // namespace

void GuardStringPatterns(lua_State* L) {
    static const char* const kFunctions[] = {"find", "match", "gmatch", "gsub", "gfind"};
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (const char* name : kFunctions) {
        lua_getfield(L, -1, name);
        if (!lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushcclosure(L, &GuardedPatternCall, 1);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

}  // namespace vk2
