// The UI manager with windows under input: test widget classes (animation,
// sound, message box, tooltip), the input bindings in UI control mode, and
// helpers that send engine messages and run frames.
#pragma once

#include <bit>
#include <string>
#include <vector>

#include "app/input/impulse_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/services/ui_widget_services.h"
#include "ui/services/ui_widget_windows.h"
#include "ui_manager_fixture.h"

namespace vk2::test {

// What the test widgets did, in order.
inline std::vector<std::string> g_widgetLog;

// An animation that only counts time and logs its updates. It sends the stop events itself, so
// tests can follow them through the manager.
class TestAnimation : public Animation {
public:
    bool LoadDefinition(UiHandle owner, int32_t id, const ScriptDict& table, const char* name) override {
        m_owner = owner;
        m_id = id;
        m_nameText = name ? name : "";
        // The base class member points into the string owned here, so it has to be set again
        // whenever that string changes.
        m_name = m_nameText.c_str();
        m_gameTime = table.GetBoolDefault("gameTime", false);
        length = table.GetFloatDefault("length", 1.0f);
        // A table with broken = true lets a test make loading fail; the fields are filled in by
        // then.
        return !table.GetBoolDefault("broken", false);
    }
    bool InheritDefinition(const Animation& p, UiHandle, UiHandle) override {
        // The cast relies on the factory set in UiRoutingTest, which creates only this class. The
        // owner and the id are not copied.
        const auto& src = static_cast<const TestAnimation&>(p);
        m_nameText = src.m_nameText;
        m_name = m_nameText.c_str();
        m_gameTime = src.m_gameTime;
        length = src.length;
        return true;
    }
    bool Init() override { return true; }
    void Start(float t) override {
        m_playing = true;
        time = t;
    }
    // The callback runs before the length check, so it may stop the animation itself; the second
    // Stop then returns at once. With length 1 and frames of 0.125 s, an animation started at 0
    // stops in its eighth update.
    void Update(float dt) override {
        g_widgetLog.push_back(m_nameText + " " + std::to_string(dt));
        time += dt;
        if (onUpdate) onUpdate();
        if (time >= length) Stop();
    }
    void Stop() override {
        if (!m_playing) return;
        // The flag is cleared before anything is sent, because the first event is delivered
        // immediately and its handler may call Stop again.
        m_playing = false;
        UiValue v;
        v.SetInt(m_id);
        if (g_uiManager) {
            g_uiManager->SendUiEvent(kUiEventAnimationStop, m_owner, -1, kDeliverImmediate, v);
            // This second event waits for the next frame, so a test sees it only after another
            // delivery.
            g_uiManager->SendUiEvent(kUiEventAfterAnimationStop, m_owner, -1, kDeliverNextFrame, v);
        }
    }
    std::string m_nameText;
    float length = 1.0f, time = 0.0f;
    std::function<void()> onUpdate;
};

// Playing adds a log line and no audio. A null name is stored as an empty string.
class TestSound : public UiSound {
public:
    void SetSound(const char* n) override { name = n ? n : ""; }
    void Play() override { g_widgetLog.push_back("play " + name); }
    const char* GetName() const override { return name.c_str(); }
    std::string name;
};

// The texts are copied into own strings, so the caller's buffers need not outlive Setup, but
// neither pointer may be null.
class TestMsgBox : public MsgBoxWnd {
public:
    void Setup(const char16_t* c, const char16_t* m, int32_t s) override {
        caption = c;
        message = m;
        style = s;
    }
    const char16_t* GetCaptionText() const override { return caption.c_str(); }
    const char16_t* GetMessageText() const override { return message.c_str(); }
    int32_t GetMsgBoxStyle() const override { return style; }
    std::u16string caption, message;
    int32_t style = 0;
};

class TestTooltip : public TooltipWnd {
public:
    void Show(const char16_t* t, float x, float y) override {
        text = t;
        // The position is cut to whole numbers for the log, so 12.9 is written as 12.
        g_widgetLog.push_back("tooltip " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    std::u16string text;
};

class UiRoutingTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        InitImpulseSystem();
        SetControlMode(kControlUi);
        g_widgetLog.clear();
        // The factories are in place before a test calls StartManager, so the objects the manager
        // creates are the logging ones above.
        Animation::SetFactory([]() -> Animation* { return new TestAnimation(); });
        UiSound::SetFactory([]() -> UiSound* { return new TestSound(); });
        DefaultUiClassRegistry::SetFactory("MsgBoxWnd", []() -> UiObj* { return new TestMsgBox(); });
        DefaultUiClassRegistry::SetFactory("TooltipWnd", []() -> UiObj* { return new TestTooltip(); });
        RegisterClassInfo(MsgBoxWnd::s_classInfo);
        RegisterClassInfo(TooltipWnd::s_classInfo);
        RegisterClassInfo(Animation::s_classInfo);
        RegisterClassInfo(UiSound::s_classInfo);
        cvars::ui_joy.SetInt(2);
        cvars::ui_dblClickTimeOut.SetFloat(0.3f);
        cvars::ui_tooltipDelay.SetFloat(0.5f);
        cvars::ui_tooltipLifeTime.SetFloat(3.0f);
    }
    void TearDown() override {
        // The base class goes first, while the factories and the impulse system it was running
        // with are still there.
        UiManagerTest::TearDown();
        Animation::SetFactory(nullptr);
        UiSound::SetFactory(nullptr);
        DefaultUiClassRegistry::SetFactory("MsgBoxWnd", nullptr);
        DefaultUiClassRegistry::SetFactory("TooltipWnd", nullptr);
        ShutdownImpulseSystem();
    }
    // UI.calls without the base script's own Update lines.
    std::string Calls() {
        // A missing UI.calls counts as an empty list. The rest is joined with '|' in the order of
        // the calls, so one comparison checks both content and order.
        Run("local t = {} for _, c in ipairs(UI.calls or {}) do if c:sub(1, 7) ~= 'Update ' then t[#t + 1] = c end end "
            "__calls = table.concat(t, '|')");
        return GlobalString("__calls");
    }
    // The message goes straight to the manager's handler and does not pass through a bus.
    void Send(int32_t id, int32_t a = 0, int32_t b = 0) { manager->OnEngineMessage(BusMessage{id, a, b}); }
    // The message carries floats as raw bits in its integer fields: 1.0f travels as 0x3F800000,
    // not as 1.
    void MoveTo(float x, float y) { Send(113, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y)); }
    // Events are delivered before the update, so what an update queues for the next frame is seen
    // by scripts in the following call.
    void Frame(float dt = 0.125f) {
        manager->DeliverEvents();
        manager->Update(dt, dt);
    }
    // A shown window under the root with a script table UI.<name>.
    Wnd* Shown(const char* name, UiRect rect, Wnd* parent = nullptr) {
        Wnd* w = NewWnd(name, rect);
        // The table is bound before the window appears, so its handlers can already answer the
        // events of being shown. With a parent given, the window is on screen only if the parent
        // is.
        BindWindowScriptTable(w, name, "");
        if (parent)
            parent->AddChild(w, false, true);
        else
            manager->ShowWindow(w->GetUiHandle(), false);
        return w;
    }
    // UI.<name>.<fn> logs "<name>.<fn> args..." into UI.calls and answers.
    void Hook(const char* name, const char* fn, const char* answer = "true") {
        // The window's table must exist, so Shown comes first. The answer is pasted in as Lua
        // source, and self is not logged. ipairs stops at the first nil, so arguments after a nil
        // do not appear in the line.
        Run(std::string("UI.") + name + "." + fn + " = function(self, ...) local t = {'" + name + "." + fn +
            "'} for _, v in ipairs({...}) do t[#t + 1] = tostring(v) end table.insert(UI.calls, "
            "table.concat(t, ' ')) return " + answer + " end");
    }
};

}  // namespace vk2::test
