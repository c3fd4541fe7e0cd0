// The bit library, the system natives and the global natives.
#include "core/console/cvar.h"
#include "script/global_natives.h"
#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// These variables are static, so values set by scripts outlast a test. The last two arguments are
// the range: setting 500 stores 100.
CVar g_intVar("test_scriptInt", "5", 0, 100);
CVar g_floatVar("test_scriptFloat", CVarType::Float, "1.5");
CVar g_textVar("test_scriptText", CVarType::String, "abc");
CVar g_colorVar("test_scriptColor", CVarType::Color, "255 0 0 255");
CVarLink g_links[] = {CVarLink(g_intVar), CVarLink(g_floatVar), CVarLink(g_textVar),
                      CVarLink(g_colorVar)};

struct Case {
    const char* code;
    const char* expected;  // "error: ..." matches by substring
};

class GeneralNativesTest : public ScriptTest {
protected:
    void SetUp() override {
        // Registration happens once per process, while this set-up runs before each test.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        ScriptTest::SetUp();
        GlobalScriptNatives::Register(g_scriptServer);
        // The hooks are process-wide. Clearing them gives each test natives with nothing
        // connected, and the tear-down clears them again so that a test's lambdas don't stay
        // behind.
        GetGlobalNativeHooks() = GlobalNativeHooks{};
    }
    void TearDown() override {
        GetGlobalNativeHooks() = GlobalNativeHooks{};
        ScriptTest::TearDown();
    }

    // N is deduced from the table, so a new row needs no count to be updated.
    template <size_t N>
    void RunCases(const Case (&cases)[N]) {
        for (const auto& c : cases) {
            const std::string got = Show(c.code);
            const std::string expected = c.expected;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (expected.rfind("error: ", 0) == 0) {
                // Skips the 7 characters of "error: ". The rest may stand anywhere in the result,
                // so script position text around it does no harm.
                EXPECT_NE(got.find(expected.substr(7)), std::string::npos)
                    << c.code << "\n  got: " << got;
            } else {
                EXPECT_EQ(got, expected) << c.code;
            }
        }
    }
};

// Values are unsigned 32-bit: bnot(0) is 4294967295, and mod(-1, 10) is 4294967295 mod 10 = 5.
// Shift counts wrap at 32, so a shift by 32 leaves 1 as it is and 3 shifted by 33 gives 6. arshift
// fills with zeros: 2147483648 shifted by 31 gives 1, with no sign carried down. Fractions are cut
// (2.9 becomes 2) and numeric strings are accepted.
const Case kBitCases[] = {
    {"bit.bnot(0)", "4294967295"},
    {"bit.band(0xFF, 0x0F)", "15"},
    {"bit.bor(1, 2, 4)", "7"},
    {"bit.bxor(5)", "5"},
    {"bit.bxor(5, 1, 8)", "12"},
    {"bit.lshift(1, 31)", "2147483648"},
    {"bit.lshift(1, 32)", "1"},
    {"bit.lshift(3, 33)", "6"},
    {"bit.arshift(2147483648, 31)", "1"},
    {"bit.arshift(4294967295, 4)", "268435455"},
    {"bit.band(-1)", "4294967295"},
    {"bit.band(2.9)", "2"},
    {"bit.band('12', 4)", "4"},
    {"bit.mod(7, 3)", "1"},
    {"bit.mod(-1, 10)", "5"},
    {"bit.mod(7, 0)", "error: bit.mod: division by zero"},
    {"bit.band()", "error: number expected, got no value"},
    {"bit.bor(1, {})", "error: number expected, got table"},
    {"bit.rshift", "nil"},
};

TEST_F(GeneralNativesTest, BitLibrary) {
    RunCases(kBitCases);
    // Counts the library's entries, so a function added or lost is noticed even if no row above
    // calls it.
    EXPECT_EQ(Show("local n = 0 for k in pairs(bit) do n = n + 1 end return n"),
              "7");
}

// The rows run in order and share the variables, so the reads that expect defaults must come
// before the first write. Numbers round halves to even (2.5 gives 2, 3.5 gives 4), a table sets
// the integer to 0, and a boolean leaves the text variable unchanged. Colours read back as one
// number with alpha in the top byte, then red: "255 0 0 255" is 0xFFFF0000, or 4294901760.
const Case kSystemCases[] = {
    {"GetCvarValue('test_scriptInt')", "5"},
    {"GetCvarValue('TEST_SCRIPTINT')", "5"},
    {"GetCvarValue('test_scriptFloat')", "1.5"},
    {"GetCvarValue('test_scriptText')", "abc"},
    {"GetCvarValue('test_scriptColor')", "4294901760"},
    {"GetCvarValue('no_suchVar')", "nil"},
    {"GetCvarValue()", "nil"},
    {"SetCvarValue('test_scriptInt', true) return GetCvarValue('test_scriptInt')", "1"},
    {"SetCvarValue('test_scriptInt', false) return GetCvarValue('test_scriptInt')", "0"},
    {"SetCvarValue('test_scriptInt', 2.5) return GetCvarValue('test_scriptInt')", "2"},
    {"SetCvarValue('test_scriptInt', 3.5) return GetCvarValue('test_scriptInt')", "4"},
    {"SetCvarValue('test_scriptInt', '7') return GetCvarValue('test_scriptInt')", "7"},
    {"SetCvarValue('test_scriptInt', 500) return GetCvarValue('test_scriptInt')", "100"},
    {"SetCvarValue('test_scriptInt', {}) return GetCvarValue('test_scriptInt')", "0"},
    {"SetCvarValue('test_scriptFloat', '0.25') return GetCvarValue('test_scriptFloat')", "0.25"},
    {"SetCvarValue('test_scriptText', 12) return GetCvarValue('test_scriptText')", "12"},
    {"SetCvarValue('test_scriptText', 'xyz') return GetCvarValue('test_scriptText')", "xyz"},
    {"SetCvarValue('test_scriptText', true) return GetCvarValue('test_scriptText')", "xyz"},
    {"SetCvarValue('test_scriptColor', 4278190335) return GetCvarValue('test_scriptColor')",
     "4278190335"},
    {"SetCvarValue('no_suchVar', 1) return 'ok'", "ok"},
    {"SetCvarValue() return 'ok'", "ok"},
    {"SystemLog('anything', 1, {}) return 'ok'", "ok"},
    {"SystemGetGlobalObject('no such object')", "nil"},
    {"SystemGetGlobalObject()", "nil"},
    {"SystemGetGlobalObject(5)", "nil"},
};

TEST_F(GeneralNativesTest, SystemNatives) {
    // The cases set the variables: start each run from their defaults.
    for (CVar* v : {&g_intVar, &g_floatVar, &g_textVar, &g_colorVar}) v->SetString(v->DefaultText());
    RunCases(kSystemCases);
    LogCapture console(static_cast<uint32_t>(LogLevel::CONSOLE));
    ASSERT_TRUE(Run("ScriptPrint('a', 1, 'b', {}, '%d')"));
    // Only the string arguments are printed, one line each; the number and the table are skipped.
    // '%d' comes out unchanged, so script text is not used as a format.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"a", "b", "%d"}));
    console.Clear();
    ASSERT_TRUE(Run("RuleConsole() RuleConsole(1) RuleConsole('a', 'b')"));
    // One message for each of the three calls: no argument, a number, and two strings.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>(3, "RuleConsole: bad argument")));
}

// With no hooks set, times read 0 and the camera sits at the origin. Argument checks still run,
// and positions in the messages count from zero. Some natives, such as IsPC and GetCameraPos,
// ignore extra arguments, while others raise an error.
const Case kGlobalCases[] = {
    {"TimerGetGameTime()", "0"},
    {"TimerGetGameTime(1)", "error: TimerGetGameTime: bad arguments"},
    {"TimerGetRealTime(nil)", "error: TimerGetRealTime: bad arguments"},
    {"TimerGetSysFameTime(1)", "error: TimerGetSysFameTime: bad arguments"},
    {"type(TimerGetSysFameTime())", "number"},
    {"GetCameraPos()", "(0,0,0)"},
    {"GetCameraPos(5)", "(0,0,0)"},
    {"select('#', GetCameraPos3())", "3"},
    {"IsPC(1)", "true"},
    {"IsX360()", "false"},
    {"IsWindowsLive()", "false"},
    {"IsPS3()", "false"},
    {"IsMac()", "false"},
    {"IsEnterCancelButtonSwaped()", "false"},
    {"IsEnterCancelButtonSwaped(1)", "error: Wrong arguments count: 0 expected, but got 1"},
    {"RenderSetDefaultReflection('tex') return 'ok'", "ok"},
    {"RenderSetDefaultReflection()",
     "error: Usage: RenderSetDefaultReflection( 'reflection_texture_name' )"},
    {"RenderSetDefaultReflection(5)", "error: Bad #0 argument type: string expected"},
    // Without a sound system the category calls check and do nothing.
    {"SoundStopCategory('music') return 'ok'", "ok"},
    {"SoundStopCategory()", "error: Usage: SoundStopCategory( <category name> )"},
    {"SoundPauseCategory('music')",
     "error: Usage: SoundPauseCategory( <category name>, <pause> )"},
    {"SoundPauseCategory(1, true)", "error: Bad #0 argument type: string expected"},
    {"SoundPauseCategory('music', 1)", "error: Bad #1 argument type: bool expected"},
    {"ExecAndProfileCode()", "error: Wrong arguments count: 1 expected, but got 0"},
    {"ExecAndProfileCode(5)", "error: Bad #0 argument type: string expected"},
    {"ExecAndProfileCodeOnce(1, 2)", "error: Wrong arguments count: 1 expected, but got 2"},
};

TEST_F(GeneralNativesTest, GlobalNativesWithNothingConnected) {
    RunCases(kGlobalCases);
    // The 16 matches the distinct global natives called in the table above, so adding or dropping
    // one changes this total.
    EXPECT_EQ(g_scriptServer.NativeCount(), 4 + 16);
}

// The hook lambdas capture nothing and report through these globals. The sign of g_paused carries
// the flag: 7 for a pause of category 7, -7 for its resume.
int g_paused = -1;
int g_stopped = -1;

TEST_F(GeneralNativesTest, GlobalNativesReachTheirServices) {
    // A reference to the live hooks, so replacing one in the middle of the test takes effect on
    // the next script call.
    GlobalNativeHooks& h = GetGlobalNativeHooks();
    h.gameTime = [] { return 12.5; };
    h.realTime = [] { return 100.0; };
    h.activeCameraPos = [](Vec3& out) {
        out = Vec3(1, 2, 3);
        return true;
    };
    // A negative id marks an unknown name, which the natives turn into the "bad category name"
    // errors checked below.
    h.soundCategoryId = [](const char* name) { return std::string(name) == "music" ? 7 : -1; };
    h.pauseSoundCategory = [](int id, bool pause) { g_paused = pause ? id : -id; };
    h.stopSoundCategory = [](int id) { g_stopped = id; };
    EXPECT_EQ(Show("TimerGetGameTime()"), "12.5");
    EXPECT_EQ(Show("TimerGetRealTime()"), "100");
    EXPECT_EQ(Show("GetCameraPos()"), "(1,2,3)");
    // GetCameraPos3 returns three separate numbers where GetCameraPos returns one vector; 1 + 2 +
    // 3 = 6.
    EXPECT_EQ(Show("local x, y, z = GetCameraPos3() return x + y + z"), "6");
    EXPECT_EQ(ErrorOf("SoundPauseCategory('music', true)"), "");
    EXPECT_EQ(g_paused, 7);
    EXPECT_EQ(ErrorOf("SoundPauseCategory('music', false)"), "");
    EXPECT_EQ(g_paused, -7);
    EXPECT_EQ(ErrorOf("SoundPauseCategory('voices', true)"),
              "SoundPauseCategory: bad category name 'voices'");
    EXPECT_EQ(ErrorOf("SoundStopCategory('music')"), "");
    EXPECT_EQ(g_stopped, 7);
    EXPECT_EQ(ErrorOf("SoundStopCategory('voices')"), "SoundStopCategory: bad category name 'voices'");
    // A hook that reports no active camera gives the same origin as no hook at all.
    h.activeCameraPos = [](Vec3&) { return false; };
    EXPECT_EQ(Show("GetCameraPos()"), "(0,0,0)");
}

TEST_F(GeneralNativesTest, ProfiledScriptText) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('profiled = 1')"), "");
    // The profiled text runs in the shared global state, so its variable stays visible to later
    // scripts.
    EXPECT_EQ(Show("profiled"), "1");
    // A failed run raises the text itself.
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('error(\"x\")')"), "error(\"x\")");
    // Texts sharing their first 15 characters share one scope.
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('shared_prefix_1 = 1')"), "");
    // "shared_prefix_1" is exactly 15 characters long, so this text and the one above differ only
    // past the part that names the scope.
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('shared_prefix_1 = 2')"), "");
    // Three scopes so far; fill the table to 32, then the 33rd fails.
    for (int i = 3; i < kMaxProfiledScripts; ++i)
        EXPECT_EQ(ErrorOf("ExecAndProfileCode('p" + std::to_string(i) + " = 1')"), "") << i;
    // Drops what the failed run above may have logged, so that only the message about the full
    // table is compared.
    errors.Clear();
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('one_too_many = 1')"), "one_too_many = 1");
    // The text was refused before it ran, not merely left unmeasured.
    EXPECT_EQ(Show("one_too_many"), "nil");
    EXPECT_EQ(errors.Lines(), (std::vector<std::string>{"Can not profile more then 32 funcs"}));
    // Known texts still run.
    EXPECT_EQ(ErrorOf("ExecAndProfileCode('shared_prefix_1 = 3')"), "");
    // The value 3 proves that the text itself ran in the reused scope, not the first text stored
    // under that prefix.
    EXPECT_EQ(Show("shared_prefix_1"), "3");

    // All 32 scopes are taken by now, yet the Once form still runs, so it needs no free one. It
    // returns a number, and a failed run raises the text itself as above.
    EXPECT_EQ(Show("ExecAndProfileCodeOnce('') >= 0"), "true");
    EXPECT_EQ(Show("type(ExecAndProfileCodeOnce('local a = 1'))"), "number");
    EXPECT_EQ(ErrorOf("ExecAndProfileCodeOnce('error(1)')"), "error(1)");
}

}  // namespace
}  // namespace vk2::test
