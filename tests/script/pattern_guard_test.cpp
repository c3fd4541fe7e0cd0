// The bound on pattern complexity: long patterns fail cleanly, ordinary
// ones behave exactly as the unwrapped string library.
#include <string>

#include "script_fixture.h"

namespace vk2::test {
namespace {

// Runs every case protected and joins the outcomes, one line each: the
// results (with their types) or the error message.
const char kCases[] = R"lua(
local cases = {
  {'find', 'hello world', 'o w'},
  {'find', 'hello world', 'l+'},
  {'find', 'hello world', 'l', 5},
  {'find', 'a.b', '.', 1, true},
  {'find', 'a+b', '+', 1, true},
  {'find', 'abc', ''},
  {'find', 'abc', 'x*', 10},
  {'find', 12345, 3},
  {'find', 'key = value', '(%w+)%s*=%s*(%w+)'},
  {'find', 'f(a(b)c)', '%b()'},
  {'find', 'THE (quick) fox', '%f[%a]%a+'},
  {'match', 'hello world', '^(%a+)'},
  {'match', 'hello world', '()ll()'},
  {'match', '  trim  ', '^%s*(.-)%s*$'},
  {'match', 'aa', '(a)%1'},
  {'match', 'x=1, y=2', '[xy]=(%d)'},
  {'match', 'abc', '[^%a]'},
  {'match', 'date 2024-01-31', '(%d+)-(%d+)-(%d+)'},
  {'gsub', 'hello world', 'o', '0'},
  {'gsub', 'hello world', '(%w+)', '<%1>'},
  {'gsub', 'hello world', '%w+', '%0 %0', 1},
  {'gsub', 'abc', '', '-'},
  {'gsub', '$name is $age', '%$(%w+)', {name = 'Ann', age = 7}},
  {'gsub', 'a,b,,c', ',', function() return ';' end},
  {'gsub', 'abc', '%w', '%2'},
  {'find', 'abc', '%'},
  {'find', 'abc', '(a'},
  {'find', 'abc', 'a)'},
  {'find', 'abc', '[a'},
  {'find', 'abc', '%g'},
  {'find', 'abc'},
  {'find', 'abc', {}},
  {'match', nil, 'a'},
  {'gsub', 'abc', 'b'},
  {'find', string.rep('a', 40), string.rep('(a)', 33)},
  {'find', string.rep('a', 300), string.rep('a?', 100) .. string.rep('a', 100)},
}
local out = {}
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) .. ':' .. tostring(v)
  end
  return table.concat(parts, ' ')
end
for i, c in ipairs(cases) do
  local f = string[c[1]]
  local ok, a, b, c3, d = pcall(function() return f(c[2], c[3], c[4], c[5]) end)
  out[#out + 1] = i .. ' ' .. (ok and show(a, b, c3, d) or ('error ' .. tostring(a)))
end
-- Method calls, the iterators and the old name of gmatch.
local words = {}
for w in ('one two  three'):gmatch('%a+') do words[#words + 1] = w end
for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do words[#words + 1] = k .. v end
if string.gfind then for w in string.gfind('x y', '%a') do words[#words + 1] = w end end
out[#out + 1] = table.concat(words, ',')
out[#out + 1] = show(('hello'):find('l'), ('hello'):match('h(.)'), ('hello'):gsub('l', 'L'))
out[#out + 1] = tostring(select(2, pcall(string.find)))
out[#out + 1] = tostring(select(2, pcall(function() return ('x'):find() end)))
__result = table.concat(out, '\n')
)lua";

std::string RunCases(lua_State* L) {
    if (luaL_loadstring(L, kCases) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        return std::string("failed: ") + lua_tostring(L, -1);
    lua_getfield(L, LUA_GLOBALSINDEX, "__result");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
}

// The bound's error, raised like the library's own pattern errors (with
// the position of the calling script line, when there is one).
bool IsTooComplex(const std::string& message) {
    const std::string tail = "pattern too complex";
    return message == tail || (message.size() > tail.size() + 2 &&
                                message.compare(message.size() - tail.size() - 2, std::string::npos,
                                                ": " + tail) == 0);
}

class PatternGuardTest : public ScriptTest {};

TEST_F(PatternGuardTest, OrdinaryPatternsBehaveAsTheLibraryDoes) {
    lua_State* plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
    const std::string expected = RunCases(plain);
    lua_close(plain);
    ASSERT_EQ(expected.rfind("failed", 0), std::string::npos) << expected;
    ASSERT_NE(expected.find("error"), std::string::npos);
    EXPECT_EQ(RunCases(L()), expected);
}

TEST_F(PatternGuardTest, PatternsAboveTheBoundFailAndTheStateGoesOn) {
    // Each a "?", "*", "+", "-" or bracket counts, wherever it stands.
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find(string.rep('a', 300), string.rep('a?', 201))")));
    EXPECT_EQ(ErrorOf("string.find(string.rep('a', 300), string.rep('a?', 200))"), "");
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('[?]', 201))")));
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('%-', 201))")));
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('()', 100) .. '+')")));
    EXPECT_EQ(ErrorOf("assert(select(2, pcall(string.find, 'x', string.rep('a?', 201))) == 'pattern too complex')"), "");
    // Plain text, anchors, balances and frontiers cost nothing.
    EXPECT_EQ(ErrorOf("assert(string.find(string.rep('ab', 5000), '^' .. string.rep('ab', 5000) .. '$'))"), "");
    EXPECT_EQ(ErrorOf("string.find('x', string.rep('%b<>%f[%w]', 500))"), "");

    // These ended the process on the C stack before.
    const char* const deep[] = {
        "string.find(string.rep('a', 150000), string.rep('a?', 150000))",
        "string.match(string.rep('a', 100000), string.rep('a*', 100000))",
        "string.gsub(string.rep('a', 100000), string.rep('a-', 100000), '')",
        "for _ in string.gmatch(string.rep('a', 100000), string.rep('a+', 100000)) do end",
        "for _ in string.gfind(string.rep('a', 100000), string.rep('a?', 100000)) do end",
        "local s = string.rep('a', 100000) s:find(string.rep('a?', 100000))",
    };
    for (const char* body : deep) EXPECT_TRUE(IsTooComplex(ErrorOf(body))) << body << ": " << ErrorOf(body);
    EXPECT_EQ(Show("string.gsub('hello', 'l+', 'L')"), "heLo");
    EXPECT_FALSE(Run("string.find('x', string.rep('a?', 201))"));
    EXPECT_EQ(std::string(g_scriptServer.GetLastError()).rfind("[string \"test\"]:1: pattern too complex\nStack trace:", 0), 0u)
        << g_scriptServer.GetLastError();
    EXPECT_TRUE(Run("x = select(2, string.gsub('a b c', '%a', '%0%0'))"));
}

}  // namespace
}  // namespace vk2::test
