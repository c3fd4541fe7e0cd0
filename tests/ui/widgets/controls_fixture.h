// The control windows under the UI manager of the drawing tests: UI control
// mode with the input bindings, a sound factory that logs what plays, engine
// messages and frames, and script hooks that log into UI.calls.
#pragma once

#include <bit>
#include <string>
#include <vector>

#include "app/input/impulse_manager.h"
#include "core/kernel/message_bus.h"
#include "drawing_fixture.h"
#include "ui/events/ui_event_dispatcher.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/services/ui_widget_services.h"

namespace vk2::test {

inline std::vector<std::string> g_soundLog;

class LoggingSound : public UiSound {
public:
    void SetSound(const char* n) override { name = n ? n : ""; }
    void Play() override { g_soundLog.push_back(name); }
    const char* GetName() const override { return name.c_str(); }
    std::string name;
};

class ControlsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        InitImpulseSystem();
        SetControlMode(kControlUi);
        UiSound::SetFactory([]() -> UiSound* { return new LoggingSound(); });
        g_soundLog.clear();
        cvars::ui_joy.SetInt(2);
        ASSERT_TRUE(Run("UI = UI or {} UI.calls = {}"));
        // The manager started before the test's UI table existed.
        if (!manager->UiTable().IsValid()) ScriptDict::GetGlobalTable(manager->UiTable(), "UI");
    }
    void TearDown() override {
        DrawingTest::TearDown();
        ShutdownImpulseSystem();
    }

    void Send(int32_t id, int32_t a = 0, int32_t b = 0) { manager->OnEngineMessage(BusMessage{id, a, b}); }
    void MoveTo(float x, float y) { Send(113, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y)); }
    void Key(int32_t key, bool down) { Send(down ? 109 : 110, key); }
    void Joy(int32_t key, bool down) { Send(down ? 116 : 117, key); }
    void Frame(float dt = 0.125f) {
        manager->DeliverEvents();
        manager->Update(dt, dt);
    }
    // A window of a class with the script table UI.<name>, under the parent
    // or shown under the root.
    template <typename T = Wnd>
    T* Make(const char* className, const char* name, UiRect rect, Wnd* parent = nullptr) {
        const UiHandle h = manager->CreateUiObj(className, true, -1);
        Wnd* w = manager->GetWindow(h);
        if (!w) return nullptr;
        w->SetName(name);
        w->SetRect(rect);
        BindWindowScriptTable(w, name, "");
        if (parent)
            parent->AddChild(w, false, true);
        else
            manager->ShowWindow(h, false);
        return static_cast<T*>(w);
    }
    // UI.<name>.<fn> logs "<name>.<fn> args..." into UI.calls and answers.
    void Hook(const char* name, const char* fn, const char* answer = "false") {
        ASSERT_TRUE(Run(std::string("UI.") + name + "." + fn + " = function(self, ...) local t = {'" + name + "." +
                        fn + "'} for _, v in ipairs({...}) do t[#t + 1] = tostring(v) end table.insert(UI.calls, "
                        "table.concat(t, ' ')) return " + answer + " end"));
    }
    std::string Calls() {
        Run("__calls = table.concat(UI.calls or {}, '|') UI.calls = {}");
        const char* s = "";
        if (!g_scriptServer.Globals().GetString("__calls", s)) return "<none>";
        return s;
    }
    std::string Sounds() {
        std::string s = Join(g_soundLog);
        g_soundLog.clear();
        return s;
    }
};

}  // namespace vk2::test
