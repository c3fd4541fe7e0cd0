// Window callbacks: the built-in table, event callbacks registered by the
// scripts, CallUiScriptCallback, and UI values in and out of script calls.
#include <map>

#include "script/script_dict.h"
#include "ui/events/ui_callbacks.h"
#include "ui/values/ui_script_values.h"
#include "ui/values/ui_value.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

using UiCallbacksTest = UiScriptTest;

// Checks the path from callback ids to script functions. A registry maps an id to a name, argument
// types and a result type; CallUiScriptCallback takes that entry, finds the function of that name
// in a script table and passes the table itself as self. Values cross the border through
// PushUiValue and ReadCallResult, which work on a call opened with BeginCall, and through
// ReadUiValueFromScript for table entries. The tests share one Lua state from the fixture, so
// several compare the stack top before and after to show that calls leave nothing behind.
TEST_F(UiCallbacksTest, BuiltinTable) {
    UiCallbackRegistry r;
    r.RegisterUserScriptCallbackInfo();
    EXPECT_EQ(r.Count(), 86);
    // Ids have gaps: 59 and 62 are free although 91 is taken, so Count() is no upper bound for an
    // id.
    EXPECT_EQ(r.FindCallbackInfo(59), nullptr);
    EXPECT_EQ(r.FindCallbackInfo(62), nullptr);
    ASSERT_NE(r.FindCallbackInfo(91), nullptr);
    EXPECT_EQ(std::string(r.FindCallbackInfo(91)->name), "F_OnEventEditTextLimit");
    const UiCallbackInfo* move = r.FindCallbackInfo(23);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(std::string(move->name), "F_OnJoystickMove");
    EXPECT_EQ(move->argTypes.size(), 11u);
    EXPECT_EQ(move->resultType, kCallbackBool);
    EXPECT_EQ(std::string(r.FindCallbackInfo(75)->name), "F_OnEventJoyKeyUp");
    EXPECT_EQ(r.FindCallbackInfo(48)->resultType, kCallbackFloat);
    // A second full registration starts over.
    r.RegisterUserScriptCallbackInfo();
    EXPECT_EQ(r.Count(), 86);
}

// The id of an event callback is 60 plus the event number: event 2 lands on 62, which the built-in
// table leaves free. The last argument is the number of events, so with 32 the valid events are 0
// to 31.
TEST_F(UiCallbacksTest, EventCallbacksFromScripts) {
    UiCallbackRegistry r;
    r.RegisterUserScriptCallbackInfo();
    EXPECT_FALSE(r.RegisterCallbackInfoForEvent(40, "F_OnLate", 32));
    // Event 5 would take id 65, which the built-in table already fills, so a second name for it is
    // refused.
    EXPECT_FALSE(r.RegisterCallbackInfoForEvent(5, "F_OnOtherFrame", 32));
    EXPECT_FALSE(r.RegisterCallbackInfoForEvent(2, "", 32));
    EXPECT_FALSE(r.RegisterCallbackInfoForEvent(-1, "F_X", 32));
    r.BeginCallbackInfoRegistration();
    // The surrounding Begin and End are not what makes this succeed: the dispatcher tests register
    // event 2 without them.
    EXPECT_TRUE(r.RegisterCallbackInfoForEvent(2, "F_OnEventTwo", 32));
    // The first registration wins. The lookup of 62 below still finds F_OnEventTwo.
    EXPECT_FALSE(r.RegisterCallbackInfoForEvent(2, "F_OnEventTwoAgain", 32));
    r.EndCallbackInfoRegistration();
    const UiCallbackInfo* info = r.FindCallbackInfo(62);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->name), "F_OnEventTwo");
    // The caller gives only a name; the argument types and the result type 0 are filled in by the
    // registry.
    EXPECT_EQ(info->argTypes, (std::vector<int32_t>{7, 1, 1, 1, 2, 2}));
    EXPECT_EQ(info->resultType, 0);

    // Argument types end at the first 0; long names are cut to 59.
    r.RegisterCallbackInfo(200, std::string(70, 'f').c_str(), 4, {1, 2, 0, 3});
    EXPECT_EQ(r.FindCallbackInfo(200)->argTypes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r.FindCallbackInfo(200)->name.Length(), 59u);
}

TEST_F(UiCallbacksTest, CallingScriptCallbacks) {
    ASSERT_TRUE(Run("t = {}\n"
                    "function t:F_OnMouseWheel(n, x, y, h) got = {self == t, n, x, y, h} return true end\n"
                    "function t:F_OnMouseIn(x, y, h) end\n"
                    "function t:F_OnBeforeAddChild(child, force) got = {child.name, force} end\n"
                    "function t:F_MeasureItem(i) return 'text' end"));
    ScriptDict t = Global("t");
    UiCallbackRegistry r;
    r.RegisterUserScriptCallbackInfo();
    // Taken after t is fetched, so the comparison at the end covers only the callback calls and
    // the scripts run between them.
    const int top = lua_gettop(L());

    UiValue handled;
    handled.SetBool(false);
    // The return value says whether a function was called, while the handler's own result goes
    // into handled. Starting from false shows that the true came from the script.
    EXPECT_TRUE(CallUiScriptCallback(t, r.FindCallbackInfo(18), &handled, {3, 0.5f, 1.5f, 7}));
    EXPECT_TRUE(handled.AsBool());
    // table.concat accepts only strings and numbers, so the boolean in got[1] goes through
    // tostring first.
    ASSERT_TRUE(Run("s = table.concat({tostring(got[1]), got[2], got[3], got[4], got[5]}, ',')"));
    EXPECT_EQ(GlobalString("s"), "true,3,0.5,1.5,7");

    // A handler returning nothing: called, the result stays false.
    handled.SetBool(false);
    EXPECT_TRUE(CallUiScriptCallback(t, r.FindCallbackInfo(29), &handled, {1.0f, 2.0f, 3}));
    EXPECT_FALSE(handled.AsBool());
    // A missing function or no info: not called.
    EXPECT_FALSE(CallUiScriptCallback(t, r.FindCallbackInfo(30), &handled, {3}));
    // With no info there is no name to look up, so the call is refused before the missing result
    // pointer matters.
    EXPECT_FALSE(CallUiScriptCallback(t, nullptr, nullptr));

    ASSERT_TRUE(Run("child = {name = 'kid'}"));
    ScriptDict child = Global("child");
    EXPECT_TRUE(CallUiScriptCallback(t, r.FindCallbackInfo(31), nullptr, {child, true}));
    ASSERT_TRUE(Run("s = got[1] .. ',' .. tostring(got[2])"));
    EXPECT_EQ(GlobalString("s"), "kid,true");
    // A table given by pointer, and a declared argument left out: nil.
    EXPECT_TRUE(CallUiScriptCallback(t, r.FindCallbackInfo(31), nullptr, {&child}));
    ASSERT_TRUE(Run("s = got[1] .. ',' .. tostring(got[2])"));
    EXPECT_EQ(GlobalString("s"), "kid,nil");

    // A result of another kind leaves the value alone; the call still counts.
    UiValue size;
    size.SetFloat(9.0f);
    // F_MeasureItem returns a text where entry 48 declares a float, so size keeps its 9.
    EXPECT_TRUE(CallUiScriptCallback(t, r.FindCallbackInfo(48), &size, {1}));
    EXPECT_FLOAT_EQ(size.AsFloat(), 9.0f);
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(UiCallbacksTest, ValuesInAndOutOfCalls) {
    ASSERT_TRUE(Run("function count(...) n = select('#', ...) args = {...} return 5 end"));
    ScriptDict globals = g_scriptServer.Globals();
    const int top = lua_gettop(L());
    // count is the number of Lua arguments the script function sees, which can differ from one per
    // value: a point is spread into x and y, while bounds travel as one argument.
    struct Case {
        void (*set)(UiValue&);
        bool pushed;
        int count;
    };
    const Case cases[] = {
        {[](UiValue& v) { v.SetPointI(4, 5); }, true, 2},
        {[](UiValue& v) { v.SetPointF(4, 5); }, true, 2},
        {[](UiValue& v) { v.SetEmpty(); }, true, 0},
        {[](UiValue& v) { v.SetWString(u"x"); }, false, 0},
        {[](UiValue& v) { v.SetVector2(1, 2); }, false, 0},
        {[](UiValue& v) { v.SetBounds(1, 2, 3, 4); }, true, 1},
        {[](UiValue& v) { v.SetString("s"); }, true, 1},
    };
    for (const Case& c : cases) {
        UiValue v;
        c.set(v);
        ASSERT_TRUE(globals.BeginCall("count"));
        // A refused value leaves the open call usable: Call() still succeeds and the function sees
        // zero arguments.
        EXPECT_EQ(PushUiValue(globals, v), c.pushed);
        ASSERT_TRUE(globals.Call());
        // The script sets n to at least 0, so a leftover -1 would mean the function never ran.
        int n = -1;
        globals.GetInt("n", n);
        EXPECT_EQ(n, c.count);
    }

    // Reading a result by the value's type.
    UiValue i;
    i.SetInt(0);
    ASSERT_TRUE(globals.BeginCall("count"));
    // No Call() comes before this: ReadCallResult runs the pending call itself and then converts
    // the result to the type the value already has.
    EXPECT_TRUE(ReadCallResult(globals, i));
    EXPECT_EQ(i.AsInt(), 5);
    UiValue s;
    s.SetString("old");
    ASSERT_TRUE(globals.BeginCall("count"));
    EXPECT_TRUE(ReadCallResult(globals, s));  // a number reads as text
    EXPECT_STREQ(s.StringData(), "5");
    UiValue b;
    b.SetBool(true);
    ASSERT_TRUE(globals.BeginCall("count"));
    // The number 5 is not taken as a boolean, so the read fails and the earlier true stays.
    EXPECT_FALSE(ReadCallResult(globals, b));
    EXPECT_TRUE(b.AsBool());

    // A POINTF result is not read: the call does not run and the stack is kept.
    ASSERT_TRUE(Run("n = -1"));
    UiValue p;
    p.SetPointF(1, 2);
    ASSERT_TRUE(globals.BeginCall("count"));
    // Gives the pending call an argument, so dropping the call has to clear that from the stack as
    // well as the function.
    globals.PushInt(1);
    EXPECT_FALSE(ReadCallResult(globals, p));
    EXPECT_FALSE(globals.IsCallPending());
    int n = 0;
    globals.GetInt("n", n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_TRUE(globals.IsValid());
}

TEST_F(UiCallbacksTest, ValuesFromTableEntries) {
    ASSERT_TRUE(Run("entries = { n = 2.5, s = '12', b = true, v = Vec3(1, 2, 3), "
                    "q = Quat(1, 2, 3, 4), f = print, t = {} }"));
    ScriptDict entries = Global("entries");
    // Lua does not define the order in which a table is walked, so the results are collected by
    // key and compared as a map.
    std::map<std::string, std::string> got;
    ScriptDictIterator it(entries);
    if (it.Begin()) {
        do {
            const char* key = "";
            it.GetKeyString(key);
            UiValue v = UiValue::Empty();
            // The text '12' stays a STRING and is not turned into a number. Functions and tables
            // have no UI value and give false, recorded as "-".
            const bool ok = ReadUiValueFromScript(entries, it, v);
            got[key] = ok ? std::string(UiValueTypeName(v.Type())) + ":" + v.ToString() : "-";
        } while (it.Next());
        it.End();
    }
    const std::map<std::string, std::string> expected = {
        {"n", "FLOAT:2.500000"}, {"s", "STRING:12"},
        {"b", "BOOL:1"},         {"v", "VECTOR3:1.000 2.000 3.000"},
        {"q", "QUATERNION:1.000 2.000 3.000 4.000"},
        {"f", "-"},              {"t", "-"},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vk2::test
