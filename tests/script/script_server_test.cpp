// The script server: state set-up, running texts, errors, traces, memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console/cvar.h"
#include "core/kernel/heap.h"
#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Starts, runs, exhausts and stops script servers, and checks after failures that the last error
// and the log are right and that the next script still works. Tests on the fixture use
// g_scriptServer, which the base class starts and shuts down around each of them. The memory tests
// build a server of their own over a separate pool, so that memory can run out on cue without
// touching the shared one. Two tests lower a console variable and put the default back at the end,
// because those variables outlive the server.
class ScriptServerTest : public ScriptTest {};

TEST_F(ScriptServerTest, OnlyTheSafeLibrariesAreOpen) {
    // A global that was never set reads as nil, which Show prints as text. Scripts do not see the
    // debug library, although the server still adds stack traces to errors.
    for (const char* absent : {"io", "os", "package", "require", "module", "loadlib", "debug"})
        EXPECT_EQ(Show(absent), "nil") << absent;
    for (const char* present : {"coroutine", "table", "string", "math", "bit"})
        EXPECT_EQ(Show(std::string("type(") + present + ")"), "table") << present;
    EXPECT_EQ(Show("type(bit.mod)"), "function");
    EXPECT_STREQ(g_scriptServer.GetLastError(), "Operation success");
}

TEST_F(ScriptServerTest, OutcomeOfARunIsTheLastError) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    // A null chunk name is accepted and appears as "?" in messages, as the syntax error below
    // shows.
    EXPECT_TRUE(g_scriptServer.ExecString("x = 1", nullptr));
    EXPECT_STREQ(g_scriptServer.GetLastError(), "Operation success");

    // Syntax errors: the compiler's message, nothing logged.
    EXPECT_FALSE(g_scriptServer.ExecString("x = = 1", nullptr));
    EXPECT_STREQ(g_scriptServer.GetLastError(), "[string \"?\"]:1: unexpected symbol near '='");
    EXPECT_TRUE(errors.Lines().empty());

    // Run-time errors: the message, the trace, and an ERROR line.
    EXPECT_FALSE(g_scriptServer.ExecString("local function f()\n  error('boom')\nend\nf()", "chunk"));
    const std::string err = g_scriptServer.GetLastError();
    EXPECT_EQ(err.rfind("[string \"chunk\"]:2: boom\nStack trace:\n", 0), 0u) << err;
    EXPECT_NE(err.find("\t[string \"chunk\"](2)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\t[string \"chunk\"](4)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("\t[C](-1)\n"), std::string::npos) << err;
    ASSERT_EQ(errors.Lines().size(), 1u);
    EXPECT_EQ(errors.Lines()[0], err);

    EXPECT_TRUE(g_scriptServer.ExecString("x = 2", "chunk"));
    EXPECT_STREQ(g_scriptServer.GetLastError(), "Operation success");
    // The failed runs must not leave their message or handler on the stack, or it would grow with
    // every error.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptServerTest, BadErrorValuesAndRunawayScriptsAreReported) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    // The handler cannot join a table to the trace: its own failure is
    // reported (the library hands that one to the handler again).
    EXPECT_FALSE(Run("error({})"));
    EXPECT_EQ(std::string(g_scriptServer.GetLastError()).rfind("attempt to concatenate a table value", 0),
              0u) << g_scriptServer.GetLastError();
    // This raises nil instead of a text, which still has to count as a failed run and be logged.
    EXPECT_FALSE(Run("error()"));
    // The addition matters: a plain "return f()" is a tail call, which uses no stack and would
    // loop without end.
    EXPECT_FALSE(Run("local function f() return 1 + f() end f()"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("stack overflow"), std::string::npos);
    EXPECT_EQ(errors.Lines().size(), 3u);
    EXPECT_EQ(lua_gettop(L()), 0);
    // The state is still usable.
    EXPECT_EQ(Show("1 + 1"), "2");
}

TEST_F(ScriptServerTest, LongErrorsAreCutToTheBuffer) {
    EXPECT_FALSE(Run("error(string.rep('e', 5000))"));
    // One byte of the buffer goes to the terminating zero, so the longest text is one shorter than
    // the buffer.
    EXPECT_EQ(std::strlen(g_scriptServer.GetLastError()),
              static_cast<size_t>(ScriptServer::kLastErrorSize - 1));
}

TEST_F(ScriptServerTest, GlobalsAndTables) {
    ScriptDict settings = g_scriptServer.CreateGlobalTable("Settings");
    ASSERT_TRUE(settings.IsValid());
    // The handle and the global name refer to one table, so a write from C++ is visible to scripts
    // at once.
    settings.SetInt("speed", 3);
    EXPECT_EQ(Show("Settings.speed"), "3");
    ScriptDict globals;
    g_scriptServer.GetGlobals(globals);
    EXPECT_EQ(globals.GetFieldType("Settings"), kScriptTable);
    ScriptDict table;
    g_scriptServer.CreateTable(table);
    EXPECT_EQ(table.CountEntries(), 0);
    const size_t before = g_scriptServer.GetMemoryUsage();
    EXPECT_GT(before, 0u);
    ASSERT_TRUE(Run("big = string.rep('x', 100000)"));
    // The string is held by a global, so its 100000 bytes are still in use when the memory is
    // measured.
    EXPECT_GE(g_scriptServer.GetMemoryUsage(), before + 100000);
}

TEST(ScriptServerLifecycle, ShutdownTwiceIsHarmlessAndInitStartsAfresh) {
    ScriptServer& s = g_scriptServer;
    ASSERT_TRUE(s.Init());
    const uint32_t firstId = s.GetStateId();
    EXPECT_NE(firstId, 0u);
    s.Shutdown();
    EXPECT_FALSE(s.IsRunning());
    // Shutdown empties the last error, so a message from a closed state is not carried over.
    EXPECT_STREQ(s.GetLastError(), "");
    s.Shutdown();
    // Id 0 stands for no state. A running one has a non-zero id, and the next Init gives a
    // different one.
    EXPECT_EQ(s.GetStateId(), 0u);
    EXPECT_FALSE(s.ExecString("x = 1", nullptr));
    ASSERT_TRUE(s.Init());
    EXPECT_NE(s.GetStateId(), firstId);
    EXPECT_EQ(s.NativeCount(), 4);  // the system natives only
    s.Shutdown();
}

// A system allocator that refuses pages once its budget is spent.
size_t g_budget = 0;
void* BudgetAlloc(size_t bytes) {
    // The budget only goes down: BudgetFree adds nothing back, so pages the pool returns do not
    // buy new ones.
    if (bytes > g_budget) return nullptr;
    g_budget -= bytes;
    return std::malloc(bytes);
}
void BudgetFree(void* p) { std::free(p); }

TEST(ScriptServerMemory, PoolExhaustionIsLuasMemoryError) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    g_budget = 4u << 20;
    {
        // The pool is declared before the server, so it is destroyed after it and is still there
        // for the server's last frees.
        MemPool pool("LimitedScript", 0x100000, SystemAllocator{BudgetAlloc, BudgetFree});
        ScriptServer server(&pool);
        ASSERT_TRUE(server.Init()) << server.GetLastError();
        // Appending i makes each string different. Lua stores equal strings once, so without it
        // the loop would fill memory far more slowly.
        EXPECT_FALSE(server.ExecString(
            "local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 64) .. i end", "fill"));
        // Lua's memory error is a fixed text, without a position or a stack trace, so the whole
        // message can be compared.
        EXPECT_STREQ(server.GetLastError(), "not enough memory");
        // Once the garbage is gone the state works again.
        EXPECT_TRUE(server.ExecString("collectgarbage() x = 1 + 1", "after"));
        server.Shutdown();
    }
    g_budget = 64u << 10;  // too little to set the state up
    {
        MemPool pool("TinyScript", 0x100000, SystemAllocator{BudgetAlloc, BudgetFree});
        ScriptServer server(&pool);
        EXPECT_FALSE(server.Init());
        EXPECT_NE(std::string(server.GetLastError()).find("Initialization error"), std::string::npos)
            << server.GetLastError();
        // A failed Init must not leave a half-built state behind that looks usable.
        EXPECT_FALSE(server.IsRunning());
    }
}

// A system allocator that refuses every page while told to.
bool g_refusePages = false;
// Unlike the budget, this can be switched on and off in mid-test, so Init gets its pages and the
// collector later gets none.
void* RefusingAlloc(size_t bytes) { return g_refusePages ? nullptr : std::malloc(bytes); }

// Watches the state's allocator from outside: every shrink that fails.
lua_Alloc g_serverAlloc = nullptr;
int g_failedShrinks = 0;
int g_shrinks = 0;
void* WatchingAlloc(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    // The server's own allocator does the work and receives its own user pointer, so the wrapper
    // observes without changing the result.
    void* block = g_serverAlloc(ud, ptr, oldSize, newSize);
    // Fresh blocks have an old size of 0 and frees a new size of 0; neither counts. Going from
    // 200000 to 100000 bytes does, and so does an unchanged size. Lua relies on such requests
    // being granted.
    if (oldSize != 0 && newSize != 0 && newSize <= oldSize) {
        ++g_shrinks;
        if (!block) ++g_failedShrinks;
    }
    return block;
}

TEST(ScriptServerMemory, AShrinkNeverFailsEvenWithoutPages) {
    g_refusePages = false;
    g_failedShrinks = g_shrinks = 0;
    MemPool pool("RefusingScript", 0x100000, SystemAllocator{RefusingAlloc, BudgetFree});
    ScriptServer server(&pool);
    ASSERT_TRUE(server.Init()) << server.GetLastError();
    void* ud = nullptr;
    // The function and its user pointer belong together, so both are fetched before the wrapper is
    // put in place.
    g_serverAlloc = lua_getallocf(server.GetState(), &ud);
    lua_setallocf(server.GetState(), WatchingAlloc, ud);

    // The concatenation leaves Lua's 200 KB string buffer behind; the
    // collector halves it, which needs a fresh large block.
    ASSERT_TRUE(server.ExecString("big = ('x'):rep(200000) .. 'y' .. 'z' big = nil", "fill"))
        << server.GetLastError();
    // From here on the pool has to serve every request from pages it already holds.
    g_refusePages = true;
    EXPECT_TRUE(server.ExecString("collectgarbage()", "collect")) << server.GetLastError();
    EXPECT_TRUE(server.ExecString("collectgarbage() collectgarbage()", "again")) << server.GetLastError();
    // Without at least one shrink seen, the zero failures checked next would prove nothing.
    EXPECT_GT(g_shrinks, 0);
    EXPECT_EQ(g_failedShrinks, 0);
    // Growing still fails as Lua's memory error, and the state goes on.
    EXPECT_FALSE(server.ExecString("local t = {} for i = 1, 1e7 do t[i] = ('x'):rep(100) .. i end", "grow"));
    EXPECT_STREQ(server.GetLastError(), "not enough memory");
    EXPECT_EQ(g_failedShrinks, 0);

    g_refusePages = false;
    EXPECT_TRUE(server.ExecString("collectgarbage() x = ('y'):rep(300000) .. '!'", "after"))
        << server.GetLastError();
    server.Shutdown();
}

// The limit of the script state: a script that grows past it gets Lua's
// memory error (raised or caught by itself), its garbage is collected at
// once, and the engine's own pushes between runs are never refused.
TEST(ScriptServerMemory, TheLimitStopsAGrowingScriptAndTheStateGoesOn) {
    // Static console variables are registered once per process, possibly by an earlier test, and
    // FindCVar needs them to be there.
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CVar* limit = FindCVar("sc_maxScriptMemoryMB");
    ASSERT_NE(limit, nullptr);
    EXPECT_STREQ(limit->GetString(), "512");
    EXPECT_EQ(ScriptServer::MemoryLimitBytes(), size_t(512) << 20);
    // The limit is lowered before the server is set up, so that the scripts below reach it soon.
    ASSERT_TRUE(limit->SetString("32"));
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR) | static_cast<uint32_t>(LogLevel::WARNING));
    MemPool pool("CappedScript", 0x100000);
    ScriptServer server(&pool);
    ASSERT_TRUE(server.Init()) << server.GetLastError();
    const size_t cap = size_t(32) << 20;

    // The scripts grow in different ways: by doubling, by many small strings or tables, by one
    // huge request and by gsub's result. In the first, the 25th doubling alone would need 2^25
    // bytes, the full 32 MiB, so it stops long before 40.
    const char* const growing[] = {
        "local s = 'x' for i = 1, 40 do s = s .. s end",
        "local t = {} for i = 1, 1e8 do t[i] = tostring(i) end",
        "local t = {} for i = 1, 1e8 do t[i] = {} end",
        "local s = string.rep('x', 2^30)",
        "local s = string.rep('ab', 2^20) for i = 1, 40 do s = s:gsub('a', 'aa') end",
    };
    for (const char* text : growing) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(server.ExecString(text, "grow"));
        EXPECT_STREQ(server.GetLastError(), "not enough memory");
        // No script asked for a collection, so a drop below 8 MiB shows that the server collects
        // the garbage itself after the failure.
        EXPECT_LT(server.GetAllocatedBytes(), cap / 4);
        EXPECT_TRUE(server.ExecString("x = ('y'):rep(1000) .. '!'", "after")) << server.GetLastError();
    }
    // Here the script catches the error itself: pcall must return the plain text, and the same run
    // must be able to allocate again afterwards.
    EXPECT_TRUE(server.ExecString(
        "local ok, e = pcall(function() local s = 'x' for i = 1, 40 do s = s .. s end end)\n"
        "assert(not ok and e == 'not enough memory', e)\n"
        "caught = #('z'):rep(100)",
        "caught"))
        << server.GetLastError();
    int caught = 0;
    EXPECT_TRUE(server.Globals().GetInt("caught", caught));
    EXPECT_EQ(caught, 100);
    // Each of the five growing scripts accounts for at least one warning.
    EXPECT_GE(log.Count(LogLevel::WARNING, "reached the memory limit (32 MiB)"), 5);

    // A script holds nearly all of it; the engine goes on pushing between runs.
    ASSERT_TRUE(server.ExecString("hoard = {} for i = 1, 27 do hoard[i] = string.rep('h', 2^20 - i) collectgarbage() end", "hoard"))
        << server.GetLastError();
    // The hoard holds 27 strings of nearly 1 MiB, each of a different length so that Lua cannot
    // share them. These 6 MiB bring the total to about 33 MiB, past the limit of 32.
    const std::string text(6u << 20, 'e');
    lua_State* L = server.GetState();
    // This push runs outside a protected call, so a refusal here would end in the panic function
    // instead of an error the caller could handle.
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, LUA_GLOBALSINDEX, "engineText");
    ScriptDict table = server.CreateGlobalTable("engineTable");
    EXPECT_TRUE(table.IsValid());
    EXPECT_GT(server.GetAllocatedBytes(), cap);
    // Use is already above the limit, so even one small table is refused once a script is running.
    EXPECT_FALSE(server.ExecString("more = {}", "more"));
    EXPECT_STREQ(server.GetLastError(), "not enough memory");
    // One nil is assigned to two names: Lua fills missing values with nil, so both globals are
    // cleared and the collector can free them.
    EXPECT_TRUE(server.ExecString("hoard, engineText = nil collectgarbage() more = string.rep('m', 2^20)", "freed"))
        << server.GetLastError();
    table.Release();
    server.Shutdown();
    // Closing the state must hand back every byte, so a remainder here would mean a leak or a
    // wrong count.
    EXPECT_EQ(server.GetAllocatedBytes(), 0u);
    limit->SetString(limit->DefaultText());
}

// Writes FATAL lines to stderr, for the death test below.
class StderrSink : public LogSink {
public:
    // A gtest death test compares the child's stderr with its pattern, so the panic message has to
    // be written there.
    void Write(uint32_t, const char*, int, const char* message) override {
        std::fprintf(stderr, "%s\n", message);
    }
};

TEST(ScriptServerDeathTest, AnUnprotectedErrorReachesThePanicFunction) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in a child process, where lua_error is raised with no protected call around
    // it. The panic function must end that process with EXIT_FAILURE; the parent's server is not
    // touched.
    EXPECT_EXIT(
        {
            static StderrSink sink;
            Logger* logger = GetLogger() ? GetLogger() : CreateLogger();
            logger->AddSink(&sink, static_cast<uint32_t>(LogLevel::FATAL));
            g_scriptServer.Init();
            lua_State* L = g_scriptServer.GetState();
            lua_pushstring(L, "unguarded");
            lua_error(L);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Script server is panic! unguarded!");
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

// Runs that never end: each is stopped once past the budget, also when the
// script catches the error itself or is called through a ScriptDict, and
// the next run goes on as usual.
TEST_F(ScriptServerTest, ARunPastTheBudgetIsStopped) {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CVar* budget = FindCVar("sc_maxScriptSeconds");
    ASSERT_NE(budget, nullptr);
    ASSERT_STREQ(budget->GetString(), "10");
    // One second instead of ten keeps the three runaway scripts of this test to a few seconds.
    ASSERT_TRUE(budget->SetString("1"));
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    const struct {
        const char* text;
        // The line of the endless loop, which the message has to name.
        int line;
    } cases[] = {
        {"while true do end", 1},
        {"local n = 0\nwhile true do pcall(function() while true do n = n + 1 end end) end", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(g_scriptServer.ExecString(c.text, "runaway"));
        const std::string err = g_scriptServer.GetLastError();
        // In the second case pcall catches the error inside an outer loop that would simply go
        // round again. The run still has to end, with the message at the front of the last error.
        EXPECT_EQ(err.rfind("[string \"runaway\"]:" + std::to_string(c.line) +
                                ": script 'runaway' ran for more than 1 s",
                            0),
                  0u)
            << err;
        // The time is counted for each run, so a script started right after a stopped one has its
        // full budget.
        EXPECT_TRUE(g_scriptServer.ExecString("after = 1", "after"));
    }
    ASSERT_TRUE(g_scriptServer.ExecString("function Spin() while true do end end", "spin"));
    ScriptDict globals = g_scriptServer.Globals();
    // The call comes from C++ this time, yet the message names 'spin', the chunk in which the
    // function was defined.
    ASSERT_TRUE(globals.BeginCall("Spin"));
    EXPECT_FALSE(globals.Call());
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("script 'spin' ran for more than 1 s"),
              std::string::npos);
    // Two stopped texts and one stopped call make three lines, so each is logged once.
    EXPECT_EQ(errors.Count(LogLevel::ERROR, "ran for more than 1 s"), 3);
    budget->SetString(budget->DefaultText());
}

}  // namespace
}  // namespace vk2::test
