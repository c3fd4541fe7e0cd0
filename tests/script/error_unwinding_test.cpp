// Script errors raised inside natives and script methods unwind through
// C++ frames: every destructor on the way runs (run this suite under
// AddressSanitizer/LeakSanitizer to see that nothing leaks either).
#include <memory>
#include <stdexcept>
#include <string>

#include "core/registry/class_registry.h"
#include "script/object_binding.h"
#include "script/script_method_args.h"
#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// These counters outlive a test, so the fixture clears both. g_alive must return to zero after
// each script, while g_destroyed proves that the guards were really made.
int g_alive = 0;
int g_destroyed = 0;

struct Guard {
    Guard() { ++g_alive; }
    ~Guard() {
        --g_alive;
        ++g_destroyed;
    }
    // Without copies, each construction pairs with exactly one destruction and the expected counts
    // stay exact.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    std::string payload = std::string(256, 'x');  // heap memory that must be freed
};

// Covers a guard on the stack and one owned through a pointer. The message is formatted before the
// frame unwinds, so it reports 2 guards.
int RaisesThroughLuaLError(NativeArgs* a) {
    Guard g;
    auto owned = std::make_unique<Guard>();
    luaL_error(a->L, "raised with %d guards", g_alive);
    return 0;
}

int RaisesThroughAnAccessor(NativeArgs* a) {
    Guard g;
    // The three elements are built in place; with g, four destructors must run.
    std::vector<Guard> many(3);
    a->PushInt(a->GetInt(0));  // a table here is the library's type error
    return 0;
}

int RaisesFromANestedCall(NativeArgs* a) {
    Guard g;
    ScriptDict held = a->GetDict(0);  // holds a registry reference
    lua_getglobal(a->L, "Explode");
    // An unprotected call: the error raised in Explode passes straight through this frame and must
    // release both g and the held dictionary.
    lua_call(a->L, 0, 0);
    return 0;
}

int ThrowsACppException(NativeArgs*) {
    Guard g;
    throw std::runtime_error("native bug");
}

class Crate : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    Crate() { SetClassInfo(&s_classInfo); }
};

// Called with ':', the object is argument 0, so the label is argument 1 and the vector argument 2.
int CrateOpen(ScriptMethodArgs* a) {
    Guard g;
    Crate* self = a->Self<Crate>(Crate::s_classInfo);
    // Allocated before the argument check that may raise. The guard counters don't see this
    // string; a leak checker does.
    auto label = std::make_unique<std::string>(a->GetString(1));
    a->GetVec3(2);  // anything else raises
    a->PushString(label->c_str());
    (void)self;
    return 1;
}

const ScriptMethod kCrateMethods[] = {{"Open", CrateOpen}, {nullptr, nullptr}};
ClassInfo Crate::s_classInfo("Crate", sizeof(Crate), CreateClassInstance<Crate>,
                             DestroyClassInstance, &vk2Unk::s_classInfo, kCrateMethods);

class ErrorUnwindingTest : public ScriptTest {
protected:
    void SetUp() override {
        ResetClassRegistry();
        RegisterClassInfo(Crate::s_classInfo);
        ScriptTest::SetUp();
        ScriptServer& s = g_scriptServer;
        s.RegisterNative("RaiseL", "", "", RaisesThroughLuaLError);
        s.RegisterNative("RaiseAccessor", "", "", RaisesThroughAnAccessor);
        s.RegisterNative("RaiseNested", "", "", RaisesFromANestedCall);
        s.RegisterNative("ThrowCpp", "", "", ThrowsACppException);
        // Cleared last, so that only guards made by the test itself are counted.
        g_alive = g_destroyed = 0;
    }
};

TEST_F(ErrorUnwindingTest, DestructorsRunOnEveryErrorPath) {
    const struct {
        const char* script;
        const char* message;
        int destroyed;
    } kCases[] = {
        {"RaiseL()", "raised with 2 guards", 2},
        {"RaiseAccessor({})", "number expected, got table", 4},
        {"function Explode() error('inner') end RaiseNested({})", "inner", 1},
    };
    for (const auto& c : kCases) {
        // Only this counter is reset; g_alive must already be back at zero from the case before.
        g_destroyed = 0;
        EXPECT_NE(ErrorOf(c.script).find(c.message), std::string::npos) << c.script;
        EXPECT_EQ(g_alive, 0) << c.script;
        EXPECT_EQ(g_destroyed, c.destroyed) << c.script;
    }
    // Also when the error ends the whole run rather than a pcall.
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(Run("RaiseL()"));
    EXPECT_EQ(g_alive, 0);
    // The failed run must leave nothing behind on the Lua stack.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ErrorUnwindingTest, ScriptMethodErrorsUnwindToo) {
    // Scripts reach this local object through the global "crate", so it has to outlive the calls
    // below.
    Crate crate;
    PushScriptObject(L(), &crate);
    lua_setglobal(L(), "crate");
    EXPECT_EQ(Show("crate:Open('lid', Vec3(0, 0, 0))"), "lid");
    EXPECT_EQ(ErrorOf("crate:Open('lid', 5)"), "Invalid function param. Vec3 type is expected.");
    // With '.' the string 'lid' lands in argument 0, where Self expects a Crate.
    EXPECT_EQ(ErrorOf("crate.Open('lid', Vec3(0, 0, 0))"),
              "Most likely you've typed '.' instead of ':'. Or some function param is ID but an "
              "object type is expected.");
    EXPECT_EQ(g_alive, 0);
    // One guard for each of the three calls: one that succeeds and two that raise.
    EXPECT_EQ(g_destroyed, 3);
}

TEST_F(ErrorUnwindingTest, ACppExceptionFromANativeIsContained) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(Run("ThrowCpp()"));
    // The text of the C++ exception, "native bug", does not reach the script error.
    EXPECT_STREQ(g_scriptServer.GetLastError(), "'test': UNKNOWN ERROR CODE!");
    EXPECT_EQ(g_alive, 0);
    // The server must still run scripts after the exception.
    EXPECT_EQ(Show("1 + 2"), "3");
}

}  // namespace
}  // namespace vk2::test
