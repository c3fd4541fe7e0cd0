#include "script/pattern_guard.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "script/script_server.h"

namespace vk2 {

namespace {

// Lua 5.1's limit on the captures of one pattern.
constexpr int kMaxCaptures = LUA_MAXCAPTURES;
constexpr ptrdiff_t kOpenCapture = -1;
constexpr ptrdiff_t kPositionCapture = -2;
// The characters that make a find a pattern search.
constexpr const char kMagicCharacters[] = "^$*+?.([%-";

inline int Byte(char c) { return static_cast<unsigned char>(c); }

// Counts every character that may be a repetition or a capture bracket.
// Characters inside sets or after "%" are counted too, so the count is an
// upper bound on the items that recurse; plain text, anchors, "%b", "%f"
// and back-references do not recurse and cost nothing.
bool IsTooDeep(const char* pattern, size_t length) {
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

// One match attempt's state. Patterns end at their first zero byte (Lua
// 5.1 strings always have one after their last character), subjects at
// `end`.
struct Matcher {
    lua_State* L;
    const char* subject;
    const char* end;
    int level = 0;
    struct {
        const char* start;
        ptrdiff_t length;
    } captures[kMaxCaptures];
    uint64_t steps = 0;
    uint64_t nextCheck = kPatternCheckSteps;

    Matcher(lua_State* state, const char* s, size_t length) : L(state), subject(s), end(s + length) {}

    void Step(uint64_t n = 1) {
        steps += n;
        if (steps >= nextCheck) Check();
    }

    void Check() {
        nextCheck = steps + kPatternCheckSteps;
        if (steps > kMaxPatternSteps)
            luaL_error(L, "pattern too complex (more than %d steps)", static_cast<int>(kMaxPatternSteps));
        ScriptServer::CheckLibraryBudget(L);
    }
};

bool ClassMatches(int c, int cls) {
    bool result;
    switch (std::tolower(cls)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return cls == c;
    }
    return std::isupper(cls) ? !result : result;
}

// The end of the single-character class at p.
const char* ClassEnd(Matcher& m, const char* p) {
    switch (*p++) {
    case '%':
        if (*p == '\0') luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') ++p;
        // The first character is part of the set even when it is "]".
        do {
            if (*p == '\0') luaL_error(m.L, "malformed pattern (missing ']')");
            if (*p++ == '%' && *p != '\0') ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// A set from "[" at p to its "]" at last.
bool SetMatches(int c, const char* p, const char* last) {
    bool inside = true;
    if (p[1] == '^') {
        inside = false;
        ++p;
    }
    while (++p < last) {
        if (*p == '%') {
            ++p;
            if (ClassMatches(c, Byte(*p))) return inside;
        } else if (p[1] == '-' && p + 2 < last) {
            p += 2;
            if (Byte(p[-2]) <= c && c <= Byte(*p)) return inside;
        } else if (Byte(*p) == c) {
            return inside;
        }
    }
    return !inside;
}

bool SingleMatches(int c, const char* p, const char* classEnd) {
    switch (*p) {
    case '.': return true;
    case '%': return ClassMatches(c, Byte(p[1]));
    case '[': return SetMatches(c, p, classEnd - 1);
    default: return Byte(*p) == c;
    }
}

const char* Match(Matcher& m, const char* s, const char* p);

// "%bxy" at s; p points at x.
const char* MatchBalance(Matcher& m, const char* s, const char* p) {
    if (p[0] == '\0' || p[1] == '\0') luaL_error(m.L, "unbalanced pattern");
    if (s >= m.end || *s != p[0]) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < m.end) {
        m.Step();
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// The longest run of the item first, then shorter ones.
const char* MaxExpand(Matcher& m, const char* s, const char* p, const char* classEnd) {
    ptrdiff_t count = 0;
    while (s + count < m.end && SingleMatches(Byte(s[count]), p, classEnd)) {
        m.Step();
        ++count;
    }
    for (; count >= 0; --count) {
        if (const char* result = Match(m, s + count, classEnd + 1)) return result;
    }
    return nullptr;
}

// The shortest run of the item first, then longer ones.
const char* MinExpand(Matcher& m, const char* s, const char* p, const char* classEnd) {
    for (;;) {
        if (const char* result = Match(m, s, classEnd + 1)) return result;
        m.Step();
        if (s < m.end && SingleMatches(Byte(*s), p, classEnd))
            ++s;
        else
            return nullptr;
    }
}

const char* StartCapture(Matcher& m, const char* s, const char* p, ptrdiff_t what) {
    if (m.level >= kMaxCaptures) luaL_error(m.L, "too many captures");
    m.captures[m.level].start = s;
    m.captures[m.level].length = what;
    ++m.level;
    const char* result = Match(m, s, p);
    if (!result) --m.level;
    return result;
}

const char* EndCapture(Matcher& m, const char* s, const char* p) {
    int open = m.level - 1;
    while (open >= 0 && m.captures[open].length != kOpenCapture) --open;
    if (open < 0) luaL_error(m.L, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* result = Match(m, s, p);
    if (!result) m.captures[open].length = kOpenCapture;
    return result;
}

// "%1" to "%9": the text of a closed capture again.
const char* MatchBackReference(Matcher& m, const char* s, int digit) {
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kOpenCapture)
        luaL_error(m.L, "invalid capture index");
    // A position capture never matches (its length reads as huge).
    const size_t length = static_cast<size_t>(m.captures[index].length);
    m.Step(1 + (m.captures[index].length > 0 ? length / 16 : 0));
    if (static_cast<size_t>(m.end - s) >= length && std::memcmp(m.captures[index].start, s, length) == 0)
        return s + length;
    return nullptr;
}

// The match of the pattern at p against the subject from s: the end of
// the matched text, or null.
const char* Match(Matcher& m, const char* s, const char* p) {
    for (;;) {
        m.Step();
        switch (*p) {
        case '\0':
            return s;
        case '(':
            if (p[1] == ')') return StartCapture(m, s, p + 2, kPositionCapture);
            return StartCapture(m, s, p + 1, kOpenCapture);
        case ')':
            return EndCapture(m, s, p + 1);
        case '$':
            if (p[1] == '\0') return s == m.end ? s : nullptr;
            break;
        case '%':
            if (p[1] == 'b') {
                s = MatchBalance(m, s, p + 2);
                if (!s) return nullptr;
                p += 4;
                continue;
            }
            if (p[1] == 'f') {
                p += 2;
                if (*p != '[') luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* classEnd = ClassEnd(m, p);
                const int previous = s == m.subject ? 0 : Byte(s[-1]);
                const int current = s < m.end ? Byte(*s) : 0;
                if (SetMatches(previous, p, classEnd - 1) || !SetMatches(current, p, classEnd - 1)) return nullptr;
                p = classEnd;
                continue;
            }
            if (std::isdigit(Byte(p[1]))) {
                s = MatchBackReference(m, s, Byte(p[1]));
                if (!s) return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single-character class, perhaps repeated.
        const char* classEnd = ClassEnd(m, p);
        const bool here = s < m.end && SingleMatches(Byte(*s), p, classEnd);
        switch (*classEnd) {
        case '?':
            if (here) {
                if (const char* result = Match(m, s + 1, classEnd + 1)) return result;
            }
            p = classEnd + 1;
            continue;
        case '*':
            return MaxExpand(m, s, p, classEnd);
        case '+':
            return here ? MaxExpand(m, s + 1, p, classEnd) : nullptr;
        case '-':
            return MinExpand(m, s, p, classEnd);
        default:
            if (!here) return nullptr;
            ++s;
            p = classEnd;
            continue;
        }
    }
}

// Capture i of a match from s to e; without captures, capture 0 is the
// whole match.
void PushCapture(Matcher& m, int i, const char* s, const char* e) {
    if (i >= m.level) {
        if (i != 0) luaL_error(m.L, "invalid capture index");
        lua_pushlstring(m.L, s, static_cast<size_t>(e - s));
        return;
    }
    const ptrdiff_t length = m.captures[i].length;
    if (length == kOpenCapture) luaL_error(m.L, "unfinished capture");
    if (length == kPositionCapture)
        lua_pushinteger(m.L, m.captures[i].start - m.subject + 1);
    else
        lua_pushlstring(m.L, m.captures[i].start, static_cast<size_t>(length));
}

// All captures (or the whole match when s is given and there are none).
int PushCaptures(Matcher& m, const char* s, const char* e) {
    const int count = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i) PushCapture(m, i, s, e);
    return count;
}

// A string position: negative counts back from the end.
ptrdiff_t RelativePosition(lua_Integer position, size_t length) {
    return position >= 0 ? static_cast<ptrdiff_t>(position)
                         : static_cast<ptrdiff_t>(length) + static_cast<ptrdiff_t>(position) + 1;
}

void CheckDepth(lua_State* L, const char* pattern, size_t length) {
    if (IsTooDeep(pattern, length)) luaL_error(L, "pattern too complex");
}

int FindOrMatch(lua_State* L, bool find) {
    size_t subjectLength = 0, patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &subjectLength);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), subjectLength) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > subjectLength)
        init = static_cast<ptrdiff_t>(subjectLength);
    if (find && (lua_toboolean(L, 4) || !std::strpbrk(p, kMagicCharacters))) {
        // memmem searches in linear time; the whole pattern, zero bytes too.
        const void* hit = memmem(s + init, subjectLength - static_cast<size_t>(init), p, patternLength);
        if (hit) {
            const ptrdiff_t at = static_cast<const char*>(hit) - s;
            lua_pushinteger(L, at + 1);
            lua_pushinteger(L, at + static_cast<ptrdiff_t>(patternLength));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    CheckDepth(L, p, patternLength);
    Matcher m(L, s, subjectLength);
    const bool anchored = *p == '^';
    if (anchored) ++p;
    const char* start = s + init;
    do {
        m.level = 0;
        if (const char* e = Match(m, start, p)) {
            if (!find) return PushCaptures(m, start, e);
            lua_pushinteger(L, start - s + 1);
            lua_pushinteger(L, e - s);
            return PushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (start++ < m.end && !anchored);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFirst(lua_State* L) { return FindOrMatch(L, false); }

// The iterator of gmatch: upvalues subject, pattern and the next start.
int NextMatch(lua_State* L) {
    size_t subjectLength = 0, patternLength = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &subjectLength);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    CheckDepth(L, p, patternLength);
    Matcher m(L, s, subjectLength);
    // "^" has no special meaning here, as in Lua 5.1.
    for (const char* start = s + lua_tointeger(L, lua_upvalueindex(3)); start <= m.end; ++start) {
        m.level = 0;
        if (const char* e = Match(m, start, p)) {
            lua_Integer next = e - s;
            if (e == start) ++next;  // an empty match: go on one further
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(m, start, e);
        }
    }
    return 0;
}

int MatchAll(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &NextMatch, 3);
    return 1;
}

// One replacement of gsub: the text from s to e matched.
void AddReplacement(Matcher& m, luaL_Buffer& b, const char* s, const char* e) {
    lua_State* L = m.L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, 3, &length);
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != '%') {
                luaL_addchar(&b, text[i]);
                continue;
            }
            // A "%" at the very end adds the string's terminating zero, as in Lua 5.1.
            ++i;
            const char c = text[i];
            if (!std::isdigit(Byte(c))) {
                luaL_addchar(&b, c);
            } else if (c == '0') {
                luaL_addlstring(&b, s, static_cast<size_t>(e - s));
            } else {
                PushCapture(m, c - '1', s, e);
                luaL_addvalue(&b);
            }
        }
        return;
    }
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(L, -1)) {
        // false or nil keeps the matched text.
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&b);
}

int Substitute(lua_State* L) {
    size_t subjectLength = 0;
    const char* s = luaL_checklstring(L, 1, &subjectLength);
    size_t patternLength = 0;
    const char* p = luaL_checklstring(L, 2, &patternLength);
    const int replacementType = lua_type(L, 3);
    const int maxReplacements = luaL_optint(L, 4, static_cast<int>(subjectLength + 1));
    luaL_argcheck(L, replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                         replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    CheckDepth(L, p, patternLength);
    const bool anchored = *p == '^';
    if (anchored) ++p;
    Matcher m(L, s, subjectLength);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    const char* at = s;
    int count = 0;
    while (count < maxReplacements) {
        m.level = 0;
        const char* e = Match(m, at, p);
        if (e) {
            ++count;
            AddReplacement(m, b, at, e);
        }
        if (e && e > at)
            at = e;
        else if (at < m.end)
            luaL_addchar(&b, *at++);
        else
            break;
        if (anchored) break;
    }
    luaL_addlstring(&b, at, static_cast<size_t>(m.end - at));
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

// string.rep of an empty string or a count below one is the empty string
// at once (the library would loop the count through); the rest goes to
// the library (upvalue 1), whose buffer the memory limit bounds.
int Repeat(lua_State* L) {
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const int count = luaL_checkint(L, 2);
    if (length == 0 || count <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

}  // namespace

void GuardStringPatterns(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"find", &Find}, {"match", &MatchFirst}, {"gmatch", &MatchAll}, {"gsub", &Substitute},
    };
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (const luaL_Reg& f : kFunctions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    // The old name, where the library has it.
    lua_getfield(L, -1, "gfind");
    const bool hasOldName = lua_iscfunction(L, -1);
    lua_pop(L, 1);
    if (hasOldName) {
        lua_pushcfunction(L, &MatchAll);
        lua_setfield(L, -2, "gfind");
    }
    lua_getfield(L, -1, "rep");
    if (lua_iscfunction(L, -1)) {
        lua_pushcclosure(L, &Repeat, 1);
        lua_setfield(L, -2, "rep");
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace vk2
