// Test UI objects: a receiver of UI events with an optional script table and
// a hook run inside its native handler, and the fixture that registers the
// UI script classes under a running script server.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/registry/class_registry.h"
#include "script/object_binding.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "ui/events/ui_event.h"
#include "ui/locale/wstr.h"
#include "ui/objects/ui_obj.h"

namespace vk2::test {

// One event as OnUiEvent saw it, with value1 already converted by AsInt.
struct Received {
    int32_t id;
    int32_t sender;
    int32_t a;  // value1 as an integer
};

class TestReceiver : public UiObj, public IUiEventReceiver, public IUiScriptObject {
public:
    static ClassInfo s_classInfo;
    // The counters are static so that they can still be read after the object itself is gone. The
    // fixture's SetUp zeroes them for each test.
    static inline int s_shutdowns = 0;
    static inline int s_destroyed = 0;

    // The object is given its own class info, whose base is UiObj's.
    TestReceiver() { SetClassInfo(&s_classInfo); }
    ~TestReceiver() override { ++s_destroyed; }

    // Each interface base sits at its own address inside the object. The casts adjust the pointer
    // before it becomes void*; returning plain this would hand callers the wrong base.
    void* QueryInterface(int32_t id) override {
        if (id == IUiEventReceiver::kInterfaceId) return static_cast<IUiEventReceiver*>(this);
        if (id == IUiScriptObject::kInterfaceId) return static_cast<IUiScriptObject*>(this);
        return UiObj::QueryInterface(id);
    }

    void Shutdown() override { ++s_shutdowns; }

    void SubscribeOnEvents() override {}
    void UnsubscribeFromEvents() override {}
    // The event is recorded before the hook runs, so a hook that reads received already finds it
    // there. The result is true whatever the hook does.
    bool OnUiEvent(const UiEvent& e) override {
        received.push_back({e.id, e.sender, e.value1.AsInt()});
        if (onEvent) onEvent(e);
        return true;
    }

    // The pointer leads into this object and is valid no longer than the receiver lives.
    ScriptDict* GetScriptTable() override { return &table; }
    // Script fields are not stored: the setters drop their value and the getters return zero,
    // false, null or a default value.
    void SetI(int, int32_t) override {}
    void SetF(int, float) override {}
    void SetB(int, bool) override {}
    void SetS(int, const char*) override {}
    void SetO(int, vk2Unk*) override {}
    void SetV(int, const Vec3&) override {}
    void SetQ(int, const Quat&) override {}
    int32_t GetI(int) const override { return 0; }
    float GetF(int) const override { return 0; }
    bool GetB(int) const override { return false; }
    const char* GetS(int) const override { return nullptr; }
    vk2Unk* GetO(int) const override { return nullptr; }
    Vec3 GetV(int) const override { return {}; }
    Quat GetQ(int) const override { return {}; }
    void SetNumUserData(int) override {}
    int GetNumUserData() const override { return 0; }
    void SetUserDataSaveType(int, int32_t) override {}
    int32_t GetUserDataSaveType(int) const override { return 0; }

    std::vector<Received> received;
    std::function<void(const UiEvent&)> onEvent;
    ScriptDict table;
};

// An inline variable may be defined in a header that several test sources include.
inline ClassInfo TestReceiver::s_classInfo("TestReceiver", sizeof(TestReceiver), nullptr,
                                           DestroyClassInstance, &UiObj::s_classInfo);

// A running script server with UiObj, WStr and the test class registered.
class UiScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global, so it is reset before the classes of this test are registered. A
        // failed Init leaves SetUp at the assertion, and the test body is then not run.
        ResetClassRegistry();
        RegisterClassInfo(UiObj::s_classInfo);
        RegisterClassInfo(WStr::s_classInfo);
        RegisterClassInfo(TestReceiver::s_classInfo);
        ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
        TestReceiver::s_shutdowns = 0;
        TestReceiver::s_destroyed = 0;
    }
    void TearDown() override { g_scriptServer.Shutdown(); }

    lua_State* L() const { return g_scriptServer.GetState(); }
    bool Run(const std::string& text) { return g_scriptServer.ExecString(text.c_str(), "test"); }
    // The result of GetDict is not passed on, so a caller that needs to know whether the name held
    // a table must check the returned dict.
    ScriptDict Global(const char* name) {
        ScriptDict d;
        g_scriptServer.Globals().GetDict(d, name);
        return d;
    }
    void SetGlobalObject(const char* name, vk2Unk* object) {
        // The push leaves one value on the Lua stack and lua_setglobal pops it, so the stack ends
        // as it began.
        PushScriptObject(L(), object);
        lua_setglobal(L(), name);
    }
    // The error a snippet raises, or "".
    std::string ErrorOf(const std::string& body) {
        // The body runs inside pcall, so a raised error ends up as text in __err and Run still
        // succeeds. A syntax error in the body fails the whole chunk and is reported by the
        // expectation. The body must not end in a -- comment, which would swallow the closing
        // "end)".
        const std::string text = "local ok, e = pcall(function() " + body +
                                 " end)\n__err = (not ok) and tostring(e) or ''";
        EXPECT_TRUE(Run(text)) << g_scriptServer.GetLastError();
        const char* err = "";
        g_scriptServer.Globals().GetString("__err", err);
        // The text is copied into a std::string here, so it no longer depends on the script's own
        // string.
        return err;
    }
    std::string GlobalString(const char* name) {
        const char* s = "";
        // The marker tells a global that cannot be read as text from one that holds an empty text.
        if (!g_scriptServer.Globals().GetString(name, s)) return "<none>";
        return s;
    }
};

}  // namespace vk2::test
