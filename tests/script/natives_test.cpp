// The native registry, the trampoline, type codes and native arguments.
#include "script/native_args.h"
#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Registers small C++ functions as script natives, calls them from script text and compares what
// the script sees with expected values. A native reads its arguments from NativeArgs by zero-based
// index and pushes its results there; what it returns matters only as a failure signal, -1. The
// fixture's Show gives the text of an expression's value and ErrorOf the message of a failed run,
// empty when the run succeeds. The registry belongs to the global g_scriptServer, so a test
// registers its natives before it runs the script that calls them.
class NativesTest : public ScriptTest {};

int PushOne(NativeArgs* a) {
    a->PushInt(1);
    return 0;
}
int PushTwo(NativeArgs* a) {
    a->PushInt(2);
    return 0;
}
int PushPair(NativeArgs* a) {
    a->PushString("a");
    a->PushBool(true);
    return 0;  // the count comes from what was pushed
}
// The 5 must not be taken for a result count: called with three arguments and pushing nothing,
// this has to give the script zero results.
int PushNothing(NativeArgs*) { return 5; }
// Pushes no text of its own, so the value on top of the stack, the caller's last argument, becomes
// the error.
int FailWithoutMessage(NativeArgs*) { return -1; }
int FailWithMessage(NativeArgs* a) { return a->Fail("custom failure"); }
int RoundArg(NativeArgs* a) {
    a->PushInt(a->GetInt(0));
    return 0;
}
int TypeOfArg(NativeArgs* a) {
    a->PushInt(a->GetType(0));
    return 0;
}
int ReadSecond(NativeArgs* a) {
    a->PushFloat(a->GetFloat(1));
    return 0;
}
int StringArg(NativeArgs* a) {
    a->PushString(a->GetString(0));
    return 0;
}
// The count is checked before the types, and the types from left to right. Two(1) therefore
// reports the count although its argument has the wrong type as well, and Two(1, 2) reports
// argument 0.
int ExactlyTwo(NativeArgs* a) {
    if (a->count != 2) return a->WrongCount(2);
    if (a->GetType(0) != kScriptString) return a->BadType(0, "string");
    if (a->GetType(1) != kScriptNumber) return a->BadType(1, "int");
    return 0;
}
int AtLeastThree(NativeArgs* a) {
    if (a->count < 3) return a->NotEnough(3);
    return 0;
}
// Pushes back the table it was given after the field, so the script can check that both are the
// same table.
int DictArg(NativeArgs* a) {
    ScriptDict d = a->GetDict(0);
    int x = 0;
    d.GetInt("x", x);
    a->PushInt(x);
    a->PushDict(d);
    return 0;
}
// GetVec2 points into the script's own value, so these writes reach the caller's variable without
// any result being pushed.
int Vec2Scale(NativeArgs* a) {
    float* v = a->GetVec2(0);
    v[0] *= 2;
    v[1] *= 2;
    return 0;
}

TEST_F(NativesTest, RegistrationKeepsTheFirstAndIsCaseSensitive) {
    ScriptServer& s = g_scriptServer;
    // The server already has natives of its own, so the counts are taken relative to this number.
    const int before = s.NativeCount();
    EXPECT_TRUE(s.RegisterNative("TestNative", "int TestNative()", "one", PushOne));
    EXPECT_FALSE(s.RegisterNative("TestNative", "int TestNative()", "two", PushTwo));
    EXPECT_TRUE(s.RegisterNative("testnative", "", "", PushTwo));
    EXPECT_EQ(s.NativeCount(), before + 2);
    EXPECT_EQ(Show("TestNative()"), "1");
    EXPECT_EQ(Show("testnative()"), "2");
    // New entries go to the end, so index before is the first one added here; its text shows that
    // the refused second call replaced nothing.
    EXPECT_STREQ(s.NativeAt(before)->description, "one");
}

TEST_F(NativesTest, ResultsAreWhatWasPushed) {
    g_scriptServer.RegisterNative("Pair", "", "", PushPair);
    g_scriptServer.RegisterNative("Nothing", "", "", PushNothing);
    // select('#') counts the values themselves, which tells no result from a single nil.
    EXPECT_EQ(Show("select('#', Pair())"), "2");
    EXPECT_EQ(Show("local a, b = Pair() return a .. tostring(b)"), "atrue");
    EXPECT_EQ(Show("select('#', Nothing(1, 2, 3))"), "0");
}

TEST_F(NativesTest, MinusOneRaisesTheTopValue) {
    g_scriptServer.RegisterNative("Fails", "", "", FailWithoutMessage);
    g_scriptServer.RegisterNative("FailsWithText", "", "", FailWithMessage);
    EXPECT_EQ(ErrorOf("Fails('last', 'words')"), "words");
    EXPECT_EQ(ErrorOf("Fails(1, 42)"), "42");
    // Without arguments there is no top value, and a table has no text, so both fall back to the
    // fixed message. The number 42 above does convert.
    EXPECT_EQ(ErrorOf("Fails()"), "#undefined error#");
    EXPECT_EQ(ErrorOf("Fails('x', {})"), "#undefined error#");
    EXPECT_EQ(ErrorOf("FailsWithText()"), "custom failure");
}

TEST_F(NativesTest, GetIntRoundsHalvesToEven) {
    g_scriptServer.RegisterNative("Round", "", "", RoundArg);
    // A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Out-of-range 1e300 is
    // clamped to the largest int, and 0/0, which is not a number, gives 0.
    const struct {
        const char* arg;
        const char* expected;
    } kCases[] = {{"2.5", "2"},   {"3.5", "4"},   {"-2.5", "-2"}, {"2.6", "3"},
                  {"'7'", "7"},   {"1e300", "2147483647"}, {"0/0", "0"}};
    for (const auto& c : kCases) EXPECT_EQ(Show(std::string("Round(") + c.arg + ")"), c.expected) << c.arg;
    EXPECT_NE(ErrorOf("Round({})").find("number expected, got table"), std::string::npos);
    EXPECT_NE(ErrorOf("Round()").find("invalid argument index '1'"), std::string::npos);
}

TEST_F(NativesTest, TypeCodes) {
    g_scriptServer.RegisterNative("TypeOf", "", "", TypeOfArg);
    // Passing nil and passing nothing are different cases: the first has a nil value at index 0,
    // the second has no value there, yet reading its type raises no error.
    const struct {
        const char* arg;
        int type;
    } kCases[] = {{"1", kScriptNumber},
                  {"'1'", kScriptString},
                  {"true", kScriptBoolean},
                  {"print", kScriptFunction},
                  {"{}", kScriptTable},
                  {"setmetatable({}, {})", kScriptTable},
                  {"Vec3(1, 2, 3)", kScriptVec3},
                  {"Vec2(1, 2)", kScriptVec2},
                  {"Quat(0, 0, 0, 1)", kScriptQuat},
                  {"nil", kScriptNil},
                  {"newproxy(true)", kScriptOther},  // userdata of no type of ours
                  {"coroutine.create(function() end)", kScriptOther},
                  {"", kScriptOther}};  // no value
    for (const auto& c : kCases)
        EXPECT_EQ(Show(std::string("TypeOf(") + c.arg + ")"), std::to_string(c.type)) << c.arg;
}

TEST_F(NativesTest, AccessorsAndTheirErrors) {
    ScriptServer& s = g_scriptServer;
    s.RegisterNative("Second", "", "", ReadSecond);
    s.RegisterNative("Str", "", "", StringArg);
    s.RegisterNative("DictX", "", "", DictArg);
    s.RegisterNative("Vec2Scale", "", "", Vec2Scale);
    EXPECT_EQ(Show("Second(0, '1.5')"), "1.5");
    EXPECT_NE(ErrorOf("Second(1)").find("invalid argument index '2'"), std::string::npos);
    EXPECT_EQ(Show("Str(12)"), "12");
    EXPECT_NE(ErrorOf("Str(true)").find("string expected, got boolean"), std::string::npos);
    // The sum is 9 from the field plus 1 only if the returned table is the original one, hence 10.
    EXPECT_EQ(Show("local t = {x = 9} local x, u = DictX(t) return x + (u == t and 1 or 0)"), "10");
    EXPECT_NE(ErrorOf("DictX(1)").find("table expected, got number"), std::string::npos);
    EXPECT_EQ(Show("local v = Vec2(1, 2) Vec2Scale(v) return v"), "(2,4)");
    EXPECT_NE(ErrorOf("Vec2Scale(Vec3(1, 2, 3))").find("Vec2 expected, got userdata"),
              std::string::npos);
}

TEST_F(NativesTest, ArgumentCheckMessages) {
    g_scriptServer.RegisterNative("Two", "", "", ExactlyTwo);
    g_scriptServer.RegisterNative("Three", "", "", AtLeastThree);
    EXPECT_EQ(ErrorOf("Two(1)"), "Wrong arguments count: 2 expected, but got 1");
    EXPECT_EQ(ErrorOf("Three(1, 2)"), "Not enough arguments: 3 expected, but got just 2");
    // A number is no string, and a numeric string is no number.
    EXPECT_EQ(ErrorOf("Two(1, 2)"), "Bad #0 argument type: string expected");
    EXPECT_EQ(ErrorOf("Two('a', '2')"), "Bad #1 argument type: int expected");
    EXPECT_EQ(ErrorOf("Two('7', 2)"), "");
}

TEST_F(NativesTest, EnumNativesStopsWhenAsked) {
    // Returning false ends the enumeration. After the first name the size is 1 and the walk goes
    // on; after the second it is 2 and the walk stops.
    struct Collect : ScriptNativeVisitor {
        std::vector<std::string> names;
        bool Visit(const char* name, const char*, const char*) override {
            names.push_back(name);
            return names.size() < 2;
        }
    } visitor;
    g_scriptServer.EnumNatives(visitor);
    ASSERT_EQ(visitor.names.size(), 2u);
    EXPECT_EQ(visitor.names[0], "ScriptPrint");
    EXPECT_EQ(visitor.names[1], "ExecScriptFile");
}

TEST_F(NativesTest, TableFullIsRefusedWithAnError) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    // Static storage keeps every name in place after the test body ends. The longest text,
    // "Filler" plus ten digits and the terminator, takes 17 of the 24 bytes.
    static char names[ScriptServer::kMaxNatives][24];
    int added = 0;
    for (int i = 0; i < ScriptServer::kMaxNatives; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "Filler%d", i);
        if (g_scriptServer.RegisterNative(names[i], "", "", PushOne)) ++added;
    }
    EXPECT_EQ(g_scriptServer.NativeCount(), ScriptServer::kMaxNatives);
    // The loop tries as many names as the whole table holds, but the server's own natives already
    // take some slots, so the last attempts must be refused.
    EXPECT_LT(added, ScriptServer::kMaxNatives);
    EXPECT_TRUE(errors.Contains("native table is full"));
}

}  // namespace
}  // namespace vk2::test
