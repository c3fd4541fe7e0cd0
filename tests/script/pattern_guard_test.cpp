// The string table's pattern functions: ordinary patterns give exactly the
// unwrapped library's results and errors; deep or runaway patterns fail
// cleanly and the state goes on.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/console/cvar.h"
#include "platform/os/quit_signal.h"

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
  -- Positions and plain searches.
  {'find', 'hello', 'l', -2},
  {'find', 'hello', 'h', -100},
  {'find', 'abc', '', 10},
  {'find', 'abc', 'c', 10, true},
  {'find', 'a\0b\0c', 'b\0c', 1, true},
  {'find', 'a.b', 'a.b', 2, true},
  {'match', 'hello', 'l+', 4},
  {'match', 'hello', 'h', 2},
  {'find', 'aaa', '^a', 2},
  -- Classes, their complements and sets.
  {'gsub', 'a1 B2_c\t!', '%a', '.'},
  {'gsub', 'a1 B2_c\t!', '%A', '.'},
  {'gsub', 'a1 B2_c\t!', '%S', '.'},
  {'gsub', 'a1 B2_c\t!', '%W', '.'},
  {'gsub', 'a1 B2_c\t!', '%D', '.'},
  {'gsub', 'a1 B2_c\t!', '%P', '.'},
  {'gsub', 'a1 B2_c\t!', '%L', '.'},
  {'gsub', 'a1 B2_c\t!', '%U', '.'},
  {'gsub', 'a1 B2_c\t!', '%X', '.'},
  {'gsub', 'a1 B2_c\t!', '%c', '.'},
  {'gsub', 'a\0b', '%z', 'Z'},
  {'gsub', 'a\0b', '%Z', 'N'},
  {'match', 'x]y', '[]]'},
  {'match', 'x]y', '[^]]+'},
  {'match', 'a-b', '[a-]+'},
  {'match', 'q-z', '[%a-z]+'},
  {'match', '-a', 'x[-a]'},
  {'match', 'x%y', '[%%]'},
  {'match', '\200\255a', '[\128-\255]+'},
  {'match', 'abc', '%g'},
  {'match', 'a.b', '%.'},
  {'match', 'a\0c', 'a\0d'},
  -- Repetitions, anchors and ends.
  {'match', 'aaab', 'a-b'},
  {'match', 'aaab', 'a*'},
  {'match', 'b', 'a+'},
  {'match', 'ab', 'a?a?b'},
  {'match', 'hello', '.-$'},
  {'match', 'a$b', 'a$b'},
  {'match', 'ab', '^(a)(b)$'},
  {'match', 'x^y', 'x^y'},
  -- Captures, back-references, balances and frontiers.
  {'match', 'abab', '(a)(b)%1%2'},
  {'match', 'xyzxyz', '(x.z)%1'},
  {'match', 'aa', '()a%1'},
  {'match', 'aa', '%0'},
  {'match', 'a', '%1'},
  {'match', 'aa', '(a%1)'},
  {'match', 'x(a(b)c)y', '%b()'},
  {'match', 'x(ab', '%b()'},
  {'match', 'x', '%b'},
  {'match', 'x', '%bx'},
  {'find', 'THE END', '%f[%z]'},
  {'find', 'x', '%fa'},
  {'find', 'x', '%f[a'},
  {'match', 'abc', '()'},
  {'match', 'abc', '(()b())'},
  {'match', 'abc', 'b)'},
  {'find', string.rep('a', 40), string.rep('()', 32)},
  {'find', string.rep('a', 40), string.rep('()', 33)},
  -- Replacements.
  {'gsub', 'abc', 'b', 'x%'},
  {'gsub', 'abc', 'b', '%%'},
  {'gsub', 'abc', 'b', '%x'},
  {'gsub', 'abc', '()b', '%1'},
  {'gsub', 'abc', '(b)', '%2'},
  {'gsub', 'abc', '(b', '%1'},
  {'gsub', 'abc', 'b', 7},
  {'gsub', 123, 2, 9},
  {'gsub', 'aaa', '^a', 'b'},
  {'gsub', 'aaa', 'a', 'b', 0},
  {'gsub', 'aaa', 'a', 'b', -1},
  {'gsub', 'aaa', 'a', 'b', 2.7},
  {'gsub', 'abc', '.-', 'x'},
  {'gsub', 'abc', 'x*', '-'},
  {'gsub', 'hello world', '%f[%w]%w+', string.upper},
  {'gsub', 'a b', '%a', {a = false}},
  {'gsub', 'a b', '%a', {a = 1.5}},
  {'gsub', 'a b', '%a', {a = {}}},
  {'gsub', 'a b', '(%a)', function(c) if c == 'b' then return nil end return c .. c end},
  {'gsub', 'a b', '%a', function() return true end},
  {'gsub', 'k=v', '(%w)=(%w)', function(a, b) return b .. '=' .. a end},
  {'gsub', 'abc', '%w', true},
  {'gsub', 'abc', '%w', nil},
  {'gsub', 'abc', '%w'},
  -- gmatch through a collector.
  {'gm', 'one two  three', '%a+'},
  {'gm', 'a=1, b=2', '(%w+)=(%w+)'},
  {'gm', 'abc', ''},
  {'gm', 'abc', 'x*'},
  {'gm', '^a^a', '^a'},
  {'gm', 'abc', '()'},
  {'gm', 12321, 2},
  {'gm', 'abc', '(b'},
  {'gm', 'abc', '%'},
  -- rep.
  {'rep', 'ab', 3},
  {'rep', '', 5},
  {'rep', '', 2^31},
  {'rep', 'x', 0},
  {'rep', 'x', -1},
  {'rep', 5, 2},
  {'rep', 'x', '2'},
  {'rep', 'x'},
  {'rep', nil, 2},
  {'rep', 'x', 'y'},
}
local collectors = {
  gm = function(s, p)
    local t = {}
    for a, b in string.gmatch(s, p) do t[#t + 1] = tostring(a) .. '/' .. tostring(b) end
    return table.concat(t, ',')
  end,
}
local out = {}
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) .. ':' .. (type(v) == 'string' and string.format('%q', v) or tostring(v))
  end
  return table.concat(parts, ' ')
end
for i, c in ipairs(cases) do
  local f = collectors[c[1]] or string[c[1]]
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

// Runs the whole case list in the given state and returns the joined outcomes as one text. A chunk
// that does not load or run gives a text starting with "failed", which the caller looks for before
// it compares anything.
std::string RunCases(lua_State* L) {
    // The chunk is called only if it loaded. Either failure leaves its message on top of the
    // stack, where the next line reads it. No results are requested, because the outcome travels
    // through the global __result.
    if (luaL_loadstring(L, kCases) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        return std::string("failed: ") + lua_tostring(L, -1);
    lua_getfield(L, LUA_GLOBALSINDEX, "__result");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Copies by length, because a Lua string may contain zero bytes, and does so before the pop:
    // the pointer is good only while the string is still on the stack.
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

// The bound's error, raised like the library's own pattern errors (with
// the position of the calling script line, when there is one).
bool IsTooComplex(const std::string& message) {
    // The text must be the whole message or its end after ": ", as in [string "test"]:1: pattern
    // too complex. The tail has 19 characters, so a prefixed message needs more than 21; that test
    // also keeps the subtraction from wrapping below zero. The step bound's message goes on after
    // "complex" and so does not match.
    const std::string tail = "pattern too complex";
    return message == tail || (message.size() > tail.size() + 2 &&
                                message.compare(message.size() - tail.size() - 2, std::string::npos,
                                                ": " + tail) == 0);
}

class PatternGuardTest : public ScriptTest {};

TEST_F(PatternGuardTest, OrdinaryPatternsBehaveAsTheLibraryDoes) {
    // A bare state with the standard libraries supplies the expected text, so no outcome has to be
    // written down by hand. A new case must not print a table or function, since its address would
    // differ between the two states.
    lua_State* plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
    const std::string expected = RunCases(plain);
    // The result is already a C++ string, so the state can go before the assertions, which may
    // leave the test early.
    lua_close(plain);
    // Searching backwards from position 0 can find the word only at the very start, which makes
    // this a prefix test.
    ASSERT_EQ(expected.rfind("failed", 0), std::string::npos) << expected;
    // Several cases are malformed on purpose, such as '(a'. If no error showed up, the comparison
    // below would say nothing about messages.
    ASSERT_NE(expected.find("error"), std::string::npos);
    // One comparison covers all cases. The line that differs begins with the number of its case in
    // the list.
    EXPECT_EQ(RunCases(L()), expected);
}

TEST_F(PatternGuardTest, PatternsAboveTheBoundFailAndTheStateGoesOn) {
    // Each a "?", "*", "+", "-" or bracket counts, wherever it stands.
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find(string.rep('a', 300), string.rep('a?', 201))")));
    // The bound is inclusive: 200 counted items still run, while 201 are refused.
    EXPECT_EQ(ErrorOf("string.find(string.rep('a', 300), string.rep('a?', 200))"), "");
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('[?]', 201))")));
    // An escaped hyphen is a literal and repeats nothing, yet it counts, because the count goes by
    // the character.
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('%-', 201))")));
    // The 100 pairs make 200 brackets and the plus is item 201. The library allows 32 captures, so
    // this also shows that the bound is checked before matching gets far enough to complain about
    // captures.
    EXPECT_TRUE(IsTooComplex(ErrorOf("string.find('x', string.rep('()', 100) .. '+')")));
    // Here pcall calls string.find directly. The caller is then a C function without a line
    // number, so the message carries no position and is compared whole.
    EXPECT_EQ(ErrorOf("assert(select(2, pcall(string.find, 'x', string.rep('a?', 201))) == 'pattern too complex')"), "");
    // Plain text, anchors, balances and frontiers cost nothing.
    EXPECT_EQ(ErrorOf("assert(string.find(string.rep('ab', 5000), '^' .. string.rep('ab', 5000) .. '$'))"), "");
    // The brackets of a frontier's set are not counted; otherwise 500 of them would be far above
    // 200. The pattern finds nothing in 'x', which is a nil result and no error.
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
    // The entries go through find, match, gsub, gmatch and its old name gfind. The last one uses
    // method syntax, so the functions reached through a string value must be guarded as well.
    for (const char* body : deep) EXPECT_TRUE(IsTooComplex(ErrorOf(body))) << body << ": " << ErrorOf(body);
    // An ordinary substitution in the same state shows that the refusals above left it usable.
    EXPECT_EQ(Show("string.gsub('hello', 'l+', 'L')"), "heLo");
    EXPECT_FALSE(Run("string.find('x', string.rep('a?', 201))"));
    // Only the start of the error is compared: the chunk name, the line, the message and the
    // heading of the trace. The trace itself may change freely.
    EXPECT_EQ(std::string(g_scriptServer.GetLastError()).rfind("[string \"test\"]:1: pattern too complex\nStack trace:", 0), 0u)
        << g_scriptServer.GetLastError();
    EXPECT_TRUE(Run("x = select(2, string.gsub('a b c', '%a', '%0%0'))"));
}

// The error of the step bound, raised like the library's pattern errors.
bool IsPastTheStepBound(const std::string& message) {
    // Searches anywhere in the message, since a script position may stand before it. The step
    // count in brackets sets this error apart from the one for too many items.
    return message.find("pattern too complex (more than 200000000 steps)") != std::string::npos;
}

// Backtracking that would run for days stops at the step bound; work that
// grows with the subject only stays far below it.
TEST_F(PatternGuardTest, RunawayMatchesStopAtTheStepBound) {
    // Each pattern stays far below 200 items; twelve '(.-)' count 36, for instance. Only the step
    // bound can stop them. The final letter does not occur in the subject, so a match can fail
    // only after every way of dividing the text among the repetitions has been tried.
    const char* const runaway[] = {
        "string.find(string.rep('a', 20000), string.rep('.-', 12) .. 'b')",
        "string.match(string.rep('a', 20000), string.rep('(.-)', 12) .. 'b')",
        "string.gsub(string.rep('a', 20000), string.rep('a*', 12) .. 'b', '')",
        "for _ in string.gmatch(string.rep('ab', 10000), string.rep('(.*)%1', 4) .. 'c') do end",
    };
    for (const char* body : runaway) {
        // Kept in a variable because each of these matches runs up to the step bound, and the
        // failure message needs the text again.
        const std::string error = ErrorOf(body);
        EXPECT_TRUE(IsPastTheStepBound(error)) << body << ": " << error;
    }
    // Repeats the first case through Run, so that the full error with its position and trace
    // heading can be checked.
    EXPECT_FALSE(Run("string.find(string.rep('a', 20000), string.rep('.-', 12) .. 'b')"));
    EXPECT_EQ(std::string(g_scriptServer.GetLastError())
                  .rfind("[string \"test\"]:1: pattern too complex (more than 200000000 steps)\nStack trace:", 0),
              0u)
        << g_scriptServer.GetLastError();

    // All of these must succeed. In the first, 350000 copies of 12 characters make 4.2 million,
    // which leaves about 47 steps a character below the bound; two spaces a copy give the 700000
    // replacements, each one character for one, so the length stays. In the second, comparing
    // afresh at each start would take about 500000 times 500000 comparisons; a text without
    // special characters must be searched as quickly as one marked plain.
    const char* const linear[] = {
        // Four megabytes, a few steps a character.
        "local s = string.rep('hello world ', 350000)\n"
        "local r, n = s:gsub('%s+', '_') assert(n == 700000 and #r == #s)\n"
        "local words = 0 for w in s:gmatch('%a+') do words = words + 1 end assert(words == 700000)\n"
        "assert(s:find('^' .. string.rep('%a+%s', 20)) == 1)\n"
        "assert(s:match('^%s*(.-)%s*$') == s:sub(1, -2))",
        // A plain search is linear whatever the texts.
        "assert(string.find(string.rep('a', 1000000), string.rep('a', 500000) .. 'b', 1, true) == nil)\n"
        "assert(string.find(string.rep('a', 1000000), string.rep('a', 500000) .. 'b') == nil)",
        "assert(string.rep('', 2^31 - 1) == '')",
    };
    for (const char* text : linear) EXPECT_TRUE(Run(text)) << text << ": " << g_scriptServer.GetLastError();
}

// A script that catches the bound's error and tries again is stopped by
// the run's time budget; the next run goes on.
TEST_F(PatternGuardTest, RetriedRunawayMatchesEndWithTheTimeBudget) {
    // Console variables are registered once for the process, and another test may have done so
    // already.
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CVar* budget = FindCVar("sc_maxScriptSeconds");
    ASSERT_NE(budget, nullptr);
    // Lowers the time budget of a run to one second, to keep the endless loop below short.
    ASSERT_TRUE(budget->SetString("1"));
    // The steady clock is not moved by changes to the system time, so the measured duration is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    // Each pcall swallows the step bound's error and the loop has no exit, so this run can end
    // only if the time budget's error gets past pcall.
    EXPECT_FALSE(Run("local s = string.rep('a', 20000)\n"
                     "while true do pcall(string.find, s, string.rep('.-', 12) .. 'b') end"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The 2 is the script line with the while loop, so the error points at the code that was
    // running when time ran out.
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find(":2: script 'test' ran for more than 1 s"),
              std::string::npos)
        << g_scriptServer.GetLastError();
    // Far above the one-second budget, to allow for a slow machine while still catching a loop
    // that is stopped much too late.
    EXPECT_LT(seconds, 30.0);
    // The variable outlives this test, so its default goes back for those that follow. The checks
    // above do not leave the function when they fail, so this line is still reached.
    budget->SetString(budget->DefaultText());
    // The used-up budget belongs to the run that ended; a new run starts with time of its own.
    EXPECT_TRUE(Run("x = string.find('abc', 'b')"));
}

// A quit signal stops a match at its next check, not at the step bound.
using PatternGuardDeathTest = PatternGuardTest;
// The signal is raised before the script starts, so it is already pending when the match begins.
// The handlers must be installed first: by default SIGTERM ends the process, which would not count
// as an exit with code 0.
TEST_F(PatternGuardDeathTest, AQuitSignalStopsAMatchAtOnce) {
    // The block runs in a child process, so neither the handlers nor the signal touch the other
    // tests. The child exits with 0 only if the script failed, and the text it writes to stderr
    // must name the quit. A match stopped by the step bound would also fail the script, but with a
    // text that this expression does not accept.
    EXPECT_EXIT(
        {
            plat::InstallQuitSignalHandlers();
            raise(SIGTERM);
            const bool ok = g_scriptServer.ExecString(
                "string.find(string.rep('a', 20000), string.rep('.-', 12) .. 'b')", "quit");
            std::fprintf(stderr, "%s\n", g_scriptServer.GetLastError());
            std::fflush(stderr);
            _exit(ok ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "\\[string \"quit\"\\]:1: script 'quit' stopped: the game is quitting");
}

}  // namespace
}  // namespace vk2::test
