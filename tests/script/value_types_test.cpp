// Vec3, Vec2 and Quat as seen by scripts.
#include "script_fixture.h"

namespace vk2::test {
namespace {

// Runs short script snippets through the fixture and compares the printed result or error with a
// table of expected texts. A row holds a snippet and its outcome, and one loop walks the table,
// choosing exact comparison for values and a looser match for errors. The remaining tests cover
// what that comparison can't show: the exact wording of an error, the sign of a zero, and the type
// the C++ side sees. Those that inspect values from C++ first run a script that leaves them in
// globals, then read them back by name.
struct Case {
    const char* code;      // an expression, or a body with its own return
    const char* expected;  // Show() text; "error: ..." matches by substring
};

// Rows run in one test body, so they declare their variables local to keep them out of later rows.
// Numeric arguments take nil as 0 and accept numeric strings. On a read, a bad one-letter name
// gives the property error and a longer one the member error; a write gives the property error for
// both. Quat lists w last. GetInversed on (1,2,3,4) expects only x, y and z negated, with no
// division by the squared length 30. CalcW ignores the stored 9: sqrt(1 - 0.6 * 0.6) = 0.8.
// Normalizing zero gives zero for Vec3 but (0,0,0,1) for Quat.
const Case kCases[] = {
    // Construction
    {"Vec3(1, 2, 3) + Vec3(1, 1, 1)", "(2,3,4)"},
    {"Vec3(1, 2, 3) - Vec3(1, 1, 1)", "(0,1,2)"},
    {"Vec3(1, 2, 3) * 2", "(2,4,6)"},
    {"Vec3(1, 2, 3) * '2'", "(2,4,6)"},
    {"Vec3(nil, 5, nil)", "(0,5,0)"},
    {"Vec3('1', 2, 3)", "(1,2,3)"},
    {"Vec3(Vec3(7, 8, 9))", "(7,8,9)"},
    {"Vec3(1, 2)", "error: invalid number of arguments to Vec3"},
    {"Vec3()", "error: invalid number of arguments to Vec3"},
    {"Vec3({})", "error: invalid number of arguments to Vec3"},
    {"Vec3(1, {}, 3)", "error: number expected, got table"},
    // Operators with wrong operands
    {"2 * Vec3(1, 2, 3)",
     "error: bad arguments type to the *operator, expect Vec3 and float, got 'number' and "
     "'userdata'"},
    {"Vec3(1, 2, 3) + 1",
     "error: bad arguments type to the +operator, expect Vec3 types, got 'userdata' and 'number'"},
    {"Vec3(1, 2, 3) - Vec2(1, 2)",
     "error: bad arguments type to the -operator, expect Vec3 types, got 'userdata' and "
     "'userdata'"},
    {"-Vec3(1, 0, -2)", "(-1,0,2)"},
    {"#Vec3(3, 4, 0)", "5"},
    {"DotProduct(Vec3(1, 2, 3), Vec3(4, 5, 6))", "32"},
    {"CrossProduct(Vec3(1, 0, 0), Vec3(0, 1, 0))", "(0,0,1)"},
    {"DotProduct(Vec3(1, 2, 3))", "error: invalid number of arguments to DotProduct"},
    {"CrossProduct(Vec3(1, 2, 3), 4)",
     "error: bad arguments type to CrossProduct, expect Vec3 types, got 'userdata' and 'number'"},
    // Reference semantics
    {"local a = Vec3(1, 2, 3) local b = a b.x = 5 return a", "(5,2,3)"},
    {"local a = Vec3(1, 2, 3) local c = Vec3(a) c.x = 7 return a", "(1,2,3)"},
    {"Vec3(1, 2, 3) == Vec3(1, 2, 3)", "false"},
    {"local a = Vec3(1, 2, 3) return a == a", "true"},
    // Components and members
    {"Vec3(1, 2, 3).y", "2"},
    {"Vec3(1, 2, 3).X", "error: bad property name 'X'"},
    {"Vec3(1, 2, 3).len", "error: bad object member name 'len'"},
    {"Vec3(1, 2, 3)[{}]", "error: string expected, got table"},
    {"local v = Vec3(1, 2, 3) v.x = '3' return v", "(3,2,3)"},
    {"local v = Vec3(1, 2, 3) v.x = 'abc' return v", "error: number expected, got string"},
    {"local v = Vec3(1, 2, 3) v.w = 1 return v", "error: bad property name 'w'"},
    {"local v = Vec3(1, 2, 3) v.length = 1 return v", "error: bad property name 'length'"},
    // Methods
    {"Vec3(0, 0, 0):GetNormalized()", "(0,0,0)"},
    {"Vec3(3, 0, 4):GetNormalized()", "(0.6,0,0.8)"},
    {"Vec3(3, 4, 0):Length()", "5"},
    {"Vec3(3, 4, 0):LengthSq()", "25"},
    {"local v = Vec3(3, 4, 0) v:Zero() return v", "(0,0,0)"},
    {"Vec3(3, 4, 0):Length(1)", "error: Vec3:Length must have 0 arguments"},
    {"Vec3(3, 4, 0).Length()", "error: Vec3:Length must be called with ':'"},
    {"Vec3(3, 4, 0).Length(Quat(0, 0, 0, 1))", "error: Vec3:Length must be called with ':'"},
    {"getmetatable(Vec3(1, 2, 3)).__index(5, 'x')", "error: Vec3 expected"},
    // Vec2
    {"Vec2(1, 2) + Vec2(3, 4)", "(4,6)"},
    {"Vec2(1, 2) - Vec2(3, 4)", "(-2,-2)"},
    {"Vec2(1, 2) * 3", "(3,6)"},
    {"-Vec2(1, 2)", "(-1,-2)"},
    {"Vec2(nil, 2)", "(0,2)"},
    {"Vec2(Vec2(5, 6))", "(5,6)"},
    {"Vec2(1, 2, 3)", "error: invalid number of arguments to Vec2"},
    {"2 * Vec2(1, 2)",
     "error: bad arguments type to the *operator, expect Vec2 and float, got 'number' and "
     "'userdata'"},
    {"Vec2(1, 2) + Vec3(1, 2, 3)",
     "error: bad arguments type to the +operator, expect Vec2 types, got 'userdata' and "
     "'userdata'"},
    {"Vec2(1, 2).z", "error: bad property name 'z'"},
    {"Vec2(1, 2).Length", "error: bad object member name 'Length'"},
    {"#Vec2(1, 2)", "error: attempt to get length of a userdata value"},
    // Quat
    {"local q = Quat(0, 0, 0, 1) q:RotZ(math.pi) return q", "(0,0,1,0)"},
    {"local q = Quat(0, 0, 0, 1) q:RotZ(math.pi) return q:VecRot(Vec3(1, 0, 0))", "(-1,0,0)"},
    {"local q = Quat(0, 0, 0, 1) q:RotX(math.pi / 2) return q:VecRot(Vec3(0, 1, 0))", "(0,0,1)"},
    {"local q = Quat(0, 0, 0, 1) q:RotY(math.pi / 2) return q:VecRot(Vec3(0, 0, 1))", "(1,0,0)"},
    {"Quat(0, 0, 0, 2):GetNormalized()", "(0,0,0,1)"},
    {"Quat(0, 0, 0, 0):GetNormalized()", "(0,0,0,1)"},
    {"Quat(1, 2, 3, 4):GetInversed()", "(-1,-2,-3,4)"},
    {"Quat(1, 2, 3, 4):GetConjugate()", "(-1,-2,-3,4)"},
    {"Quat(1, 2, 2, 4):Magnitude()", "5"},
    {"Quat(0.6, 0, 0, 9):CalcW()", "0.8"},
    {"local q = Quat(1, 2, 3, 4) q:Identity() return q", "(0,0,0,1)"},
    {"Quat(1, 2, 3, 4) + Quat(1, 1, 1, 1)", "(2,3,4,5)"},
    // i * j = k
    {"Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0)", "(0,0,1,0)"},
    {"Quat(0, 1, 0, 0) * Quat(1, 0, 0, 0)", "(0,0,-1,0)"},
    {"Quat(0, 0, 0, 1) * Vec3(1, 2, 3)", "error: expect Quat types, got 'userdata' and 'userdata'"},
    {"Quat(Quat(1, 2, 3, 4))", "(1,2,3,4)"},
    {"Quat(1, 2, 3)", "error: invalid number of arguments to Quat"},
    {"Quat(0, 0, 0, 1).w", "1"},
    {"local q = Quat(0, 0, 0, 1) q:Identity(1)", "error: Quat:Identity must have 0 arguments"},
    {"local q = Quat(0, 0, 0, 1) q:RotX()", "error: Quat:RotX must have number 1 arguments"},
    {"local q = Quat(0, 0, 0, 1) q:RotX(1, 2)", "error: Quat:RotX must have number 1 arguments"},
    {"local q = Quat(0, 0, 0, 1) q:RotX('a')", "error: number expected, got string"},
    {"Quat(0, 0, 0, 1):VecRot()", "error: Quat:VecRot must have 1 argument!"},
    {"Quat(0, 0, 0, 1):VecRot(5)", "error: Quat:VecRot expects a Vec3"},
    {"Quat(0, 0, 0, 1):CalcW(1)", "error: Quat:CalcW must have 0 arguments"},
    {"Quat(0, 0, 0, 1).Identity()", "error: Quat:Identity must be called with ':'"},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ValueTypesTest : public ScriptTest {};

TEST_F(ValueTypesTest, ScriptCases) {
    // The checks inside are EXPECT, so a failing row doesn't hide the ones after it, and each
    // prints its snippet because the line number is the same for every row.
    for (const Case& c : kCases) {
        const std::string got = Show(c.code);
        const std::string expected = c.expected;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        if (expected.rfind("error: ", 0) == 0) {
            // substr(7) drops the seven characters of "error: ", and the rest may sit anywhere in
            // the result, so text before or after the message is tolerated.
            EXPECT_NE(got.find(expected.substr(7)), std::string::npos)
                << c.code << "\n  got: " << got;
            // Without this, a snippet that returned the message as an ordinary value would pass.
            EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.code << "\n  got: " << got;
        } else {
            EXPECT_EQ(got, expected) << c.code;
        }
    }
}

// The table's substring match would also accept a message with a chunk name and line in front, so
// these two are compared whole.
TEST_F(ValueTypesTest, OperatorErrorsCarryNoScriptPosition) {
    EXPECT_EQ(ErrorOf("local x = 2 * Vec3(1, 2, 3)"),
              "bad arguments type to the *operator, expect Vec3 and float, got 'number' and "
              "'userdata'");
    EXPECT_EQ(ErrorOf("local x = Vec3(1, 2, 3).X"), "bad property name 'X'");
}

// The table can't check this: its row for -Vec3(1, 0, -2) expects a plain 0 in the text. Negating
// must give -0, which computing 0 - x would not, since 0 - 0 is +0.
TEST_F(ValueTypesTest, UnaryMinusFlipsTheSignOfZero) {
    // v has no local, so it is still reachable as a global after the chunk ends.
    ASSERT_TRUE(Run("v = -Vec3(0, 0, 0)"));
    Vec3 v;
    // ASSERT stops the test here if the read fails, so the components are not examined without a
    // value.
    ASSERT_TRUE(g_scriptServer.Globals().GetVec3("v", v));
    // signbit is needed because -0 == 0 holds, so an equality check would pass for either sign.
    EXPECT_TRUE(std::signbit(v.x) && std::signbit(v.y) && std::signbit(v.z));
}

TEST_F(ValueTypesTest, ScriptTypesAreRecognised) {
    lua_State* L = g_scriptServer.GetState();
    ASSERT_TRUE(Run("a = Vec3(1, 2, 3) b = Vec2(1, 2) c = Quat(0, 0, 0, 1)"));
    const struct {
        const char* name;
        ScriptType type;
    } kTypes[] = {{"a", kScriptVec3}, {"b", kScriptVec2}, {"c", kScriptQuat}};
    // Each pass pushes one value, looks at it on top of the stack as index -1, and pops it. EXPECT
    // lets the pop run after a mismatch too, so the stack stays balanced for the next name.
    for (const auto& t : kTypes) {
        lua_getglobal(L, t.name);
        EXPECT_EQ(GetScriptType(L, -1), t.type) << t.name;
        lua_pop(L, 1);
    }
}

}  // namespace
}  // namespace vk2::test
