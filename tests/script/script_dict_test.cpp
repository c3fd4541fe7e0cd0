// Script references: typed reads and writes, calls, iteration.
#include <set>

#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Exercises the C++ handle to Lua values against tables made by script text or by CreateTable.
// Typed getters return success and deliver through an output argument; a call is opened by a Begin
// method, fed by Push methods and closed by a Call method; an iterator walks the entries between
// Begin and End. Several tests compare lua_gettop before and after, because each of these
// operations has to leave the Lua stack as it found it. The lifetime test at the end starts and
// stops the server itself, since it needs handles that outlive a state.
class ScriptDictTest : public ScriptTest {
protected:
    ScriptDict Global(const char* name) {
        ScriptDict d;
        // The check has to be a non-fatal one: gtest's ASSERT macros return without a value, which
        // does not compile in a function returning ScriptDict.
        EXPECT_TRUE(g_scriptServer.Globals().GetDict(d, name)) << name;
        return d;
    }
};

TEST_F(ScriptDictTest, TypedReadsAcceptOnlyTheirKinds) {
    ASSERT_TRUE(Run("t = { s12 = '12', yes = true, one = 1, half = 2.5, f = 1.25, txt = 'abc',"
                    "      v = Vec3(1, 2, 3), q = Quat(0, 0, 0, 1), color = -1, sub = {} }"));
    ScriptDict t = Global("t");
    int i = -1;
    // Integers follow Lua's number conversion: the string '12' reads as 12, and 2.5 is cut to 2.
    EXPECT_TRUE(t.GetInt("s12", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(t.GetInt("half", i));
    EXPECT_EQ(i, 2);
    // Setting -1 again lets the check after the three refused reads prove that a failed getter
    // leaves its output alone.
    i = -1;
    EXPECT_FALSE(t.GetInt("yes", i));
    EXPECT_FALSE(t.GetInt("txt", i));
    EXPECT_FALSE(t.GetInt("missing", i));
    EXPECT_EQ(i, -1);
    bool b = false;
    // Booleans are strict in both directions: 1 is no boolean here, and true was no integer above.
    EXPECT_FALSE(t.GetBool("one", b));
    EXPECT_TRUE(t.GetBool("yes", b));
    EXPECT_TRUE(b);
    float f = 0;
    EXPECT_TRUE(t.GetFloat("f", f));
    EXPECT_EQ(f, 1.25f);
    const char* s = nullptr;
    EXPECT_TRUE(t.GetString("one", s));
    EXPECT_STREQ(s, "1");
    EXPECT_FALSE(t.GetString("yes", s));
    Vec3 v;
    EXPECT_TRUE(t.GetVec3("v", v));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    EXPECT_FALSE(t.GetVec3("q", v));
    Quat q;
    EXPECT_TRUE(t.GetQuat("q", q));
    uint32_t color = 0;
    // No field name is passed: the table's color entry is read, and its -1 comes back as 32 set
    // bits.
    EXPECT_TRUE(t.GetColor(color));
    EXPECT_EQ(color, 0xFFFFFFFFu);
    ScriptDict sub;
    EXPECT_FALSE(t.GetDict(sub, "txt"));
    EXPECT_TRUE(t.GetDict(sub, "sub"));
    EXPECT_EQ(t.GetFieldType("v"), kScriptVec3);
    EXPECT_EQ(t.GetFieldType("missing"), kScriptNil);
    // Defaults
    EXPECT_EQ(t.GetFloatDefault("missing", 4.5f), 4.5f);
    EXPECT_EQ(t.GetFloatDefault("f", 4.5f), 1.25f);
    // The field exists but holds the number 1, so the default is returned. Lua's own truth rule
    // would have given true.
    EXPECT_FALSE(t.GetBoolDefault("one", false));
    EXPECT_STREQ(t.GetStringDefault("missing", "dflt"), "dflt");
    EXPECT_EQ(ScriptDict().GetFloatDefault("f", 7.0f), 7.0f);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptDictTest, FloatOrArrayItem) {
    ASSERT_TRUE(Run("t = { arr = {1, 2, 3}, empty = {}, num = 9, str = 'x' }"));
    ScriptDict t = Global("t");
    // A table field has its index clamped to the items present: in {1, 2, 3}, index 5 gives the
    // last item, 3, and index -1 the first, 1. A plain number ignores the index. An empty table, a
    // string and a missing field fail.
    const struct {
        const char* field;
        int index;
        bool ok;
        float value;
    } kCases[] = {{"arr", 0, true, 1},   {"arr", 5, true, 3}, {"arr", -1, true, 1},
                  {"arr", 1, true, 2},   {"empty", 0, false, 0}, {"num", 3, true, 9},
                  {"str", 0, false, 0},  {"missing", 0, false, 0}};
    for (const auto& c : kCases) {
        // No expected value is -100, so a call that reports success without writing would be
        // noticed.
        float out = -100;
        EXPECT_EQ(t.GetFloatOrArrayItem(c.field, c.index, out), c.ok) << c.field << c.index;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.field << c.index;
        }
    }
}

TEST_F(ScriptDictTest, WritesAndIndexedAccess) {
    ScriptDict t;
    g_scriptServer.CreateTable(t);
    t.SetInt("i", 3);
    t.SetFloat("f", 0.5f);
    t.SetBool("b", true);
    t.SetString("s", "text");
    // A null text leaves no entry behind, which is why "gone" is absent from the count below.
    t.SetString("gone", nullptr);
    t.SetVec3("v", Vec3(1, 2, 3));
    t.AppendString("first");
    t.AppendString("second");
    ScriptDict inner;
    g_scriptServer.CreateTable(inner);
    inner.SetInt("deep", 1);
    t.AppendDict(inner);
    // The C++ index counts from 0 and Lua's from 1, so this writes t[6]. Keys 4 and 5 stay empty,
    // and the length below therefore stops at 3.
    t.SetIntAt(5, 60);
    t.SetDict("inner", inner);
    t.SetNil("b");
    EXPECT_EQ(t.GetLength(), 3);
    EXPECT_EQ(t.CountEntries(), 9);  // i f s v inner, 1 2 3, 6
    const char* s = nullptr;
    EXPECT_TRUE(t.GetStringAt(1, s));
    EXPECT_STREQ(s, "second");
    ScriptDict got;
    EXPECT_TRUE(t.GetDictAt(got, 2));
    EXPECT_TRUE(got.Equals(inner));
    EXPECT_EQ(t.GetIntAtDefault(5, 0), 60);
    // Index 4 is Lua key 5, one of the two holes, so the default comes back.
    EXPECT_EQ(t.GetIntAtDefault(4, -7), -7);
    EXPECT_EQ(t.GetTypeAt(0), kScriptString);
    // A Lua-side view of the same table.
    lua_State* L = this->L();
    // PushSelf leaves the table on the stack and lua_setglobal takes it off again, so the pair is
    // balanced.
    t.PushSelf();
    lua_setglobal(L, "t");
    // 3 + 0.5 + 60 gives 63.5.
    EXPECT_EQ(Show("t.i + t.f + t[6]"), "63.5");
    EXPECT_EQ(Show("t.inner.deep"), "1");
    EXPECT_EQ(Show("t.b"), "nil");
}

TEST_F(ScriptDictTest, MetamethodsApplyAndTheirErrorsAreContained) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    ASSERT_TRUE(Run("proxy = setmetatable({}, { __index = function(t, k) return k .. '!' end,"
                    "  __newindex = function(t, k, v) rawset(t, k, v * 2) end })"
                    "strict = setmetatable({}, { __index = function(t, k) error('no field ' .. k) end,"
                    "  __newindex = function() error('read only') end })"));
    ScriptDict proxy = Global("proxy");
    const char* s = nullptr;
    EXPECT_TRUE(proxy.GetString("abc", s));
    EXPECT_STREQ(s, "abc!");
    // The write runs __newindex, which stores 4 * 2 = 8 with rawset. The later read finds that raw
    // entry, so __index is not asked and no '!' is added.
    proxy.SetInt("n", 4);
    int n = 0;
    ScriptDict raw;
    EXPECT_TRUE(proxy.GetInt("n", n));
    EXPECT_EQ(n, 8);

    ScriptDict strict = Global("strict");
    // Plain reads and writes can run script code that raises an error. It must be caught inside
    // the accessor, because an error outside a protected call would end in Lua's panic function.
    EXPECT_FALSE(strict.GetInt("x", n));
    strict.SetInt("x", 1);
    EXPECT_EQ(errors.Lines().size(), 2u);
    EXPECT_TRUE(errors.Contains("no field x"));
    EXPECT_TRUE(errors.Contains("read only"));
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptDictTest, EqualityCopiesAndRelease) {
    ScriptDict a, b;
    EXPECT_TRUE(a.Equals(b));
    ASSERT_TRUE(Run("t = {} u = {}"));
    ScriptDict t = Global("t");
    EXPECT_FALSE(a.Equals(t));
    EXPECT_FALSE(t.Equals(a));
    ScriptDict t2 = Global("t");
    EXPECT_TRUE(t.Equals(t2));
    // Each lookup takes its own registry reference, so two handles to one table have different
    // numbers. Compare handles with Equals, not by GetRef.
    EXPECT_NE(t.GetRef(), t2.GetRef());
    // Both tables are empty, so equality goes by the identity of the table and not by its
    // contents.
    EXPECT_FALSE(t.Equals(Global("u")));
    ScriptDict copy(t);
    EXPECT_TRUE(copy.Equals(t));
    copy = ScriptDict();
    EXPECT_FALSE(copy.IsValid());
    t.Release();
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.GetRef(), LUA_NOREF);
    // The value stays alive while another reference exists.
    ASSERT_TRUE(Run("t = nil collectgarbage()"));
    lua_State* L = this->L();
    t2.PushSelf();
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
}

TEST_F(ScriptDictTest, CallsRestoreTheStack) {
    ASSERT_TRUE(Run("obj = { base = 10 }\n"
                    "function obj:Add(a, b) return self.base + a + b end\n"
                    "function obj.Count(...) return select('#', ...) end\n"
                    "function obj:Bad() error('bad call') end\n"
                    "function obj.One() return 1 end\n"
                    "function obj.None() end\n"
                    "function obj.Table() return { k = 5 } end\n"
                    "function obj.Neg() return -1 end\n"
                    "obj.notFunction = 5"));
    ScriptDict obj = Global("obj");
    lua_State* L = this->L();
    lua_pushinteger(L, 77);  // something of the caller's on the stack
    const int top = lua_gettop(L);

    // A refused Begin leaves neither a pending call nor stack entries, so the caller has nothing
    // to undo.
    EXPECT_FALSE(obj.BeginMethodCall("missing"));
    EXPECT_FALSE(obj.BeginMethodCall("notFunction"));
    EXPECT_FALSE(obj.IsCallPending());
    EXPECT_EQ(lua_gettop(L), top);

    // The method form passes obj as self: 10 + 1 + 2 makes 13.
    ASSERT_TRUE(obj.BeginMethodCall("Add"));
    obj.PushInt(1);
    obj.PushInt(2);
    int sum = 0;
    EXPECT_TRUE(obj.CallGetInt(sum));
    EXPECT_EQ(sum, 13);
    EXPECT_EQ(lua_gettop(L), top);

    // Two pushed arguments and self make three.
    ASSERT_TRUE(obj.BeginMethodCall("Count"));
    obj.PushInt(1);
    obj.PushInt(2);
    int count = 0;
    EXPECT_TRUE(obj.CallGetInt(count));
    EXPECT_EQ(count, 3);
    // BeginCall passes no self, so the same function now counts one argument instead of three.
    ASSERT_TRUE(obj.BeginCall("Count"));
    obj.PushInt(1);
    EXPECT_TRUE(obj.CallGetInt(count));
    EXPECT_EQ(count, 1);

    bool flag = true;
    ASSERT_TRUE(obj.BeginCall("One"));
    // The call itself succeeds, but its result 1 is no boolean. False can thus mean a wrong result
    // type as well as a script error.
    EXPECT_FALSE(obj.CallGetBool(flag));
    ASSERT_TRUE(obj.BeginCall("None"));
    EXPECT_FALSE(obj.CallGetBool(flag));
    uint32_t u = 0;
    ASSERT_TRUE(obj.BeginCall("Neg"));
    EXPECT_TRUE(obj.CallGetUInt(u));
    EXPECT_EQ(u, 0xFFFFFFFFu);

    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    ASSERT_TRUE(obj.BeginMethodCall("Bad"));
    EXPECT_FALSE(obj.Call());
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("bad call\nStack trace:"),
              std::string::npos);
    EXPECT_EQ(errors.Lines().size(), 1u);
    EXPECT_EQ(lua_gettop(L), top);

    ScriptDict fn;
    // The handle refers to the function itself, so the call below needs neither the table nor a
    // name.
    ASSERT_TRUE(obj.GetFunction(fn, "One"));
    ASSERT_TRUE(fn.BeginFunctionCall());
    float one = 0;
    EXPECT_TRUE(fn.CallGetFloat(one));
    EXPECT_EQ(one, 1.0f);
    // A successful call also replaces the error text left by the "Bad" call.
    EXPECT_STREQ(g_scriptServer.GetLastError(), "Operation success");

    // A dict released mid-preparation puts the stack back.
    ASSERT_TRUE(obj.BeginCall("One"));
    obj.PushInt(5);
    obj.Release();
    EXPECT_EQ(lua_gettop(L), top);
    lua_pop(L, 1);
}

TEST_F(ScriptDictTest, CallGetDictReleasesWhatTheOutputHeld) {
    ASSERT_TRUE(Run("function MakeTable() return { k = 5 } end held = {}"));
    ScriptDict globals = g_scriptServer.Globals();
    ScriptDict out = Global("held");
    const int oldRef = out.GetRef();
    ASSERT_TRUE(globals.BeginCall("MakeTable"));
    ASSERT_TRUE(globals.CallGetDict(out));
    EXPECT_EQ(out.GetIntDefault("k", 0), 5);
    // The old reference went back to the registry: the next one reuses it.
    ScriptDict again = Global("held");
    // luaL_ref hands freed numbers out again, so getting oldRef back shows that CallGetDict gave
    // up the old reference and did not leak it.
    EXPECT_EQ(again.GetRef(), oldRef);
}

TEST_F(ScriptDictTest, Iteration) {
    ASSERT_TRUE(Run("t = {10, 20, x = 30} e = {}"));
    ScriptDict t = Global("t");
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    std::set<std::string> keys;
    int sum = 0;
    {
        ScriptDictIterator it(t);
        if (it.Begin()) {
            // Begin already stands on the first entry, hence the do loop: calling Next first would
            // skip that entry.
            do {
                const char* key = nullptr;
                // The keys 1 and 2 are numbers, yet arrive as text. Converting the key in place
                // would confuse lua_next, so the walk depends on the original key staying a
                // number.
                EXPECT_TRUE(it.GetKeyString(key));
                keys.insert(key);
                int v = 0;
                EXPECT_TRUE(it.GetValueInt(v));
                sum += v;
                bool b;
                EXPECT_FALSE(it.GetValueBool(b));
            } while (it.Next());
            it.End();
        }
    }
    // Lua promises no order of traversal, so the keys are compared as a set.
    EXPECT_EQ(keys, (std::set<std::string>{"1", "2", "x"}));
    EXPECT_EQ(sum, 60);
    EXPECT_EQ(lua_gettop(L), top);

    ScriptDictIterator empty(Global("e"));
    EXPECT_FALSE(empty.Begin());
    empty.End();  // harmless after a failed Begin
    EXPECT_EQ(lua_gettop(L), top);

    // Leaving the loop early and letting the iterator go also cleans up.
    {
        ScriptDictIterator it(t);
        ASSERT_TRUE(it.Begin());
    }
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptDictTest, GlobalTableLookup) {
    ASSERT_TRUE(Run("PostEffects = { bloom = 1 } notTable = 3"));
    ScriptDict d;
    EXPECT_TRUE(ScriptDict::GetGlobalTable(d, "PostEffects"));
    EXPECT_EQ(d.GetIntDefault("bloom", 0), 1);
    EXPECT_FALSE(ScriptDict::GetGlobalTable(d, "notTable"));
    // The handle held PostEffects before; a failed lookup empties it instead of leaving the
    // earlier table in place.
    EXPECT_FALSE(d.IsValid());
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

TEST(ScriptDictLifetime, ADictOutlivingItsStateIsEmpty) {
    ASSERT_TRUE(g_scriptServer.Init());
    ScriptDict held = g_scriptServer.Globals();
    ScriptDict table;
    g_scriptServer.CreateTable(table);
    ASSERT_TRUE(held.IsValid() && table.IsValid());
    g_scriptServer.Shutdown();
    EXPECT_FALSE(held.IsValid());
    int n = 0;
    EXPECT_FALSE(held.GetInt("x", n));
    // The state is closed by now, so Release must not try to give its reference back to Lua.
    held.Release();  // nothing to touch
    ASSERT_TRUE(g_scriptServer.Init());
    EXPECT_FALSE(table.IsValid());  // a new state does not revive it
    // A new state may hand out the same registry numbers again, so a number alone cannot tell
    // whether a handle still belongs to the running state.
    EXPECT_FALSE(table.Equals(g_scriptServer.Globals()));
    g_scriptServer.Shutdown();
}

}  // namespace
}  // namespace vk2::test
